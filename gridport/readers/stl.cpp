// Reader of stereolithography files in the binary and the text form. The
// form is guessed from the first word ("solid" means text); when the guess
// fails the other form is tried. Every facet becomes a triangle of three
// new nodes.
//
// Each attempt collects its facets first and hands them to the model only
// when it succeeds, so that a failed attempt leaves nothing behind for the
// retry in the other form.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "binio.h"
#include "facet_block.h"
#include "readers.h"

namespace {

constexpr std::int64_t HEADER_BYTES = 80;
constexpr std::int64_t FACETS_START = 84; // header and facet count
constexpr std::int64_t FACET_BYTES = 50;  // normal, three vertices, attribute
constexpr std::int64_t SMALLEST_BINARY = FACETS_START + 4 * FACET_BYTES;

// The facets of an attempt, handed to the model when the attempt succeeds:
// the text form's coordinates (nine per facet), or the binary form's raw
// facet records (50 bytes each).
struct Facets {
    std::vector<double> text;
    std::unique_ptr<unsigned char[]> binary;
    std::int64_t binary_count = 0;

    std::int64_t count() const {
        return binary ? binary_count : static_cast<std::int64_t>(text.size() / 9);
    }
    // Coordinate c (x, y, z of the three vertices in turn) of facet f.
    double coordinate(std::int64_t f, int c) const {
        if (!binary) return text[static_cast<std::size_t>(9 * f + c)];
        return static_cast<double>(binio::le_f32(binary.get() + f * FACET_BYTES + 12 + 4 * c));
    }
};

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

int add_facets(Mesh_Model &model, const Facets &facets) {
    reserve_for_facets(model, facets.count());
    for (std::int64_t f = 0; f < facets.count(); ++f) {
        int nodes[3];
        for (int k = 0; k < 3; ++k) {
            nodes[k] = model.node_count();
            if (!model.Add_Node(nodes[k], facets.coordinate(f, 3 * k),
                                facets.coordinate(f, 3 * k + 1), facets.coordinate(f, 3 * k + 2)))
                return 0;
        }
        if (!model.Add_Element(model.element_count() + 1, KIND_TRI, nodes)) return 0;
    }
    return 1;
}

// An input without a known size (a pipe, a terminal) is read to its end
// into memory first, so that the size check and the retries work on it as
// on a file.
void make_input_sized(Reader_Input &in) {
    if (in.size() != Reader_Input::SIZE_UNKNOWN) return;
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        std::size_t n = in.read_bytes(chunk, sizeof chunk);
        if (n == 0) break;
        bytes.append(chunk, n);
    }
    in.open_text(bytes);
}

// True at an end line: "endsolid", or "end" followed by "solid".
bool is_end_line(Reader_Input &in) {
    std::string word;
    in.read_word(word);
    if (compare_nocase(word, "endsolid") == 0) return true;
    if (compare_nocase(word, "end") != 0) return false;
    in.read_word(word);
    return compare_nocase(word, "solid") == 0;
}

// After an end line: true when another solid follows (blank lines between
// are passed over), so that files of several solids are read whole.
bool another_solid_follows(Reader_Input &in) {
    while (in.read_line()) {
        if (is_blank(in.line())) continue;
        return first_word_is(in, "solid");
    }
    return false;
}

// The text form, from the line after the "solid" line.
int read_text_stl(Reader_Input &in, Facets &facets) {
    while (in.read_line()) {
        if (is_end_line(in)) {
            if (another_solid_follows(in)) continue;
            return 1;
        }
        double v[9];
        int vertices = 0;
        if (!read_facet_vertices(in, v, vertices)) return 0;
        facets.text.insert(facets.text.end(), v, v + 9);
        skip_facet_end(in);
    }
    return 1;
}

// The binary form, from the first byte of the input.
int read_binary_stl(Reader_Input &in, Facets &facets) {
    const std::int64_t size = in.size();
    if (size < SMALLEST_BINARY || (size - FACETS_START) % FACET_BYTES != 0) return 0;
    unsigned char head[FACETS_START];
    if (!in.rewind() || in.read_bytes(head, FACETS_START) != FACETS_START) return 0;
    const std::int64_t held = (size - FACETS_START) / FACET_BYTES;
    const std::int64_t count = binio::le_i32(head + HEADER_BYTES);
    if (count != held) std::fputs("Warning: Abiguous facet number.\n", stderr);
    if (count <= 0) return 1;
    // Never more than the file holds is read or allocated.
    const std::int64_t present = count < held ? count : held;
    const std::size_t size_wanted = static_cast<std::size_t>(present * FACET_BYTES);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_wanted]);
    const std::int64_t got = static_cast<std::int64_t>(in.read_bytes(bytes.get(), size_wanted));
    if (got < present * FACET_BYTES || count > held) {
        std::fprintf(stderr, "Error: binary file ends before facet %lld.\n",
                     static_cast<long long>(got / FACET_BYTES + 1));
        return 0;
    }
    facets.binary = std::move(bytes);
    facets.binary_count = count;
    return 1;
}

// Back to where the text form starts after a failed binary attempt: the line
// after the first line, with the line counter at 1.
int return_to_second_line(Reader_Input &in) {
    if (in.rewind() && in.read_line()) return 1;
    std::fputs("Error: couldn't read the input again from its start.\n", stderr);
    return 0;
}

int read_form(Reader_Input &in, Mesh_Model &model, bool text) {
    Facets facets;
    if (text ? !read_text_stl(in, facets) : !read_binary_stl(in, facets)) return 0;
    return add_facets(model, facets);
}

} // namespace

int read_stl(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    make_input_sized(in);
    if (!in.read_line()) return 1;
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
