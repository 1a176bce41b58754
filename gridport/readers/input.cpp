// A new start of the input: the bytes, the lines and the records from the
// first byte on.
#include "gridport/readers/input.h"

namespace gridport {

void Reader_Input::restart() {
    restart_lines();
    restart_records();
}

bool Reader_Input::open(const std::string &path) {
    if (!Byte_Source::open(path)) return false;
    restart();
    return true;
}

void Reader_Input::open_stdin() {
    Byte_Source::open_stdin();
    restart();
}

void Reader_Input::open_text(std::string_view bytes) {
    Byte_Source::open_text(bytes);
    restart();
}

void Reader_Input::open_bytes(std::vector<char> &&bytes) {
    Byte_Source::open_bytes(std::move(bytes));
    restart();
}

bool Reader_Input::rewind() {
    if (!Byte_Source::rewind()) return false;
    restart();
    return true;
}

} // namespace gridport
