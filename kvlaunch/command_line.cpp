// The two command-line forms and the usage texts.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

// Matches at position 0 only, so "-r6" has the prefix "-r" but "x-r6" does not. An argument equal
// to the prefix matches too.
bool prefix(const std::string &arg, const char *p) {
    return arg.rfind(p, 0) == 0;
}

// The value of an option that takes the next argument.  Given as the last
// argument, the option has no value: the run ends with a message and the
// short usage.
std::string next_value(Launcher &l, const std::vector<std::string> &args, std::size_t &i) {
    if (i + 1 >= args.size()) {
        say(l, "Missing value after " + args[i] + ".\n");
        short_usage(l);
    }
    // Advancing the caller's index consumes the value, so the loop does not parse it again. The
    // value is taken as it stands: "-pre -debug" makes "-debug" the prefix and leaves debug unset.
    return args[++i];
}

// Drops the two characters of the option: "-r6.1" gives "6.1". A bare "-r" gives "list", the word
// on which discover writes a listing and ends the run.
std::string choice_text(const std::string &arg) {
    std::string text = arg.substr(2);
    return text.empty() ? "list" : text;
}

// The options that set how the product runs (debugging, client and server,
// waiting, the environment); true when args[i] is one of them.
bool run_option(Launcher &l, LaunchRequest &r, const std::vector<std::string> &args,
                std::size_t &i) {
    const std::string &a = args[i];
    if (a == "-pre") {
        r.command_prefix = next_value(l, args, i);
    } else if (a == "-debugclient") {
        r.debug_client = true;
    } else if (a == "-debugmpi") {
        set_env(l, "MPI_DEBUG=1");
    } else if (a == "-debug") {
        r.debug = true;
    } else if (a == "-env") {
        r.show_environment = true;
    } else if (a == "-driver") {
        r.graphics_driver = next_value(l, args, i);
    } else if (a == "-serv") {
        r.server_mode = true;
    } else if (a == "-client") {
        r.client_name = next_value(l, args, i);
        r.server_mode = true;
        r.client_mode = true;
    } else if (a == "-wait") {
        r.wait = true;
    } else if (a == "-help") {
        full_usage(l);
    } else if (a == "-post") {
        set_env(l, "KORVEL_POST=yes");
    } else if (prefix(a, "-cnf=")) {
        set_env(l, "HOSTS_FILE=" + a.substr(5));
    } else if (a == "-dump") {
        r.dump = true;
    } else if (a == "-node") {
        r.node = true;
        r.client_mode = true;
    } else if (a == "-host") {
        r.client_mode = true;
    } else if (a == "-ptrace") {
        r.trace = true;
    } else if (a == "-manspa") {
        r.auto_spawn = false;
    } else if (prefix(a, "-path")) {
        set_env(l, "KORVEL_SHARED_DIR=" + a.substr(5));
    } else if (prefix(a, "-load")) {
        r.remote_host = a.substr(5);
    } else if (prefix(a, "-part")) {
        // ignored
    } else if (a == "-project") {
        r.project = next_value(l, args, i);
    } else {
        return false;
    }
    return true;
}

// The options that choose the release, revision and version, the parallel
// run and the product's own arguments; true when args[i] is one of them.
bool choice_option(Launcher &l, LaunchRequest &r, const std::vector<std::string> &args,
                   std::size_t &i, bool parallel_product) {
    const std::string &a = args[i];
    auto &out = r.product_args;
    if (a == "-cl") {
        out.push_back(next_value(l, args, i));
    } else if (a == "-qx") {
        std::string value = next_value(l, args, i);
        r.server_mode = true;
        r.client_mode = true;
        out.push_back("-qx");
        out.push_back(value);
    } else if (prefix(a, "-R") || prefix(a, "-r")) {
        r.release_choice = choice_text(a);
    } else if (prefix(a, "-e")) {
        r.revision_choice = choice_text(a);
    } else if (prefix(a, "-v")) {
        r.version_choice = choice_text(a);
    } else if (a == "-f") {
        std::string value = next_value(l, args, i);
        out.push_back("-f");
        out.push_back(value);
        r.startup_file = value;
    } else if (a == "-g") {
        r.minimized = true;
        out.push_back("-g");
    } else if (a == "-i") {
        std::string value = next_value(l, args, i);
        out.push_back("-i");
        out.push_back(value);
    } else if (a == "-o") {
        r.timing_file = next_value(l, args, i);
        r.wait = true;
    } else if (prefix(a, "-p") && parallel_product) {
        std::string name = a.substr(2);
        r.server_mode = true;
        r.parallel = true;
        r.communicator = name.empty() || name == "nt" ? "smpi" : name;
    } else if (prefix(a, "-t") && parallel_product) {
        std::string number = a.substr(2);
        r.server_mode = true;
        r.parallel = true;
        r.process_count = number.empty() ? 1 : leading_int(number);
    } else if (prefix(a, "-t") && is_product(l, "korvel4")) {
        std::string number = a.substr(2);
        r.parallel = true;
        r.process_count = number.empty() ? 1 : leading_int(number);
    } else {
        return false;
    }
    return true;
}

void standard_form(Launcher &l, LaunchRequest &r, const std::vector<std::string> &args) {
    r.auto_spawn = true;
    r.communicator = "smpi";
    r.process_count = 1;
    // The products whose -p and -t ask for a parallel run with a server.
    const bool parallel_product =
        is_product(l, "vux") || is_product(l, "trellon") || is_product(l, "korvel");
    auto &out = r.product_args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Messages shown at an exit from here on know whether the launcher
        // runs as a client.
        l.client_mode = r.client_mode;
        l.out.set_context(l.product_name, r.client_mode);
        if (run_option(l, r, args, i) || choice_option(l, r, args, i, parallel_product)) continue;
        if (prefix(a, "-")) {
            out.push_back(a);
        } else if (!r.version_choice) {
            r.version_choice = a;
        } else {
            out.push_back(a);
        }
    }
}

// Here a bare word names a job, not a version. "-v", "-e", "-p" and "-t" have no meaning to the
// launcher in this form and reach the product unchanged.
void second_form(Launcher &l, LaunchRequest &r, const std::vector<std::string> &args) {
    auto &out = r.product_args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-pre") {
            r.command_prefix = next_value(l, args, i);
        } else if (a == "-debug") {
            r.debug = true;
        } else if (a == "-env") {
            r.show_environment = true;
        } else if (a == "-driver") {
            std::string value = next_value(l, args, i);
            // Driver choices are rewritten as the product's "-dev" option, so graphics_driver
            // stays unset in this form.
            out.push_back("-dev");
            out.push_back(value);
        } else if (a == "-x11") {
            out.push_back("-dev");
            out.push_back("x11");
        } else if (a == "-opengl") {
            out.push_back("-dev");
            out.push_back("opengl");
        } else if (a == "-id") {
            std::string value = next_value(l, args, i);
            out.push_back("-id");
            out.push_back(value);
            r.job_id = value;
        } else if (a == "-new") {
            out.push_back("-new");
        } else if (prefix(a, "-R") || prefix(a, "-r")) {
            r.release_choice = choice_text(a);
        } else if (a == "-o") {
            r.timing_file = next_value(l, args, i);
            r.wait = true;
        } else if (prefix(a, "-")) {
            out.push_back(a);
        } else if (!r.job_id) {
            // "case1 extra" becomes "-id case1 extra": once job_id is set, further bare words pass
            // through as they are.
            out.push_back("-id");
            out.push_back(a);
            r.job_id = a;
        } else {
            out.push_back(a);
        }
    }
}

} // namespace

// The form follows the product name as it is on entry; discover may later change korvel to
// korvel4, after the options have been read.
LaunchRequest parse_command_line(Launcher &l, const std::vector<std::string> &args) {
    LaunchRequest r;
    if (equal_nocase(l.product_name, "pelvan") || equal_nocase(l.product_name, "vedra"))
        second_form(l, r, args);
    else
        standard_form(l, r, args);
    return r;
}

void full_usage(Launcher &l) {
    say(l, "Usage: " + l.product_name + " [version] [options]\n");
    say(l, "options:\n");
    say(l, "\t-g\t\trun with gui minimized (iconified)\n");
    say(l, "\t-env\t\tshow environment variables before running\n");
    say(l, "\t-help\t\tthis listing\n");
    say(l, "\t-i filename\tspecify input file\n");
    say(l, "\t-post\t\trun a post-processing-only executable\n");
    say(l, "\t-r\t\tlist all releases\n");
    say(l, "\t-rx\t\tspecify release x\n");
    say(l, "\t-v\t\tlist all versions\n");
    say(l, "\t-vx\t\tspecify version x x\n");
    say(l, "\t-e\t\tlist all executable revisions\n");
    say(l, "\t-ex\t\tspecify executable revision x\n");
    say(l, "\t-driver name \tspecify graphics driver (msw or opengl)\n");
    finish(1);
}

// Kept apart from short_usage so that choose_version can print the line above its list without
// ending the run there.
std::string short_usage_line(const Launcher &l) {
    return "Usage: " + l.product_name + " [version] [-help] [options]\n";
}

// Callers rely on this not returning: next_value would otherwise read past the last argument, and
// find_row_and_release would use a null row.
void short_usage(Launcher &l) {
    say(l, short_usage_line(l));
    finish(1);
}

} // namespace kvlaunch
