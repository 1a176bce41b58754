/*
 * Turns what a platform::Platform tells about the machine into a three-line text and shows it in
 * one message box. run has build_report query the platform, and build_report passes the raw values
 * through processor_name and platform_name, which depend on their arguments alone. No state is
 * kept between calls. A missing computer name becomes a word in the text, so it does not change
 * the exit status.
 */
#include "sysreport/system_report.h"

#include <cstdio>

namespace sysreport {

namespace {

// The longest result, "Power PC -2147483648", has 20 characters, so the 64 bytes hold every 32-bit
// level.
std::string with_level(const char *family, int level) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", family, level);
    return text;
}

std::string intel_name(int level, int type) {
    switch (level) {
    case 3:
        return "Intel 386";
    case 4:
        return "Intel 486";
    case 5:
        return "Intel Pentium";
    case 6:
        return "Intel Pentium Pro";
    default:
        break;
    }
    // Reached for levels such as 15 or 25: with type 586 they give "Intel Pentium", and so does a
    // type without a case.
    switch (type) {
    case 386:
        return "Intel 386";
    case 486:
        return "Intel 486";
    case 586:
        return "Intel Pentium";
    case 686:
        return "Intel Pentium Pro";
    default:
        return "Intel Pentium";
    }
}

// Appends one formatted line; the text is built in a std::string, so a long
// computer name or system name is never cut.
void add_line(std::string &report, const char *label, const std::string &value) {
    report += label;
    report += value;
    report += '\n';
}

} // namespace

std::string processor_name(const platform::Processor_Info &processor) {
    switch (processor.architecture) {
    case platform::architecture_intel:
        return intel_name(processor.level, processor.type);
    case platform::architecture_mips:
        return with_level("MIPS", processor.level);
    case platform::architecture_alpha:
        return with_level("Alpha", processor.level);
    case platform::architecture_powerpc:
        return with_level("Power PC", processor.level);
    default:
        return "Unknown";
    }
}

std::string platform_name(const platform::Version_Info &version,
                          const std::optional<std::string> &system_name) {
    // An empty name counts as no name, otherwise the line would show a blank where the system
    // belongs.
    if (system_name && !system_name->empty()) return *system_name;
    switch (version.platform) {
    case platform::Platform_Id::win32s:
        return "Windows";
    case platform::Platform_Id::windows_95:
        return "Windows 95";
    case platform::Platform_Id::windows_nt:
        return "Windows NT";
    default:
        return "Unknown";
    }
}

std::string build_report(platform::Platform &system) {
    std::string report;

    // "Computer Name:   %s\n"
    const std::optional<std::string> name = system.computer_name();
    // Tests for empty as well as absent, which value_or alone would not do.
    add_line(report, "Computer Name:   ", name && !name->empty() ? *name : "Unknown");

    // "Processor:   %s\n"
    add_line(report, "Processor:   ", processor_name(system.processor_info()));

    // "Operating System:   %s %d.%d (build %d)\n"; only the low 16 bits of
    // the build number are the build (Windows 95 keeps its version in the
    // high 16 bits).
    const platform::Version_Info version = system.version_info();
    char numbers[96];
    // For example, build 0x040003B6 leaves 0x03B6, printed as 950. The cast gives %d the int it
    // expects.
    std::snprintf(numbers, sizeof numbers, " %d.%d (build %d)", version.major, version.minor,
                  static_cast<int>(version.build & 0xFFFFu));
    add_line(report,
             "Operating System:   ", platform_name(version, system.system_name()) + numbers);
    return report;
}

int run(platform::Platform &system) {
    platform::Message_Box box;
    box.caption = report_caption;
    box.text = build_report(system);
    box.buttons = platform::Message_Buttons::ok;
    box.icon = platform::Message_Icon::none;
    system.message_box(box);
    return 0;
}

} // namespace sysreport
