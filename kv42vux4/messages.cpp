// The message channel: trimmed, cut lines on the error stream.
#include "kv42vux4/messages.h"

#include <cstdio>

namespace kv42vux4 {

namespace {
// Not owned: the string must outlive its time as the capture.
std::string *message_capture = nullptr;

void emit(std::string_view text) {
    if (message_capture != nullptr) {
        message_capture->append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}
} // namespace

void set_message_capture(std::string *capture) {
    message_capture = capture;
}

std::string_view trim_right(std::string_view text) {
    std::size_t n = text.size();
    // Only the space character is trimmed, so a tab stops the loop; all-blank text gives an empty
    // view.
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.substr(0, n);
}

void print_line(std::string_view text) {
    // Trimming precedes the cut, so a blank landing at character 131 of a longer text stays.
    std::string line(trim_right(text).substr(0, max_message_length));
    line += '\n';
    emit(line);
}

void print_text(std::string_view text) {
    emit(text);
}

std::string right_aligned(std::int64_t value, int width) {
    char buffer[32];
    // Widths up to 31 fit the buffer with its terminator; value 7 in width 3 gives two blanks and
    // 7.
    std::snprintf(buffer, sizeof buffer, "%*lld", width, static_cast<long long>(value));
    return buffer;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string result(text);
    // The test keeps the unsigned subtraction from wrapping when the text is wider.
    if (result.size() < width) result.append(width - result.size(), ' ');
    return result;
}

} // namespace kv42vux4
