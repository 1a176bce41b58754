// The input of a run, as the readers see it: one stream of bytes
// (Byte_Source) read three ways, each read taking its bytes at the position
// where the previous read of any kind stopped:
// - as counted lines with the field helpers of the current line
//   (Line_Reader; line_reader.h says how a long line is taken);
// - as raw bytes, with peeking and a rewind to the start (Byte_Source);
// - as length-framed binary records (Record_Reader).
// The fields themselves are free functions over text (fields.h, and the
// number rules in numbers.h), for parsers that work on lines in place.
#pragma once

#include <string>
#include <string_view>

#include "gridport/readers/byte_source.h"
#include "gridport/readers/fields.h"
#include "gridport/readers/line_reader.h"
#include "gridport/readers/numbers.h"
#include "gridport/readers/record_reader.h"

namespace gridport {

class Reader_Input : public Byte_Source, public Line_Reader, public Record_Reader {
  public:
    // The line and record readers read the bytes of this source, which is
    // built before them.
    Reader_Input()
        : Line_Reader(static_cast<Byte_Source &>(*this)),
          Record_Reader(static_cast<Byte_Source &>(*this)) {}

    // As Byte_Source's, with the line and record counters at zero.
    bool open(const std::string &path);
    void open_stdin();
    void open_text(std::string_view bytes);
    void open_bytes(std::vector<char> &&bytes);
    bool rewind();

  private:
    void restart();
};

} // namespace gridport
