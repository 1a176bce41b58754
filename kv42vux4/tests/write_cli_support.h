// Running the real kv42vux4 program on fixture cases drawn as pictures of
// cell-type codes, for the writer tests.
#pragma once

#include "converters/fileio/tests/scratch_folder.h"
#include "kv42vux4/tests/fixture_writer.h"
#include "kv42vux4/tests/write_test_support.h"
#include "testing/program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kv42vux4::test {

// Picture characters as cell-type codes and zone numbers of section 11.
//   .  fluid (4)            1  fluid of a numbered zone (10, zone number 0)
//   W  wall zone 1 (2, 1)   V  wall zone 2 (2, 2)
//   H  conducting wall zone 4 (9, 4)
//   S  symmetry (3)         C  cyclic (5)           O  outlet (6)
//   I  inlet zone 0 (7, 0)  P  pressure boundary zone 1 (11, 1)
//   X  cell of type 1 (1)
inline std::pair<std::int32_t, std::int32_t> picture_code(char c) {
    switch (c) {
    case '.':
        return {4, 0};
    case '1':
        return {10, 0};
    case 'W':
        return {2, 1};
    case 'V':
        return {2, 2};
    case 'H':
        return {9, 4};
    case 'S':
        return {3, 0};
    case 'C':
        return {5, 0};
    case 'O':
        return {6, 0};
    case 'I':
        return {7, 0};
    case 'P':
        return {11, 1};
    case 'X':
        return {1, 0};
    default:
        ADD_FAILURE() << "unknown picture character " << c;
        return {4, 0};
    }
}

struct Picture_Case {
    std::vector<std::vector<std::string>> layers; // layers[k-1][j-1][i-1]
    bool three = false;
    bool temperature = false;
    bool left_handed = false; // i grid line running backwards
};

inline std::int64_t picture_cells(const Picture_Case &p) {
    return static_cast<std::int64_t>(p.layers.size()) * p.layers[0].size() * p.layers[0][0].size();
}

// The case file: grid lines 0, 1, 2, ... (0, -1, -2, ... along i when left
// handed), the settings section with the temperature flag, then the codes.
inline fixtures::Case_Description picture_case(const Picture_Case &p) {
    fixtures::Case_Grid g;
    g.dimensions = p.three ? 3 : 2;
    g.nk = p.three ? static_cast<std::int32_t>(p.layers.size()) : 1;
    g.nj = static_cast<std::int32_t>(p.layers[0].size());
    g.ni = static_cast<std::int32_t>(p.layers[0][0].size());
    for (const auto &layer : p.layers)
        for (const auto &row : layer)
            for (char c : row) {
                auto [code, number] = picture_code(c);
                g.codes.push_back(code);
                g.numbers.push_back(number);
            }
    fixtures::Case_Description d = fixtures::structured_case(g);
    if (p.left_handed) {
        std::vector<float> xs, ys, zs;
        for (int i = 0; i < g.ni - 1; ++i)
            xs.push_back(-static_cast<float>(i));
        for (int j = 0; j < g.nj - 1; ++j)
            ys.push_back(static_cast<float>(j));
        if (p.three)
            for (int k = 0; k < g.nk - 1; ++k)
                zs.push_back(static_cast<float>(k));
        for (auto &s : d.sections)
            if (s.id == 8) s = fixtures::grid_lines(xs, ys, zs);
    }
    fixtures::Settings settings;
    settings.cell_count = picture_cells(p);
    settings.temperature_active = p.temperature ? 1 : 0;
    // The settings come before the codes, which then set the conducting
    // flags and fluid zone numbers of their own.
    auto at = d.sections.end() - 1;
    d.sections.insert(at, fixtures::model_settings(settings));
    return d;
}

// A per-run folder below /tmp, removed at the end.
using Work_Folder = fileio::test::Scratch_Folder;

using Program_Run = kv_test::Run_Result;

inline std::string program() {
    return kv_test::built_program("kv42vux4");
}

inline std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs the program in `folder` with the arguments; standard input is empty
// unless `input` names a file.
inline Program_Run run_program(const Work_Folder &folder, const std::vector<std::string> &arguments,
                               const std::string &input = "/dev/null") {
    kv_test::Run_Options options;
    options.cwd = folder.path();
    options.stdin_path = input;
    return kv_test::run_program(program(), arguments, options);
}

inline bool file_exists(const std::string &path) {
    return kv_test::exists(path);
}

} // namespace kv42vux4::test
