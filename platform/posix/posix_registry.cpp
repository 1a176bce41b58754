// The registry of the POSIX backend: a small store of keys and typed values
// in text files.
//
// The store lives in $KORVEL_REGISTRY, or else in
// $XDG_DATA_HOME/korvel/registry, or else in ~/.local/share/korvel/registry.
// A key is one file: HKEY_CURRENT_USER\Environment is
// <store>/HKEY_CURRENT_USER/Environment.reg, and a subkey A\B is the file B.reg
// in the folder A.  The file holds a first line "KORVEL REGISTRY 1" and one
// line per value: type, a tab, name, a tab, data.  In name and data a
// backslash is written "\\", a tab "\t", a line end "\n", a carriage return
// "\r" and any other control character "\xHH".  Types are text, expand,
// dword, binary and other.
//
// Every change rewrites the whole file through a temporary file in the same
// folder that is synced and then renamed over the old one, so a failure at
// any point leaves the previous values intact.  A file that does not read as
// a key is never rewritten: opening it fails.
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr const char header[] = "KORVEL REGISTRY 1";
constexpr std::size_t max_key_file = 4u << 20;

std::optional<std::string> store_folder() {
    return posix_user_path("KORVEL_REGISTRY", "XDG_DATA_HOME", ".local/share", "korvel/registry");
}

// The key file of a key path, or no value when a part of the path cannot be
// a file name (empty, "." or "..", a leading dot, or a slash).
std::optional<std::string> key_file(Registry_Root root, const std::string &key) {
    const std::optional<std::string> store = store_folder();
    if (!store) return std::nullopt;
    std::string file = *store;
    file += root == Registry_Root::current_user ? "/HKEY_CURRENT_USER" : "/HKEY_LOCAL_MACHINE";
    std::size_t start = 0;
    while (true) {
        std::size_t end = key.find('\\', start);
        const bool last = end == std::string::npos;
        if (last) end = key.size();
        const std::string part = key.substr(start, end - start);
        if (part.empty() || part[0] == '.' || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return std::nullopt;
        file += '/';
        file += part;
        if (last) break;
        start = end + 1;
    }
    return file + ".reg";
}

const char *type_word(Registry_Type type) {
    switch (type) {
    case Registry_Type::text:
        return "text";
    case Registry_Type::expandable_text:
        return "expand";
    case Registry_Type::dword:
        return "dword";
    case Registry_Type::binary:
        return "binary";
    default:
        return "other";
    }
}

std::optional<Registry_Type> type_of(const std::string &word) {
    if (word == "text") return Registry_Type::text;
    if (word == "expand") return Registry_Type::expandable_text;
    if (word == "dword") return Registry_Type::dword;
    if (word == "binary") return Registry_Type::binary;
    if (word == "other") return Registry_Type::other;
    return std::nullopt;
}

void escape(const std::string &text, std::string &out) {
    static const char digits[] = "0123456789abcdef";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else
            out += c;
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string serialise(const std::vector<Registry_Value> &values) {
    std::string out = header;
    out += '\n';
    for (const Registry_Value &v : values) {
        out += type_word(v.type);
        out += '\t';
        escape(v.name, out);
        out += '\t';
        escape(v.data, out);
        out += '\n';
    }
    return out;
}

std::optional<std::vector<Registry_Value>> parse(const std::string &content) {
    const std::size_t first_end = content.find('\n');
    if (first_end == std::string::npos || content.compare(0, first_end, header) != 0)
        return std::nullopt;
    std::vector<Registry_Value> values;
    std::size_t start = first_end + 1;
    while (start < content.size()) {
        const std::size_t end = content.find('\n', start);
        if (end == std::string::npos) return std::nullopt; // cut short
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos) return std::nullopt;
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return std::nullopt;
        const std::optional<Registry_Type> type = type_of(line.substr(0, tab1));
        const std::optional<std::string> name = unescape(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const std::optional<std::string> data = unescape(line.substr(tab2 + 1));
        if (!type || !name || !data) return std::nullopt;
        for (const Registry_Value &v : values)
            if (same_name(v.name, *name)) return std::nullopt; // names are unique
        values.push_back(Registry_Value{*name, *type, *data});
    }
    return values;
}

std::string folder_of(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

// Holds an exclusive lock on the folder of a key file while a change reads,
// alters and replaces it, so that two programs changing the same key at once
// do not lose each other's change.
class Folder_Lock {
  public:
    explicit Folder_Lock(const std::string &file)
        : fd_(::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~Folder_Lock() {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder_Lock(const Folder_Lock &) = delete;
    Folder_Lock &operator=(const Folder_Lock &) = delete;

  private:
    int fd_;
};

} // namespace

std::optional<std::string> posix_user_path(const char *own_variable, const char *xdg_variable,
                                           const char *home_default, const char *below) {
    const char *own = std::getenv(own_variable);
    if (own && *own) return std::string(own);
    const char *xdg = std::getenv(xdg_variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + below;
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/" + home_default + "/" + below;
    return std::nullopt;
}

bool posix_registry_key_exists(Registry_Root root, const std::string &key) {
    const std::optional<std::string> file = key_file(root, key);
    struct stat st;
    return file && ::lstat(file->c_str(), &st) == 0;
}

bool posix_make_folders(const std::string &folder, mode_t mode) {
    if (folder.empty()) return false;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = folder_of(folder);
    if (parent != folder && !posix_make_folders(parent, mode)) return false;
    if (::mkdir(folder.c_str(), mode) == 0) return true;
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool posix_replace_file(const std::string &path, const std::string &content, mode_t mode,
                        std::string &error) {
    // Follow a symbolic link to the file it names, so the link stays.
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char *resolved = ::realpath(path.c_str(), nullptr);
        if (resolved) {
            target = resolved;
            std::free(resolved);
        }
    }
    return posix_rename_new_file(target, content, mode, error);
}

bool posix_rename_new_file(const std::string &target, const std::string &content, mode_t mode,
                           std::string &error) {
    std::string temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<Registry_Key>
Posix_Platform::registry_open(Registry_Root root, const std::string &key, bool write_access) {
    const std::optional<std::string> file = key_file(root, key);
    if (!file) {
        last_error_ = "The registry store has no place for this key.";
        return std::nullopt;
    }
    struct stat st;
    if (::stat(file->c_str(), &st) != 0) {
        // A key that does not exist yet is created when it is opened for
        // writing, as the user's Environment key always exists on Windows.
        if (!write_access) {
            last_error_ = std::strerror(errno);
            return std::nullopt;
        }
        // Another program may create it at the same moment and set a value
        // at once: the empty key is written only when, under the folder's
        // lock, there is still none.
        std::string error;
        if (!posix_make_folders(folder_of(*file), 0700)) {
            last_error_ = std::strerror(errno);
            return std::nullopt;
        }
        const Folder_Lock lock(*file);
        if (::stat(file->c_str(), &st) != 0 &&
            !posix_replace_file(*file, serialise({}), 0600, error)) {
            last_error_ = error.empty() ? std::strerror(errno) : error;
            return std::nullopt;
        }
    } else if (!S_ISREG(st.st_mode)) {
        last_error_ = "The registry key is not a regular file.";
        return std::nullopt;
    }
    // The key must read as a key, and be writable when asked.
    const std::optional<std::string> content = read_file(*file, max_key_file + 1);
    if (!content || content->size() > max_key_file || !parse(*content)) {
        last_error_ = "The registry key cannot be read.";
        return std::nullopt;
    }
    if (write_access && ::access(folder_of(*file).c_str(), W_OK) != 0) {
        last_error_ = std::strerror(errno);
        return std::nullopt;
    }
    const Registry_Key handle = registry_next_key++;
    registry_open_keys[handle] = *file;
    return handle;
}

std::optional<std::vector<Registry_Value>> Posix_Platform::registry_values(Registry_Key key) {
    const auto open = registry_open_keys.find(key);
    if (open == registry_open_keys.end()) return std::nullopt;
    const std::optional<std::string> content = read_file(open->second, max_key_file + 1);
    if (!content || content->size() > max_key_file) return std::nullopt;
    return parse(*content);
}

std::optional<Registry_Value> Posix_Platform::registry_query(Registry_Key key,
                                                             const std::string &name) {
    const std::optional<std::vector<Registry_Value>> values = registry_values(key);
    if (!values) return std::nullopt;
    for (const Registry_Value &v : *values)
        if (same_name(v.name, name)) return v;
    return std::nullopt;
}

bool Posix_Platform::registry_set(Registry_Key key, const std::string &name, Registry_Type type,
                                  const std::string &data) {
    const auto open = registry_open_keys.find(key);
    if (open == registry_open_keys.end()) return false;
    const Folder_Lock lock(open->second);
    std::optional<std::vector<Registry_Value>> values = registry_values(key);
    if (!values) return false;
    auto it = std::find_if(values->begin(), values->end(),
                           [&](const Registry_Value &v) { return same_name(v.name, name); });
    if (it == values->end()) {
        values->push_back(Registry_Value{name, type, data});
    } else {
        it->type = type;
        it->data = data;
    }
    const std::string content = serialise(*values);
    if (content.size() > max_key_file) {
        last_error_ = "The registry key would be too large.";
        return false;
    }
    return posix_replace_file(open->second, content, 0600, last_error_);
}

bool Posix_Platform::registry_delete(Registry_Key key, const std::string &name) {
    const auto open = registry_open_keys.find(key);
    if (open == registry_open_keys.end()) return false;
    const Folder_Lock lock(open->second);
    std::optional<std::vector<Registry_Value>> values = registry_values(key);
    if (!values) return false;
    auto it = std::find_if(values->begin(), values->end(),
                           [&](const Registry_Value &v) { return same_name(v.name, name); });
    if (it == values->end()) {
        last_error_ = "The registry value does not exist.";
        return false;
    }
    values->erase(it);
    return posix_replace_file(open->second, serialise(*values), 0600, last_error_);
}

bool Posix_Platform::registry_flush(Registry_Key key) {
    // Every change is already synced to disk when it returns.
    return registry_open_keys.count(key) != 0;
}

void Posix_Platform::registry_close(Registry_Key key) {
    registry_open_keys.erase(key);
}

} // namespace platform
