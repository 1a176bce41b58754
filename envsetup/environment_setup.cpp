#include "envsetup/environment_setup.h"

#include <algorithm>
#include <cstdlib>

namespace envsetup {

namespace {

using platform::Message_Answer;
using platform::Message_Box;
using platform::Message_Buttons;
using platform::Platform;
using platform::Registry_Key;
using platform::Registry_Type;
using platform::Registry_Value;

char lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(const std::string &text) {
    std::string result = text;
    for (char &c : result)
        c = lower_char(c);
    return result;
}

bool equals_ignoring_case(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

void show(Platform &system, const std::string &text) {
    Message_Box box;
    box.caption = message_caption;
    box.text = text;
    box.buttons = Message_Buttons::ok;
    system.message_box(box);
}

bool ask(Platform &system, const std::string &text) {
    Message_Box box;
    box.caption = message_caption;
    box.text = text;
    box.buttons = Message_Buttons::yes_no;
    return system.message_box(box) == Message_Answer::yes;
}

// Everything a run has decided before it touches the registry.
struct Plan {
    Mode_Flags mode;
    char separator = '\\';
    std::string variable_name;   // KORVEL_INC or HEATRIX_ROOT
    std::string value;           // the install root or the heatrix root
    std::string directory;       // the directory put on (or taken off) the path
    std::string ntbin = "ntbin"; // the program directory word, case kept where names keep it
};

// The directory an old install root (korvel mode) or old heatrix root put on
// the path.
std::string old_directory(const Plan &plan, const std::string &old_value) {
    const std::string sep(1, plan.separator);
    if (plan.mode.korvel) return old_value + sep + plan.ntbin + sep + "ntx86";
    return old_value + sep + "bin";
}

// Puts a value back as it was before this run changed it: re-set with its
// old type and data, or deleted when it did not exist.
void restore(Platform &system, Registry_Key key, const std::string &name,
             const std::optional<Registry_Value> &old) {
    if (old)
        system.registry_set(key, old->name, old->type, old->data);
    else
        system.registry_delete(key, name);
}

// The changes of one run inside the open Environment key.  Every limit is
// checked before the first change, and a failing step puts back what the
// steps before it changed, so the key holds either the old values or the new
// ones.
bool change_values(Platform &system, Registry_Key key, const Plan &plan) {
    const std::optional<std::vector<Registry_Value>> values = system.registry_values(key);
    if (!values) {
        show(system, "Unable to open your registry.");
        return false;
    }

    std::string path_name = "Path";
    std::string path_text;
    bool have_path = false;
    std::optional<Registry_Value> old_korvel;
    std::optional<Registry_Value> old_heatrix;
    for (const Registry_Value &v : *values) {
        // A name longer than the limit cannot be one of the three looked for.
        if (v.name.size() > max_value_text) continue;
        if (!have_path && equals_ignoring_case(v.name, "PATH")) {
            path_name = v.name;
            path_text = v.data;
            have_path = true;
        } else if (!old_korvel && equals_ignoring_case(v.name, "KORVEL_INC")) {
            old_korvel = v;
        } else if (!old_heatrix && equals_ignoring_case(v.name, "HEATRIX_ROOT")) {
            old_heatrix = v;
        }
    }
    const std::optional<Registry_Value> &old = plan.mode.korvel ? old_korvel : old_heatrix;

    if (path_text.size() > max_path_text) {
        show(system, "Your PATH environment variable is longer than 8191 characters.");
        return false;
    }
    if (old && old->data.size() > max_value_text) {
        show(system,
             "Your " + plan.variable_name + " environment variable is longer than 259 characters.");
        return false;
    }

    if (old) path_text = remove_directory(path_text, old_directory(plan, old->data));

    if (plan.mode.removal) {
        if (old && !system.registry_delete(key, old->name)) {
            show(system, "Unable to remove the " + plan.variable_name + " environment variable.");
            return false;
        }
        if (!system.registry_set(key, path_name, Registry_Type::expandable_text, path_text)) {
            show(system, "Unable to set your PATH environment variable.");
            if (old) system.registry_set(key, old->name, old->type, old->data);
            return false;
        }
        return true;
    }

    path_text = append_directory(path_text, plan.directory);
    if (path_text.size() > max_path_text) {
        show(system, "Your PATH environment variable would be longer than 8191 characters.");
        return false;
    }
    if (!system.registry_set(key, plan.variable_name, Registry_Type::text, plan.value)) {
        show(system, "Unable to set the " + plan.variable_name + " environment variable.");
        return false;
    }
    if (!system.registry_set(key, path_name, Registry_Type::expandable_text, path_text)) {
        show(system, "Unable to set your PATH environment variable.");
        restore(system, key, plan.variable_name, old);
        return false;
    }
    return true;
}

bool update_registry(Platform &system, const Plan &plan) {
    const std::optional<Registry_Key> key =
        system.registry_open(platform::Registry_Root::current_user, "Environment", true);
    if (!key) {
        show(system, "Unable to open your registry.");
        return false;
    }
    // A failing flush or notification is named only after a change that
    // itself went well; otherwise the change's own message says enough.
    bool ok = change_values(system, *key, plan);
    if (!system.registry_flush(*key) && ok) {
        show(system, "Unable to save your registry.");
        ok = false;
    }
    system.registry_close(*key);
    // New command windows and login sessions see the change.
    if (!system.broadcast_settings_changed("Environment") && ok) {
        show(system, "New sessions may not see the change of your environment.");
        ok = false;
    }
    return ok;
}

} // namespace

Mode_Flags mode_flags(const std::string &program_path, const std::vector<std::string> &args) {
    Mode_Flags mode;
    mode.removal = program_path.find("envremove") != std::string::npos ||
                   program_path.find("ENVREMOVE") != std::string::npos;
    mode.heatrix = !args.empty() && equals_ignoring_case(args[0], "-heatrix");
    mode.korvel = !mode.heatrix;
    return mode;
}

std::optional<std::string> install_root(const std::string &program_path, char separator,
                                        bool lower_case) {
    const std::size_t at = lower(program_path).find("ntbin");
    if (at == std::string::npos) return std::nullopt;
    std::string root = program_path.substr(0, at);
    if (!root.empty() && root.back() == separator) root.pop_back();
    if (root.empty()) return std::nullopt;
    return lower_case ? lower(root) : root;
}

std::string ntbin_word(const std::string &program_path) {
    const std::size_t at = lower(program_path).find("ntbin");
    return at == std::string::npos ? "ntbin" : program_path.substr(at, 5);
}

bool heatrix_name_before(const std::string &a, const std::string &b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
}

double release_number(const std::string &name) {
    std::string number;
    bool dot_kept = false;
    for (char c : name) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == '.' && !dot_kept) {
            number += c;
            dot_kept = true;
        }
    }
    if (number.find_first_of("0123456789") == std::string::npos) return 0.0;
    // strtod reads any number of digits; a huge one becomes infinity, which
    // still compares correctly.
    return std::strtod(number.c_str(), nullptr);
}

std::size_t best_release(const std::vector<std::string> &names) {
    std::size_t best = 0;
    double best_number = 0.0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const double number = release_number(names[i]);
        if (number > best_number) {
            best = i;
            best_number = number;
        }
    }
    return best;
}

std::string remove_directory(const std::string &path_text, const std::string &directory) {
    std::string result;
    std::size_t start = 0;
    while (start <= path_text.size()) {
        std::size_t end = path_text.find(';', start);
        if (end == std::string::npos) end = path_text.size();
        const std::string element = path_text.substr(start, end - start);
        if (!element.empty() && element != directory) {
            if (!result.empty()) result += ';';
            result += element;
        }
        start = end + 1;
    }
    return result;
}

std::string append_directory(const std::string &path_text, const std::string &directory) {
    std::string result = path_text;
    if (!result.empty() && result.back() != ';') result += ';';
    result += directory;
    return result;
}

namespace {

// The Heatrix release folder below the install root (the highest release
// of the folders named after it), with its "ntx86" folder; nullopt after
// the message when there is none or too many.
std::optional<std::string> find_heatrix_root(Platform &system, const std::string &root, bool fold,
                                             const std::string &sep) {
    const auto listing = system.list_directory(root);
    std::vector<std::string> names;
    if (listing) {
        for (const platform::Dir_Entry &entry : *listing) {
            if (entry.name == "." || entry.name == ".." || !entry.directory) continue;
            if (lower(entry.name).find("heatrix") == std::string::npos) continue;
            names.push_back(fold ? lower(entry.name) : entry.name);
        }
    }
    if (names.empty()) {
        show(system, "Unable to find Heatrix directory.");
        return std::nullopt;
    }
    if (names.size() > max_heatrix_directories) {
        show(system, "There are more than 127 Heatrix directories in " + root + ".");
        return std::nullopt;
    }
    // The system may list in any order; names sorted ignoring case make
    // the choice between equal release numbers the same on every system.
    std::sort(names.begin(), names.end(), heatrix_name_before);
    return root + sep + names[best_release(names)] + sep + "ntx86";
}

} // namespace

int run(Platform &system, const std::vector<std::string> &args) {
    Plan plan;
    plan.mode = mode_flags(system.own_path(), args);
    plan.separator = system.path_separator();
    const bool fold = system.file_names_ignore_case();
    const std::string sep(1, plan.separator);
    // Where names keep case, the program directory is the one that exists.
    if (!fold) plan.ntbin = ntbin_word(system.own_path());

    const std::optional<std::string> root = install_root(system.own_path(), plan.separator, fold);
    if (!root) {
        show(system, "Unable to find KORVELINC directory.");
        return 1;
    }

    std::string heatrix_root;
    if (plan.mode.heatrix) {
        const std::optional<std::string> found = find_heatrix_root(system, *root, fold, sep);
        if (!found) return 1;
        heatrix_root = *found;
    }

    const bool nt = system.version_info().platform == platform::Platform_Id::windows_nt;
    std::string variable;
    if (plan.mode.korvel) {
        plan.variable_name = "KORVEL_INC";
        plan.value = *root;
        plan.directory = *root + sep + plan.ntbin + sep + "ntx86";
    } else {
        plan.variable_name = "HEATRIX_ROOT";
        plan.value = heatrix_root;
        plan.directory = heatrix_root + sep + "bin";
    }
    variable = (nt ? "" : "set ") + plan.variable_name + "=" + plan.value;

    if (!nt) {
        if (plan.mode.removal) {
            show(system, "This utility requires Windows NT.");
        } else {
            show(system, "This utility requires Windows NT.  To modify your Windows 95 "
                         "environment,\nyou will have to add the following lines to your "
                         "AUTOEXEC.BAT file:\n\n" +
                             variable + "\nset PATH=%PATH%;" + plan.directory + "\n");
        }
        return 1;
    }

    // Set-up refuses a value that the next run could not read back, before
    // the user is asked anything.
    if (!plan.mode.removal && plan.value.size() > max_value_text) {
        show(system, "The " + plan.variable_name + " value " + plan.value +
                         " is longer than 259 characters.");
        return 1;
    }

    const std::string question =
        plan.mode.removal
            ? "The following items will be removed from your environment:\n\n" + variable +
                  "\nPATH directories " + plan.directory + "\n\nModify environment?"
            : "The following modifications will be made to your environment:\n\n" + variable +
                  "\nPATH appended with " + plan.directory + "\n\nModify environment?";
    if (!ask(system, question)) return 0;

    if (update_registry(system, plan)) {
        show(system, "Your environment has been successfully modified.");
        return 0;
    }
    show(system, "Your environment has not been properly modified.");
    return 1;
}

} // namespace envsetup
