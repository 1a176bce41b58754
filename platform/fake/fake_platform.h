// An in-memory platform for tests.  Its state is public: a test writes down
// files, directories, environment, registry and the user's answers as they
// would be on the machine (backslash paths, drive letters, file names that
// ignore case), runs the logic, and reads back what it did.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class Fake_Platform : public Platform {
  public:
    // ---------------------------------------------------------- state: files
    // One file or directory, stored by its full backslash path.  Parent
    // directories are created by add_dir/add_file.
    struct Node {
        std::string path; // as written (case kept)
        bool directory = false;
        bool hidden = false;
        bool system = false;
        std::string content;        // regular files only
        unsigned long sequence = 0; // listing order: the order of adding
    };
    // Keyed by the lower-case path (file names ignore case).
    std::map<std::string, Node> nodes;
    // Paths whose listing fails although they exist (lower-case).
    std::set<std::string> unlistable;

    // Adds a directory (and its parents); returns it for further settings.
    Node &add_dir(const std::string &path, bool hidden = false, bool system = false);
    // Adds a regular file (and its parent directories).
    Node &add_file(const std::string &path, const std::string &content = "", bool hidden = false,
                   bool system = false);
    // The node at a path, or null.  Paths may use / or \\, any letter case,
    // and be relative to current_directory_value.
    Node *find(const std::string &path);
    // The key of a path in nodes.
    std::string key_of(const std::string &path) const;
    unsigned long next_sequence = 1;

    // ---------------------------------------------------------- state: program
    std::string own_path_value = "C:\\Korvel.Inc\\ntbin\\ntx86\\korvel.exe";
    std::string current_directory_value = "C:\\work";
    // Environment: names ignore case, order kept.
    std::vector<std::pair<std::string, std::string>> env;

    // ---------------------------------------------------------- state: system
    std::optional<std::string> computer_name_value = std::string("MYPC");
    std::optional<std::string> system_name_value; // none: the platform identifier's name
    std::optional<std::string> user_name_value = std::string("user");
    std::optional<std::string> windows_directory_value = std::string("C:\\WINNT");
    std::string default_home_value = "C:\\";
    Version_Info version{Platform_Id::windows_nt, 4, 0, 1381};
    Processor_Info processor{0, 5, 586};

    // ---------------------------------------------------------- state: processes
    // Every process started, in order; the next start fails when
    // fail_next_create is set (the error text is create_error_text).
    std::vector<Process_Request> started;
    bool fail_next_create = false;
    std::string create_error_text = "The system cannot find the file specified.";
    int child_exit_code = 0;
    bool fail_wait = false; // waiting fails (the error text is create_error_text)
    std::optional<Process_Times> child_times = Process_Times{10000000, 20000000};
    std::vector<std::uint32_t> waited; // ids of processes waited for
    // KORVEL_CHILD mappings: handle text -> stored value (set when a mapping
    // with that handle text exists in mappings).
    std::set<std::string> mappings;
    std::map<std::string, std::uint32_t> mapping_values;
    std::vector<unsigned> sleeps;
    // The clock: each reading returns clock_now, then advances it by
    // clock_step.  Local times are those of UTC.
    std::int64_t clock_now = 924012405; // Tue Apr 13 14:06:45 1999
    std::int64_t clock_step = 0;
    // Files made by create_private_file (lower-case keys).
    std::set<std::string> private_files;

    // ---------------------------------------------------------- state: registry
    // Keys by "<root>\\<key path>" in lower case, root "hkcu" or "hklm".
    struct Key {
        std::vector<Registry_Value> values;
        bool fail_open = false;            // opening fails
        std::set<std::string> fail_set;    // value names (lower case) whose set fails
        std::set<std::string> fail_delete; // value names (lower case) whose delete fails
        bool fail_values = false;          // reading the values fails
        bool fail_flush = false;           // flushing fails
    };
    std::map<std::string, Key> registry;
    std::map<Registry_Key, std::string> open_keys; // handle -> registry map key
    Registry_Key next_key = 1;
    std::vector<std::string> flushed;    // registry map keys flushed
    std::vector<std::string> broadcasts; // sections broadcast
    bool fail_broadcast = false;         // the broadcast reports failure

    // ---------------------------------------------------------- state: messages
    // Answers given to the next message boxes (default: ok for OK boxes, no
    // for questions when the queue is empty).
    std::deque<Message_Answer> answers;
    std::vector<Message_Box> shown; // every message box shown
    // Results of the next Versions dialogs (no value = Exit; default Exit).
    std::deque<std::optional<std::string>> dialog_results;
    std::vector<Versions_Dialog> dialogs; // every dialog shown
    std::uint64_t foreground = 1;
    std::vector<std::uint64_t> foreground_set;
    Show_Mode show_mode = Show_Mode::normal;

    std::string last_error = "";

    // ---------------------------------------------------------- Platform
    // Defined in fake_platform.cpp:
    char path_separator() const override { return '\\'; }
    char list_separator() const override { return ';'; }
    bool file_names_ignore_case() const override { return true; }
    std::optional<Process> create_process(const Process_Request &request) override;
    bool wait(const Process &process) override;
    std::optional<int> exit_code(const Process &process) override;
    std::optional<Process_Times> times(const Process &process) override;
    void close(const Process &process) override;
    std::optional<std::vector<Dir_Entry>> list_directory(const std::string &dir) override;
    std::optional<File_Attributes> attributes(const std::string &path) override;
    std::optional<std::string> read_file(const std::string &path, std::size_t max_bytes) override;
    bool write_file(const std::string &path, const std::string &content) override;
    std::optional<std::string> system_link_target(const std::string &path) override;
    bool create_private_file(const std::string &path) override;
    bool replace_file(const std::string &path, const std::string &content) override;
    std::string own_path() override;
    std::string current_directory() override;
    std::optional<std::string> get_env(const std::string &name) override;
    void put_env(const std::string &name, const std::optional<std::string> &value) override;
    std::vector<std::string> environment() override;
    Version_Info version_info() override;
    bool store_in_file_mapping(const std::string &handle_text, std::uint32_t value) override;
    std::string last_error_text() override;
    void sleep_ms(unsigned milliseconds) override;
    std::int64_t clock_seconds() override;
    Local_Time local_time(std::int64_t seconds) override;

    // Defined in fake_system_info.cpp:
    std::optional<std::string> computer_name() override;
    std::optional<std::string> user_name() override;
    std::optional<std::string> windows_directory() override;
    std::string default_home_directory() override;
    Processor_Info processor_info() override;
    std::optional<std::string> system_name() override;

    // Defined in fake_registry.cpp:
    std::optional<Registry_Key> registry_open(Registry_Root root, const std::string &key,
                                              bool write_access) override;
    std::optional<std::vector<Registry_Value>> registry_values(Registry_Key key) override;
    std::optional<Registry_Value> registry_query(Registry_Key key,
                                                 const std::string &name) override;
    bool registry_set(Registry_Key key, const std::string &name, Registry_Type type,
                      const std::string &data) override;
    bool registry_delete(Registry_Key key, const std::string &name) override;
    bool registry_flush(Registry_Key key) override;
    void registry_close(Registry_Key key) override;

    // Defined in fake_messages.cpp:
    Message_Answer message_box(const Message_Box &box) override;
    std::optional<std::string> versions_dialog(const Versions_Dialog &dialog) override;
    std::uint64_t foreground_window() override;
    void set_foreground_window(std::uint64_t window) override;
    bool broadcast_settings_changed(const std::string &section) override;
    Show_Mode own_show_mode() override;

  private:
    // The node of a path with its parent directories, its kind and flags set.
    Node &add_node(const std::string &path, bool directory, bool hidden, bool system);
};

// Lower case of an ASCII text (the fake's key for paths and names).
std::string fake_lower(const std::string &text);

} // namespace platform
