// The version-4 data file: per-cell solution arrays on the structured grid,
// read into a data set (data_writer.h writes the unstructured data file from
// it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kv42vux4/stages.h"

namespace kv42vux4 {

// The arrays the data file provides that the writer uses, named by their
// section and position. Each holds one value per structured cell (linear
// index) and stays empty while its section has not been read: an empty
// array reads as 0.
enum Data_Array {
    data_252_1,
    data_252_3,
    data_252_4,
    data_252_5,
    data_253_1,
    data_253_3,
    data_254_1,
    data_254_3,
    data_255_1,
    data_255_3,
    data_256_2,
    data_258_1,
    data_259_1,
    data_array_count
};

struct Data_Set {
    std::int64_t cells = 0; // NI * NJ * NK of the case
    std::array<std::vector<float>, data_array_count> arrays;
    // Section-present flags.
    bool has_252 = false, has_253 = false, has_254 = false, has_255 = false;
    bool has_256 = false, has_258 = false, has_259 = false;
    // Set by take_over_data: the extended set (section 258 present).
    bool extended = false;

    float value(Data_Array a, std::int64_t n) const {
        const std::vector<float> &v = arrays[static_cast<std::size_t>(a)];
        if (n < 0 || static_cast<std::uint64_t>(n) >= v.size()) return 0.0f;
        return v[static_cast<std::size_t>(n)];
    }
};

// Face value `which` (0 the first, 1 the second) of direction d (0 i, 1 j,
// 2 k) at linear cell index n: the first values are 253/3, 254/3, 255/3, the
// second 252/3, 252/4, 252/5. 0 outside the grid.
float face_value(const Data_Set &data, int direction, int which, std::int64_t n);

// Statuses of the data file reader besides those of the record layer.
constexpr int status_not_a_data_file = -1;
constexpr int status_grid_mismatch = 3;
constexpr int status_no_memory_for_data = 1;

// read_data_file (stages.h) reads the data file into a Data_Set; this is its
// body for a given set.
int read_data_sections(const std::string &name, Record_Reader &reader,
                       const Structured_Model &model, Data_Set &data);

// Before the mesh is built: 256/2 becomes 300 everywhere when the file had
// no section 256, and the flag of 258 becomes the extended-set flag.
// Returns false when the memory for 256/2 cannot be had.
bool take_over_data(Data_Set &data);

} // namespace kv42vux4
