// A fresh folder of the system's temporary files for one test, removed with
// all it holds when the object goes. A folder that cannot be made or
// removed is a test failure.
#pragma once

#include "testing/files.h"

#include <string>
#include <vector>

namespace kv_test {

class Scratch_Folder {
  public:
    // The folder's name begins with prefix (letters, digits, '-' or '_').
    explicit Scratch_Folder(const std::string &prefix = "kv-test");
    ~Scratch_Folder();
    Scratch_Folder(const Scratch_Folder &) = delete;
    Scratch_Folder &operator=(const Scratch_Folder &) = delete;

    // The folder's absolute path, without links (empty when it could not be
    // made).
    const std::string &path() const { return path_; }
    // The path of an entry of the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string operator/(const std::string &name) const { return file(name); }
    // Names of the entries of the folder, sorted.
    std::vector<std::string> entries() const { return folder_entries(path_); }

  private:
    std::string path_;
};

} // namespace kv_test
