// Release, version and executable discovery: the directory helpers, link
// files, the listings and the LaunchPlan.
#include <algorithm>
#include <cctype>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

const char releases_heading[] = "The releases available in %s are:\n\n";
const char versions_heading[] = "The versions available in %s are:\n\n";

namespace {

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string digits_of(const std::string &text) {
    std::string out;
    for (char c : text)
        if (is_digit(c)) out += c;
    return out;
}

// Fills the one %s of a heading.
std::string fill(const char *format, const std::string &value) {
    std::string f = format;
    std::size_t at = f.find("%s");
    return at == std::string::npos ? f : f.substr(0, at) + value + f.substr(at + 2);
}

std::vector<platform::Dir_Entry> read_directory(Launcher &l, const std::string &dir) {
    auto entries = l.sys.list_directory(dir);
    if (!entries) {
        say(l, "Cannot read directory: " + dir + "\n");
        finish(254);
    }
    return *entries;
}

bool contains(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

// Entries of an architecture directory named .host or .node are not versions.
bool is_version_name(const std::string &n) {
    return !contains(n, ".host") && !contains(n, ".HOST") && !contains(n, ".node") &&
           !contains(n, ".NODE");
}

} // namespace

// ------------------------------------------------------------ releases

std::vector<std::string> list_releases(Launcher &l, const std::string &dir,
                                       const std::string &word) {
    std::vector<std::string> releases;
    for (const auto &e : read_directory(l, dir)) {
        const std::string &name = e.name;
        if (!begins_nocase(name, word)) continue;
        std::size_t last_dot = name.rfind('.');
        if (last_dot != std::string::npos &&
            (last_dot + 1 >= name.size() || !is_digit(name[last_dot + 1])))
            continue;
        std::string text;
        std::size_t first = 0;
        while (first < name.size() && !is_digit(name[first]))
            ++first;
        for (std::size_t i = first; i < name.size(); ++i) {
            if (is_digit(name[i]))
                text += name[i];
            else if (name[i] == '.' && i + 1 < name.size() && is_digit(name[i + 1]))
                text += '.';
        }
        releases.push_back(text);
    }
    return releases;
}

long double release_value(const std::string &release) {
    long double whole = 0, fraction = 0, scale = 1;
    bool after_dot = false;
    for (char c : release) {
        if (is_digit(c)) {
            if (after_dot) {
                scale /= 10;
                fraction += (c - '0') * scale;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.') {
            after_dot = true; // only the first dot counts; later ones are dropped
        }
    }
    return whole + fraction;
}

std::optional<std::string> best_release(const std::vector<std::string> &list, bool korvel4) {
    if (list.empty()) return std::nullopt;
    const std::string *best = nullptr;
    long double best_value = 0;
    for (const std::string &entry : list) {
        long double value = release_value(entry);
        if (korvel4 && value > 4.999L) continue;
        if (value > best_value) {
            best_value = value;
            best = &entry;
        }
    }
    return best ? *best : list.front();
}

// ------------------------------------------------------------ versions and revisions

std::vector<std::string> list_versions(Launcher &l, const std::string &dir) {
    std::vector<std::string> versions;
    for (const auto &e : read_directory(l, dir))
        if (is_version_name(e.name)) versions.push_back(e.name);
    return versions;
}

std::vector<std::string> list_revisions(Launcher &l, const std::string &dir,
                                        const std::string &prefix) {
    std::vector<std::string> revisions;
    for (const auto &e : read_directory(l, dir)) {
        const std::string &n = e.name;
        if (!begins_nocase(n, prefix)) continue;
        std::size_t last_dot = n.rfind('.');
        if (last_dot == std::string::npos || !equal_nocase(n.substr(last_dot), ".exe")) continue;
        revisions.push_back(digits_of(n));
    }
    return revisions;
}

long double revision_value(const std::string &revision) {
    std::string d = digits_of(revision);
    long double head = 0, rest = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i < 2)
            head = head * 10 + (d[i] - '0');
        else
            rest = rest * 10 + (d[i] - '0');
    }
    return head + rest / 100;
}

std::optional<std::string> best_revision(const std::vector<std::string> &list) {
    if (list.empty()) return std::nullopt;
    const std::string *best = nullptr;
    long double best_value = 0;
    for (const std::string &entry : list) {
        if (entry.empty()) continue;
        long double value = revision_value(entry);
        if (value > best_value) {
            best_value = value;
            best = &entry;
        }
    }
    return best ? *best : list.front();
}

// ------------------------------------------------------------ link files

namespace {

// At most this many links are followed while one path is resolved; beyond
// that (a loop, or links that fan out into each other) the path is no link.
constexpr int link_limit = 32;

// The target of a link at path: a link file (not a directory, hidden or
// system, first line beginning "#link", target on the second line up to the
// first white space; a missing or empty second line is an empty target), or
// a link of the system itself.
std::optional<std::string> link_target(Launcher &l, const std::string &path) {
    if (auto target = l.sys.system_link_target(path)) return target;
    auto a = l.sys.attributes(path);
    if (!a || a->directory || !(a->hidden || a->system)) return std::nullopt;
    auto content = l.sys.read_file(path, 8192);
    if (!content || content->rfind("#link", 0) != 0) return std::nullopt;
    std::size_t eol = content->find('\n');
    if (eol == std::string::npos) return std::string();
    std::string second = content->substr(eol + 1);
    std::size_t end = 0;
    while (end < second.size() && !std::isspace(static_cast<unsigned char>(second[end])))
        ++end;
    second.resize(end);
    return second;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Resolves path onto result: each component joined with the separator;
// a component that names a link is replaced by the link's target, resolved
// the same way.  followed counts the links followed so far; false when it
// would pass the limit.
bool resolve_onto(Launcher &l, const std::string &path, std::string &result, int &followed) {
    const char sep = l.sep();
    std::size_t i = 0;
    // How the path begins: an absolute path starts the result afresh.
    if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
        result = std::string(2, sep);
        i = 2;
    } else if (!path.empty() && is_separator(path[0])) {
        result = std::string(1, sep);
        i = 1;
    } else if (sep == '\\' && path.size() >= 2 && path[1] == ':') {
        result.clear();
    }
    while (i < path.size()) {
        std::size_t next = i;
        while (next < path.size() && !is_separator(path[next]))
            ++next;
        std::string component = path.substr(i, next - i);
        i = next + 1;
        if (component.empty()) continue;
        std::string joined;
        if (result.empty())
            joined = component;
        else if (is_separator(result.back()))
            joined = result + component;
        else
            joined = result + sep + component;
        if (auto target = link_target(l, joined)) {
            if (++followed > link_limit) return false;
            if (!resolve_onto(l, *target, result, followed)) return false;
        } else {
            result = std::move(joined);
        }
    }
    return true;
}

} // namespace

std::optional<std::string> link_version(Launcher &l, const std::string &dir,
                                        const std::string &name) {
    std::string path = join_path(l, dir, name);
    auto target = link_target(l, path);
    if (!target) return std::nullopt;
    // A relative target starts in the link's own directory; an empty one
    // leads nowhere, so its version text is empty.
    if (target->empty()) return std::string();
    std::string result = dir;
    int followed = 1;
    if (!resolve_onto(l, *target, result, followed)) return std::nullopt;
    std::size_t start = result.size();
    while (start > 0 && (is_digit(result[start - 1]) || result[start - 1] == '.'))
        --start;
    return result.substr(start);
}

// ------------------------------------------------------------ listings

void write_listing(Launcher &l, const char *heading, const std::string &dir,
                   const std::vector<std::string> &entries) {
    say(l, fill(heading, dir));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string text = entries[i] + "  ";
        if (i % 5 == 0 && i > 0 && i + 1 < entries.size()) text += "\n";
        say(l, text);
    }
}

std::string executable_name(const LaunchPlan &plan) {
    return plan.executable_prefix + digits_of(plan.revision) +
           (plan.uses_front_end && plan.standalone ? "s" : "") + ".exe";
}

std::string executable_path(const Launcher &l, const LaunchPlan &plan) {
    return join_path(l, plan.executable_directory, executable_name(plan));
}

// ------------------------------------------------------------ discovery

namespace {

// The front-end or client home: the variable, a link named after the word
// in the product home, the best release below the product home, the best
// below the install root, or empty.
std::string find_home(Launcher &l, const std::optional<std::string> &variable,
                      const std::string &word, const std::string &product_home) {
    if (variable) return *variable;
    if (auto v = link_version(l, product_home, word))
        return join_path(l, l.install_root, word + *v);
    auto below_home = list_releases(l, product_home, word);
    if (!below_home.empty())
        return join_path(l, product_home,
                         word + *best_release(below_home, is_product(l, "korvel4")));
    auto below_root = list_releases(l, l.install_root, word);
    if (!below_root.empty())
        return join_path(l, l.install_root,
                         word + *best_release(below_root, is_product(l, "korvel4")));
    return "";
}

// Calls f with each version directory that holds an executable with the
// prefix, in the order of the listing.
template <class F>
void for_each_runnable_version(Launcher &l, const std::string &arch, const std::string &prefix,
                               F f) {
    for (const auto &e : read_directory(l, arch)) {
        if (!e.directory || !is_version_name(e.name)) continue;
        if (list_revisions(l, join_path(l, arch, e.name), prefix).empty()) continue;
        f(e.name);
    }
}

std::string upper(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The version chooser: console, the list and status 1; windowed, the
// Versions dialog.
std::string choose_version(Launcher &l, const LaunchPlan &plan) {
    if (l.build == Build::console) {
        // The usage line and the heading come first; each version is written
        // as it is found.
        say(l, short_usage_line(l));
        say(l, "Versions:\n");
        for_each_runnable_version(l, plan.architecture_directory, plan.executable_prefix,
                                  [&](const std::string &v) { say(l, v + "\n"); });
        finish(1);
    }
    std::vector<std::string> versions;
    for_each_runnable_version(l, plan.architecture_directory, plan.executable_prefix,
                              [&](const std::string &v) {
                                  if (!contains(v, "_host") && !contains(v, "_node"))
                                      versions.push_back(v);
                              });
    // In the order the dialog's list shows them (a sorted list box, which
    // ignores case); its first item is the one selected.
    std::sort(versions.begin(), versions.end(), listed_before);
    platform::Versions_Dialog dialog;
    dialog.caption = upper(plan.product_code) + " Version";
    dialog.items = versions;
    dialog.initial_selection = versions.empty() ? "" : versions.front();
    auto chosen = l.sys.versions_dialog(dialog);
    if (!chosen) finish(1);
    return chosen->substr(0, 126);
}

void front_end_arguments(Launcher &l, LaunchRequest &r, const LaunchPlan &plan,
                         const ProductRow &row) {
    auto &out = r.product_args;
    if (r.dump) {
        if (r.client_mode)
            out.push_back("\"(begin (display \\\"dumping " + r.client_name +
                          ".dmp...\\\") (gc) (dump \\\"" + r.client_name + ".dmp\\\")) (%exit)\"");
        else
            out.push_back("\"(dump-scheme '" + std::string(row.prefix) +
                          (plan.standalone ? "_s" : "") + ".dmp)\"");
        return;
    }
    if (plan.standalone || r.client_mode) {
        // A launch of the front end or of a host process: the host or node
        // arguments of a parallel run.
        parallel_arguments(l, r, plan);
        return;
    }
    if (!r.startup_file) {
        out.push_back("-f");
        out.push_back(row.prefix);
    }
    if (plan.version.empty()) {
        out.push_back("\"(" + plan.product_code + " \\\"\\\")\"");
        return;
    }
    std::string e;
    if (r.parallel) {
        e = "\"(" + plan.product_code + " \\\"" + r.version_choice.value_or("") + " -r" +
            plan.release + " -p" + r.communicator + " -host -t" + std::to_string(r.process_count);
        if (!r.remote_host.empty()) e += " -load" + r.remote_host;
        if (r.communicator == "net") e += " -cl net";
        if (r.trace) e += " -ptrace";
        if (!r.auto_spawn) e += " -manspa";
    } else {
        e = "\"(" + plan.product_code + " \\\"" + plan.version + " -r" + plan.release;
    }
    if (r.show_environment) e += " -env";
    if (r.debug_client) e += " -debug";
    e += " \\\")\"";
    out.push_back(e);
}

// 1. korvel with a release choice beginning with 4 is korvel4.
void apply_release_choice_switch(Launcher &l, const LaunchRequest &r) {
    if (equal_nocase(l.product_name, "korvel") && r.release_choice &&
        r.release_choice->rfind('4', 0) == 0)
        l.product_name = "korvel4";
    l.out.set_context(l.product_name, r.client_mode);
}

// 3. What the row says.
LaunchPlan plan_of_row(const Launcher &l, const LaunchRequest &r, const ProductRow &row) {
    LaunchPlan plan;
    plan.product_code = row.name;
    plan.directory_word = row.directory_word;
    plan.executable_prefix = row.prefix;
    plan.standalone = !r.server_mode || is_product(l, "stirva");
    plan.uses_front_end = row.front_end;
    if (l.vexil_enabled) plan.uses_front_end = l.vexil_enabled->rfind('1', 0) == 0;
    plan.wait = r.wait || row.waits || (l.wait_preference && *l.wait_preference == "yes");
    plan.parallel = r.parallel;
    return plan;
}

// 4. The release: the listing (status 0), the choice as it stands, or the
// best release below the install root (none: status 254).
std::string choose_release(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan) {
    if (r.release_choice && *r.release_choice == "list") {
        write_listing(l, releases_heading, l.install_root,
                      list_releases(l, l.install_root, plan.directory_word));
        finish(0);
    }
    if (r.release_choice) return *r.release_choice;
    auto best = best_release(list_releases(l, l.install_root, plan.directory_word),
                             is_product(l, "korvel4"));
    if (!best) {
        say(l, "Cannot find a product release for " + plan.directory_word + ".\n");
        finish(254);
    }
    return *best;
}

// 2. to 4. The row, what it says and the release. A korvel whose best
// release begins with 4 is korvel4, and its row is taken instead.
const ProductRow &find_row_and_release(Launcher &l, const LaunchRequest &r, LaunchPlan &plan) {
    while (true) {
        const ProductRow *row = find_row(l.product_name);
        if (!row) short_usage(l);
        plan = plan_of_row(l, r, *row);
        plan.release = choose_release(l, r, plan);
        if (!r.release_choice && equal_nocase(l.product_name, "korvel") &&
            plan.release.rfind('4', 0) == 0) {
            l.product_name = "korvel4";
            l.out.set_context(l.product_name, r.client_mode);
            continue;
        }
        return *row;
    }
}

// 5. The product home: the row's variable, or the release below the
// install root.
std::string product_home(Launcher &l, const ProductRow &row, const LaunchPlan &plan) {
    if (auto home = l.sys.get_env(row.home_variable)) return *home;
    return join_path(l, l.install_root, plan.directory_word + plan.release);
}

// The version (the chooser, the listing with status 0, the choice, the
// row's default or the short usage) and the architecture directory, with
// the KORVEL_USER directory of korvel4 and veskar.
void choose_version_and_architecture(Launcher &l, const LaunchRequest &r, const ProductRow &row,
                                     LaunchPlan &plan) {
    const bool gp_or_cp = is_product(l, "gridport") || is_product(l, "cellport");
    plan.architecture_directory = join_path(l, plan.product_home, l.architecture);
    if (!r.version_choice && !row.default_version && !gp_or_cp) {
        if (is_product(l, "pelvan")) {
            plan.version.clear();
        } else if (plan.uses_front_end) {
            if (is_product(l, "stirva"))
                plan.version.clear();
            else if (plan.standalone)
                plan.version = choose_version(l, plan);
            else
                plan.version.clear();
        } else {
            short_usage(l);
        }
    } else if (r.version_choice && *r.version_choice == "list") {
        write_listing(l, versions_heading, plan.architecture_directory,
                      list_versions(l, plan.architecture_directory));
        finish(0);
    } else if (r.version_choice) {
        if (is_product(l, "korvel") && r.parallel) {
            plan.version = *r.version_choice + (r.node ? "_node" : "_host");
            if (r.node) plan.executable_prefix += "_" + r.communicator;
        } else {
            plan.version = *r.version_choice;
        }
    } else if (row.default_version) {
        plan.version = row.default_version;
    } else {
        short_usage(l);
    }
    if (is_product(l, "korvel4")) {
        if (auto user = l.sys.get_env("KORVEL_USER")) {
            plan.architecture_directory = *user;
            plan.version.clear();
        } else if (equal_nocase(plan.version, "std")) {
            plan.version = r.parallel ? "dynamic.par" : "dynamic";
        }
    }
    if (is_product(l, "veskar")) {
        if (auto user = l.sys.get_env("KORVEL_USER")) {
            plan.architecture_directory = *user;
            plan.version.clear();
        }
    }
}

// The executable directory: the front end's for a product it runs, the
// version itself when it is a path, or the version below the architecture
// directory.
void choose_executable_directory(const Launcher &l, const LaunchRequest &r, LaunchPlan &plan) {
    if (plan.uses_front_end && !plan.standalone && !r.client_mode) {
        plan.architecture_directory = join_path(l, plan.front_end_home, l.architecture);
        plan.executable_directory = plan.architecture_directory;
        plan.executable_prefix = "qx";
    } else if (plan.version.find(l.sep()) != std::string::npos ||
               (l.sep() == '\\' && plan.version.find(':') != std::string::npos)) {
        plan.executable_directory = plan.version;
    } else if (plan.version == ".") {
        plan.executable_directory = std::string(".") + l.sep();
    } else {
        plan.executable_directory = join_path(l, plan.architecture_directory, plan.version);
    }
}

// The revision: the listing (status 0), the choice as it stands, or the
// best executable in the executable directory (none: status 254).
std::string choose_revision(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan) {
    if (r.revision_choice && *r.revision_choice == "list") {
        if (plan.executable_directory.empty()) short_usage(l);
        write_listing(l, releases_heading, plan.executable_directory,
                      list_revisions(l, plan.executable_directory, plan.executable_prefix));
        finish(0);
    }
    if (r.revision_choice) return *r.revision_choice;
    auto best = best_revision(list_revisions(l, plan.executable_directory, plan.executable_prefix));
    if (!best) {
        say(l, "Cannot find an executable for " + plan.executable_prefix + " in " +
                   plan.executable_directory + ".\n");
        finish(254);
    }
    return *best;
}

} // namespace

LaunchPlan discover(Launcher &l, LaunchRequest &r) {
    apply_release_choice_switch(l, r);
    LaunchPlan plan;
    const ProductRow &row = find_row_and_release(l, r, plan);
    plan.product_home = product_home(l, row, plan);
    // Front-end and client homes.
    if (plan.uses_front_end) {
        plan.front_end_home = find_home(l, l.vexil, "vexil", plan.product_home);
        plan.client_home = find_home(l, l.client, "client", plan.product_home);
    }
    choose_version_and_architecture(l, r, row, plan);
    choose_executable_directory(l, r, plan);
    plan.revision = choose_revision(l, r, plan);
    if (plan.uses_front_end) front_end_arguments(l, r, plan, row);
    return plan;
}

} // namespace kvlaunch
