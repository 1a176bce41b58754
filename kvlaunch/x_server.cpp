// The X server of pelvan: its settings files, where the Exceed X server is
// installed (EXCEED and EXCEED_USER, or its key below the machine part of the
// registry), starting it, the display number and the X variables.  Nothing
// here stops the launch: what cannot be found has a fallback.
#include "kvlaunch/launcher.h"

#include <cstdlib>

namespace kvlaunch {

namespace {

const char exceed_key[] = "Software\\Hummingbird\\Exceed\\CurrentVersion";

// Registry names and data longer than this are not read.
constexpr std::size_t max_registry_text = 259;
// Lines of the log file are read in pieces of at most this many characters.
constexpr std::size_t max_log_line = 4095;
// The longest log file read.
constexpr std::size_t max_log_file = 16u << 20;
// The longest computer name used.
constexpr std::size_t max_computer_name = 127;
// How long the X server is given to start.
constexpr unsigned x_server_start_ms = 3000;

struct Exceed {
    std::string directory;
    std::string user_directory;
    double version = 0;
};

bool is_file(Launcher &l, const std::string &path) {
    auto a = l.sys.attributes(path);
    return a && !a->directory;
}

// pelvan's own paths and its empty settings file in HOME, made readable and
// writable by the user only and never through a symbolic link.
void prepare_pelvan(Launcher &l, const LaunchPlan &plan) {
    set_env(l, "PELVAN_BITMAP_PATH=" + join_path(l, plan.product_home, "bitmaps"));
    set_env(l, "PELVAN_HELP_PATH=" + join_path(l, plan.product_home, "help"));
    auto home = l.sys.get_env("HOME");
    if (!home) return;
    const std::string ini = join_path(l, *home, "pelvan.ini");
    if (!l.sys.attributes(ini)) l.sys.create_private_file(ini);
}

// The Exceed installation from the variables or the registry; no value when
// neither names one.
std::optional<Exceed> locate_exceed(Launcher &l) {
    Exceed x;
    if (auto dir = l.sys.get_env("EXCEED")) {
        x.directory = *dir;
        x.user_directory = l.sys.get_env("EXCEED_USER").value_or(*dir);
        return x;
    }
    auto key = l.sys.registry_open(platform::Registry_Root::local_machine, exceed_key, false);
    if (!key) return std::nullopt;
    if (auto values = l.sys.registry_values(*key)) {
        for (const platform::Registry_Value &v : *values) {
            if (v.name.size() > max_registry_text || v.data.size() > max_registry_text) continue;
            if (equal_nocase(v.name, "HomeDir"))
                x.directory = v.data;
            else if (equal_nocase(v.name, "UserDir"))
                x.user_directory = v.data;
            else if (equal_nocase(v.name, "Version"))
                x.version = std::strtod(v.data.c_str(), nullptr) + 0.00001;
        }
    }
    l.sys.registry_close(*key);
    return x;
}

// Version 6.x talks to the X server over the local transport, unless
// KORVEL_LOCALPC_COMM decides.
bool local_transport(Launcher &l, const Exceed &x) {
    if (auto comm = l.sys.get_env("KORVEL_LOCALPC_COMM")) return leading_int(*comm) != 0;
    return x.version >= 6.0 && x.version < 7.0;
}

// Starts the X server without waiting for it and gives it time to start;
// the window in the foreground is brought back afterwards.
void start_x_server(Launcher &l, const Exceed &x) {
    if (auto start = l.sys.get_env("KORVEL_START_XSERVER"))
        if ((leading_int(*start) & 0xFF) == 0) return;
    const std::uint64_t foreground = l.sys.foreground_window();
    platform::Process_Request request;
    request.application_name = join_path(l, x.directory, "exceed.exe");
    request.command_line = command_line_path(request.application_name);
    if (auto process = l.sys.create_process(request)) l.sys.close(*process);
    l.sys.sleep_ms(x_server_start_ms);
    l.sys.set_foreground_window(foreground);
}

// The display number from the first "PC Address:" line of the log file: the
// character after the first colon that follows those 11 characters.
int display_number_from_log(Launcher &l, const Exceed &x) {
    auto log = l.sys.read_file(join_path(l, x.user_directory, "Exceed.log"), max_log_file);
    if (!log) return 0;
    std::size_t start = 0;
    while (start < log->size()) {
        // One line, or its first max_log_line characters as one piece.
        std::size_t end = log->find('\n', start);
        end = end == std::string::npos ? log->size() : end + 1;
        if (end - start > max_log_line) end = start + max_log_line;
        const std::string line = log->substr(start, end - start);
        start = end;
        if (!begins_nocase(line, "PC Address:")) continue;
        std::size_t colon = line.find(':', 11);
        if (colon == std::string::npos || colon + 1 >= line.size()) return 0;
        const char c = line[colon + 1];
        return c >= '0' && c <= '9' ? c - '0' : 0;
    }
    return 0;
}

void set_display(Launcher &l, const Exceed &x, bool local) {
    if (l.sys.get_env("DISPLAY")) return;
    int number = 0;
    if (auto given = l.sys.get_env("KORVEL_DISPLAY_NUMBER"))
        number = leading_int(*given);
    else
        number = display_number_from_log(l, x);
    std::string host = "LOCALPC";
    if (!local) {
        host = l.sys.computer_name().value_or("");
        if (host.size() > max_computer_name) host.resize(max_computer_name);
    }
    std::string display = "DISPLAY=";
    display += host;
    display += ':';
    display += std::to_string(number);
    display += ".0";
    set_env(l, display);
}

// The first of the X database files that exists, tried in the Exceed
// directory and then in the user directory; the launcher's xdll directory
// has the fallbacks.
void set_x_databases(Launcher &l, const Exceed &x, const std::string &xdll) {
    if (!l.sys.get_env("XKEYSYMDB")) {
        std::optional<std::string> found;
        for (const char *name : {"XKeysymDB", "XKeysmDB"})
            for (const std::string *dir : {&x.directory, &x.user_directory})
                if (!found && is_file(l, join_path(l, *dir, name)))
                    found = join_path(l, *dir, name);
        set_env(l, "XKEYSYMDB=" + found.value_or(join_path(l, xdll, "XKeysymDB")));
    }
    if (!l.sys.get_env("XERRORDB")) {
        bool any = false;
        for (const std::string *dir : {&x.directory, &x.user_directory}) {
            const std::string db = join_path(l, *dir, "XErrorDB");
            if (!is_file(l, db)) continue;
            set_env(l, "XERRORDB=" + db);
            any = true;
        }
        if (!any) set_env(l, "XERRORDB=" + join_path(l, xdll, "XErrorDB"));
    }
    if (!l.sys.get_env("XLOCALEDIR")) {
        const char sep = l.sep();
        set_env(l, std::string("XLOCALEDIR=") + sep + "NOLOCALE");
    }
}

} // namespace

void prepare_x_server(Launcher &l, const LaunchPlan &plan, std::string &path_text) {
    if (is_product(l, "pelvan")) prepare_pelvan(l, plan);
    const std::string ls(1, l.sys.list_separator());
    const std::string xdll = join_path(l, launcher_directory(l), "xdll");
    std::optional<Exceed> x = locate_exceed(l);
    if (!x) {
        say(l, "Unable to find Exceed X Server.\n");
        if (!l.sys.get_env("DISPLAY")) set_env(l, "DISPLAY=:0.0");
        path_text = xdll + ls + path_text;
        return;
    }
    const bool local = local_transport(l, *x);
    start_x_server(l, *x);
    set_display(l, *x, local);
    path_text = (local ? x->directory + ls : std::string()) + xdll + ls + path_text;
    set_x_databases(l, *x, xdll);
}

} // namespace kvlaunch
