// A fresh folder below /tmp for one test, removed with all it holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace fileio::test {

class Scratch_Folder {
  public:
    Scratch_Folder() {
        char pattern[] = "/tmp/casefile_test_XXXXXX";
        char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~Scratch_Folder() {
        std::string command = "rm -rf '" + path_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    Scratch_Folder(const Scratch_Folder &) = delete;
    Scratch_Folder &operator=(const Scratch_Folder &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

} // namespace fileio::test
