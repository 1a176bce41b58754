// Whole files as text and the names in a folder, for the output file's
// tests on both systems.
#pragma once

#include "testing/files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fileio::test {

inline std::string read_file(const std::filesystem::path &path) {
    return kv_test::read_file(path.string());
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
    kv_test::write_file(path.string(), text);
}

// The names in a folder, sorted, each followed by a blank.
inline std::string names_in(const std::filesystem::path &folder) {
    std::vector<std::string> all;
    for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(folder))
        all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    std::string names;
    for (const std::string &n : all)
        names += n + " ";
    return names;
}

} // namespace fileio::test
