// The operating-system services used by the launcher, sysreport and envsetup.
//
// The programs' logic is written against this one interface and receives the
// platform as a reference: the tests use the in-memory fake
// (platform/fake/fake_platform.h), the programs on Linux the POSIX backend
// (platform/posix/posix_platform.h), and a Windows backend can be added
// without touching the logic.
//
// Paths are texts in the platform's own form: the logic joins and searches
// them with path_separator(), and compares file names with or without case as
// file_names_ignore_case() says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- processes

// How a new process starts: whether the three standard handles and a show
// mode are handed over.  The handles are the caller's own standard input,
// output and error when use_std_handles is set.
enum class Show_Mode { normal, minimized, hidden };

struct Startup_Info {
    bool use_std_handles = false;
    bool use_show_mode = false;
    Show_Mode show_mode = Show_Mode::normal;
};

// What to start.  The command line is one text; the application name, when
// not empty, is the program to run (otherwise the first word of the command
// line).  An empty environment block means "inherit the caller's
// environment"; a non-empty one (NAME=value texts) is the child's whole
// environment.
struct Process_Request {
    std::string application_name;
    std::string command_line;
    std::vector<std::string> environment_block;
    bool use_environment_block = false;
    Startup_Info startup;
};

// A started process.  id is the system's process identifier; handle is the
// backend's own token for wait/exit_code/times (0 = none).
struct Process {
    std::uint32_t id = 0;
    std::uint64_t handle = 0;
};

// Kernel and user time of an ended process in units of 100 nanoseconds.
struct Process_Times {
    std::uint64_t kernel_100ns = 0;
    std::uint64_t user_100ns = 0;
};

// A moment of the local calendar, as the system's local time gives it.
struct Local_Time {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int weekday = 4; // 0 Sunday .. 6 Saturday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// ---------------------------------------------------------------- files

struct Dir_Entry {
    std::string name; // name only, no directory part
    bool directory = false;
    bool hidden = false;
    bool system = false;
};

// Attributes of one existing path.
struct File_Attributes {
    bool directory = false;
    bool hidden = false;
    bool system = false;
};

// ---------------------------------------------------------------- system

// Platform identifiers as the version information reports them.
enum class Platform_Id { win32s = 0, windows_95 = 1, windows_nt = 2, other = 3 };

struct Version_Info {
    Platform_Id platform = Platform_Id::windows_nt;
    int major = 0;
    int minor = 0;
    std::uint32_t build = 0; // in full; callers take the low 16 bits
};

// Processor architecture codes of Processor_Info: 0 Intel, 1 MIPS, 2 Alpha,
// 3 PowerPC; the others name no processor the reports know.
inline constexpr int architecture_intel = 0;
inline constexpr int architecture_mips = 1;
inline constexpr int architecture_alpha = 2;
inline constexpr int architecture_powerpc = 3;
inline constexpr int architecture_arm = 5;
inline constexpr int architecture_ia64 = 6;
inline constexpr int architecture_arm64 = 12;
inline constexpr int architecture_unknown = 0xFFFF;

struct Processor_Info {
    int architecture = architecture_intel;
    int level = 0;
    int type = 0;
};

// ---------------------------------------------------------------- registry

enum class Registry_Root { current_user, local_machine };

enum class Registry_Type { text, expandable_text, dword, binary, other };

struct Registry_Value {
    std::string name;
    Registry_Type type = Registry_Type::text;
    std::string data; // text data without the terminating zero
};

// An open key; 0 is never a valid key.
using Registry_Key = std::uint64_t;

// ---------------------------------------------------------------- messages

enum class Message_Buttons { ok, yes_no };
enum class Message_Icon { none, information };
enum class Message_Answer { ok, yes, no };

struct Message_Box {
    std::string caption;
    std::string text;
    Message_Buttons buttons = Message_Buttons::ok;
    Message_Icon icon = Message_Icon::none;
};

// The Versions dialog: caption, the list of items (sorted by the caller in
// the order of a sorted list box, which ignores case), the initial
// edit-field text (the first item).  The result is the selection, or no
// value when the user left with Exit.
struct Versions_Dialog {
    std::string caption;
    std::vector<std::string> items;
    std::string initial_selection;
};

// ---------------------------------------------------------------- interface

class Platform {
  public:
    virtual ~Platform() = default;

    // -- paths
    virtual char path_separator() const = 0;
    // The separator of the elements of a search path (PATH and the like).
    virtual char list_separator() const = 0;
    virtual bool file_names_ignore_case() const = 0;

    // -- processes (posix_platform.cpp / fake_platform.cpp)
    // Starts a process; on failure returns no value and sets last_error().
    virtual std::optional<Process> create_process(const Process_Request &request) = 0;
    // Waits without time limit; false when the process cannot be waited for.
    virtual bool wait(const Process &process) = 0;
    virtual std::optional<int> exit_code(const Process &process) = 0;
    virtual std::optional<Process_Times> times(const Process &process) = 0;
    // Releases what the backend keeps for the process.
    virtual void close(const Process &process) = 0;

    // -- files and directories (posix_platform.cpp / fake_platform.cpp)
    // The entries of a directory (without "." and ".."), in the order the
    // system gives them; no value when it cannot be listed.
    virtual std::optional<std::vector<Dir_Entry>> list_directory(const std::string &dir) = 0;
    // Attributes of a path; no value when it does not exist.
    virtual std::optional<File_Attributes> attributes(const std::string &path) = 0;
    // The whole content of a regular file; no value when it cannot be read.
    // At most max_bytes are read.
    virtual std::optional<std::string> read_file(const std::string &path,
                                                 std::size_t max_bytes) = 0;
    // Replaces the content of a file; false on failure.
    virtual bool write_file(const std::string &path, const std::string &content) = 0;
    // When path is a link known to the system itself (a symbolic link on
    // POSIX), the path it leads to; otherwise no value.
    virtual std::optional<std::string> system_link_target(const std::string &path) = 0;
    // Creates a new empty file that only the user may read and write.  Fails
    // (false) when anything exists at the path already, a symbolic link
    // included: such a link is never followed.
    virtual bool create_private_file(const std::string &path) = 0;
    // Puts a new regular file with the content in place of whatever entry is
    // at the path: the file is written under a fresh name in the same
    // directory and renamed over the path, so a symbolic link or any other
    // file planted at the name is replaced as an entry and never written
    // through.  False (the entry at the path unchanged) when the new file
    // cannot be written or the name cannot be replaced (a directory, another
    // user's entry in a shared sticky directory).
    virtual bool replace_file(const std::string &path, const std::string &content) = 0;

    // -- the program and its surroundings (posix_platform.cpp / fake_platform.cpp)
    // The full path the program was started under.
    virtual std::string own_path() = 0;
    virtual std::string current_directory() = 0;

    // -- environment variables (posix_platform.cpp / fake_platform.cpp)
    virtual std::optional<std::string> get_env(const std::string &name) = 0;
    // Sets (or, with no value, removes) a variable of the process environment.
    virtual void put_env(const std::string &name, const std::optional<std::string> &value) = 0;
    // The whole process environment as NAME=value texts.
    virtual std::vector<std::string> environment() = 0;

    // -- system information (posix_system_info.cpp / fake_system_info.cpp)
    virtual std::optional<std::string> computer_name() = 0;
    virtual std::optional<std::string> user_name() = 0;
    virtual std::optional<std::string> windows_directory() = 0;
    // The home directory a user has when nothing else names one (the user's
    // own home directory, or the root of the system drive).
    virtual std::string default_home_directory() = 0;
    virtual Processor_Info processor_info() = 0;
    // version_info is defined with the files and processes (the launcher
    // needs it first): posix_platform.cpp / fake_platform.cpp.
    virtual Version_Info version_info() = 0;
    // The operating system's own name when it is none of the names of the
    // platform identifiers (the kernel's name on POSIX); no value otherwise.
    // Defined with the system information (posix_system_info.cpp /
    // fake_system_info.cpp).
    virtual std::optional<std::string> system_name() { return std::nullopt; }

    // -- registry (posix_registry.cpp / fake_registry.cpp)
    // Opens a key below a root; no value when it does not exist or cannot be
    // opened with the asked access.
    virtual std::optional<Registry_Key> registry_open(Registry_Root root, const std::string &key,
                                                      bool write_access) = 0;
    // Every value of an open key, in the key's order.
    virtual std::optional<std::vector<Registry_Value>> registry_values(Registry_Key key) = 0;
    virtual std::optional<Registry_Value> registry_query(Registry_Key key,
                                                         const std::string &name) = 0;
    virtual bool registry_set(Registry_Key key, const std::string &name, Registry_Type type,
                              const std::string &data) = 0;
    virtual bool registry_delete(Registry_Key key, const std::string &name) = 0;
    virtual bool registry_flush(Registry_Key key) = 0;
    virtual void registry_close(Registry_Key key) = 0;

    // -- user interface (posix_messages.cpp / fake_messages.cpp)
    // Shows a message box (task-modal, no owner, brought to the foreground)
    // and returns the answer.
    virtual Message_Answer message_box(const Message_Box &box) = 0;
    // Shows the Versions dialog; no value when left with Exit.
    virtual std::optional<std::string> versions_dialog(const Versions_Dialog &dialog) = 0;
    // The window in the foreground (0 when none) and bringing one back.
    virtual std::uint64_t foreground_window() = 0;
    virtual void set_foreground_window(std::uint64_t window) = 0;
    // Broadcasts the settings-changed notification for a section
    // ("Environment"); false on failure.
    virtual bool broadcast_settings_changed(const std::string &section) = 0;
    // The show mode the program itself was started with.
    virtual Show_Mode own_show_mode() = 0;

    // -- the rest (posix_platform.cpp / fake_platform.cpp)
    // Stores a 32-bit value at the start of a view of the file mapping given
    // by its handle text (the KORVEL_CHILD value); false when no view can be
    // mapped.
    virtual bool store_in_file_mapping(const std::string &handle_text, std::uint32_t value) = 0;
    // The system's text for the last error of this interface.
    virtual std::string last_error_text() = 0;
    virtual void sleep_ms(unsigned milliseconds) = 0;
    // The system clock in whole seconds, and the local time of a reading.
    virtual std::int64_t clock_seconds() = 0;
    virtual Local_Time local_time(std::int64_t seconds) = 0;
};

// The platform of the machine the program runs on (the POSIX backend on
// Linux).  The object lives for the whole run.
Platform &real_platform(int argc, char **argv);

} // namespace platform
