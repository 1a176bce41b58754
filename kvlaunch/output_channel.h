// Where the launcher's messages go.  The console build writes each message
// to standard output at once.  The windowed build collects them (each message
// at most 4095 characters, the collector at most 8191) and shows the
// collection at every exit: on standard output followed by a newline when
// the launcher runs as a client, otherwise in a message box with the
// information icon titled with the product name.  The few messages meant for
// standard error go there at once in both builds.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace kvlaunch {

class Output_Channel {
  public:
    static constexpr std::size_t message_limit = 4095;
    static constexpr std::size_t collector_limit = 8191;

    // windowed selects the collector; stream is standard output and
    // error_stream standard error (tests pass other streams).
    Output_Channel(platform::Platform &sys, bool windowed, std::FILE *stream = stdout,
                   std::FILE *error_stream = stderr)
        : sys_(sys), windowed_(windowed), stream_(stream), error_stream_(error_stream) {}

    // Title of the message box (the current product name) and whether the
    // launcher runs as a client; kept up to date by the launcher.
    void set_context(const std::string &title, bool client_mode) {
        title_ = title;
        client_mode_ = client_mode;
    }

    // Console: writes the message.  Windowed: appends it to the collector;
    // when it does not fit any more, the collector is shown first so that
    // nothing is lost.
    void write(const std::string &message);
    // Shows and empties the collector (windowed build); flushes the stream.
    void flush();
    // Writes a message to standard error and flushes it, in both builds.
    void write_error(const std::string &message);

    const std::string &collected() const { return collector_; }
    bool windowed() const { return windowed_; }

  private:
    platform::Platform &sys_;
    bool windowed_;
    std::FILE *stream_;
    std::FILE *error_stream_;
    std::string collector_;
    std::string title_;
    bool client_mode_ = false;
};

} // namespace kvlaunch
