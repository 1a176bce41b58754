// Whole-file reading and writing for the tests that work on real files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The whole content of a file; empty when it cannot be read.
inline std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a file with exactly the content given.
inline void write_all(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}
