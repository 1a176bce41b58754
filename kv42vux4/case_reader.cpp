// Reading a version-4 case file or grid file: the marker, then sections
// until the end-of-file section.
#include "kv42vux4/case_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kv42vux4/cell_zones.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/model_settings.h"

namespace kv42vux4 {

namespace {

// Width of the file type field. The type is stored with its trailing blanks, so
// read_file_information compares it with words padded to this same width.
constexpr int file_type_length = 20;

// Bytes of the per-cell tables for one cell: X, Y, Z, zone, fluid zone
// number, cell-type code and zone number.
constexpr std::int64_t bytes_per_cell = 7 * 4;

// The memory of the whole conversion of a grid: the reader's per-cell
// tables and the writer's mesh tables (without the data file's), or -1 when
// the grid is too large to be numbered.
std::int64_t conversion_bytes(const Structured_Model &model, std::int64_t cells) {
    // Dividing the limit instead of multiplying the cells keeps this test itself from overflowing.
    // Each of the two terms is held to half of INT64_MAX, so the sum returned below cannot
    // overflow either. For 100 cells the first term is 101 * 28 = 2828 bytes; the extra cell
    // matches the cells + 1 entries that allocate_cell_tables gives each table.
    if (cells + 1 > INT64_MAX / 2 / bytes_per_cell) return -1;
    std::int64_t mesh = mesh_table_bytes(model.dimensions, model.ni, model.nj, model.nk, false);
    if (mesh < 0 || mesh > INT64_MAX / 2) return -1;
    return (cells + 1) * bytes_per_cell + mesh;
}

// While the type is still all blanks, as read_case_file sets it at the start, one blank stands in
// for the word in the messages.
std::string type_word(const Structured_Model &model) {
    std::string word(trim_right(model.file_type));
    return word.empty() ? std::string(" ") : word;
}

// Sections that fill the per-cell tables need the grid size first.
bool needs_grid(std::int32_t id) {
    // read_case_file asks this before it reads the body: the readers take pointers into the
    // tables, which have no entries until section 6 has allocated them.
    return id == 8 || id == 9 || id == 10 || id == 11 || id == 206;
}

int read_title(Record_Reader &reader, Structured_Model &model) {
    // The count is not used here, but its record has to be consumed to reach the text line behind
    // it.
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    std::string text;
    status = reader.read_statement(Layout::text_line, {texts(&text, 1, 80)});
    if (status != status_done) return status;
    // The statement reads a field of 80 characters, of which the model keeps and prints the first
    // 64.
    model.title = text.substr(0, 64);
    print_line("TITLE:  " + model.title);
    return status_done;
}

// All values are checked in locals first, so a refused section leaves the model's earlier grid
// untouched. The numbers returned on refusal differ by cause, except that 7 covers both node count
// checks; print_error_lines later shows them as IOSTAT.
int read_grid_size(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    std::int32_t v[6] = {};
    status = reader.read_statement(Layout::integer_lines, {integers(v, 6)});
    if (status != status_done) return status;
    const std::int32_t grid_type = v[0], system = v[1], dimensions = v[2];
    if (grid_type > 2) {
        print_line("INVALID GRID TYPE (" + right_aligned(grid_type, 3) + ") IN FILE.");
        return 2;
    }
    if (dimensions != 2 && dimensions != 3) {
        print_line("INVALID NUMBER OF PHYSICAL DIMENSIONS (" + right_aligned(dimensions, 3) +
                   ") IN FILE.");
        print_line("ONLY 2 AND 3 ARE VALID.");
        return 3;
    }
    if (system == 2 && dimensions == 3) {
        print_line("AXISYMMETRIC DOMAIN ONLY VALID IN 2D.");
        return 4;
    }
    if (system != 1 && system != 2 && system != 3) {
        print_line("UNRECOGNIZED COORDINATE SYSTEM TYPE (" + right_aligned(system, 3) +
                   ") IN FILE.");
        return 5;
    }
    static const char letters[3] = {'I', 'J', 'K'};
    // Only the directions in use are checked. In 2D the third count may hold anything, since nk is
    // then set to 1 without it.
    for (int d = 0; d < dimensions; ++d) {
        if (v[3 + d] > max_grid_nodes) {
            print_line(std::string("MORE GRID NODES IN ") + letters[d] + "-DIRECTION (" +
                       right_aligned(v[3 + d], 5) + ") THAN AVAILABLE STORAGE (" +
                       right_aligned(max_grid_nodes, 5) + ").");
            return 7;
        }
    }
    // A count below 1 leaves no grid at all (and a negative one would make
    // the cell count meaningless); it is checked after the storage checks so
    // that those keep their order over the directions.
    for (int d = 0; d < dimensions; ++d) {
        if (v[3 + d] < 1) {
            print_line(std::string("INVALID NUMBER OF GRID NODES IN ") + letters[d] +
                       "-DIRECTION (" + right_aligned(v[3 + d], 5) + ") IN FILE.");
            return 7;
        }
    }
    model.grid_type = grid_type;
    model.coordinate_system = system;
    model.dimensions = dimensions;
    model.node_count = {v[3], v[4], v[5]};
    model.ni = v[3] + 1;
    model.nj = v[4] + 1;
    model.nk = dimensions == 2 ? 1 : v[5] + 1;
    // The summary has to come before the allocation, which sets ni, nj and nk to 0 when it fails.
    print_grid_summary(model);
    if (!allocate_cell_tables(model)) {
        print_line("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.");
        return status_no_memory;
    }
    return status_done;
}

int read_grid_lines(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    std::vector<Value_Target> targets;
    // All directions form one statement, unlike the curvilinear grid with its statement per
    // coordinate. The counts fit the lines because read_grid_size limits them to max_grid_nodes,
    // the length allocate_cell_tables gives each line.
    for (int d = 0; d < model.dimensions; ++d)
        targets.push_back(reals(model.grid_lines[static_cast<std::size_t>(d)].data(),
                                model.node_count[static_cast<std::size_t>(d)]));
    status = reader.read_statement(Layout::real_lines, targets);
    if (status != status_done) return status;
    // The section that delivered the coordinates decides the grid type, replacing the value from
    // section 6. It is set only once the lines are read whole.
    model.grid_type = 1;
    GRDCPY(model);
    return status_done;
}

// One coordinate of the nodes i = 2..NI, j = 2..NJ, k = 2..NK (i fastest).
Value_Target node_target(Structured_Model &model, std::vector<float> &coordinate) {
    const bool three = model.dimensions == 3;
    // The file holds node values without gaps, while the table also has entries at i = 1 and j = 1
    // (and k = 1 in 3D) that must be stepped over. With ni = 4 and nj = 3 in 2D, 6 values are read
    // in 2 rows of 3; the stride of 4 then skips the i = 1 entry between the rows.
    const std::int64_t start = model.index(2, 2, three ? 2 : 1);
    const std::int64_t row = model.ni - 1, rows = model.nj - 1, planes = three ? model.nk - 1 : 1;
    Value_Target t = reals(coordinate.data() + start, row * rows * planes);
    t.row_length = row;
    t.row_stride = model.ni;
    t.plane_rows = rows;
    t.plane_stride = static_cast<std::int64_t>(model.ni) * model.nj;
    return t;
}

int read_curvilinear_grid(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    status = reader.read_statement(Layout::real_lines, {node_target(model, model.x)});
    if (status != status_done) return status;
    status = reader.read_statement(Layout::real_lines, {node_target(model, model.y)});
    if (status != status_done) return status;
    if (model.dimensions == 3) {
        status = reader.read_statement(Layout::real_lines, {node_target(model, model.z)});
        if (status != status_done) return status;
    } else {
        // A 2D section ends after Y, so no statement is read for Z and the plane is put at 0.
        std::fill(model.z.begin(), model.z.end(), 0.0f);
    }
    model.grid_type = 2;
    return status_done;
}

int read_cell_keys(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    status = reader.read_statement(Layout::cell_lines,
                                   {integers(model.zone.data(), model.cell_count())});
    if (status != status_done) return status;
    // Keys outside the key space have no zone; they are reported and the
    // cells kept out of every zone (key 1).
    int result = status_done;
    for (std::int32_t &key : model.zone) {
        if (key >= 0 && key < key_count) continue;
        // Only the first bad key is printed, and before it is overwritten, but the loop goes on so
        // that no bad key remains in the table. Keys -1 and -2 give one line, for -1, and both
        // cells end with key 1. The status returned then stops the reading of the file.
        if (result == status_done)
            print_line("INVALID ZONE KEY (" + right_aligned(key, 3) + ") IN FILE.");
        key = 1;
        result = status_bad_zone_key;
    }
    return result;
}

int read_cell_types(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    status = reader.read_statement(Layout::cell_lines,
                                   {integers(model.cell_type.data(), model.cell_count())});
    if (status != status_done) return status;
    status = reader.read_statement(Layout::cell_lines,
                                   {integers(model.zone_number.data(), model.cell_count())});
    if (status != status_done) return status;
    // The zones are assigned only after both tables have been read whole; a failure in either
    // statement returns before this.
    return assign_cell_zones(model);
}

int read_file_information(const std::string &name, Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    std::string type;
    status = reader.read_statement(Layout::text_line, {texts(&type, 1, file_type_length)});
    if (status != status_done) return status;
    // Stored before the version is read, so that a failure there is already reported with the type
    // of the file.
    model.file_type = type;
    std::int32_t version = 0;
    status = reader.read_statement(Layout::free_list, {integers(&version, 1)});
    if (status != status_done) return status;
    const std::string word = type_word(model);
    if (model.file_type != padded("CASE", file_type_length) &&
        model.file_type != padded("GRID", file_type_length)) {
        print_line("THIS IS A " + word + " FILE, NOT A CASE OR GRID FILE.");
        // Any status other than status_done ends the loop of read_case_file, so no further section
        // of a file of another type is read.
        return status_end_of_file;
    }
    print_line(("READING " + word + " FILE: " + name).substr(0, 80));
    return status_done;
}

int read_zone_list(Record_Reader &reader, Structured_Model &model) {
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    std::int32_t n = 0;
    status = reader.read_statement(Layout::integer_lines, {integers(&n, 1)});
    if (status != status_done) return status;
    // The clamp keeps the subscript k of the loop below under flagged_key_count. Raising a
    // negative count to 0 keeps the size of flags from wrapping to a huge unsigned value.
    if (n > flagged_key_count - 1) n = flagged_key_count - 1;
    if (n < 0) n = 0;
    // These values are not kept, but they stand before the flags and must be read past.
    status = reader.read_statement(Layout::logical_lines, {logicals_dropped(3)});
    if (status != status_done) return status;
    std::vector<std::int32_t> flags(static_cast<std::size_t>(n));
    std::int32_t zones = 0;
    // The number of zones follows the last flag within the same statement; with n = 0 it is the
    // only value read.
    status = reader.read_statement(Layout::integer_lines,
                                   {integers(flags.data(), n), integers(&zones, 1)});
    if (status != status_done) return status;
    // Flag k - 1 of the list belongs to key k: the flags 1, 0, 1 mark keys 1 and 3 as in use and
    // key 2 as not. Key 0 and the keys above n keep what they had.
    for (std::int32_t k = 1; k <= n; ++k)
        model.zone_in_use[static_cast<std::size_t>(k)] =
            flags[static_cast<std::size_t>(k - 1)] != 0;
    model.settings_zone_count = zones;
    return reader.read_statement(Layout::real_lines, {reals_dropped(4)});
}

// The body of a section whose header has just been read, by its
// identifier. ends_with_marker is cleared for the sections whose reader
// consumes their end marker itself.
int read_section_body(const std::string &name, std::int32_t id, Record_Reader &reader,
                      Structured_Model &model, bool &ends_with_marker) {
    switch (id) {
    case 1:
        return read_title(reader, model);
    case 2:
        ends_with_marker = false;
        return read_messages(reader);
    case 6:
        return read_grid_size(reader, model);
    case 8:
    case 9: {
        // Coordinates count only when the section was read whole: the nodes
        // of a section cut short would lie at the origin.
        model.coordinates_read = false;
        // The flag was cleared first, so it also stays false when memory runs out inside the
        // reader and the assignment below is never reached.
        const int status =
            id == 8 ? read_grid_lines(reader, model) : read_curvilinear_grid(reader, model);
        model.coordinates_read = status == status_done;
        return status;
    }
    case 10:
        return read_cell_keys(reader, model);
    case 11:
        return read_cell_types(reader, model);
    case 202:
        return read_file_information(name, reader, model);
    case 205:
        return read_zone_list(reader, model);
    case 206:
        return read_model_settings(reader, model);
    // An identifier not listed here is no error: its section is passed over and reading goes on
    // with the next header.
    default:
        ends_with_marker = false;
        return skip_section(reader);
    }
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity. The
// grid lines are not released here.
void release_cell_tables(Structured_Model &model) {
    for (std::vector<float> *v : {&model.x, &model.y, &model.z})
        std::vector<float>().swap(*v);
    for (std::vector<std::int32_t> *v :
         {&model.zone, &model.fluid_zone_number, &model.cell_type, &model.zone_number})
        std::vector<std::int32_t>().swap(*v);
}

// Memory ran out while a section was read: the tables are given back and
// the grid is dropped, as when its tables could not be had at all.
int report_no_memory(Structured_Model &model) {
    // The tables go first, so that building the message below has memory to work with.
    release_cell_tables(model);
    model.allocated = false;
    model.coordinates_read = false;
    model.ni = model.nj = model.nk = 0;
    print_line("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.");
    return status_no_memory;
}

// id and label belong to the last section whose header was read whole, or are 0 and empty when
// there was none.
void print_error_lines(const Structured_Model &model, int status, std::int32_t id,
                       const std::string &label) {
    print_line("ERROR READING " + type_word(model) + " FILE (IOSTAT = " + right_aligned(status, 6) +
               ").");
    print_line("SECTION ID=" + right_aligned(id, 6) + ", LABEL=\"" +
               std::string(trim_right(label)) + "\"");
    print_line("ABORTING READ.");
}

} // namespace

bool allocate_cell_tables(Structured_Model &model) {
    // Cleared before anything can fail, and set again only after the last table is filled, so a
    // false return never leaves the model marked as allocated.
    model.allocated = false;
    // New tables hold no node coordinates, whatever was read before.
    model.coordinates_read = false;
    const std::int64_t cells = model.cell_count();
    // The old tables are given back before new ones are requested, so a repeated section 6 does
    // not need room for both sets. The cell count is taken from the sizes, not from the tables.
    release_cell_tables(model);
    // The memory of the whole conversion is tested, not just that of these tables, so a grid the
    // writer could not hold is refused before its sections are read. A negative cell count is
    // treated like one too large.
    const std::int64_t needed = cells < 0 ? -1 : conversion_bytes(model, cells);
    if (needed < 0 || needed > available_memory()) {
        model.ni = model.nj = model.nk = 0;
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(cells + 1);
    try {
        // Each line gets the full max_grid_nodes whatever the grid size, which is why the
        // conversion's estimate does not grow with it.
        for (auto &line : model.grid_lines)
            line.assign(max_grid_nodes, 0.0f);
        model.x.assign(n, 0.0f);
        model.y.assign(n, 0.0f);
        model.z.assign(n, 0.0f);
        model.zone.assign(n, key_fluid);
        model.fluid_zone_number.assign(n, 0);
        model.cell_type.assign(n, 0);
        model.zone_number.assign(n, 0);
    } catch (const std::bad_alloc &) {
        // Some tables may already be filled when one fails; they are released so that the caller
        // finds all of them empty.
        release_cell_tables(model);
        model.ni = model.nj = model.nk = 0;
        return false;
    }
    model.allocated = true;
    return true;
}

void print_grid_summary(const Structured_Model &model) {
    std::string line = "GRID:  " + std::to_string(model.ni) + " X " + std::to_string(model.nj) +
                       " X " + std::to_string(model.nk) + " CELLS (" +
                       std::to_string(model.cell_count()) + " TOTAL)";
    print_line(line.substr(0, 64));
}

void GRDCPY(Structured_Model &model) {
    if (!model.allocated) return;
    const auto &xn = model.grid_lines[0], &yn = model.grid_lines[1], &zn = model.grid_lines[2];
    // Looks up node n of a line, counted from 1, and gives 0 outside the line. The node at i = 2
    // takes n = 1, which is v[0].
    auto line = [](const std::vector<float> &v, int n) {
        return n >= 1 && static_cast<std::size_t>(n) <= v.size()
                   ? v[static_cast<std::size_t>(n - 1)]
                   : 0.0f;
    };
    // This branch comes before the look at the coordinate system: in 2D the lines are copied as
    // they are for every system, and only 3D grids are turned from angle and radius into X and Y.
    if (model.dimensions == 2) {
        for (int j = 2; j <= model.nj; ++j)
            for (int i = 2; i <= model.ni; ++i) {
                const std::size_t c = static_cast<std::size_t>(model.index(i, j, 1));
                model.x[c] = line(xn, i - 1);
                model.y[c] = line(yn, j - 1);
                model.z[c] = 0.0f;
            }
        return;
    }
    // read_grid_size lets only systems 1 and 3 through in 3D, so this guards a model filled in
    // another way. The node tables are left as they were.
    if (model.coordinate_system != 1 && model.coordinate_system != 3) {
        print_line("UNRECOGNIZED GRID TYPE IN ROUTINE GRDCPY.");
        return;
    }
    const bool cylindrical = model.coordinate_system == 3;
    // The cosine and sine of every angle (grid line along i), taken once per
    // line in double precision and rounded to the nearest single value; the
    // products with the radius are then made in single precision. The
    // single-precision library routines may miss the nearest value by one
    // unit, and would make the node coordinates written depend on the C
    // library.
    std::vector<float> cosines, sines;
    if (cylindrical) {
        // Sized ni + 1 so that i can be the subscript directly; entries 0 and 1 stay unused. The
        // max keeps a negative ni from becoming a huge size.
        cosines.resize(static_cast<std::size_t>(std::max(model.ni, 0)) + 1);
        sines.resize(cosines.size());
        for (int i = 2; i <= model.ni; ++i) {
            const double a = static_cast<double>(line(xn, i - 1));
            cosines[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(a));
            sines[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(a));
        }
    }
    for (int k = 2; k <= model.nk; ++k)
        for (int j = 2; j <= model.nj; ++j)
            for (int i = 2; i <= model.ni; ++i) {
                const std::size_t c = static_cast<std::size_t>(model.index(i, j, k));
                const float a = line(xn, i - 1), r = line(yn, j - 1);
                if (cylindrical) {
                    model.x[c] = cosines[static_cast<std::size_t>(i)] * r;
                    model.y[c] = sines[static_cast<std::size_t>(i)] * r;
                } else {
                    model.x[c] = a;
                    model.y[c] = r;
                }
                model.z[c] = line(zn, k - 1);
            }
}

int read_case_file(const std::string &name, Record_Reader &reader, Structured_Model &model) {
    reset_zone_tables(model);
    model.file_type.assign(file_type_length, ' ');

    std::int32_t id = 0;
    std::string label;
    bool found = false;
    int status = read_file_marker(reader, found);
    // A file without the marker is refused here with its own two messages. If reading the marker
    // itself failed, the loop is skipped and the general error lines are printed.
    if (status == status_done && !found) {
        print_line("FILE MARKER " + padded("#!korvel.1", 16) + " NOT FOUND.");
        print_line(name + " IS NOT A VALID CASE OR GRID FILE.");
        return status_end_of_file;
    }

    while (status == status_done) {
        // The header is read into separate variables so that, when it fails, id and label still
        // name the section before it. A failure right after section 6 is thus reported with ID 6.
        std::int32_t next_id = 0;
        std::string next_label;
        status = read_section_header(reader, next_id, next_label);
        if (status != status_done) break;
        id = next_id;
        label = next_label;
        // Leaving with status_done is the one way to success; any other exit from the loop carries
        // a failure status.
        if (id == -1) break;

        if (needs_grid(id) && !model.allocated) {
            print_line("SECTION " + right_aligned(id, 3) +
                       " NEEDS THE GRID SIZE: SECTION 6 MUST COME FIRST.");
            status = status_grid_missing;
            break;
        }
        bool ends_with_marker = true;
        // One handler covers the tables, strings and lists of all section readers, so they need no
        // handling of their own for memory.
        try {
            status = read_section_body(name, id, reader, model, ends_with_marker);
        } catch (const std::bad_alloc &) {
            status = report_no_memory(model);
        }
        // On failure, continue leads to the loop test, which ends the loop. After a section that
        // consumed its own end marker it leads to the next header, since reading a second marker
        // would take lines of the following section.
        if (status != status_done || !ends_with_marker) continue;
        status = read_end_marker(reader);
        if (status == status_marker_missing) print_line("END-OF-SECTION MARKER NOT FOUND.");
    }

    if (status == status_done) {
        print_line(type_word(model) + " FILE READ.");
        return status_done;
    }
    print_error_lines(model, status, id, label);
    return status;
}

} // namespace kv42vux4
