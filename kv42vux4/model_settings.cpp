// The model settings section (206): 42 blocks read in order; only the
// temperature-active flag, the conducting flags, the pressure flags and the
// fluid zone numbers are kept.
#include "kv42vux4/model_settings.h"

#include <algorithm>

#include "kv42vux4/case_statuses.h"
#include "kv42vux4/messages.h"

namespace kv42vux4 {

namespace {

// Caps the stored part of a per-zone list. Values past the cap are still read, so the reader stays
// in step with the section.
constexpr std::int64_t max_kept_zone_values = 132;

// Reads the blocks of the section one after the other; the first failure
// is kept and every later read is skipped.
class Block_Reader {
  public:
    Block_Reader(Record_Reader &reader) : reader_(reader), formatted_(reader.form() == formatted) {}

    bool formatted_form() const { return formatted_; }
    int status() const { return status_; }
    bool ok() const { return status_ == status_done; }

    // Formatted reads of dropped values.
    void I(std::int64_t n) { read(Layout::integer_lines, {integers_dropped(clamp(n))}); }
    void R(std::int64_t n) { read(Layout::real_lines, {reals_dropped(clamp(n))}); }
    void L(std::int64_t n) { read(Layout::logical_lines, {logicals_dropped(clamp(n))}); }
    void A(std::int64_t n, std::int64_t width) {
        read(Layout::text_line,
             {texts_dropped(clamp(n),
                            static_cast<int>(std::min<std::int64_t>(clamp(width), 1 << 16)))});
    }
    // Unformatted: whole records, nothing kept.
    void records(int n) {
        // With no targets, the unformatted read skips the whole payload as left over, so the
        // layout passed here has no effect.
        for (int i = 0; i < n && ok(); ++i)
            read(Layout::integer_lines, {});
    }
    // A block: its formatted reads, or its unformatted record count.
    template <class Reads> void block(int record_count, Reads formatted_reads) {
        if (!ok()) return;
        if (formatted_)
            formatted_reads();
        else
            records(record_count);
    }
    // Each call is one statement: formatted, it starts on a fresh line and takes that line even
    // when the count is 0; unformatted, it takes exactly one record. Splitting or merging calls
    // therefore shifts every later read.
    void read(Layout layout, const std::vector<Value_Target> &targets) {
        if (ok()) status_ = reader_.read_statement(layout, targets);
    }

    // Zone and header counts can be negative; as 0 they add no values to a statement.
    static std::int64_t clamp(std::int64_t n) { return n < 0 ? 0 : n; }

  private:
    Record_Reader &reader_;
    bool formatted_;
    int status_ = status_done;
};

} // namespace

// The list is packed: its values belong to the keys in use, in ascending order, not to key
// numbers. With keys 2, 5 and 7 in use, the list {1, 0, 1} sets table[2] to 1, table[5] to 0 and
// table[7] to 1. Entries of unused keys, and of keys past the end of the list, keep their old
// values.
void pick_zone_values(const Structured_Model &model, const std::vector<std::int32_t> &list,
                      int key_limit, std::uint8_t *table) {
    // The table is indexed by the key itself, so it needs flagged_key_count entries, with entry 0
    // left alone.
    const int last = std::min(key_limit, flagged_key_count - 1);
    std::size_t next = 0;
    for (int k = 1; k <= last && next < list.size(); ++k)
        if (model.zone_in_use[static_cast<std::size_t>(k)]) table[k] = list[next++] != 0;
}

namespace {

// The counts that size the blocks: the six header counts of block 1, capped
// as the blocks use them, the zone count G of section 205 and the cell
// count C.
struct Block_Counts {
    std::int64_t G = 0, C = 0;
    std::int64_t kept = 0; // zone values kept of a per-zone list: min(G, 132)
    std::int64_t N1 = 0, N2 = 0, N3 = 0, N4 = 0, N6 = 0;
    int N5 = 0;
    std::int64_t GN2 = 0; // G * N2
};

// Block 1: the header counts.
bool read_header_counts(Block_Reader &b, const Structured_Model &model, Block_Counts &n) {
    n.G = Block_Reader::clamp(model.settings_zone_count);
    n.C = model.cell_count();
    n.kept = std::min(n.G, max_kept_zone_values);
    std::int32_t h[6] = {};
    b.read(Layout::integer_lines, {integers(h, 6)});
    if (!b.ok()) return false;
    n.N1 = Block_Reader::clamp(std::min(h[0], 16));
    n.N2 = Block_Reader::clamp(std::min(h[1], 51));
    n.N3 = Block_Reader::clamp(h[2]);
    n.N4 = Block_Reader::clamp(std::min(h[3], 50));
    n.N5 = static_cast<int>(Block_Reader::clamp(std::min(h[4], 132)));
    n.N6 = Block_Reader::clamp(std::min(h[5], 43));
    n.GN2 = n.G * n.N2;
    return true;
}

// Block 4: the pressure flags, one per zone in use.
void read_pressure_flags(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    const bool fmt = b.formatted_form();
    std::vector<std::int32_t> list(static_cast<std::size_t>(n.kept));
    b.read(Layout::integer_lines, {integers_kept(list.data(), fmt ? n.G + 1 : n.G, n.kept)});
    if (fmt) b.R(n.GN2);
    if (b.ok()) pick_zone_values(model, list, n.N5, model.pressure.data());
}

void read_blocks_2_to_12(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    const std::int64_t G = n.G, GN2 = n.GN2;
    b.block(1, [&] { b.R(n.N6), b.A(n.N6, n.N1), b.I(2), b.R(2); }); // 2
    b.block(2, [&] { b.I(6), b.R(4); });                             // 3
    read_pressure_flags(b, model, n);                                // 4
    for (int block = 5; block <= 7; ++block)
        b.block(2, [&] { b.I(3), b.R(4), b.I(G), b.R(GN2); });  // 5-7
    b.block(3, [&] { b.R(51 * G), b.R(51 * G), b.R(51 * G); }); // 8
    b.block(1, [&] { b.I(2), b.R(1); });                        // 9
    b.block(1, [&] { b.I(2), b.R(2); });                        // 10
    b.block(1, [&] { b.I(4), b.R(5); });                        // 11
    b.block(1, [&] { b.L(2); });                                // 12
}

// Block 13: the temperature-active flag.
void read_temperature_flag(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    std::int32_t first[1] = {0};
    b.read(Layout::integer_lines, {integers_kept(first, 3, 1)});
    if (b.formatted_form())
        b.R(5), b.I(n.G), b.R(n.GN2);
    else
        b.records(1);
    if (b.ok()) model.temperature_active = first[0] != 0;
}

void read_blocks_14_to_17(Block_Reader &b, const Block_Counts &n) {
    const std::int64_t G = n.G;
    b.block(3, [&] { b.I(2), b.R(4), b.R(n.GN2); });     // 14
    b.block(2, [&] { b.I(5), b.R(2), b.I(G), b.R(G); }); // 15
    b.block(2, [&] { b.R(2), b.I(5), b.R(4); });         // 16
    b.block(1, [&] { b.I(1 + G); });                     // 17
}

// Block 18: whether conducting walls are present, and the conducting flags
// of the zones in use (key k sets the flag of zone number k - 1).
void read_conducting_walls(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    std::int32_t present = 0;
    std::vector<std::int32_t> list(static_cast<std::size_t>(n.kept));
    b.read(Layout::integer_lines, {integers(&present, 1), integers_kept(list.data(), n.G, n.kept)});
    if (b.formatted_form())
        b.R(n.G), b.R(n.G), b.R(n.G + 72 * n.N4), b.I(72), b.R(1);
    else
        b.records(3);
    if (!b.ok()) return;
    model.conducting_walls_present = present != 0;
    std::uint8_t by_key[flagged_key_count] = {};
    for (int k = 1; k < flagged_key_count; ++k)
        by_key[k] = model.conducting[static_cast<std::size_t>(k - 1)];
    pick_zone_values(model, list, n.N5, by_key);
    for (int k = 1; k < flagged_key_count; ++k)
        model.conducting[static_cast<std::size_t>(k - 1)] = by_key[k];
}

void read_blocks_19_to_37(Block_Reader &b, const Block_Counts &n) {
    const std::int64_t G = n.G, N2 = n.N2, N4 = n.N4;
    b.block(3, [&] { b.I(1), b.I(G), b.R(G); });                                          // 19
    b.block(3, [&] { b.I(1), b.R(G), b.R(G), b.I(G); });                                  // 20
    b.block(1, [&] { b.I(2 + G), b.R(1 + N4), b.I(2), b.R(4); });                         // 21
    b.block(2, [&] { b.I(1), b.A(20, 80), b.R(N2 > 1 ? 120 * (N2 - 1) : 0), b.I(120); }); // 22
    b.block(1, [&] { b.I(1), b.R(2); });                                                  // 23
    b.block(1, [&] { b.L(9); });                                                          // 24
    b.block(2, [&] { b.I(1), b.R(4); });                                                  // 25
    b.block(1, [&] { b.I(1), b.R(144); });                                                // 26
    b.block(1, [&] { b.R(3); });                                                          // 27
    for (int block = 28; block <= 29; ++block)
        b.block(4, [&] { b.I(4), b.R(50), b.R(50), b.R(50); }); // 28-29
    b.block(1, [&] { b.I(1), b.R(2); });                        // 30
    b.block(1, [&] { b.I(18), b.R(2); });                       // 31
    b.block(1, [&] { b.I(3), b.R(1); });                        // 32
    b.block(1, [&] { b.I(1), b.R(2); });                        // 33
    b.block(1, [&] { b.I(4); });                                // 34
    b.block(1, [&] { b.I(5); });                                // 35
    b.block(1, [&] { b.R(3); });                                // 36
    b.block(1, [&] { b.I(1), b.R(2); });                        // 37
}

// Block 38: the fluid zone number of every cell. A fluid zone number gives
// the key 132 + number; numbers beyond the key space (or below 0) are
// rejected and cleared. Returns status_bad_fluid_zone (after its message)
// for those, else status_done.
int read_fluid_zones(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    if (!b.ok()) return status_done;
    std::int32_t *fluid = model.fluid_zone_number.data();
    if (b.formatted_form()) {
        b.I(1), b.R(252);
        b.read(Layout::integer_lines, {integers(fluid, n.C)});
    } else {
        b.read(Layout::integer_lines,
               {integers_dropped(1), reals_dropped(252), integers(fluid, n.C)});
    }
    if (!b.ok()) return status_done;
    std::int32_t bad = 0;
    bool found = false;
    for (std::int64_t c = 0; c < n.C; ++c) {
        std::int32_t &f = fluid[c];
        if (f >= 0 && f <= max_fluid_zone_number) continue;
        if (!found) bad = f;
        found = true;
        f = 0;
    }
    if (!found) return status_done;
    print_line("ERROR: FLUID ZONE NUMBER " + right_aligned(bad, 3) + " OUT OF RANGE (0 TO " +
               right_aligned(max_fluid_zone_number, 3) + ").");
    return status_bad_fluid_zone;
}

// Block 39: in the formatted form the cell-type codes after its first
// integer (section 11 overwrites them, nothing else uses them).
void read_cell_types(Block_Reader &b, Structured_Model &model, const Block_Counts &n) {
    if (!b.formatted_form()) return b.records(1);
    if (b.ok())
        b.read(Layout::integer_lines, {integers_dropped(1), integers(model.cell_type.data(), n.C),
                                       integers_dropped(8 + 600)});
}

void read_blocks_40_to_42(Block_Reader &b, const Block_Counts &n) {
    const std::int64_t G = n.G;
    b.block(1, [&] { b.I(72), b.R(20); });                       // 40
    b.block(2, [&] { b.I(3), b.R(101), b.I(100 + G), b.I(G); }); // 41
    b.block(3, [&] { b.I(103), b.I(16), b.I(n.N3); });           // 42
}

} // namespace

int read_model_settings(Record_Reader &reader, Structured_Model &model) {
    if (!model.allocated) return status_grid_missing;
    Block_Reader b(reader);
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;

    Block_Counts n;
    if (!read_header_counts(b, model, n)) return b.status();
    read_blocks_2_to_12(b, model, n);
    read_temperature_flag(b, model, n);
    read_blocks_14_to_17(b, n);
    read_conducting_walls(b, model, n);
    read_blocks_19_to_37(b, n);
    status = read_fluid_zones(b, model, n);
    if (status != status_done) return status;
    read_cell_types(b, model, n);
    read_blocks_40_to_42(b, n);
    return b.status();
}

} // namespace kv42vux4
