// Sections written part by part give the exact text of the format: the id,
// the header fields in their conversions, the body list, the records and the
// end, in each of the forms the converters write.
#include "converters/casefile/section_writer.h"

#include "converters/casefile/tests/written_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using casefile::Body_Gap;
using casefile::Section;

// One row of the table below. write runs on a fresh output file, and the whole content of that
// file must equal text, so a missing or extra line end fails the row; name only labels the
// failure.
struct Form {
    const char *name;
    std::function<void(fileio::Output_File &)> write;
    const char *text;
};

// In these rows end() closes what is still open, so it gives ")" for a section without a body and
// "))" after open_body. Its argument replaces the single line end that follows.
const Form forms[] = {
    {"comment", [](fileio::Output_File &out) { casefile::put_comment(out, "Nodes:"); },
     "(0 \"Nodes:\")\n"},
    {"comment without a line end",
     [](fileio::Output_File &out) { casefile::put_comment(out, "ANSYS to Trellon", ""); },
     "(0 \"ANSYS to Trellon\")"},
    {"dimension",
     [](fileio::Output_File &out) { casefile::put_integer_section(out, 2, 3, "\n\n"); },
     "(2 3)\n\n"},
    {"declaration without a body",
     [](fileio::Output_File &out) { Section(out, 10).hex(0).hex(1).hex(300).hex(1).end(); },
     "(10 (0 1 12c 1))\n"},
    {"hexadecimal of each width",
     [](fileio::Output_File &out) {
         // The type of the argument sets the width of a negative number: -1 gives 8 digits as an
         // int and 16 as an std::int64_t. Positive values get no leading zeros.
         Section(out, 13)
             .hex(-1)
             .hex(std::int64_t{-1})
             .hex(std::uint32_t{0xabcdef12})
             .hex(std::int64_t{0x123456789a})
             .end();
     },
     "(13 (ffffffff ffffffffffffffff abcdef12 123456789a))\n"},
    {"decimal, words and fixed reals",
     [](fileio::Output_File &out) {
         // fixed keeps six decimals, so -2/3 rounds to -0.666667, and 1e20 is written out in full
         // without an exponent. The largest std::uint64_t would come out as -1 if dec took it
         // through a signed type.
         Section(out, 191)
             .word("Velocity")
             .fixed(0.125)
             .fixed(-2.0 / 3.0)
             .fixed(1e20)
             .dec(-7)
             .dec(std::numeric_limits<std::uint64_t>::max())
             .end();
     },
     "(191 (Velocity 0.125000 -0.666667 100000000000000000000.000000 -7 "
     "18446744073709551615))\n"},
    {"body right after the header",
     [](fileio::Output_File &out) {
         // open_body closes the header and writes "(" with a line end, so the first record starts
         // on its own line without a put for it.
         Section(out, 13)
             .hex(1)
             .hex(1)
             .hex(2)
             .hex(3)
             .dec(2)
             .open_body()
             .put("1 2 1 0\n")
             .end("\n\n");
     },
     "(13 (1 1 2 3 2)(\n1 2 1 0\n))\n\n"},
    {"body after a blank",
     [](fileio::Output_File &out) {
         // The blank stands between the header's ")" and the body's "(". Of the two line ends
         // expected after that "(", one comes from open_body and one from the text put here.
         Section s(out, 12);
         s.hex(3).hex(1).hex(2).hex(1).hex(0).open_body(Body_Gap::blank);
         s.put("\n4 6 ");
         s.end();
     },
     "(12 (3 1 2 1 0) (\n\n4 6 ))\n"},
    {"empty body",
     [](fileio::Output_File &out) {
         // Unlike open_body followed by end, empty_body leaves no line end between its
         // parentheses.
         Section(out, 45).dec(3).word("wall").word("wall-3").empty_body().end();
     },
     "(45 (3 wall wall-3)())\n"},
    {"records right after the header",
     [](fileio::Output_File &out) {
         // The first put after header fields closes the header. No body list is opened, so end
         // adds one ")" only.
         Section(out, 28).dec(5).dec(-1).dec(1).put("\n").put(" 1.0 2.0\n").end();
     },
     "(28 (5 -1 1)\n 1.0 2.0\n)\n"},
    {"body without a header",
     [](fileio::Output_File &out) { Section(out, 51).open_body().put("a b\n").end(); },
     "(51 (\na b\n))\n"},
    {"empty header and nested lists",
     [](fileio::Output_File &out) {
         // no_fields writes the "()" of a header without fields. With put alone, as in the last
         // row, no header parentheses appear at all.
         Section(out, 180).no_fields().put("\n  (solvers\n    (order 5)\n   )\n").end("\n\n");
     },
     "(180 ()\n  (solvers\n    (order 5)\n   )\n)\n\n"},
    {"content as it stands",
     [](fileio::Output_File &out) { Section(out, 0).put("     \"Label \" ").end(); },
     "(0      \"Label \" )\n"},
};

TEST(Section_Writer, each_form_gives_its_exact_text) {
    for (const Form &form : forms)
        EXPECT_EQ(casefile::test::written_text(form.write), form.text) << form.name;
}

// put_items adds to a body that is already open, and end still has to close both the body and the
// section after the last item.
TEST(Section_Writer, items_of_a_body_follow_the_header_in_item_order) {
    const std::string text = casefile::test::written_text([](fileio::Output_File &out) {
        Section s(out, 10);
        s.hex(5).hex(1).hex(3).hex(1).open_body();
        // Items 0, 1 and 2 become a, b and c, which differ from every header field, so an item out
        // of order or in the wrong place shows in the text.
        s.put_items(3, 8, [](std::size_t item, casefile::Text_Buffer &line) {
            line.put_hex(item + 10);
            line.put('\n');
        });
        s.end();
    });
    EXPECT_EQ(text, "(10 (5 1 3 1)(\na\nb\nc\n))\n");
}

} // namespace
