// The user interface of the POSIX backend: message boxes and the Versions
// dialog as desktop dialogs in a graphical session (posix_dialogs.cpp),
// otherwise on the terminal or, without one, on standard output with the
// answer read from standard input; and the settings-changed broadcast, which writes
// the user's environment.d file from the registry's Environment key so that
// new login sessions see the variables.
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_platform.h"
#include "platform/text/text_dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

bool on_terminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool valid_name(const std::string &name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// A value for environment.d: %NAME% references of expandable values become
// ${NAME}; every other character that the file's reader would take as
// special is escaped.  No value for text that cannot be written on one line.
std::optional<std::string> environment_text(const std::string &value, bool expandable) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;
        if (expandable && c == '%') {
            const std::size_t close = value.find('%', i + 1);
            if (close != std::string::npos && valid_name(value.substr(i + 1, close - i - 1))) {
                out += "${" + value.substr(i + 1, close - i - 1) + "}";
                i = close;
                continue;
            }
        }
        if (c == '\\' || c == '"' || c == '`' || c == '$') out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> environment_file() {
    return posix_user_path("KORVEL_ENVIRONMENT_FILE", "XDG_CONFIG_HOME", ".config",
                           "environment.d/korvel.conf");
}

// The environment.d text of the values of the Environment key.  The path
// value (any case of PATH) holds directories separated by semicolons; they
// are appended to the session's own PATH.
std::string environment_d(const std::vector<Registry_Value> &values) {
    std::string out = "# The user's environment from the Korvel registry store "
                      "(HKEY_CURRENT_USER\\Environment).\n"
                      "# Written by envsetup and envremove; changes made here are replaced.\n";
    std::string path_line;
    for (const Registry_Value &v : values) {
        const bool expandable = v.type == Registry_Type::expandable_text;
        if (v.type != Registry_Type::text && !expandable) continue;
        std::string upper = v.name;
        for (char &c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (upper == "PATH") {
            std::string dirs;
            std::size_t start = 0;
            while (start <= v.data.size()) {
                std::size_t end = v.data.find(';', start);
                if (end == std::string::npos) end = v.data.size();
                const std::string element = v.data.substr(start, end - start);
                start = end + 1;
                if (element.empty()) continue;
                const std::optional<std::string> text = environment_text(element, expandable);
                if (!text) continue;
                dirs += ':';
                dirs += *text;
            }
            if (!dirs.empty()) path_line = "PATH=\"${PATH}" + dirs + "\"\n";
            continue;
        }
        if (!valid_name(v.name)) continue;
        const std::optional<std::string> text = environment_text(v.data, expandable);
        if (!text) continue;
        out += v.name + "=\"" + *text + "\"\n";
    }
    return out + path_line;
}

} // namespace

Message_Answer Posix_Platform::message_box(const Message_Box &box) {
    const Dialog_Result shown = desktop_.message_box(box);
    if (shown.outcome != Dialog_Outcome::not_shown) {
        // Closing the window of a question answers No, as its No button.
        if (box.buttons == Message_Buttons::ok) return Message_Answer::ok;
        return shown.outcome == Dialog_Outcome::accepted ? Message_Answer::yes : Message_Answer::no;
    }
    return text_message_box(box, on_terminal());
}

std::optional<std::string> Posix_Platform::versions_dialog(const Versions_Dialog &dialog) {
    const Dialog_Result shown = desktop_.versions_dialog(dialog);
    if (shown.outcome == Dialog_Outcome::accepted) return versions_selection(dialog, shown.output);
    if (shown.outcome == Dialog_Outcome::declined) return std::nullopt;
    return text_versions_dialog(dialog);
}

std::uint64_t Posix_Platform::foreground_window() {
    return 0;
}

void Posix_Platform::set_foreground_window(std::uint64_t) {}

bool Posix_Platform::broadcast_settings_changed(const std::string &section) {
    if (!same_name(section, "Environment")) return true;

    std::vector<Registry_Value> values;
    if (const std::optional<Registry_Key> key =
            registry_open(Registry_Root::current_user, "Environment", false)) {
        const std::optional<std::vector<Registry_Value>> read = registry_values(*key);
        registry_close(*key);
        if (!read) return false;
        values = *read;
    } else if (posix_registry_key_exists(Registry_Root::current_user, "Environment")) {
        // A key that cannot be read must not empty the file.
        return false;
    }
    const std::optional<std::string> file = environment_file();
    if (!file) {
        last_error_ = "No place for the environment.d file (HOME is not set).";
        return false;
    }
    const std::size_t slash = file->rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        !posix_make_folders(file->substr(0, slash), 0755))
        return false;
    return posix_replace_file(*file, environment_d(values), 0644, last_error_);
}

Show_Mode Posix_Platform::own_show_mode() {
    return Show_Mode::normal;
}

} // namespace platform
