// Test helper: writes version-4 case files (and data files, which share
// their framing) in both forms from a structured description, so that every
// test case exists as a text file and as its binary twin.
//
//   Case_Description d;
//   d.sections.push_back(file_information("CASE"));
//   d.sections.push_back(grid_size(1, 1, 2, 3, 3, 1));
//   std::string text = render(d, kv42vux4::formatted);
//   std::string binary = render(d, kv42vux4::unformatted);
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kv42vux4/record_layer.h"

namespace kv42vux4::fixtures {

// One value of a statement.
struct Value {
    Value_Type type = Value_Type::integer;
    std::int32_t integer = 0;
    float real = 0.0f;
    std::string text; // text values: written padded (or cut) to `length`
    int length = 0;
};

Value integer_value(std::int32_t v);
Value real_value(float v);
Value logical_value(bool v);
Value text_value(const std::string &text, int length);

// One statement: one group of lines in the formatted form (the layout
// repeating as needed; one empty line when there are no values), one record
// in the unformatted form.
struct Statement {
    Layout layout = Layout::integer_lines;
    std::vector<Value> values;
};

Statement integer_statement(const std::vector<std::int32_t> &values,
                            Layout layout = Layout::integer_lines);
Statement real_statement(const std::vector<float> &values);
Statement logical_statement(const std::vector<bool> &values);
Statement text_statement(const std::vector<std::string> &lines, int length);
Statement free_list_statement(const std::vector<std::int32_t> &values);

struct Section {
    std::int32_t id = 0;
    std::string label;
    // The body per form (most sections use the same statements in both).
    std::vector<Statement> formatted_body;
    std::vector<Statement> unformatted_body;
    // Section 2: message lines, ended by its own '#' line or record.
    bool message_section = false;
    std::vector<std::string> messages;
    // The end marker after the body ('#' line or record); false leaves it out.
    bool end_marker = true;
    // When set (>= 0), the unformatted count record says this instead of the
    // number of body records.
    std::int32_t count_override = -1;
    // When not empty, the formatted form of the whole section (header
    // included) is this text, written as it is.
    std::string raw_formatted;
};

Section section(std::int32_t id, const std::string &label, const std::vector<Statement> &body);

// The sections of a case or grid file.
Section file_information(const std::string &type, std::int32_t version = 4);
Section title_section(const std::string &title);
Section message_section(const std::vector<std::string> &lines);
Section grid_size(std::int32_t grid_type, std::int32_t coordinate_system, std::int32_t dimensions,
                  std::int32_t nodes_i, std::int32_t nodes_j, std::int32_t nodes_k);
Section grid_lines(const std::vector<float> &xs, const std::vector<float> &ys,
                   const std::vector<float> &zs);
// Node coordinates i = 2..NI fastest, then j, then k (Z left out in two
// dimensions when empty).
Section curvilinear_grid(const std::vector<float> &x, const std::vector<float> &y,
                         const std::vector<float> &z);
Section cell_keys(const std::vector<std::int32_t> &keys);
Section cell_types(const std::vector<std::int32_t> &codes,
                   const std::vector<std::int32_t> &numbers);
// Section 205: in-use flags of keys 1..n and the zone count G.
Section zone_list(const std::vector<std::int32_t> &flags, std::int32_t zone_count,
                  std::int32_t declared_count = -1);

// The values of section 206 that the reader keeps; everything else is filled
// with plain values of the right kind and number.
struct Settings {
    std::array<std::int32_t, 6> header{16, 2, 0, 2, 132, 2}; // h1..h6
    std::int64_t zone_count = 1;                             // G (from section 205)
    std::int64_t cell_count = 0;                             // C = NI * NJ * NK
    std::int32_t temperature_active = 0;
    std::int32_t conducting_present = 0;
    std::vector<std::int32_t> pressure;   // G values (block 4)
    std::vector<std::int32_t> conducting; // G values (block 18)
    std::vector<std::int32_t> fluid;      // C values (block 38); zeros when empty
};
Section model_settings(const Settings &settings);

// Data file sections: each array one statement of real lines.
Section real_arrays(std::int32_t id, const std::string &label,
                    const std::vector<std::vector<float>> &arrays);

struct Case_Description {
    std::string marker = "#!korvel.1";
    std::vector<Section> sections;
    bool end_of_file = true; // the END-OF-FILE section at the end
};

// The whole file in one form.
std::string render(const Case_Description &description, Form form);
std::string render_section(const Section &section, Form form);
// Writes the file; returns false when it cannot be written.
bool write_file(const std::string &path, const Case_Description &description, Form form);
bool write_bytes(const std::string &path, const std::string &bytes);

// A whole structured case: a grid of ni x nj x nk cells (boundary cells
// included) with grid lines 0, 1, 2, ... in every direction and the given
// keys (section 10) or cell-type codes and zone numbers (section 11).
struct Case_Grid {
    std::int32_t dimensions = 2;
    std::int32_t ni = 4, nj = 3, nk = 1;
    std::int32_t coordinate_system = 1;
    std::vector<std::int32_t> keys;    // per cell; written as section 10 when not empty
    std::vector<std::int32_t> codes;   // per cell; written as section 11 when not empty
    std::vector<std::int32_t> numbers; // per cell, with codes
    bool curvilinear = false;          // section 9 instead of section 8
    std::string title = "FIXTURE CASE";
    std::string type = "CASE";
};
Case_Description structured_case(const Case_Grid &grid);

// A two-dimensional grid whose outer ring is wall (key 2) and whose inner
// cells are fluid (key 74).
Case_Grid walled_grid(std::int32_t ni, std::int32_t nj);

} // namespace kv42vux4::fixtures

namespace kv42vux4 {

// The form by name, for test names and for the parameters ctest shows.
inline const char *form_name(Form f) {
    return f == formatted ? "formatted" : "unformatted";
}
inline void PrintTo(Form f, std::ostream *os) {
    *os << form_name(f);
}

} // namespace kv42vux4
