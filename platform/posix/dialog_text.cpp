// Texts as the desktop dialogs show them: valid UTF-8 whatever the bytes
// given, and the length of their longest word.  See posix_dialogs.h.
#include "platform/posix/posix_dialogs.h"

namespace platform {

namespace {

constexpr char replacement_character[] = "\xEF\xBF\xBD"; // U+FFFD

// What a first byte says of its character: its length in bytes and the
// range of the byte after it (the ranges that exclude overlong forms,
// surrogates and code points beyond U+10FFFF); length 0 for a zero byte and
// for bytes that begin no character.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

Lead lead_of(unsigned char c) {
    if (c >= 0x01 && c <= 0x7F) return {1, 0, 0};
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The bytes at `at` that form one character (whole set), or else the bytes
// of the maximal part of one that a single U+FFFD replaces (at least one).
std::size_t scan(const std::string &text, std::size_t at, bool &whole) {
    const Lead lead = lead_of(static_cast<unsigned char>(text[at]));
    whole = false;
    if (lead.length == 0) return 1;
    std::size_t n = 1;
    while (n < lead.length && at + n < text.size()) {
        const auto c = static_cast<unsigned char>(text[at + n]);
        if (c < (n == 1 ? lead.low : 0x80) || c > (n == 1 ? lead.high : 0xBF)) break;
        ++n;
    }
    whole = n == lead.length;
    return n;
}

bool separates_words(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool continues_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string display_text(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        bool whole = false;
        const std::size_t n = scan(text, at, whole);
        if (whole)
            out.append(text, at, n);
        else
            out += replacement_character;
        at += n;
    }
    return out;
}

std::size_t longest_word(const std::string &text) {
    std::size_t longest = 0, current = 0;
    for (const char c : text) {
        if (separates_words(c)) {
            current = 0;
        } else if (!continues_character(c)) {
            ++current;
            if (current > longest) longest = current;
        }
    }
    return longest;
}

} // namespace platform
