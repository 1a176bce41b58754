// The text form of the dialogs: standard output and standard input.
#include "platform/text/text_dialogs.h"

#include <cstdio>

namespace platform {

namespace {

// Answers longer than this are cut; no answer needs more.
constexpr std::size_t max_answer = 4096;

// Writes by length, so "%" and zero bytes pass through unchanged. The flush makes a prompt without
// a line end appear before the program waits for input.
void put(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// One line of standard input without its line end; no value at end of input.
std::optional<std::string> read_answer() {
    std::string line;
    // Tells an empty line, which is an answer, from the end of input, which is none.
    bool any = false;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        // Characters past the limit are still read and dropped; otherwise they would be taken as
        // the next answer.
        if (line.size() < max_answer) line += static_cast<char>(c);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Changes ASCII letters only: " Yes\t" gives "yes", and blanks alone give an empty text.
std::string trimmed_lower(const std::string &text) {
    std::size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::string out = text.substr(start, end - start);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

Message_Answer text_message_box(const Message_Box &box, bool terminal) {
    std::string text;
    if (terminal && !box.caption.empty()) text += box.caption + "\n\n";
    text += box.text;
    if (text.empty() || text.back() != '\n') text += '\n';
    put(text);
    if (box.buttons == Message_Buttons::ok) return Message_Answer::ok;
    while (true) {
        if (terminal) put("Yes or No? ");
        const std::optional<std::string> answer = read_answer();
        // Without this return a closed input would repeat the question forever.
        if (!answer) return Message_Answer::no;
        const std::string word = trimmed_lower(*answer);
        if (word == "y" || word == "yes") return Message_Answer::yes;
        // Without a terminal the loop therefore ends after one answer.
        if (word == "n" || word == "no" || !terminal) return Message_Answer::no;
    }
}

std::optional<std::string> text_versions_dialog(const Versions_Dialog &dialog) {
    std::string text = dialog.caption + "\n";
    for (const std::string &item : dialog.items)
        text += "  " + item + "\n";
    text += "Selection [" + dialog.initial_selection + "]: ";
    put(text);
    const std::optional<std::string> answer = read_answer();
    if (!answer) return std::nullopt;
    // The line is not trimmed: a single blank is returned as the selection.
    if (answer->empty()) return dialog.initial_selection;
    return answer;
}

} // namespace platform
