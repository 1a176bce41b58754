// The vsk2kv targets: a session file converted into a case file, and a field
// file converted for a fixed session; both written to /dev/null.
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "converters/fileio/output_file.h"
#include "fuzz/targets/fuzz_targets.h"
#include "vsk2kv/session.h"

namespace kv_fuzz {

namespace {

bool prepare(const std::string &name, std::string text, vsk2kv::Session &session) {
    vsk2kv::Card_Deck deck;
    deck.name = name;
    deck.text = std::move(text);
    vsk2kv::split_cards(deck);
    return vsk2kv::prepare_session(deck, session);
}

// The session whose field files the field target reads (a small sample).
const vsk2kv::Session &fixed_session() {
    static const vsk2kv::Session session = [] {
        vsk2kv::Session s;
        if (!prepare("ring.rea", read_whole_file(sample_path("vsk2kv/ring.rea")), s)) {
            std::fprintf(stderr, "fuzz: the sample session vsk2kv/ring.rea cannot be read\n");
            std::abort();
        }
        return s;
    }();
    return session;
}

// The bytes in an anonymous file, at its start: the converter reads the
// field file from a descriptor.
int descriptor_of(const std::uint8_t *data, std::size_t size) {
    int fd = ::memfd_create("field", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

int vsk2kv_session(const std::uint8_t *data, std::size_t size) {
    vsk2kv::Session session;
    if (!prepare("fuzz.rea", std::string(reinterpret_cast<const char *>(data), size), session))
        return 0;
    fileio::Output_File out;
    if (!out.open("/dev/null")) return 0;
    vsk2kv::write_case(session, out);
    out.abandon();
    return 0;
}

int vsk2kv_field(const std::uint8_t *data, std::size_t size) {
    const vsk2kv::Session &session = fixed_session();
    int fd = descriptor_of(data, size);
    if (fd < 0) return 0;
    fileio::Output_File out;
    if (out.open("/dev/null")) {
        int dumps = 0;
        vsk2kv::convert_field(session, fd, "fuzz.fld", out, &dumps);
        out.abandon();
    }
    ::close(fd);
    return 0;
}

} // namespace kv_fuzz
