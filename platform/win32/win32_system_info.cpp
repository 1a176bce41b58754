// System information of the Windows backend: computer and user name, the
// Windows directory and the processor.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <lmcons.h>

namespace platform {

std::optional<std::string> Win32_Platform::computer_name() {
    char buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof buffer;
    if (!GetComputerNameA(buffer, &size) || size == 0) {
        note_error(GetLastError());
        return std::nullopt;
    }
    return std::string(buffer, size);
}

std::optional<std::string> Win32_Platform::user_name() {
    char buffer[UNLEN + 1];
    DWORD size = sizeof buffer;
    if (!GetUserNameA(buffer, &size) || size <= 1) {
        note_error(GetLastError());
        return std::nullopt;
    }
    return std::string(buffer, size - 1); // size counts the terminating zero
}

std::optional<std::string> Win32_Platform::windows_directory() {
    char buffer[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n > MAX_PATH) {
        note_error(GetLastError());
        return std::nullopt;
    }
    return std::string(buffer, n);
}

std::string Win32_Platform::default_home_directory() {
    // The root of the system drive, the drive of the Windows directory.
    const std::optional<std::string> windows = windows_directory();
    if (windows && windows->size() >= 2 && (*windows)[1] == ':') return windows->substr(0, 2) + "\\";
    return "C:\\";
}

Processor_Info Win32_Platform::processor_info() {
    // The 64-bit x86 processor is reported as a 32-bit program sees it:
    // architecture Intel, the family as level, and the type 386, 486 or 586
    // (every later family), as on Linux.  Other architectures keep the
    // system's code.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    Processor_Info p;
    p.level = info.wProcessorLevel;
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
    case PROCESSOR_ARCHITECTURE_AMD64:
        p.architecture = architecture_intel;
        p.type = p.level == 3 ? 386 : p.level == 4 ? 486 : 586;
        break;
    default:
        p.architecture = info.wProcessorArchitecture;
        p.type = static_cast<int>(info.dwProcessorType);
    }
    return p;
}

} // namespace platform
