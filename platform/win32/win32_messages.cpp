// The user interface of the Windows backend: MessageBox, the Versions dialog
// from the program's resources (kvlaunch/versions_dialog.rc), the foreground
// window, the settings-changed broadcast and the program's own show mode.
//
// Where no window can be made (a session without a desktop, such as Wine
// without a display), MessageBox and DialogBoxParam fail at once; the
// message is then shown in its text form on standard output, as on Linux,
// so that nothing is lost.
#include "platform/text/text_dialogs.h"
#include "platform/win32/versions_dialog_ids.h"
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <io.h>

namespace platform {

namespace {

bool on_terminal() {
    return _isatty(0) != 0;
}

// What the dialog procedure works on: the dialog's texts and its result.
struct Versions_State {
    const Versions_Dialog *dialog = nullptr;
    std::string selection;
};

std::string edit_text(HWND window) {
    char text[KV_VERSIONS_MAX_SELECTION + 1] = {};
    GetDlgItemTextA(window, KV_VERSIONS_EDIT, text, sizeof text);
    return text;
}

// Copies the list's selected item into the edit field.
void copy_selected_item(HWND window) {
    HWND list = GetDlgItem(window, KV_VERSIONS_LIST);
    const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length > 4096) return;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    SetDlgItemTextA(window, KV_VERSIONS_EDIT, text.c_str());
}

// Fills the list; the list box sorts its items itself (LBS_SORT, ignoring
// case), so the item it shows first is the one selected and copied into the
// edit field, whatever the order the items came in.
void fill_versions(HWND window, const Versions_Dialog &dialog) {
    SetWindowTextA(window, dialog.caption.c_str());
    HWND list = GetDlgItem(window, KV_VERSIONS_LIST);
    for (const std::string &item : dialog.items)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendDlgItemMessageA(window, KV_VERSIONS_EDIT, EM_LIMITTEXT, KV_VERSIONS_MAX_SELECTION, 0);
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) return;
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    copy_selected_item(window);
}

INT_PTR CALLBACK versions_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto *state = reinterpret_cast<Versions_State *>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(window, DWLP_USER, l);
        state = reinterpret_cast<Versions_State *>(l);
        fill_versions(window, *state->dialog);
        SetForegroundWindow(window);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(w) == KV_VERSIONS_LIST && HIWORD(w) == LBN_SELCHANGE) {
            copy_selected_item(window);
            return TRUE;
        }
        if (LOWORD(w) == IDOK || (LOWORD(w) == KV_VERSIONS_LIST && HIWORD(w) == LBN_DBLCLK)) {
            state->selection = edit_text(window);
            EndDialog(window, 1);
            return TRUE;
        }
        if (LOWORD(w) == IDCANCEL) {
            EndDialog(window, 0);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(window, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

Message_Answer Win32_Platform::message_box(const Message_Box &box) {
    UINT style = MB_TASKMODAL | MB_SETFOREGROUND;
    style |= box.buttons == Message_Buttons::yes_no ? MB_YESNO : MB_OK;
    if (box.icon == Message_Icon::information) style |= MB_ICONINFORMATION;
    const int answer = MessageBoxA(nullptr, box.text.c_str(), box.caption.c_str(), style);
    // 0 is the documented failure; Wine without a display gives -1.
    if (answer <= 0) return text_message_box(box, on_terminal());
    if (box.buttons == Message_Buttons::ok) return Message_Answer::ok;
    return answer == IDYES ? Message_Answer::yes : Message_Answer::no;
}

std::optional<std::string> Win32_Platform::versions_dialog(const Versions_Dialog &dialog) {
    Versions_State state;
    state.dialog = &dialog;
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(KV_VERSIONS_DIALOG), nullptr,
                        versions_procedure, reinterpret_cast<LPARAM>(&state));
    if (result == -1) return text_versions_dialog(dialog); // no resource, or no desktop
    if (result == 0) return std::nullopt;
    return state.selection;
}

std::uint64_t Win32_Platform::foreground_window() {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()));
}

void Win32_Platform::set_foreground_window(std::uint64_t window) {
    if (window != 0)
        SetForegroundWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)));
}

bool Win32_Platform::broadcast_settings_changed(const std::string &section) {
    // Every top-level window is told; one that hangs is given up on after
    // five seconds, so that a frozen program does not stop the set-up.
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                                             reinterpret_cast<LPARAM>(section.c_str()),
                                             SMTO_ABORTIFHUNG, 5000, &result);
    if (sent == 0) {
        note_error(GetLastError());
        return false;
    }
    return true;
}

Show_Mode Win32_Platform::own_show_mode() {
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return Show_Mode::normal;
    switch (startup.wShowWindow) {
    case SW_HIDE:
        return Show_Mode::hidden;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return Show_Mode::minimized;
    default:
        return Show_Mode::normal;
    }
}

} // namespace platform
