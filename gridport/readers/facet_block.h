// The facet block shared by the text STL and KTL readers: after a facet
// line, an "outer" line, three "vertex" lines with x, y, z and two lines
// (endloop, endfacet) that are not examined.
#pragma once

#include <string>

#include "gridport/readers/input.h"

namespace gridport {

// The first blank-separated word of the current line, compared without
// regard to letter case with keyword.
bool first_word_is(Reader_Input &in, const char *keyword);

// Reads the lines of one facet block after its facet line: the "outer"
// line and the three vertex lines, whose coordinates go to xyz (x, y, z of
// each vertex in turn). vertices tells how many vertex lines were read
// (also after a failure). 1, or 0 after the line-numbered message
// ("expected 'outer loop' token in ASCII format", "unexpected EOF",
// "expected 'vertex' token"). The endloop and endfacet lines are left to
// the caller (skip_facet_end).
int read_facet_vertices(Reader_Input &in, double xyz[9], int &vertices);

// Passes over the endloop and endfacet lines; the end of input is fine.
void skip_facet_end(Reader_Input &in);

} // namespace gridport
