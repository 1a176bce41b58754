// Reader of CFX-4 multi-block geometry files: sections introduced by
// comments, block sizes, patches, block-to-block glues and one vertex
// section per block. Every block becomes hexahedra; vertices of glued block
// faces are merged by label; patches become node or element groups.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gridport/readers/model_room.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/piece_runs.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

// Labels and element ids are plain int, so sizes are multiplied in 64 bits and compared with this
// before they are narrowed.
constexpr std::int64_t INT_LIMIT = INT32_MAX;
constexpr int COMMENT_KEPT = 255; // characters of a comment that are compared

// The codes next_cfx_section returns and read_cfx_sections dispatches on. SECTION_OTHER is a
// comment without a known keyword; it is passed over and the search goes on.
enum Cfx_Section {
    SECTION_END = -1,
    SECTION_OTHER = 0,
    SECTION_GRID_SIZES = 1,
    SECTION_BLOCKS = 2,
    SECTION_PATCHES = 3,
    SECTION_GLUES = 4,
    SECTION_VERTICES = 5
};

// The sizes count cells, so an axis of ni cells has ni + 1 vertices.
struct Cfx_Block {
    std::string name;
    int ni = 0, nj = 0, nk = 0;
    int element_offset = 0;
    // Label of the block's first vertex. It is set when the block's vertex section is read, not
    // when its size is.
    int node_offset = 0;
};

// The corners are cell numbers counted from 1, both inclusive, as the file gives them;
// cfx_patch_range turns them into indices from 0.
struct Cfx_Patch {
    std::string type;
    std::string name;
    int number = 0;
    int start[3] = {}, end[3] = {};
    // 0 means a box of cells; 1-3 mean the face on the high side of axis i, j or k, and 4-6 the
    // face on the low side.
    int direction = 0;
    int block = 0; // from 1
};

struct Cfx_Glue {
    int first = 0, second = 0; // patch numbers, from 1
    // Entry a tells which axis of the second block the first block's axis a runs along: 1-3
    // forwards, 4-6 backwards.
    int direction[3] = {};
};

// Both ends are inclusive and count from 0; hi one below lo stands for an empty range.
struct Cfx_Range {
    int lo[3];
    int hi[3];
};

// The three counts come from the grid size section and tell the later sections how many records to
// read. They start at 0, so a section that comes before the sizes reads no records.
struct Cfx_Grid {
    int block_count = 0;
    int patch_count = 0;
    int glue_count = 0;
    std::vector<Cfx_Block> blocks;
    std::vector<Cfx_Patch> patches;
    std::vector<Cfx_Glue> glues;
    // Also the index of the block that the next vertex section fills.
    int blocks_with_vertices = 0;
    // Also the next free label, since labels are handed out without gaps from 0.
    int vertices_read = 0;
};

// ---- free-format input over the byte stream ----

// Passes over white space; false at the end of input.
bool skip_white_space(Reader_Input &in) {
    for (;;) {
        const int c = in.peek_byte();
        if (c < 0) return false;
        // The byte is peeked at first and consumed only if white, so the first byte of the next
        // field stays in the stream.
        if (!is_white(static_cast<char>(c))) return true;
        in.skip_bytes(1);
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An integer as "%d" reads it; false when none starts here.
bool read_free_int(Reader_Input &in, int &value) {
    if (!skip_white_space(in)) return false;
    char text[32];
    // The window is only peeked at; when no number starts here, nothing but the white space before
    // it has been consumed.
    const std::size_t n = in.peek_bytes(text, sizeof text);
    const char *stop = scan_int(text, text + n, value);
    if (!stop) return false;
    in.skip_bytes(static_cast<std::size_t>(stop - text));
    if (stop == text + n) // digits beyond the window belong to the same number
        while (in.peek_byte() >= 0 && is_digit(static_cast<char>(in.peek_byte())))
            in.skip_bytes(1);
    return true;
}

// The bytes a real's first look takes: a longer number is looked at again
// with the longest look.
constexpr std::size_t FIRST_LOOK = 64;

// An exponent letter without digits after a number is taken with its sign,
// as the conversion does, and the number keeps the value before it: where
// the next number begins (stop: where the number's digits stop).
const char *past_bare_exponent(const char *stop, const char *end) {
    if (stop < end && (*stop == 'e' || *stop == 'E')) {
        ++stop;
        if (stop < end && (*stop == '+' || *stop == '-')) ++stop;
    }
    return stop;
}

// A real as "%e" reads it into a single-precision value; false when none
// starts here.
bool read_free_real(Reader_Input &in, float &value) {
    if (!skip_white_space(in)) return false;
    char text[Reader_Input::PEEK_LIMIT];
    std::size_t n = in.peek_bytes(text, FIRST_LOOK);
    double v = 0;
    const char *stop = scan_double(text, text + n, v);
    if (stop == text + n && n == FIRST_LOOK) { // a long number: look further
        n = in.peek_bytes(text, sizeof text);
        stop = scan_double(text, text + n, v);
    }
    if (!stop) return false;
    stop = past_bare_exponent(stop, text + n);
    in.skip_bytes(static_cast<std::size_t>(stop - text));
    value = static_cast<float>(v);
    return true;
}

// read_cfx_name: a character field of exactly length characters; white
// space before it is passed over, trailing white space is removed and inner
// white space becomes '-'. false at the end of input before the field.
bool read_cfx_name(Reader_Input &in, int length, std::string &name) {
    name.clear();
    if (!skip_white_space(in)) return false;
    name.resize(static_cast<std::size_t>(length));
    // At the end of input fewer bytes may arrive; the second resize drops the part that was not
    // filled.
    name.resize(in.read_bytes(name.data(), name.size()));
    // Trailing white space has to go before the replacement below, or the padding would turn into
    // dashes. An 8-character field "MY PART " becomes "MY-PART".
    while (!name.empty() && is_white(name.back()))
        name.pop_back();
    for (char &c : name)
        if (is_white(c)) c = '-';
    return true;
}

// The section code a comment text names.
int cfx_section_code(const std::string &comment) {
    // A comment of white space alone leaves an empty text, which matches no keyword and gives
    // SECTION_OTHER.
    std::size_t start = 0;
    while (start < comment.size() && is_white(comment[start]))
        ++start;
    const std::string_view text = std::string_view(comment).substr(start);
    // Only the beginning is compared, with regard to case, so words after the keyword do not
    // matter.
    auto starts = [&](std::string_view keyword) {
        return text.substr(0, keyword.size()) == keyword;
    };
    if (starts("GRID FILE") || starts("Grid")) return SECTION_GRID_SIZES;
    if (starts("BLOCK NAMES AND SIZE")) return SECTION_BLOCKS;
    if (starts("PATCH TYPE")) return SECTION_PATCHES;
    if (starts("BLOCK TO BLOCK GLUEING INFORMATION")) return SECTION_GLUES;
    if (starts("VERTEX CO-ORDS")) return SECTION_VERTICES;
    return SECTION_OTHER;
}

// next_cfx_section: passes over everything up to the next "/*", reads the
// comment up to its "*/" (keeping its first characters) and the rest of
// that line. SECTION_END at the end of input, also inside a comment.
int next_cfx_section(Reader_Input &in) {
    char c;
    for (;;) {
        if (in.read_bytes(&c, 1) != 1) return SECTION_END;
        // The star is only peeked at, so after "//" the second slash can still open a comment if a
        // star follows it.
        if (c == '/' && in.peek_byte() == '*') break;
    }
    in.skip_bytes(1);
    std::string comment;
    char previous = 0;
    for (;;) {
        if (in.read_bytes(&c, 1) != 1) return SECTION_END;
        if (previous == '*' && c == '/') break;
        if (previous != 0 && comment.size() < COMMENT_KEPT) comment += previous;
        previous = c;
    }
    // The data of a section begins on the line after its comment.
    while (in.read_bytes(&c, 1) == 1 && c != '\n') {
    }
    return cfx_section_code(comment);
}

// ---- sections ----

int read_grid_sizes(Reader_Input &in, Cfx_Grid &grid, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  reading grid sizes ...", stderr);
    // The first three numbers steer the later sections; the fourth goes to the progress message.
    int sizes[5];
    for (int &size : sizes)
        if (!read_free_int(in, size)) {
            std::fputs("Error: couldn't read grid size.\n", stderr);
            return 0;
        }
    // Negative counts are let through here; the reader of each section refuses them before its
    // loop.
    grid.block_count = sizes[0];
    grid.patch_count = sizes[1];
    grid.glue_count = sizes[2];
    if (options.verbose)
        std::fprintf(stderr, "\n   %d blocks, %d patches, %d block interfaces, %d elements",
                     sizes[0], sizes[1], sizes[2], sizes[3]);
    return 1;
}

// The vertices of a block (ni+1)(nj+1)(nk+1) and the cells before the next
// block must stay within the int range of labels and element ids.
bool block_size_fits(const Cfx_Block &b) {
    // A size of 0 is accepted: such a block has vertices but no cells.
    if (b.ni < 0 || b.nj < 0 || b.nk < 0) return false;
    // Each product is checked before the next factor, so none overflows.
    const std::int64_t vertices = (std::int64_t{b.ni} + 1) * (std::int64_t{b.nj} + 1);
    // A cube of 1289 cells a side has 1290 * 1290 * 1290 = 2146689000 vertices and passes; with
    // 1290 cells a side the product is 2151685171 and is refused.
    if (vertices > INT_LIMIT || vertices * (std::int64_t{b.nk} + 1) > INT_LIMIT) return false;
    // This product cannot overflow: it is smaller than the vertex count just checked.
    const std::int64_t cells = std::int64_t{b.ni} * b.nj * b.nk;
    // Here the sum is the element offset of the next block, so it too stays within int.
    return b.element_offset + cells <= INT_LIMIT;
}

int read_blocks(Reader_Input &in, Cfx_Grid &grid, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  reading block sizes ...", stderr);
    // A repeated block section replaces the earlier blocks instead of adding to them.
    grid.blocks.clear();
    // Vertex sections after these sizes belong to these blocks; labels go on
    // after the vertices already read, so every label stays below their count.
    grid.blocks_with_vertices = 0;
    if (grid.block_count < 0) {
        std::fputs("Error: couldn't allocate blocks.\n", stderr);
        return 0;
    }
    std::int64_t element_offset = 0;
    for (int b = 0; b < grid.block_count; ++b) {
        Cfx_Block block;
        if (!read_cfx_name(in, 32, block.name)) {
            std::fprintf(stderr, "Error: couldn't read block %d name.\n", b);
            return 0;
        }
        // Set before the size check, because block_size_fits adds the cells to it. Blocks of 2x2x2
        // and 3x1x1 cells get the offsets 0 and 8, and a third would start at 11.
        block.element_offset = static_cast<int>(element_offset);
        if (!read_free_int(in, block.ni) || !read_free_int(in, block.nj) ||
            !read_free_int(in, block.nk) || !block_size_fits(block)) {
            std::fprintf(stderr, "Error: couldn't read block %d size.\n", b);
            return 0;
        }
        if (options.verbose)
            std::fprintf(stderr, "\n   block %d (%s): %dx%dx%d", b, block.name.c_str(), block.ni,
                         block.nj, block.nk);
        element_offset += std::int64_t{block.ni} * block.nj * block.nk;
        grid.blocks.push_back(std::move(block));
    }
    return 1;
}

// Reads patch_count records of an 8-character type, a 32-character name and ten integers. Ranges,
// directions and block numbers are not checked here, since the block section may come later in the
// file; patch_block and cfx_patch_range do that when the patch is used.
int read_patches(Reader_Input &in, Cfx_Grid &grid, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  reading patches ...", stderr);
    grid.patches.clear();
    if (grid.patch_count < 0) {
        std::fputs("Error: couldn't allocate patches.\n", stderr);
        return 0;
    }
    for (int p = 0; p < grid.patch_count; ++p) {
        Cfx_Patch patch;
        if (!read_cfx_name(in, 8, patch.type)) {
            std::fprintf(stderr, "Error: couldn't read patch %d type.\n", p);
            return 0;
        }
        if (!read_cfx_name(in, 32, patch.name)) {
            std::fprintf(stderr, "Error: couldn't read patch %d name.\n", p);
            return 0;
        }
        // In order: the patch number, start and end for each of the three axes, the direction and
        // the block. The tenth is read so that the next record begins at the right place.
        int v[10];
        for (int &value : v)
            if (!read_free_int(in, value)) {
                std::fprintf(stderr, "Error: couldn't read patch %d.\n", p);
                return 0;
            }
        // Numbers must run 1, 2, 3 and so on, because glue_patch finds a patch by taking its
        // number less one as the index.
        if (v[0] != p + 1) {
            std::fprintf(stderr, "Error: nonsequential block interface %d.\n", p);
            return 0;
        }
        patch.number = v[0];
        for (int axis = 0; axis < 3; ++axis) {
            // Start and end alternate: axis 1 takes v[3] and v[4].
            patch.start[axis] = v[1 + 2 * axis];
            patch.end[axis] = v[2 + 2 * axis];
        }
        patch.direction = v[7];
        patch.block = v[8];
        grid.patches.push_back(std::move(patch));
    }
    return 1;
}

// Each record has six integers: the two patch numbers, three direction codes and one more that is
// passed over. They are checked in merge_glue, once the whole file has been read, so glues may
// stand before the patches they name.
int read_glues(Reader_Input &in, Cfx_Grid &grid, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  reading block glueing information ...", stderr);
    grid.glues.clear();
    if (grid.glue_count < 0) {
        std::fputs("Error: couldn't allocate block interfaces.\n", stderr);
        return 0;
    }
    for (int g = 0; g < grid.glue_count; ++g) {
        int v[6];
        for (int &value : v)
            if (!read_free_int(in, value)) {
                std::fprintf(stderr, "Error: couldn't read block interface %d.\n", g);
                return 0;
            }
        grid.glues.push_back({v[0], v[1], {v[2], v[3], v[4]}});
    }
    return 1;
}

// i runs fastest, then j, then k, the order in which read_block_vertices hands out labels. With ni
// = 2, nj = 1 and offset 10, vertex (1, 1, 1) gets 10 + 1 + 3 * (1 + 2 * 1) = 20.
int vertex_label(const Cfx_Block &b, int i, int j, int k) {
    return b.node_offset + i + (b.ni + 1) * (j + (b.nj + 1) * k);
}

// ---- vertices in pieces ----
//
// A block's vertex section is x, y, z of each vertex in free format. Its
// lines are parsed in pieces on several threads (parallel_lines.h) and the
// reals handed over in file order; the line that holds the block's last
// real, and every line the pieces leave (a long line, one with a NUL byte
// or a word that is no number, a number longer than the first look), are
// read real by real, which has every message.

// The reals of a line from p on as read_free_real reads them, into out;
// false when one cannot be read here, and then none of them.
bool line_reals(const char *p, const char *end, std::vector<float> &out) {
    const std::size_t before = out.size();
    for (;;) {
        while (p < end && is_white(*p))
            ++p;
        if (p == end) return true;
        const char *look = static_cast<std::size_t>(end - p) < FIRST_LOOK ? end : p + FIRST_LOOK;
        double v = 0;
        const char *stop = scan_double(p, look, v);
        if (!stop || stop == p + FIRST_LOOK) {
            out.resize(before);
            return false;
        }
        out.push_back(static_cast<float>(v));
        p = past_bare_exponent(stop, look);
    }
}

using Real_Piece = parallel_lines::Piece<float>;

// Every line of a piece gives its reals, all of them or (memory short)
// none: the line is then left to the real-by-real reading.
void parse_real_lines(const char *begin, const char *end, Real_Piece &piece) {
    parse_whole_lines(begin, end, piece, line_reals);
}

// The vertices of a block as their reals arrive.
struct Block_Vertices {
    Mesh_Model &model;
    int first_label;
    std::int64_t reals;    // due: three a vertex
    std::int64_t have = 0; // reals read
    float xyz[3] = {};

    std::int64_t due() const { return reals - have; }
    int vertex() const { return static_cast<int>(have / 3); }
    // Takes the next real; a vertex's third adds the vertex.
    int add(float v) {
        xyz[have % 3] = v;
        ++have;
        if (have % 3 != 0) return 1;
        return model.Add_Node(first_label + vertex() - 1, xyz[0], xyz[1], xyz[2]);
    }
};

// The lines of a piece before the one whose reals reach due, and the reals
// on them.
std::size_t lines_before_real(const char *text, std::size_t bytes, std::int64_t due,
                              std::size_t &before) {
    parallel_lines::Line_Walk walk(text, text + bytes);
    const char *line = nullptr, *line_end = nullptr;
    std::vector<float> reals;
    std::size_t lines = 0;
    while (walk.next(line, line_end)) {
        line_reals(line, line_end, reals);
        if (static_cast<std::int64_t>(reals.size()) >= due) break;
        before = reals.size();
        ++lines;
    }
    return lines;
}

// Hands a piece's reals over; a piece that holds the block's last real
// ends before its line.
bool deliver_reals(Block_Vertices &block, Real_Piece &piece, const char *text) {
    std::size_t usable = piece.records.size();
    if (static_cast<std::int64_t>(usable) >= block.due()) {
        usable = 0;
        const std::size_t line = lines_before_real(text, piece.taken.bytes, block.due(), usable);
        parallel_lines::end_piece_before(piece, text, line);
    }
    for (std::size_t k = 0; k < usable; ++k)
        if (!block.add(piece.records[k])) return false;
    return true;
}

// Passes the blanks after a real up to the line's end; true when it passed
// the line feed too.
bool pass_line_end(Reader_Input &in) {
    for (;;) {
        const int c = in.peek_byte();
        if (c < 0 || !is_white(static_cast<char>(c))) return false;
        in.skip_bytes(1);
        if (c == '\n') return true;
    }
}

// The reals of a block's vertices: pieces (when given) from every line
// start on, else real by real.
int read_reals(Reader_Input &in, Block_Vertices &block, int b,
               parallel_lines::Parallel_Lines<float> *lines) {
    bool line_start = true; // after the section's comment line
    while (block.due() > 0) {
        if (lines && line_start) {
            if (!lines->take(in)) return 0;
            if (block.due() == 0) break;
        }
        float v;
        if (!read_free_real(in, v)) {
            std::fprintf(stderr, "Error: couldn't read point %d of block %d.\n", block.vertex(), b);
            return 0;
        }
        if (!block.add(v)) return 0;
        line_start = block.due() > 0 && pass_line_end(in);
    }
    return 1;
}

int read_vertex_reals(Reader_Input &in, Block_Vertices &block, int b) {
    if (!run_fills_a_piece(block.reals)) return read_reals(in, block, b, nullptr);
    parallel_lines::Parallel_Lines<float> lines(
        parse_real_lines,
        [&](Real_Piece &piece, const char *text) { return deliver_reals(block, piece, text); });
    return read_reals(in, block, b, &lines);
}

int read_block_vertices(Reader_Input &in, Mesh_Model &model, Cfx_Grid &grid,
                        const Run_Options &options) {
    if (grid.blocks_with_vertices == 0 && options.verbose)
        std::fputs("\n  reading nodes ...", stderr);
    if (grid.blocks_with_vertices >= static_cast<int>(grid.blocks.size())) {
        if (options.verbose)
            std::fprintf(stderr, " skipping (nblock = %d).", static_cast<int>(grid.blocks.size()));
        return 1;
    }
    const int b = grid.blocks_with_vertices;
    Cfx_Block &block = grid.blocks[static_cast<std::size_t>(b)];
    const std::int64_t points = (std::int64_t{block.ni} + 1) * (block.nj + 1) * (block.nk + 1);
    if (grid.vertices_read + points > INT_LIMIT) {
        std::fprintf(stderr, "Error: couldn't read point %d of block %d.\n", 0, b);
        return 0;
    }
    block.node_offset = grid.vertices_read;
    // A vertex takes six bytes at least ("0 0 0" and a blank or line end).
    reserve_more(model.nodes, items_the_rest_holds(in, points, 6));
    Block_Vertices vertices{model, block.node_offset, 3 * points};
    if (!read_vertex_reals(in, vertices, b)) return 0;
    grid.vertices_read += static_cast<int>(points);
    ++grid.blocks_with_vertices;
    return 1;
}

// Sections are taken in the order they come, and a repeated one is simply read again. Each reader
// stops after its last value, and the search for the next comment goes on from there.
int read_cfx_sections(Reader_Input &in, Mesh_Model &model, Cfx_Grid &grid,
                      const Run_Options &options) {
    for (;;) {
        int ok = 1;
        switch (next_cfx_section(in)) {
        case SECTION_END:
            // The end of input is the normal way out; read_cfx then checks that no block lacks its
            // vertices.
            return 1;
        case SECTION_GRID_SIZES:
            ok = read_grid_sizes(in, grid, options);
            break;
        case SECTION_BLOCKS:
            ok = read_blocks(in, grid, options);
            break;
        case SECTION_PATCHES:
            ok = read_patches(in, grid, options);
            break;
        case SECTION_GLUES:
            ok = read_glues(in, grid, options);
            break;
        case SECTION_VERTICES:
            ok = read_block_vertices(in, model, grid, options);
            break;
        default:
            break;
        }
        if (!ok) return 0;
    }
}

// ---- building ----

// cfx_patch_range: the vertex (or, for direction 0, cell) index box of a
// patch; false for an invalid direction.
bool cfx_patch_range(const Cfx_Patch &patch, Cfx_Range &range) {
    for (int axis = 0; axis < 3; ++axis) {
        // Cell n, counted from 1, lies between vertices n - 1 and n, so cells 1 to 4 span vertices
        // 0 to 4 and only the start is lowered.
        range.lo[axis] = patch.start[axis] - 1;
        range.hi[axis] = patch.end[axis];
    }
    const int d = patch.direction;
    // For cells the end is lowered too: cells 1 to 4 become indices 0 to 3.
    if (d == 0) {
        for (int &h : range.hi)
            --h;
    } else if (d >= 1 && d <= 3) {
        // The box is flattened to the far plane: a span of 0 to 4 becomes 4 to 4. Codes 4-6 below
        // flatten it to the near plane, 0 to 0.
        range.lo[d - 1] = range.hi[d - 1];
    } else if (d >= 4 && d <= 6) {
        range.hi[d - 4] = range.lo[d - 4];
    } else {
        return false;
    }
    return true;
}

// cfx_glue_map: the vertex of the second patch's block that vertex v of the
// first patch's range is glued to.
void cfx_glue_map(const Cfx_Glue &glue, const Cfx_Range &first, const Cfx_Range &second,
                  const int v[3], int mapped[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        // The distance from the first range's low corner is carried over to the second block's
        // axis, counted up from its low end or down from its high end. With v[0] = 2, lo[0] = 0,
        // code 5 and second.hi[1] = 4, mapped[1] becomes 4 - 2 = 2.
        const int offset = v[axis] - first.lo[axis];
        const int d = glue.direction[axis];
        if (d >= 1 && d <= 3)
            mapped[d - 1] = second.lo[d - 1] + offset;
        else if (d >= 4 && d <= 6)
            mapped[d - 4] = second.hi[d - 4] - offset;
    }
}

// Types are compared exactly, after read_cfx_name has cut their padding; one that is not listed
// gives ZONE_UNDECIDED.
int cfx_patch_zone_type(const std::string &type) {
    if (type == "POROUS" || type == "USER3D") return ZONE_FLUID;
    if (type == "SOLID" || type == "SOLCON") return ZONE_SOLID;
    if (type == "INLET") return ZONE_VELOCITY_INLET;
    if (type == "PRESS") return ZONE_PRESSURE_INLET;
    if (type == "WALL" || type == "CNDBDY" || type == "USER2D") return ZONE_WALL;
    if (type == "OUTLET") return ZONE_OUTFLOW;
    if (type == "SYMMET") return ZONE_SYMMETRY;
    return ZONE_UNDECIDED;
}

// Number of indices on one axis, in 64 bits. A cell patch from 3 to 2 has lo 2 and hi 1, which
// gives 0.
std::int64_t range_extent(const Cfx_Range &r, int axis) {
    return std::int64_t{r.hi[axis]} - r.lo[axis] + 1;
}

// The patch's block, and its range within that block: the checks that keep
// glueing and group building inside the block's vertices and cells.
const Cfx_Block *patch_block(const Cfx_Grid &grid, const Cfx_Patch &patch, const Cfx_Range &r) {
    if (patch.block < 1 || patch.block > static_cast<int>(grid.blocks.size())) {
        std::fprintf(stderr, "Error: invalid block %d (patch %d).\n", patch.block, patch.number);
        return nullptr;
    }
    const Cfx_Block &b = grid.blocks[static_cast<std::size_t>(patch.block - 1)];
    const int cell = patch.direction == 0 ? 1 : 0;
    // Vertex indices run from 0 to ni, cell indices from 0 to ni - 1, so a cell patch has a top
    // lower by one.
    const int top[3] = {b.ni - cell, b.nj - cell, b.nk - cell};
    for (int axis = 0; axis < 3; ++axis) {
        // An extent of 0 is let through: the loops over such a range do nothing, and
        // cfx_patch_groups makes no group for it.
        if (r.lo[axis] < 0 || r.hi[axis] > top[axis] || range_extent(r, axis) < 0) {
            std::fprintf(stderr, "Error: patch %d does not fit block %d.\n", patch.number,
                         patch.block);
            return nullptr;
        }
    }
    return &b;
}

// Each of the three codes names one axis, forwards (1-3) or backwards (4-6).
bool glue_directions_valid(const Cfx_Glue &glue) {
    // With three codes and no axis used twice, each axis is named once, so cfx_glue_map fills all
    // of mapped. Codes 1, 5, 3 pass; 1, 4, 2 fail because 1 and 4 both name the first axis.
    bool used[3] = {false, false, false};
    for (int d : glue.direction) {
        if (d < 1 || d > 6) return false;
        const int axis = (d - 1) % 3;
        if (used[axis]) return false;
        used[axis] = true;
    }
    return true;
}

bool vertex_in_block(const Cfx_Block &b, const int v[3]) {
    return v[0] >= 0 && v[0] <= b.ni && v[1] >= 0 && v[1] <= b.nj && v[2] >= 0 && v[2] <= b.nk;
}

const Cfx_Patch *glue_patch(const Cfx_Grid &grid, int number, int g) {
    if (number < 1 || number > static_cast<int>(grid.patches.size())) {
        std::fprintf(stderr, "Error: invalid patch number %d (glue %d).\n", number, g);
        return nullptr;
    }
    return &grid.patches[static_cast<std::size_t>(number - 1)];
}

// Joins the labels of one glue in map. The patches, their ranges and the direction codes are
// checked first, since the labels computed in the loops index map directly.
int merge_glue(const Cfx_Grid &grid, int g, std::vector<int> &map) {
    const Cfx_Glue &glue = grid.glues[static_cast<std::size_t>(g)];
    const Cfx_Patch *first = glue_patch(grid, glue.first, g);
    if (!first) return 0;
    const Cfx_Patch *second = glue_patch(grid, glue.second, g);
    if (!second) return 0;
    Cfx_Range r1, r2;
    if (!cfx_patch_range(*first, r1)) {
        std::fprintf(stderr, "Error: invalid patch direction %d (glue %d, patch %d).\n",
                     first->direction, g, glue.first);
        return 0;
    }
    if (!cfx_patch_range(*second, r2)) {
        std::fprintf(stderr, "Error: invalid patch direction %d (glue %d, patch %d).\n",
                     second->direction, g, glue.second);
        return 0;
    }
    const Cfx_Block *b1 = patch_block(grid, *first, r1);
    if (!b1) return 0;
    const Cfx_Block *b2 = patch_block(grid, *second, r2);
    if (!b2) return 0;
    if (!glue_directions_valid(glue)) {
        std::fprintf(stderr, "Error: invalid glue directions %d %d %d (glue %d).\n",
                     glue.direction[0], glue.direction[1], glue.direction[2], g);
        return 0;
    }
    int v[3];
    for (v[0] = r1.lo[0]; v[0] <= r1.hi[0]; ++v[0])
        for (v[1] = r1.lo[1]; v[1] <= r1.hi[1]; ++v[1])
            for (v[2] = r1.lo[2]; v[2] <= r1.hi[2]; ++v[2]) {
                int w[3] = {0, 0, 0};
                cfx_glue_map(glue, r1, r2, v, w);
                // The extents of the two patches are not compared, so a larger first patch could
                // map past the second block; each vertex is checked before its label is used.
                if (!vertex_in_block(*b2, w)) {
                    std::fprintf(stderr, "Error: glue %d maps outside block %d.\n", g,
                                 second->block);
                    return 0;
                }
                const int la = vertex_label(*b1, v[0], v[1], v[2]);
                const int lb = vertex_label(*b2, w[0], w[1], w[2]);
                int &ma = map[static_cast<std::size_t>(la)];
                int &mb = map[static_cast<std::size_t>(lb)];
                // Both entries take the smaller value: entries 4 and 31 both become 4. An entry
                // therefore never exceeds its own label, which the root search relies on.
                if (ma < mb)
                    mb = ma;
                else
                    ma = mb;
            }
    return 1;
}

// cfx_merge_glued_nodes: map[n] is the smallest label n is glued to (its
// root). Entries only ever point to smaller labels, so following them ends.
int cfx_merge_glued_nodes(const Cfx_Grid &grid, int node_count, std::vector<int> &map) {
    try {
        map.resize(static_cast<std::size_t>(node_count));
    } catch (const std::bad_alloc &) {
        std::fputs("Error: couldn't allocate node map.\n", stderr);
        return 0;
    }
    // Each vertex starts as its own root, so one that no glue touches keeps its label.
    for (int n = 0; n < node_count; ++n)
        map[static_cast<std::size_t>(n)] = n;
    for (int g = 0; g < static_cast<int>(grid.glues.size()); ++g)
        if (!merge_glue(grid, g, map)) return 0;
    // Chains are shortened to their root: with map[9] = 5, map[5] = 2 and map[2] = 2, map[9]
    // becomes 2. Going upwards, the smaller labels a chain leads to are already resolved.
    for (int n = 0; n < node_count; ++n) {
        int root = n;
        while (map[static_cast<std::size_t>(root)] != root)
            root = map[static_cast<std::size_t>(root)];
        map[static_cast<std::size_t>(n)] = root;
    }
    return 1;
}

int cfx_make_elements(Mesh_Model &model, const Cfx_Grid &grid, const std::vector<int> &map) {
    // Every block has its vertices read: its cells are fewer than they.
    std::int64_t cells = 0;
    for (const Cfx_Block &b : grid.blocks)
        cells += std::int64_t{b.ni} * b.nj * b.nk;
    reserve_more(model.elements, cells);
    for (const Cfx_Block &b : grid.blocks) {
        int id = b.element_offset;
        for (int k = 0; k < b.nk; ++k)
            for (int j = 0; j < b.nj; ++j)
                for (int i = 0; i < b.ni; ++i) {
                    const int corner[8][3] = {
                        {i, j, k},     {i + 1, j, k},     {i + 1, j + 1, k},     {i, j + 1, k},
                        {i, j, k + 1}, {i + 1, j, k + 1}, {i + 1, j + 1, k + 1}, {i, j + 1, k + 1}};
                    int nodes[8];
                    for (int c = 0; c < 8; ++c)
                        nodes[c] = map[static_cast<std::size_t>(
                            vertex_label(b, corner[c][0], corner[c][1], corner[c][2]))];
                    if (!model.Add_Element(id++, KIND_HEX, nodes)) return 0;
                }
    }
    return 1;
}

int patch_members(const Cfx_Block &b, const Cfx_Patch &patch, const Cfx_Range &r,
                  const std::vector<int> &map, std::vector<Member> &members) {
    // Cannot overflow: patch_block has kept the range inside the block, whose vertex count fits
    // int.
    const std::int64_t count = range_extent(r, 0) * range_extent(r, 1) * range_extent(r, 2);
    try {
        members.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Error: Couldn't allocate group %s.\n", patch.name.c_str());
        return 0;
    }
    for (int k = r.lo[2]; k <= r.hi[2]; ++k)
        for (int j = r.lo[1]; j <= r.hi[1]; ++j)
            for (int i = r.lo[0]; i <= r.hi[0]; ++i) {
                Member m;
                if (patch.direction == 0) {
                    m.member_kind = MEMBER_ELEMENT;
                    // The id cfx_make_elements gave this cell. With offset 12, ni = 3 and nj = 2,
                    // cell (1, 1, 1) is 12 + 1 + 3 * (1 + 2 * 1) = 22.
                    m.index = b.element_offset + i + b.ni * (j + b.nj * k);
                } else {
                    m.member_kind = MEMBER_NODE;
                    // The root label is used, as in the elements. Vertices of one patch that are
                    // glued to each other yield the same index more than once.
                    m.index = map[static_cast<std::size_t>(vertex_label(b, i, j, k))];
                }
                members.push_back(m);
            }
    if (static_cast<std::int64_t>(members.size()) != count) {
        std::fputs("Error: number of group members computed incorrectly.\n", stderr);
        return 0;
    }
    return 1;
}

int cfx_patch_groups(Mesh_Model &model, const Cfx_Grid &grid, const std::vector<int> &map,
                     const Run_Options &options) {
    if (options.verbose) std::fputs("\n  building groups from patches ...", stderr);
    // Id of the next new group. It does not move on for skipped or joined patches, so the ids stay
    // without gaps.
    int created = 0;
    for (int p = 0; p < static_cast<int>(grid.patches.size()); ++p) {
        const Cfx_Patch &patch = grid.patches[static_cast<std::size_t>(p)];
        // Patches of this type get no group, but a glue can still refer to them.
        if (patch.type == "BLKBDY") continue;
        Cfx_Range r;
        if (!cfx_patch_range(patch, r)) {
            std::fprintf(stderr, "Error: invalid patch direction %d (patch %d).\n", patch.direction,
                         p);
            return 0;
        }
        const Cfx_Block *b = patch_block(grid, patch, r);
        if (!b) return 0;
        // patch_block has already refused negative extents, so a product of 0 means the patch is
        // empty.
        if (range_extent(r, 0) * range_extent(r, 1) * range_extent(r, 2) == 0) continue;
        std::vector<Member> members;
        if (!patch_members(*b, patch, r, map, members)) return 0;
        // With ZONING_GROUP, patches of the same name share a group, which keeps the type set from
        // the first of them. Otherwise each patch gets a group of its own.
        const int found =
            options.zoning_method == ZONING_GROUP ? model.Find_Group_By_Name(patch.name) : -1;
        if (found >= 0) {
            if (!model.Add_Group_Members(model.groups[static_cast<std::size_t>(found)].id,
                                         std::move(members)))
                return 0;
        } else {
            if (!model.Add_Group(created, patch.name, std::move(members))) return 0;
            if (!model.Set_Group_Type(created, cfx_patch_zone_type(patch.type))) return 0;
            ++created;
        }
    }
    return 1;
}

} // namespace

// The whole file is read before anything is built, because glues and patches refer to blocks and
// patches by number. Nodes enter the model during reading; elements and groups follow once the map
// is complete.
int read_cfx(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Cfx_Grid grid;
    if (!read_cfx_sections(in, model, grid, options)) return 0;
    // A block without vertices would still have node offset 0 and take the labels of another
    // block. This check also keeps the labels of the blocks below vertices_read, the size of the
    // map.
    if (grid.blocks_with_vertices < static_cast<int>(grid.blocks.size())) {
        std::fprintf(stderr, "Error: no vertices for block %d.\n", grid.blocks_with_vertices);
        return 0;
    }
    std::vector<int> map;
    if (!cfx_merge_glued_nodes(grid, grid.vertices_read, map)) return 0;
    if (!cfx_make_elements(model, grid, map)) return 0;
    if (options.zoning_method != ZONING_NONE && !cfx_patch_groups(model, grid, map, options))
        return 0;
    if (options.verbose) std::fputs(" done reading.\n", stderr);
    return 1;
}

} // namespace gridport
