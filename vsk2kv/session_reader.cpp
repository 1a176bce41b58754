// Reading the session file as a deck of cards and decoding the cards the
// conversion uses: settings, switches, elements, curved sides and the fluid
// and thermal boundary conditions.
#include "vsk2kv/session.h"

#include "converters/fileio/file_services.h"
#include "converters/fileio/input_stream.h"
#include "converters/fileio/memory_limit.h"
#include "converters/parallel/touched_memory.h"
#include "converters/progress/progress_line.h"
#include "vsk2kv/decimal_text.h"
#include "vsk2kv/parallel_pieces.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vsk2kv {

namespace {

constexpr std::size_t card_width = 399;
constexpr const char *filler = "This card is left blank on purpose";
// Counts and card numbers beyond this are rejected before any arithmetic.
constexpr double count_limit = 1e15;
// Elements read by one thread at least, and bytes of text split into cards
// or read: fewer are not worth a thread.
constexpr std::size_t elements_per_piece = 5000;
constexpr std::size_t text_per_piece = 1 << 20;

// A card copied into a terminated buffer so that the C number parsers can
// read it; reading past the card's end gives an empty text.
struct Card_Text {
    char text[card_width + 1];
    std::size_t size;
    explicit Card_Text(std::string_view card) {
        size = std::min(card.size(), card_width);
        std::memcpy(text, card.data(), size);
        text[size] = '\0';
    }
    const char *at(std::size_t column) const { return column < size ? text + column : text + size; }
    const char *end() const { return text + size; }
};

// Reads a number the way a scanf conversion does: leading white space, then
// the number; returns false (value 0) when there is none. p moves past it.
template <typename T, typename Parse> bool scan_number(const char *&p, T &value, Parse parse) {
    char *end = nullptr;
    auto v = parse(p, &end);
    if (end == p) {
        value = 0;
        return false;
    }
    p = end;
    value = static_cast<T>(v);
    return true;
}

// A real read the way strtod (or strtof) reads it, through from_chars for
// the usual decimal forms: white space, an optional sign, digits with an
// optional point and exponent. Every other form (hexadecimal, infinities,
// NaN, a sign not followed by a digit or point) and values out of range go
// through the C parser itself, so the results and the end stay the same.
// p is in a terminated card text that ends at end.
template <typename T, typename C_Parse>
bool scan_real(const char *&p, const char *end, T &value, C_Parse c_parse) {
    const char *first = p;
    while (*first == ' ' || (*first >= '\t' && *first <= '\r')) // isspace in the C locale
        ++first;
    const bool negative = *first == '-';
    if (negative || *first == '+') ++first;
    const bool decimal =
        (first[0] >= '0' && first[0] <= '9' && first[1] != 'x' && first[1] != 'X') ||
        (first[0] == '.' && first[1] >= '0' && first[1] <= '9');
    if (decimal) {
        T v{};
        auto [stop, error] = read_decimal(first, end, v);
        if (error == std::errc()) {
            p = stop;
            value = negative ? -v : v;
            return true;
        }
    }
    return scan_number(p, value, c_parse);
}

bool scan_double(const char *&p, const char *end, double &value) {
    return scan_real(p, end, value, [](const char *s, char **e) { return std::strtod(s, e); });
}

bool scan_float(const char *&p, const char *end, float &value) {
    return scan_real(p, end, value, [](const char *s, char **e) { return std::strtof(s, e); });
}

// Integers beyond the range of an int are clamped to it.
bool scan_int(const char *&p, int &value) {
    return scan_number(p, value, [](const char *s, char **e) {
        return std::clamp(std::strtol(s, e, 10), -2147483647L, 2147483647L);
    });
}

// The first white-space separated word from column on, at most limit characters.
std::string_view first_word(const Card_Text &card, std::size_t column, std::size_t limit) {
    const char *p = card.at(column);
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    std::size_t size = 0;
    while (p[size] != '\0' && !std::isspace(static_cast<unsigned char>(p[size])) && size < limit)
        ++size;
    return {p, size};
}

class Decoder {
  public:
    Decoder(const Card_Deck &deck, Session &session) : deck_(deck), s_(session) {}
    bool run();

  private:
    // Checks that card n exists; writes a message naming what it should hold.
    bool have(long long n, const char *what) {
        if (n >= 0 && n <= deck_.last()) return true;
        std::fprintf(stderr, "Session file %s has %lld cards: card %lld (%s) is past its end\n",
                     deck_.name.c_str(), deck_.last(), n, what);
        return false;
    }
    std::string_view card(long long n) const { return deck_.cards[static_cast<std::size_t>(n)]; }
    // R(n): the first number on card n as a real, plus 0.5, truncated.
    bool card_number(long long n, const char *what, long long &value);
    bool card_count(long long n, const char *what, long long &value) {
        if (!card_number(n, what, value)) return false;
        if (value >= 0) return true;
        std::fprintf(stderr, "Session file %s: card %lld (%s) holds a negative count (%lld)\n",
                     deck_.name.c_str(), n, what, value);
        return false;
    }
    bool switch_on(long long n, const char *what, bool &value) {
        if (!have(n, what)) return false;
        Card_Text text(card(n));
        std::string_view word = first_word(text, 0, card_width);
        value = word == "T" || word == "t";
        return true;
    }
    bool read_element(long long at, Session_Element &e) const;
    bool read_elements(long long first);
    bool read_curves(long long first, long long count);
    bool locate_conditions(long long first, const char *what, std::vector<long long> &at,
                           long long &used);
    void read_condition(std::string_view card, int field, int j, Session_Element &e) const;
    bool read_conditions(long long first, int field, long long &used);

    const Card_Deck &deck_;
    Session &s_;
};

bool Decoder::card_number(long long n, const char *what, long long &value) {
    if (!have(n, what)) return false;
    Card_Text text(card(n));
    const char *p = text.text;
    double v = 0;
    scan_double(p, text.end(), v);
    v += 0.5;
    if (!(std::fabs(v) < count_limit)) {
        std::fprintf(stderr, "Session file %s: card %lld (%s) holds a number out of range\n",
                     deck_.name.c_str(), n, what);
        return false;
    }
    value = static_cast<long long>(v);
    return true;
}

// Element i (0-based) from its block of cards at card at: the group from
// the header, then rows of four reals: x, y (, z) of corners 1-4, then of
// corners 5-8. false when a corner coordinate is not a finite number.
bool Decoder::read_element(long long at, Session_Element &e) const {
    {
        Card_Text header(card(at));
        const char *p = header.at(44);
        scan_int(p, e.group);
    }
    int rows = s_.dimension == 3 ? 6 : 2;
    for (int r = 0; r < rows; ++r) {
        Card_Text row(card(at + 1 + r));
        const char *p = row.text;
        int base = r < 3 || s_.dimension == 2 ? 0 : 4;
        int axis = s_.dimension == 3 ? r % 3 : r;
        float *target = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
        for (int c = 0; c < 4; ++c) {
            scan_float(p, row.end(), target[base + c]);
        }
    }
    for (int c = 0; c < s_.corners(); ++c)
        if (!std::isfinite(e.x[c]) || !std::isfinite(e.y[c]) || !std::isfinite(e.z[c]))
            return false;
    return true;
}

// The element blocks are independent: pieces of them are read at once, and
// the first element in file order with a bad coordinate is reported.
bool Decoder::read_elements(long long first) {
    long long block = s_.dimension == 3 ? 7 : 3;
    std::vector<Piece> pieces = split_into_pieces(s_.elements.size(), elements_per_piece);
    std::vector<long long> first_bad(pieces.size(), -1);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i) {
            long long index = static_cast<long long>(i);
            if (!read_element(first + block * index, s_.elements[i])) {
                first_bad[p] = index;
                return;
            }
        }
    });
    for (long long bad : first_bad) {
        if (bad < 0) continue;
        std::fprintf(stderr,
                     "Session file %s: element %lld has a corner coordinate that is not a "
                     "finite number\n",
                     deck_.name.c_str(), bad + 1);
        return false;
    }
    return true;
}

// Edge numbers of curve cards: the digit 1-9 in column 1, or the letters
// a, b, c (either case) for edges 10, 11 and 12 of three-dimensional elements.
int curve_edge(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c == 'a' || c == 'A') return 10;
    if (c == 'b' || c == 'B') return 11;
    if (c == 'c' || c == 'C') return 12;
    return 0;
}

bool Decoder::read_curves(long long first, long long count) {
    int edges = s_.dimension == 3 ? 12 : 4;
    long long elements = static_cast<long long>(s_.elements.size());
    for (long long i = 0; i < count; ++i) {
        long long n = first + i;
        Card_Text text(card(n));
        int edge = curve_edge(text.text[0]);
        const char *p = text.at(1);
        int element = 0;
        bool has_element = scan_int(p, element);
        if (edge < 1 || edge > edges || !has_element || element < 1 || element > elements) {
            std::fprintf(stderr,
                         "Session file %s: curve card %lld does not name an edge (1-%d) of an "
                         "element (1-%lld)\n",
                         deck_.name.c_str(), n, edges, elements);
            return false;
        }
        float value = 0;
        scan_float(p, text.end(), value);
        if (!std::isfinite(value)) {
            std::fprintf(stderr,
                         "Session file %s: curve card %lld holds a value that is not a finite "
                         "number\n",
                         deck_.name.c_str(), n);
            return false;
        }
        Session_Element &e = s_.elements[static_cast<std::size_t>(element - 1)];
        e.curve_value[edge - 1] = value;
        e.curve_type[edge - 1] = text.size > 77 ? text.text[77] : ' ';
    }
    return true;
}

// The number of continuation cards after a condition card: a lower-case
// code (column 2) gives it as the real in column 12, or column 54 when the
// code's third letter is i.
long long continuation_cards(std::string_view card) {
    if (card.size() <= 1 || !std::islower(static_cast<unsigned char>(card[1]))) return 0;
    Card_Text text(card);
    const char *p = text.at(text.size > 3 && text.text[3] == 'i' ? 53 : 11);
    double v = 0;
    scan_double(p, text.end(), v);
    if (!(std::fabs(v) < count_limit)) v = 0;
    long long more = static_cast<long long>(v);
    return more < 0 ? 0 : more;
}

// The card of the condition of every face, in element and face order, from
// the card first on; used is the number of cards they take. false after the
// message for the first card that is missing.
bool Decoder::locate_conditions(long long first, const char *what, std::vector<long long> &at,
                                long long &used) {
    at.resize(s_.elements.size() * static_cast<std::size_t>(s_.face_count()));
    long long n = first;
    for (long long &card_number : at) {
        if (!have(n, what)) return false;
        card_number = n;
        n += 1 + continuation_cards(card(n));
    }
    used = n - first;
    return true;
}

// The condition of face j of element e in one field from its card.
void Decoder::read_condition(std::string_view card, int field, int j, Session_Element &e) const {
    Card_Text text(card);
    Face_Condition &c = e.condition[field][j];
    c.code = Condition_Code(first_word(text, 1, 3));
    if (!c.code.empty() && std::isdigit(static_cast<unsigned char>(c.code[0])))
        c.code = Condition_Code("   ");
    if (c.code == "ms" || c.code == "MS") {
        e.curve_type[j] = ' ';
        e.curve_value[j] = 0;
    }
    static const std::size_t columns[5] = {11, 25, 39, 53, 67};
    for (int k = 0; k < 5; ++k) {
        const char *p = text.at(columns[k]);
        scan_float(p, text.end(), c.value[k]);
    }
    if (!c.code.empty() && c.code[0] == 'P') c.code[0] = 'E';
}

// The cards are found in order (a card may say how many follow it), then
// read in pieces of elements at once.
bool Decoder::read_conditions(long long first, int field, long long &used) {
    const char *what = field == 0 ? "fluid boundary condition" : "thermal boundary condition";
    std::vector<long long> at;
    if (!locate_conditions(first, what, at, used)) return false;
    const std::size_t faces = static_cast<std::size_t>(s_.face_count());
    std::vector<Piece> pieces = split_into_pieces(s_.elements.size(), elements_per_piece);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i)
            for (std::size_t j = 0; j < faces; ++j)
                read_condition(card(at[i * faces + j]), field, static_cast<int>(j), s_.elements[i]);
    });
    return true;
}

bool Decoder::run() {
    long long d = 0, p = 0, k = 0, switches = 0, count = 0, curves = 0;
    if (!card_number(3, "dimension", d)) return false;
    if (d != 2 && d != 3) {
        std::fprintf(stderr, "Session file %s: card 3 gives dimension %lld, not 2 or 3\n",
                     deck_.name.c_str(), d);
        return false;
    }
    s_.dimension = static_cast<int>(d);
    if (!card_count(4, "number of parameters", p)) return false;
    if (!card_number(24, "order", s_.order)) return false;
    s_.order -= 1;
    if (!card_count(p + 5, "number of passive scalar cards", k)) return false;
    if (!card_count(p + k + 6, "number of switches", switches)) return false;
    long long w = p + k + 7;
    bool transient = false;
    if (!switch_on(w, "flow switch", s_.flow) || !switch_on(w + 1, "heat switch", s_.heat) ||
        !switch_on(w + 2, "transient switch", transient) ||
        !switch_on(w + 5, "axisymmetric switch", s_.axisymmetric) ||
        !switch_on(w + 6, "stress switch", s_.stress))
        return false;
    s_.steady = !transient;
    if (!s_.flow && !s_.heat) {
        std::fprintf(stderr,
                     "Session file %s: neither the flow nor the heat switch is on; there are no "
                     "boundary conditions to convert\n",
                     deck_.name.c_str());
        return false;
    }
    if (!card_count(w + switches + 2, "number of elements", count)) return false;
    if (count == 0) {
        std::fprintf(stderr, "Session file %s: card %lld gives no elements\n", deck_.name.c_str(),
                     w + switches + 2);
        return false;
    }
    long long m = w + switches + 3;
    long long block = s_.dimension == 3 ? 7 : 3;
    // The element blocks must be in the deck before the elements are made.
    if (!have(m + block * count - 1, "last element card")) return false;
    // Every face has at least one condition card after the curve cards.
    long long least = m + block * count + 3 + count * s_.face_count() + (s_.flow ? 0 : 1);
    if (!have(least, "last boundary condition card")) return false;
    s_.elements.clear();
    parallel::Reserve_Memory_Touched(s_.elements, static_cast<std::size_t>(count));
    s_.elements.assign(static_cast<std::size_t>(count), Session_Element());
    if (!read_elements(m)) return false;
    long long a = m + block * count;
    if (!card_count(a + 1, "number of curve cards", curves)) return false;
    if (curves > 0 && !have(a + curves + 1, "last curve card")) return false;
    if (!read_curves(a + 2, curves)) return false;
    long long b = a + curves + 4;
    long long fluid_cards = 0;
    if (s_.flow && !read_conditions(b, 0, fluid_cards)) return false;
    long long unused = 0;
    if (s_.heat && !read_conditions(b + fluid_cards + 1, 1, unused)) return false;
    return true;
}

} // namespace

namespace {

// Calls take(card) for every card of the lines of text, in order: a line
// ends at a line feed (a carriage return before it is dropped) and gives a
// card per card_width characters, one empty card for an empty line. A last
// line with no line end is not kept.
template <typename Take> void for_each_card(std::string_view text, Take take) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        do {
            std::size_t n = std::min(line.size(), card_width);
            take(line.substr(0, n));
            line.remove_prefix(n);
        } while (!line.empty());
    }
}

// Pieces of text (byte ranges) that begin and end at line starts.
std::vector<Piece> line_pieces(std::string_view text) {
    std::vector<Piece> pieces = split_into_pieces(text.size(), text_per_piece);
    std::size_t start = 0;
    for (Piece &piece : pieces) {
        piece.begin = start;
        if (piece.end < text.size()) {
            std::size_t feed = text.find('\n', std::max(piece.end, start + 1) - 1);
            piece.end = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        start = piece.end;
    }
    return pieces;
}

} // namespace

// The cards of each piece of lines are counted, then put in their places.
void split_cards(Card_Deck &deck) {
    const std::string_view text = deck.text;
    std::vector<Piece> pieces = line_pieces(text);
    auto piece_text = [&](std::size_t p) {
        return text.substr(pieces[p].begin, pieces[p].end - pieces[p].begin);
    };
    std::vector<std::size_t> first_card(pieces.size() + 1, 1); // cards[0] is the filler
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        std::size_t count = 0;
        for_each_card(piece_text(p), [&](std::string_view) { ++count; });
        first_card[p + 1] = count;
    });
    for (std::size_t p = 0; p < pieces.size(); ++p)
        first_card[p + 1] += first_card[p];
    deck.cards.clear();
    parallel::Reserve_Memory_Touched(deck.cards, first_card.back());
    deck.cards.assign(first_card.back(), std::string_view());
    deck.cards[0] = filler;
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        std::string_view *next = &deck.cards[first_card[p]];
        for_each_card(piece_text(p), [&](std::string_view card) { *next++ = card; });
    });
}

namespace {

// Writes the message of a failed read; false.
bool read_failed(const std::string &path, const char *kind, int error) {
    std::fprintf(stderr, "Cannot read %s file %s: %s\n", kind, path.c_str(), std::strerror(error));
    return false;
}

// The message of a failed read of the stream; false. A compressed file that
// is damaged is named so.
bool stream_read_failed(const fileio::Input_Stream &stream, const std::string &path,
                        const char *kind, int error) {
    if (stream.damage().empty()) return read_failed(path, kind, error);
    std::fprintf(stderr, "Compressed %s file %s is damaged (%s)\n", kind, path.c_str(),
                 stream.damage().c_str());
    return false;
}

// Reads the rest of the file into text, in chunks, growing it as it fills;
// stops with the memory message as soon as the text passes `limit` bytes.
bool read_in_chunks(fileio::Input_Stream &stream, const std::string &path, const char *kind,
                    std::string &text, std::uint64_t limit) {
    std::size_t used = text.size();
    text.resize(used + (1 << 16));
    for (;;) {
        if (used > limit) {
            text.resize(used);
            return read_failed(path, kind, ENOMEM);
        }
        if (used == text.size()) text.resize(2 * text.size());
        ssize_t n = stream.read(text.data() + used, text.size() - used);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            text.resize(used);
            return stream_read_failed(stream, path, kind, error);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        progress::input_read(static_cast<std::uint64_t>(n));
    }
    text.resize(used);
    return true;
}

// Reads what a file grew by after it was read to its former end, if
// anything: the text only grows when there is more.
bool read_what_grew(fileio::Input_Stream &stream, const std::string &path, const char *kind,
                    std::string &text, std::uint64_t limit) {
    char more[4096];
    ssize_t n;
    do
        n = stream.read(more, sizeof more);
    while (n < 0 && errno == EINTR);
    if (n < 0) return read_failed(path, kind, errno);
    if (n == 0) return true;
    text.append(more, static_cast<std::size_t>(n));
    return read_in_chunks(stream, path, kind, text, limit);
}

// What one thread read of its piece of a file: the bytes, and the error
// number when a read failed.
struct Piece_Read {
    std::size_t bytes = 0;
    int error = 0;
};

// Reads size bytes from offset on into room, in pieces on several threads.
// Returns the bytes read before the first piece that came short (the file
// shrank) and false after the message of the first piece whose read failed.
bool read_at_once(int fd, long long offset, char *room, std::size_t size, const std::string &path,
                  const char *kind, std::size_t &bytes) {
    std::vector<Piece> pieces = split_into_pieces(size, text_per_piece);
    std::vector<Piece_Read> reads(pieces.size());
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        Piece_Read &r = reads[p];
        const std::size_t wanted = pieces[p].end - pieces[p].begin;
        while (r.bytes < wanted) {
            const std::size_t at = pieces[p].begin + r.bytes;
            long long n = fileio::read_at(fd, room + at, wanted - r.bytes,
                                          offset + static_cast<long long>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) r.error = errno;
            if (n <= 0) break;
            r.bytes += static_cast<std::size_t>(n);
            progress::input_read(static_cast<std::uint64_t>(n));
        }
    });
    bytes = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (reads[p].error != 0) return read_failed(path, kind, reads[p].error);
        bytes += reads[p].bytes;
        if (reads[p].bytes < pieces[p].end - pieces[p].begin) break;
    }
    return true;
}

// The rest of a plain regular file is read at once, in pieces on several
// threads, into room for its size, once that size is known to fit in the
// memory available; what it may have grown by since, and any other kind of
// file (a compressed one expanded), is read in chunks while the text stays
// within `limit`.
bool read_within(fileio::Input_Stream &stream, const std::string &path, const char *kind,
                 std::string &text, std::uint64_t limit) {
    const int fd = stream.plain_file();
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return read_in_chunks(stream, path, kind, text, limit);
    const long long offset = static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
    if (offset < 0 || status.st_size <= offset)
        return read_in_chunks(stream, path, kind, text, limit);
    const std::size_t size = static_cast<std::size_t>(status.st_size - offset);
    if (text.size() + static_cast<std::uint64_t>(size) >
        static_cast<std::uint64_t>(std::max<std::int64_t>(fileio::available_memory(), 0)))
        return read_failed(path, kind, ENOMEM);
    const std::size_t used = text.size();
    parallel::Reserve_Memory_Touched(text, used + size + 1);
    text.resize(used + size);
    std::size_t bytes = 0;
    if (!read_at_once(fd, offset, text.data() + used, size, path, kind, bytes)) {
        text.resize(used);
        return false;
    }
    text.resize(used + bytes);
    if (bytes < size) return true; // the file ended early
    if (::lseek(fd, offset + static_cast<long long>(size), SEEK_SET) < 0)
        return read_failed(path, kind, errno);
    return read_what_grew(stream, path, kind, text, limit);
}

} // namespace

// The file is held in memory whole, within the memory the process may use
// (taken before anything is read); a gzip-compressed file is expanded.
bool read_file(int fd, const std::string &path, const char *kind, std::string &text) {
    const std::uint64_t limit = fileio::stream_memory_limit();
    fileio::Input_Stream stream;
    stream.open(fd, false);
    try {
        return read_within(stream, path, kind, text, limit);
    } catch (const std::bad_alloc &) {
        return read_failed(path, kind, ENOMEM);
    }
}

bool read_deck(int fd, const std::string &path, Card_Deck &deck) {
    deck.name = path;
    deck.text.clear();
    if (!read_file(fd, path, "session", deck.text)) return false;
    split_cards(deck);
    return true;
}

bool decode_session(const Card_Deck &deck, Session &session) {
    Decoder decoder(deck, session);
    return decoder.run();
}

const int *face_corners(int dimension, int face) {
    static const int two[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    static const int three[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                    {3, 0, 4, 7}, {3, 2, 1, 0}, {4, 5, 6, 7}};
    return dimension == 3 ? three[face - 1] : two[face - 1];
}

} // namespace vsk2kv
