// The in-memory platform: files, processes, environment and the rest.
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace platform {

// Keeps a small Windows-like machine in memory. File operations turn a path into a lower-case key
// with key_of and work on the shared nodes map, so different spellings of one path meet at the
// same node. Failing file operations leave their text in last_error, which the caller reads
// through last_error_text before another failure replaces it. Environment, processes, waits,
// pauses and clock are plain public state that a test sets beforehand and inspects afterwards.
std::string fake_lower(const std::string &text) {
    std::string out = text;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// A drive letter with a colon is enough: key_of reads "c:x" as c:\x, not as relative to a
// directory on that drive.
bool is_absolute(const std::string &p) {
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) return true;
    return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The parent key of a key, or empty for a root.
std::string parent_key(const std::string &key) {
    std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos) return "";
    if (slash == 2 && key[1] == ':') return key.substr(0, 3); // "c:\"
    if (slash == 0) return "";
    return key.substr(0, slash);
}

} // namespace

// With C:\work as the current directory, "..\A/./b" is joined to C:\work\..\A\.\b; ".." removes
// work, "." is dropped, and the key is c:\a\b. An empty path gives the current directory, and a
// path that starts with a single slash keeps no drive.
std::string Fake_Platform::key_of(const std::string &path) const {
    std::string p = path;
    // Slashes are unified first, since every later test looks for backslashes only.
    std::replace(p.begin(), p.end(), '/', '\\');
    if (!is_absolute(p)) {
        std::string base = current_directory_value;
        if (!base.empty() && base.back() != '\\') base += '\\';
        p = base + p;
    }
    // Components: drop "." and empty ones, apply "..".
    std::string head;
    std::size_t i = 0;
    if (p.size() >= 2 && p[1] == ':') {
        head = p.substr(0, 2) + "\\";
        i = 2;
    } else if (p.rfind("\\\\", 0) == 0) {
        head = "\\\\";
        i = 2;
    } else {
        head = "\\";
        i = 1;
    }
    std::vector<std::string> parts;
    while (i <= p.size()) {
        std::size_t next = p.find('\\', i);
        if (next == std::string::npos) next = p.size();
        std::string part = p.substr(i, next - i);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is ignored.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string key = head;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The head already ends in a backslash, so separators go only between parts.
        if (k) key += '\\';
        key += parts[k];
    }
    return fake_lower(key);
}

// The pointer leads into the map and stays valid while other nodes are added.
Fake_Platform::Node *Fake_Platform::find(const std::string &path) {
    auto it = nodes.find(key_of(path));
    return it == nodes.end() ? nullptr : &it->second;
}

Fake_Platform::Node &Fake_Platform::add_node(const std::string &path, bool directory, bool hidden,
                                             bool system) {
    std::string key = key_of(path);
    std::string parent = parent_key(key);
    // Missing parents are added by recursion, which ends at an existing parent, at an empty one,
    // or at a drive root that is its own parent.
    if (!parent.empty() && parent != key && nodes.find(parent) == nodes.end()) {
        // Parents keep the letter case of the path given.
        std::string written = path;
        std::replace(written.begin(), written.end(), '/', '\\');
        std::size_t slash = written.find_last_of('\\');
        // For C:\x the text left is "C:", which key_of turns into c:\. A bare name has no parent
        // text to take, so the lower-case key is used.
        add_dir(slash == std::string::npos || slash == 0 ? parent : written.substr(0, slash));
    }
    Node &node = nodes[key];
    // Only a new node gets a number, so rewriting a file keeps its place in listings. Numbers
    // start at 1, which leaves 0 to mean not yet numbered.
    if (node.sequence == 0) node.sequence = next_sequence++;
    node.path = path;
    node.directory = directory;
    node.hidden = hidden;
    node.system = system;
    return node;
}

Fake_Platform::Node &Fake_Platform::add_dir(const std::string &path, bool hidden, bool system) {
    return add_node(path, true, hidden, system);
}

Fake_Platform::Node &Fake_Platform::add_file(const std::string &path, const std::string &content,
                                             bool hidden, bool system) {
    Node &node = add_node(path, false, hidden, system);
    node.content = content;
    return node;
}

std::optional<std::vector<Dir_Entry>> Fake_Platform::list_directory(const std::string &dir) {
    std::string key = key_of(dir);
    auto it = nodes.find(key);
    // The set is searched by key, so its entries must have the exact form key_of returns.
    if (it == nodes.end() || !it->second.directory || unlistable.count(key)) {
        last_error = "The system cannot find the path specified.";
        return std::nullopt;
    }
    std::vector<const Node *> children;
    // Children are found by scanning all nodes for those whose parent is this key, so deeper
    // descendants are left out.
    for (const auto &[k, node] : nodes)
        if (k != key && parent_key(k) == key) children.push_back(&node);
    // The map is ordered by key; sorting by sequence restores the order of adding.
    std::sort(children.begin(), children.end(),
              [](const Node *a, const Node *b) { return a->sequence < b->sequence; });
    std::vector<Dir_Entry> entries;
    for (const Node *n : children) {
        std::string name = n->path;
        std::replace(name.begin(), name.end(), '/', '\\');
        while (name.size() > 1 && name.back() == '\\')
            name.pop_back();
        std::size_t slash = name.find_last_of('\\');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        entries.push_back(Dir_Entry{name, n->directory, n->hidden, n->system});
    }
    return entries;
}

std::optional<File_Attributes> Fake_Platform::attributes(const std::string &path) {
    Node *n = find(path);
    if (!n) {
        last_error = "The system cannot find the file specified.";
        return std::nullopt;
    }
    return File_Attributes{n->directory, n->hidden, n->system};
}

std::optional<std::string> Fake_Platform::read_file(const std::string &path,
                                                    std::size_t max_bytes) {
    Node *n = find(path);
    if (!n || n->directory) {
        last_error = "The system cannot find the file specified.";
        return std::nullopt;
    }
    // Longer content is cut at max_bytes without an error, so the caller cannot tell that it was
    // cut.
    return n->content.substr(0, max_bytes);
}

bool Fake_Platform::write_file(const std::string &path, const std::string &content) {
    Node *n = find(path);
    if (n && n->directory) {
        last_error = "Access is denied.";
        return false;
    }
    std::string key = key_of(path);
    std::string parent = parent_key(key);
    auto p = nodes.find(parent);
    // Unlike add_file called directly by a test, writing does not create folders: the parent must
    // already be a directory.
    if (p == nodes.end() || !p->second.directory) {
        last_error = "The system cannot find the path specified.";
        return false;
    }
    // An existing file keeps its listing place but takes the new path spelling, and its hidden and
    // system flags are cleared.
    add_file(path, content);
    return true;
}

std::optional<std::string> Fake_Platform::system_link_target(const std::string &) {
    return std::nullopt;
}

bool Fake_Platform::create_private_file(const std::string &path) {
    // Checked before write_file, which would otherwise empty an existing file. A directory at the
    // name is refused as well.
    if (find(path)) {
        last_error = "The file exists.";
        return false;
    }
    if (!write_file(path, "")) return false;
    // Recorded only after success, so a test can tell private files from ordinary ones.
    private_files.insert(key_of(path));
    return true;
}

bool Fake_Platform::replace_file(const std::string &path, const std::string &content) {
    // write_file refuses a directory at the name and a missing folder; any
    // file there is replaced by a new regular one.
    if (!write_file(path, content)) return false;
    // The dereference relies on the successful write just above, which guarantees the node.
    Node &node = *find(path);
    node.hidden = node.system = false;
    return true;
}

std::string Fake_Platform::own_path() {
    return own_path_value;
}
std::string Fake_Platform::current_directory() {
    return current_directory_value;
}

std::optional<std::string> Fake_Platform::get_env(const std::string &name) {
    std::string lower = fake_lower(name);
    for (const auto &[n, v] : env)
        if (fake_lower(n) == lower) return v;
    return std::nullopt;
}

// A match ignores letter case and keeps its position and original spelling; a new name goes to the
// end. No value removes the variable, and removing an unknown name does nothing.
void Fake_Platform::put_env(const std::string &name, const std::optional<std::string> &value) {
    std::string lower = fake_lower(name);
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (fake_lower(it->first) == lower) {
            if (value)
                it->second = *value;
            else
                env.erase(it);
            // Leaving at once matters after erase, which invalidates the iterator.
            return;
        }
    }
    if (value) env.emplace_back(name, *value);
}

std::vector<std::string> Fake_Platform::environment() {
    std::vector<std::string> all;
    for (const auto &[n, v] : env)
        all.push_back(n + "=" + v);
    return all;
}

Version_Info Fake_Platform::version_info() {
    return version;
}

std::optional<Process> Fake_Platform::create_process(const Process_Request &request) {
    if (fail_next_create) {
        // The failure applies to one start only, and the refused request is not added to started.
        fail_next_create = false;
        last_error = create_error_text;
        return std::nullopt;
    }
    started.push_back(request);
    Process p;
    // The request is already counted here, so the first process has id 1001 and handle 1.
    p.id = static_cast<std::uint32_t>(1000 + started.size());
    p.handle = started.size();
    return p;
}

bool Fake_Platform::wait(const Process &process) {
    // The attempt is recorded even when waiting is set to fail.
    waited.push_back(process.id);
    if (fail_wait) last_error = create_error_text;
    return !fail_wait;
}

std::optional<int> Fake_Platform::exit_code(const Process &) {
    return child_exit_code;
}
std::optional<Process_Times> Fake_Platform::times(const Process &) {
    return child_times;
}
void Fake_Platform::close(const Process &) {}

bool Fake_Platform::store_in_file_mapping(const std::string &handle_text, std::uint32_t value) {
    // Only handle texts the test listed in mappings accept a value.
    if (!mappings.count(handle_text)) return false;
    mapping_values[handle_text] = value;
    return true;
}

std::string Fake_Platform::last_error_text() {
    return last_error;
}
void Fake_Platform::sleep_ms(unsigned milliseconds) {
    sleeps.push_back(milliseconds);
}

std::int64_t Fake_Platform::clock_seconds() {
    const std::int64_t reading = clock_now;
    // With a step of 2 the first reading is 924012405 and the second 924012407, which gives a test
    // a known elapsed time.
    clock_now += clock_step;
    return reading;
}

Local_Time Fake_Platform::local_time(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    // UTC keeps results independent of the machine's time zone. tm counts years from 1900 and
    // months from 0, so the default clock's 99 and 3 become 1999 and 4.
    return Local_Time{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

} // namespace platform
