// vsk2kv at a terminal: the progress line while it reads a session that
// arrives through a pipe, and the messages it leaves whole; the runs in which
// the line is never written; and where the input read comes from.
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/converter_runs.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace vsk2kv_test;
using namespace progress::test;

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

// The session is read from standard input, through a name that ends in .rea.
class Progress_Line : public ::testing::Test {
  protected:
    Temp_Dir dir;
    void SetUp() override { std::filesystem::create_symlink("/dev/stdin", dir / "piped.rea"); }
    Terminal_Options in_dir() const {
        Terminal_Options options;
        options.directory = dir.path.string();
        return options;
    }
};

TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Options options = drawn_at_once(in_dir());
    options.output_path = "";
    Terminal_Run run(program(), {"piped.rea"}, options);
    const Finished_Run r =
        feed_in_three_parts(run, session_text(), "vsk2kv: reading the session file");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.messages, messages);
    EXPECT_TRUE(std::filesystem::exists(dir / "piped.cas"));
}

class Unshown_Progress_Line : public Progress_Line,
                              public ::testing::WithParamInterface<Unshown_Case> {};

TEST_P(Unshown_Progress_Line, leaves_the_error_stream_as_it_was) {
    Terminal_Run run(program(), {"piped.rea"}, unshown_options(GetParam(), in_dir()));
    const Finished_Run r = feed_after_a_pause(run, session_text());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.raw, messages);
}

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Progress_Line, ::testing::ValuesIn(unshown_cases()),
                         unshown_case_name);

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

} // namespace
