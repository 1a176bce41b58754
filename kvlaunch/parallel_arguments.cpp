// The arguments of the two launches of a parallel run that the front end and
// the host process start.  The host launch (-host) gives the host process the
// word "host" and one expression carrying the compute-node command line it is
// to run; the node launch (-node) gives the compute nodes the word "node" and
// the command prefix of the MPI start program of their communicator.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

const char *truth(bool value) {
    return value ? "#t" : "#f";
}

// F: the launcher's command line that starts the compute nodes.
std::string node_command_line(const LaunchRequest &r, const LaunchPlan &plan) {
    std::string f = plan.product_code + " " + r.version_choice.value_or("") + " -r" + plan.release +
                    " -p" + r.communicator + " -node -t" + std::to_string(r.process_count);
    if (r.communicator == "net") f += " -cl net";
    if (r.trace) f += " -ptrace";
    if (r.show_environment) f += " -env";
    return f;
}

// The directory the compute nodes of vmpi, net and nmpi reach the install
// tree at: KORVEL_SHARED_DIR, else the share korvel.inc of this computer,
// which is then set in KORVEL_SHARED_DIR for the launches that follow.
std::string shared_path(Launcher &l, const LaunchRequest &r) {
    if (r.communicator != "vmpi" && r.communicator != "net" && r.communicator != "nmpi") return "";
    if (auto dir = l.sys.get_env("KORVEL_SHARED_DIR")) return *dir;
    const std::string sep(1, l.sep());
    const std::string share = sep + sep + computer_name(l) + sep + "korvel.inc";
    set_env(l, "KORVEL_SHARED_DIR=" + share);
    return share;
}

// The long expression of korvel.
std::string long_expression(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan) {
    const std::string hosts_file = l.sys.get_env("HOSTS_FILE").value_or("");
    return "\"(list (tlsetvar (QUOTE parallel/function) \\\"" + node_command_line(r, plan) +
           "\\\") (tlsetvar (QUOTE parallel/rhost) \\\"" + r.remote_host +
           "\\\") (tlsetvar (QUOTE parallel/ruser) \\\"\\\") (tlsetvar (QUOTE "
           "parallel/nprocs_string) \\\"" +
           std::to_string(r.process_count) + "\\\") (tlsetvar (QUOTE parallel/auto-spawn?) " +
           truth(r.auto_spawn) + ") (tlsetvar (QUOTE parallel/trace-level) " +
           (r.trace ? "1" : "0") + ") (tlsetvar (QUOTE parallel/hostsfile) \\\"" + hosts_file +
           "\\\") (tlsetvar (QUOTE parallel/path) \\\"" + shared_path(l, r) + "\\\"))\"";
}

// The short expression of the other products.
std::string short_expression(const LaunchRequest &r, const LaunchPlan &plan) {
    return "\"(list (tlsetvar (QUOTE parallel/function) \\\"" + node_command_line(r, plan) +
           "\\\") (tlsetvar (QUOTE parallel/rhost) \\\"\\\") (tlsetvar (QUOTE parallel/ruser) "
           "\\\"\\\") (tlsetvar (QUOTE parallel/nprocs_string) \\\"" +
           std::to_string(r.process_count) + "\\\") (tlsetvar (QUOTE parallel/auto-spawn?) " +
           truth(r.auto_spawn) + ") (tlsetvar (QUOTE parallel/trace?) " + truth(r.trace) +
           ") (tlsetvar (QUOTE parallel/path) \\\"\\\"))\"";
}

void host_arguments(Launcher &l, LaunchRequest &r, const LaunchPlan &plan) {
    r.product_args.push_back("host");
    r.product_args.push_back(is_product(l, "korvel") ? long_expression(l, r, plan)
                                                     : short_expression(r, plan));
}

// The MPI start program in the launcher's own directory starts the nodes of
// smpi (under the debugger of QX_DEBUG when MPI_DEBUG is set) and of nmpi
// (from the group file); other communicators keep any prefix given.  With
// MPI_DEBUG but no debugger command the nodes start as without MPI_DEBUG.
void node_arguments(Launcher &l, LaunchRequest &r) {
    r.product_args.push_back("node");
    const std::string count = std::to_string(r.process_count);
    const std::string mpirun = command_line_path(join_path(l, l.own_directory, "mpirun"));
    if (r.communicator == "smpi") {
        const bool mpi_debug = l.sys.get_env("MPI_DEBUG").has_value();
        if (mpi_debug && l.qx_debug) {
            r.command_prefix = *l.qx_debug + " " +
                               command_line_path(join_path(l, l.own_directory, "mpirun.exe")) +
                               " -np " + count;
            r.debug = true;
            return;
        }
        if (mpi_debug) say(l, no_debugger_message);
        r.command_prefix = mpirun + " -np " + count;
    } else if (r.communicator == "nmpi") {
        r.command_prefix = mpirun + " -f " + nmpi_group_file;
    }
}

} // namespace

std::string computer_name(Launcher &l) {
    if (auto name = l.sys.get_env("COMPUTERNAME")) return *name;
    return l.sys.computer_name().value_or("");
}

void parallel_arguments(Launcher &l, LaunchRequest &r, const LaunchPlan &plan) {
    if (!r.parallel || !r.client_mode) return;
    if (r.node)
        node_arguments(l, r);
    else
        host_arguments(l, r, plan);
}

} // namespace kvlaunch
