// Temporary definitions of the system-information, registry and message
// services of the POSIX backend, until their own files land.
#include "platform/posix/posix_platform.h"

#include <cstdio>

namespace platform {

// Answers the system-information, registry and message calls with fixed results and no use of the
// object's state: optional results come back empty, registry changes report false, and last_error_
// is left alone. The call with a visible effect is message_box, which prints its text.
std::optional<std::string> Posix_Platform::computer_name() {
    return std::nullopt;
}
std::optional<std::string> Posix_Platform::user_name() {
    return std::nullopt;
}
std::optional<std::string> Posix_Platform::windows_directory() {
    return std::nullopt;
}
Processor_Info Posix_Platform::processor_info() {
    return {};
}

// With no key handed out here, a caller has nothing to pass to the other registry calls and must
// take its path for a key that could not be opened.
std::optional<Registry_Key> Posix_Platform::registry_open(Registry_Root, const std::string &,
                                                          bool) {
    return std::nullopt;
}
std::optional<std::vector<Registry_Value>> Posix_Platform::registry_values(Registry_Key) {
    return std::nullopt;
}
std::optional<Registry_Value> Posix_Platform::registry_query(Registry_Key, const std::string &) {
    return std::nullopt;
}
bool Posix_Platform::registry_set(Registry_Key, const std::string &, Registry_Type,
                                  const std::string &) {
    return false;
}
bool Posix_Platform::registry_delete(Registry_Key, const std::string &) {
    return false;
}
bool Posix_Platform::registry_flush(Registry_Key) {
    return false;
}
void Posix_Platform::registry_close(Registry_Key) {}

// Reads no input: a box with just an OK button answers ok and a question answers no, so nothing is
// confirmed without the user.
Message_Answer Posix_Platform::message_box(const Message_Box &box) {
    std::fputs(box.text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return box.buttons == Message_Buttons::ok ? Message_Answer::ok : Message_Answer::no;
}
std::optional<std::string> Posix_Platform::versions_dialog(const Versions_Dialog &) {
    return std::nullopt;
}
std::uint64_t Posix_Platform::foreground_window() {
    return 0;
}
void Posix_Platform::set_foreground_window(std::uint64_t) {}
bool Posix_Platform::broadcast_settings_changed(const std::string &) {
    return false;
}
Show_Mode Posix_Platform::own_show_mode() {
    return Show_Mode::normal;
}

} // namespace platform
