// Readers of multi-block structured PLOT3D grids, in the binary form
// (length-framed records) and the formatted (text) form. Both read the
// block count, the block dimensions and each block's coordinates, and turn
// every block into quadrilaterals (one point layer) or hexahedra; blocks
// are not connected to each other. A binary block's coordinates are single
// or double precision, as the length of its record tells.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "converters/binio/binio.h"
#include "gridport/readers/model_room.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/piece_runs.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr std::int64_t INT_LIMIT = INT32_MAX;
// Coordinates reserved ahead on a pipe, whose size is not known.
constexpr std::int64_t PIPE_RESERVE = 1 << 20;

struct Plot3d_Block {
    int ni = 0, nj = 0, nk = 0;
    int node_offset = 0;
    // Only for a block that fits (block_fits).
    std::int64_t points() const { return std::int64_t{ni} * nj * nk; }
};

// False for a negative size and for a product beyond the int range.
bool points_fit(const Plot3d_Block &b) {
    if (b.ni < 0 || b.nj < 0 || b.nk < 0) return false;
    const std::int64_t plane = std::int64_t{b.ni} * b.nj;
    return plane <= INT_LIMIT && plane * b.nk <= INT_LIMIT;
}

struct Coordinates {
    std::vector<double> x, y, z;
};

// How numbers are taken from the input: the binary records or the words of
// the text lines.
struct Number_Source {
    Reader_Input &in;
    bool binary;
    int bytes_per_value;           // the least a value can take in the input
    bool double_precision = false; // the reals of the current binary record

    // The next integer or real; false after the message when none can be read.
    bool next_int(int &value);
    bool next_real(double &value);
    // Starts the next numbers: a new record or a new line.
    bool begin_block();
    // Starts a block's coordinates, in a record long enough for them (its
    // length sets their precision) or on a new line.
    bool begin_coordinates(const Plot3d_Block &b);
    // Bytes of one real in the current record.
    int real_bytes() const { return double_precision ? 8 : 4; }

  private:
    bool word_ahead();
};

// A double-precision real of the current record; false after the record
// helper's message.
bool read_record_double(Reader_Input &in, double &value) {
    unsigned char bytes[8];
    if (in.FU_Read_String(8, reinterpret_cast<char *>(bytes)) != 8) return false;
    value = binio::le_f64(bytes);
    return true;
}

bool Number_Source::next_int(int &value) {
    if (binary) return read_record_int(in, value);
    if (!word_ahead()) return false;
    value = in.read_word_int();
    return true;
}

bool Number_Source::next_real(double &value) {
    if (binary)
        return double_precision ? read_record_double(in, value) : read_record_float(in, value);
    if (!word_ahead()) return false;
    value = in.read_word_real();
    return true;
}

bool Number_Source::begin_block() {
    if (binary) return begin_record(in) != 0;
    in.read_line();
    return true;
}

// The values a block's record holds for each point: x, y and, unless the
// block has one point layer, z.
int values_per_point(const Plot3d_Block &b) {
    return b.nk == 1 ? 2 : 3;
}

// True when a coordinate record of the given length holds the block's
// values in double precision: 8 bytes a value, with or without one 4-byte
// IBLANK integer a point after them; a block of one point layer may carry z
// values as well (its z is 0 and they are not read). No single-precision
// layout has these lengths, except that a planar block's x and y in double
// precision take as many bytes as x, y, z and IBLANK in single precision:
// such a record is read as doubles.
bool holds_doubles(std::int64_t bytes, const Plot3d_Block &b) {
    const std::int64_t points = b.points();
    if (points == 0) return false;
    for (int values = values_per_point(b); values <= 3; ++values)
        for (const std::int64_t blanks : {std::int64_t{0}, 4 * points})
            if (bytes == 8 * values * points + blanks) return true;
    return false;
}

bool Number_Source::begin_coordinates(const Plot3d_Block &b) {
    if (!binary) return begin_block();
    const int length = begin_record(in);
    if (length == 0) return false;
    const std::int64_t needed = 4 * values_per_point(b) * b.points();
    if (length < needed) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "record of %d bytes is shorter than the block's %lld bytes of coordinates",
                      length, static_cast<long long>(needed));
        in.FU_Error(message);
        return false;
    }
    double_precision = holds_doubles(length, b);
    // A length that runs past the end of the file (a damaged marker, or a
    // file cut short) but leaves room for single-precision values would have
    // them read from bytes of another layout, silently: refuse it. Where the
    // values themselves run past the end, reading them reports it.
    const std::int64_t left = in.size() == Reader_Input::SIZE_UNKNOWN
                                  ? length
                                  : in.size() - static_cast<std::int64_t>(in.position());
    if (!double_precision && length > left && left >= needed) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "record of %d bytes is longer than the %lld bytes left in the file", length,
                      static_cast<long long>(left));
        in.FU_Error(message);
        return false;
    }
    return true;
}

// True when the text from p to the end of the line, or to its next comma,
// is white space only: the numbers go on on the next line.
bool white_to_comma(const char *p, const char *end) {
    for (; p < end && *p != ','; ++p)
        if (!is_white(*p)) return false;
    return true;
}

bool rest_is_white(const Reader_Input &in) {
    return white_to_comma(in.line() + in.cursor(), in.line() + in.line_length());
}

// The words of a text line from its start that the word-by-word reading
// takes as numbers, each to take(word): words while the rest of the line
// before its next comma is not blank.
template <class Take> void line_words(const char *p, const char *end, const Take &take) {
    while (!white_to_comma(p, end))
        take(take_word(p, end));
}

// Moves to the line that holds the next word; false after the message at
// the end of input.
bool Number_Source::word_ahead() {
    while (rest_is_white(in)) {
        if (!in.read_line()) {
            std::fputs("read error: unexpected end of input\n", stderr);
            return false;
        }
    }
    return true;
}

// Space for count values of which at most what the rest of the input can
// hold is reserved ahead; the arrays grow as values arrive.
void reserve_values(const Reader_Input &in, const Number_Source &source, std::int64_t count,
                    std::vector<double> &values) {
    std::int64_t ahead = PIPE_RESERVE;
    if (in.size() != Reader_Input::SIZE_UNKNOWN)
        ahead = (in.size() - static_cast<std::int64_t>(in.position())) / source.bytes_per_value + 1;
    if (source.binary && in.bytes_left() / source.real_bytes() < ahead)
        ahead = in.bytes_left() / source.real_bytes();
    values.reserve(static_cast<std::size_t>(count < ahead ? count : (ahead > 0 ? ahead : 0)));
}

int read_block_count(Number_Source &source, int &count) {
    if (source.binary) {
        if (!source.in.FU_Next_Record() || !read_record_int(source.in, count) || count == 0) {
            std::fprintf(stderr, "read error: %s\n", "can't read number of blocks");
            return 0;
        }
    } else {
        count = source.in.read_line() ? source.in.read_word_int() : 0;
    }
    if (count < 0) {
        std::fputs("Couldn't allocate block storage.\n", stderr);
        return 0;
    }
    return 1;
}

int read_dimensions(Number_Source &source, int count, const Run_Options &options,
                    std::vector<Plot3d_Block> &blocks) {
    if (count == 0) return 1;
    if (!source.begin_block()) return 0;
    std::int64_t offset = 0;
    for (int b = 0; b < count; ++b) {
        Plot3d_Block block;
        if (!source.next_int(block.ni) || !source.next_int(block.nj)) return 0;
        if (options.dimension == 2)
            block.nk = 1;
        else if (!source.next_int(block.nk))
            return 0;
        if (block.nk == 0) block.nk = 1;
        block.node_offset =
            offset > INT_LIMIT ? static_cast<int>(INT_LIMIT) : static_cast<int>(offset);
        if (points_fit(block)) offset += block.points();
        blocks.push_back(block);
    }
    return 1;
}

// A block whose points or last node id leave the int range, or with a
// negative size, cannot be stored.
bool block_fits(const Plot3d_Block &b) {
    return points_fit(b) && b.node_offset + b.points() <= INT_LIMIT;
}

int read_values(Number_Source &source, std::int64_t count, std::vector<double> &values) {
    reserve_values(source.in, source, count, values);
    for (std::int64_t n = 0; n < count; ++n) {
        double v;
        if (!source.next_real(v)) return 0;
        values.push_back(v);
    }
    return 1;
}

// ---- text coordinates in pieces ----
//
// A block's values (x, then y, then z) run on over the lines, several a
// line. The lines after the block's first are parsed in pieces on several
// threads (parallel_lines.h) and their values handed over in file order;
// the line that holds the block's last value, and every line the pieces
// leave (a long line, one with a NUL byte), are read word by word, which
// has every message.

// The values of a block as they arrive: count of x, then of y, then of z.
struct Block_Values {
    Coordinates &c;
    std::int64_t count;    // the block's points
    std::int64_t total;    // values due
    std::int64_t have = 0; // values read

    std::vector<double> &array_of(std::int64_t n) {
        return n < count ? c.x : n < 2 * count ? c.y : c.z;
    }
    void add(double v) {
        array_of(have).push_back(v);
        ++have;
    }
    // n values in file order, each run of them into its own array.
    void add_run(const double *v, std::int64_t n) {
        while (n > 0) {
            const std::int64_t room = count - have % count;
            const std::int64_t part = n < room ? n : room;
            std::vector<double> &to = array_of(have);
            to.insert(to.end(), v, v + part);
            v += part;
            n -= part;
            have += part;
        }
    }
};

using Number_Piece = parallel_lines::Piece<double>;

// Every line of a piece gives its numbers, all of them or (memory short)
// none: the line is then left to the word-by-word reading.
void parse_number_lines(const char *begin, const char *end, Number_Piece &piece) {
    parse_whole_lines(
        begin, end, piece, [](const char *line, const char *line_end, std::vector<double> &values) {
            line_words(line, line_end,
                       [&](std::string_view word) { values.push_back(comma_token_real(word)); });
            return true;
        });
}

// The lines of a piece before the one whose numbers reach due values, and
// the numbers on them.
std::size_t lines_before_value(const char *text, std::size_t bytes, std::int64_t due,
                               std::int64_t &before) {
    parallel_lines::Line_Walk walk(text, text + bytes);
    const char *line = nullptr, *line_end = nullptr;
    std::size_t lines = 0;
    before = 0;
    while (walk.next(line, line_end)) {
        std::int64_t n = 0;
        line_words(line, line_end, [&](std::string_view) { ++n; });
        if (before + n >= due) break;
        before += n;
        ++lines;
    }
    return lines;
}

// Hands a piece's values over; a piece that holds the block's last value
// ends before its line.
void deliver_numbers(Block_Values &values, Number_Piece &piece, const char *text) {
    const std::int64_t due = values.total - values.have;
    const std::int64_t got = static_cast<std::int64_t>(piece.records.size());
    if (got < due) {
        values.add_run(piece.records.data(), got);
        return;
    }
    std::int64_t before = 0;
    const std::size_t line = lines_before_value(text, piece.taken.bytes, due, before);
    values.add_run(piece.records.data(), before);
    parallel_lines::end_piece_before(piece, text, line);
}

// A block's values from the text: the line begin_coordinates read, then
// the pieces of lines (when given) while its words are used up at a line
// start, else word by word.
int read_words(Number_Source &source, Block_Values &values,
               parallel_lines::Parallel_Lines<double> *lines) {
    Reader_Input &in = source.in;
    while (values.have < values.total) {
        if (lines && in.at_line_start() && rest_is_white(in)) {
            if (!lines->take(in)) return 0;
            if (values.have >= values.total) break;
        }
        // The next word (on the next line after pieces).
        double v;
        if (!source.next_real(v)) return 0;
        values.add(v);
    }
    return 1;
}

int read_text_values(Number_Source &source, Block_Values &values) {
    if (!run_fills_a_piece(values.total)) return read_words(source, values, nullptr);
    parallel_lines::Parallel_Lines<double> lines(parse_number_lines,
                                                 [&](Number_Piece &piece, const char *text) {
                                                     deliver_numbers(values, piece, text);
                                                     return true;
                                                 });
    return read_words(source, values, &lines);
}

int read_text_coordinates(Number_Source &source, const Plot3d_Block &b, Coordinates &c) {
    if (!source.begin_coordinates(b)) return 0;
    const std::int64_t count = b.points();
    reserve_values(source.in, source, count, c.x);
    reserve_values(source.in, source, count, c.y);
    if (b.nk != 1) reserve_values(source.in, source, count, c.z);
    Block_Values values{c, count, values_per_point(b) * count};
    if (count > 0 && !read_text_values(source, values)) return 0;
    if (b.nk == 1) c.z.assign(static_cast<std::size_t>(count), 0.0);
    return 1;
}

int read_block_coordinates(Number_Source &source, const Plot3d_Block &b, Coordinates &c) {
    if (!source.binary) return read_text_coordinates(source, b, c);
    if (!source.begin_coordinates(b)) return 0;
    const std::int64_t count = b.points();
    if (!read_values(source, count, c.x) || !read_values(source, count, c.y)) return 0;
    if (b.nk == 1)
        c.z.assign(static_cast<std::size_t>(count), 0.0);
    else if (!read_values(source, count, c.z))
        return 0;
    return 1;
}

// The cells of a block with points (each size at least 1).
std::int64_t cells_of(const Plot3d_Block &b) {
    const std::int64_t plane = std::int64_t{b.ni - 1} * (b.nj - 1);
    return b.nk == 1 ? plane : plane * (b.nk - 1);
}

int point_node(const Plot3d_Block &b, int i, int j, int k) {
    return b.node_offset + i + b.ni * (j + b.nj * k);
}

// build_plot3d_block: the block's nodes, then its cells with element ids
// from 0.
int build_plot3d_block(Mesh_Model &model, const Plot3d_Block &b, const Coordinates &c) {
    const std::int64_t count = b.points();
    // A block with a size of 0 has no cells, whatever its other sizes: the
    // cell loops below would run through them all for nothing.
    if (count == 0) return 1;
    reserve_model(model, count, cells_of(b));
    for (std::int64_t n = 0; n < count; ++n) {
        const std::size_t s = static_cast<std::size_t>(n);
        if (!model.Add_Node(b.node_offset + static_cast<int>(n), c.x[s], c.y[s], c.z[s])) return 0;
    }
    int id = 0;
    if (b.nk == 1) {
        for (int j = 0; j + 1 < b.nj; ++j)
            for (int i = 0; i + 1 < b.ni; ++i) {
                int nodes[4] = {point_node(b, i, j, 0), point_node(b, i + 1, j, 0),
                                point_node(b, i + 1, j + 1, 0), point_node(b, i, j + 1, 0)};
                if (!model.Add_Element(id++, KIND_QUAD, nodes)) return 0;
            }
        return 1;
    }
    for (int k = 0; k + 1 < b.nk; ++k)
        for (int j = 0; j + 1 < b.nj; ++j)
            for (int i = 0; i + 1 < b.ni; ++i) {
                int nodes[8] = {point_node(b, i, j, k),
                                point_node(b, i + 1, j, k),
                                point_node(b, i + 1, j + 1, k),
                                point_node(b, i, j + 1, k),
                                point_node(b, i, j, k + 1),
                                point_node(b, i + 1, j, k + 1),
                                point_node(b, i + 1, j + 1, k + 1),
                                point_node(b, i, j + 1, k + 1)};
                if (!model.Add_Element(id++, KIND_HEX, nodes)) return 0;
            }
    return 1;
}

// Text after the last block's values is not read. A writer that gives
// blocks of one point layer z values as well (this layout has none for
// them) leaves such text, and every block after the first planar one has
// then been read out of step: the warning says so.
void warn_unread_text(Reader_Input &in) {
    do {
        const int rest = in.line_length() - in.cursor();
        if (rest > 0 &&
            !is_blank(std::string_view(in.line() + in.cursor(), static_cast<std::size_t>(rest)))) {
            std::fputs("Warning: text after the last block is not read (blocks with nk = 1 "
                       "carry no z values).\n",
                       stderr);
            return;
        }
    } while (in.read_line());
}

int read_plot3d(Number_Source source, Mesh_Model &model, const Run_Options &options) {
    int count = 0;
    if (!read_block_count(source, count)) return 0;
    std::vector<Plot3d_Block> blocks;
    if (!read_dimensions(source, count, options, blocks)) return 0;
    for (const Plot3d_Block &b : blocks) {
        if (!block_fits(b)) {
            std::fputs("Couldn't allocate x, y, z.\n", stderr);
            return 0;
        }
        Coordinates c;
        if (!read_block_coordinates(source, b, c)) return 0;
        if (!build_plot3d_block(model, b, c)) return 0;
    }
    if (!source.binary) warn_unread_text(source.in);
    return 1;
}

} // namespace

int read_plot3d_binary(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    return read_plot3d(Number_Source{in, true, 4}, model, options);
}

int read_plot3d_formatted(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    in.set_line_rule(LINES_WHOLE); // rows of numbers of any length
    return read_plot3d(Number_Source{in, false, 1}, model, options);
}

} // namespace gridport
