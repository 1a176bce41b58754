// The unstructured case writer.
#include "kv42vux4/case_writer.h"

#include "converters/casefile/number_text.h"
#include "converters/casefile/ordered_text.h"
#include "converters/fileio/output_file.h"
#include "converters/parallel/piece_runner.h"
#include "kv42vux4/cell_zones.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/mesh_construction.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/stages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace kv42vux4 {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Position of the extension's '.', or npos.
std::size_t extension_dot(const std::string &name) {
    for (std::size_t n = name.size(); n > 1; --n) {
        char c = name[n - 1];
        if (c == '.') return n - 1;
        if (is_separator(c)) return std::string::npos;
    }
    return std::string::npos;
}

// A message on the error stream, printf-style.
void message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void message(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof text) {
        print_text(std::string_view(text, static_cast<std::size_t>(n)));
        return;
    }
    std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    long_text.resize(static_cast<std::size_t>(n));
    print_text(long_text);
}

// Reports a failed output: the case file's first block (which holds the
// title comment) could not be written; or a later write of it, any write
// of the data file, the flush or the rename failed, which names the output
// as it was given (`name`, "-" for standard output) and the reason.
void report_write_error(const fileio::Output_File &out, const std::string &what,
                        const std::string &name) {
    if (what == "case file" && out.bytes_written() == 0) {
        message("Error: write error %s.\n", "couldn't write comment");
    } else {
        std::string text =
            "couldn't write " + what + " " + (name == "-" ? "to standard output" : name);
        text += " (";
        text += std::strerror(out.error());
        text += ")";
        message("Error: write error %s.\n", text.c_str());
    }
}

// An existing file that is neither a regular file nor a folder: a device
// such as /dev/null, a named pipe or a terminal. It is written as named.
bool names_special_file(const std::string &name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// True when the two names are the same regular file: the same text, or two
// names of one existing file (through a link). Both outputs may go to one
// device.
bool same_file(const std::string &a, const std::string &b) {
    if (a == b) return !names_special_file(a);
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
}

// Writes the lines of items 0 .. count-1 in order, formatted in pieces by
// several threads: line(item, p) writes the line of one item (at most
// line_room bytes) at p and returns its end.
template <class Line>
void put_in_pieces(fileio::Output_File &out, std::size_t count, std::size_t line_room,
                   const Line &line) {
    casefile::put_ranges_in_order(
        out, count, parallel::items_per_piece(line_room),
        [&](std::size_t begin, std::size_t end, casefile::Text_Buffer &text) {
            for (std::size_t n = begin; n < end; ++n)
                text.put_line(line_room, [&](char *p) { return line(n, p); });
        });
}

} // namespace

char *hex_text(char *p, std::int32_t value) {
    return casefile::format_hex(p, static_cast<std::uint32_t>(value));
}

char *real_text(char *p, float value) {
    // Powers of ten that a double holds exactly.
    static constexpr double ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int binary_exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
    const double v = value;
    // Zero, subnormal values, infinities and NaN go the exact way.
    if (binary_exponent == -127 || binary_exponent == 128) return casefile::format_e(p, v, 15, 8);
    const double a = std::fabs(v);
    // Decimal exponent: 10^e <= a < 10^(e+1), first estimated from the
    // binary exponent (2^b <= a < 2^(b+1)), then corrected. Then
    // s = a * 10^(8-e) lies in [1e8, 1e9) and its nearest integer gives the
    // nine digits. The product (or quotient) by an exact power of ten is
    // rounded once, so s is off by at most 2^-23 from the exact value; a
    // rounding that close to a tie, or a power of ten beyond the exact ones,
    // goes the exact way.
    int e = binary_exponent >= 0 ? binary_exponent * 1233 >> 12
                                 : -((-binary_exponent * 1233 + 4095) >> 12);
    double s = 0.0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int k = 8 - e;
        if (k < -22 || k > 22) return casefile::format_e(p, v, 15, 8);
        s = k >= 0 ? a * ten[k] : a / ten[-k];
        if (s < 1e8)
            --e;
        else if (s >= 1e9)
            ++e;
        else
            break;
    }
    if (!(s >= 1e8 && s < 1e9)) return casefile::format_e(p, v, 15, 8);
    const std::uint32_t whole = static_cast<std::uint32_t>(s);
    const double fraction = s - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-6 || s - 1e8 < 1e-6 || 1e9 - s < 1e-6)
        return casefile::format_e(p, v, 15, 8);
    std::uint32_t digits = whole + (fraction > 0.5 ? 1u : 0u);
    if (digits >= 1000000000u) {
        digits = 100000000u;
        ++e;
    }
    // " d.dddddddde+XX": 15 characters with two exponent digits (floats
    // never need three).
    p[0] = v < 0 ? '-' : ' ';
    p[1] = static_cast<char>('0' + digits / 100000000u);
    p[2] = '.';
    std::uint32_t rest = digits % 100000000u;
    std::uint32_t high = rest / 10000u, low = rest % 10000u;
    std::memcpy(p + 3, pairs + 2 * (high / 100u), 2);
    std::memcpy(p + 5, pairs + 2 * (high % 100u), 2);
    std::memcpy(p + 7, pairs + 2 * (low / 100u), 2);
    std::memcpy(p + 9, pairs + 2 * (low % 100u), 2);
    p[11] = 'e';
    p[12] = e < 0 ? '-' : '+';
    std::memcpy(p + 13, pairs + 2 * (e < 0 ? -e : e), 2);
    return p + 15;
}

bool output_has_extension(const std::string &name) {
    return extension_dot(name) != std::string::npos;
}

std::string case_file_name(const std::string &output_name) {
    if (output_has_extension(output_name) || names_special_file(output_name)) return output_name;
    return output_name + ".cas";
}

std::string data_file_name(const std::string &output_name) {
    if (names_special_file(output_name)) return output_name;
    std::size_t dot = extension_dot(output_name);
    return (dot == std::string::npos ? output_name : output_name.substr(0, dot)) + ".dat";
}

bool write_case_sections(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                         const Structured_Model &model) {
    const bool three = mesh.dimensions == 3;
    out.put("(0 \"Trellon/VUX case file from KORVEL case file\")\n\n");
    out.printf("(0 \"%s\")\n", "dimensions");
    out.printf("(2 %d)\n", three ? 3 : 2);

    // Faces.
    out.printf("(0 \"%s\")\n", "faces");
    out.printf("(13 (0 1 %llx 0))\n\n", static_cast<unsigned long long>(mesh.face_count));
    int zone_id = 1;
    std::int64_t first = 1;
    char line[160];
    const std::vector<Face_Zone> zones = list_face_zones(mesh);
    const std::vector<std::int32_t> order = faces_in_writing_order(mesh, zones);
    if (order.size() != static_cast<std::size_t>(mesh.face_count)) return false;
    std::size_t position = 0;
    for (const Face_Zone &zone : zones) {
        bool unzoned = zone.key == unzoned_face_key && zone.zone == 0;
        const char *name = unzoned ? "wall" : face_zone_name(model, zone.key);
        int type = unzoned ? 3 : face_zone_type(model, zone.key);
        message(" %s -> %s-%d\n", zone_short_name(zone.key).c_str(), name, zone_id);
        out.printf("(13 (%x %llx %llx %x %d)(\n", zone_id, static_cast<unsigned long long>(first),
                   static_cast<unsigned long long>(first + zone.count - 1), type, three ? 4 : 2);
        const std::size_t zone_start = position;
        const std::size_t zone_faces =
            std::min(static_cast<std::size_t>(std::max<std::int64_t>(zone.count, 0)),
                     order.size() - position);
        put_in_pieces(out, zone_faces, three ? 54 : 36, [&](std::size_t n, char *p) {
            const Face_Record &f = mesh.faces[static_cast<std::size_t>(order[zone_start + n] - 1)];
            p = hex_text(p, f.n1);
            *p++ = ' ';
            p = hex_text(p, f.n2);
            *p++ = ' ';
            if (three) {
                p = hex_text(p, f.n3);
                *p++ = ' ';
                p = hex_text(p, f.n4);
                *p++ = ' ';
            }
            p = hex_text(p, f.c0);
            *p++ = ' ';
            p = hex_text(p, f.c1);
            *p++ = '\n';
            return p;
        });
        position += zone_faces;
        out.put("))\n\n");
        ++zone_id;
        first += zone.count;
    }

    // Cells: zone by zone in ascending key order, as numbered.
    out.printf("(0 \"%s\")\n", "cells");
    out.printf("(12 (0 1 %llx 0))\n\n", static_cast<unsigned long long>(mesh.cell_count));
    {
        std::int64_t per_key[mesh_key_count] = {};
        int k_first = three ? 1 : 0;
        int k_last = three ? mesh.nk : 0;
        for (int k = k_first; k <= k_last; ++k)
            for (int j = 1; j <= mesh.nj; ++j) {
                std::int64_t q = mesh.index(1, j, k);
                for (int i = 1; i <= mesh.ni; ++i, ++q) {
                    std::size_t u = static_cast<std::size_t>(q);
                    if (mesh.cell_number[u] != 0 && mesh.key[u] < mesh_key_count)
                        ++per_key[mesh.key[u]];
                }
            }
        first = 1;
        for (int key = 0; key < mesh_key_count; ++key) {
            if (mesh.zone_index[key] == 0 || per_key[key] == 0) continue;
            message(" %s -> %s-%d\n", zone_short_name(key).c_str(), cell_zone_name(model, key),
                    zone_id);
            out.printf("(12 (%x %llx %llx %x %d))\n", zone_id,
                       static_cast<unsigned long long>(first),
                       static_cast<unsigned long long>(first + per_key[key] - 1),
                       cell_zone_type(model, key), three ? 4 : 3);
            ++zone_id;
            first += per_key[key];
        }
    }

    // Nodes.
    out.printf("(0 \"%s\")\n", "nodes");
    out.printf("(10 (0 1 %llx 0))\n\n(10 (%x 1 %llx 1)(\n",
               static_cast<unsigned long long>(mesh.node_count), zone_id,
               static_cast<unsigned long long>(mesh.node_count));
    put_in_pieces(out, static_cast<std::size_t>(std::max<std::int64_t>(mesh.node_count, 0)),
                  three ? 64 : 48, [&](std::size_t n, char *p) {
                      float x, y, z;
                      mesh.node_coordinates(mesh.node_list[n], x, y, z);
                      p = real_text(p, x);
                      *p++ = ' ';
                      p = real_text(p, y);
                      if (three) {
                          *p++ = ' ';
                          p = real_text(p, z);
                      }
                      *p++ = '\n';
                      return p;
                  });
    out.put("))\n\n");

    // Periodic node pairs, in node index order.
    out.printf("(0 \"%s\")\n", "periodic node pairs");
    if (mesh.pair_count != 0) {
        out.printf("(17 (1 %llx)(\n", static_cast<unsigned long long>(mesh.pair_count));
        for (std::int64_t q = 0; q < mesh.table_size; ++q) {
            std::int32_t partner = mesh.periodic_partner[static_cast<std::size_t>(q)];
            if (partner == 0) continue;
            char *p = hex_text(line, mesh.node_number[static_cast<std::size_t>(q)]);
            *p++ = ' ';
            p = hex_text(p, partner);
            *p++ = '\n';
            out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
        }
        out.put("))\n\n");
    }
    return true;
}

namespace {

// The names and kinds of the outputs of one run.
struct Output_Plan {
    bool data_mode = false;
    bool to_stdout = false;
    bool write_case = false; // no case file when the data file goes to standard output
    std::string case_name, data_name;
};

Output_Plan plan_outputs(const Run_Options &options, bool data_mode) {
    Output_Plan plan;
    const std::string output_name(trim_right(options.output_name));
    plan.data_mode = data_mode;
    plan.to_stdout = output_name == "-" || output_name.empty();
    plan.case_name = plan.to_stdout ? std::string("-") : case_file_name(output_name);
    plan.data_name = plan.to_stdout ? std::string("-") : data_file_name(output_name);
    plan.write_case = !(data_mode && plan.to_stdout);
    return plan;
}

// Both outputs exist before anything is written; each replaces its target
// only when the whole run has succeeded. False after the message.
bool open_outputs(const Output_Plan &plan, fileio::Output_File &case_out,
                  fileio::Output_File &data_out) {
    if (plan.to_stdout) {
        if (plan.write_case) case_out.open_stdout();
    } else if (!case_out.open(plan.case_name)) {
        message("Error: output case file %s couldn't be opened.\n", plan.case_name.c_str());
        return false;
    }
    if (!plan.data_mode) return true;
    if (plan.to_stdout) {
        data_out.open_stdout();
    } else if (!data_out.open(plan.data_name)) {
        message("Error: output data file %s couldn't be opened.\n", plan.data_name.c_str());
        return false;
    }
    return true;
}

// The mesh tables (beside the reader's tables, which are in memory
// already), the energy equation's note and the data taken over. False
// after the message.
bool prepare_mesh(Unstructured_Mesh &mesh, const Structured_Model &model, Data_Set *data) {
    const bool data_mode = data != nullptr;
    const std::int64_t needed =
        mesh_table_bytes(model.dimensions, model.ni, model.nj, model.nk, data_mode);
    if (needed < 0 || needed > available_memory() ||
        !allocate_mesh(mesh, model.dimensions, model.ni, model.nj, model.nk, data_mode)) {
        message("Error: couldn't allocate mesh memory.\n");
        return false;
    }
    if (!model.temperature_active) {
        bool conducting = false;
        for (int n = 0; n < 72; ++n)
            conducting = conducting || model.conducting[static_cast<std::size_t>(n)];
        if (conducting)
            message(
                " Temperature equation is not active (conducting walls are treated as walls).\n");
    }
    if (data_mode && !take_over_data(*data)) {
        message("Error: couldn't allocate mesh memory.\n");
        return false;
    }
    return true;
}

void announce(const char *what, const Output_Plan &plan, const std::string &name) {
    if (plan.to_stdout)
        message("Writing Trellon/VUX %s file ...\n", what);
    else
        message("Writing Trellon/VUX %s file %s ...\n", what, name.c_str());
}

// Builds the mesh, writes both outputs and replaces their targets. The case
// file is completed (flushed, synced and closed) but replaces its target
// only after the data file is completed too: when either cannot be
// finished, neither old file is replaced (the temporary files are removed
// when the outputs are destroyed).
int write_and_replace(const Output_Plan &plan, Unstructured_Mesh &mesh,
                      const Structured_Model &model, Data_Set *data, fileio::Output_File &case_out,
                      fileio::Output_File &data_out) {
    if (plan.write_case) announce("case", plan, plan.case_name);
    load_cells(mesh, model);
    build_mesh(mesh, plan.data_mode, data);
    if (plan.write_case && !write_case_sections(case_out, mesh, model)) {
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
    if (plan.write_case && !case_out.finish()) {
        report_write_error(case_out, "case file", plan.case_name);
        return 1;
    }
    if (plan.data_mode) {
        announce("data", plan, plan.data_name);
        if (!write_data_file(data_out, mesh, *data)) {
            message("Error: couldn't allocate mesh memory.\n");
            return 1;
        }
        if (!data_out.finish()) {
            report_write_error(data_out, "data file", plan.data_name);
            return 1;
        }
    }
    if (plan.write_case && !case_out.commit()) {
        report_write_error(case_out, "case file", plan.case_name);
        return 1;
    }
    if (plan.data_mode && !data_out.commit()) {
        report_write_error(data_out, "data file", plan.data_name);
        return 1;
    }
    return 0;
}

// The writer's steps (see write_unstructured_case), which may run out of
// memory anywhere: the outputs are then given up by their destructors.
int write_outputs(const Run_Options &options, const Structured_Model &model, Data_Set *data) {
    const Output_Plan plan = plan_outputs(options, data != nullptr);
    // An output name ending in ".dat" names the case file and the data file
    // alike: the data file would replace the case file just written.
    if (plan.data_mode && !plan.to_stdout && same_file(plan.case_name, plan.data_name)) {
        message("Error: output case file and data file are the same file %s.\n",
                plan.data_name.c_str());
        return 1;
    }
    fileio::Output_File case_out;
    fileio::Output_File data_out;
    if (!open_outputs(plan, case_out, data_out)) return 1;
    Unstructured_Mesh mesh;
    if (!prepare_mesh(mesh, model, data)) return 1;
    return write_and_replace(plan, mesh, model, data, case_out, data_out);
}

} // namespace

int write_unstructured_case(const Run_Options &options, const Structured_Model &model,
                            Data_Set *data) {
    try {
        return write_outputs(options, model, data);
    } catch (const std::bad_alloc &) {
        // The mesh, the text buffers and the temporary outputs are given
        // back by now: no old output is replaced.
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
}

} // namespace kv42vux4
