// envsetup started from a desktop: the question and the result in dialogs on
// a private X server, answered Yes and No, against a temporary registry
// store.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/tests/desktop_session.h"

namespace {

using desktop_test::read_text;
using desktop_test::run_tool;
using desktop_test::Started_Program;

constexpr const char caption[] = "^Korvel Inc\\. Environment$";

struct Envsetup_Desktop : desktop_test::Desktop_Test {
    std::string programs, store, key_file;

    void SetUp() override {
        Desktop_Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        programs = folder + "/Korvel.Inc/ntbin/ntx86";
        store = folder + "/registry";
        key_file = store + "/HKEY_CURRENT_USER/Environment.reg";
        ASSERT_EQ(run_tool({"mkdir", "-p", programs}, desktop_test::environment_with({})).status,
                  0);
        ASSERT_EQ(run_tool({"cp", desktop_test::bin_dir() + "/envsetup", programs + "/"},
                           desktop_test::environment_with({}))
                      .status,
                  0);
    }

    // envsetup in the session, with HOME, the store and the environment.d
    // file in the temporary folder.
    std::unique_ptr<Started_Program> start_envsetup() {
        return std::make_unique<Started_Program>(
            std::vector<std::string>{programs + "/envsetup"},
            x().environment({"HOME=" + folder, "KORVEL_REGISTRY=" + store,
                             "KORVEL_ENVIRONMENT_FILE=" + folder + "/korvel.conf"}),
            out, err);
    }

    // Waits for a dialog of envsetup that is not among seen, checks its title
    // and that it shows something, answers it with the keys and notes it.
    void answer(std::set<std::string> &seen, const std::vector<std::string> &keys) {
        const std::string id = x().wait_for_window(caption, seen);
        ASSERT_FALSE(id.empty()) << "no dialog; output: " << read_text(out);
        seen.insert(x().window_key(id));
        EXPECT_EQ(x().window_name(id), "Korvel Inc. Environment");
        EXPECT_GT(x().colours(id), 2) << "the dialog is blank";
        EXPECT_TRUE(x().press(id, keys));
    }
};

TEST_F(Envsetup_Desktop, YesChangesTheEnvironmentAndTellsSo) {
    auto program = start_envsetup();
    std::set<std::string> seen;
    answer(seen, {"Return"}); // the question: Yes is the default button
    answer(seen, {"Return"}); // "Your environment has been successfully modified."
    EXPECT_EQ(program->exit_status(), 0);
    EXPECT_NE(read_text(key_file).find("text\tKORVEL_INC\t" + folder + "/Korvel.Inc\n"),
              std::string::npos)
        << read_text(key_file);
    EXPECT_EQ(read_text(out), "");
}

TEST_F(Envsetup_Desktop, NoChangesNothingAndShowsNoFurtherDialog) {
    auto program = start_envsetup();
    std::set<std::string> seen;
    answer(seen, {"Escape"}); // No
    EXPECT_EQ(program->exit_status(), 0);
    struct stat st;
    EXPECT_NE(::lstat(store.c_str(), &st), 0) << "the store was created";
    EXPECT_EQ(read_text(out), "");
}

} // namespace
