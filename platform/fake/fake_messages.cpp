// The fake's user interface: every message box and dialog is recorded, and
// the answers come from the queues the test filled.
#include "platform/fake/fake_platform.h"

namespace platform {

Message_Answer Fake_Platform::message_box(const Message_Box &box) {
    shown.push_back(box);
    if (!answers.empty()) {
        const Message_Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return box.buttons == Message_Buttons::ok ? Message_Answer::ok : Message_Answer::no;
}

std::optional<std::string> Fake_Platform::versions_dialog(const Versions_Dialog &dialog) {
    dialogs.push_back(dialog);
    if (dialog_results.empty()) return std::nullopt;
    std::optional<std::string> result = dialog_results.front();
    dialog_results.pop_front();
    return result;
}

std::uint64_t Fake_Platform::foreground_window() {
    return foreground;
}

void Fake_Platform::set_foreground_window(std::uint64_t window) {
    foreground_set.push_back(window);
    foreground = window;
}

bool Fake_Platform::broadcast_settings_changed(const std::string &section) {
    broadcasts.push_back(section);
    return !fail_broadcast;
}

Show_Mode Fake_Platform::own_show_mode() {
    return show_mode;
}

} // namespace platform
