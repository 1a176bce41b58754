// The model dump tool: the model an ANSYS archive leaves, in the dump
// format, the exit status, and gridport's own command-line and input
// failures.
#include <gtest/gtest.h>

#include <string>

#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

using gp_test::Run_Result;
using gp_test::Scratch;

// Gives the tests the exit status, the dump (out) and the messages (err) separately, so each can
// be compared in full.
Run_Result dump(const std::vector<std::string> &args) {
    return gp_test::run_program("gridport_dump", args);
}

TEST(Model_Dump, ModelAsTheReaderLeftIt) {
    Scratch s;
    // The archive is written as in.ans but named on the command line as plain in, so this run also
    // needs the extension to be supplied. Element 8 repeats its last node (1,2,3,3) and has to
    // come back with three nodes and another kind number than element 7.
    gp_test::write_file(s.file("in.ans"), "N,1,0,0,0\n"
                                          "N,2,1.5,0,0\n"
                                          "N,3,0.1,2,-3e-5\n"
                                          "N,4,0,0,1\n"
                                          "EN,7,1,2,3,4\n"
                                          "EN,8,1,2,3,3\n"
                                          "NSEL,S,NODE,,1,2\n"
                                          "CM,BOTTOM,NODE\n"
                                          "ESEL,S,ELEM,,7\n"
                                          "CM,SOLID,ELEM\n");
    // The output file argument is accepted and nothing is written to it.
    Run_Result r = dump({"-tANSYS", s.file("in"), s.file("out.cas")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Numbers carry 17 significant digits, enough to restore a double exactly: 0.1 shows as
    // 0.10000000000000001, while 1.5 is exact and stays short. Groups appear as group-0 and
    // group-1, not under their CM names. The closing status is 1 for a good read, the reverse of
    // the exit status.
    EXPECT_EQ(r.out, "nodes 4\n"
                     "N 1 0 0 0\n"
                     "N 2 1.5 0 0\n"
                     "N 3 0.10000000000000001 2 -3.0000000000000001e-05\n"
                     "N 4 0 0 1\n"
                     "elements 2\n"
                     "E 7 3 1 2 3 4\n"
                     "E 8 1 1 2 3\n"
                     "groups 2\n"
                     "G 0 0 2 group-0\n"
                     "M 0 1 0\n"
                     "M 0 2 0\n"
                     "G 1 0 1 group-1\n"
                     "M 2 7 0\n"
                     "couples 0\n"
                     "status 1\n");
    EXPECT_FALSE(gp_test::exists(s.file("out.cas")));
}

TEST(Model_Dump, FailedReadStillDumpsWithItsMessages) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), "N,1,0,0,0\nEN,1,1,2\n");
    Run_Result r = dump({"-tANSYS", s.file("in.ans")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error at line 2: Unrecognized element type.\n");
    EXPECT_EQ(r.out, "nodes 1\nN 1 0 0 0\nelements 0\ngroups 0\ncouples 0\nstatus 0\n");
}

TEST(Model_Dump, CommandLineAndInputFailuresAsInGridport) {
    Run_Result syntax = dump({"-x"});
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.err, gp_test::usage_text());
    EXPECT_EQ(syntax.out, "");
    Run_Result missing = dump({"-tANSYS", "/nonexistent/in"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "\n Error: couldn't open input file '/nonexistent/in'.\n");
    // Unlike a read that fails partway, a file that can't be opened leaves no dump, not even a
    // status line.
    EXPECT_EQ(missing.out, "");
}

} // namespace
