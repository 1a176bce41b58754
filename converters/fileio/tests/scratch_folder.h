// A fresh folder of the system's temporary files for one test, removed with
// all it holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#ifdef _WIN32
#include <filesystem>
#include <random>
#endif

namespace fileio::test {

class Scratch_Folder {
  public:
#ifdef _WIN32
    Scratch_Folder() {
        namespace fs = std::filesystem;
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            fs::path made = fs::temp_directory_path() /
                            ("casefile_test_" + std::to_string(seed() % 1000000000u));
            if (fs::create_directory(made)) path_ = made.string();
        }
        EXPECT_FALSE(path_.empty());
    }
    ~Scratch_Folder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        EXPECT_FALSE(error) << error.message();
    }
#else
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
#endif
    Scratch_Folder(const Scratch_Folder &) = delete;
    Scratch_Folder &operator=(const Scratch_Folder &) = delete;
    const std::string &path() const {
        return path_;
    }

  private:
    std::string path_;
};

} // namespace fileio::test
