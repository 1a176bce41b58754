// System information of the POSIX backend: the host name, the user, the
// processor mapped onto the architecture codes, levels and types the
// programs know, and the kernel's name.
#include "platform/posix/posix_platform.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace platform {

namespace {

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

int architecture_of(const std::string &machine) {
    if (machine == "x86_64" || machine == "amd64" ||
        (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0))
        return architecture_intel;
    if (starts_with(machine, "mips")) return architecture_mips;
    if (starts_with(machine, "alpha")) return architecture_alpha;
    if (starts_with(machine, "ppc") || starts_with(machine, "powerpc")) return architecture_powerpc;
    if (machine == "aarch64" || machine == "arm64") return architecture_arm64;
    if (starts_with(machine, "arm")) return architecture_arm;
    if (machine == "ia64") return architecture_ia64;
    return architecture_unknown;
}

// The number after the colon of the first /proc/cpuinfo line that begins
// with key; no value when there is none.
std::optional<int> cpuinfo_number(const std::string &cpuinfo, const char *key) {
    std::size_t start = 0;
    while (start < cpuinfo.size()) {
        std::size_t end = cpuinfo.find('\n', start);
        if (end == std::string::npos) end = cpuinfo.size();
        const std::string line = cpuinfo.substr(start, end - start);
        start = end + 1;
        if (!starts_with(line, key)) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t i = colon + 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        int value = 0;
        const auto [ptr, ec] = std::from_chars(line.data() + i, line.data() + line.size(), value);
        if (ec == std::errc() && ptr != line.data() + i) return value;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> Posix_Platform::computer_name() {
    std::vector<char> buffer(HOST_NAME_MAX + 2, '\0');
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        last_error_ = std::strerror(errno);
        return std::nullopt;
    }
    std::string name(buffer.data());
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> Posix_Platform::user_name() {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && found->pw_name[0])
        return std::string(found->pw_name);
    for (const char *variable : {"USER", "LOGNAME"}) {
        const std::optional<std::string> value = get_env(variable);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> Posix_Platform::windows_directory() {
    // There is no Windows directory on a POSIX system.
    return std::nullopt;
}

std::string Posix_Platform::default_home_directory() {
    // The home directory of the password database, else the root.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return "/";
}

Processor_Info Posix_Platform::processor_info() {
    // x86 and x86-64 are reported as the system information of a 32-bit
    // program on such a machine: architecture Intel, the level is the
    // processor family of /proc/cpuinfo and the type is 386 or 486 for those
    // families and 586 for every later one.  Other architectures carry their
    // code, and the family number where the kernel gives one.
    Processor_Info info;
    struct utsname u;
    info.architecture = ::uname(&u) == 0 ? architecture_of(u.machine) : architecture_unknown;
    const std::optional<std::string> cpuinfo = read_file("/proc/cpuinfo", 1 << 20);
    const std::optional<int> family =
        cpuinfo ? cpuinfo_number(*cpuinfo, "cpu family") : std::nullopt;
    info.level = family.value_or(0);
    if (info.architecture == architecture_intel) {
        if (info.level == 3)
            info.type = 386;
        else if (info.level == 4)
            info.type = 486;
        else
            info.type = 586;
    }
    return info;
}

std::optional<std::string> Posix_Platform::system_name() {
    struct utsname u;
    if (::uname(&u) != 0 || u.sysname[0] == '\0') return std::nullopt;
    return std::string(u.sysname);
}

} // namespace platform
