// Writes a large structured version-4 case file (unformatted, length-framed
// records) and optionally its data file, for timing the converter.
//
//   generate_case NODES_I NODES_J NODES_K CASE_FILE [DATA_FILE]
//
// The grid has NODES+1 cells per direction, boundary cells included: an inlet
// at low i, an outlet at high i, walls at low and high j, symmetry planes at
// low and high k, fluid inside. The coordinates are a gently curved block.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each file is written front to back through this one stream: open() sets it and writes the
// signature record, sections follow, and close() clears it. A section is a header record, a record
// count, that many records and an end marker. All output passes through put_bytes(), so a short
// write ends the program at once. Because the stream is shared, the case file has to be closed
// before the data file is opened.
std::FILE *out = nullptr;

void fail(const char *what) {
    std::perror(what);
    std::exit(1);
}

void put_bytes(const void *data, std::size_t n) {
    if (n != 0 && std::fwrite(data, 1, n, out) != n) fail("write");
}

// The limit keeps a length positive when a reader takes the marker as a signed 32-bit number. A
// record therefore holds at most 536,870,911 four-byte values, and a grid within the accepted node
// counts can still be refused here.
void put_length(std::int64_t n) {
    if (n > INT32_MAX) {
        std::fprintf(stderr, "record too long\n");
        std::exit(1);
    }
    std::uint32_t v = static_cast<std::uint32_t>(n);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    put_bytes(b, 4);
}

// One record made of raw bytes (the machine is little-endian, like the file).
void record(const void *data, std::size_t n) {
    put_length(static_cast<std::int64_t>(n));
    put_bytes(data, n);
    put_length(static_cast<std::int64_t>(n));
}

// Fits the text to exactly width bytes, padding with blanks or cutting the end: "CASE" at width 20
// becomes four letters and 16 blanks.
void text_record(const std::string &text, std::size_t width) {
    std::string padded = text;
    padded.resize(width, ' ');
    record(padded.data(), padded.size());
}

void int_record(std::initializer_list<std::int32_t> values) {
    std::vector<std::int32_t> v(values);
    record(v.data(), v.size() * 4);
}

// Builds one 74-byte record: the id as four raw bytes, then the label in a blank-filled field of
// 70, cut if longer.
void header(std::int32_t id, const std::string &label) {
    std::string bytes(4 + 70, ' ');
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, label.data(), std::min<std::size_t>(label.size(), 70));
    record(bytes.data(), bytes.size());
}

// The count must equal the number of records written before end_marker(), which is itself not
// counted; nothing here checks it.
void begin_body(std::int32_t records) {
    int_record({records});
}
void end_marker() {
    text_record("#", 1);
}

void open(const char *path) {
    out = std::fopen(path, "wb");
    if (out == nullptr) fail(path);
    // The buffer is static because the stream uses it until fclose(), and setvbuf() has to come
    // before the first write. One buffer serves both files, as they are never open together.
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    text_record("#!korvel.1", 10);
}

void close() {
    // Closing flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(out) != 0) fail("close");
    out = nullptr;
}

void file_information(const char *type) {
    header(202, "FILE INFORMATION");
    begin_body(2);
    text_record(type, 20);
    int_record({4});
    end_marker();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: generate_case NODES_I NODES_J NODES_K CASE_FILE [DATA_FILE]\n");
        return 2;
    }
    const int nodes_i = std::atoi(argv[1]), nodes_j = std::atoi(argv[2]),
              nodes_k = std::atoi(argv[3]);
    if (nodes_i < 2 || nodes_j < 2 || nodes_k < 2 || nodes_i > 2500 || nodes_j > 2500 ||
        nodes_k > 2500) {
        std::fprintf(stderr, "node counts must lie in 2..2500\n");
        return 2;
    }
    // Two nodes in a direction give three cells: one fluid cell between two boundary cells. The
    // 64-bit type matters for the product, since 2501 cubed is about 15.6 billion.
    const std::int64_t ni = nodes_i + 1, nj = nodes_j + 1, nk = nodes_k + 1;
    const std::int64_t cells = ni * nj * nk;

    open(argv[4]);
    file_information("CASE");
    header(1, "TITLE");
    begin_body(1);
    text_record("Benchmark block " + std::to_string(ni) + " x " + std::to_string(nj) + " x " +
                    std::to_string(nk),
                80);
    end_marker();
    header(6, "GRID TYPE AND SIZE");
    begin_body(1);
    int_record({2, 1, 3, nodes_i, nodes_j, nodes_k});
    end_marker();

    // Nodes i = 2..NI fastest, then j, then k: one record per coordinate.
    header(9, "CURVILINEAR (BFC) GRID");
    begin_body(3);
    const std::int64_t nodes = static_cast<std::int64_t>(nodes_i) * nodes_j * nodes_k;
    std::vector<float> coordinate(static_cast<std::size_t>(nodes));
    // Each coordinate is a record of its own, so the whole grid is walked three times, refilling
    // the same array. Only y is bent, by an amount that varies with i and k.
    for (int axis = 0; axis < 3; ++axis) {
        std::size_t n = 0;
        for (int k = 0; k < nodes_k; ++k)
            for (int j = 0; j < nodes_j; ++j)
                for (int i = 0; i < nodes_i; ++i) {
                    double x = i * 0.01, y = j * 0.01, z = k * 0.01;
                    double bend = 0.002 * std::sin(0.05 * i) * std::cos(0.03 * k);
                    coordinate[n++] = static_cast<float>(axis == 0 ? x : axis == 1 ? y + bend : z);
                }
        record(coordinate.data(), coordinate.size() * 4);
    }
    end_marker();

    header(10, "CELL TYPES");
    begin_body(1);
    std::vector<std::int32_t> key(static_cast<std::size_t>(cells));
    std::size_t c = 0;
    for (std::int64_t k = 1; k <= nk; ++k)
        for (std::int64_t j = 1; j <= nj; ++j)
            for (std::int64_t i = 1; i <= ni; ++i) {
                // Later tests override earlier ones, so on shared edges i wins over j and j over
                // k. The cell at i = j = k = 1 goes from 74 to 73, then 2, and ends as 77.
                std::int32_t v = 74;
                if (k == 1 || k == nk) v = 73;
                if (j == 1) v = 2;
                if (j == nj) v = 3;
                if (i == 1) v = 77;
                if (i == ni) v = 76;
                key[c++] = v;
            }
    record(key.data(), key.size() * 4);
    end_marker();
    header(-1, "END-OF-FILE");
    close();

    if (argc == 6) {
        open(argv[5]);
        file_information("DATA");
        header(212, "GRID SIZE");
        begin_body(1);
        int_record({static_cast<std::int32_t>(ni), static_cast<std::int32_t>(nj),
                    static_cast<std::int32_t>(nk), 0});
        end_marker();
        std::vector<float> values(static_cast<std::size_t>(cells));
        auto arrays = [&](std::int32_t id, int count) {
            header(id, "SOLUTION ARRAYS");
            begin_body(count);
            for (int a = 0; a < count; ++a) {
                // The values ramp from the base id + a and restart every 1000 cells: with id 252,
                // a = 2 and n = 1500 the value is 254.5.
                for (std::size_t n = 0; n < values.size(); ++n)
                    values[n] = static_cast<float>(id + a) + 0.001f * static_cast<float>(n % 1000);
                record(values.data(), values.size() * 4);
            }
            end_marker();
        };
        arrays(252, 5);
        arrays(253, 3);
        arrays(254, 3);
        arrays(255, 3);
        arrays(256, 2);
        header(-1, "END-OF-FILE");
        close();
    }
    return 0;
}
