// The record helpers with their messages.
#include "gridport/readers/record_reader.h"

#include <cstdio>

#include "converters/binio/binio.h"

namespace gridport {

// Steps through length-framed records with three counters: the record's number, its length and the
// payload bytes not yet read. FU_Next_Record closes the record before it and sets them, the typed
// reads lower the bytes left, and flush_record uses up the rest and compares the closing length.
// The free functions at the end judge success by these counters, because a plain 0 may also be a
// value.
void Record_Reader::restart_records() {
    record_number_ = 0;
    record_length_ = 0;
    bytes_left_ = 0;
}

int Record_Reader::FU_Error(const char *message) const {
    // With a length of 100 and 88 bytes left, the offset is 12: the payload bytes consumed so far.
    long long offset = static_cast<long long>(record_length_) - bytes_left_;
    std::fprintf(stderr, "read error (record %d, offset %lld): %s.\n", record_number_, offset,
                 message);
    return 0;
}

int Record_Reader::FU_Next_Record() {
    // At number 0 no record is open; without this test the first length would be consumed as a
    // closing one.
    if (record_number_ > 0 && !flush_record()) return 0;
    ++record_number_;
    unsigned char b[4];
    if (source_.read_bytes(b, 4) != 4)
        return FU_Error("FU_Next_Record: couldn't read record length");
    record_length_ = binio::marker_length(b);
    bytes_left_ = record_length_;
    return record_length_;
}

// Leaves the record number as it is, so a second call on the same record would take the next
// record's length for the closing one.
int Record_Reader::flush_record() {
    if (bytes_left_ > 0) {
        bytes_left_ -= static_cast<int>(source_.skip_bytes(static_cast<std::size_t>(bytes_left_)));
        if (bytes_left_ > 0) return FU_Error("flush_record failed");
    }
    unsigned char b[4];
    if (source_.read_bytes(b, 4) != 4)
        return FU_Error("flush_record: couldn't read end of record marker");
    if (!binio::marker_closes(b, record_length_))
        return FU_Error("flush_record: end of record size mismatch");
    return 1;
}

int Record_Reader::FU_Read_Int() {
    // Checked before reading, so that a value is not taken from the closing length.
    if (bytes_left_ < 4) return FU_Error("FU_Read_Int: not enough data left in record");
    unsigned char b[4];
    if (source_.read_bytes(b, 4) != 4) return FU_Error("FU_Read_Int failed");
    bytes_left_ -= 4;
    return binio::le_i32(b);
}

double Record_Reader::FU_Read_Float() {
    if (bytes_left_ < 4) return FU_Error("FU_Read_Float: not enough data left in record");
    unsigned char b[4];
    if (source_.read_bytes(b, 4) != 4) return FU_Error("FU_Read_Float failed");
    bytes_left_ -= 4;
    return static_cast<double>(binio::le_f32(b));
}

int Record_Reader::FU_Read_String(int count, char *dest) {
    if (count < 0 || bytes_left_ < count)
        return FU_Error("FU_Read_String: not enough data left in record");
    // A count of 0 gives the same result as a failure, but without a message.
    if (count == 0) return 0;
    if (source_.read_bytes(dest, static_cast<std::size_t>(count)) !=
        static_cast<std::size_t>(count))
        return FU_Error("FU_Read_String failed");
    bytes_left_ -= count;
    return count;
}

bool read_record_int(Record_Reader &in, int &value) {
    // A successful read lowers the bytes left by 4, so an unchanged count means failure even when
    // the value is 0.
    const int before = in.bytes_left();
    value = in.FU_Read_Int();
    return in.bytes_left() != before;
}

bool read_record_float(Record_Reader &in, double &value) {
    const int before = in.bytes_left();
    value = in.FU_Read_Float();
    return in.bytes_left() != before;
}

int begin_record(Record_Reader &in) {
    const int number = in.record_number();
    const int length = in.FU_Next_Record();
    // A failed begin that got as far as the new length found 0 (the helper
    // has reported every other failure).
    if (length == 0 && in.record_number() == number + 1 && in.record_length() == 0 &&
        in.bytes_left() == 0 && !in.input_failed())
        in.FU_Error("empty record");
    return length;
}

} // namespace gridport
