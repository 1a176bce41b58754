// Reading the version-4 data file.
#include "kv42vux4/data_file.h"

#include "kv42vux4/messages.h"

#include <new>

namespace kv42vux4 {

// Fills a data set with the solution arrays of a data file, one float vector per kept array, sized
// by the cell count of the case model. read_data_file allocates the set and turns a failed
// allocation into a status; read_data_sections then takes one section per turn of its loop, with
// the table solution_sections deciding which arrays are stored and which are read past. A failure
// ends the loop with its status, and what was read before stays in the set. take_over_data belongs
// after the reading, because it acts on the section flags; face_value looks up values in the
// filled set.
void Data_Set_Deleter::operator()(Data_Set *data) const {
    delete data;
}

namespace {

// A message line of pieces, cut to 70 characters.
void print_cut(std::string text) {
    if (text.size() > 70) text.resize(70);
    print_line(text);
}

// The general error: the section being read and its label.
int report_read_error(int status, std::int32_t identifier, const std::string &label) {
    // The status goes back unchanged, so a caller can report and return in one statement.
    print_line("ERROR OCCURRED READING DATA FILE");
    print_line("SECTION:    ID=" + right_aligned(identifier, 6));
    print_cut("         LABEL=" + std::string(trim_right(label)));
    return status;
}

// The arrays of one solution section, in the order they are read; data_array_count
// marks an array that is read and dropped.
struct Section_Arrays {
    std::int32_t identifier;
    // Null when nothing records that the section was present, as for 283.
    bool Data_Set::*flag;
    // Elements past count are zero-initialized, and 0 is the valid array data_252_1, so a loop
    // over them must stop at count.
    Data_Array arrays[5];
    int count;
};

// One past the last array index: it must be tested for before a Data_Array is used as an index.
constexpr Data_Array dropped = data_array_count;

const Section_Arrays solution_sections[] = {
    {252, &Data_Set::has_252, {data_252_1, dropped, data_252_3, data_252_4, data_252_5}, 5},
    {253, &Data_Set::has_253, {data_253_1, dropped, data_253_3}, 3},
    {254, &Data_Set::has_254, {data_254_1, dropped, data_254_3}, 3},
    {255, &Data_Set::has_255, {data_255_1, dropped, data_255_3}, 3},
    {256, &Data_Set::has_256, {dropped, data_256_2}, 2},
    {258, &Data_Set::has_258, {data_258_1}, 1},
    {259, &Data_Set::has_259, {data_259_1}, 1},
    {283, nullptr, {dropped, dropped, dropped}, 3},
};

// Reads the arrays of a solution section; the memory of an array is had when
// its section is first met.
int read_solution_section(Record_Reader &reader, const Section_Arrays &section, Data_Set &data) {
    // Set before anything is read, so a section that breaks off midway still counts as present.
    if (section.flag != nullptr) data.*section.flag = true;
    std::int32_t count = 0;
    // The count only has to be read past; the length of each array comes from data.cells.
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    for (int a = 0; a < section.count; ++a) {
        Data_Array target = section.arrays[a];
        if (target == dropped) {
            status = reader.read_statement(Layout::real_lines, {reals_dropped(data.cells)});
        } else {
            std::vector<float> &values = data.arrays[static_cast<std::size_t>(target)];
            // A grid of 4 x 3 x 2 has 24 cells and gets 25 elements, indices 0 to 24, all starting
            // at 0. A repeated section finds the vector filled and reads over the earlier values
            // without a new allocation.
            if (values.empty()) values.assign(static_cast<std::size_t>(data.cells) + 1, 0.0f);
            status = reader.read_statement(Layout::real_lines, {reals(values.data(), data.cells)});
        }
        if (status != status_done) return status;
    }
    return status_done;
}

// Section 202: the file type (its version is read and dropped).
int read_file_type(Record_Reader &reader, std::string &type) {
    std::int32_t count = 0;
    std::int32_t version = 0;
    int status = read_count_record(reader, count);
    // Each later statement runs only while the status is good, so the caller gets the first
    // failure.
    if (status == status_done)
        status = reader.read_statement(Layout::text_line, {texts(&type, 1, 20)});
    if (status == status_done)
        status = reader.read_statement(Layout::free_list, {integers(&version, 1)});
    return status;
}

// Section 9 or 212: NI, NJ, NK and a fourth integer.
int read_grid_size(Record_Reader &reader, std::int32_t (&size)[4]) {
    std::int32_t count = 0;
    int status = read_count_record(reader, count);
    if (status == status_done)
        status = reader.read_statement(Layout::integer_lines, {integers(size, 4)});
    return status;
}

} // namespace

int read_data_file(const std::string &name, Record_Reader &reader, const Structured_Model &model,
                   Data_Set_Pointer &data) {
    // The nothrow form reports a missing set as null; the vectors and strings filled later throw
    // instead, which is why the catch below is needed too.
    data.reset(new (std::nothrow) Data_Set);
    if (!data) {
        print_line("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.");
        return status_no_memory_for_data;
    }
    try {
        return read_data_sections(name, reader, model, *data);
    } catch (const std::bad_alloc &) {
        print_line("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.");
        return status_no_memory_for_data;
    }
}

int read_data_sections(const std::string &name, Record_Reader &reader,
                       const Structured_Model &model, Data_Set &data) {
    // Clears arrays and flags left from an earlier use. The cell count must be set after this,
    // which zeroes it, and before any section, since it sizes the arrays.
    data = Data_Set();
    data.cells = model.cell_count();
    std::int32_t identifier = 0;
    std::string label;

    bool found = false;
    int status = read_file_marker(reader, found);
    // No header has been read yet, so this reports ID 0 and an empty label.
    if (status != status_done) return report_read_error(status, identifier, label);
    if (!found) {
        print_cut("FILE MARKER " + padded("#!korvel.1", 16) + " NOT FOUND.");
        print_cut(name + " IS NOT A VALID CASE OR GRID FILE.");
        return status_end_of_file;
    }

    for (;;) {
        status = read_section_header(reader, identifier, label);
        if (status != status_done) {
            print_line("ERROR READING DATA FILE SECTION HEADER");
            return status;
        }
        // Stays null when the identifier is not in the table, which sends the section to the
        // skipping branch unless another branch claims it.
        const Section_Arrays *solution = nullptr;
        for (const Section_Arrays &section : solution_sections)
            if (section.identifier == identifier) solution = &section;

        // The one successful way out; no end marker is read after this header.
        if (identifier == -1) return status_done;
        if (identifier == 2) {
            status = read_messages(reader);
            if (status != status_done) return report_read_error(status, identifier, label);
            // Goes straight to the next header, past the end marker check at the bottom of the
            // loop.
            continue;
        }
        if (identifier == 202) {
            std::string type;
            status = read_file_type(reader, type);
            if (status != status_done) return report_read_error(status, identifier, label);
            if (trim_right(type) != "DATA") {
                print_line("FILE IS NOT A DATA FILE");
                return status_not_a_data_file;
            }
        } else if (identifier == 9 || identifier == 212) {
            std::int32_t size[4] = {};
            status = read_grid_size(reader, size);
            if (status != status_done) return report_read_error(status, identifier, label);
            // The arrays are sized and indexed by the model's grid, so values from another grid
            // would land on the wrong cells. The fourth integer is not compared.
            if (size[0] != model.ni || size[1] != model.nj || size[2] != model.nk) {
                print_line("GRID SIZE OF DATA FILE DOES NOT MATCH");
                return status_grid_mismatch;
            }
        } else if (solution != nullptr) {
            status = read_solution_section(reader, *solution, data);
            if (status != status_done) return report_read_error(status, identifier, label);
        } else {
            print_line("SKIPPING UNRECOGNIZED SECTION:    ID=" + right_aligned(identifier, 6));
            print_cut("                               LABEL=" + std::string(trim_right(label)));
            status = skip_section(reader);
            if (status != status_done) {
                print_line("ERROR OCCURED SKIPPING UNKNOWN SECTION");
                return status;
            }
            continue;
        }
        // A section without its end marker stops the read; it is reported
        // with the case reader's line, so that the failure is not silent.
        status = read_end_marker(reader);
        if (status != status_done) {
            print_line("END-OF-SECTION MARKER NOT FOUND.");
            return status;
        }
    }
}

float face_value(const Data_Set &data, int direction, int which, std::int64_t n) {
    static constexpr Data_Array first[3] = {data_253_3, data_254_3, data_255_3};
    static constexpr Data_Array second[3] = {data_252_3, data_252_4, data_252_5};
    // Must come before the lookup, as direction indexes tables of three. Direction 1 gives 254/3
    // when which is 0, and 252/4 for any other which.
    if (direction < 0 || direction > 2) return 0.0f;
    return data.value(which == 0 ? first[direction] : second[direction], n);
}

bool take_over_data(Data_Set &data) {
    if (!data.has_256) {
        try {
            // Same length as an array read from the file, so lookups by cell index work alike for
            // both.
            data.arrays[data_256_2].assign(static_cast<std::size_t>(data.cells) + 1, 300.0f);
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    // Section 258 alone decides. If 259 was absent, its column in the extended rows is still
    // written, with 0 from the empty array.
    data.extended = data.has_258;
    return true;
}

} // namespace kv42vux4
