// Test helper: version-4 case and data files in both forms.
#include "kv42vux4/tests/fixture_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kv42vux4::fixtures {

// Builds small case and data files in memory for tests and renders them in the formatted or the
// unformatted form. Values are gathered into statements, statements into sections and sections
// into a case description; nothing is laid out as bytes until render walks that tree. A section
// carries a separate body for each form, because one unformatted record may hold what several
// formatted statements spell out. The helpers share no state, so sections can be built in any
// order, but they are written in the order they stand in the description.
Value integer_value(std::int32_t v) {
    Value value;
    value.type = Value_Type::integer;
    value.integer = v;
    return value;
}
Value real_value(float v) {
    Value value;
    value.type = Value_Type::real;
    value.real = v;
    return value;
}
// The truth value is kept in the integer member as 1 or 0; field turns it into T or F and
// payload_of writes it as a 4-byte word.
Value logical_value(bool v) {
    Value value;
    value.type = Value_Type::logical;
    value.integer = v ? 1 : 0;
    return value;
}
// The text is stored as given. Cutting or blank padding to length happens in fitted at rendering,
// so both forms end up with the same characters.
Value text_value(const std::string &text, int length) {
    Value value;
    value.type = Value_Type::text;
    value.text = text;
    value.length = length;
    return value;
}

Statement integer_statement(const std::vector<std::int32_t> &values, Layout layout) {
    Statement s;
    s.layout = layout;
    for (std::int32_t v : values)
        s.values.push_back(integer_value(v));
    return s;
}
Statement real_statement(const std::vector<float> &values) {
    Statement s;
    s.layout = Layout::real_lines;
    for (float v : values)
        s.values.push_back(real_value(v));
    return s;
}
Statement logical_statement(const std::vector<bool> &values) {
    Statement s;
    s.layout = Layout::logical_lines;
    for (bool v : values)
        s.values.push_back(logical_value(v));
    return s;
}
// All the lines belong to one statement: formatted, each takes a line of its own, while
// unformatted they lie back to back in a single record of lines.size() * length bytes.
Statement text_statement(const std::vector<std::string> &lines, int length) {
    Statement s;
    s.layout = Layout::text_line;
    for (const std::string &line : lines)
        s.values.push_back(text_value(line, length));
    return s;
}
// The changed layout matters to the formatted form alone, where the values go on one line
// separated by single blanks; the unformatted payload is the same as for integer_statement.
Statement free_list_statement(const std::vector<std::int32_t> &values) {
    Statement s = integer_statement(values);
    s.layout = Layout::free_list;
    return s;
}

// Both forms get the same statements, so each statement becomes one record. A section whose
// records group several formatted reads cannot be built here; model_settings fills the two bodies
// itself.
Section section(std::int32_t id, const std::string &label, const std::vector<Statement> &body) {
    Section s;
    s.id = id;
    s.label = label;
    s.formatted_body = body;
    s.unformatted_body = body;
    return s;
}

Section file_information(const std::string &type, std::int32_t version) {
    return section(202, "FILE INFORMATION",
                   {text_statement({type}, 20), free_list_statement({version})});
}

Section title_section(const std::string &title) {
    return section(1, "TITLE", {text_statement({title}, 80)});
}

// The two bodies stay empty, since render_section takes a separate path for message sections and
// writes the messages directly.
Section message_section(const std::vector<std::string> &lines) {
    Section s;
    s.id = 2;
    s.label = "PROGRAM INFORMATION MESSAGE";
    s.message_section = true;
    s.messages = lines;
    return s;
}

Section grid_size(std::int32_t grid_type, std::int32_t coordinate_system, std::int32_t dimensions,
                  std::int32_t nodes_i, std::int32_t nodes_j, std::int32_t nodes_k) {
    return section(
        6, "GRID TYPE AND SIZE",
        {integer_statement({grid_type, coordinate_system, dimensions, nodes_i, nodes_j, nodes_k})});
}

// The three directions run together in one statement, so a new direction does not start a new
// line: with 4 x and 3 y positions the first line holds 4 x and 1 y. A reader has to split them by
// the node counts of section 6.
Section grid_lines(const std::vector<float> &xs, const std::vector<float> &ys,
                   const std::vector<float> &zs) {
    std::vector<float> all(xs);
    all.insert(all.end(), ys.begin(), ys.end());
    all.insert(all.end(), zs.begin(), zs.end());
    return section(8, "GRID LINES", {real_statement(all)});
}

// Unlike the grid lines, each coordinate is a statement of its own and starts a new line or
// record. An empty z leaves its statement out altogether, as two dimensions need; an empty
// statement would still add a blank line or an empty record.
Section curvilinear_grid(const std::vector<float> &x, const std::vector<float> &y,
                         const std::vector<float> &z) {
    std::vector<Statement> body{real_statement(x), real_statement(y)};
    if (!z.empty()) body.push_back(real_statement(z));
    return section(9, "CURVILINEAR (BFC) GRID", body);
}

Section cell_keys(const std::vector<std::int32_t> &keys) {
    return section(10, "CELL TYPES", {integer_statement(keys, Layout::cell_lines)});
}

Section cell_types(const std::vector<std::int32_t> &codes,
                   const std::vector<std::int32_t> &numbers) {
    return section(11, "CELL TYPES AND ZONE NUMBERS",
                   {integer_statement(codes, Layout::cell_lines),
                    integer_statement(numbers, Layout::cell_lines)});
}

// A negative declared_count stands for the true number of flags, while 0 or more is written as it
// is, so a test can declare a count that differs from the flags that follow. The zone count shares
// the last integer statement with the flags: flags {1, 0, 1} and zone count 2 give 1 0 1 2.
Section zone_list(const std::vector<std::int32_t> &flags, std::int32_t zone_count,
                  std::int32_t declared_count) {
    std::vector<std::int32_t> third(flags);
    third.push_back(zone_count);
    return section(
        205, "ZONE LIST",
        {integer_statement(
             {declared_count >= 0 ? declared_count : static_cast<std::int32_t>(flags.size())}),
         logical_statement({true, false, true}), integer_statement(third),
         real_statement({1.0f, 2.0f, 3.0f, 4.0f})});
}

namespace {

// Filler statements of section 206.
Statement I(std::int64_t n, std::int32_t fill = 7) {
    // A negative count is raised to 0 before the cast to size_t, which would otherwise turn it
    // into a huge size. The empty statement that results still takes a blank line in the formatted
    // form.
    return integer_statement(
        std::vector<std::int32_t>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), fill));
}
Statement R(std::int64_t n) {
    return real_statement(
        std::vector<float>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.25f));
}
Statement L(std::int64_t n) {
    return logical_statement(
        std::vector<bool>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), true));
}
Statement A(std::int64_t n, std::int64_t width) {
    return text_statement(
        std::vector<std::string>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)),
                                 "SETTING TEXT"),
        static_cast<int>(std::max<std::int64_t>(width, 0)));
}
// The layout of the joined statement is left at its default. That does no harm because joined
// statements go to the unformatted body, and payload_of does not look at the layout.
Statement join(const std::vector<Statement> &parts) {
    Statement s;
    for (const Statement &p : parts)
        s.values.insert(s.values.end(), p.values.begin(), p.values.end());
    return s;
}
// Cuts the list or fills it up with zeros to exactly n entries, so a test may set just the leading
// entries: {1} sized to 3 becomes 1 0 0.
std::vector<std::int32_t> sized(const std::vector<std::int32_t> &v, std::int64_t n) {
    std::vector<std::int32_t> r(v);
    r.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0);
    return r;
}

} // namespace

// Writes section 206 as 42 numbered blocks whose sizes follow from the zone count, the cell count
// and the header. The integers that come from the settings are placed at their positions; the rest
// is filler, there to give each statement its right length.
Section model_settings(const Settings &st) {
    const std::int64_t G = std::max<std::int64_t>(st.zone_count, 0);
    const std::int64_t C = st.cell_count;
    const auto &h = st.header;
    // The sizes are clamped here, but block 1 writes the header values unclamped. A header entry
    // h[0] of 20 is thus written as 20 while the texts of block 2 are 16 characters wide.
    const std::int64_t N1 = std::max(std::min(h[0], 16), 0);
    const std::int64_t N2 = std::max(std::min(h[1], 51), 0);
    const std::int64_t N3 = std::max(h[2], 0);
    const std::int64_t N4 = std::max(std::min(h[3], 50), 0);
    const std::int64_t N6 = std::max(std::min(h[5], 43), 0);
    const std::int64_t GN2 = G * N2;

    // Each block: its formatted reads, and how they group into records.
    struct Block {
        // One entry per formatted statement, in reading order; an empty one must stay in the list
        // because it still stands for a line.
        std::vector<Statement> reads;
        // The entries must add up to the number of reads. A smaller sum would drop the last reads
        // from the unformatted form, and a larger one would run past the end of the vector.
        std::vector<int> records; // number of reads per record
    };
    std::vector<Block> blocks;
    auto add = [&](std::vector<Statement> reads, std::vector<int> records) {
        blocks.push_back({std::move(reads), std::move(records)});
    };
    add({integer_statement({h[0], h[1], h[2], h[3], h[4], h[5]})}, {1}); // 1
    // Four formatted reads make one record. With N6 = 2 and N1 = 8 the payload is 8 bytes of
    // reals, 16 of text, 8 of integers and 8 of reals, 40 in all.
    add({R(N6), A(N6, N1), I(2), R(2)}, {4});                            // 2
    add({I(6), R(4)}, {1, 1});                                           // 3
    {                                                                    // 4
        // The pressure flags are brought to exactly G entries before the trailing 5 is added, so
        // that value sits right after the last zone whatever length the test supplied.
        std::vector<std::int32_t> first = sized(st.pressure, G);
        first.push_back(5);
        add({integer_statement(first), R(GN2)}, {2});
    }
    for (int b = 5; b <= 7; ++b)
        add({I(3), R(4), I(G), R(GN2)}, {2, 2});
    add({R(51 * G), R(51 * G), R(51 * G)}, {1, 1, 1});                                   // 8
    add({I(2), R(1)}, {2});                                                              // 9
    add({I(2), R(2)}, {2});                                                              // 10
    add({I(4), R(5)}, {2});                                                              // 11
    add({L(2)}, {1});                                                                    // 12
    add({integer_statement({st.temperature_active, 3, 4}), R(5), I(G), R(GN2)}, {2, 2}); // 13
    add({I(2), R(4), R(GN2)}, {1, 1, 1});                                                // 14
    add({I(5), R(2), I(G), R(G)}, {2, 2});                                               // 15
    add({R(2), I(5), R(4)}, {2, 1});                                                     // 16
    add({I(1 + G)}, {1});                                                                // 17
    {                                                                                    // 18
        // The flag for conducting walls leads the same statement as the per-zone list: with three
        // zones and a list of {1} it reads flag, 1, 0, 0.
        std::vector<std::int32_t> first{st.conducting_present};
        std::vector<std::int32_t> list = sized(st.conducting, G);
        first.insert(first.end(), list.begin(), list.end());
        add({integer_statement(first), R(G), R(G), R(G + 72 * N4), I(72), R(1)}, {2, 1, 1, 2});
    }
    add({I(1), I(G), R(G)}, {1, 1, 1});                                     // 19
    add({I(1), R(G), R(G), I(G)}, {1, 2, 1});                               // 20
    add({I(2 + G), R(1 + N4), I(2), R(4)}, {4});                            // 21
    // The reals number 120 for each step above the first: N2 = 3 gives 240. With N2 of 0 or 1
    // there are none, yet the formatted form keeps a blank line for the statement.
    add({I(1), A(20, 80), R(N2 > 1 ? 120 * (N2 - 1) : 0), I(120)}, {2, 2}); // 22
    add({I(1), R(2)}, {2});                                                 // 23
    add({L(9)}, {1});                                                       // 24
    add({I(1), R(4)}, {1, 1});                                              // 25
    add({I(1), R(144)}, {2});                                               // 26
    add({R(3)}, {1});                                                       // 27
    for (int b = 28; b <= 29; ++b)
        add({I(4), R(50), R(50), R(50)}, {1, 1, 1, 1});
    add({I(1), R(2)}, {2});                                          // 30
    add({I(18), R(2)}, {2});                                         // 31
    add({I(3), R(1)}, {2});                                          // 32
    add({I(1), R(2)}, {2});                                          // 33
    add({I(4)}, {1});                                                // 34
    add({I(5)}, {1});                                                // 35
    add({R(3)}, {1});                                                // 36
    add({I(1), R(2)}, {2});                                          // 37
    // The per-cell list is brought to the cell count, so cells the test did not mention get 0.
    add({I(1), R(252), integer_statement(sized(st.fluid, C))}, {3}); // 38
    // Filled with 0 in place of the usual 7, so the per-cell part of this block holds zeros.
    add({I(1 + C + 8 + 600, 0)}, {1});                               // 39
    add({I(72), R(20)}, {2});                                        // 40
    add({I(3), R(101), I(100 + G), I(G)}, {2, 2});                   // 41
    add({I(103), I(16), I(N3)}, {1, 1, 1});                          // 42

    Section s;
    s.id = 206;
    s.label = "MODEL SETTINGS";
    // Each block is written twice: read by read for the formatted form, and joined into groups for
    // the unformatted one. Block 18 with groups 2, 1, 1, 2 turns its six reads into four records:
    // reads 0-1, 2, 3 and 4-5.
    for (const Block &block : blocks) {
        for (const Statement &read : block.reads)
            s.formatted_body.push_back(read);
        std::size_t at = 0;
        for (int n : block.records) {
            std::vector<Statement> parts(
                block.reads.begin() + static_cast<std::ptrdiff_t>(at),
                block.reads.begin() +
                    static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
            s.unformatted_body.push_back(join(parts));
            at += static_cast<std::size_t>(n);
        }
    }
    return s;
}

Section real_arrays(std::int32_t id, const std::string &label,
                    const std::vector<std::vector<float>> &arrays) {
    std::vector<Statement> body;
    for (const auto &a : arrays)
        body.push_back(real_statement(a));
    return section(id, label, body);
}

namespace {

// Cuts a longer text and pads a shorter one with blanks. A negative length counts as 0 and gives
// an empty string.
std::string fitted(const std::string &text, int length) {
    std::string s = text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
    s.resize(static_cast<std::size_t>(std::max(length, 0)), ' ');
    return s;
}

// Writes the lowest byte first by shifting, so the result does not depend on the byte order of the
// machine: 206 becomes the bytes CE 00 00 00.
void put_word(std::string &out, std::uint32_t w) {
    for (int b = 0; b < 4; ++b)
        out += static_cast<char>((w >> (8 * b)) & 0xff);
}

// The length counts the payload alone, not the two length words, so an empty payload still takes 8
// bytes in the file.
void put_record(std::string &out, const std::string &payload) {
    put_word(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    put_word(out, static_cast<std::uint32_t>(payload.size()));
}

// The width is a minimum: 12345 in a field of 4 takes five characters and shifts the columns after
// it, so integers must fit their layout. A finite real fits its 15 columns even with a sign, as in
// -1.00000000e+00. Width 0 gives the bare digits.
std::string field(const Value &v, int width) {
    char buffer[64];
    switch (v.type) {
    case Value_Type::integer:
        std::snprintf(buffer, sizeof buffer, "%*d", width, v.integer);
        break;
    case Value_Type::real:
        std::snprintf(buffer, sizeof buffer, "%*.8e", width, static_cast<double>(v.real));
        break;
    case Value_Type::logical:
        std::snprintf(buffer, sizeof buffer, "%*s", width, v.integer ? "T" : "F");
        break;
    case Value_Type::text:
        // Text ignores the width passed in and takes its own length, which is why the
        // one-value-per-line layouts can pass 0.
        return fitted(v.text, v.length);
    }
    return buffer;
}

void put_formatted(std::string &out, const Statement &s) {
    // A statement without values still consumes a line when read, so a blank one is written to
    // keep the following statements in step. Returning here also keeps per_line from being 0 for a
    // free list, which would make the remainder below a division by zero.
    if (s.values.empty()) {
        out += '\n';
        return;
    }
    std::size_t per_line = 1;
    int width = 0;
    switch (s.layout) {
    case Layout::integer_lines:
        per_line = 10, width = 8;
        break;
    case Layout::real_lines:
        per_line = 5, width = 15;
        break;
    case Layout::cell_lines:
        per_line = 20, width = 4;
        break;
    case Layout::logical_lines:
        per_line = 20, width = 4;
        break;
    case Layout::free_list:
        per_line = s.values.size(), width = 0;
        break;
    case Layout::section_header:
    case Layout::text_line:
    case Layout::first_character:
        per_line = 1, width = 0;
        break;
    }
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        const Value &v = s.values[i];
        if (s.layout == Layout::free_list && i > 0) out += ' ';
        // Values that do not match the layout's kind keep the layout's width.
        if (s.layout == Layout::real_lines && v.type != Value_Type::real) {
            // A logical in a real layout comes out as the number 1 or 0 here, not as T or F.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%15d", v.integer);
            out += buffer;
        } else {
            out += field(v, width);
        }
        // One test covers both a full line and the end of the statement, so a last line that is
        // exactly full gets a single newline: 20 integers make two lines of 10, and 12 make lines
        // of 10 and 2.
        if ((i + 1) % per_line == 0 || i + 1 == s.values.size()) out += '\n';
    }
}

// Packs the values back to back without padding or separators; integers, logicals and reals take 4
// bytes each and a text takes its own length.
std::string payload_of(const Statement &s) {
    std::string p;
    for (const Value &v : s.values) {
        switch (v.type) {
        case Value_Type::integer:
        case Value_Type::logical:
            put_word(p, static_cast<std::uint32_t>(v.integer));
            break;
        case Value_Type::real: {
            std::uint32_t w;
            // Copies the bit pattern rather than converting the number: 1.0f becomes the word
            // 3F800000, which put_word writes as 00 00 80 3F.
            std::memcpy(&w, &v.real, 4);
            put_word(p, w);
            break;
        }
        case Value_Type::text:
            p += fitted(v.text, v.length);
            break;
        }
    }
    return p;
}

std::string header_line(std::int32_t id, const std::string &label) {
    char buffer[32];
    // Six columns for the identifier and one blank put the label at column 8, where the section
    // header layout expects it. The label is not padded, since a short line reads as if filled
    // with blanks.
    std::snprintf(buffer, sizeof buffer, "%6d ", id);
    return buffer + label + "\n";
}

// The payload has a fixed size of 74 bytes, 4 for the identifier and 70 for the label, or 82 bytes
// in the file with the two length words.
std::string header_record(std::int32_t id, const std::string &label) {
    std::string p;
    put_word(p, static_cast<std::uint32_t>(id));
    p += fitted(label, 70);
    std::string out;
    put_record(out, p);
    return out;
}

} // namespace

std::string render_section(const Section &s, Form form) {
    std::string out;
    if (form == formatted) {
        // Raw text replaces the whole section, header and end marker included, so it must bring
        // its own. It has no effect on the unformatted form.
        if (!s.raw_formatted.empty()) return s.raw_formatted;
        out += header_line(s.id, s.label);
        if (s.message_section) {
            for (const std::string &m : s.messages)
                out += m + "\n";
            // Message sections write their end marker whatever end_marker says, in both forms.
            out += "#\n";
            return out;
        }
        for (const Statement &st : s.formatted_body)
            put_formatted(out, st);
        if (s.end_marker) out += "#\n";
        return out;
    }
    out += header_record(s.id, s.label);
    if (s.message_section) {
        std::string count;
        // A negative override means the true number of messages; 0 is a real override and declares
        // an empty section even when message records follow.
        put_word(count, static_cast<std::uint32_t>(
                            s.count_override >= 0 ? s.count_override
                                                  : static_cast<std::int32_t>(s.messages.size())));
        put_record(out, count);
        for (const std::string &m : s.messages)
            put_record(out, fitted(m, 80));
        put_record(out, fitted("#", 80));
        return out;
    }
    std::string count;
    // The count is the number of records, not of formatted statements, so in section 206 it is
    // smaller than the number of reads. As with messages, an override changes the declared number
    // and leaves the records alone.
    put_word(count,
             static_cast<std::uint32_t>(
                 s.count_override >= 0 ? s.count_override
                                       : static_cast<std::int32_t>(s.unformatted_body.size())));
    put_record(out, count);
    for (const Statement &st : s.unformatted_body)
        put_record(out, payload_of(st));
    if (s.end_marker) put_record(out, fitted("#", 80));
    return out;
}

// The marker comes first, as a bare line or as an 80-byte record padded with blanks. The closing
// section is a header with identifier -1 and has neither count, body nor end marker.
std::string render(const Case_Description &d, Form form) {
    std::string out;
    if (form == formatted)
        out += d.marker + "\n";
    else
        put_record(out, fitted(d.marker, 80));
    for (const Section &s : d.sections)
        out += render_section(s, form);
    if (d.end_of_file) {
        if (form == formatted)
            out += header_line(-1, "END-OF-FILE");
        else
            out += header_record(-1, "END-OF-FILE");
    }
    return out;
}

bool write_bytes(const std::string &path, const std::string &bytes) {
    // Binary mode keeps newlines and record bytes from being translated on platforms that do so,
    // which would upset the record lengths. If the open fails, the stream stays in its failed
    // state, the write does nothing and the result is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool write_file(const std::string &path, const Case_Description &d, Form form) {
    return write_bytes(path, render(d, form));
}

// The grid size goes before the coordinates and the cell tables, because the tables of the model
// exist once section 6 has been read.
Case_Description structured_case(const Case_Grid &g) {
    Case_Description d;
    d.sections.push_back(file_information(g.type));
    d.sections.push_back(title_section(g.title));
    // The cell counts include one boundary cell at each end, so a direction with 5 cells has 3
    // inner cells and 4 nodes. In two dimensions the third direction is written as one node,
    // whatever nk holds.
    d.sections.push_back(grid_size(g.curvilinear ? 2 : 1, g.coordinate_system, g.dimensions,
                                   g.ni - 1, g.nj - 1, g.dimensions == 3 ? g.nk - 1 : 1));
    auto line = [](std::int32_t n) {
        std::vector<float> v;
        for (std::int32_t i = 0; i < n; ++i)
            v.push_back(static_cast<float>(i));
        return v;
    };
    if (g.curvilinear) {
        std::vector<float> x, y, z;
        // In two dimensions the upper bound of 2 makes the k loop run exactly once, giving a
        // single plane of nodes.
        const std::int32_t nk = g.dimensions == 3 ? g.nk : 2;
        for (std::int32_t k = 2; k <= nk; ++k)
            for (std::int32_t j = 2; j <= g.nj; ++j)
                for (std::int32_t i = 2; i <= g.ni; ++i) {
                    // Each row is shifted by half a cell against the one below, so the grid is
                    // truly skewed and not a plain rectangular one: the node at i = 4, j = 3 lies
                    // at x = 2.5, y = 1. The index i runs fastest, as in the linear order of the
                    // model.
                    x.push_back(static_cast<float>(i - 2) + 0.5f * static_cast<float>(j - 2));
                    y.push_back(static_cast<float>(j - 2));
                    if (g.dimensions == 3) z.push_back(static_cast<float>(k - 2));
                }
        d.sections.push_back(curvilinear_grid(x, y, z));
    } else {
        // The lengths must equal the node counts given to grid_size above, since the positions
        // carry no counts of their own. In two dimensions no z positions are written, although the
        // node count there is 1.
        d.sections.push_back(grid_lines(line(g.ni - 1), line(g.nj - 1),
                                        g.dimensions == 3 ? line(g.nk - 1) : std::vector<float>{}));
    }
    if (!g.keys.empty()) d.sections.push_back(cell_keys(g.keys));
    if (!g.codes.empty()) d.sections.push_back(cell_types(g.codes, g.numbers));
    return d;
}

// Puts key 2 on the outer ring and the fluid key 74 inside, with i running fastest. For ni = 4 and
// nj = 3 the middle row is 2 74 74 2 and the other two rows are all 2. The keys cover one plane of
// cells, so they suit a two-dimensional grid.
Case_Grid walled_grid(std::int32_t ni, std::int32_t nj) {
    Case_Grid g;
    g.ni = ni;
    g.nj = nj;
    for (std::int32_t j = 1; j <= nj; ++j)
        for (std::int32_t i = 1; i <= ni; ++i)
            g.keys.push_back(i == 1 || j == 1 || i == ni || j == nj ? 2 : 74);
    return g;
}

} // namespace kv42vux4::fixtures
