// sysreport: the computer name, the processor and the operating-system
// version of this machine in one message box.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace sysreport {

// The caption of the report's message box.
inline constexpr const char *report_caption = "System Information";

// The processor's name from its architecture code, level and type: the level
// decides first, the type only when the level is outside 3 to 6.
std::string processor_name(const platform::Processor_Info &processor);

// The operating system's name: the system's own name when the platform gives
// one (the kernel's name on POSIX), otherwise the name of the platform
// identifier ("Unknown" for an identifier without a name).
std::string platform_name(const platform::Version_Info &version,
                          const std::optional<std::string> &system_name);

// The three lines of the report, in order, each ending in a line end.
std::string build_report(platform::Platform &system);

// Builds the report, shows it and returns the exit status, 0.  (Where the
// message box is the standard output, main turns a failed write into 1.)
int run(platform::Platform &system);

} // namespace sysreport
