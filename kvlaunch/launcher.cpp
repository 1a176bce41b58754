// One run of the launcher: start-up, command line, discovery, the product's
// environment and the start.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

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
        compose_environment(l, request, plan);
        status = start_product(l, request, plan);
    } catch (const Launch_Exit &e) {
        status = e.status;
    }
    out.flush();
    return status;
}

} // namespace kvlaunch
