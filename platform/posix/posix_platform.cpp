// The POSIX backend: files, processes, environment and the program's own
// path.  The rules are written down in platform/README.md.
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

// Implements the platform interface with POSIX system calls for files, paths, the environment,
// child processes, time and a value handed to another process. The constructor takes a copy of the
// environment for the dialogs, while the environment methods and new child processes work on the
// live environ. Processes go through a fixed order: create_process enters a child in children_
// under a new handle, wait reaps it and stores its status and times, exit_code and times read what
// was stored, and close drops the entry. Failures are reported by an empty or false result, in
// many cases with the reason left in last_error_ for last_error_text.
extern char **environ;

namespace platform {

namespace {

// The marker that makes a regular file a link file.
constexpr const char link_marker[] = "#link";

// Compares just the first five bytes of the file with the marker, so whatever follows them on the
// line plays no part. A file that is shorter or cannot be opened is not a link file.
bool first_line_is_link_marker(const std::string &path) {
    // O_NONBLOCK keeps the open from waiting for a writer should the path name a pipe by now.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[sizeof link_marker - 1];
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the five are there,
    // the file ends or an error occurs.
    while (got < sizeof buffer) {
        ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == sizeof buffer && std::memcmp(buffer, link_marker, sizeof buffer) == 0;
}

// Shared by list_directory and attributes so that both judge an entry alike. The name is passed
// apart from the path because the leading dot counts in the last component alone. The system flag
// stands for a link file and costs an open and a read, which S_ISREG spares folders and devices.
File_Attributes attributes_of(const std::string &path, const std::string &name,
                              const struct stat &st) {
    File_Attributes a;
    a.directory = S_ISDIR(st.st_mode);
    a.hidden = !name.empty() && name[0] == '.';
    a.system = S_ISREG(st.st_mode) && first_line_is_link_marker(path);
    return a;
}

// The last component without trailing slashes: "/usr/lib/" has end cut from 9 to 8, the slash
// before it is found at 4, and "lib" is returned. For "/" the result is empty, which is why
// attributes_of tests for an empty name before it looks at the first character.
std::string base_name(const std::string &path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return path.substr(0, end);
    return path.substr(slash + 1, end - slash - 1);
}

// A name inside a folder (not empty), with one slash between them.
std::string in_folder(const std::string &folder, const std::string &name) {
    // back() needs a folder that is not empty; the callers check that before they come here.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

// desktop_ copies environ here, so later put_env calls do not change the session in which dialogs
// are shown.
Posix_Platform::Posix_Platform(std::string argv0) : desktop_(environ), argv0_(std::move(argv0)) {}

// ------------------------------------------------------------------ files

std::optional<std::vector<Dir_Entry>> Posix_Platform::list_directory(const std::string &dir) {
    // The entries of "{dir}/": an empty directory text is the root, as when
    // an install root cut before "/bin" is empty.
    std::string prefix = dir;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(prefix.c_str()), ::closedir);
    if (!d) {
        last_error_ = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<Dir_Entry> entries;
    while (struct dirent *e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        Dir_Entry entry;
        entry.name = name;
        struct stat st;
        std::string full = prefix + name;
        // stat follows symbolic links: a link to a directory is a directory.
        if (::stat(full.c_str(), &st) == 0) {
            File_Attributes a = attributes_of(full, name, st);
            entry.directory = a.directory;
            entry.hidden = a.hidden;
            entry.system = a.system;
        } else {
            // An entry that stat cannot follow, such as a dangling symbolic link, is still listed,
            // with the hidden flag taken from its name and the other flags left at their defaults.
            entry.hidden = name[0] == '.';
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<File_Attributes> Posix_Platform::attributes(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        last_error_ = std::strerror(errno);
        return std::nullopt;
    }
    return attributes_of(path, base_name(path), st);
}

std::optional<std::string> Posix_Platform::read_file(const std::string &path,
                                                     std::size_t max_bytes) {
    // Opened without blocking, so that a pipe or a device met on the way is
    // refused instead of waiting for a writer; only regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        last_error_ = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        last_error_ = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    // max_bytes cuts rather than fails: a longer file yields its first max_bytes bytes without an
    // error. With a limit of 5000 the first read asks for 4096 bytes and, when these all arrive,
    // the next for 904.
    while (content.size() < max_bytes) {
        std::size_t want = std::min(sizeof buffer, max_bytes - content.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            last_error_ = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// Writes into the existing file, following a symbolic link, and empties it first; a failure midway
// therefore leaves a partial file. replace_file is the way that keeps the old content until the
// new one is complete.
bool Posix_Platform::write_file(const std::string &path, const std::string &content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        last_error_ = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            last_error_ = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write as late as close, so its result decides about
    // success too.
    if (::close(fd) != 0) {
        last_error_ = std::strerror(errno);
        return false;
    }
    return true;
}

// Gives the link's text as stored: a relative target is not resolved, and the target need not
// exist. No value means that path is no symbolic link or cannot be read as one.
std::optional<std::string> Posix_Platform::system_link_target(const std::string &path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error and adds no terminator, so a completely filled
    // buffer is treated as a cut one and refused.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return target;
}

bool Posix_Platform::create_private_file(const std::string &path) {
    // O_EXCL with O_CREAT fails on any existing name, a dangling symbolic
    // link included; O_NOFOLLOW says the same for the last component.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        last_error_ = std::strerror(errno);
        return false;
    }
    if (::close(fd) != 0) {
        last_error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool Posix_Platform::replace_file(const std::string &path, const std::string &content) {
    // Readable by all, like a file the user creates in the usual way.
    return posix_rename_new_file(path, content, 0644, last_error_);
}

// ------------------------------------------------------------------ own path

std::string Posix_Platform::absolute_program_path(const std::string &argv0, const std::string &cwd,
                                                  const std::string &path_list) {
    // With cwd "/home/u", "./bin/tool" becomes "/home/u/bin/tool", while "../tool" becomes
    // "/home/u/../tool", as inner components are not resolved. A name without a slash is searched
    // on path_list first. When cwd is empty, a relative argv0 that holds a slash comes back
    // unchanged.
    if (argv0.empty()) return argv0;
    if (argv0[0] == '/') return argv0;
    if (argv0.find('/') != std::string::npos) {
        if (cwd.empty()) return argv0;
        std::string rel = argv0;
        while (rel.size() >= 2 && rel[0] == '.' && rel[1] == '/') {
            rel.erase(0, 2);
            // Also drops the extra slashes of a form like ".//tool"; otherwise a slash would be
            // left at the front of rel and doubled after cwd.
            while (!rel.empty() && rel[0] == '/')
                rel.erase(0, 1);
        }
        return in_folder(cwd, rel);
    }
    // No slash: the shell found it on PATH.
    if (std::optional<std::string> found = find_on_path(argv0, cwd, path_list)) return *found;
    // Not found on the list: the name is taken to lie in the current directory, with no check that
    // it exists there.
    return cwd.empty() ? argv0 : in_folder(cwd, argv0);
}

std::optional<std::string> Posix_Platform::find_on_path(const std::string &name,
                                                        const std::string &cwd,
                                                        const std::string &path_list) {
    // The first executable regular file of that name is the one that runs.
    // An empty element means the current directory (none when cwd is empty).
    std::size_t start = 0;
    // The comparison includes the size so that an empty element at the end counts: "/bin:" gives
    // "/bin" at 0 and then, at 5, an empty element that stands for cwd. For the same reason an
    // empty list is one empty element.
    while (start <= path_list.size()) {
        std::size_t colon = path_list.find(':', start);
        if (colon == std::string::npos) colon = path_list.size();
        std::string dir = path_list.substr(start, colon - start);
        if (dir.empty()) dir = cwd;
        if (!dir.empty()) {
            std::string candidate = in_folder(dir, name);
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                // A relative element was tested against the process's current directory, so cwd
                // must be that directory for the joined path to name the same file.
                if (candidate[0] != '/' && !cwd.empty()) candidate = in_folder(cwd, candidate);
                return candidate;
            }
        }
        start = colon + 1;
    }
    return std::nullopt;
}

// Worked out anew on each call from the present PATH and current directory. Unless argv0_ is
// absolute, the answer can change once either of them does.
std::string Posix_Platform::own_path() {
    const char *path = std::getenv("PATH");
    return absolute_program_path(argv0_, current_directory(), path ? path : "");
}

std::string Posix_Platform::current_directory() {
    std::string buffer(PATH_MAX, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        last_error_ = std::strerror(errno);
        return "";
    }
    // The string still has PATH_MAX characters, zero bytes after the path; it is cut at the
    // terminator that getcwd wrote.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// ------------------------------------------------------------------ environment

std::optional<std::string> Posix_Platform::get_env(const std::string &name) {
    // An equals sign ends the name in an environment entry, so no variable can have one in its
    // name. A variable that is set but empty gives an empty text, not a missing value.
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const char *value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// No value removes the variable. The change reaches own_path through PATH, and children started
// without an environment block of their own.
void Posix_Platform::put_env(const std::string &name, const std::optional<std::string> &value) {
    if (name.empty() || name.find('=') != std::string::npos) return;
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

std::vector<std::string> Posix_Platform::environment() {
    std::vector<std::string> all;
    for (char **e = environ; e && *e; ++e)
        all.emplace_back(*e);
    return all;
}

// ------------------------------------------------------------------ system version

Version_Info Posix_Platform::version_info() {
    // Linux is reported as the NT family; the version numbers are the
    // kernel's release numbers (for example 6.1 build 0 for "6.1.0-13").
    Version_Info v;
    v.platform = Platform_Id::windows_nt;
    struct utsname u;
    if (::uname(&u) == 0) {
        int major = 0, minor = 0;
        unsigned build = 0;
        // One number read is enough; those that are absent stay 0. Reading "6.1.0-13" stops at the
        // dash after all three have been found.
        if (std::sscanf(u.release, "%d.%d.%u", &major, &minor, &build) >= 1) {
            v.major = major;
            v.minor = minor;
            v.build = build;
        }
    }
    return v;
}

// ------------------------------------------------------------------ processes

std::vector<std::string> Posix_Platform::split_command_line(const std::string &line) {
    // Splits by the Windows quoting rules, where backslashes are special just before a double
    // quote. For example, a "b c" d\\"e f" gives three arguments: a, then b c, then d\e f. A quote
    // that is not closed runs to the end of the line.
    std::vector<std::string> args;
    std::size_t i = 0, n = line.size();
    // Only blanks and tabs separate arguments; a line end or any other
    // control character is part of the argument it stands in.
    auto is_space = [](char c) { return c == ' ' || c == '\t'; };
    while (true) {
        while (i < n && is_space(line[i]))
            ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Before a quote each pair of backslashes gives one, and an odd one left over
                // makes the quote literal: three backslashes and a quote give one backslash and a
                // quote character. After an even count the quote stays unread, and the next turn
                // of the loop takes it as an opening or closing one.
                if (i < n && line[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    // "" inside quotes: a literal quote.
                    arg += '"';
                    // quoted stays set, so "a""b" is the single argument a"b.
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if (!quoted && is_space(c)) {
                break;
            } else {
                arg += c;
                ++i;
            }
        }
        // Pushed even when empty, so that a pair of quotes alone passes an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

// The application name, when given, decides which file runs, while the child still sees the
// command line's first word as its argv[0]. Without it that first word is the program as well.
std::optional<Process> Posix_Platform::create_process(const Process_Request &request) {
    std::vector<std::string> args = split_command_line(request.command_line);
    std::string program = request.application_name;
    if (program.empty()) {
        if (args.empty()) {
            last_error_ = "empty command line";
            return std::nullopt;
        }
        program = args[0];
    }
    if (args.empty()) args.push_back(program);
    std::vector<char *> argv;
    // argv points into the strings of args, as envp does into env_copy, so neither vector may
    // change or go away before the spawn call.
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy;
    std::vector<char *> envp;
    char **env = environ;
    if (request.use_environment_block) {
        env_copy = request.environment_block;
        for (auto &e : env_copy)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (request.startup.use_std_handles) {
        // The child gets this process's standard handles (which it would
        // inherit anyway on POSIX); nothing to change.
    }
    pid_t pid = 0;
    int rc;
    // A program with a slash is used as a path as it stands; a bare name is looked up on PATH by
    // posix_spawnp.
    if (program.find('/') != std::string::npos)
        rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    else
        rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number instead of setting errno.
    if (rc != 0) {
        last_error_ = std::strerror(rc);
        return std::nullopt;
    }
    Process p;
    p.id = static_cast<std::uint32_t>(pid);
    // Handles are counted up here and are not process ids: the system may give an id to another
    // process once the child is reaped, but a handle keeps naming its own entry.
    p.handle = next_handle_++;
    Child child;
    child.pid = pid;
    children_[p.handle] = child;
    return p;
}

// Blocks until the child ends and stores what wait4 tells, which can be asked for just once per
// child. The ended flag makes later calls return at once instead of waiting on an id that is no
// longer this child's.
bool Posix_Platform::reap(Child &child) {
    if (child.ended) return true;
    int status = 0;
    struct rusage usage;
    pid_t r;
    do {
        r = ::wait4(child.pid, &status, 0, &usage);
    } while (r < 0 && errno == EINTR);
    if (r != child.pid) {
        last_error_ = std::strerror(errno);
        return false;
    }
    child.ended = true;
    child.status = status;
    child.have_times = true;
    auto to_100ns = [](const struct timeval &t) {
        // Seconds count 10000000 units of 100 ns and microseconds 10: 1 s and 500000 us give
        // 15000000.
        return static_cast<std::uint64_t>(t.tv_sec) * 10000000u +
               static_cast<std::uint64_t>(t.tv_usec) * 10u;
    };
    child.times.kernel_100ns = to_100ns(usage.ru_stime);
    child.times.user_100ns = to_100ns(usage.ru_utime);
    return true;
}

bool Posix_Platform::wait(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end()) return false;
    return reap(it->second);
}

std::optional<int> Posix_Platform::exit_code(const Process &process) {
    auto it = children_.find(process.handle);
    // Does not wait itself: there is no value until wait has succeeded for this handle.
    if (it == children_.end() || !it->second.ended) return std::nullopt;
    int status = it->second.status;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal gets the shell's convention, 128 plus the signal number: SIGKILL,
    // 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return std::nullopt;
}

std::optional<Process_Times> Posix_Platform::times(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end() || !it->second.have_times) return std::nullopt;
    return it->second.times;
}

void Posix_Platform::close(const Process &process) {
    // Forgets the entry and neither waits for the child nor ends it. Status and times must be read
    // before, since the handle is unknown afterwards.
    children_.erase(process.handle);
}

// ------------------------------------------------------------------ the rest

bool Posix_Platform::store_in_file_mapping(const std::string &handle_text, std::uint32_t value) {
    // The handle is an open file descriptor inherited from the starting
    // process; the value is stored in its first four bytes.
    char *end = nullptr;
    errno = 0;
    long fd = std::strtol(handle_text.c_str(), &end, 10);
    // The whole text must be one decimal number that fits a descriptor: an empty text, "12x" and
    // "-1" are refused. errno is cleared beforehand because strtol sets it on overflow but leaves
    // it alone on success.
    if (errno != 0 || end == handle_text.c_str() || *end != '\0' || fd < 0 || fd > INT_MAX)
        return false;
    struct stat st;
    // The size is checked because touching a mapped page that lies wholly beyond the end of the
    // file raises SIGBUS.
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(sizeof value))
        return false;
    // MAP_SHARED carries the value into the file itself, where the other process can see it; a
    // private mapping would keep it here.
    void *view =
        ::mmap(nullptr, sizeof value, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(fd), 0);
    if (view == MAP_FAILED) {
        last_error_ = std::strerror(errno);
        return false;
    }
    std::memcpy(view, &value, sizeof value);
    ::munmap(view, sizeof value);
    return true;
}

std::string Posix_Platform::last_error_text() {
    // Successful calls in this backend's file and process methods do not clear the text, so it has
    // meaning just after a failure that set it.
    return last_error_;
}

void Posix_Platform::sleep_ms(unsigned milliseconds) {
    struct timespec t;
    t.tv_sec = milliseconds / 1000;
    t.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // nanosleep writes the time still left into t, so a sleep interrupted by a signal goes on with
    // the rest rather than starting over.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::int64_t Posix_Platform::clock_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

Local_Time Posix_Platform::local_time(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) return Local_Time{};
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1; the weekday is
    // passed on as it is, with 0 for Sunday.
    return Local_Time{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

Platform &real_platform(int argc, char **argv) {
    // Built on the first call, and later calls return the same object whatever their arguments. As
    // the constructor copies the environment for the dialogs, the first call has to come before
    // the program changes it.
    static Posix_Platform platform(argc > 0 && argv && argv[0] ? argv[0] : "");
    return platform;
}

} // namespace platform
