// Whole files for tests: reading, writing, existence and folder listings.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace kv_test {

// The bytes of a file; empty when it cannot be read.
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces (or creates) a file with the bytes; false when it cannot be
// written.
inline bool write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

// Whether anything of that name exists (a dangling link does not).
inline bool exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Names of the entries of a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> folder_entries(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kv_test
