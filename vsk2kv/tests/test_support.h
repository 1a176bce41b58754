// Helpers of the vsk2kv tests: a builder of session decks, the whole
// conversion run in process, temporary folders and running the program.
#pragma once

#include "converters/fileio/output_file.h"
#include "vsk2kv/session.h"

#include "testing/program_run.h"
#include "testing/scratch_folder.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vsk2kv_test {

// The attribute makes the compiler check the arguments against the printf string. GCC accepts it
// in this place on a declaration but not on a definition, so the function is declared first and
// defined below.
inline std::string format(const char *f, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char *f, ...) {
    // vsnprintf stops at the end of the buffer, so a text longer than 4095 characters comes back
    // cut and without an error. The cards composed here are far shorter.
    char buffer[4096];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buffer, sizeof buffer, f, args);
    va_end(args);
    return buffer;
}

// The tests fill this by position, as in {"E", {7, 1, 0, 0, 0}, "", {}}, so changing the order of
// the members breaks them. Reals left out are zero.
struct Condition {
    std::string code;
    std::array<double, 5> value{};
    std::string raw; // when set, the whole card as written
    // Written unchanged after the face's own card, one line each, also when raw replaces that
    // card.
    std::vector<std::string> continuation;
};

// Corners 0 to 3 go round the lower face and 4 to 7 lie above them in the same order. A
// two-dimensional deck gets just x and y of the first four.
struct Element {
    int group = 0;
    std::array<std::array<double, 3>, 8> corner{};
};

// Composes a session file with the card layout the reader expects.
struct Session_Builder {
    int dimension = 2;
    int order = 4;
    // flow and heat set their switches and also decide whether the fluid and thermal cards are
    // written. With heat off, conditions stored in thermal never reach the deck.
    bool flow = true, heat = false, transient = false, axisymmetric = false, stress = false;
    // These change just the word on the switch card; the condition blocks still follow the flow
    // and heat flags, so a deck can contradict itself on purpose.
    std::string flow_word, heat_word; // override the switch words when set
    std::vector<Element> elements;
    std::vector<std::string> curves;
    // Indexed by element and then face, both from 0, while the cards number both from 1:
    // fluid[1][3] is face 4 of element 2.
    std::vector<std::vector<Condition>> fluid, thermal;

    int faces() const { return dimension == 3 ? 6 : 4; }
    // Takes the element number counted from 1. The edge has one column, so 10 and above become
    // letters: edge 12 gives 'a' + 2 = 'c'. The value is the first of five reals, the other four
    // are zero, and the type letter ends the card.
    void add_curve(int edge, int element, double value, char type) {
        char digit = edge < 10 ? static_cast<char>('0' + edge) : static_cast<char>('a' + edge - 10);
        std::string card = format("%c%5d%14.6f", digit, element, value);
        for (int k = 0; k < 4; ++k)
            card += format("%14.6f", 0.0);
        card += ' ';
        card += type;
        curves.push_back(card);
    }
    // Builds a card of fixed columns: the code padded to three characters, five columns for the
    // element and one for the face. The remainders keep larger numbers from shifting the reals, so
    // element 123456 is written as 23456. A raw card skips all of this.
    static std::string condition_card(const Condition &c, int element, int face) {
        if (!c.raw.empty()) return c.raw;
        std::string card = format(" %-3s%5d%1d ", c.code.c_str(), element % 100000, face % 10);
        for (double v : c.value)
            card += format("%14.6e", v);
        return card;
    }
    std::string text() const {
        std::vector<std::string> out;
        out.push_back("****** PARAMETERS *****");
        out.push_back("   2.610000      VESKAR VERSION");
        out.push_back(format("   %d DIMENSIONAL RUN", dimension));
        out.push_back("  20 PARAMETERS FOLLOW");
        // The twentieth parameter carries order + 1, which is 5.0 for the default order 4; the
        // others are zero.
        for (int p = 1; p <= 20; ++p)
            out.push_back(format("  %10.5f     P%03d", p == 20 ? order + 1.0 : 0.0, p));
        out.push_back("   0  Lines of passive scalar data follows");
        out.push_back("  13   LOGICAL SWITCHES FOLLOW");
        // Seven of the thirteen entries are given and the language sets the rest to false. The
        // fourth and fifth are fixed at true and false, so no member of the builder changes them.
        bool on[13] = {flow, heat, transient, true, false, axisymmetric, stress};
        for (int k = 0; k < 13; ++k) {
            std::string word = on[k] ? "T" : "F";
            if (k == 0 && !flow_word.empty()) word = flow_word;
            if (k == 1 && !heat_word.empty()) word = heat_word;
            out.push_back(" " + word + "     SWITCH" + std::to_string(k + 1));
        }
        out.push_back("   2.00000       2.00000      -1.00000      -1.00000     XFAC,YFAC");
        out.push_back(" **MESH DATA**");
        out.push_back(format("  %6zu %6d %6zu           NEL,NDIM,NELV", elements.size(), dimension,
                             elements.size()));
        for (std::size_t i = 0; i < elements.size(); ++i) {
            std::string header = format("            ELEMENT %5zu [%5zuA]  GROUP", i + 1, i + 1);
            // The header is 41 characters long for numbers of up to five digits. Padding it to 44
            // puts the group in columns 45 to 49 whatever the element number, even one of six
            // digits.
            header.resize(44, ' ');
            out.push_back(header + format("%5d", elements[i].group));
            const Element &e = elements[i];
            // Each row holds one coordinate of four corners. Two dimensions need an x and a y row;
            // three need x, y, z of the lower corners and then of the upper ones. Row 4, for
            // example, has base 4 and axis 1: y of corners 4 to 7.
            int rows = dimension == 3 ? 6 : 2;
            for (int r = 0; r < rows; ++r) {
                int base = dimension == 3 && r >= 3 ? 4 : 0;
                int axis = dimension == 3 ? r % 3 : r;
                std::string card;
                for (int c = 0; c < 4; ++c)
                    card += format("%16.9e", e.corner[static_cast<std::size_t>(base + c)]
                                                     [static_cast<std::size_t>(axis)]);
                out.push_back(card);
            }
        }
        out.push_back("  ***** CURVED SIDE DATA *****");
        out.push_back(format("  %5zu Curved sides follow", curves.size()));
        for (const std::string &c : curves)
            out.push_back(c);
        out.push_back("  ***** BOUNDARY CONDITIONS *****");
        const std::vector<std::vector<Condition>> *blocks[2] = {&fluid, &thermal};
        bool used[2] = {flow, heat};
        for (int b = 0; b < 2; ++b) {
            // A block that is switched off still leaves its heading line, so the fluid block keeps
            // the first place and the thermal block the second.
            if (!used[b]) {
                out.push_back("  ***** NO BOUNDARY CONDITIONS *****");
                continue;
            }
            out.push_back(b == 0 ? "  ***** FLUID   BOUNDARY CONDITIONS *****"
                                 : "  ***** THERMAL BOUNDARY CONDITIONS *****");
            // The place in the vectors decides the element and face numbers on the card, so a test
            // that skips a face must still leave an entry for it.
            for (std::size_t e = 0; e < blocks[b]->size(); ++e)
                for (std::size_t f = 0; f < (*blocks[b])[e].size(); ++f) {
                    const Condition &c = (*blocks[b])[e][f];
                    out.push_back(
                        condition_card(c, static_cast<int>(e + 1), static_cast<int>(f + 1)));
                    for (const std::string &more : c.continuation)
                        out.push_back(more);
                }
        }
        out.push_back("   0 PRESOLVE/RESTART OPTIONS  *****");
        std::string all;
        for (const std::string &line : out)
            all += line + "\n";
        return all;
    }
};

// nx x ny unit squares (or nx x ny x nz unit cubes); every outer face gets
// code wall, inner faces are connected; group(i) gives the group of column i.
inline Session_Builder box(int dimension, int nx, int ny, int nz, int (*group)(int) = nullptr,
                           const char *wall = "W") {
    Session_Builder b;
    b.dimension = dimension;
    // The caller's nz is ignored in two dimensions: box(2, 5, 4, 2) makes 20 elements, not 40.
    if (dimension == 2) nz = 1;
    // Element numbers start at 1 and run along x first, then y, then z. This must match the order
    // of the loops below, because the connection cards use it. With nx = 3, i = 1, j = 1, k = 0
    // gives 1 + 1 + 3 = 5.
    auto number = [&](int i, int j, int k) { return 1 + i + nx * (j + ny * k); };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                Element e;
                e.group = group ? group(i) : 0;
                int q[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                for (int c = 0; c < 4; ++c) {
                    e.corner[static_cast<std::size_t>(c)] = {double(q[c][0]), double(q[c][1]),
                                                             double(k)};
                    e.corner[static_cast<std::size_t>(c + 4)] = {double(q[c][0]), double(q[c][1]),
                                                                 double(k + 1)};
                }
                b.elements.push_back(e);
                // For each face, the step to the neighbour in x, y and z, and the neighbour's face
                // that meets it. Going right through face 2 arrives at face 4, and going down
                // through face 5 arrives at face 6.
                int steps[6][4] = {{0, -1, 0, 3}, {1, 0, 0, 4},  {0, 1, 0, 1},
                                   {-1, 0, 0, 2}, {0, 0, -1, 6}, {0, 0, 1, 5}};
                std::vector<Condition> faces;
                for (int f = 0; f < b.faces(); ++f) {
                    int a = i + steps[f][0], c = j + steps[f][1], d = k + steps[f][2];
                    Condition cond;
                    if (a >= 0 && a < nx && c >= 0 && c < ny && d >= 0 && d < nz) {
                        cond.code = "E";
                        // A connection names the neighbour and its face, and both sides must
                        // agree. In a row of two, face 2 of element 1 gets {2, 4} and face 4 of
                        // element 2 gets {1, 2}.
                        cond.value = {double(number(a, c, d)), double(steps[f][3]), 0, 0, 0};
                    } else {
                        cond.code = wall;
                    }
                    faces.push_back(cond);
                }
                b.fluid.push_back(faces);
                // Both blocks start out alike, so a test can turn heat on without filling thermal.
                // A later edit of fluid leaves thermal as it was.
                b.thermal.push_back(faces);
            }
    return b;
}

// Runs the conversion steps of the program on a session text.
inline bool convert(const std::string &text, vsk2kv::Session &s, double scale = 1.0) {
    vsk2kv::Card_Deck deck;
    deck.name = "test.rea";
    deck.text = text;
    // The cards must be split from the text before prepare_session reads the deck, and the scales
    // must be set in the session by then too.
    vsk2kv::split_cards(deck);
    s.scale = scale;
    // Any scale other than exactly 1 also brings a pressure scale of 0.1, so one argument
    // exercises both.
    s.pressure_scale = scale == 1.0 ? 1.0 : 0.1;
    return vsk2kv::prepare_session(deck, s);
}

inline std::string read_file(const std::filesystem::path &path) {
    return kv_test::read_file(path.string());
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
    kv_test::write_file(path.string(), text);
}

// A fresh folder below the system's temporary folder, removed at the end.
struct Temp_Dir {
    // Must stay above path: members are initialised in the order they are declared, and path is
    // taken from folder.
    kv_test::Scratch_Folder folder{"vsk2kv_test"};
    std::filesystem::path path{folder.path()};
    std::filesystem::path operator/(const std::string &name) const { return path / name; }
};

// The case file written for a converted session.
inline std::string case_text(const vsk2kv::Session &s) {
    // Declared before out so that it is destroyed after it; the folder is still there when the
    // output object goes away.
    Temp_Dir dir;
    fileio::Output_File out;
    out.open((dir / "out.cas").string());
    vsk2kv::write_case(s, out);
    // Comes before the file is read back by its final name.
    out.commit();
    return read_file(dir / "out.cas");
}

using kv_test::bin_dir;

inline std::string program() {
    return kv_test::built_program("vsk2kv");
}

struct Run_Result {
    int status = -1;
    std::string error;
    std::string output; // standard output
};

// Runs vsk2kv with the arguments in folder dir; the error stream and
// standard output are kept.
inline Run_Result run(const std::filesystem::path &dir, const std::vector<std::string> &args) {
    kv_test::Run_Options options;
    // The program starts in dir, so the arguments can be plain names of files placed there.
    options.cwd = dir.string();
    const kv_test::Run_Result r = kv_test::run_program(program(), args, options);
    return {r.status, r.err, r.out};
}

} // namespace vsk2kv_test
