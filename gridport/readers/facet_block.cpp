// The facet block of text STL and KTL files.
#include "gridport/readers/facet_block.h"

namespace gridport {

bool first_word_is(Reader_Input &in, const char *keyword) {
    std::string word;
    in.peek_word(word);
    // The whole word has to match: a longer one such as "outerloop" differs from "outer" at the
    // sixth character.
    return compare_nocase(word, keyword) == 0;
}

int read_facet_vertices(Reader_Input &in, double xyz[9], int &vertices) {
    vertices = 0;
    // End of input here gives the 'outer loop' message too, not "unexpected EOF".
    if (!in.read_line() || !first_word_is(in, "outer")) {
        in.line_error("expected 'outer loop' token in ASCII format");
        return 0;
    }
    std::string word;
    for (int v = 0; v < 3; ++v) {
        if (!in.read_line()) {
            in.line_error("unexpected EOF");
            return 0;
        }
        in.read_word(word);
        if (compare_nocase(word, "vertex") != 0) {
            in.line_error("expected 'vertex' token");
            return 0;
        }
        for (int k = 0; k < 3; ++k)
            xyz[3 * v + k] = in.read_word_real();
        // Counted only once its coordinates are stored, so a failure at the third vertex leaves 2,
        // with xyz[0] to xyz[5] filled.
        ++vertices;
    }
    return 1;
}

void skip_facet_end(Reader_Input &in) {
    in.read_line();
    in.read_line();
}

} // namespace gridport
