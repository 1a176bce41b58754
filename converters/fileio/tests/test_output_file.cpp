// The output file replaces its target only on success and reports write errors.
#include "converters/casefile/number_text.h"
#include "converters/fileio/output_file.h"

#include "converters/fileio/tests/scratch_folder.h"
#include "converters/progress/progress_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs an output file through open, put, finish, commit and abandon in a scratch folder, and
// compares the target's bytes and the number of folder entries before and after. Until commit the
// new text lives in a temporary beside the target, so an extra entry means a temporary still
// exists. Devices are the exception, being written directly. The fixture has the same name as the
// class under test, so the tests must write fileio::Output_File to get the latter.
class Output_File : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
    static std::string read_file(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write_file(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts hidden names too, so a leftover temporary raises the number; only the folder's own
    // two dot entries are left out.
    int entries() const {
        int n = 0;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
        return n;
    }
};

// The bytes written, as the progress line shows them, come from the writes
// to the file.
TEST_F(Output_File, bytes_written_reach_the_progress_line) {
    progress::set_stage("writing");
    fileio::Output_File out;
    ASSERT_TRUE(out.open(dir + "/out.cas"));
    const std::string piece(1000, 'x');
    for (int i = 0; i < 3000; ++i)
        out.put(piece);
    ASSERT_TRUE(out.commit());
    // 3000 pieces of 1000 bytes make 3000000. The figure is read after commit, when no text is
    // left waiting in the buffer.
    EXPECT_EQ(progress::current_figures().output_done, 3000000);
}

TEST_F(Output_File, commit_replaces_target_and_leaves_no_temporary) {
    std::string path = dir + "/out.cas";
    write_file(path, "old contents");
    fileio::Output_File out;
    ASSERT_TRUE(out.open(path));
    out.put("(0 \"Nodes:\")\n");
    out.put_e(1.25, 16, 9);
    out.put(' ');
    out.put_hex(300);
    out.put(' ');
    out.put_dec(-7);
    out.printf(" %s %d\n", "end", 42);
    EXPECT_EQ(read_file(path), "old contents") << "target must not change before commit";
    ASSERT_TRUE(out.commit());
    // put_e pads to width 16: 1.250000000e+00 has 15 characters, hence the one space before it.
    // 300 is 12c in hexadecimal, written without a prefix.
    EXPECT_EQ(read_file(path), "(0 \"Nodes:\")\n 1.250000000e+00 12c -7 end 42\n");
    EXPECT_EQ(entries(), 1);
}

TEST_F(Output_File, abandon_keeps_old_file_and_removes_temporary) {
    std::string path = dir + "/out.cas";
    write_file(path, "old contents");
    {
        // The inner block ends the output's life before the checks, so it is the destructor that
        // has to remove the temporary.
        fileio::Output_File out;
        ASSERT_TRUE(out.open(path));
        out.put("partial");
        // destroyed without commit: a failed run
    }
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_EQ(entries(), 1);
}

TEST_F(Output_File, finished_files_replace_targets_only_when_committed) {
    std::string case_path = dir + "/run.cas", data_path = dir + "/run.dat";
    write_file(case_path, "old case");
    write_file(data_path, "old data");
    fileio::Output_File case_out, data_out;
    ASSERT_TRUE(case_out.open(case_path));
    ASSERT_TRUE(data_out.open(data_path));
    case_out.put("new case");
    data_out.put("new data");
    ASSERT_TRUE(case_out.finish());
    ASSERT_TRUE(data_out.finish());
    EXPECT_EQ(read_file(case_path), "old case") << "finish must not rename";
    // Two old targets and two finished temporaries make 4; once both outputs are abandoned, only
    // the targets remain.
    EXPECT_EQ(entries(), 4);
    // The second output fails after both were finished: neither target changes.
    data_out.abandon();
    case_out.abandon();
    EXPECT_EQ(read_file(case_path), "old case");
    EXPECT_EQ(read_file(data_path), "old data");
    EXPECT_EQ(entries(), 2);

    // An abandoned output can be opened again, and commit() accepts one that finish() has already
    // completed.
    ASSERT_TRUE(case_out.open(case_path));
    case_out.put("new case");
    ASSERT_TRUE(case_out.finish());
    ASSERT_TRUE(case_out.commit());
    EXPECT_EQ(read_file(case_path), "new case");
    EXPECT_EQ(entries(), 2);
}

TEST_F(Output_File, large_output_crosses_buffer_boundaries_intact) {
    std::string path = dir + "/big.cas";
    std::string expected;
    fileio::Output_File out;
    ASSERT_TRUE(out.open(path));
    for (int i = 0; i < 200000; ++i) {
        char text[64];
        // snprintf gives the reference text for put_e and put_hex. A line takes 19 to 23 bytes: 16
        // for the number, two separators and one to five hexadecimal digits, as the last i,
        // 199999, is 30d3f. The whole comes to about 4.5 MB.
        std::snprintf(text, sizeof text, "%16.9e %x\n", i * 0.001, i);
        expected += text;
        out.put_e(i * 0.001, 16, 9);
        out.put(' ');
        out.put_hex(static_cast<std::uint64_t>(i));
        out.put('\n');
    }
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(out.bytes_written(), expected.size());
    EXPECT_EQ(read_file(path), expected);
}

// Large texts are written past the buffer; small ones before and after them
// keep their places.
TEST_F(Output_File, large_texts_between_small_ones_keep_their_order) {
    std::string path = dir + "/pieces.cas";
    std::string expected;
    fileio::Output_File out;
    ASSERT_TRUE(out.open(path));
    // The sizes mix tiny texts with very large ones and include both sides of 128 KiB, 131071 and
    // 131072. Each size gives a different letter (10 gives k, 200000 gives i), so a misplaced
    // piece changes the result; the text of size 1 is only the line end.
    for (std::size_t size : {10u, 200000u, 3u, 131071u, 131072u, 1u, 5000000u, 7u}) {
        std::string text(size, static_cast<char>('a' + size % 26));
        text.back() = '\n';
        out.put(text);
        expected += text;
        out.put_hex(size);
        char hex[32];
        expected.append(hex, casefile::format_hex(hex, size));
    }
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(out.bytes_written(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of over 5 MB, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(path) == expected);
}

TEST_F(Output_File, missing_directory_fails_to_open_with_errno) {
    fileio::Output_File out;
    EXPECT_FALSE(out.open(dir + "/no/such/dir/out.cas"));
    EXPECT_EQ(out.error(), ENOENT);
}

#ifndef _WIN32

TEST_F(Output_File, symbolic_link_stays_a_link_to_the_new_contents) {
    std::string real = dir + "/real.cas", link = dir + "/link.cas";
    write_file(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    fileio::Output_File out;
    ASSERT_TRUE(out.open(link));
    out.put("new");
    ASSERT_TRUE(out.commit());
    struct stat info;
    // lstat looks at the link itself, where stat would follow it to real.cas. A rename onto the
    // link's own name would have left a regular file here.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(real), "new");
}

TEST_F(Output_File, existing_file_mode_is_kept) {
    std::string path = dir + "/out.cas";
    write_file(path, "old");
    // chmod is not subject to the umask, so the mode is exactly 0640 before the output is opened.
    // The commit puts another file in the old one's place, and that file must carry this mode.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    fileio::Output_File out;
    ASSERT_TRUE(out.open(path));
    out.put("new");
    ASSERT_TRUE(out.commit());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(Output_File, device_is_written_directly) {
    fileio::Output_File out;
    ASSERT_TRUE(out.open("/dev/null"));
    out.put("discarded");
    EXPECT_TRUE(out.commit());
    struct stat info;
    // A rename onto the path would put a regular file where the device was, so it must still be a
    // character device.
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(Output_File, full_device_is_a_failure_not_a_truncated_success) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    fileio::Output_File out;
    ASSERT_TRUE(out.open("/dev/full"));
    // /dev/full opens normally but fails every write with ENOSPC. The result of commit() is what
    // tells the caller, and error() keeps the errno.
    out.put("some text that cannot be stored");
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.error(), ENOSPC);
}

#endif

} // namespace
