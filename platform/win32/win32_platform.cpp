// The Windows backend: files, processes, environment, the program's own path
// and the rest of the services that need no window.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace platform {

namespace {

// Paths and command lines of the programs stay far below this.
constexpr DWORD text_limit = 32768;

// A name inside a folder, with one backslash between them.
std::string in_folder(const std::string &folder, const std::string &name) {
    // An empty folder yields a path in the root of the current drive: the name "a.txt" becomes
    // "\a.txt".
    if (folder.empty()) return "\\" + name;
    const char last = folder.back();
    // A slash of either kind or a drive colon already ends the folder part: "C:\data" and "*" give
    // "C:\data\*", while "C:" and "*" give "C:*", which the system reads as the current directory
    // of drive C.
    return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

// Shared by attributes() and list_directory(), so that both report the same three flags for an
// entry; the other attribute bits are dropped.
File_Attributes attributes_of(DWORD bits) {
    File_Attributes a;
    a.directory = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
    a.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
    a.system = (bits & FILE_ATTRIBUTE_SYSTEM) != 0;
    return a;
}

// A handle closed when it goes out of scope.
struct Handle {
    // Both INVALID_HANDLE_VALUE and null count as no handle, because CreateFile reports failure
    // with the first and other Win32 calls use the second.
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    }
    // A copy would close the same handle a second time, possibly after the system has given its
    // number to another object.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// Writes in pieces, since WriteFile takes a 32-bit count and may write less than it was asked to.
// Content of 2.5 GiB goes out as 1 GiB, 1 GiB and 0.5 GiB when each call writes its full piece.
// Empty content succeeds without a call.
bool write_all(HANDLE file, const std::string &content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t left = content.size() - done;
        const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD wrote = 0;
        // A successful call that wrote nothing is treated as a failure; otherwise the loop would
        // repeat with the same remainder for ever.
        if (!WriteFile(file, content.data() + done, want, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// The security descriptor that gives the current user, and nobody else,
// full access: the protected DACL "D:P(A;;FA;;;<user's SID>)".
PSECURITY_DESCRIPTOR private_descriptor() {
    // Looks up the user's SID in the process token, puts it into the descriptor's text form and
    // lets the system build the binary form. Returns null if a step fails. The caller owns the
    // result and must release it with LocalFree.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    // From here the token is closed on each way out of the function.
    Handle owned(token);
    DWORD size = 0;
    // This call has no buffer and is expected to fail; it is made for the size it stores. The
    // TOKEN_USER structure and the SID it points to share one block, so sizeof(TOKEN_USER) would
    // be too small.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return nullptr;
    std::unique_ptr<char[]> buffer(new char[size]);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) return nullptr;
    LPSTR sid_text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &sid_text))
        return nullptr;
    const std::string sddl = std::string("D:P(A;;FA;;;") + sid_text + ")";
    // The text was allocated by the system and has been copied into sddl, so it can be released
    // before the result of the next conversion is known.
    LocalFree(sid_text);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

// Joins the two halves into one count of 100-nanosecond units: high 1 and low 5 give 4294967296 +
// 5 = 4294967301. The cast comes before the shift because shifting a 32-bit value by 32 is
// undefined.
std::uint64_t filetime_value(const FILETIME &t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

// Keeps one code, so a later failure replaces an earlier one; a caller that wants the text must
// ask for it before the next service fails.
void Win32_Platform::note_error(unsigned long code) {
    last_error_ = code;
}

// ------------------------------------------------------------------ files

std::optional<std::vector<Dir_Entry>> Win32_Platform::list_directory(const std::string &dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(in_folder(dir, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        note_error(GetLastError());
        return std::nullopt;
    }
    std::vector<Dir_Entry> entries;
    do {
        const std::string name = found.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFileA still moves on to
        // the next entry.
        if (name == "." || name == "..") continue;
        const File_Attributes a = attributes_of(found.dwFileAttributes);
        entries.push_back(Dir_Entry{name, a.directory, a.hidden, a.system});
    } while (FindNextFileA(search, &found));
    // Read before FindClose, which may change the thread's last error. The loop ends on any
    // failure of FindNextFileA, and this code alone tells the end of the folder from a real error.
    const DWORD end = GetLastError();
    FindClose(search);
    // A listing that broke off is given up as a whole, so a caller does not take part of a folder
    // for all of it.
    if (end != ERROR_NO_MORE_FILES) {
        note_error(end);
        return std::nullopt;
    }
    return entries;
}

std::optional<File_Attributes> Win32_Platform::attributes(const std::string &path) {
    const DWORD bits = GetFileAttributesA(path.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES) {
        note_error(GetLastError());
        return std::nullopt;
    }
    return attributes_of(bits);
}

std::optional<std::string> Win32_Platform::read_file(const std::string &path,
                                                     std::size_t max_bytes) {
    // Sharing is as wide as possible, so that a file which another program has open for writing,
    // or wants to rename or delete, can still be read.
    Handle file(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        note_error(GetLastError());
        return std::nullopt;
    }
    // Only files on disk are read: a pipe or a device would make the reader
    // wait for a writer.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The checks above may fail without a system error, as for a directory, so a fixed code is
        // noted for last_error_text().
        note_error(ERROR_INVALID_FUNCTION);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    // A file longer than max_bytes is cut there without an error, and a limit of 0 gives an empty
    // text. With a limit of 5000, a long file is read as 4096 and then 904 bytes.
    while (content.size() < max_bytes) {
        const std::size_t left = max_bytes - content.size();
        const DWORD want = left < sizeof buffer ? static_cast<DWORD>(left) : sizeof buffer;
        DWORD got = 0;
        if (!ReadFile(file.h, buffer, want, &got, nullptr)) {
            note_error(GetLastError());
            return std::nullopt;
        }
        // A successful read of zero bytes is how ReadFile reports the end of the file.
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

bool Win32_Platform::write_file(const std::string &path, const std::string &content) {
    // An existing file is emptied as it is opened, so a failure during the write leaves it
    // incomplete; replace_file() keeps the old content in that case. The share mode 0 keeps others
    // from opening the file until it is closed.
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !write_all(file.h, content)) {
        note_error(GetLastError());
        return false;
    }
    return true;
}

std::optional<std::string> Win32_Platform::system_link_target(const std::string &) {
    // The launcher's link files are ordinary files with the hidden and
    // system attributes; links of the file system are followed by the
    // system itself.
    return std::nullopt;
}

bool Win32_Platform::create_private_file(const std::string &path) {
    // CREATE_NEW fails on any existing name; a reparse point (a symbolic
    // link) at the name exists too, so nothing is created where it points.
    PSECURITY_DESCRIPTOR descriptor = private_descriptor();
    if (!descriptor) {
        note_error(GetLastError());
        return false;
    }
    // The descriptor is applied as the file is created, so there is no moment at which the file
    // exists with wider access. FALSE keeps child processes from inheriting the handle.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Taken before LocalFree, which could change the last error.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) {
        note_error(error);
        return false;
    }
    // The file stays behind empty; this call reserves the name and sets the access, and the
    // content is left to a later write.
    CloseHandle(file);
    return true;
}

bool Win32_Platform::replace_file(const std::string &path, const std::string &content) {
    // A new file under a fresh name in the same folder, renamed over the
    // entry at the path: a link there is replaced, never written through.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // look like a directory. A missing path is accepted: the rename then simply creates the entry.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        note_error(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The name is made of the path, the process id and the tick count, as in
    // "a.cfg.tmp-1234-50000". If it is taken, the next attempt adds one more to the tick count, up
    // to 100 attempts.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount() + attempt);
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        // Another name helps only against a name already in use; other errors, such as a missing
        // folder or denied access, end the search at once.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        note_error(GetLastError());
        return false;
    }
    // The content is flushed to disk before the rename, so that the path does not come to name a
    // file whose data is still in the cache.
    bool ok = write_all(file, content) && FlushFileBuffers(file);
    // The code is saved here because CloseHandle and DeleteFileA below may change the last error.
    DWORD error = ok ? 0 : GetLastError();
    // The file was opened without sharing, so the rename would fail while this handle is open.
    CloseHandle(file);
    if (ok && !MoveFileExA(temporary.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        // After a failure the entry at the path is still the old one, and the unfinished temporary
        // file is removed.
        DeleteFileA(temporary.c_str());
        note_error(error);
    }
    return ok;
}

// ------------------------------------------------------------------ own path

std::string Win32_Platform::own_path() {
    std::string buffer(text_limit, '\0');
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), text_limit);
    // A count equal to the buffer size means that the path was cut off. Such a path is refused,
    // since it could name another file.
    if (n == 0 || n >= text_limit) {
        note_error(GetLastError());
        return "";
    }
    buffer.resize(n);
    return buffer;
}

std::string Win32_Platform::current_directory() {
    std::string buffer(text_limit, '\0');
    const DWORD n = GetCurrentDirectoryA(text_limit, buffer.data());
    // If the buffer is too small, the call returns the size it needs, which is above the limit,
    // rather than a length.
    if (n == 0 || n >= text_limit) {
        note_error(GetLastError());
        return "";
    }
    buffer.resize(n);
    return buffer;
}

// ------------------------------------------------------------------ environment

std::optional<std::string> Win32_Platform::get_env(const std::string &name) {
    // A name with an equals sign is answered as not set, which also keeps the per-drive entries
    // such as "=C:" out of reach.
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    std::string buffer(text_limit, '\0');
    // A variable that is set but empty also gives the length 0. Clearing the error first lets the
    // test below tell it, returned as an empty text, from a variable that does not exist, returned
    // as no value.
    SetLastError(0);
    const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), text_limit);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // Here n is the size needed and the buffer holds no usable text, so a value this long is
    // reported as not set.
    if (n >= text_limit) return std::nullopt;
    buffer.resize(n);
    return buffer;
}

void Win32_Platform::put_env(const std::string &name, const std::optional<std::string> &value) {
    if (name.empty() || name.find('=') != std::string::npos) return;
    // No value removes the variable, while an empty text is passed on as a value.
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

std::vector<std::string> Win32_Platform::environment() {
    std::vector<std::string> all;
    LPCH block = GetEnvironmentStringsA();
    if (!block) return all;
    // The block is a row of zero-terminated texts closed by an empty one. For "A=1", "B=2" the
    // pointer moves on by 4 bytes twice and then stands on the closing zero.
    for (const char *p = block; *p; p += std::strlen(p) + 1) {
        // The per-drive current directories ("=C:=C:\...") are the system's
        // own bookkeeping, not variables.
        if (*p != '=') all.emplace_back(p);
    }
    FreeEnvironmentStringsA(block);
    return all;
}

// ------------------------------------------------------------------ system version

Version_Info Win32_Platform::version_info() {
    OSVERSIONINFOA os;
    std::memset(&os, 0, sizeof os);
    // The call checks this size to learn which structure it was given, and fails if it is not set.
    os.dwOSVersionInfoSize = sizeof os;
    Version_Info v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // From Windows 8.1 on, the answer depends on the program's manifest: without an entry for the
    // newer systems it stays at 6.2.
    const BOOL got = GetVersionExA(&os);
#pragma GCC diagnostic pop
    // On failure the caller gets the default values of Version_Info, and no error is noted.
    if (!got) return v;
    switch (os.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        v.platform = Platform_Id::win32s;
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        v.platform = Platform_Id::windows_95;
        break;
    case VER_PLATFORM_WIN32_NT:
        v.platform = Platform_Id::windows_nt;
        break;
    default:
        v.platform = Platform_Id::other;
    }
    v.major = static_cast<int>(os.dwMajorVersion);
    v.minor = static_cast<int>(os.dwMinorVersion);
    v.build = os.dwBuildNumber;
    return v;
}

// ------------------------------------------------------------------ processes

std::string Win32_Platform::environment_block(const std::vector<std::string> &variables) {
    std::string block;
    for (const std::string &v : variables) {
        // A text holding a zero would end the block early.
        if (v.empty() || v.find('\0') != std::string::npos) continue;
        // For "A=1" and "B=2" the result is 4 + 4 bytes and the closing zero, 9 in all. Order and
        // duplicates are kept as given; an empty text is skipped above because its lone zero would
        // also end the block.
        block += v;
        block += '\0';
    }
    if (block.empty()) block += '\0';
    block += '\0';
    return block;
}

std::optional<Process> Win32_Platform::create_process(const Process_Request &request) {
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    // These are this process's own standard handles, so the child shares its input and output.
    // They reach the child because CreateProcessA below is told to let handles be inherited.
    if (request.startup.use_std_handles) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    if (request.startup.use_show_mode) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        // The child finds this value in its own startup information, where own_show_mode() reads
        // it if the child is a program using this backend.
        startup.wShowWindow = request.startup.show_mode == Show_Mode::hidden      ? SW_HIDE
                              : request.startup.show_mode == Show_Mode::minimized ? SW_SHOWMINIMIZED
                                                                                  : SW_SHOWNORMAL;
    }
    // The command line goes to the system as composed; CreateProcess may
    // write into its buffer, so it gets a copy.
    std::string command = request.command_line;
    std::string block;
    // The block is declared outside this condition because its memory must last until
    // CreateProcessA has returned. Without a block, the null pointer passed below gives the child
    // this process's environment.
    if (request.use_environment_block) block = environment_block(request.environment_block);
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    // With no application name the system takes the program from the first word of the command
    // line. TRUE passes on every inheritable handle, which the standard handles need, and so does
    // a file mapping handed over by number as in store_in_file_mapping().
    const BOOL started = CreateProcessA(
        request.application_name.empty() ? nullptr : request.application_name.c_str(),
        command.data(), nullptr, nullptr, TRUE, 0,
        request.use_environment_block ? block.data() : nullptr, nullptr, &startup, &info);
    if (!started) {
        note_error(GetLastError());
        return std::nullopt;
    }
    Process p;
    p.id = info.dwProcessId;
    // Callers get a running number from 1 upwards instead of the system handle. It is not used
    // again after close(), so an old Process cannot come to mean a newer child.
    p.handle = next_handle_++;
    // Both handles stay open until close() is called, also after the child has ended; that keeps
    // its exit code and times available.
    children_[p.handle] = Child{info.hProcess, info.hThread};
    return p;
}

// Blocks without a time limit until the child ends. An unknown or already closed process gives
// false at once, with no error noted.
bool Win32_Platform::wait(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end()) return false;
    if (WaitForSingleObject(it->second.process, INFINITE) != WAIT_OBJECT_0) {
        note_error(GetLastError());
        return false;
    }
    return true;
}

std::optional<int> Win32_Platform::exit_code(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end()) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(it->second.process, &code)) {
        note_error(GetLastError());
        return std::nullopt;
    }
    // STILL_ACTIVE is 259, which a program may also return as its real exit code. The wait of zero
    // milliseconds settles it: a time-out means that the child is running, otherwise 259 is the
    // result.
    if (code == STILL_ACTIVE && WaitForSingleObject(it->second.process, 0) == WAIT_TIMEOUT)
        return std::nullopt;
    // Codes above the range of int come out negative: 0xFFFFFFFF becomes -1.
    return static_cast<int>(code);
}

// Gives the kernel time and the user time in units of 100 nanoseconds, for a running child as well
// as for an ended one, as long as close() has not been called.
std::optional<Process_Times> Win32_Platform::times(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end()) return std::nullopt;
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(it->second.process, &created, &ended, &kernel, &user)) {
        note_error(GetLastError());
        return std::nullopt;
    }
    return Process_Times{filetime_value(kernel), filetime_value(user)};
}

void Win32_Platform::close(const Process &process) {
    auto it = children_.find(process.handle);
    if (it == children_.end()) return;
    // Closing the handles does not end the child. Once the entry is erased, a second close() does
    // nothing, and wait(), exit_code() and times() treat the process as unknown.
    CloseHandle(it->second.process);
    CloseHandle(it->second.thread);
    children_.erase(it);
}

// ------------------------------------------------------------------ the rest

bool Win32_Platform::store_in_file_mapping(const std::string &handle_text, std::uint32_t value) {
    // The text is the number of a file-mapping handle that the starting
    // process made inheritable.
    if (handle_text.empty() || handle_text.size() > 20) return false;
    char *end = nullptr;
    const unsigned long long number = std::strtoull(handle_text.c_str(), &end, 10);
    // The whole text must be a decimal number, so "12x" is refused. The minus sign is tested
    // separately because strtoull accepts it and wraps round: "-1" would become
    // 18446744073709551615.
    if (*end != '\0' || number == 0 || handle_text[0] == '-') return false;
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
    // Maps just the first four bytes, the size of the value. The starting process sees what is
    // written there through its own view of the same mapping.
    void *view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof value);
    if (!view) {
        note_error(GetLastError());
        return false;
    }
    std::memcpy(view, &value, sizeof value);
    // Releases the view; the mapping handle itself stays open.
    UnmapViewOfFile(view);
    return true;
}

std::string Win32_Platform::last_error_text() {
    // The system's text in the user's default language, without the line
    // end FormatMessage puts after it.
    char *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer,
    // which is why the address of text is passed in place of a buffer. IGNORE_INSERTS is needed
    // because some messages hold placeholders such as %1, for which there are no arguments here.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, last_error_, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // A code the system has no text for still gives a usable message: 5000000 becomes "Error
    // 5000000".
    if (n == 0 || !text) return "Error " + std::to_string(last_error_);
    std::string message(text, n);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

void Win32_Platform::sleep_ms(unsigned milliseconds) {
    Sleep(milliseconds);
}

std::int64_t Win32_Platform::clock_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

Local_Time Win32_Platform::local_time(std::int64_t seconds) {
    const __time64_t t = static_cast<__time64_t>(seconds);
    std::tm tm{};
    // Times before 1970 are refused by the library; the caller then gets a default Local_Time.
    if (_localtime64_s(&tm, &t) != 0) return Local_Time{};
    // The library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1,
    // January. The weekday is passed on as it is, with 0 for Sunday.
    return Local_Time{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

Platform &real_platform(int, char **) {
    // Created at the first call and kept until the program ends. All callers share this object,
    // and with it the table of children and the last error.
    static Win32_Platform platform;
    return platform;
}

} // namespace platform
