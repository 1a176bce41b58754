// The table-driven reader test: each row of a Reader_Cases instantiation is
// read through its table row and compared.
#include "gridport/tests/reader_case.h"

namespace gridport::gp_reader {

TEST_P(Reader_Cases, Reads) {
    expect_read(GetParam());
}

} // namespace gridport::gp_reader
