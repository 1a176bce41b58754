// vsk2kv at a terminal: the progress line while it reads a session that
// arrives through a pipe, and the messages it leaves whole; and the runs in
// which the line is never written.
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/terminal_run.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using namespace vsk2kv_test;
using progress::test::split_terminal_text;
using progress::test::Terminal_Options;
using progress::test::Terminal_Run;
using progress::test::Terminal_Text;

// A box of 12 x 12 x 12 elements (about 1.6 MB) whose last element claims a
// neighbour on an outer face, which vsk2kv reports once it has read the
// session.
const std::string &session_text() {
    static const std::string text = [] {
        Session_Builder b = box(3, 12, 12, 12);
        for (Condition &face : b.fluid.back())
            if (face.code == "W") {
                face.code = "E";
                face.value = {1, 1, 0, 0, 0};
                break;
            }
        b.thermal = b.fluid;
        return b.text();
    }();
    return text;
}

// What vsk2kv writes on its error stream for the session, as it always did.
const char *const messages = "error; no matching face for: element 1728 face 2 \n";

bool has(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

// The session is read from standard input, through a name that ends in .rea.
class Progress_Line : public ::testing::Test {
  protected:
    Temp_Dir dir;
    void SetUp() override { std::filesystem::create_symlink("/dev/stdin", dir / "piped.rea"); }
    Terminal_Options options_in(bool terminal, const std::vector<std::string> &environment) {
        Terminal_Options options;
        options.directory = dir.path.string();
        options.terminal = terminal;
        options.environment = environment;
        return options;
    }
};

// The session arrives in three parts: the line shows what was read of each
// while vsk2kv waits for the next.
TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Options options = options_in(true, {"KORVEL_PROGRESS_DELAY_MS=0"});
    options.output_path = "";
    Terminal_Run run(program(), {"piped.rea"}, options);
    ASSERT_TRUE(run.feed(std::string_view(session_text()).substr(0, 300000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "vsk2kv: reading the session file: 0.3 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(session_text()).substr(300000, 400000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "vsk2kv: reading the session file: 0.7 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(session_text()).substr(700000)));
    EXPECT_EQ(run.finish(), 0);
    const Terminal_Text text = split_terminal_text(run.raw());
    EXPECT_TRUE(text.faults.empty()) << text.faults.front() << "\nraw: " << run.raw();
    EXPECT_EQ(text.messages, messages);
    EXPECT_GE(text.clears, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "piped.cas"));
}

// The input read, as the line shows it, comes from where the session file
// is read (a regular file: in pieces on several threads).
TEST_F(Progress_Line, the_input_read_comes_from_the_session_reader) {
    write_file(dir / "box.rea", session_text());
    const int fd = ::open((dir / "box.rea").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    progress::set_stage("reading");
    progress::start_input(progress::regular_file_size(fd));
    vsk2kv::Card_Deck deck;
    EXPECT_TRUE(vsk2kv::read_deck(fd, "box.rea", deck));
    ::close(fd);
    const auto size = static_cast<std::int64_t>(session_text().size());
    EXPECT_EQ(progress::current_figures().input_size, size);
    EXPECT_EQ(progress::current_figures().input_done, size);
}

// Where the line is never written the error stream is as it always was, byte
// for byte, even when the line would be drawn at once.
struct Unshown_Case {
    const char *name;
    bool terminal;
    std::vector<std::string> environment;
};

void PrintTo(const Unshown_Case &c, std::ostream *os) {
    *os << c.name;
}

class Unshown_Progress_Line : public Progress_Line,
                              public ::testing::WithParamInterface<Unshown_Case> {};

TEST_P(Unshown_Progress_Line, leaves_the_error_stream_as_it_was) {
    const Unshown_Case &c = GetParam();
    std::vector<std::string> environment = c.environment;
    environment.push_back("KORVEL_PROGRESS_DELAY_MS=0");
    Terminal_Run run(program(), {"piped.rea"}, options_in(c.terminal, environment));
    run.read_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.feed(session_text()));
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw(), messages);
}

const Unshown_Case unshown_cases[] = {
    {"turned_off_at_a_terminal", true, {"KORVEL_PROGRESS=0"}},
    {"error_stream_a_pipe", false, {}},
};

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Progress_Line, ::testing::ValuesIn(unshown_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
