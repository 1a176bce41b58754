// sysreport: processor and platform names, the report text and its box, and
// the built program on this machine.
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "sysreport/system_report.h"

namespace {

using platform::Fake_Platform;
using platform::Platform_Id;
using platform::Processor_Info;
using platform::Version_Info;

// One row of the table: the three numbers go into Processor_Info in this order, and name is the
// exact text expected back.
struct Processor_Case {
    int architecture, level, type;
    const char *name;
};

// Architectures 0 to 3 are the four codes that processor_name knows; 4, 9, -1 and 0xFFFF must all
// reach its default. The row {1, 4, 4000} shows that the type plays no part outside the Intel
// branch, since the result is "MIPS 4".
TEST(ProcessorName, FollowsTheTableLevelFirst) {
    const Processor_Case cases[] = {
        {0, 3, 0, "Intel 386"},
        {0, 4, 0, "Intel 486"},
        {0, 5, 586, "Intel Pentium"},
        {0, 6, 586, "Intel Pentium Pro"},
        // The level decides before the type.
        {0, 5, 386, "Intel Pentium"},
        {0, 3, 686, "Intel 386"},
        {0, 6, 486, "Intel Pentium Pro"},
        // Outside 3 to 6 the type decides.
        {0, 15, 386, "Intel 386"},
        {0, 15, 486, "Intel 486"},
        {0, 15, 586, "Intel Pentium"},
        {0, 15, 686, "Intel Pentium Pro"},
        {0, 15, 0, "Intel Pentium"},
        {0, 2, 12345, "Intel Pentium"},
        {0, 0, 686, "Intel Pentium Pro"},
        {0, -1, 486, "Intel 486"},
        {1, 4, 4000, "MIPS 4"},
        {1, 0, 0, "MIPS 0"},
        {2, 21164, 0, "Alpha 21164"},
        {3, 604, 0, "Power PC 604"},
        {3, -7, 0, "Power PC -7"},
        {4, 6, 586, "Unknown"},
        {9, 6, 8664, "Unknown"},
        {-1, 5, 586, "Unknown"},
        {0xFFFF, 5, 586, "Unknown"},
    };
    for (const Processor_Case &c : cases) {
        // Several rows expect the same name, so the trace alone does not identify a row; the
        // numbers streamed after the comparison do.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sysreport::processor_name(Processor_Info{c.architecture, c.level, c.type}),
                  c.name)
            << c.architecture << " " << c.level << " " << c.type;
    }
}

// Guards the fixed buffer behind the formatted names with the longest numbers an int can give. The
// smallest int is written as a subtraction because 2147483648 does not fit an int, so a plain
// minus would apply to a wider type.
TEST(ProcessorName, ExtremeLevelsAreFormattedWhole) {
    EXPECT_EQ(sysreport::processor_name(Processor_Info{1, 2147483647, 0}), "MIPS 2147483647");
    EXPECT_EQ(sysreport::processor_name(Processor_Info{2, -2147483647 - 1, 0}),
              "Alpha -2147483648");
}

// The value 77 matches no case in platform_name and must end in its default. The row with the
// empty string must fall back to the identifier, while "FreeBSD" must win even over an identifier
// that has no name.
TEST(PlatformName, NamesEachIdentifierAndPrefersTheSystemsOwnName) {
    struct Case {
        Platform_Id id;
        std::optional<std::string> system_name;
        const char *name;
    } const cases[] = {
        {Platform_Id::win32s, std::nullopt, "Windows"},
        {Platform_Id::windows_95, std::nullopt, "Windows 95"},
        {Platform_Id::windows_nt, std::nullopt, "Windows NT"},
        {Platform_Id::other, std::nullopt, "Unknown"},
        {static_cast<Platform_Id>(77), std::nullopt, "Unknown"},
        {Platform_Id::windows_nt, std::string(""), "Windows NT"},
        {Platform_Id::windows_nt, std::string("Linux"), "Linux"},
        {Platform_Id::other, std::string("FreeBSD"), "FreeBSD"},
    };
    for (const Case &c : cases) {
        // Only the identifier is set, because platform_name reads no other field of the version.
        Version_Info v;
        v.platform = c.id;
        EXPECT_EQ(sysreport::platform_name(v, c.system_name), c.name);
    }
}

// One machine and its report: the middle four fields are copied into the fake platform, what
// labels a failure, and report is compared whole, so blanks, line order and the final line end all
// count.
struct Report_Case {
    const char *what;
    std::optional<std::string> computer;
    Processor_Info processor;
    Version_Info version;
    std::optional<std::string> system_name;
    const char *report;
};

// The build numbers exercise the 16-bit mask: 0x040003B6 prints as 950, 0xFFFF0000 as 0, and 1381
// passes unchanged. Absent and empty computer names must both read "Unknown". In the last row
// level 25 has no name of its own, so type 586 supplies "Intel Pentium".
TEST(Report, ThreeLinesInOrderWithTheirFormats) {
    const Report_Case cases[] = {
        {"Windows 95 Pentium: high 16 bits of the build carry the version",
         std::string("MYPC"),
         {0, 5, 586},
         {Platform_Id::windows_95, 4, 0, 0x040003B6u},
         std::nullopt,
         "Computer Name:   MYPC\nProcessor:   Intel Pentium\n"
         "Operating System:   Windows 95 4.0 (build 950)\n"},
        {"NT 4.0 prints the build in full",
         std::string("NTBOX"),
         {0, 6, 586},
         {Platform_Id::windows_nt, 4, 0, 1381},
         std::nullopt,
         "Computer Name:   NTBOX\nProcessor:   Intel Pentium Pro\n"
         "Operating System:   Windows NT 4.0 (build 1381)\n"},
        {"MIPS R4000 on NT 3.51",
         std::string("R4K"),
         {1, 4, 4000},
         {Platform_Id::windows_nt, 3, 51, 1057},
         std::nullopt,
         "Computer Name:   R4K\nProcessor:   MIPS 4\n"
         "Operating System:   Windows NT 3.51 (build 1057)\n"},
        {"Win32s, unknown processor",
         std::string("OLD"),
         {7, 1, 1},
         {Platform_Id::win32s, 3, 11, 0xFFFF0000u},
         std::nullopt,
         "Computer Name:   OLD\nProcessor:   Unknown\n"
         "Operating System:   Windows 3.11 (build 0)\n"},
        {"name unavailable",
         std::nullopt,
         {0, 15, 586},
         {Platform_Id::windows_nt, 5, 0, 2195},
         std::nullopt,
         "Computer Name:   Unknown\nProcessor:   Intel Pentium\n"
         "Operating System:   Windows NT 5.0 (build 2195)\n"},
        {"empty name",
         std::string(""),
         {0, 15, 123},
         {Platform_Id::windows_nt, 5, 1, 2600},
         std::nullopt,
         "Computer Name:   Unknown\nProcessor:   Intel Pentium\n"
         "Operating System:   Windows NT 5.1 (build 2600)\n"},
        {"the system's own name",
         std::string("vm"),
         {0, 25, 586},
         {Platform_Id::windows_nt, 6, 18, 44},
         std::string("Linux"),
         "Computer Name:   vm\nProcessor:   Intel Pentium\n"
         "Operating System:   Linux 6.18 (build 44)\n"},
    };
    for (const Report_Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each row keeps one row's values from reaching the next.
        Fake_Platform fake;
        fake.computer_name_value = c.computer;
        fake.processor = c.processor;
        fake.version = c.version;
        fake.system_name_value = c.system_name;
        EXPECT_EQ(sysreport::build_report(fake), c.report);
    }
}

// 600 characters exceed both formatting buffers in system_report.cpp, so the test would fail if
// the name were ever routed through one of them. The compared length is 17 for the label, 600 for
// the name and 1 for the line end; the later lines are left out because the fake's other values
// are not set here.
TEST(Report, LongComputerNameIsNotCut) {
    Fake_Platform fake;
    fake.computer_name_value = std::string(600, 'N');
    const std::string report = sysreport::build_report(fake);
    EXPECT_EQ(report.substr(0, 17 + 600 + 1), "Computer Name:   " + std::string(600, 'N') + "\n");
}

TEST(Run, ShowsOneBoxCaptionedSystemInformationAndEndsWithZero) {
    Fake_Platform fake;
    fake.computer_name_value = std::string("MYPC");
    fake.processor = {0, 5, 586};
    fake.version = {Platform_Id::windows_95, 4, 0, 0x040003B6u};
    EXPECT_EQ(sysreport::run(fake), 0);
    // Must be an ASSERT: the lines below index shown[0], which does not exist if no box was
    // recorded.
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].caption, "System Information");
    EXPECT_EQ(fake.shown[0].text, "Computer Name:   MYPC\nProcessor:   Intel Pentium\n"
                                  "Operating System:   Windows 95 4.0 (build 950)\n");
    EXPECT_EQ(fake.shown[0].buttons, platform::Message_Buttons::ok);
    EXPECT_EQ(fake.shown[0].icon, platform::Message_Icon::none);
    EXPECT_TRUE(fake.started.empty());
}

// ------------------------------------------------------------ the real program

std::string bin_dir() {
    // The environment variable is looked up at run time and goes before the macro of the same
    // name, fixed when the test is compiled. A variable that is set but empty counts as unset.
    const char *dir = std::getenv("KV_BIN_DIR");
    return dir && *dir ? dir : KV_BIN_DIR;
}

// What this machine should report, worked out independently of the program.
std::string expected_processor() {
    struct utsname u;
    // An empty result means that no processor name can be predicted; the caller then checks the
    // other lines only.
    if (::uname(&u) != 0) return "";
    const std::string machine = u.machine;
    if (machine != "x86_64" && machine != "i686" && machine != "i386") return "";
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    int family = 0;
    while (std::getline(cpuinfo, line)) {
        // The first matching line is enough, so the loop stops there. From "cpu family : 6" the
        // text after the colon is " 6", and atoi skips the blank. If the file cannot be read or
        // has no such line, family stays 0 and the default name is expected.
        if (line.rfind("cpu family", 0) == 0) {
            family = std::atoi(line.substr(line.find(':') + 1).c_str());
            break;
        }
    }
    // Family 5 needs no case: it shares "Intel Pentium" with the later families, such as 15 and
    // 25, which the default covers.
    switch (family) {
    case 3:
        return "Intel 386";
    case 4:
        return "Intel 486";
    case 6:
        return "Intel Pentium Pro";
    default:
        return "Intel Pentium";
    }
}

TEST(Program, ReportsThisMachineOnStandardOutput) {
    const std::string out = ::testing::TempDir() + "sysreport_out.txt";
    // Input from /dev/null gives end of file at once, so the program cannot wait for a key. Error
    // output goes into the same file, so a stray message there breaks the exact comparison below.
    const std::string command = "'" + bin_dir() + "/sysreport' </dev/null >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();

    // The last byte is held back and stays zero, because gethostname need not end a name that it
    // had to cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    struct utsname u;
    ASSERT_EQ(::uname(&u), 0);
    int major = 0, minor = 0, build = 0;
    // A release such as "6.18.44-generic" gives 6, 18 and 44. Scanning stops at the first
    // mismatch, so "6.18-rc1" leaves build at its initial 0.
    std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    char system_line[512];
    // Applies the same 16-bit mask as build_report, so a third number above 65535 still matches.
    std::snprintf(system_line, sizeof system_line, "Operating System:   %s %d.%d (build %d)\n",
                  u.sysname, major, minor, build & 0xFFFF);

    const std::string processor = expected_processor();
    if (processor.empty()) {
        // Another architecture: only the first and last lines are fixed here.
        EXPECT_EQ(text.str().rfind(std::string("Computer Name:   ") + host + "\n", 0), 0u);
    } else {
        EXPECT_EQ(text.str(), std::string("Computer Name:   ") + host +
                                  "\nProcessor:   " + processor + "\n" + system_line);
    }
    // On other architectures this is the only check of the operating-system line; the whole-text
    // comparison above already covers it elsewhere.
    EXPECT_NE(text.str().find(system_line), std::string::npos);
    std::remove(out.c_str());
}

// Writes to /dev/full fail as on a full disk. sysreport::run returns 0 even then, so the expected
// 1 comes from main, which flushes standard output and checks its error state. Without that flush,
// a buffered report could fail unnoticed as the program ends.
TEST(Program, AReportThatCannotBeWrittenEndsWithOne) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string command = "'" + bin_dir() + "/sysreport' </dev/null >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
