/*
 * Makes a folder of its own for each object in the constructor and removes the whole tree in the
 * destructor; an empty path_ marks one that could not be made. Trouble in either is reported with
 * ADD_FAILURE, which fails the test but lets it run on.
 */
#include "testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <random>
#endif

namespace kv_test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// A new folder of a random name below the temporary folder.
std::string make_folder(const std::string &prefix) {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path made =
            fs::temp_directory_path() / (prefix + "_" + std::to_string(seed() % 1000000000u));
        std::error_code error;
        // A name already taken returns false without an error, and the loop tries another number.
        if (fs::create_directory(made, error)) return made.string();
    }
    return "";
}
#else
std::string make_folder(const std::string &prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) return "";
    std::error_code error;
    const fs::path real = fs::canonical(pattern, error);
    return error ? pattern : real.string();
}
#endif

} // namespace

Scratch_Folder::Scratch_Folder(const std::string &prefix) : path_(make_folder(prefix)) {
    if (path_.empty()) ADD_FAILURE() << "no scratch folder could be made for " << prefix;
}

Scratch_Folder::~Scratch_Folder() {
    if (path_.empty()) return;
    // Links are skipped in the loop, because permissions follows them and could change a target
    // outside the folder.
    std::error_code error;
    // Entries a test made unwritable are made writable first, so that they
    // can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    error.clear();
    fs::remove_all(path_, error);
    if (error) ADD_FAILURE() << "could not remove " << path_ << ": " << error.message();
}

} // namespace kv_test
