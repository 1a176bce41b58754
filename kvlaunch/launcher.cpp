// One run of the launcher: start-up, command line, discovery, and the
// report of the plan that would be started.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

std::string yes_no(bool flag) {
    return flag ? "yes" : "no";
}

} // namespace

void report_plan(Launcher &l, const LaunchRequest &request, const LaunchPlan &plan) {
    const std::string executable = executable_path(l, plan);
    std::string command_line = executable;
    for (const std::string &arg : request.product_args)
        command_line += " " + arg;
    if (request.show_environment) {
        for (const std::string &text : l.environment_block)
            say(l, text + "\n");
        say(l, "\nExecutable:\n" + command_line + "\n");
        l.out.flush();
    }
    say(l, "Launch plan for " + l.product_name + ":\n");
    auto line = [&](const char *label, const std::string &value) {
        std::string text = "  ";
        text += label;
        if (value.empty()) {
            say(l, text + "\n");
            return;
        }
        text.resize(26, ' ');
        say(l, text + value + "\n");
    };
    line("product code", plan.product_code);
    line("release", plan.release);
    line("product home", plan.product_home);
    line("front-end home", plan.front_end_home);
    line("client home", plan.client_home);
    line("architecture directory", plan.architecture_directory);
    line("version", plan.version);
    line("executable directory", plan.executable_directory);
    line("executable prefix", plan.executable_prefix);
    line("revision", plan.revision);
    line("uses front end", yes_no(plan.uses_front_end));
    line("standalone", yes_no(plan.standalone));
    line("wait", yes_no(plan.wait));
    line("parallel", yes_no(plan.parallel));
    line("executable", executable);
    for (std::size_t i = 0; i < request.product_args.size(); ++i)
        line(i == 0 ? "arguments" : "", request.product_args[i]);
    say(l, "This launcher reports the plan; it does not start the product yet.\n");
}

int run_launcher(platform::Platform &sys, Output_Channel &out, Build build,
                 const std::vector<std::string> &args) {
    Launcher l(sys, out, build);
    int status = 0;
    try {
        start_up(l);
        LaunchRequest request = parse_command_line(l, args);
        l.client_mode = request.client_mode;
        out.set_context(l.product_name, request.client_mode);
        LaunchPlan plan = discover(l, request);
        out.set_context(l.product_name, request.client_mode);
        report_plan(l, request, plan);
    } catch (const Launch_Exit &e) {
        status = e.status;
    }
    out.flush();
    return status;
}

} // namespace kvlaunch
