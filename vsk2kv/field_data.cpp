// Conversion of the field file's dumps into the sections of the data file.
#include "converters/fileio/output_file.h"
#include "vsk2kv/session.h"

#include "converters/casefile/section_writer.h"
#include "vsk2kv/decimal_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vsk2kv {

namespace {

// Turns each dump of a field file into labelled sections of the data file. The whole text is read
// first, and one Field_Reader position then moves through it, by lines for headers and by numbers
// for values, so the calls must follow the order of the file. A header line yields the list of
// variables, which fixes both how the numbers are dealt out to the columns and how the sections
// are grouped. A dump is read completely before its sections are written, one subdomain after
// another.
struct Variable {
    const char *name;
    const char *label; // nullptr for a variable that continues the previous section
    // Printed in the section's header line, so it is set on the labelled variable and left 0 on
    // those that continue it.
    int components;
    double scale;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class Field_Reader {
  public:
    // Keeps a reference, and line() hands out views into the same text, so the string must outlive
    // the reader and stay unchanged.
    Field_Reader(const std::string &text) : text_(text) {}
    bool at_end() const { return pos_ >= text_.size(); }
    // The next line without its line end; false at the end of the text.
    bool line(std::string_view &out) {
        if (at_end()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        out = std::string_view(text_).substr(pos_, end - pos_);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        pos_ = end < text_.size() ? end + 1 : end;
        return true;
    }
    void skip_line() {
        std::string_view ignored;
        line(ignored);
    }
    bool value(float &v) {
        while (pos_ < text_.size() && is_space(text_[pos_]))
            ++pos_;
        const char *first = text_.data() + pos_;
        const char *last = text_.data() + text_.size();
        // from_chars takes a leading minus but no plus.
        if (first < last && *first == '+') ++first;
        auto [end, error] = read_decimal(first, last, v);
        if (end == first) return false;
        if (error == std::errc::result_out_of_range) {
            // Too small or too large for a 4-byte real: take what the C
            // library makes of it (zero, a subnormal or an infinity), as a
            // formatted read would.
            v = std::strtof(std::string(first, end).c_str(), nullptr);
        } else if (error != std::errc()) {
            return false;
        }
        // Stops right behind the number, so no separator is needed before a sign: 1.5-2.5 gives
        // 1.5 and then -2.5.
        pos_ = static_cast<std::size_t>(end - text_.data());
        return true;
    }
    std::size_t remaining() const { return text_.size() - pos_; }

  private:
    const std::string &text_;
    std::size_t pos_ = 0;
};

struct Dump_Header {
    long long elements = 0, nx = 0, ny = 0, nz = 0;
    float time = 0;
    std::vector<Variable> variables;
};

bool parse_header(std::string_view line, const Session &s, Dump_Header &h) {
    // strtoll and strtof need a terminated string, which a view into the file text is not.
    std::string text(line);
    const char *p = text.c_str();
    long long *ints[4] = {&h.elements, &h.nx, &h.ny, &h.nz};
    for (long long *target : ints) {
        char *end = nullptr;
        long long v = std::strtoll(p, &end, 10);
        if (end == p) return false;
        *target = v;
        p = end;
    }
    char *end = nullptr;
    h.time = std::strtof(p, &end);
    if (end == p) return false;
    // Columns count from 1 in the header line; one past its end never matches, so a short header
    // just has fewer variables.
    auto letter = [&](std::size_t column, char c) {
        return line.size() >= column && line[column - 1] == c;
    };
    bool three = s.dimension == 3;
    h.variables.clear();
    // The order of these tests is the order in which the values of a point are read, so a new
    // variable must stand where its number stands in the dump.
    if (letter(37, 'X')) {
        h.variables.push_back({"x", "Geometry", s.dimension, s.scale});
        h.variables.push_back({"y", nullptr, 0, s.scale});
        if (three) h.variables.push_back({"z", nullptr, 0, s.scale});
    }
    if (letter(43, 'U')) {
        h.variables.push_back({"vx", "Velocity", s.dimension, s.scale});
        h.variables.push_back({"vy", nullptr, 0, s.scale});
        if (three) h.variables.push_back({"vz", nullptr, 0, s.scale});
    }
    if (letter(45, 'P')) h.variables.push_back({"pressure", "Pressure", 1, s.pressure_scale});
    if (letter(47, 'T')) h.variables.push_back({"temperature", "Temperature", 1, 1.0});
    if (letter(49, '1')) h.variables.push_back({"species-1", "Passive-Scalar-1", 1, 1.0});
    return true;
}

// a * b, false when it passes limit.
bool multiply(unsigned long long a, unsigned long long b, unsigned long long limit,
              unsigned long long &out) {
    // Dividing first avoids the overflow of a * b: with limit 10 and a = 3, b may be at most 3. On
    // this failure out keeps its old value.
    if (a != 0 && b > limit / a) return false;
    out = a * b;
    return out <= limit;
}

// The values of a dump: per variable, per element and point.
struct Dump_Values {
    unsigned long long points = 0;       // per element: nx * ny * nz
    unsigned long long per_variable = 0; // elements * points
    std::vector<std::vector<float>> values;
};

// The header line of a section of the data file. With one subdomain the
// sections are 191, with several 193, which also name the subdomain.
void write_section_header(casefile::Section &section, const Dump_Header &h, const Variable &var,
                          int k, int nsub, unsigned long long points) {
    section.word(var.label).fixed(static_cast<double>(h.time)).dec(0);
    if (nsub > 1) section.dec(k).dec(nsub);
    section.dec(var.components).dec(points).open_body();
}

// The sections of one dump: for each subdomain k and each variable with a
// label, a section holding its values and those of the variables that
// continue it (y and z after x, vy and vz after vx), element by element.
void write_dump_sections(fileio::Output_File &out, const Dump_Header &h, const Dump_Values &dump,
                         const std::vector<std::vector<int>> &members) {
    const int nsub = static_cast<int>(members.size());
    const std::size_t nvar = h.variables.size();
    for (int k = 0; k < nsub; ++k) {
        const std::vector<int> &list = members[static_cast<std::size_t>(k)];
        std::size_t v = 0;
        while (v < nvar) {
            const Variable &first = h.variables[v];
            casefile::Section(out, casefile::section_id::comment)
                .put(nsub == 1 ? "     \"Label    Time       Step Components Points \" "
                               : "     \"Label    Time       Step  Subdomain nSubdomains "
                                 "Components Points \" ")
                .end();
            casefile::Section section(out, nsub == 1 ? 191 : 193);
            write_section_header(section, h, first, k, nsub,
                                 nsub == 1
                                     ? dump.per_variable
                                     : static_cast<unsigned long long>(list.size()) * dump.points);
            do {
                const Variable &var = h.variables[v];
                const std::vector<float> &column = dump.values[v];
                section.put_items(
                    list.size(), 17 * dump.points, [&](std::size_t i, casefile::Text_Buffer &text) {
                        const std::size_t start = static_cast<std::size_t>(list[i]) * dump.points;
                        for (unsigned long long p = 0; p < dump.points; ++p) {
                            text.put_e(var.scale * column[start + p], 16, 8);
                            text.put('\n');
                        }
                    });
                ++v;
            } while (v < nvar && h.variables[v].label == nullptr);
            section.end("\n\n");
        }
    }
}

// Checks a dump header against the session: false after a message.
bool check_dump_header(const Dump_Header &h, const char *name, int dump,
                       long long session_elements) {
    if (h.elements != session_elements) {
        std::fprintf(stderr, "Field file %s: dump %d has %lld elements, the session has %lld\n",
                     name, dump, h.elements, session_elements);
        return false;
    }
    if (h.nx < 1 || h.ny < 1 || h.nz < 1) {
        std::fprintf(stderr, "Field file %s: dump %d has %lld x %lld x %lld points per element\n",
                     name, dump, h.nx, h.ny, h.nz);
        return false;
    }
    return true;
}

// Reads the values of a dump after its header line: the lines it skips,
// then every value of every point and variable, then the rest of the last
// line. False after a message.
bool read_dump_values(Field_Reader &in, const Dump_Header &h, const char *name, int dump,
                      Dump_Values &d) {
    for (long long k = 0; k < (h.elements - 1) / 6 + 1; ++k) {
        if (in.at_end()) {
            std::fprintf(stderr, "Field file %s: dump %d ends before its values\n", name, dump);
            return false;
        }
        in.skip_line();
    }
    // Every value takes at least two characters (a digit and a separator),
    // so the file tells how many it can hold.
    unsigned long long limit = in.remaining() / 2 + 1, huge = 1ULL << 62, total = 0;
    const std::size_t nvar = h.variables.size();
    if (!multiply(static_cast<unsigned long long>(h.nx), static_cast<unsigned long long>(h.ny),
                  huge, d.points) ||
        !multiply(d.points, static_cast<unsigned long long>(h.nz), huge, d.points) ||
        !multiply(d.points, static_cast<unsigned long long>(h.elements), huge, d.per_variable) ||
        !multiply(d.per_variable, nvar, nvar == 0 ? huge : limit, total)) {
        std::fprintf(stderr, "Field file %s: dump %d is shorter than its sizes say\n", name, dump);
        return false;
    }
    d.values.resize(nvar);
    for (std::vector<float> &v : d.values)
        v.assign(d.per_variable, 0.0f);
    for (unsigned long long i = 0; nvar > 0 && i < d.per_variable; ++i) {
        for (std::size_t v = 0; v < nvar; ++v) {
            if (!in.value(d.values[v][i])) {
                std::fprintf(stderr, "Field file %s: dump %d has no readable value %llu of %llu\n",
                             name, dump, i * nvar + v + 1, total);
                return false;
            }
        }
    }
    in.skip_line();
    return true;
}

} // namespace

bool convert_field_text(const Session &s, const std::string &text, const std::string &path,
                        fileio::Output_File &out, int *dumps) {
    if (dumps != nullptr) *dumps = 0;
    Field_Reader in(text);
    const char *name = path.c_str();
    const long long session_elements = static_cast<long long>(s.elements.size());
    const std::vector<std::vector<int>> members = elements_by_subdomain(s);
    Dump_Values values;
    for (int dump = 1;; ++dump) {
        std::string_view line;
        if (!in.line(line) || line.size() < 10) break;
        if (dumps != nullptr) *dumps = dump;
        Dump_Header h;
        if (!parse_header(line, s, h)) {
            std::fprintf(stderr, "Field file %s: the header of dump %d cannot be read\n", name,
                         dump);
            return false;
        }
        if (!check_dump_header(h, name, dump, session_elements) ||
            !read_dump_values(in, h, name, dump, values))
            return false;
        write_dump_sections(out, h, values, members);
    }
    return true;
}

bool convert_field(const Session &s, int fd, const std::string &path, fileio::Output_File &out,
                   int *dumps) {
    if (dumps != nullptr) *dumps = 0;
    std::string text;
    if (!read_file(fd, path, "field", text)) return false;
    return convert_field_text(s, text, path, out, dumps);
}

} // namespace vsk2kv
