// Reader of stereolithography files in the binary and the text form. The
// form is guessed from the first word ("solid" means text); when the guess
// fails the other form is tried. Every facet becomes a triangle of three
// new nodes.
//
// A failed attempt leaves nothing behind for the retry in the other form:
// the text form hands its facets to the model as it reads them and takes
// them back when it fails; the binary form hands them over a batch at a
// time as it reads them, and takes them back when the input ends early (or
// when the blocks of several solids turn out not to fill the file).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "converters/binio/binio.h"
#include "converters/fileio/memory_limit.h"
#include "gridport/readers/facet_block.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr std::int64_t HEADER_BYTES = 80;
constexpr std::int64_t FACETS_START = 84; // header and facet count
constexpr std::int64_t FACET_BYTES = 50;  // normal, three vertices, attribute
constexpr std::int64_t SMALLEST_BINARY = FACETS_START + 4 * FACET_BYTES;

// Room for the facets' nodes and triangles ahead, so that the arrays are
// not grown and copied on the way; when memory is short the arrays grow as
// the records come (and Add_Node or Add_Element gives the message).
void reserve_for_facets(Mesh_Model &model, std::int64_t count) {
    try {
        model.nodes.reserve(model.nodes.size() + static_cast<std::size_t>(3 * count));
        model.elements.reserve(model.elements.size() + static_cast<std::size_t>(count));
    } catch (const std::exception &) {
    }
}

// The model's sizes before an attempt, to take its facets back.
struct Model_Mark {
    std::size_t nodes, elements;
    explicit Model_Mark(const Mesh_Model &model)
        : nodes(model.nodes.size()), elements(model.elements.size()) {}
    void take_back(Mesh_Model &model) const {
        model.nodes.resize(nodes);
        model.elements.resize(elements);
    }
};

// Adds count facets, one triangle of three new nodes each; coordinate(f, c)
// is coordinate c (x, y, z of the three vertices in turn) of facet f.
template <class Coordinate>
int add_facets(Mesh_Model &model, std::int64_t count, const Coordinate &coordinate) {
    for (std::int64_t f = 0; f < count; ++f) {
        int nodes[3];
        for (int k = 0; k < 3; ++k) {
            nodes[k] = model.node_count();
            if (!model.Add_Node(nodes[k], coordinate(f, 3 * k), coordinate(f, 3 * k + 1),
                                coordinate(f, 3 * k + 2)))
                return 0;
        }
        if (!model.Add_Element(model.element_count() + 1, KIND_TRI, nodes)) return 0;
    }
    return 1;
}

// Binary facet records (50 bytes each) from bytes.
int add_binary_facets(Mesh_Model &model, const unsigned char *bytes, std::int64_t count) {
    return add_facets(model, count, [&](std::int64_t f, int c) {
        return static_cast<double>(binio::le_f32(bytes + f * FACET_BYTES + 12 + 4 * c));
    });
}

// An input without a known size (a pipe, a terminal) is read to its end
// into memory first, so that the size check and the retries work on it as
// on a file; within the memory a stream may take, so that an endless one
// (a device such as /dev/zero) ends with a message. False after it. A
// compressed file is measured instead, and read again from its start as a
// plain one is.
bool make_input_sized(Reader_Input &in) {
    if (in.size() != Reader_Input::SIZE_UNKNOWN || in.learn_size()) return true;
    const std::uint64_t limit = fileio::stream_memory_limit();
    std::vector<char> bytes;
    char chunk[1 << 16];
    for (;;) {
        const std::size_t n = in.read_bytes(chunk, sizeof chunk);
        if (n == 0) break;
        if (bytes.size() + n > limit) {
            std::fprintf(stderr,
                         "Error: input of more than %llu bytes from a stream does not fit in "
                         "memory.\n",
                         static_cast<unsigned long long>(limit));
            return false;
        }
        // Growth by doubling, but never past the limit: the old and the new
        // storage are held together while the bytes move.
        if (bytes.size() + n > bytes.capacity())
            bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                limit, std::max<std::uint64_t>(2 * bytes.capacity(), bytes.size() + n))));
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    in.open_bytes(std::move(bytes));
    return true;
}

// ---- the text form ----
//
// Every line of a text solid is told by its first word (and, for an end
// line, its second), the same wherever it is; a facet is a line that is no
// end line, an "outer" line, three "vertex" lines and two lines that are
// not examined. The lines are parsed in pieces on several threads
// (parallel_lines.h) and walked in file order on the calling thread; an
// end line, a line out of place and every line the pieces leave are read
// by the line-by-line code, which has every message.

enum Line_Word { WORD_OTHER, WORD_BLANK, WORD_END, WORD_OUTER, WORD_VERTEX, WORD_SOLID };

struct Stl_Line {
    Line_Word word = WORD_OTHER;
    double xyz[3] = {0.0, 0.0, 0.0}; // of a vertex line
};

bool word_is(std::string_view word, const char *keyword) {
    return compare_nocase(word, keyword) == 0;
}

// What a line holds, as its words are read where it is looked at.
Stl_Line stl_line(const char *p, const char *end) {
    Stl_Line line;
    const std::string_view word = take_word(p, end);
    if (word.empty())
        line.word = WORD_BLANK;
    else if (word_is(word, "endsolid") ||
             (word_is(word, "end") && word_is(take_word(p, end), "solid")))
        line.word = WORD_END;
    else if (word_is(word, "outer"))
        line.word = WORD_OUTER;
    else if (word_is(word, "solid"))
        line.word = WORD_SOLID;
    else if (word_is(word, "vertex")) {
        line.word = WORD_VERTEX;
        for (double &v : line.xyz)
            v = comma_token_real(take_word(p, end));
    }
    return line;
}

enum Facet_Step { STEP_ON, STEP_DONE, STEP_NO_OUTER, STEP_NO_VERTEX, STEP_FAILED };

// The walk over the lines of the text form, from the line after the
// "solid" line: each facet into the model.
class Text_Facets {
  public:
    explicit Text_Facets(Mesh_Model &model) : model_(model) {}
    // Takes a line that goes on with a facet or starts one; false, with
    // nothing taken, for an end line, a line out of place and every line
    // after an end line, and after the model failed (failed()).
    bool take_facet_line(const Stl_Line &line);
    // Any line: an end line and the blank lines and "solid" line after
    // it (files of several solids are read whole) are taken as well.
    Facet_Step step(const Stl_Line &line);
    // The end of input: after a whole facet (or an end line) the solid is
    // read; else the message of the line that is missing.
    int at_end(Reader_Input &in) const;
    // False after an end line, where no facet line is taken.
    bool in_solid() const { return state_ != AFTER_END; }
    bool failed() const { return failed_; }
    std::int64_t facets() const { return facets_; }

  private:
    enum State { FACET, OUTER, VERTEX, END_LOOP, END_FACET, AFTER_END };
    Mesh_Model &model_;
    bool failed_ = false;
    std::int64_t facets_ = 0;
    State state_ = FACET;
    int vertex_ = 0;
    double v_[9] = {};
};

bool Text_Facets::take_facet_line(const Stl_Line &line) {
    switch (state_) {
    case FACET:
        if (line.word == WORD_END) return false;
        state_ = OUTER;
        return true;
    case OUTER:
        if (line.word != WORD_OUTER) return false;
        state_ = VERTEX;
        vertex_ = 0;
        return true;
    case VERTEX:
        if (line.word != WORD_VERTEX) return false;
        std::copy(line.xyz, line.xyz + 3, v_ + 3 * vertex_);
        if (++vertex_ == 3) {
            failed_ = !add_facets(model_, 1, [this](std::int64_t, int c) { return v_[c]; });
            if (failed_) return false;
            ++facets_;
            state_ = END_LOOP;
        }
        return true;
    case END_LOOP:
        state_ = END_FACET;
        return true;
    case END_FACET:
        state_ = FACET;
        return true;
    case AFTER_END:
        return false;
    }
    return false;
}

Facet_Step Text_Facets::step(const Stl_Line &line) {
    if (take_facet_line(line)) return STEP_ON;
    if (failed_) return STEP_FAILED;
    switch (state_) {
    case FACET: // an end line
        state_ = AFTER_END;
        return STEP_ON;
    case OUTER:
        return STEP_NO_OUTER;
    case VERTEX:
        return STEP_NO_VERTEX;
    default: // after an end line: blank lines, then another solid or the end
        if (line.word == WORD_BLANK) return STEP_ON;
        if (line.word != WORD_SOLID) return STEP_DONE;
        state_ = FACET;
        return STEP_ON;
    }
}

int Text_Facets::at_end(Reader_Input &in) const {
    if (state_ == OUTER) {
        in.line_error("expected 'outer loop' token in ASCII format");
        return 0;
    }
    if (state_ == VERTEX) {
        in.line_error("unexpected EOF");
        return 0;
    }
    return 1;
}

using Stl_Piece = parallel_lines::Piece<Stl_Line>;

void parse_stl_lines(const char *begin, const char *end, Stl_Piece &piece) {
    parallel_lines::parse_lines(begin, end, piece,
                                [](const char *line, const char *line_end, Stl_Piece &to) {
                                    to.records.push_back(stl_line(line, line_end));
                                    return true;
                                });
}

// Walks the lines of a piece up to the first one the line-by-line code
// reads; false when the model failed.
bool deliver_stl_lines(Text_Facets &facets, Stl_Piece &piece, const char *text) {
    for (std::size_t k = 0; k < piece.records.size(); ++k)
        if (!facets.take_facet_line(piece.records[k])) {
            if (facets.failed()) return false;
            parallel_lines::end_piece_before(piece, text, k);
            return true;
        }
    return true;
}

// The lines of a solid read one by one before pieces take the rest: those
// of its first 64 facets.
constexpr int SOLID_LINES_ALONE = 64 * 7;

// The facets read before the model's arrays are made room for, from the
// bytes they took: enough to tell the length of a facet.
constexpr std::int64_t SAMPLE_FACETS = 1000;

// Room in the model for the facets the rest of the input holds if it goes
// on as the bytes from start to at went (a quarter more, so that the
// arrays seldom grow once more); only reserved, so that a guess too large
// costs no memory.
void reserve_for_the_rest(Mesh_Model &model, const Reader_Input &in, std::uint64_t start,
                          std::uint64_t at, std::int64_t facets) {
    const std::int64_t taken = static_cast<std::int64_t>(at - start);
    const std::int64_t rest = in.size() - static_cast<std::int64_t>(at);
    if (taken <= 0 || rest <= 0) return;
    const double per_facet = static_cast<double>(taken) / static_cast<double>(facets);
    reserve_for_facets(model,
                       static_cast<std::int64_t>(1.25 * static_cast<double>(rest) / per_facet));
}

// The text form, from the line after the "solid" line: every facet into
// the model (taken back by the caller after a failure).
int read_text_stl(Reader_Input &in, Mesh_Model &model) {
    Text_Facets facets(model);
    const std::uint64_t start = in.position();
    bool room_made = false;
    const auto deliver = [&](Stl_Piece &piece, const char *text) {
        if (!deliver_stl_lines(facets, piece, text)) return false;
        if (!room_made && facets.facets() >= SAMPLE_FACETS) {
            room_made = true;
            reserve_for_the_rest(model, in, start, in.position() + piece.taken.bytes,
                                 facets.facets());
        }
        return true;
    };
    // Each solid's first lines are read one by one, the rest taken by
    // pieces of their own, so that a solid of a few facets costs what it
    // did.
    std::optional<parallel_lines::Parallel_Lines<Stl_Line>> lines;
    int solid_lines = 0; // read one by one in the solid
    for (;;) {
        if (!facets.in_solid()) {
            lines.reset();
            solid_lines = 0;
        } else if (solid_lines >= SOLID_LINES_ALONE && in.at_line_start()) {
            if (!lines) lines.emplace(parse_stl_lines, deliver);
            if (!lines->take(in)) return 0;
        }
        ++solid_lines;
        if (!in.read_line()) return facets.at_end(in);
        switch (facets.step(stl_line(in.line(), in.line() + in.line_length()))) {
        case STEP_ON:
            break;
        case STEP_DONE:
            return 1;
        case STEP_NO_OUTER:
            in.line_error("expected 'outer loop' token in ASCII format");
            return 0;
        case STEP_NO_VERTEX:
            in.line_error("expected 'vertex' token");
            return 0;
        case STEP_FAILED:
            return 0;
        }
    }
}

// The facet records read and handed over at a time: a megabyte.
constexpr std::int64_t FACETS_PER_BATCH = 20000;

// Reads count facet records from the input a batch at a time, adding them
// to the model when adding; got counts the bytes read. False when the
// input ends first or a model operation fails (then failed is set).
bool read_facet_records(Reader_Input &in, Mesh_Model &model, std::int64_t count, bool adding,
                        std::int64_t &got, bool &failed) {
    std::vector<unsigned char> batch(
        static_cast<std::size_t>(std::min(count, FACETS_PER_BATCH) * FACET_BYTES));
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t facets = std::min(count - done, FACETS_PER_BATCH);
        const std::size_t wanted = static_cast<std::size_t>(facets * FACET_BYTES);
        const std::size_t read = in.read_bytes(batch.data(), wanted);
        got += static_cast<std::int64_t>(read);
        if (read < wanted) return false;
        if (adding && !add_binary_facets(model, batch.data(), facets)) {
            failed = true;
            return false;
        }
        done += facets;
    }
    return true;
}

std::int64_t solid_bytes(std::int64_t count) {
    return FACETS_START + count * FACET_BYTES;
}

enum Chain_Result { CHAIN_READ, NOT_A_CHAIN, CHAIN_FAILED };

// Several solids, each its own header, facet count and facets, one after
// another (one solid per surface), read when the blocks fill the file
// exactly; the facets run on over the solids as in one. The first header
// has been read. NOT_A_CHAIN, with nothing added, when the blocks do not
// add up to the size (or the first fills the file alone).
Chain_Result read_solid_chain(Reader_Input &in, Mesh_Model &model, std::int64_t size,
                              std::int64_t count) {
    if (count < 0 || solid_bytes(count) + FACETS_START > size) return NOT_A_CHAIN;
    const Model_Mark mark(model);
    // Room for all the facets the file can hold: reserved, not touched, so
    // a file that turns out not to be several solids costs no memory.
    reserve_for_facets(model, (size - 2 * FACETS_START) / FACET_BYTES);
    for (std::int64_t end = solid_bytes(count);; end += solid_bytes(count)) {
        std::int64_t got = 0;
        bool failed = false;
        if (!read_facet_records(in, model, count, true, got, failed)) {
            if (failed) return CHAIN_FAILED;
            break;
        }
        if (end == size) return CHAIN_READ;
        unsigned char head[FACETS_START];
        if (end + FACETS_START > size || in.read_bytes(head, FACETS_START) != FACETS_START) break;
        count = binio::le_i32(head + HEADER_BYTES);
        if (count < 0 || end + solid_bytes(count) > size) break;
    }
    mark.take_back(model);
    return NOT_A_CHAIN;
}

// One solid, from its facets on: the header's count is used, with a warning
// when it differs from the count the size gives. Its facets are read a
// batch at a time, never more than the file holds; when the input ends
// before the last, the facets added are taken back.
int read_one_solid(Reader_Input &in, Mesh_Model &model, std::int64_t size, std::int64_t count) {
    const std::int64_t held = (size - FACETS_START) / FACET_BYTES;
    if (count != held) std::fputs("Warning: Abiguous facet number.\n", stderr);
    if (count <= 0) return 1;
    const std::int64_t present = count < held ? count : held;
    // A header that promises more than the file holds fails once the
    // records there are have been read; none of them is added.
    const bool adding = count <= held;
    const Model_Mark mark(model);
    if (adding) reserve_for_facets(model, count);
    std::int64_t got = 0;
    bool failed = false;
    read_facet_records(in, model, present, adding, got, failed);
    if (failed) return 0;
    if (got < present * FACET_BYTES || !adding) {
        mark.take_back(model);
        std::fprintf(stderr, "Error: binary file ends before facet %lld.\n",
                     static_cast<long long>(got / FACET_BYTES + 1));
        return 0;
    }
    return 1;
}

// The binary form, from the first byte of the input, into the model:
// several solids when their blocks fill the file exactly, else one solid
// whose size must fit the layout.
int read_binary_stl(Reader_Input &in, Mesh_Model &model) {
    const std::int64_t size = in.size();
    unsigned char head[FACETS_START];
    if (size >= 2 * FACETS_START) {
        if (!in.rewind() || in.read_bytes(head, FACETS_START) != FACETS_START) return 0;
        const Chain_Result chain =
            read_solid_chain(in, model, size, binio::le_i32(head + HEADER_BYTES));
        if (chain != NOT_A_CHAIN) return chain == CHAIN_READ;
    }
    if (size < SMALLEST_BINARY || (size - FACETS_START) % FACET_BYTES != 0) return 0;
    if (!in.rewind() || in.read_bytes(head, FACETS_START) != FACETS_START) return 0;
    return read_one_solid(in, model, size, binio::le_i32(head + HEADER_BYTES));
}

// The first line, which tells the forms apart, is taken as the first 255
// characters at most, as a binary header (which holds no line end) is; the
// lines of the text form after it are read whole.
const char *read_first_line(Reader_Input &in) {
    in.set_line_rule(LINES_IN_PIECES);
    const char *line = in.read_line();
    in.set_line_rule(LINES_WHOLE);
    return line;
}

// Back to where the text form starts after a failed binary attempt: the line
// after the first line, with the line counter at 1.
int return_to_second_line(Reader_Input &in) {
    if (in.rewind() && read_first_line(in)) return 1;
    std::fputs("Error: couldn't read the input again from its start.\n", stderr);
    return 0;
}

int read_form(Reader_Input &in, Mesh_Model &model, bool text) {
    if (!text) return read_binary_stl(in, model);
    const Model_Mark mark(model);
    if (read_text_stl(in, model)) return 1;
    mark.take_back(model);
    return 0;
}

} // namespace

int read_stl(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    if (!make_input_sized(in)) return 0;
    if (!read_first_line(in)) return 1;
    if (first_word_is(in, "solid")) {
        if (read_form(in, model, true)) return 1;
        std::fputs("\nTrying binary instead.\n", stderr);
        return read_form(in, model, false);
    }
    if (read_form(in, model, false)) return 1;
    if (!return_to_second_line(in)) return 0;
    in.line_error("Binary file has wrong size.");
    std::fputs("\nTrying ASCII instead.\n", stderr);
    return read_form(in, model, true);
}

} // namespace gridport
