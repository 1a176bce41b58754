// Desktop dialogs through zenity; see posix_dialogs.h.
#include "platform/posix/posix_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_platform.h"

namespace platform {

namespace {

// What is kept of zenity's output; the rest is read and dropped so that
// zenity never blocks on a full pipe.
constexpr std::size_t max_output = 64 * 1024;

// GTK's warning when the display of DISPLAY or WAYLAND_DISPLAY cannot be
// reached; zenity then ends with status 1, the status of a dismissed dialog.
constexpr const char display_failure[] = "cannot open display";

// zenity's status for a dialog left with OK (Yes, Run) and for one left with
// Cancel (No, Exit), Escape or the window's close button.
constexpr int zenity_accepted = 0;
constexpr int zenity_declined = 1;

void close_fd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is there from fd into text (up to max_output); closes fd at the
// end of its data.
void drain(int &fd, std::string &text) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close_fd(fd);
        return;
    }
    const std::size_t room = max_output - std::min(max_output, text.size());
    text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
}

// Writes the next part of input to fd (a socket, so that a zenity that ended
// early gives an error instead of SIGPIPE); closes fd when all is written or
// zenity stopped reading.
void feed(int &fd, const std::string &input, std::size_t &written) {
    const ssize_t n =
        ::send(fd, input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) {
        close_fd(fd);
        return;
    }
    written += static_cast<std::size_t>(n);
    if (written == input.size()) close_fd(fd);
}

// Feeds input and collects standard output and error until zenity closes
// both.
void exchange(int &in, int &out, int &err, const std::string &input, std::string &output,
              std::string &errors) {
    std::size_t written = 0;
    while (out >= 0 || err >= 0) {
        struct pollfd fds[3];
        nfds_t count = 0;
        int *owners[3];
        if (out >= 0) {
            fds[count] = {out, POLLIN, 0};
            owners[count++] = &out;
        }
        if (err >= 0) {
            fds[count] = {err, POLLIN, 0};
            owners[count++] = &err;
        }
        if (in >= 0) {
            fds[count] = {in, POLLOUT, 0};
            owners[count++] = &in;
        }
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (owners[i] == &in)
                feed(in, input, written);
            else
                drain(*owners[i], owners[i] == &out ? output : errors);
        }
    }
    close_fd(in);
    close_fd(out);
    close_fd(err);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

Dialog_Outcome outcome_of(int status, const std::string &errors) {
    if (errors.find(display_failure) != std::string::npos) return Dialog_Outcome::not_shown;
    if (status < 0 || !WIFEXITED(status)) return Dialog_Outcome::not_shown;
    if (WEXITSTATUS(status) == zenity_accepted) return Dialog_Outcome::accepted;
    if (WEXITSTATUS(status) == zenity_declined) return Dialog_Outcome::declined;
    return Dialog_Outcome::not_shown; // an option zenity does not know, or its own error
}

} // namespace

Zenity_Call zenity_message_call(const Message_Box &box) {
    const bool question = box.buttons == Message_Buttons::yes_no;
    const std::string caption = display_text(box.caption), text = display_text(box.text);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if ((!question && lines > long_message_lines) || longest_word(text) > long_word_characters)
        return {{"--text-info", "--title=" + caption, "--width=640", "--height=480",
                 question ? "--ok-label=Yes" : "--ok-label=OK",
                 question ? "--cancel-label=No" : "--cancel-label=Close"},
                text};
    std::vector<std::string> args = {question ? "--question" : "--info", "--title=" + caption,
                                     "--text=" + text, "--no-markup"};
    args.push_back(box.icon == Message_Icon::information ? "--icon-name=dialog-information"
                                                         : "--icon-name=");
    if (question) {
        args.push_back("--ok-label=Yes");
        args.push_back("--cancel-label=No");
    } else {
        args.push_back("--ok-label=OK");
    }
    return {args, ""};
}

Zenity_Call zenity_versions_call(const Versions_Dialog &dialog) {
    Zenity_Call call{{"--list", "--editable", "--title=" + display_text(dialog.caption),
                      "--text=" + zenity_markup_text("Versions"), "--column=Versions",
                      "--hide-header", "--ok-label=Run", "--cancel-label=Exit"},
                     ""};
    for (const std::string &item : dialog.items) {
        if (item.find_first_of("\r\n") != std::string::npos) continue;
        call.input += display_text(item);
        call.input += '\n';
    }
    return call;
}

std::string versions_selection(const Versions_Dialog &dialog, const std::string &output) {
    std::string line = output;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty()) return dialog.initial_selection;
    for (const std::string &item : dialog.items)
        if (display_text(item) == line) return item;
    return line;
}

std::string zenity_markup_text(const std::string &text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

Desktop_Session::Desktop_Session(char **env) {
    for (char **e = env; e && *e; ++e)
        environment_.emplace_back(*e);
}

std::optional<std::string> Desktop_Session::value(const char *name) const {
    const std::string prefix = std::string(name) + "=";
    for (const std::string &e : environment_)
        if (e.compare(0, prefix.size(), prefix) == 0) return e.substr(prefix.size());
    return std::nullopt;
}

bool Desktop_Session::graphical() const {
    const std::optional<std::string> x = value("DISPLAY");
    const std::optional<std::string> wayland = value("WAYLAND_DISPLAY");
    return (x && !x->empty()) || (wayland && !wayland->empty());
}

Dialog_Result Desktop_Session::run_zenity(const Zenity_Call &call) const {
    const std::string &input = call.input;
    Dialog_Result result;
    if (!graphical()) return result;
    // Looked up on the session's PATH; an empty element does not stand for
    // the current directory here, so a file called zenity in the folder the
    // program was started in is never run.
    const std::optional<std::string> program =
        Posix_Platform::find_on_path("zenity", "", value("PATH").value_or(""));
    if (!program) return result;

    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        (!input.empty() && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)) {
        for (int *fd : {&out[0], &out[1], &err[0], &err[1], &in[0], &in[1]})
            close_fd(*fd);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> texts = {"zenity"};
    texts.insert(texts.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char *> argv;
    for (std::string &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment_;
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close_fd(out[1]);
    close_fd(err[1]);
    close_fd(in[1]);
    if (rc != 0) {
        close_fd(out[0]);
        close_fd(err[0]);
        close_fd(in[0]);
        return result;
    }
    std::string errors;
    exchange(in[0], out[0], err[0], input, result.output, errors);
    result.outcome = outcome_of(wait_for(pid), errors);
    return result;
}

Dialog_Result Desktop_Session::message_box(const Message_Box &box) const {
    return run_zenity(zenity_message_call(box));
}

Dialog_Result Desktop_Session::versions_dialog(const Versions_Dialog &dialog) const {
    return run_zenity(zenity_versions_call(dialog));
}

} // namespace platform
