// Temporary definitions of the system-information, registry and message
// services of the fake platform, until their own files land.
#include "platform/fake/fake_platform.h"

namespace platform {

// Answers system questions from the fake's public fields, behaves as a registry in which no key
// can be opened, and handles messages by recording the request and then serving the next queued
// answer. A test fills the fields and queues before it runs the logic and reads the records
// afterwards.
std::optional<std::string> Fake_Platform::computer_name() {
    return computer_name_value;
}
std::optional<std::string> Fake_Platform::user_name() {
    return user_name_value;
}
std::optional<std::string> Fake_Platform::windows_directory() {
    return windows_directory_value;
}
Processor_Info Fake_Platform::processor_info() {
    return processor;
}

// With no key ever returned, a caller such as locate_exceed takes its no-key path and does not get
// as far as reading values or closing.
std::optional<Registry_Key> Fake_Platform::registry_open(Registry_Root, const std::string &, bool) {
    return std::nullopt;
}
std::optional<std::vector<Registry_Value>> Fake_Platform::registry_values(Registry_Key) {
    return std::nullopt;
}
std::optional<Registry_Value> Fake_Platform::registry_query(Registry_Key, const std::string &) {
    return std::nullopt;
}
bool Fake_Platform::registry_set(Registry_Key, const std::string &, Registry_Type,
                                 const std::string &) {
    return false;
}
bool Fake_Platform::registry_delete(Registry_Key, const std::string &) {
    return false;
}
bool Fake_Platform::registry_flush(Registry_Key) {
    return false;
}
void Fake_Platform::registry_close(Registry_Key) {}

Message_Answer Fake_Platform::message_box(const Message_Box &box) {
    shown.push_back(box);
    // Answers are used up in the order queued; the default below applies once the queue is empty.
    if (!answers.empty()) {
        Message_Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return box.buttons == Message_Buttons::ok ? Message_Answer::ok : Message_Answer::no;
}
std::optional<std::string> Fake_Platform::versions_dialog(const Versions_Dialog &dialog) {
    dialogs.push_back(dialog);
    // An empty queue and a queued empty result look the same to the caller.
    if (dialog_results.empty()) return std::nullopt;
    auto r = dialog_results.front();
    dialog_results.pop_front();
    return r;
}
std::uint64_t Fake_Platform::foreground_window() {
    return foreground;
}
void Fake_Platform::set_foreground_window(std::uint64_t window) {
    // The window is recorded and also becomes the current one, so start_x_server, which reads the
    // foreground and later restores it, leaves one entry holding the old value.
    foreground_set.push_back(window);
    foreground = window;
}
bool Fake_Platform::broadcast_settings_changed(const std::string &section) {
    broadcasts.push_back(section);
    return true;
}
Show_Mode Fake_Platform::own_show_mode() {
    return show_mode;
}

} // namespace platform
