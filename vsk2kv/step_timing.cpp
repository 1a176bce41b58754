// vsk2kv_steps sessionfile: runs the conversion steps on a session and prints
// the seconds each one takes (for the benchmark; writes no files).
#include "converters/fileio/input_open.h"
#include "converters/fileio/output_file.h"
#include "vsk2kv/session.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The steady clock never goes backwards, so a change of the system time during a step cannot
// distort its figure.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "%s sessionfile\n", argv[0]);
        return 1;
    }
    int fd = fileio::open_for_reading(argv[1]);
    if (fd < 0) {
        std::fprintf(stderr, "Cannot find file %s\n", argv[1]);
        return 1;
    }
    vsk2kv::Session s;
    vsk2kv::Card_Deck deck;
    // Started once the file is open, so this figure covers reading, splitting into cards and
    // decoding, but not the opening.
    auto t = std::chrono::steady_clock::now();
    // Decoding runs only if the read succeeded. The cards are views into deck.text, so the deck
    // must stay unchanged until decoding ends.
    bool ok = vsk2kv::read_deck(fd, argv[1], deck) && vsk2kv::decode_session(deck, s);
    ::close(fd);
    if (!ok) return 1;
    std::printf("read_and_decode %.3f\n", seconds_since(t));
    // Restarted after the print, so that output is not charged to the next step.
    t = std::chrono::steady_clock::now();
    vsk2kv::number_vertices(s);
    std::printf("vertex_numbering %.3f\n", seconds_since(t));
    t = std::chrono::steady_clock::now();
    vsk2kv::check_faces(s);
    std::printf("face_check %.3f\n", seconds_since(t));
    t = std::chrono::steady_clock::now();
    // A failure here ends the run with status 1 after the three earlier timings have been printed.
    if (!vsk2kv::make_surface_zones(s)) return 1;
    std::printf("zoning %.3f\n", seconds_since(t));
    t = std::chrono::steady_clock::now();
    // Opening and committing the output count towards this time; the null device discards the
    // bytes, which keeps disk speed out of it.
    fileio::Output_File out;
    out.open("/dev/null");
    vsk2kv::write_case(s, out);
    out.commit();
    std::printf("case_writer %.3f\n", seconds_since(t));
    std::printf("elements %zu vertices %d boundary_faces %zu zones %d\n", s.elements.size(),
                s.vertex_count, s.faces.size(), s.zone_table_size());
    return 0;
}
