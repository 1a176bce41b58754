// envsetup: the pieces of a run (mode, install root, release numbers, path
// text) and whole runs against the in-memory platform, with the Windows
// examples as they stand.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "envsetup/environment_setup.h"
#include "platform/fake/fake_platform.h"

namespace {

using platform::Fake_Platform;
using platform::Message_Answer;
using platform::Message_Buttons;
using platform::Platform_Id;
using platform::Registry_Type;
using platform::Registry_Value;

// ------------------------------------------------------------------ pieces

TEST(ModeFlags, FromThePathAndTheFirstArgument) {
    // The path decides removal and the first argument decides heatrix, independently of each
    // other, so the envremove row with -Heatrix expects both. The whole path is searched: a
    // directory named envremove turns removal on even for envsetup.exe. The argument must match in
    // full, ignoring case, so -heatrix2 does not count, and neither does -heatrix in second place.
    struct Case {
        const char *path;
        std::vector<std::string> args;
        bool removal, heatrix;
    } const cases[] = {
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {}, false, false},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envremove.exe", {}, true, false},
        {"C:\\KORVEL.INC\\NTBIN\\NTX86\\ENVREMOVE.EXE", {}, true, false},
        // Only the two spellings count.
        {"c:\\korvel.inc\\ntbin\\ntx86\\EnvRemove.exe", {}, false, false},
        {"c:\\envremove\\ntbin\\ntx86\\envsetup.exe", {}, true, false},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {"-heatrix"}, false, true},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {"-HEATRIX"}, false, true},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envremove.exe", {"-Heatrix", "x"}, true, true},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {"-heatrix2"}, false, false},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {"x", "-heatrix"}, false, false},
        {"c:\\korvel.inc\\ntbin\\ntx86\\envsetup.exe", {""}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const envsetup::Mode_Flags mode = envsetup::mode_flags(c.path, c.args);
        EXPECT_EQ(mode.removal, c.removal);
        EXPECT_EQ(mode.heatrix, c.heatrix);
        // korvel has no column of its own: it is expected to be the opposite of heatrix in each
        // row, whatever removal is.
        EXPECT_EQ(mode.korvel, !c.heatrix);
    }
}

// The root is the text in front of the first ntbin, less one separator at its end. In
// c:\a\ntbin\b\ntbin\envsetup.exe the first ntbin wins and gives c:\a. No separator is required in
// front of ntbin, which is why /opt/korvelntbin gives /opt/korvel.
TEST(InstallRoot, CutBeforeTheFirstNtbin) {
    struct Case {
        const char *path;
        char separator;
        // Whether the root found is lower-cased. It affects the result and not the search, which
        // ignores case either way.
        bool lower;
        // No value both when the path has no ntbin and when nothing is left in front of it, as in
        // \ntbin\ntx86\envsetup.exe, where cutting the separator leaves an empty text. An empty
        // root is thus never expected as a result.
        std::optional<std::string> root;
    } const cases[] = {
        {"c:\\Korvel.Inc\\ntbin\\ntx86\\envsetup.exe", '\\', true, "c:\\korvel.inc"},
        {"C:\\KORVEL.INC\\NTBIN\\NTX86\\ENVSETUP.EXE", '\\', true, "c:\\korvel.inc"},
        {"c:\\a\\ntbin\\b\\ntbin\\envsetup.exe", '\\', true, "c:\\a"},
        {"c:\\korvel.inc\\bin\\envsetup.exe", '\\', true, std::nullopt},
        {"ntbin\\ntx86\\envsetup.exe", '\\', true, std::nullopt},
        {"\\ntbin\\ntx86\\envsetup.exe", '\\', true, std::nullopt},
        {"", '\\', true, std::nullopt},
        // Where file names keep their case the root keeps it too; ntbin is
        // still found whatever its case.
        {"/opt/Korvel.Inc/ntbin/ntx86/envsetup", '/', false, "/opt/Korvel.Inc"},
        {"/opt/Korvel.Inc/NTBIN/ntx86/envsetup", '/', false, "/opt/Korvel.Inc"},
        {"/opt/Korvel/ntbin/ntx86/envsetup", '/', true, "/opt/korvel"},
        {"/ntbin/ntx86/envsetup", '/', false, std::nullopt},
        // Only the separator in front of ntbin goes.
        {"/opt/korvelntbin/envsetup", '/', false, "/opt/korvel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(envsetup::install_root(c.path, c.separator, c.lower), c.root);
    }
}

// Digits are gathered from the whole name, also from in front of heatrix, and other characters are
// skipped. v3_heatrix_1.5 gives 3, 1, dot, 5 and so 31.5; heatrix2.0.1 loses its second dot and
// gives 2.01. A name without digits counts as 0, with or without dots.
TEST(ReleaseNumber, DigitsWithOnlyTheFirstDot) {
    struct Case {
        const char *name;
        double number;
    } const cases[] = {
        {"heatrix1.2", 1.2},      {"heatrix2.0", 2.0}, {"heatrix", 0.0},
        {"heatrix2.0.1", 2.01},   {"heatrix.5", 0.5},  {"heatrix10", 10.0},
        {"1heatrix2.3x4", 12.34}, {"heatrix.", 0.0},   {"heatrix..", 0.0},
        {"v3_heatrix_1.5", 31.5}, {"heatrix007", 7.0}, {"", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This comparison allows a few units in the last place, so the check does not depend on
        // how the fraction is rounded.
        EXPECT_DOUBLE_EQ(envsetup::release_number(c.name), c.number);
    }
    // A huge digit string does not overflow anything.
    EXPECT_TRUE(std::isinf(envsetup::release_number("heatrix" + std::string(500, '9'))));
}

// The result is an index into the names, compared by release number and not as text: of heatrix9,
// heatrix10 and heatrix9.99 the second wins with 10, though as text 9.99 would come last. 2.0,
// 2.00 and 02 are all 2, so the first of them stays. The caller's order of names therefore decides
// ties.
TEST(BestRelease, StrictlyGreaterWinsTiesKeepTheEarlier) {
    struct Case {
        std::vector<std::string> names;
        std::size_t best;
    } const cases[] = {
        {{"heatrix1.2", "heatrix2.0"}, 1},
        {{"heatrix2.0", "heatrix1.2"}, 0},
        {{"heatrix2.0", "heatrix2.00", "heatrix02"}, 0},
        {{"heatrix", "heatrix_old"}, 0},
        {{"heatrix", "heatrix0", "heatrix0.0"}, 0},
        {{"heatrix", "heatrix0.1"}, 1},
        {{"heatrix9", "heatrix10", "heatrix9.99"}, 1},
        {{"only"}, 0},
    };
    // The first name labels a failure, so a new row needs at least one name.
    for (const Case &c : cases)
        EXPECT_EQ(envsetup::best_release(c.names), c.best) << c.names[0];
}

// Elements are compared whole and exactly, so neither xx nor x with a space in front of it matches
// x. Each matching element goes, not just the first, and empty elements go with them even if
// nothing matches: ;;a;;b;; without zzz becomes a;b.
TEST(PathText, RemoveSplitsDropsAndJoins) {
    struct Case {
        const char *path, *directory, *result;
    } const cases[] = {
        {"c:\\bin;;c:\\korvel.inc\\ntbin\\ntx86;d:\\tools", "c:\\korvel.inc\\ntbin\\ntx86",
         "c:\\bin;d:\\tools"},
        // Compared with case.
        {"c:\\bin;C:\\Korvel.Inc\\ntbin\\ntx86", "c:\\korvel.inc\\ntbin\\ntx86",
         "c:\\bin;C:\\Korvel.Inc\\ntbin\\ntx86"},
        {"c:\\korvel.inc\\ntbin\\ntx86", "c:\\korvel.inc\\ntbin\\ntx86", ""},
        {"x;x;y;x", "x", "y"},
        {";;a;;b;;", "zzz", "a;b"},
        {"", "x", ""},
        {";", "x", ""},
        {"a;xx;x", "x", "a;xx"},
        {"a; x", "x", "a; x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(envsetup::remove_directory(c.path, c.directory), c.result) << c.path;
}

// A semicolon is added unless the path is empty or already ends in one. Existing text is left as
// it is, so a;; becomes a;;d and keeps its empty element; cleaning up is left to remove_directory.
TEST(PathText, AppendWithOneSemicolon) {
    struct Case {
        const char *path, *result;
    } const cases[] = {
        {"", "d"}, {"a", "a;d"}, {"a;", "a;d"}, {"a;;", "a;;d"}, {";", ";d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(envsetup::append_directory(c.path, "d"), c.result) << c.path;
}

// ------------------------------------------------------------------ whole runs

const char setup_path[] = "c:\\Korvel.Inc\\ntbin\\ntx86\\envsetup.exe";
// Same directory as setup_path, so both give the same root and the program name alone switches the
// run to removal.
const char remove_path[] = "c:\\Korvel.Inc\\ntbin\\ntx86\\envremove.exe";
// Written in lower case because the tests index the fake's registry with this very text and expect
// it back in the list of flushed keys.
const char environment_key[] = "hkcu\\environment";

// Last message of a run that was answered Yes and went well; it goes with exit status 0.
const char success[] = "Your environment has been successfully modified.";
// Last message of a run that was answered Yes and failed on the way. It follows the message that
// names the failure and goes with exit status 1.
const char not_modified[] = "Your environment has not been properly modified.";

// Fixture for whole runs: one fake platform for each test, with helpers that read and fill its
// environment key. Tests that go through a table of failures or limits build a new Fake_Platform
// for each row instead and call envsetup::run directly, so the checks in run() below do not apply
// to them.
struct Run : ::testing::Test {
    Fake_Platform fake;

    // Starts each test as a set-up run with an empty environment key; a removal test replaces
    // own_path_value.
    void SetUp() override {
        fake.own_path_value = setup_path;
        // The subscript is there for its side effect: it creates the key without values, so that
        // the key exists when the run opens it.
        fake.registry[environment_key];
    }
    // A reference to the live values, so what a test stores here is what the run reads and
    // changes.
    std::vector<Registry_Value> &values() { return fake.registry[environment_key].values; }
    // Appends without looking for an existing value of that name, so a second call with the same
    // name adds a second value. The order of the calls is the order that tests with indexes rely
    // on.
    void set(const std::string &name, Registry_Type type, const std::string &data) {
        values().push_back(Registry_Value{name, type, data});
    }
    // Finds a value by name, ignoring case, and gives nullptr when there is none, which is how the
    // removal tests check that a variable is gone. The pointer leads into the live list: look the
    // value up again after a run or after set().
    const Registry_Value *value(const std::string &name) {
        for (const Registry_Value &v : values())
            if (platform::fake_lower(v.name) == platform::fake_lower(name)) return &v;
        return nullptr;
    }
    // The box texts in the order shown. Comparing the whole list also proves that no further box
    // appeared.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const auto &box : fake.shown)
            all.push_back(box.text);
        return all;
    }
    // Runs envsetup on the fixture's platform and checks what holds for each run, whatever its
    // outcome. The list of shown boxes is not cleared here, so a test that runs twice and looks at
    // texts by position must clear it in between.
    int run(std::vector<std::string> args = {}) {
        const int status = envsetup::run(fake, args);
        // Every box has the same caption and no icon; only the question has
        // Yes and No.
        for (const auto &box : fake.shown) {
            EXPECT_EQ(box.caption, "Korvel Inc. Environment");
            EXPECT_EQ(box.icon, platform::Message_Icon::none);
            // The question is known by its text and not by its place.
            const bool question = box.text.find("Modify environment?") != std::string::npos;
            EXPECT_EQ(box.buttons, question ? Message_Buttons::yes_no : Message_Buttons::ok);
        }
        // Checked after the run whatever its status, so an early end must close the key as well.
        EXPECT_TRUE(fake.open_keys.empty()) << "a key was left open";
        return status;
    }
};

// The expected question of a set-up run. The variable is passed as a whole NAME=value text; the
// directory is the one appended to PATH.
std::string setup_question(const std::string &variable, const std::string &directory) {
    return "The following modifications will be made to your environment:\n\n" + variable +
           "\nPATH appended with " + directory + "\n\nModify environment?";
}

// The expected question of a removal run. It takes the same two arguments as setup_question but
// has its own wording, so the texts also show which mode the run was in.
std::string removal_question(const std::string &variable, const std::string &directory) {
    return "The following items will be removed from your environment:\n\n" + variable +
           "\nPATH directories " + directory + "\n\nModify environment?";
}

// The plain case from start to end. There is no KORVEL_INC value yet, hence no old directory to
// take out, and c:\bin simply gets the new directory after a semicolon. The mixed-case root of
// setup_path must show up in lower case in the question as well as in both values.
TEST_F(Run, SetUpWritesTheLowerCaseRootAndAppendsTheProgramDirectory) {
    // One answer is enough for the run: the second box has just an OK button.
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text, "c:\\bin");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{setup_question("KORVEL_INC=c:\\korvel.inc",
                                                                "c:\\korvel.inc\\ntbin\\ntx86"),
                                                 success}));
    ASSERT_NE(value("KORVEL_INC"), nullptr);
    EXPECT_EQ(value("KORVEL_INC")->data, "c:\\korvel.inc");
    EXPECT_EQ(value("KORVEL_INC")->type, Registry_Type::text);
    EXPECT_EQ(value("Path")->data, "c:\\bin;c:\\korvel.inc\\ntbin\\ntx86");
    EXPECT_EQ(value("Path")->type, Registry_Type::expandable_text);
    // The whole list is compared here and in the next check, so the key must be flushed exactly
    // once and the change announced exactly once.
    EXPECT_EQ(fake.flushed, std::vector<std::string>{environment_key});
    EXPECT_EQ(fake.broadcasts, std::vector<std::string>{"Environment"});
}

// The old KORVEL_INC value leads to the directory to take out, c:\korvel.inc\ntbin\ntx86.
// Splitting also drops the empty element, and the directory is then appended again, so it moves
// from the middle to the end instead of appearing twice. Values found under another spelling are
// updated in place and keep that spelling.
TEST_F(Run, RepeatedSetUpLeavesOneCopyAndKeepsTheValueNames) {
    fake.answers = {Message_Answer::yes};
    set("PATH", Registry_Type::text, "c:\\bin;;c:\\korvel.inc\\ntbin\\ntx86;d:\\tools");
    set("korvel_inc", Registry_Type::text, "c:\\korvel.inc");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(values().size(), 2u);
    EXPECT_EQ(values()[0].name, "PATH");
    EXPECT_EQ(values()[0].data, "c:\\bin;d:\\tools;c:\\korvel.inc\\ntbin\\ntx86");
    // The path is written back as expandable text although it was stored as plain text.
    EXPECT_EQ(values()[0].type, Registry_Type::expandable_text);
    EXPECT_EQ(values()[1].name, "korvel_inc");
    EXPECT_EQ(values()[1].data, "c:\\korvel.inc");
}

// The directory to drop comes from the old KORVEL_INC value and not from the new root: d:\old
// gives d:\old\ntbin\ntx86. The old variable must therefore be read before it is overwritten, or
// the old directory would stay in the path.
TEST_F(Run, SetUpFromAnotherRootReplacesTheOldDirectory) {
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text, "d:\\old\\ntbin\\ntx86;c:\\bin");
    set("KORVEL_INC", Registry_Type::text, "d:\\old");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(value("Path")->data, "c:\\bin;c:\\korvel.inc\\ntbin\\ntx86");
    EXPECT_EQ(value("KORVEL_INC")->data, "c:\\korvel.inc");
}

// Removal deletes the variable as a whole but rewrites the path without the one directory,
// dropping empty elements on the way. Values that do not belong to envsetup stay.
TEST_F(Run, RemovalTakesTheRootAndItsDirectoryOut) {
    fake.own_path_value = remove_path;
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text, "c:\\bin;;c:\\korvel.inc\\ntbin\\ntx86;d:\\tools");
    set("KORVEL_INC", Registry_Type::text, "c:\\korvel.inc");
    set("OTHER", Registry_Type::text, "kept");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{removal_question("KORVEL_INC=c:\\korvel.inc",
                                                                  "c:\\korvel.inc\\ntbin\\ntx86"),
                                                 success}));
    EXPECT_EQ(value("KORVEL_INC"), nullptr);
    EXPECT_EQ(value("Path")->data, "c:\\bin;d:\\tools");
    EXPECT_EQ(value("OTHER")->data, "kept");
    EXPECT_EQ(fake.broadcasts, std::vector<std::string>{"Environment"});
}

// The directory built from the old root is c:\korvel.inc\ntbin\ntx86, and elements are compared
// with case, so the spelling C:\Korvel.Inc is not taken out. The run still counts as a success.
TEST_F(Run, RemovalKeepsAnElementThatDiffersOnlyInCase) {
    fake.own_path_value = remove_path;
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text, "C:\\Korvel.Inc\\ntbin\\ntx86;c:\\bin");
    set("KORVEL_INC", Registry_Type::text, "c:\\korvel.inc");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(value("Path")->data, "C:\\Korvel.Inc\\ntbin\\ntx86;c:\\bin");
}

// Without a KORVEL_INC value there is no directory to remove and the path is not split at all, so
// even its empty element survives.
TEST_F(Run, RemovalWithoutAnOldRootWritesThePathUnchanged) {
    fake.own_path_value = remove_path;
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::text, "c:\\bin;;d:\\tools");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(value("Path")->data, "c:\\bin;;d:\\tools");
    // The text is unchanged, so the new type is what shows that the value was written.
    EXPECT_EQ(value("Path")->type, Registry_Type::expandable_text);
}

// Appending to a missing path gives the directory alone, without a semicolon in front.
TEST_F(Run, WithoutAPathValueANewValueNamedPathHoldsOnlyTheDirectory) {
    fake.answers = {Message_Answer::yes};
    set("TEMP", Registry_Type::expandable_text, "%USERPROFILE%\\temp");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(values().size(), 3u);
    // New values go to the end of the list and the variable is written before the path: TEMP is 0,
    // KORVEL_INC is 1 and Path is 2.
    EXPECT_EQ(values()[2].name, "Path");
    EXPECT_EQ(values()[2].data, "c:\\korvel.inc\\ntbin\\ntx86");
    EXPECT_EQ(values()[2].type, Registry_Type::expandable_text);
}

// Both modes are tried on values that a Yes would change: the path has an empty element and the
// old directory in it. No counts as a normal end, with status 0.
TEST_F(Run, AnsweringNoChangesNothingAndShowsNoFurtherMessage) {
    for (const char *path : {setup_path, remove_path}) {
        Fake_Platform &f = fake;
        // Both rounds share the fixture's platform, so the first round's box must go before the
        // count below.
        f.shown.clear();
        f.own_path_value = path;
        values() = {
            {"Path", Registry_Type::expandable_text, "c:\\bin;;c:\\korvel.inc\\ntbin\\ntx86"},
            {"KORVEL_INC", Registry_Type::text, "c:\\korvel.inc"}};
        // A copy and not a reference, since the run works on the list itself.
        const std::vector<Registry_Value> before = values();
        f.answers = {Message_Answer::no};
        EXPECT_EQ(run(), 0);
        // The question and nothing after it.
        EXPECT_EQ(f.shown.size(), 1u);
        ASSERT_EQ(values().size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(values()[i].name, before[i].name);
            EXPECT_EQ(values()[i].data, before[i].data);
            EXPECT_EQ(values()[i].type, before[i].type);
        }
        EXPECT_TRUE(f.flushed.empty());
        EXPECT_TRUE(f.broadcasts.empty());
    }
}

// With -heatrix the variable is the chosen directory plus \ntx86, and the path gets that plus
// \bin. Names are found whatever their case and ntbin does not count. 2.0 beats 1.2, which gives
// c:\korvel.inc\heatrix2.0\ntx86.
TEST_F(Run, HeatrixChoosesTheHighestReleaseDirectory) {
    fake.add_dir("c:\\Korvel.Inc\\Heatrix1.2");
    fake.add_dir("c:\\Korvel.Inc\\heatrix2.0");
    fake.add_dir("c:\\Korvel.Inc\\ntbin");
    // Its name would give release 9.0 and win over 2.0 if files were counted.
    fake.add_file("c:\\Korvel.Inc\\heatrix9.0.zip"); // a file, not a directory
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text, "c:\\bin");
    EXPECT_EQ(run({"-heatrix"}), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           setup_question("HEATRIX_ROOT=c:\\korvel.inc\\heatrix2.0\\ntx86",
                                          "c:\\korvel.inc\\heatrix2.0\\ntx86\\bin"),
                           success}));
    EXPECT_EQ(value("HEATRIX_ROOT")->data, "c:\\korvel.inc\\heatrix2.0\\ntx86");
    EXPECT_EQ(value("Path")->data, "c:\\bin;c:\\korvel.inc\\heatrix2.0\\ntx86\\bin");
    // A heatrix run leaves the KORVEL_INC variable alone.
    EXPECT_EQ(value("KORVEL_INC"), nullptr);
}

// Neither name has a digit, so both count as release 0 and the tie keeps the earlier one, heatrix.
TEST_F(Run, HeatrixNamesAreLowerCasedAndTheFirstWinsWithoutANumber) {
    fake.add_dir("c:\\Korvel.Inc\\HEATRIX");
    fake.add_dir("c:\\Korvel.Inc\\Heatrix_Old");
    fake.answers = {Message_Answer::yes};
    EXPECT_EQ(run({"-heatrix"}), 0);
    EXPECT_EQ(value("HEATRIX_ROOT")->data, "c:\\korvel.inc\\heatrix\\ntx86");
}

// Two runs on the same registry: a new set-up over an older release, then the removal of what it
// wrote. In both the old directory is the old HEATRIX_ROOT value plus \bin, and the KORVEL_INC
// variable with its own path directory must come through untouched.
TEST_F(Run, HeatrixRemovalAndRepeatedSetUpUseTheOldHeatrixRoot) {
    fake.add_dir("c:\\Korvel.Inc\\heatrix2.0");
    fake.answers = {Message_Answer::yes};
    set("Path", Registry_Type::expandable_text,
        "c:\\korvel.inc\\heatrix1.2\\ntx86\\bin;c:\\korvel.inc\\ntbin\\ntx86");
    set("HEATRIX_ROOT", Registry_Type::text, "c:\\korvel.inc\\heatrix1.2\\ntx86");
    set("KORVEL_INC", Registry_Type::text, "c:\\korvel.inc");
    EXPECT_EQ(run({"-heatrix"}), 0);
    // heatrix1.2 is taken out at the front and heatrix2.0 is added at the end, so the ntbin
    // directory moves to first place.
    EXPECT_EQ(value("Path")->data,
              "c:\\korvel.inc\\ntbin\\ntx86;c:\\korvel.inc\\heatrix2.0\\ntx86\\bin");
    EXPECT_EQ(value("HEATRIX_ROOT")->data, "c:\\korvel.inc\\heatrix2.0\\ntx86");

    // Without this, texts()[0] below would still be the question of the first run.
    fake.shown.clear();
    fake.own_path_value = remove_path;
    fake.answers = {Message_Answer::yes};
    EXPECT_EQ(run({"-HEATRIX"}), 0);
    EXPECT_EQ(texts()[0], removal_question("HEATRIX_ROOT=c:\\korvel.inc\\heatrix2.0\\ntx86",
                                           "c:\\korvel.inc\\heatrix2.0\\ntx86\\bin"));
    EXPECT_EQ(value("HEATRIX_ROOT"), nullptr);
    EXPECT_EQ(value("KORVEL_INC")->data, "c:\\korvel.inc");
    EXPECT_EQ(value("Path")->data, "c:\\korvel.inc\\ntbin\\ntx86");
}

// These failures come before the question: one box, status 1, and the registry is neither changed
// nor announced. A root that cannot be listed gives the same message as one without a heatrix
// directory.
TEST_F(Run, StartFailuresEndAtOnceWithTheirMessage) {
    struct Case {
        const char *what;
        const char *own_path;
        std::vector<std::string> args;
        // A plain function pointer, so the lambdas in the rows cannot capture anything and get the
        // platform as their argument.
        void (*prepare)(Fake_Platform &);
        const char *message;
    } const cases[] = {
        {"no ntbin",
         "c:\\korvel.inc\\bin\\envsetup.exe",
         {},
         [](Fake_Platform &) {},
         "Unable to find KORVELINC directory."},
        {"no heatrix directory",
         setup_path,
         {"-heatrix"},
         [](Fake_Platform &f) { f.add_dir("c:\\korvel.inc\\ntbin"); },
         "Unable to find Heatrix directory."},
        {"root cannot be listed",
         setup_path,
         {"-heatrix"},
         [](Fake_Platform &f) {
             // The directory does exist; it is the failing listing below that must lead to the
             // message.
             f.add_dir("c:\\korvel.inc\\heatrix2.0");
             f.unlistable.insert("c:\\korvel.inc");
         },
         "Unable to find Heatrix directory."},
        {"more heatrix directories than the limit",
         setup_path,
         {"-heatrix"},
         [](Fake_Platform &f) {
             // 0 to 127 makes 128 directories, one more than the limit.
             for (int i = 0; i < 128; ++i)
                 f.add_dir("c:\\korvel.inc\\heatrix" + std::to_string(i));
         },
         "There are more than 127 Heatrix directories in c:\\korvel.inc."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = c.own_path;
        f.registry[environment_key];
        c.prepare(f);
        // A Yes is ready although no question is expected. If one did appear, the run would go on
        // and the count of boxes below would catch it.
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, c.args), 1);
        ASSERT_EQ(f.shown.size(), 1u);
        EXPECT_EQ(f.shown[0].text, c.message);
        EXPECT_TRUE(f.registry[environment_key].values.empty());
        EXPECT_TRUE(f.broadcasts.empty());
    }
}

// The other side of the limit: 1 to 127 makes 127 directories. The highest number must win among
// them, where an order by text would put heatrix99 last.
TEST_F(Run, ExactlyTheLimitOfHeatrixDirectoriesIsAccepted) {
    for (int i = 1; i <= 127; ++i)
        fake.add_dir("c:\\korvel.inc\\heatrix" + std::to_string(i));
    fake.answers = {Message_Answer::yes};
    EXPECT_EQ(run({"-heatrix"}), 0);
    EXPECT_EQ(value("HEATRIX_ROOT")->data, "c:\\korvel.inc\\heatrix127\\ntx86");
}

// On a platform other than Windows NT the run ends with one OK box and status 1. Set-up spells out
// the lines to add, with the same variable and directory it would have written itself; removal
// gives just the first sentence, with or without -heatrix.
TEST_F(Run, OtherSystemsGetTheLinesForAutoexecAndNothingChanges) {
    struct Case {
        Platform_Id platform;
        const char *own_path;
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {Platform_Id::windows_95,
         setup_path,
         {},
         "This utility requires Windows NT.  To modify your Windows 95 environment,\nyou will "
         "have to add the following lines to your AUTOEXEC.BAT file:\n\nset "
         "KORVEL_INC=c:\\korvel.inc\nset PATH=%PATH%;c:\\korvel.inc\\ntbin\\ntx86\n"},
        {Platform_Id::win32s,
         setup_path,
         {"-heatrix"},
         "This utility requires Windows NT.  To modify your Windows 95 environment,\nyou will "
         "have to add the following lines to your AUTOEXEC.BAT file:\n\nset "
         "HEATRIX_ROOT=c:\\korvel.inc\\heatrix2.0\\ntx86\nset "
         "PATH=%PATH%;c:\\korvel.inc\\heatrix2.0\\ntx86\\bin\n"},
        {Platform_Id::windows_95, remove_path, {}, "This utility requires Windows NT."},
        {Platform_Id::other, remove_path, {"-heatrix"}, "This utility requires Windows NT."},
    };
    for (const Case &c : cases) {
        Fake_Platform f;
        f.own_path_value = c.own_path;
        f.version.platform = c.platform;
        // Needed by the rows with -heatrix, whose message names the chosen directory; the others
        // are not affected by it.
        f.add_dir("c:\\korvel.inc\\heatrix2.0");
        f.registry[environment_key];
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, c.args), 1);
        ASSERT_EQ(f.shown.size(), 1u);
        EXPECT_EQ(f.shown[0].text, c.message);
        EXPECT_EQ(f.shown[0].buttons, Message_Buttons::ok);
        EXPECT_TRUE(f.registry[environment_key].values.empty());
        EXPECT_TRUE(f.open_keys.empty() && f.flushed.empty() && f.broadcasts.empty());
    }
}

// A registry failure shows its message, then the summary, leaves the values
// as they were and ends with 1.
struct Failure_Case {
    // Names the row in the output when a check fails.
    const char *what;
    const char *own_path;
    std::vector<std::string> args;
    // Switches on the failure of the row. It gets the key, which holds the failure flags, and the
    // platform. Names put into fail_set and fail_delete are in lower case.
    void (*prepare)(Fake_Platform::Key &, Fake_Platform &);
    // The boxes after the question, in order: the cause first, then the summary.
    std::vector<std::string> messages;
};

// Each failure comes after a Yes and must leave the three values as they were. This matters most
// where the path cannot be set: the variable has been changed by then, from c:\old to
// c:\korvel.inc on set-up, and must get its old text and type back.
TEST_F(Run, RegistryFailuresLeaveTheOldValuesAndSaySo) {
    const std::string long_path(8192, 'p');
    const Failure_Case cases[] = {
        {"key cannot be opened",
         setup_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_open = true; },
         {"Unable to open your registry.", not_modified}},
        {"values cannot be read",
         setup_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_values = true; },
         {"Unable to open your registry.", not_modified}},
        {"install root cannot be set",
         setup_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_set.insert("korvel_inc"); },
         {"Unable to set the KORVEL_INC environment variable.", not_modified}},
        {"heatrix root cannot be set",
         setup_path,
         {"-heatrix"},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_set.insert("heatrix_root"); },
         {"Unable to set the HEATRIX_ROOT environment variable.", not_modified}},
        {"path cannot be set: the install root is put back",
         setup_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_set.insert("path"); },
         {"Unable to set your PATH environment variable.", not_modified}},
        {"removal: path cannot be set, the install root is put back",
         remove_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_set.insert("path"); },
         {"Unable to set your PATH environment variable.", not_modified}},
        {"removal: the install root cannot be deleted",
         remove_path,
         {},
         [](Fake_Platform::Key &k, Fake_Platform &) { k.fail_delete.insert("korvel_inc"); },
         {"Unable to remove the KORVEL_INC environment variable.", not_modified}},
    };
    for (const Failure_Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = c.own_path;
        // Lets the -heatrix row get past the search for a directory and as far as the registry.
        f.add_dir("c:\\korvel.inc\\heatrix2.0");
        Fake_Platform::Key &key = f.registry[environment_key];
        // The path holds an empty element and the old directories of both variables, so a path
        // written by mistake in either mode would differ from this one.
        key.values = {{"Path", Registry_Type::expandable_text,
                       "c:\\bin;;c:\\old\\ntbin\\ntx86;c:\\korvel.inc\\heatrix1.0\\ntx86\\bin"},
                      {"KORVEL_INC", Registry_Type::text, "c:\\old"},
                      {"HEATRIX_ROOT", Registry_Type::text, "c:\\korvel.inc\\heatrix1.0\\ntx86"}};
        // Copied before the failure is prepared and before the run, to compare with afterwards.
        const std::vector<Registry_Value> before = key.values;
        c.prepare(key, f);
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, c.args), 1);
        std::vector<std::string> shown;
        // Starts at 1 to leave out the question, which is not part of the row's messages.
        for (std::size_t i = 1; i < f.shown.size(); ++i)
            shown.push_back(f.shown[i].text);
        EXPECT_EQ(shown, c.messages);
        const std::vector<Registry_Value> &after = f.registry[environment_key].values;
        ASSERT_EQ(after.size(), before.size());
        // Values are looked for by content and not by index, because one that was deleted and
        // written again need not be in its old place. Together with the equal count this shows
        // that nothing was lost, added or altered.
        for (const Registry_Value &old : before) {
            bool found = false;
            for (const Registry_Value &now : after)
                if (now.name == old.name && now.data == old.data && now.type == old.type)
                    found = true;
            EXPECT_TRUE(found) << old.name << " changed";
        }
        EXPECT_TRUE(f.open_keys.empty());
    }
}

// After a good change a failed flush or announcement still ends the run with status 1 and the
// summary. One cause is named: with both failing it is the flush, and after a failed path it is
// the path alone.
TEST_F(Run, FlushOrBroadcastFailureIsNamedAfterAGoodChange) {
    const char flush_message[] = "Unable to save your registry.";
    const char broadcast_message[] = "New sessions may not see the change of your environment.";
    struct Case {
        const char *what;
        // Which steps of the run fail; fail_path stands for the change itself and the other two
        // for the steps after it.
        bool fail_flush, fail_broadcast, fail_path;
        std::vector<std::string> messages;
    } const cases[] = {
        {"flush", true, false, false, {flush_message, not_modified}},
        {"notification", false, true, false, {broadcast_message, not_modified}},
        {"both", true, true, false, {flush_message, not_modified}},
        // After a failed change only that change's message is shown.
        {"path and notification",
         false,
         true,
         true,
         {"Unable to set your PATH environment variable.", not_modified}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = setup_path;
        Fake_Platform::Key &key = f.registry[environment_key];
        key.fail_flush = c.fail_flush;
        f.fail_broadcast = c.fail_broadcast;
        if (c.fail_path) key.fail_set.insert("path");
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, {}), 1);
        std::vector<std::string> shown;
        for (std::size_t i = 1; i < f.shown.size(); ++i)
            shown.push_back(f.shown[i].text);
        // The whole list is compared, so a second cause in the row where both fail would be
        // noticed.
        EXPECT_EQ(shown, c.messages);
        // The notification is still sent, so that it reflects the key.
        EXPECT_EQ(f.broadcasts, std::vector<std::string>{"Environment"});
    }
}

// The second row is one character too long by design: 8191 - 25 = 8166 characters, one semicolon
// and the 25 characters of c:\korvel.inc\ntbin\ntx86 make 8192. The first row is too long as it
// stands, and the third has an old root of 260 characters.
TEST_F(Run, LimitsGiveAClearMessageAndChangeNothing) {
    struct Case {
        const char *what;
        const char *own_path;
        // Both the starting content and the content expected after the run.
        std::vector<Registry_Value> values;
        std::string message;
    } const cases[] = {
        {"path text over 8191 characters",
         setup_path,
         {{"Path", Registry_Type::expandable_text, std::string(8192, 'p')}},
         "Your PATH environment variable is longer than 8191 characters."},
        {"path text that would grow over 8191 characters",
         setup_path,
         {{"Path", Registry_Type::expandable_text, std::string(8191 - 25, 'p')}},
         "Your PATH environment variable would be longer than 8191 characters."},
        {"old install root over 259 characters",
         remove_path,
         {{"KORVEL_INC", Registry_Type::text, std::string(260, 'k')}},
         "Your KORVEL_INC environment variable is longer than 259 characters."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = c.own_path;
        f.registry[environment_key].values = c.values;
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, {}), 1);
        // The question, the limit and the summary: these limits are reported after the Yes, unlike
        // the limit on a new value in the next test.
        ASSERT_EQ(f.shown.size(), 3u);
        EXPECT_EQ(f.shown[1].text, c.message);
        EXPECT_EQ(f.shown[2].text, not_modified);
        const auto &after = f.registry[environment_key].values;
        // The equal count also shows that no KORVEL_INC value is left behind in the rows that
        // started without one.
        ASSERT_EQ(after.size(), c.values.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].data, c.values[i].data);
    }
}

// A variable that would be too long to write is found before the question, so there is one OK box,
// no summary and no flush or announcement.
TEST_F(Run, ANewValueOverTheLimitIsRefusedBeforeAsking) {
    const std::string long_root = "c:\\" + std::string(257, 'r'); // 260 characters
    const std::string long_heatrix = "heatrix" + std::string(240, 'h') + "2.0";
    struct Case {
        const char *what;
        std::string own_path;
        std::vector<std::string> args;
        // Empty in the row that needs no such directory; the loop then adds none.
        std::string heatrix_dir;
        std::string message;
    } const cases[] = {
        {"install root",
         long_root + "\\ntbin\\ntx86\\envsetup.exe",
         {},
         "",
         "The KORVEL_INC value " + long_root + " is longer than 259 characters."},
        {"heatrix root",
         setup_path,
         {"-heatrix"},
         "c:\\korvel.inc\\" + long_heatrix,
         "The HEATRIX_ROOT value c:\\korvel.inc\\" + long_heatrix +
             "\\ntx86 is longer than 259 characters."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = c.own_path;
        if (!c.heatrix_dir.empty()) f.add_dir(c.heatrix_dir);
        const std::vector<Registry_Value> before = {
            {"Path", Registry_Type::expandable_text, "c:\\bin"}};
        f.registry[environment_key].values = before;
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, c.args), 1);
        ASSERT_EQ(f.shown.size(), 1u);
        EXPECT_EQ(f.shown[0].text, c.message);
        EXPECT_EQ(f.shown[0].buttons, Message_Buttons::ok);
        ASSERT_EQ(f.registry[environment_key].values.size(), 1u);
        EXPECT_EQ(f.registry[environment_key].values[0].data, "c:\\bin");
        EXPECT_TRUE(f.flushed.empty() && f.broadcasts.empty());
    }

    // Removal writes no value, so a long root does not stop it.
    Fake_Platform f;
    // The same root of 260 characters that was refused above, now with the removing program.
    f.own_path_value = long_root + "\\ntbin\\ntx86\\envremove.exe";
    f.registry[environment_key].values = {
        {"Path", Registry_Type::expandable_text, "c:\\bin;;d:\\tools"}};
    f.answers = {Message_Answer::yes};
    EXPECT_EQ(envsetup::run(f, {}), 0);
    // The question and the success message; no limit is reported.
    ASSERT_EQ(f.shown.size(), 2u);
    EXPECT_EQ(f.shown[1].text, success);
}

// Two rules explain most rows. With an old root the path is split and its empty elements are
// dropped, so ;;; becomes empty and then holds just the new directory. Without one the text is
// kept, so a lone semicolon stays and the directory follows it directly. An old root that is
// present but empty still counts as one, and its directory is \ntbin\ntx86.
TEST_F(Run, OddRegistryContentsGiveTheRuleResults) {
    struct Case {
        const char *what;
        const char *own_path;
        std::vector<Registry_Value> values;
        // nullptr stands for the long text of the last row, which is built where the result is
        // compared.
        const char *path_after;
    } const cases[] = {
        {"only semicolons, old root: all dropped",
         setup_path,
         {{"Path", Registry_Type::expandable_text, ";;;"},
          {"KORVEL_INC", Registry_Type::text, "c:\\korvel.inc"}},
         "c:\\korvel.inc\\ntbin\\ntx86"},
        {"a lone semicolon without old root is kept",
         setup_path,
         {{"Path", Registry_Type::expandable_text, ";"}},
         ";c:\\korvel.inc\\ntbin\\ntx86"},
        {"an empty path value",
         setup_path,
         {{"path", Registry_Type::text, ""}},
         "c:\\korvel.inc\\ntbin\\ntx86"},
        {"an empty old root removes its bare directory",
         setup_path,
         {{"Path", Registry_Type::expandable_text, "\\ntbin\\ntx86;c:\\bin"},
          {"KORVEL_INC", Registry_Type::text, ""}},
         "c:\\bin;c:\\korvel.inc\\ntbin\\ntx86"},
        {"a path value of another type is read as text",
         setup_path,
         {{"PATH", Registry_Type::dword, "1234"}},
         "1234;c:\\korvel.inc\\ntbin\\ntx86"},
        {"removal of the only element leaves an empty path",
         remove_path,
         {{"Path", Registry_Type::expandable_text, "c:\\korvel.inc\\ntbin\\ntx86"},
          {"KORVEL_INC", Registry_Type::text, "c:\\korvel.inc"}},
         ""},
        {"removal without any value writes an empty Path", remove_path, {}, ""},
        {"removal with an old root of another install",
         remove_path,
         {{"Path", Registry_Type::expandable_text,
           "d:\\k\\ntbin\\ntx86;c:\\korvel.inc\\ntbin\\ntx86"},
          {"KORVEL_INC", Registry_Type::text, "d:\\k"}},
         "c:\\korvel.inc\\ntbin\\ntx86"},
        {"a path of exactly 8191 characters can be cleaned",
         remove_path,
         {{"Path", Registry_Type::expandable_text,
           std::string(8191 - 26, 'p') + ";c:\\korvel.inc\\ntbin\\ntx86"},
          {"KORVEL_INC", Registry_Type::text, "c:\\korvel.inc"}},
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Platform f;
        f.own_path_value = c.own_path;
        f.registry[environment_key].values = c.values;
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, {}), 0);
        ASSERT_EQ(f.shown.size(), 2u);
        EXPECT_EQ(f.shown[1].text, success);
        // Looked up ignoring case, since the rows store the name as Path, PATH and path. It must
        // exist even in the row that starts without values, because removal writes an empty Path
        // there.
        const Registry_Value *path = nullptr;
        for (const Registry_Value &v : f.registry[environment_key].values)
            if (platform::fake_lower(v.name) == "path") path = &v;
        ASSERT_NE(path, nullptr);
        // Holds whatever the old type was, also for the rows stored as plain text and as a number.
        EXPECT_EQ(path->type, Registry_Type::expandable_text);
        // In the last row 8165 characters, a semicolon and a directory of 25 make exactly 8191,
        // which is still accepted; taking the directory out leaves the 8165.
        EXPECT_EQ(path->data,
                  c.path_after ? std::string(c.path_after) : std::string(8191 - 26, 'p'));
    }
}

// Both limits at once: the root has 3 + 256 = 259 characters, and the path is filled up so that it
// ends at 8191.
TEST_F(Run, LimitsThemselvesAreAccepted) {
    // A path that ends at exactly 8191 characters and a root of 259.
    const std::string root = "c:\\" + std::string(256, 'r');
    fake.own_path_value = root + "\\ntbin\\ntx86\\envsetup.exe";
    // 259 + 12 = 271 characters. The old path then gets 8191 - 271 - 1 = 7919, the 1 being the
    // semicolon that the run adds. The root is already in lower case, so the run builds this same
    // directory.
    const std::string directory = root + "\\ntbin\\ntx86";
    set("Path", Registry_Type::expandable_text, std::string(8191 - directory.size() - 1, 'p'));
    // A name longer than any value looked for is simply another value.
    set(std::string(300, 'N'), Registry_Type::text, "x");
    fake.answers = {Message_Answer::yes};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(value("KORVEL_INC")->data, root);
    EXPECT_EQ(value("Path")->data.size(), 8191u);
    EXPECT_EQ(texts().back(), success);
}

// A platform whose file names keep their case (as on POSIX): the root and
// heatrix names keep theirs, searches still ignore case.
struct Case_Keeping_Platform : Fake_Platform {
    // The one difference from Fake_Platform. Paths keep their backslashes, so these tests change
    // the handling of case and nothing else.
    bool file_names_ignore_case() const override { return false; }
};

// Two runs on one platform whose key starts empty, so the indexes follow the order of writing:
// KORVEL_INC is 0, Path is 1, and the heatrix run adds HEATRIX_ROOT as 2.
TEST(LetterCase, KeptWhereFileNamesKeepTheirCase) {
    Case_Keeping_Platform f;
    f.own_path_value = "c:\\Korvel.Inc\\NTBIN\\ntx86\\envsetup.exe";
    f.registry[environment_key];
    f.add_dir("c:\\Korvel.Inc\\Heatrix2.0");
    f.answers = {Message_Answer::yes};
    EXPECT_EQ(envsetup::run(f, {}), 0);
    EXPECT_EQ(f.registry[environment_key].values[0].data, "c:\\Korvel.Inc");
    // The program directory as it exists: NTBIN, not a missing ntbin.
    EXPECT_EQ(f.registry[environment_key].values[1].data, "c:\\Korvel.Inc\\NTBIN\\ntx86");

    f.answers = {Message_Answer::yes};
    EXPECT_EQ(envsetup::run(f, {"-heatrix"}), 0);
    EXPECT_EQ(f.registry[environment_key].values[2].data, "c:\\Korvel.Inc\\Heatrix2.0\\ntx86");
}

// The old directory must be built with ntbin spelled as in the program's own path. From c:\Korvel
// and NtBin comes c:\Korvel\NtBin\ntx86, which matches the element and is replaced. With a fixed
// lower-case ntbin the comparison with case would miss it, and the directory would stand in the
// path twice.
TEST(LetterCase, AnOldDirectoryInTheFoundCaseIsReplaced) {
    Case_Keeping_Platform f;
    f.own_path_value = "c:\\Korvel\\NtBin\\ntx86\\envsetup.exe";
    f.registry[environment_key].values = {
        {"Path", Registry_Type::expandable_text, "c:\\bin;c:\\Korvel\\NtBin\\ntx86"},
        {"KORVEL_INC", Registry_Type::text, "c:\\Korvel"}};
    f.answers = {Message_Answer::yes};
    EXPECT_EQ(envsetup::run(f, {}), 0);
    EXPECT_EQ(f.registry[environment_key].values[0].data, "c:\\bin;c:\\Korvel\\NtBin\\ntx86");
}

// Both names give release 2.0, so the order in which they are compared decides, and it must not
// depend on the platform.
TEST(LetterCase, HeatrixDirectoriesOfEqualReleaseAreComparedIgnoringCase) {
    // Listed in an order that a case-keeping byte sort would keep: the upper
    // case name first.  A system whose names ignore case sees heatrix_a2.0
    // before heatrix_b2.0 and takes it; so does every other system.
    for (bool keeps_case : {true, false}) {
        Case_Keeping_Platform keeping;
        Fake_Platform folding;
        // A reference and not a copy, so that the override of the case-keeping platform stays in
        // force during the run.
        Fake_Platform &f = keeps_case ? static_cast<Fake_Platform &>(keeping) : folding;
        f.own_path_value = "c:\\Korvel.Inc\\ntbin\\ntx86\\envsetup.exe";
        f.registry[environment_key];
        f.add_dir("c:\\Korvel.Inc\\HEATRIX_b2.0");
        f.add_dir("c:\\Korvel.Inc\\heatrix_a2.0");
        f.answers = {Message_Answer::yes};
        EXPECT_EQ(envsetup::run(f, {"-heatrix"}), 0);
        // The same directory on both platforms; just the case of the text written differs.
        EXPECT_EQ(f.registry[environment_key].values[0].data,
                  keeps_case ? "c:\\Korvel.Inc\\heatrix_a2.0\\ntx86"
                             : "c:\\korvel.inc\\heatrix_a2.0\\ntx86")
            << keeps_case;
    }
    // The order itself, checked without a platform: ignoring case, a comes before b, although the
    // upper-case H would sort first by bytes.
    EXPECT_TRUE(envsetup::heatrix_name_before("heatrix_a2.0", "HEATRIX_b2.0"));
    // Names that differ in case alone are ordered by their bytes, upper case first. That gives
    // them a definite order, so the choice does not depend on how the directory was listed.
    EXPECT_TRUE(envsetup::heatrix_name_before("HEATRIX2.0", "heatrix2.0"));
    // The reverse of the pair above must be false: a sort needs an ordering in which two names
    // never both come first.
    EXPECT_FALSE(envsetup::heatrix_name_before("heatrix2.0", "HEATRIX2.0"));
}

} // namespace
