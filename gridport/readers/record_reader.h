// Length-framed binary records (sequential unformatted records) over the
// bytes of the input: a 4-byte little-endian length, the payload, the
// length again. The record number counts from 1 and is never reset but by a
// new start of the input.
#pragma once

#include "gridport/readers/byte_source.h"

namespace gridport {

class Record_Reader {
  public:
    explicit Record_Reader(Byte_Source &source) : source_(source) {}
    Record_Reader(const Record_Reader &) = delete;
    Record_Reader &operator=(const Record_Reader &) = delete;

    // Finishes the current record (flush_record) when one was begun, then
    // begins the next: its length, 0 on failure.
    int FU_Next_Record();
    // Passes over the bytes left of the current record and checks its
    // trailing length; 1 or 0.
    int flush_record();
    // A 4-byte integer, a 4-byte real widened, count raw bytes (no
    // terminator added) from the current record; 0 on failure, the record
    // state then unchanged.
    int FU_Read_Int();
    double FU_Read_Float();
    int FU_Read_String(int count, char *dest);
    // "read error (record %d, offset %d): %s.\n" on the error stream; 0.
    int FU_Error(const char *message) const;

    int record_number() const { return record_number_; }
    int record_length() const { return record_length_; }
    int bytes_left() const { return bytes_left_; }
    // True once a read of the input failed (not at a plain end of input).
    bool input_failed() const { return source_.read_failed(); }

    // The counters back to zero, for a new start of the input.
    void restart_records();

  private:
    Byte_Source &source_;
    int record_number_ = 0;
    int record_length_ = 0;
    int bytes_left_ = 0;
};

// FU_Read_Int and FU_Read_Float that tell a failed read (its message
// printed, the record state unchanged) from a value of 0: false on failure.
bool read_record_int(Record_Reader &in, int &value);
bool read_record_float(Record_Reader &in, double &value);
// FU_Next_Record that also reports a record of length 0, which counts as
// not begun: "empty record" through FU_Error. The length, 0 on failure.
int begin_record(Record_Reader &in);

} // namespace gridport
