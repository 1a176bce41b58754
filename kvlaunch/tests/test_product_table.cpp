// The product table, start-up and the shared helpers.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"

using kvlaunch::ProductRow;
using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

// Values are given by position in the initialisers below, and the two flags at the end are both
// bool, so swapping them would still compile.
struct Row_Case {
    const char *name;
    const char *home;
    const char *word;
    const char *prefix;
    const char *version; // "" for none
    bool front_end;
    bool waits;
};

// The position in this list is part of the expectation, because rows are compared index by index.
// Some rows share a home variable and directory word: korvel and korvel4 differ in default version
// and front_end, while the six rows under RBX differ only in name and prefix.
const Row_Case expected_rows[] = {
    {"trellon", "TRELLON", "trellon", "tl", "", true, false},
    {"vux", "VUX", "vux", "vux", "", true, false},
    {"korvel", "KORVEL", "korvel", "kv", "", true, false},
    {"tesra", "TESRA", "tesra", "ts", "", true, false},
    {"kvview", "KVVIEW", "kvview", "kvv", "", true, false},
    {"veskar", "VESKAR", "veskar", "vsk", "3d", true, false},
    {"stirva", "STIRVA", "stirva", "mix", "", true, false},
    {"korvel4", "KORVEL", "korvel", "kv", "std", false, false},
    {"tablor", "TABLOR", "tablor", "pdf", "std", false, false},
    {"blokra", "BLOKRA", "blokra", "bfc", "std", false, false},
    {"terrix", "TERRIX", "terrix", "blt_wish", "bin", false, false},
    {"pelvan", "PELVAN", "pelvan", "pelvan", "", false, true},
    {"gridport", "GRIDPORT", "gridport", "gp", "", false, true},
    {"cellport", "CELLPORT", "cellport", "cp", "", false, false},
    {"rubanix", "RBX", "rubanix", "rubanix", "bin", false, false},
    {"rubaprep", "RBX", "rubanix", "rubaprep", "bin", false, false},
    {"rubameter", "RBX", "rubanix", "rubameter", "bin", false, false},
    {"rubajoin", "RBX", "rubanix", "rubajoin", "bin", false, false},
    {"rubaprop", "RBX", "rubanix", "rubaprop", "bin", false, false},
    {"rubafit", "RBX", "rubanix", "rubafit", "bin", false, false},
};

TEST(ProductTable, HasTheTwentyRowsInSearchOrder) {
    const auto &rows = kvlaunch::product_table();
    // A size mismatch ends the test here, since the loop runs over the table's size and would
    // index past expected_rows if the table were longer.
    ASSERT_EQ(rows.size(), std::size(expected_rows));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProductRow &r = rows[i];
        const Row_Case &e = expected_rows[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_STREQ(r.home_variable, e.home);
        EXPECT_STREQ(r.directory_word, e.word);
        EXPECT_STREQ(r.prefix, e.prefix);
        // EXPECT_STREQ treats a null pointer as different from "", so a row without a default
        // version is mapped to "" before comparing.
        EXPECT_STREQ(r.default_version ? r.default_version : "", e.version);
        EXPECT_EQ(r.front_end, e.front_end);
        EXPECT_EQ(r.waits, e.waits);
    }
}

// The whole name has to match apart from case: "korve" and "korvel5" find nothing although korvel
// is a row, and KORVEL4 gives korvel4 instead of stopping at korvel. An empty name gives a null
// pointer too.
TEST(ProductTable, FindRowIgnoresCaseAndTakesTheFirstMatch) {
    struct Case {
        const char *product;
        const char *row; // nullptr: no row
    } cases[] = {
        {"korvel", "korvel"},   {"Korvel", "korvel"}, {"KORVEL4", "korvel4"},
        {"RubaFit", "rubafit"}, {"vedra", nullptr},   {"", nullptr},
        {"korvel5", nullptr},   {"korve", nullptr},   {"GRIDPORT", "gridport"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.product);
        const ProductRow *row = kvlaunch::find_row(c.product);
        if (!c.row) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->name, c.row);
        }
    }
}

// The ruba names answer for one another, as rubanix does for rubajoin, but "rub" does not belong
// to them. korvel and korvel4 stay distinct, even though their table rows share a directory word.
TEST(Helpers, IsProductComparesIgnoringCaseAndJoinsTheRubaFamily) {
    struct Case {
        const char *current;
        const char *asked;
        bool result;
    } cases[] = {
        {"korvel", "korvel", true},    {"KORVEL", "korvel", true},    {"korvel4", "korvel", false},
        {"korvel", "korvel4", false},  {"rubaprep", "rubanix", true}, {"RUBAFIT", "rubanix", true},
        {"rubanix", "rubajoin", true}, {"rub", "rubanix", false},     {"pelvan", "rubanix", false},
        {"vux", "trellon", false},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        Started s(fake);
        s.l.product_name = c.current;
        EXPECT_EQ(kvlaunch::is_product(s.l, c.asked), c.result) << c.current << " " << c.asked;
    }
}

// One backslash goes between the two parts even when one of them is empty, so an empty second part
// leaves a trailing separator and an empty first part gives a leading one.
TEST(Helpers, JoinPathUsesThePlatformSeparator) {
    Fake_Platform fake;
    Started s(fake);
    EXPECT_EQ(kvlaunch::join_path(s.l, "C:\\Korvel.Inc", "korvel5.0"), "C:\\Korvel.Inc\\korvel5.0");
    EXPECT_EQ(kvlaunch::join_path(s.l, "C:\\x\\ntx86", ""), "C:\\x\\ntx86\\");
    EXPECT_EQ(kvlaunch::join_path(s.l, "", "a"), "\\a");
}

// A leading blank and a minus sign are accepted, and text without a number gives 0. Values beyond
// the range of int are clamped to its ends instead of wrapping. The lowest int is written as a
// subtraction because the literal 2147483648 does not fit an int.
TEST(Helpers, LeadingIntReadsLeadingDigitsOnly) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {{"8", 8},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"-3", -3},
                 {" 7", 7},
                 {"99999999999999999999", 2147483647},
                 {"-99999999999999999999", -2147483647 - 1}};
    for (const auto &c : cases)
        EXPECT_EQ(kvlaunch::leading_int(c.text), c.value) << c.text;
}

// ---------------------------------------------------------------- start-up

TEST(StartUp, InstallRootLayoutAndProductNameFromTheOwnPath) {
    // The end of the path decides the root. ntbin\ntx86 is stripped and sets ntbin_layout; bin or
    // bin\ntx86 is stripped without setting it; D:\tools is kept as it is. So
    // C:\x\bin\y\ntbin\ntx86\korvel.exe gives C:\x\bin\y, with the inner bin untouched. The
    // product name keeps its case and ends at the first dot of the file name, so korvel.1.exe
    // gives korvel.
    struct Case {
        const char *own_path;
        const char *root;
        bool ntbin;
        const char *product;
    } cases[] = {
        {"C:\\Korvel.Inc\\ntbin\\ntx86\\korvel.exe", "C:\\Korvel.Inc", true, "korvel"},
        {"C:\\A\\bin\\Korvel.exe", "C:\\A", false, "Korvel"},
        {"korvel.exe", ".", false, "korvel"},
        {"C:\\x\\bin\\y\\ntbin\\ntx86\\korvel.exe", "C:\\x\\bin\\y", true, "korvel"},
        {"C:\\X\\NTBIN\\NTX86\\TRELLON.EXE", "C:\\X", true, "TRELLON"},
        {"C:\\X\\BIN\\ntx86\\vux.exe", "C:\\X", false, "vux"},
        {"D:\\tools\\korvel.exe", "D:\\tools", false, "korvel"},
        {"C:\\A\\ntbin\\ntx86\\korvel.1.exe", "C:\\A", true, "korvel"},
        {"C:\\A\\ntbin\\ntx86\\", "C:\\A", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.own_path);
        Fake_Platform fake;
        // Has to be set before Started is built, since start-up runs there and reads the path.
        fake.own_path_value = c.own_path;
        Started s(fake);
        EXPECT_EQ(s.l.install_root, c.root);
        EXPECT_EQ(s.l.ntbin_layout, c.ntbin);
        EXPECT_EQ(s.l.product_name, c.product);
    }
}

// Windows NT gives class 0 for both major versions. For the other two ids the major version
// decides: 4 gives class 1 and 3 gives class 2, so win32s with major 4 is classed like windows_95
// with 4.
TEST(StartUp, PlatformClassFromTheSystemVersion) {
    struct Case {
        platform::Platform_Id id;
        int major;
        int expected;
    } cases[] = {
        {platform::Platform_Id::windows_nt, 3, 0}, {platform::Platform_Id::windows_nt, 4, 0},
        {platform::Platform_Id::windows_95, 4, 1}, {platform::Platform_Id::windows_95, 3, 2},
        {platform::Platform_Id::win32s, 3, 2},     {platform::Platform_Id::win32s, 4, 1},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        fake.version.platform = c.id;
        fake.version.major = c.major;
        Started s(fake);
        EXPECT_EQ(s.l.platform_class, c.expected) << static_cast<int>(c.id) << " " << c.major;
    }
}

// Both variables go to the recorded block and to the process environment. The vector comparison
// also fixes their order.
TEST(StartUp, InitialEnvironmentInOrder) {
    Fake_Platform fake;
    Started s(fake);
    EXPECT_EQ(s.l.environment_block,
              (std::vector<std::string>{"KORVEL_INC=C:\\Korvel.Inc", "KORVEL_ARCH=ntx86"}));
    EXPECT_EQ(s.l.architecture, "ntx86");
    EXPECT_EQ(fake.get_env("KORVEL_INC"), "C:\\Korvel.Inc");
    EXPECT_EQ(fake.get_env("KORVEL_ARCH"), "ntx86");
}

// An inherited KORVEL_ARCH is taken over as the architecture, and since the process already has
// it, it is not added to the block.
TEST(StartUp, ArchitectureFromKorvelArchIsNotSetAgain) {
    Fake_Platform fake;
    fake.put_env("KORVEL_ARCH", "alpha");
    Started s(fake);
    EXPECT_EQ(s.l.architecture, "alpha");
    EXPECT_EQ(s.l.environment_block, (std::vector<std::string>{"KORVEL_INC=C:\\Korvel.Inc"}));
}

// KORVEL_WAIT wins over REMOTEADDRESS, which by itself gives "yes". An empty KORVEL_WAIT is kept
// as an empty preference, distinct from no preference.
TEST(StartUp, WaitPreference) {
    struct Case {
        const char *korvel_wait; // nullptr: unset
        const char *remote;
        const char *expected; // nullptr: none
    } cases[] = {
        {nullptr, nullptr, nullptr}, {nullptr, "1.2.3.4", "yes"}, {"no", "1.2.3.4", "no"},
        {"yes", nullptr, "yes"},     {"", nullptr, ""},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        if (c.korvel_wait) fake.put_env("KORVEL_WAIT", c.korvel_wait);
        if (c.remote) fake.put_env("REMOTEADDRESS", c.remote);
        Started s(fake);
        if (c.expected)
            EXPECT_EQ(s.l.wait_preference, std::optional<std::string>(c.expected));
        else
            EXPECT_FALSE(s.l.wait_preference);
    }
}

TEST(StartUp, FrontEndOverridesAreReadOnce) {
    Fake_Platform fake;
    fake.put_env("VEXIL", "C:\\vx");
    fake.put_env("VEXIL_ENABLED", "0");
    fake.put_env("QX_DEBUG", "windbg");
    fake.put_env("CLIENT", "C:\\cl");
    Started s(fake);
    EXPECT_EQ(s.l.vexil, "C:\\vx");
    EXPECT_EQ(s.l.vexil_enabled, "0");
    EXPECT_EQ(s.l.qx_debug, "windbg");
    EXPECT_EQ(s.l.client, "C:\\cl");
    fake.put_env("VEXIL", "C:\\other");
    EXPECT_EQ(s.l.vexil, "C:\\vx");
}

// The text is split at the first equals sign, so HOSTS_FILE=new=x sets HOSTS_FILE to new=x. Class
// 2 leaves the process environment at "old" and keeps the change in the block alone.
TEST(SetEnv, RecordsAndSetsTheProcessEnvironmentExceptUnderWin32s) {
    for (int platform_class : {0, 1, 2}) {
        Fake_Platform fake;
        fake.put_env("HOSTS_FILE", "old");
        Started s(fake);
        // Set after start-up, so that start-up itself runs the same way in the three rounds.
        s.l.platform_class = platform_class;
        kvlaunch::set_env(s.l, "HOSTS_FILE=new=x");
        EXPECT_EQ(s.l.environment_block.back(), "HOSTS_FILE=new=x");
        EXPECT_EQ(fake.get_env("HOSTS_FILE"), platform_class == 2 ? "old" : "new=x")
            << platform_class;
    }
}

} // namespace
