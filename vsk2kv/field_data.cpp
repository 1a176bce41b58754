// Conversion of the field file's dumps into the sections of the data file.
#include "converters/fileio/output_file.h"
#include "vsk2kv/session.h"

#include "vsk2kv/decimal_text.h"
#include "vsk2kv/parallel_pieces.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vsk2kv {

namespace {

struct Variable {
    const char *name;
    const char *label; // nullptr for a variable that continues the previous section
    int components;
    double scale;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class Field_Reader {
  public:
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
    auto letter = [&](std::size_t column, char c) {
        return line.size() >= column && line[column - 1] == c;
    };
    bool three = s.dimension == 3;
    h.variables.clear();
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
    if (a != 0 && b > limit / a) return false;
    out = a * b;
    return out <= limit;
}

// The sizes of one dump's values.
struct Dump_Sizes {
    unsigned long long points = 0;       // per element
    unsigned long long per_variable = 0; // points of all elements
};

// Checks a dump's header against the session and the rest of the file, and
// skips the lines before its values. False after the message.
bool check_dump(Field_Reader &in, const Session &s, const char *name, int dump,
                const Dump_Header &h, Dump_Sizes &sizes) {
    long long session_elements = static_cast<long long>(s.elements.size());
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
    for (long long k = 0; k < (h.elements - 1) / 6 + 1; ++k) {
        if (in.at_end()) {
            std::fprintf(stderr, "Field file %s: dump %d ends before its values\n", name, dump);
            return false;
        }
        in.skip_line();
    }
    // Every value takes at least two characters (a digit and a separator),
    // so the file tells how many it can hold.
    unsigned long long limit = in.remaining() / 2 + 1, huge = 1ULL << 62;
    unsigned long long points = 0, per_variable = 0, total = 0;
    std::size_t nvar = h.variables.size();
    if (!multiply(static_cast<unsigned long long>(h.nx), static_cast<unsigned long long>(h.ny),
                  huge, points) ||
        !multiply(points, static_cast<unsigned long long>(h.nz), huge, points) ||
        !multiply(points, static_cast<unsigned long long>(h.elements), huge, per_variable) ||
        !multiply(per_variable, nvar, nvar == 0 ? huge : limit, total)) {
        std::fprintf(stderr, "Field file %s: dump %d is shorter than its sizes say\n", name, dump);
        return false;
    }
    sizes.points = points;
    sizes.per_variable = per_variable;
    return true;
}

// Reads the values of a checked dump, point by point with every variable,
// and skips the rest of their last line. False after the message.
bool read_dump_values(Field_Reader &in, const char *name, int dump, const Dump_Header &h,
                      const Dump_Sizes &sizes, std::vector<std::vector<float>> &values) {
    const std::size_t nvar = h.variables.size();
    values.resize(nvar);
    for (std::vector<float> &v : values)
        v.assign(sizes.per_variable, 0.0f);
    for (unsigned long long i = 0; nvar > 0 && i < sizes.per_variable; ++i) {
        for (std::size_t v = 0; v < nvar; ++v) {
            if (!in.value(values[v][i])) {
                std::fprintf(stderr, "Field file %s: dump %d has no readable value %llu of %llu\n",
                             name, dump, i * nvar + v + 1, sizes.per_variable * nvar);
                return false;
            }
        }
    }
    in.skip_line();
    return true;
}

// Writes the sections of one dump: per subdomain, per variable.
void write_dump(const Session &s, const Dump_Header &h, const Dump_Sizes &sizes,
                const std::vector<std::vector<int>> &members,
                const std::vector<std::vector<float>> &values, fileio::Output_File &out) {
    const int nsub = s.subdomain_count;
    const std::size_t nvar = h.variables.size();
    const unsigned long long points = sizes.points;
    for (int k = 0; k < nsub; ++k) {
        const std::vector<int> &list = members[static_cast<std::size_t>(k)];
        for (std::size_t v = 0; v < nvar; ++v) {
            const Variable &var = h.variables[v];
            if (var.label != nullptr) {
                if (nsub == 1) {
                    out.put("(0      \"Label    Time       Step Components Points \" )\n");
                    out.printf("(191 (%s %f %d %d %llu)(\n", var.label, static_cast<double>(h.time),
                               0, var.components, sizes.per_variable);
                } else {
                    out.put("(0      \"Label    Time       Step  Subdomain nSubdomains "
                            "Components Points \" )\n");
                    out.printf("(193 (%s %f %d %d %d %d %llu)(\n", var.label,
                               static_cast<double>(h.time), 0, k, nsub, var.components,
                               static_cast<unsigned long long>(list.size()) * points);
                }
            }
            const std::vector<float> &column = values[v];
            put_in_pieces(out, list.size(), 17 * points,
                          [&](std::size_t i, casefile::Text_Buffer &text) {
                              std::size_t first = static_cast<std::size_t>(list[i]) * points;
                              for (unsigned long long p = 0; p < points; ++p) {
                                  text.put_e(var.scale * column[first + p], 16, 8);
                                  text.put('\n');
                              }
                          });
            if (v + 1 == nvar || h.variables[v + 1].label != nullptr) out.put("))\n\n");
        }
    }
}

} // namespace

bool convert_field_text(const Session &s, const std::string &text, const std::string &path,
                        fileio::Output_File &out, int *dumps) {
    if (dumps != nullptr) *dumps = 0;
    Field_Reader in(text);
    const char *name = path.c_str();
    const std::vector<std::vector<int>> members = elements_by_subdomain(s);
    std::vector<std::vector<float>> values;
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
        Dump_Sizes sizes;
        if (!check_dump(in, s, name, dump, h, sizes) ||
            !read_dump_values(in, name, dump, h, sizes, values))
            return false;
        write_dump(s, h, sizes, members, values, out);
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
