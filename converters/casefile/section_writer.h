// Writing the sections of a case file: "(" id " " content ")", where the
// content is a quoted text, one integer, or a header list of fields with an
// optional body list after it. Every writer of the format opens, fills and
// ends its sections through this one writer.
#pragma once

#include "converters/casefile/ordered_text.h"
#include "converters/fileio/output_file.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace casefile {

// The section ids the converters share.
namespace section_id {
constexpr int comment = 0;
constexpr int dimension = 2;
constexpr int nodes = 10;
constexpr int cells = 12;
constexpr int faces = 13;
constexpr int periodic_node_pairs = 17;
constexpr int periodic_face_pairs = 18;
constexpr int cell_data = 28;
constexpr int grid_size = 33;
constexpr int zone = 45;
constexpr int face_data = 51;
constexpr int parent_faces = 59;
} // namespace section_id

// Where a body list opens: right after the header, "(...)(", or after a
// blank, "(...) (".
enum class Body_Gap { none, blank };

// One section, written part by part in the order of the file: the id (by the
// constructor), then header fields or a content, then optionally the body,
// then end(). The parts must come in that order.
//
//   Section(out, 13).hex(1).hex(1).hex(4).hex(3).hex(2).open_body() ... end();
//   writes "(13 (1 1 4 3 2)(\n" ... "))\n".
class Section {
  public:
    // Writes "(" and the id in decimal, then a blank.
    Section(fileio::Output_File &out, int id);
    Section(const Section &) = delete;
    Section &operator=(const Section &) = delete;

    // Header fields, each after a blank, the first after the "(" that opens
    // the header list. hex is printf's "%x" of the argument's own type (a
    // negative int gives its 32-bit pattern), dec its "%d"; word writes the
    // text as it stands; fixed is "%f".
    template <std::integral T> Section &hex(T value) {
        next_field();
        out_.put_hex(static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value)));
        return *this;
    }
    template <std::integral T> Section &dec(T value) {
        next_field();
        if constexpr (std::is_signed_v<T>)
            out_.put_dec(static_cast<std::int64_t>(value));
        else
            put_unsigned(static_cast<std::uint64_t>(value));
        return *this;
    }
    Section &word(std::string_view text);
    Section &fixed(double value);
    // An empty header list, "()".
    Section &no_fields();

    // A content without a header: a text in double quotes, or one decimal
    // integer.
    Section &quoted(std::string_view text);
    Section &integer(std::int64_t value);

    // Closes the header list and opens the body list: "(" and a line end.
    // Without a header the body list is the whole content: "(51 (\n".
    Section &open_body(Body_Gap gap = Body_Gap::none);
    // Closes the header list and writes an empty body list, "()".
    Section &empty_body();

    // Text as it stands, in the body or, after the header, as the records
    // of a section that has no body list ("(28 (5 -1 1)\n" and rows); a text
    // put right after the id is the whole content.
    Section &put(std::string_view text);
    // The records of items 0 .. count-1, put as by put(): each takes about
    // item_bytes of text, and put_item(item, text) appends the text of one
    // item and only reads shared data; they are formatted on several threads
    // and written in order (put_items_in_order).
    template <class Put_Item>
    Section &put_items(std::size_t count, std::size_t item_bytes, const Put_Item &put_item) {
        close_header();
        put_items_in_order(out_, count, item_bytes, put_item);
        return *this;
    }

    // Closes the body list (when open) and the section, then writes `after`
    // (the white space before the next section).
    void end(std::string_view after = "\n");

  private:
    enum class Part { id, fields, content, body };
    void next_field();
    void close_header();
    void put_unsigned(std::uint64_t value);

    fileio::Output_File &out_;
    Part part_ = Part::id;
};

// "(0 \"text\")", then `after`.
void put_comment(fileio::Output_File &out, std::string_view text, std::string_view after = "\n");

// "(id value)" with the value in decimal, then `after`: the dimension
// section, for one.
void put_integer_section(fileio::Output_File &out, int id, std::int64_t value,
                         std::string_view after = "\n");

} // namespace casefile
