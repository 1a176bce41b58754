// The product table, start-up and the helpers every stage of a launch uses.
#include <cctype>
#include <climits>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

// Supplies the product rows and the small helpers for matching names, reading numbers, setting
// variables and ending a launch, and fills the Launcher from its surroundings. start_up derives
// the product name and install root from the program's own path, then the platform class, then the
// environment values. That order matters, because set_env consults the class and is_product
// compares against the stored name.
const std::vector<ProductRow> &product_table() {
    static const std::vector<ProductRow> rows = {
        {"trellon", "TRELLON", "trellon", "tl", nullptr, true, false},
        {"vux", "VUX", "vux", "vux", nullptr, true, false},
        {"korvel", "KORVEL", "korvel", "kv", nullptr, true, false},
        {"tesra", "TESRA", "tesra", "ts", nullptr, true, false},
        {"kvview", "KVVIEW", "kvview", "kvv", nullptr, true, false},
        {"veskar", "VESKAR", "veskar", "vsk", "3d", true, false},
        {"stirva", "STIRVA", "stirva", "mix", nullptr, true, false},
        {"korvel4", "KORVEL", "korvel", "kv", "std", false, false},
        {"tablor", "TABLOR", "tablor", "pdf", "std", false, false},
        {"blokra", "BLOKRA", "blokra", "bfc", "std", false, false},
        {"terrix", "TERRIX", "terrix", "blt_wish", "bin", false, false},
        {"pelvan", "PELVAN", "pelvan", "pelvan", nullptr, false, true},
        {"gridport", "GRIDPORT", "gridport", "gp", nullptr, false, true},
        {"cellport", "CELLPORT", "cellport", "cp", nullptr, false, false},
        {"rubanix", "RBX", "rubanix", "rubanix", "bin", false, false},
        {"rubaprep", "RBX", "rubanix", "rubaprep", "bin", false, false},
        {"rubameter", "RBX", "rubanix", "rubameter", "bin", false, false},
        {"rubajoin", "RBX", "rubanix", "rubajoin", "bin", false, false},
        {"rubaprop", "RBX", "rubanix", "rubaprop", "bin", false, false},
        {"rubafit", "RBX", "rubanix", "rubafit", "bin", false, false},
    };
    return rows;
}

// The pointer refers to the static table, so it stays valid for later use; an unknown name gives
// null.
const ProductRow *find_row(const std::string &product_name) {
    for (const ProductRow &row : product_table())
        if (equal_nocase(row.name, product_name)) return &row;
    return nullptr;
}

namespace {
char lower(char c) {
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char above 127 may be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

bool equal_nocase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool begins_nocase(const std::string &text, const std::string &prefix) {
    return text.size() >= prefix.size() && equal_nocase(text.substr(0, prefix.size()), prefix);
}

int leading_int(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 on each digit stops long inputs from overflowing, yet leaves room
        // for INT_MIN: "-2147483648" reaches 2147483648 and is negated exactly, while the same
        // digits without a sign end at INT_MAX. Text without leading digits gives 0.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

void set_env(Launcher &l, const std::string &text) {
    l.environment_block.push_back(text);
    // In class 2 start_product hands environment_block to the child, so the launcher's own
    // environment is left unchanged and get_env does not pick up the new value.
    if (l.platform_class == 2) return;
    std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return;
    l.sys.put_env(text.substr(0, eq), text.substr(eq + 1));
}

bool is_product(const Launcher &l, const std::string &name) {
    if (equal_nocase(name, l.product_name)) return true;
    // Names starting with "ruba" count as one product: a launcher named rubafit also answers to
    // "rubanix".
    return begins_nocase(name, "ruba") && begins_nocase(l.product_name, "ruba");
}

std::string join_path(const Launcher &l, const std::string &a, const std::string &b) {
    return a + l.sep() + b;
}

std::string command_line_path(const std::string &path) {
    if (path.find_first_of(" \t\"") == std::string::npos) return path;
    // Backslashes count only before a double quote: 2n of them and a quote
    // give n and end the quoted part, 2n+1 give n and a literal quote.
    std::string word = "\"";
    std::size_t backslashes = 0;
    for (const char c : path) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        word += c;
        backslashes = 0;
    }
    word.append(2 * backslashes, '\\');
    return word + '"';
}

void say(Launcher &l, const std::string &text) {
    l.out.write(text);
}

// Throwing means control does not return to the caller; start_product relies on this when it uses
// the child after a failed start.
void finish(int status) {
    throw Launch_Exit{status};
}

void start_up(Launcher &l) {
    const char sep = l.sep();
    // 1. The install root and the product name from the program's own path.
    std::string root = l.sys.own_path();
    std::size_t last = root.rfind(sep);
    if (last != std::string::npos) {
        l.product_name = root.substr(last + 1);
        root.resize(last);
        l.own_directory = root;
        const std::string ntbin = std::string(1, sep) + "ntbin";
        const std::string ntbin_upper = std::string(1, sep) + "NTBIN";
        const std::string bin = std::string(1, sep) + "bin";
        const std::string bin_upper = std::string(1, sep) + "BIN";
        // The first of the four words found decides; the word is kept with
        // the case it was found in.
        std::size_t at = std::string::npos;
        // Word order outranks position in the path: /opt/bin/kv/ntbin/ntx86 is cut at /ntbin,
        // giving the root /opt/bin/kv, although /bin comes earlier. If no word matches, the
        // launcher's whole directory becomes the root.
        for (const std::string *word : {&ntbin, &ntbin_upper, &bin, &bin_upper}) {
            at = root.find(*word);
            if (at == std::string::npos) continue;
            l.ntbin_layout = word == &ntbin || word == &ntbin_upper;
            l.program_directory_word = word->substr(1);
            root.resize(at);
            break;
        }
        l.install_root = root;
    } else {
        l.product_name = root;
        l.install_root.assign(1, '.');
    }
    // Cutting at the first dot turns korvel.exe into korvel, the form the table rows use.
    std::size_t dot = l.product_name.find('.');
    if (dot != std::string::npos) l.product_name.resize(dot);

    // 2. The platform class.
    platform::Version_Info v = l.sys.version_info();
    // The class must be settled before the first set_env below, which decides by it whether to
    // change the process environment.
    if (v.platform == platform::Platform_Id::windows_nt)
        l.platform_class = 0;
    else
        l.platform_class = v.major < 4 ? 2 : 1;

    // 3. The initial environment and the values read once.
    set_env(l, "KORVEL_INC=" + l.install_root);
    if (auto arch = l.sys.get_env("KORVEL_ARCH")) {
        l.architecture = *arch;
    } else {
        l.architecture = "ntx86";
        set_env(l, "KORVEL_ARCH=ntx86");
    }
    l.wait_preference = l.sys.get_env("KORVEL_WAIT");
    // An explicit KORVEL_WAIT wins; REMOTEADDRESS only supplies a default.
    if (!l.wait_preference && l.sys.get_env("REMOTEADDRESS")) l.wait_preference = "yes";
    l.vexil = l.sys.get_env("VEXIL");
    l.vexil_enabled = l.sys.get_env("VEXIL_ENABLED");
    l.qx_debug = l.sys.get_env("QX_DEBUG");
    l.client = l.sys.get_env("CLIENT");
    l.out.set_context(l.product_name, false);
}

} // namespace kvlaunch
