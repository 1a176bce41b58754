// The text of the progress line.
#include "converters/progress/line_text.h"

#include <cstdio>

namespace progress {

namespace {

const char *const count_labels[COUNT_KINDS] = {"nodes", "elements"};

// The share of a known size ("43% of 265.8 MB"), or the bytes read so far.
std::string input_text(std::int64_t size, std::int64_t done) {
    if (size == UNKNOWN_SIZE || size == 0) return byte_text(done) + " read";
    const std::int64_t percent = done >= size ? 100 : done * 100 / size;
    return std::to_string(percent) + "% of " + byte_text(size);
}

// The figures after the stage, each with ", " before it but the first.
std::string figure_texts(const Line_Figures &f) {
    std::string text;
    auto add = [&text](const std::string &piece) {
        text += text.empty() ? "" : ", ";
        text += piece;
    };
    if (f.input_size != NO_INPUT) add(input_text(f.input_size, f.input_done));
    for (int kind = 0; kind < COUNT_KINDS; ++kind)
        if (f.counts[kind] != NOT_COUNTED)
            add(std::to_string(f.counts[kind]) + " " + count_labels[kind]);
    if (f.output_done > 0) add(byte_text(f.output_done) + " written");
    return text;
}

} // namespace

std::string byte_text(std::int64_t bytes) {
    char text[32];
    const double megabytes = static_cast<double>(bytes) / 1e6;
    if (megabytes < 10000)
        std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    else
        std::snprintf(text, sizeof text, "%.1f GB", megabytes / 1000);
    return text;
}

std::string line_text(const Line_Figures &f, std::size_t columns) {
    std::string text = f.program + ": " + f.stage;
    const std::string figures = figure_texts(f);
    if (!figures.empty()) text += ": " + figures;
    text += " [" + std::to_string(f.seconds) + " s]";
    if (columns == 0) return std::string();
    if (text.size() > columns - 1) text.resize(columns - 1);
    return text;
}

} // namespace progress
