// Whole-file reading and writing for the tests that work on real files.
#pragma once

#include "testing/files.h"

#include <string>

// The whole content of a file; empty when it cannot be read.
inline std::string read_all(const std::string &path) {
    return kv_test::read_file(path);
}

// Writes a file with exactly the content given.
inline void write_all(const std::string &path, const std::string &content) {
    kv_test::write_file(path, content);
}
