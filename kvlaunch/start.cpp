// Starting the product: its command line, the start-up information of each
// build, the -env listing, the child process and its id for the process that
// started the launcher (KORVEL_CHILD), waiting and the timing report.
#include <cstdio>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

const char nmpi_group_file[] = "fnmpi___.pg";
const char no_debugger_message[] = "QX_DEBUG is not set: starting without a debugger.\n";

namespace {

bool nmpi_node_launch(const LaunchRequest &r, const std::string &command_line) {
    return r.parallel && r.communicator == "nmpi" &&
           command_line.find(nmpi_group_file) != std::string::npos;
}

std::string seconds_text(const char *format, double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, seconds);
    return buffer;
}

void write_timing_report(Launcher &l, const LaunchRequest &r, std::int64_t start,
                         const platform::Process &child) {
    const std::int64_t end = l.sys.clock_seconds();
    std::string report = "Start: " + local_time_text(l.sys.local_time(start));
    report += "End:   " + local_time_text(l.sys.local_time(end));
    report += seconds_text("Elapsed Time: %.2f sec\n", static_cast<double>(end - start));
    if (auto t = l.sys.times(child))
        report += seconds_text("CPU Time:     %.2f sec\n",
                               static_cast<double>(t->kernel_100ns + t->user_100ns) / 1e7);
    else
        report += "CPU Time: (unavailable)\n";
    // A timing file that cannot be written gets no report.
    l.sys.write_file(r.timing_file, report);
}

// Waits for the child and writes the timing report when one was asked for.
// Returns the child's exit status.
int wait_for_child(Launcher &l, const LaunchRequest &r, const Command &c,
                   const platform::Process &child) {
    const std::int64_t start = l.sys.clock_seconds();
    std::optional<int> code;
    if (l.sys.wait(child)) code = l.sys.exit_code(child);
    if (!code) {
        say(l, "Unable to wait for " + c.command_line + "\n" + l.sys.last_error_text() + "\n");
        return 255;
    }
    if (!r.timing_file.empty()) write_timing_report(l, r, start, child);
    return *code;
}

} // namespace

std::string local_time_text(const platform::Local_Time &t) {
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char *day = t.weekday >= 0 && t.weekday < 7 ? days[t.weekday] : "???";
    const char *month = t.month >= 1 && t.month <= 12 ? months[t.month - 1] : "???";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, t.day,
                  t.hour, t.minute, t.second, t.year);
    return buffer;
}

Command build_command(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan) {
    Command c;
    const std::string exe = executable_path(l, plan);
    // -debug without -pre needs the debugger command of QX_DEBUG; without
    // one the product starts as without -debug.
    const bool debugger = r.debug && (!r.command_prefix.empty() || l.qx_debug);
    if (r.debug && !debugger) say(l, no_debugger_message);
    // The application name is the path itself; on the command line a path
    // with blanks is quoted, so that it stays one argument.  The nmpi group
    // file takes the path as it is.
    if (!debugger && r.command_prefix.empty()) {
        c.application_name = exe;
        c.command_line = command_line_path(exe);
    } else {
        c.command_line = r.command_prefix.empty() ? *l.qx_debug : r.command_prefix;
        if (nmpi_node_launch(r, c.command_line))
            l.nmpi_node_executable = exe;
        else
            c.command_line.append(" ").append(command_line_path(exe));
    }
    const bool log_rule = is_product(l, "korvel4") || is_product(l, "blokra");
    const std::vector<std::string> &args = r.product_args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (log_rule && args[i] == "-i" && i + 1 < args.size()) {
            set_env(l, "KORVEL_LOG=" + args[++i]);
        } else if (r.parallel && c.command_line.find(nmpi_group_file) != std::string::npos) {
            l.nmpi_node_arguments += " " + args[i];
        } else {
            c.command_line += " " + args[i];
        }
    }
    return c;
}

platform::Startup_Info startup_info(Launcher &l, const LaunchRequest &r) {
    platform::Startup_Info s;
    if (r.client_mode || l.build == Build::console) {
        // A client shares the launcher's standard handles, without a window
        // of its own.
        if (r.client_mode && !r.debug) {
            s.use_std_handles = true;
            s.use_show_mode = true;
            s.show_mode = platform::Show_Mode::hidden;
        }
        return s;
    }
    // The windowed build passes on the launcher's own show mode, minimized
    // with -g and instead of hidden.
    s.use_show_mode = true;
    s.show_mode = l.sys.own_show_mode();
    if (s.show_mode == platform::Show_Mode::hidden || r.minimized)
        s.show_mode = platform::Show_Mode::minimized;
    return s;
}

int start_product(Launcher &l, LaunchRequest &r, const LaunchPlan &plan) {
    Command c = build_command(l, r, plan);
    set_parallel_environment(l, r, plan);
    write_group_files(l, r, plan, c.command_line);

    if (r.show_environment) {
        for (const std::string &text : l.environment_block)
            say(l, text + "\n");
        say(l, "\nExecutable:\n" + c.command_line + "\n");
        l.out.flush();
    } else if (!l.out.windowed()) {
        // What the console launcher wrote comes before the child's output.
        l.out.flush();
    }

    platform::Process_Request request;
    request.application_name = c.application_name;
    request.command_line = c.command_line;
    request.use_environment_block = l.platform_class == 2;
    if (request.use_environment_block) request.environment_block = l.environment_block;
    request.startup = startup_info(l, r);
    std::optional<platform::Process> child = l.sys.create_process(request);
    if (!child) {
        say(l, "Unable to execute " + c.application_name + " " + c.command_line + "\n");
        say(l, l.sys.last_error_text() + "\n");
        finish(255);
    }
    if (auto handle = l.sys.get_env("KORVEL_CHILD"))
        l.sys.store_in_file_mapping(*handle, child->id);

    int status = 0;
    if (plan.wait) status = wait_for_child(l, r, c, *child);
    l.sys.close(*child);
    return status;
}

} // namespace kvlaunch
