// The model settings section (206): 42 blocks read in order; only the
// temperature-active flag, the conducting flags, the pressure flags and the
// fluid zone numbers are kept.
#include "kv42vux4/model_settings.h"

#include <algorithm>

#include "kv42vux4/case_reader.h"
#include "kv42vux4/messages.h"

namespace kv42vux4 {

namespace {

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
    void read(Layout layout, const std::vector<Value_Target> &targets) {
        if (ok()) status_ = reader_.read_statement(layout, targets);
    }

    static std::int64_t clamp(std::int64_t n) { return n < 0 ? 0 : n; }

  private:
    Record_Reader &reader_;
    bool formatted_;
    int status_ = status_done;
};

} // namespace

void pick_zone_values(const Structured_Model &model, const std::vector<std::int32_t> &list,
                      int key_limit, std::uint8_t *table) {
    const int last = std::min(key_limit, flagged_key_count - 1);
    std::size_t next = 0;
    for (int k = 1; k <= last && next < list.size(); ++k)
        if (model.zone_in_use[static_cast<std::size_t>(k)]) table[k] = list[next++] != 0;
}

int read_model_settings(Record_Reader &reader, Structured_Model &model) {
    if (!model.allocated) return status_grid_missing;
    Block_Reader b(reader);
    std::int32_t count;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;

    const std::int64_t G = Block_Reader::clamp(model.settings_zone_count);
    const std::int64_t C = model.cell_count();
    const std::int64_t kept = std::min(G, max_kept_zone_values);
    const bool fmt = b.formatted_form();

    // Block 1: the header counts.
    std::int32_t h[6] = {};
    b.read(Layout::integer_lines, {integers(h, 6)});
    if (!b.ok()) return b.status();
    const std::int64_t N1 = Block_Reader::clamp(std::min(h[0], 16));
    const std::int64_t N2 = Block_Reader::clamp(std::min(h[1], 51));
    const std::int64_t N3 = Block_Reader::clamp(h[2]);
    const std::int64_t N4 = Block_Reader::clamp(std::min(h[3], 50));
    const int N5 = static_cast<int>(Block_Reader::clamp(std::min(h[4], 132)));
    const std::int64_t N6 = Block_Reader::clamp(std::min(h[5], 43));
    const std::int64_t GN2 = G * N2;

    b.block(1, [&] { b.R(N6), b.A(N6, N1), b.I(2), b.R(2); }); // 2
    b.block(2, [&] { b.I(6), b.R(4); });                       // 3
    {                                                          // 4: pressure flags
        std::vector<std::int32_t> list(static_cast<std::size_t>(kept));
        b.read(Layout::integer_lines, {integers_kept(list.data(), fmt ? G + 1 : G, kept)});
        if (fmt) b.R(GN2);
        if (b.ok()) pick_zone_values(model, list, N5, model.pressure.data());
    }
    for (int block = 5; block <= 7; ++block)
        b.block(2, [&] { b.I(3), b.R(4), b.I(G), b.R(GN2); });  // 5-7
    b.block(3, [&] { b.R(51 * G), b.R(51 * G), b.R(51 * G); }); // 8
    b.block(1, [&] { b.I(2), b.R(1); });                        // 9
    b.block(1, [&] { b.I(2), b.R(2); });                        // 10
    b.block(1, [&] { b.I(4), b.R(5); });                        // 11
    b.block(1, [&] { b.L(2); });                                // 12
    {                                                           // 13: temperature
        std::int32_t first[1] = {0};
        b.read(Layout::integer_lines, {integers_kept(first, 3, 1)});
        if (fmt)
            b.R(5), b.I(G), b.R(GN2);
        else
            b.records(1);
        if (b.ok()) model.temperature_active = first[0] != 0;
    }
    b.block(3, [&] { b.I(2), b.R(4), b.R(GN2); });       // 14
    b.block(2, [&] { b.I(5), b.R(2), b.I(G), b.R(G); }); // 15
    b.block(2, [&] { b.R(2), b.I(5), b.R(4); });         // 16
    b.block(1, [&] { b.I(1 + G); });                     // 17
    {                                                    // 18: conducting walls
        std::int32_t present = 0;
        std::vector<std::int32_t> list(static_cast<std::size_t>(kept));
        b.read(Layout::integer_lines, {integers(&present, 1), integers_kept(list.data(), G, kept)});
        if (fmt)
            b.R(G), b.R(G), b.R(G + 72 * N4), b.I(72), b.R(1);
        else
            b.records(3);
        if (b.ok()) {
            model.conducting_walls_present = present != 0;
            std::uint8_t by_key[flagged_key_count] = {};
            for (int k = 1; k < flagged_key_count; ++k)
                by_key[k] = model.conducting[static_cast<std::size_t>(k - 1)];
            pick_zone_values(model, list, N5, by_key);
            for (int k = 1; k < flagged_key_count; ++k)
                model.conducting[static_cast<std::size_t>(k - 1)] = by_key[k];
        }
    }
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
    if (b.ok()) {                                               // 38: fluid zones
        std::int32_t *fluid = model.fluid_zone_number.data();
        if (fmt) {
            b.I(1), b.R(252);
            b.read(Layout::integer_lines, {integers(fluid, C)});
        } else {
            b.read(Layout::integer_lines,
                   {integers_dropped(1), reals_dropped(252), integers(fluid, C)});
        }
        if (b.ok()) {
            // A fluid zone number gives the key 132 + number; numbers beyond
            // the key space (or below 0) are rejected and cleared.
            std::int32_t bad = 0;
            bool found = false;
            for (std::int64_t c = 0; c < C; ++c) {
                std::int32_t &f = fluid[c];
                if (f >= 0 && f <= max_fluid_zone_number) continue;
                if (!found) bad = f;
                found = true;
                f = 0;
            }
            if (found) {
                print_line("ERROR: FLUID ZONE NUMBER " + right_aligned(bad, 3) +
                           " OUT OF RANGE (0 TO " + right_aligned(max_fluid_zone_number, 3) + ").");
                return status_bad_fluid_zone;
            }
        }
    }
    if (fmt) { // 39
        if (b.ok())
            b.read(Layout::integer_lines, {integers_dropped(1), integers(model.cell_type.data(), C),
                                           integers_dropped(8 + 600)});
    } else {
        b.records(1);
    }
    b.block(1, [&] { b.I(72), b.R(20); });                       // 40
    b.block(2, [&] { b.I(3), b.R(101), b.I(100 + G), b.I(G); }); // 41
    b.block(3, [&] { b.I(103), b.I(16), b.I(N3); });             // 42
    return b.status();
}

} // namespace kv42vux4
