// The fake's system information: whatever the test wrote into its state.
#include "platform/fake/fake_platform.h"

namespace platform {

std::optional<std::string> Fake_Platform::computer_name() {
    return computer_name_value;
}

std::optional<std::string> Fake_Platform::user_name() {
    return user_name_value;
}

std::optional<std::string> Fake_Platform::windows_directory() {
    return windows_directory_value;
}

std::string Fake_Platform::default_home_directory() {
    return default_home_value;
}

Processor_Info Fake_Platform::processor_info() {
    return processor;
}

std::optional<std::string> Fake_Platform::system_name() {
    return system_name_value;
}

} // namespace platform
