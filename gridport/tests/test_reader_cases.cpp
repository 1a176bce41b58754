// The table-driven reader test: each row of a Reader_Cases instantiation is
// read through its table row and compared in full.
#include "reader_case.h"

namespace gp_reader {

TEST_P(Reader_Cases, Reads) {
    const Reader_Case &c = GetParam();
    Run_Options o;
    o.dimension = c.dimension;
    o.surface = c.surface;
    o.zoning_method = c.zoning;
    o.verbose = c.verbose;
    Reader_Run run(c.format, c.bytes, o);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(node_rows(run.model), c.nodes);
    EXPECT_EQ(element_rows(run.model), c.elements);
    EXPECT_EQ(group_rows(run.model), c.groups);
}

} // namespace gp_reader
