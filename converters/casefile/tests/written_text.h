// The text a writer puts in an output file, for the tests of the format.
#pragma once

#include "converters/fileio/output_file.h"
#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace casefile::test {

// Runs write on an output file in a fresh folder and returns what it wrote.
inline std::string written_text(const std::function<void(fileio::Output_File &)> &write) {
    fileio::test::Scratch_Folder scratch;
    const std::string path = scratch.path() + "/written.txt";
    fileio::Output_File out;
    EXPECT_TRUE(out.open(path));
    write(out);
    EXPECT_TRUE(out.commit());
    return kv_test::read_file(path);
}

} // namespace casefile::test
