// The launcher's output channel: standard output, or the windowed build's
// message collector.
#include "kvlaunch/output_channel.h"

namespace kvlaunch {

// Routes text by build: the console passes it straight to the stream, while the windowed build
// holds it until flush picks a client's stream or a message box.
void Output_Channel::write(const std::string &message) {
    if (!windowed_) {
        std::fwrite(message.data(), 1, message.size(), stream_);
        return;
    }
    std::string text = message.substr(0, message_limit);
    // With 8000 characters held, a 300-character message would make 8300, over 8191, so the 8000
    // are shown first.
    if (collector_.size() + text.size() > collector_limit) flush();
    collector_ += text;
}

void Output_Channel::flush() {
    if (windowed_ && !collector_.empty()) {
        if (client_mode_) {
            std::fwrite(collector_.data(), 1, collector_.size(), stream_);
            std::fputc('\n', stream_);
        } else {
            platform::Message_Box box;
            box.caption = title_;
            box.text = collector_;
            box.buttons = platform::Message_Buttons::ok;
            box.icon = platform::Message_Icon::information;
            sys_.message_box(box);
        }
        // Emptying here keeps a later flush from showing the same text twice.
        collector_.clear();
    }
    std::fflush(stream_);
}

void Output_Channel::write_error(const std::string &message) {
    std::fwrite(message.data(), 1, message.size(), error_stream_);
    std::fflush(error_stream_);
}

} // namespace kvlaunch
