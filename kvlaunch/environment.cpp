// The product's environment: every variable the product, the front end, the
// graphics layer and the tools expect, set in a fixed order through set_env
// so that -env lists them as they were set.  Paths are joined with the
// platform's path separator and search paths with its list separator.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

// The longest user name and Windows directory the HOME fallback uses.
constexpr std::size_t max_profile_part = 63;

bool is_set(Launcher &l, const char *name) {
    return l.sys.get_env(name).has_value();
}

// Sets NAME=value unless the variable is set already.
void set_if_not_set(Launcher &l, const char *name, const std::string &value) {
    if (!is_set(l, name)) set_env(l, std::string(name) + "=" + value);
}

std::string list_sep(const Launcher &l) {
    return std::string(1, l.sys.list_separator());
}

bool is_directory(Launcher &l, const std::string &path) {
    auto a = l.sys.attributes(path);
    return a && a->directory;
}

bool same_path(const Launcher &l, const std::string &a, const std::string &b) {
    return l.sys.file_names_ignore_case() ? equal_nocase(a, b) : a == b;
}

// {dir}{sep}{word}{best release of the word in dir}, or no value when dir
// holds no release of the word.
std::optional<std::string> best_release_directory(Launcher &l, const std::string &dir,
                                                  const std::string &word) {
    auto best = best_release(list_releases(l, dir, word), is_product(l, "korvel4"));
    if (!best) return std::nullopt;
    return join_path(l, dir, word + *best);
}

// 1. TMP from TEMP.
void set_tmp(Launcher &l) {
    if (is_set(l, "TMP")) return;
    if (auto temp = l.sys.get_env("TEMP")) set_env(l, "TMP=" + *temp);
}

// 2. The graphics driver of the HOOPS layer.
void set_hoops_picture(Launcher &l, const LaunchRequest &r) {
    if (!r.graphics_driver.empty())
        set_env(l, "HOOPS_PICTURE=" + r.graphics_driver + "/win");
    else if (is_product(l, "stirva") || is_product(l, "tablor") || is_product(l, "blokra"))
        set_env(l, "HOOPS_PICTURE=msw/win");
}

// 3. The front end's search path.
void set_front_end(Launcher &l, const LaunchPlan &plan) {
    const std::string ls = list_sep(l);
    std::string glim = "GLIMPATH=." + ls + join_path(l, plan.product_home, "lib") + ls +
                       join_path(l, plan.client_home, "lib");
    if (l.platform_class != 2) glim += ls + join_path(l, plan.front_end_home, "lib");
    set_env(l, glim);
    set_if_not_set(l, "USER_LOCAL", "u:");
}

// 5. Architecture, help file and the launcher's own directory on the PATH.
void set_common(Launcher &l, const LaunchPlan &plan, std::string &path_text) {
    set_if_not_set(l, "KORVEL_ARCH", "ntx86");
    if (!is_product(l, "pelvan"))
        set_if_not_set(l, "KORVEL_HELP",
                       join_path(l, join_path(l, plan.product_home, "nthelp"), "main.hlp"));
    const std::string dir = launcher_directory(l);
    std::string base;
    if (l.platform_class != 2) base = l.sys.get_env("PATH").value_or("");
    if (!same_path(l, l.sys.current_directory(), dir)) path_text += dir;
    path_text += list_sep(l) + base + list_sep(l) + join_path(l, dir, "opengl");
}

// 6. The data files of korvel4 and tablor.
void set_data_files(Launcher &l, const LaunchPlan &plan) {
    const std::string lib = join_path(l, plan.product_home, "lib");
    set_if_not_set(l, "DFLTINS", join_path(l, lib, "DFLTINS"));
    set_if_not_set(l, "HELPFILE", join_path(l, lib, "HELPFILE"));
    const char *names[][2] = {{"THERMODB", "thermo.db"}, {"TRANSPORTDB", "transport.db"}};
    std::optional<std::string> tablor; // looked up once, when a variable needs it
    for (const auto &name : names) {
        if (is_set(l, name[0])) continue;
        // The best tablor release, or 1.0 when none is installed.
        if (!tablor)
            tablor = best_release_directory(l, l.install_root, "tablor")
                         .value_or(join_path(l, l.install_root, "tablor1.0"));
        set_env(l, std::string(name[0]) + "=" + join_path(l, join_path(l, *tablor, "db"), name[1]));
    }
}

// 7. HOME: HOMEDRIVE and HOMEPATH, the user's profile below the Windows
// directory, or the platform's default home.
void set_home(Launcher &l) {
    if (is_set(l, "HOME")) return;
    auto drive = l.sys.get_env("HOMEDRIVE");
    auto path = l.sys.get_env("HOMEPATH");
    if (drive && path && is_directory(l, *drive + *path)) {
        set_env(l, "HOME=" + *drive + *path);
        return;
    }
    auto user = l.sys.user_name();
    auto windows = l.sys.windows_directory();
    if (user && windows && user->size() <= max_profile_part &&
        windows->size() <= max_profile_part) {
        std::string profile = join_path(l, join_path(l, *windows, "Profiles"), *user);
        if (is_directory(l, profile)) {
            set_env(l, "HOME=" + profile);
            return;
        }
    }
    set_env(l, "HOME=" + l.sys.default_home_directory());
}

// 8. The library of blokra.
void set_blokra(Launcher &l, const LaunchPlan &plan) {
    std::string lib = l.sys.get_env("BFCLIB").value_or(
        join_path(l, join_path(l, plan.product_home, "ntx86"), "lib"));
    set_env(l, "BFCLIB=" + lib);
    set_if_not_set(l, "BFCBUNDLE", join_path(l, lib, "BFCBUNDL"));
    set_if_not_set(l, "BFCCONFIG", join_path(l, lib, "3d.cfg"));
    set_if_not_set(l, "BFCDEVTYP", join_path(l, lib, "BFCDEVTY"));
    set_if_not_set(l, "BFCHELP", join_path(l, lib, "BFCHELP"));
}

// 9. terrix: its tools, the Tcl and Tk libraries, its start-up script and a
// PATH of its own.  Without a tcl (or tk) release below {T}/lib the
// variable is left alone, so that Tcl (Tk) uses its built-in library.
void set_terrix(Launcher &l, LaunchRequest &r, const LaunchPlan &plan, std::string &path_text) {
    const std::string t = join_path(l, plan.product_home, "ntx86");
    const std::string lib = join_path(l, t, "lib");
    set_if_not_set(l, "DEZE_ACN", t);
    const char *libraries[][2] = {{"TCL_LIBRARY", "tcl"}, {"TK_LIBRARY", "tk"}};
    for (const auto &library : libraries) {
        if (is_set(l, library[0])) continue;
        if (auto dir = best_release_directory(l, lib, library[1]))
            set_env(l, std::string(library[0]) + "=" + *dir);
    }
    if (l.platform_class == 1) set_if_not_set(l, "WIN95", "YES");
    if (!r.startup_file) {
        r.product_args.push_back("-f");
        r.product_args.push_back(
            command_line_path(join_path(l, join_path(l, lib, "roreri"), "roreri.tcl")));
    }
    r.product_args.push_back("-korvel");
    path_text += list_sep(l) + join_path(l, t, "bin") + list_sep(l) + join_path(l, t, "toolswin32");
}

} // namespace

std::string launcher_directory(const Launcher &l) {
    std::string word = l.ntbin_layout ? "ntbin" : "bin";
    // Where names keep case, the directory as it was found: a launcher in
    // NTBIN/ntx86 puts NTBIN/ntx86 on the PATH, not a missing ntbin/ntx86.
    if (!l.sys.file_names_ignore_case() && equal_nocase(l.program_directory_word, word))
        word = l.program_directory_word;
    return join_path(l, join_path(l, l.install_root, word), "ntx86");
}

void compose_environment(Launcher &l, LaunchRequest &r, const LaunchPlan &plan) {
    set_tmp(l);
    set_hoops_picture(l, r);
    if (plan.uses_front_end) set_front_end(l, plan);
    std::string path_text; // the text after "PATH="
    if (!is_product(l, "terrix")) set_common(l, plan, path_text);
    if (is_product(l, "korvel4") || is_product(l, "tablor")) set_data_files(l, plan);
    set_home(l);
    if (is_product(l, "blokra")) set_blokra(l, plan);
    if (is_product(l, "terrix")) set_terrix(l, r, plan, path_text);
    if (is_product(l, "pelvan") || is_product(l, "vedra")) prepare_x_server(l, plan, path_text);
    if (is_product(l, "rubanix")) set_env(l, "RUBANIX=" + join_path(l, plan.product_home, "ntx86"));
    set_env(l, "PATH=" + path_text);
    if (!r.project.empty()) set_env(l, "KORVEL_PROJECT=" + r.project);
    set_env(l, "KORVEL_PROD=" + plan.product_code);
    set_if_not_set(l, "KORVEL_PROD_DIR", plan.product_home);
}

} // namespace kvlaunch
