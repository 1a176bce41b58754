// The parts of a case-file section, written in the order they come.
#include "converters/casefile/section_writer.h"

#include <cassert>
#include <charconv>

namespace casefile {

// part_ starts at Part::id, so the blank written here already separates the id from whatever comes
// next.
Section::Section(fileio::Output_File &out, int id) : out_(out) {
    out_.put('(');
    out_.put_dec(id);
    out_.put(' ');
}

// The first field finds Part::id and writes the "(" of the header list; later ones find
// Part::fields and write a blank. After id 13, hex(1).hex(4) gives "(13 (1 4", with the list still
// open.
void Section::next_field() {
    assert(part_ == Part::id || part_ == Part::fields);
    out_.put(part_ == Part::id ? '(' : ' ');
    part_ = Part::fields;
}

// Calling this again writes nothing more, and an open body stays open, so put() can call it before
// each text.
void Section::close_header() {
    if (part_ == Part::fields) out_.put(')');
    if (part_ != Part::body) part_ = Part::content;
}

// The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
// room. put_dec takes a signed number and would turn values from 2^63 up negative.
void Section::put_unsigned(std::uint64_t value) {
    char text[20];
    out_.put(std::string_view(
        text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

Section &Section::word(std::string_view text) {
    next_field();
    out_.put(text);
    return *this;
}

Section &Section::fixed(double value) {
    next_field();
    char text[6 + f_room_beyond_precision];
    out_.put(std::string_view(text, static_cast<std::size_t>(format_f(text, value, 6) - text)));
    return *this;
}

Section &Section::no_fields() {
    assert(part_ == Part::id);
    out_.put("()");
    part_ = Part::content;
    return *this;
}

Section &Section::quoted(std::string_view text) {
    assert(part_ == Part::id);
    out_.put('"');
    out_.put(text);
    out_.put('"');
    part_ = Part::content;
    return *this;
}

Section &Section::integer(std::int64_t value) {
    assert(part_ == Part::id);
    out_.put_dec(value);
    part_ = Part::content;
    return *this;
}

Section &Section::open_body(Body_Gap gap) {
    assert(part_ == Part::id || part_ == Part::fields);
    close_header();
    if (gap == Body_Gap::blank) out_.put(' ');
    out_.put("(\n");
    part_ = Part::body;
    return *this;
}

// The state stays at content, so end() adds only the section's own bracket.
Section &Section::empty_body() {
    assert(part_ == Part::id || part_ == Part::fields);
    close_header();
    out_.put("()");
    return *this;
}

Section &Section::put(std::string_view text) {
    close_header();
    out_.put(text);
    return *this;
}

// An open body takes two brackets, anything else one: hex(1).end() on id 13 gives "(13 (1))".
void Section::end(std::string_view after) {
    const bool body = part_ == Part::body;
    close_header();
    if (body) out_.put(')');
    out_.put(')');
    out_.put(after);
}

void put_comment(fileio::Output_File &out, std::string_view text, std::string_view after) {
    Section(out, section_id::comment).quoted(text).end(after);
}

void put_integer_section(fileio::Output_File &out, int id, std::int64_t value,
                         std::string_view after) {
    Section(out, id).integer(value).end(after);
}

} // namespace casefile
