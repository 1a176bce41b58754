// Helpers of the gridport tests: running the built program, scratch
// folders, reading and writing small files.
#pragma once

#include "testing/program_run.h"
#include "testing/scratch_folder.h"

// The system headers the tests that include this one rely on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace gridport {

namespace gp_test {

using kv_test::bin_dir;
using kv_test::exists;
using kv_test::folder_entries;
using kv_test::read_file;
using kv_test::Run_Result;

inline void write_file(const std::string &path, const std::string &bytes) {
    kv_test::write_file(path, bytes);
}

// A fresh folder below the system's temporary folder, removed at the end.
class Scratch : public kv_test::Scratch_Folder {
  public:
    Scratch() : Scratch_Folder("gridport-test") {}
};

// Runs a built program of the bin folder (gridport, gridport_dump) with the
// arguments, standard input from the given file (or /dev/null), in the
// folder cwd (or the current one). A program that hangs is ended by SIGALRM
// after a minute, so that its test fails (status -1) instead of hanging.
inline Run_Result run_program(const std::string &name, const std::vector<std::string> &args,
                              const std::string &stdin_path = "/dev/null",
                              const std::string &cwd = "") {
    kv_test::Run_Options options;
    options.stdin_path = stdin_path;
    options.cwd = cwd;
    return kv_test::run_program(kv_test::built_program(name), args, options);
}

inline Run_Result run_gridport(const std::vector<std::string> &args,
                               const std::string &stdin_path = "/dev/null",
                               const std::string &cwd = "") {
    return run_program("gridport", args, stdin_path, cwd);
}

// A readable, stable test name from a case's arguments.
inline std::string case_name(std::size_t index, const std::vector<std::string> &args) {
    std::string name = "case" + std::to_string(index);
    for (const std::string &a : args) {
        name += '_';
        for (char c : a)
            name += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                        ? c
                        : 'x';
    }
    return name.substr(0, 60);
}

// The usage text of a syntax error.
inline const char *usage_text() {
    return "\nError: bad syntax. Usage:\n"
           " gridport fe2tl dimension read_format zoning write_format [inputfile [outputfile]]\n"
           "\tdimension: [-d2 | -d3 | -surface]\n"
           "\tread_format: [-tANSYS | -tCFX | -tVEDRA7 | -tPELVAN | -tHYPER | \n"
           "\t\t-tIDEAS | -tNASTRAN | -tOIV | -tPATRAN | -tPLOT3DB | \n"
           "\t\t-tPLOT3DF | -tPROE | -tSTAR16 | -tSTL | -tKTL | -tTECPLOT]\n"
           " \tzoning: [-zGROUP | -zID | -zPRESSURE | -zTEMPERATURE | -zNONE]\n"
           "\t\tdefault is -zGROUP.\n"
           "\twrite_format: [-oVEDRA7 | -oTRELLON]\n";
}

// A small ANSYS archive: one hexahedron, a node selection of its bottom.
inline const char *one_hex_archive() {
    return "N,1,0,0,0\n"
           "N,2,1,0,0\n"
           "N,3,1,1,0\n"
           "N,4,0,1,0\n"
           "N,5,0,0,1\n"
           "N,6,1,0,1\n"
           "N,7,1,1,1\n"
           "N,8,0,1,1\n"
           "EN,1,1,2,3,4,5,6,7,8\n"
           "NSEL,S,NODE,,1,4\n"
           "CM,BOTTOM,NODE\n";
}

// A binary STL file: the header, the count and facets k = first .. first+facets-1 with the
// vertices (k, 0, 0.5), (k + 1, 0, 0.5), (k, -1, 0.5).
inline std::string binary_facets(std::int64_t count, int facets, int first = 0) {
    std::string bytes(80, '\0');
    auto put32 = [&bytes](std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((v >> (8 * b)) & 0xff);
    };
    auto put_float = [&put32](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(v);
    };
    put32(static_cast<std::uint32_t>(count));
    for (int k = first; k < first + facets; ++k) {
        const float v[12] = {0, 0, 1, float(k), 0, 0.5f, float(k + 1), 0, 0.5f, float(k), -1, 0.5f};
        for (float c : v)
            put_float(c);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// printf-style text, for the small fixtures of the reader tests.
inline std::string text_format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string text_format(const char *pattern, ...) {
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Texts of pieces picked at random (a fixed sequence from the seed), for
// the robustness tests of the readers.
class Random_Pieces {
  public:
    Random_Pieces(std::vector<std::string> pieces, unsigned seed)
        : pieces_(std::move(pieces)), seed_(seed) {}
    // Up to most pieces joined.
    std::string text(unsigned most) {
        std::string text;
        const unsigned count = next() % (most + 1);
        for (unsigned k = 0; k < count; ++k)
            text += pieces_[next() % pieces_.size()];
        return text;
    }

  private:
    unsigned next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 8) & 0xffffff;
    }
    std::vector<std::string> pieces_;
    unsigned seed_;
};

} // namespace gp_test

} // namespace gridport
