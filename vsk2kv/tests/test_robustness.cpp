// Damaged sessions and field files: every run either converts or fails with
// a message; none crashes or reads outside its data (the tests run with the
// address and undefined-behaviour checkers).
#include "vsk2kv/tests/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>

using namespace vsk2kv_test;
namespace fs = std::filesystem;

namespace {

// An environment variable that is set and not empty wins over the KV_SOURCE_DIR compiled in, so a
// built test can be pointed at another source tree.
fs::path data(const std::string &name) {
    const char *env = std::getenv("KV_SOURCE_DIR");
    fs::path root = env != nullptr && *env != '\0' ? fs::path(env) : fs::path(KV_SOURCE_DIR);
    return root / "tests" / "data" / name;
}

// Text after the last line end is dropped: of two lines where the second has no line end, the
// first alone is returned.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return lines;
}

std::string join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

const char *replacements[] = {"",     "   -5", "  1e30", " nan",    " inf",         "   999999999",
                              " T",   " E   ", " Pi",    " v  ",    "\x01\xff\x80", "9",
                              "   2", "   3",  "  -0.5", " 0x1p3 ", "c    1  7.0"};

// Makes one to three changes, each on the result of the one before. The damage depends on the text
// and the generator state alone, so a failing case number comes up again in the next run.
std::string mutate(const std::string &text, std::mt19937 &rng) {
    std::vector<std::string> lines = lines_of(text);
    if (lines.empty()) return text;
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    std::uniform_int_distribution<int> kind(0, 5);
    int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes && !lines.empty(); ++c) {
        // The range of pick was set for the undamaged text, so the remainder keeps the index valid
        // once lines are gone: with 10 lines left, a pick of 37 becomes 7.
        std::size_t at = pick(rng) % lines.size();
        switch (kind(rng)) {
        case 0:
            lines[at] = replacements[rng() % (sizeof replacements / sizeof *replacements)];
            break;
        case 1:
            lines.erase(lines.begin() + static_cast<long>(at));
            break;
        case 2:
            // The copy pushes the later lines down by one; a vector's insert accepts one of its
            // own elements as the value.
            lines.insert(lines.begin() + static_cast<long>(at), lines[at]);
            break;
        case 3: {
            // One character of the card changed.
            if (lines[at].empty()) break;
            std::size_t col = rng() % lines[at].size();
            // The string holds 25 characters, so the remainder can reach each of them but not the
            // null at its end.
            lines[at][col] = "0123456789-+.eEvVWOPXiI \t"[rng() % 25];
            break;
        }
        case 4:
            // With 400 to 799 characters the line passes the 399 that fit on a card, so in a
            // session it becomes two or three cards and the later ones move down.
            lines[at] = std::string(400 + rng() % 400, 'x');
            break;
        default:
            // Cuts the text off before line at; with at 0 nothing is left and the loop ends.
            lines.resize(at);
            break;
        }
    }
    return join(lines);
}

// The generator is seeded again for each file, so the damage done to one does not depend on the
// other.
TEST(Robustness, DamagedSessions) {
    for (const char *name : {"ring.rea", "two.rea"}) {
        std::string original = read_file(data(name));
        std::mt19937 rng(12345);
        int converted = 0, failed = 0;
        for (int i = 0; i < 400; ++i) {
            std::string text = mutate(original, rng);
            vsk2kv::Session s;
            testing::internal::CaptureStderr();
            bool ok = convert(text, s);
            if (ok) {
                std::string cas = case_text(s);
                EXPECT_NE(cas.find("(0 \"Veskar Numerics and Control\")"), std::string::npos);
            }
            std::string error = testing::internal::GetCapturedStderr();
            if (ok) {
                ++converted;
            } else {
                ++failed;
                EXPECT_FALSE(error.empty()) << name << " case " << i;
            }
        }
        // Both outcomes must occur, or the damage was too weak or too strong to test anything.
        EXPECT_GT(converted, 0) << name;
        EXPECT_GT(failed, 0) << name;
    }
}

// One undamaged session serves all the runs; only the field file changes.
TEST(Robustness, DamagedFieldFiles) {
    vsk2kv::Session s;
    ASSERT_TRUE(convert(read_file(data("ring.rea")), s));
    std::string original = read_file(data("ring.fld"));
    std::mt19937 rng(777);
    Temp_Dir dir;
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        write_file(dir / "f.fld", mutate(original, rng));
        int fd = ::open((dir / "f.fld").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        fileio::Output_File out;
        ASSERT_TRUE(out.open((dir / "f.dat").string()));
        testing::internal::CaptureStderr();
        bool ok = vsk2kv::convert_field(s, fd, "f.fld", out);
        std::string error = testing::internal::GetCapturedStderr();
        ::close(fd);
        out.abandon();
        if (!ok) {
            ++failed;
            EXPECT_FALSE(error.empty()) << i;
        }
    }
    EXPECT_GT(failed, 0);
}

} // namespace
