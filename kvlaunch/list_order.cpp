// The order of a sorted list box, as the Windows list box of the Versions
// dialog sorts its items (a case-blind comparison of the user's locale): the
// same order is given to the dialog on every system and in its text form, so
// that the first item shown is the one selected.
#include <cstring>
#include <vector>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

// The symbols of ASCII in the order the list puts them, all before the digits.
constexpr char symbols[] = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

bool ignored_at_first(unsigned char c) {
    return c == '-' || c == '\'';
}

// The weight of a character that counts at the first level: symbols, then
// digits, then letters without case, then every other byte by its value.
int weight(unsigned char c) {
    if (c != '\0')
        if (const char *s = std::strchr(symbols, c)) return 1 + static_cast<int>(s - symbols);
    if (c >= '0' && c <= '9') return 100 + (c - '0');
    if (c >= 'a' && c <= 'z') return 200 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 200 + (c - 'A');
    return 300 + c;
}

// The first-level weights of a text; the hyphens and apostrophes apart.
struct Sort_Key {
    std::vector<int> weights;
    std::string ignored; // the hyphens and apostrophes, in order
};

Sort_Key sort_key(const std::string &text) {
    Sort_Key key;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ignored_at_first(c)) {
            // The apostrophe comes before the hyphen.
            key.ignored += c == '\'' ? '\x01' : '\x02';
            continue;
        }
        key.weights.push_back(weight(c));
    }
    return key;
}

} // namespace

bool listed_before(const std::string &a, const std::string &b) {
    const Sort_Key ka = sort_key(a), kb = sort_key(b);
    if (ka.weights != kb.weights) return ka.weights < kb.weights;
    if (ka.ignored.size() != kb.ignored.size()) return ka.ignored.size() < kb.ignored.size();
    if (ka.ignored != kb.ignored) return ka.ignored < kb.ignored;
    return a < b;
}

} // namespace kvlaunch
