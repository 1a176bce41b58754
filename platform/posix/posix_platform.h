// The POSIX backend of the platform layer (Linux).  See platform/README.md
// for how the services map onto the system.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_dialogs.h"

namespace platform {

class Posix_Platform : public Platform {
  public:
    // argv0 is the name the program was started under (argv[0]).
    explicit Posix_Platform(std::string argv0);

    // Defined in posix_platform.cpp:
    char path_separator() const override { return '/'; }
    char list_separator() const override { return ':'; }
    bool file_names_ignore_case() const override { return false; }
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

    // Defined in posix_system_info.cpp:
    std::optional<std::string> computer_name() override;
    std::optional<std::string> user_name() override;
    std::optional<std::string> windows_directory() override;
    std::string default_home_directory() override;
    Processor_Info processor_info() override;
    std::optional<std::string> system_name() override;

    // Defined in posix_registry.cpp:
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

    // Defined in posix_messages.cpp:
    Message_Answer message_box(const Message_Box &box) override;
    std::optional<std::string> versions_dialog(const Versions_Dialog &dialog) override;
    std::uint64_t foreground_window() override;
    void set_foreground_window(std::uint64_t window) override;
    bool broadcast_settings_changed(const std::string &section) override;
    Show_Mode own_show_mode() override;

    // Splits a command line into arguments by the Microsoft C runtime rules
    // (blanks and tabs separate, nothing else does; double quotes group, 2n
    // backslashes before a quote give n backslashes, 2n+1 give n and a
    // literal quote).
    static std::vector<std::string> split_command_line(const std::string &line);

    // Own-path rule: argv0 made absolute against cwd, or, without a slash,
    // looked up on path_list (colon-separated); symbolic links not resolved.
    static std::string absolute_program_path(const std::string &argv0, const std::string &cwd,
                                             const std::string &path_list);
    // The first executable regular file called name in the folders of
    // path_list; an empty element is cwd (skipped when cwd is empty).
    static std::optional<std::string> find_on_path(const std::string &name, const std::string &cwd,
                                                   const std::string &path_list);

    // Free for the registry, messages and system-info files of this backend.
    std::map<Registry_Key, std::string> registry_open_keys;
    Registry_Key registry_next_key = 1;

  private:
    // The graphical session the program started in (posix_dialogs.cpp).
    Desktop_Session desktop_;
    std::string argv0_;
    std::string last_error_;
    struct Child {
        int pid = 0;
        bool ended = false;
        int status = 0;
        bool have_times = false;
        Process_Times times;
    };
    std::map<std::uint64_t, Child> children_;
    std::uint64_t next_handle_ = 1;
    bool reap(Child &child);
};

} // namespace platform
