// The output channel: console writes at once, windowed collects and shows.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"

using kvlaunch::Output_Channel;
using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

TEST(OutputChannel, ConsoleWritesEachMessageAtOnce) {
    Fake_Platform fake;
    std::FILE *f = std::tmpfile();
    Output_Channel out(fake, false, f);
    out.set_context("korvel", false);
    out.write("one\n");
    // This is longer than the windowed limits of 4095 and 8191 characters, yet it must arrive
    // whole: those limits belong to the collector, which a console channel does not use.
    out.write(std::string(10000, 'x'));
    out.flush();
    EXPECT_EQ(read_all(f), "one\n" + std::string(10000, 'x'));
    EXPECT_TRUE(fake.shown.empty());
    std::fclose(f);
}

TEST(OutputChannel, WindowedShowsOneBoxTitledWithTheProduct) {
    Fake_Platform fake;
    std::FILE *f = std::tmpfile();
    Output_Channel out(fake, true, f);
    // The name becomes the caption of the box; false says that the run is not a client, so the
    // text is shown and not written to f.
    out.set_context("trellon", false);
    out.write("a\n");
    out.write("b\n");
    EXPECT_TRUE(fake.shown.empty());
    out.flush();
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].caption, "trellon");
    EXPECT_EQ(fake.shown[0].text, "a\nb\n");
    EXPECT_EQ(fake.shown[0].buttons, platform::Message_Buttons::ok);
    EXPECT_EQ(fake.shown[0].icon, platform::Message_Icon::information);
    // A flush empties the collector, which is why the second one has nothing to show.
    EXPECT_EQ(out.collected(), "");
    out.flush(); // empty: nothing more shown
    EXPECT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(read_all(f), "");
    std::fclose(f);
}

TEST(OutputChannel, WindowedClientWritesToStandardOutputWithANewline) {
    Fake_Platform fake;
    std::FILE *f = std::tmpfile();
    Output_Channel out(fake, true, f);
    out.set_context("korvel", true);
    out.write("text");
    out.flush();
    // The newline is added by the flush, since the message had none.
    EXPECT_EQ(read_all(f), "text\n");
    EXPECT_TRUE(fake.shown.empty());
    std::fclose(f);
}

TEST(OutputChannel, WindowedLimits) {
    Fake_Platform fake;
    std::FILE *f = std::tmpfile();
    Output_Channel out(fake, true, f);
    out.set_context("korvel", false);
    // One message is cut at 4095 characters.
    out.write(std::string(5000, 'a'));
    EXPECT_EQ(out.collected(), std::string(4095, 'a'));
    // What no longer fits in 8191 is shown first, so nothing is lost.
    out.write(std::string(4000, 'b'));
    // 4095 + 4000 = 8095, which leaves room for 96 more characters.
    EXPECT_EQ(out.collected().size(), 8095u);
    // 8095 + 200 = 8295 would pass 8191, so the collected text is shown first and the new message
    // starts an empty collector. It is not split between the two boxes.
    out.write(std::string(200, 'c'));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].text, std::string(4095, 'a') + std::string(4000, 'b'));
    EXPECT_EQ(out.collected(), std::string(200, 'c'));
    out.flush();
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_EQ(fake.shown[1].text, std::string(200, 'c'));
    std::fclose(f);
}

TEST(OutputChannel, WindowedFullCollectorExactlyFits) {
    Fake_Platform fake;
    std::FILE *f = std::tmpfile();
    Output_Channel out(fake, true, f);
    // 4095 + 4095 + 1 = 8191 fills the collector to the last character without showing anything.
    // The "d" would make 8192, and that forces the box.
    out.write(std::string(4095, 'a'));
    out.write(std::string(4095, 'b'));
    out.write("c");
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_EQ(out.collected().size(), 8191u);
    out.write("d");
    EXPECT_EQ(fake.shown.size(), 1u);
    std::fclose(f);
}

} // namespace
