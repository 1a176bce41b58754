// The structured (i, j, k) model that the case reader leaves in memory, and
// the run options of one conversion.
//
// Cells are addressed by (i, j, k), 1-based, or by the linear index
// c = (i-1) + (j-1)*NI + (k-1)*NI*NJ, 0-based. NI, NJ and NK count the cells
// per direction with the boundary cells included (NK = 1 in two dimensions).
// Every per-cell table holds NI*NJ*NK + 1 entries in linear order. The node
// stored at the index of cell (i, j, k) is the corner shared by the cells
// (i-1..i, j-1..j, k-1..k); nodes are stored for i, j, k >= 2.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv42vux4 {

// Zone keys (see cell_zones.h for their meaning).
constexpr int key_count = 168;         // keys 0..167
constexpr int flagged_key_count = 133; // per-key flags are kept for keys 1..132
constexpr int key_symmetry = 73;
constexpr int key_fluid = 74;
constexpr int key_cyclic = 75;
constexpr int key_outlet = 76;
constexpr int key_first_inlet = 77;
constexpr int key_first_fluid_zone = 132;
constexpr int max_grid_nodes = 2500;      // nodes per direction
constexpr int max_fluid_zone_number = 35; // 132 + 35 = 167, the last key

struct Structured_Model {
    // Section 6 (grid type and size).
    int grid_type = 0;               // 1 grid lines (section 8), 2 curvilinear (section 9)
    int coordinate_system = 0;       // 1 Cartesian, 2 axisymmetric, 3 cylindrical
    int dimensions = 0;              // 2 or 3
    std::array<int, 3> node_count{}; // nodes per direction as read
    int ni = 0, nj = 0, nk = 0;      // cells per direction, boundary cells included

    // Section 8: node positions along i, j and k (1-based positions 1..node
    // count stored at index 0..count-1).
    std::array<std::vector<float>, 3> grid_lines;

    // Node coordinates per linear index (Z is 0 in two dimensions).
    std::vector<float> x, y, z;

    // Per-cell tables.
    std::vector<std::int32_t> zone;              // zone key, 74 at the start
    std::vector<std::int32_t> fluid_zone_number; // 0 for none
    std::vector<std::int32_t> cell_type;         // cell-type codes read (section 11)
    std::vector<std::int32_t> zone_number;       // zone numbers read (section 11)

    // Texts.
    std::string title;     // 64 characters, blank padded, from section 1
    std::string file_type; // 20 characters, blank padded, from section 202

    // Per-zone tables, indexed as stated.
    std::array<std::uint8_t, flagged_key_count> zone_in_use{}; // per key 1..132
    std::array<std::uint8_t, flagged_key_count> pressure{};    // per key 1..132
    std::array<std::uint8_t, 132> conducting{};                // per wall zone number 0..131
    bool conducting_walls_present = false;
    bool temperature_active = false;
    bool pressure_cell_met = false; // a pressure cell was met in the last conversion pass

    // Number of zones with per-zone values in section 206 (section 205; 1
    // when that section is absent).
    std::int64_t settings_zone_count = 1;

    // True once section 6 has been read and the per-cell tables exist.
    bool allocated = false;
    // True once a section of node coordinates (8 or 9) was read whole for the
    // tables of the last section 6: without one every node would lie at the
    // origin. A section 8 or 9 cut short by a failure or by the end of the
    // file clears it, since most of its nodes would lie there too.
    bool coordinates_read = false;

    std::int64_t cell_count() const { return static_cast<std::int64_t>(ni) * nj * nk; }
    std::int64_t index(int i, int j, int k) const {
        return (i - 1) + static_cast<std::int64_t>(j - 1) * ni +
               static_cast<std::int64_t>(k - 1) * ni * nj;
    }
};

// The run settings filled from the command line, and what the driver found
// when it opened the files.
struct Run_Options {
    std::string input_name = "-";  // "-" reads standard input
    std::string output_name = "-"; // "-" writes standard output
    std::string data_name;         // empty: derived from the case file name
    bool data_flag = false;        // -d was given
    int form = 1;                  // form of the case file: 1 formatted, 0 unformatted, -1 unknown
    std::string case_file_name;    // the case file actually opened ("-" for standard input)
    int data_form = 1;             // form of the data file
};

} // namespace kv42vux4
