// The Windows backend of the platform layer: every service on the Win32
// API (ANSI functions, texts in the system's code page).  See
// platform/README.md for how the services map onto the system.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace platform {

class Win32_Platform : public Platform {
  public:
    // Defined in win32_platform.cpp:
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

    // Defined in win32_system_info.cpp:
    std::optional<std::string> computer_name() override;
    std::optional<std::string> user_name() override;
    std::optional<std::string> windows_directory() override;
    std::string default_home_directory() override;
    Processor_Info processor_info() override;

    // Defined in win32_registry.cpp:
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

    // Defined in win32_messages.cpp:
    Message_Answer message_box(const Message_Box &box) override;
    std::optional<std::string> versions_dialog(const Versions_Dialog &dialog) override;
    std::uint64_t foreground_window() override;
    void set_foreground_window(std::uint64_t window) override;
    bool broadcast_settings_changed(const std::string &section) override;
    Show_Mode own_show_mode() override;

    // The environment block of CreateProcess: every NAME=value text ended
    // by a zero, and one more zero after the last (two for an empty block).
    static std::string environment_block(const std::vector<std::string> &variables);

    // Notes the system's last error (GetLastError) or a code of its own for
    // last_error_text(); shared by the files of this backend.
    void note_error(unsigned long code);

  private:
    unsigned long last_error_ = 0;
    struct Child {
        void *process = nullptr;
        void *thread = nullptr;
    };
    std::map<std::uint64_t, Child> children_;
    std::uint64_t next_handle_ = 1;
};

} // namespace platform
