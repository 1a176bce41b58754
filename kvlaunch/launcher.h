// The launcher's records and helpers, shared by the console program
// (kvlaunch) and the windowed one (kvlaunchw).
//
// A run, one stage after the other:
//   start-up (product_table.cpp): install root, product name, platform
//     class, initial environment;
//   the command line (command_line.cpp) into a LaunchRequest;
//   discovery (discovery.cpp) of the release, version and executable into a
//     LaunchPlan;
//   the product's environment (environment.cpp, the X server of pelvan in
//     x_server.cpp) and the parallel set-up (parallel.cpp);
//   the start (start.cpp): command line, start-up information, the child,
//     waiting and the timing report.
// Every exit goes through Launch_Exit so that the windowed build can show its
// collected messages first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kvlaunch/output_channel.h"
#include "platform/platform.h"

namespace kvlaunch {

// ------------------------------------------------------------ product table

struct ProductRow {
    const char *name;            // product code
    const char *home_variable;   // gives the product home when set
    const char *directory_word;  // release directories are {word}{release}
    const char *prefix;          // executables are {prefix}{revision}.exe
    const char *default_version; // null when the row has none
    bool front_end;              // works with the vexil front end
    bool waits;                  // the launcher waits for the product
};

// The twenty rows, in search order.
const std::vector<ProductRow> &product_table();

// The first row whose name equals the product name ignoring case, or null.
const ProductRow *find_row(const std::string &product_name);

// ------------------------------------------------------------ request

struct LaunchRequest {
    std::optional<std::string> release_choice; // "list" asks for the listing
    std::optional<std::string> version_choice;
    std::optional<std::string> revision_choice;
    std::vector<std::string> product_args;
    bool dump = false;
    bool debug = false;
    bool debug_client = false;
    std::string command_prefix;
    std::string timing_file;
    std::optional<std::string> startup_file;
    bool show_environment = false;
    bool server_mode = false;
    bool client_mode = false;
    std::string client_name;
    std::string project;
    bool minimized = false;
    std::string graphics_driver;
    bool node = false;
    bool parallel = false;
    std::string communicator;
    int process_count = 0;
    bool trace = false;
    bool auto_spawn = false;
    std::string remote_host;
    bool wait = false;
    // Second form only: the job identifier.
    std::optional<std::string> job_id;
};

// ------------------------------------------------------------ plan

struct LaunchPlan {
    std::string product_code;
    std::string directory_word;
    std::string release;
    std::string product_home;
    std::string front_end_home;
    std::string client_home;
    std::string architecture_directory;
    std::string version;
    std::string executable_directory;
    std::string executable_prefix;
    std::string revision;
    bool uses_front_end = false;
    bool standalone = false;
    bool wait = false;
    bool parallel = false;
};

// ------------------------------------------------------------ run state

enum class Build { console, windowed };

// Ends the run with a status; caught by run_launcher.
struct Launch_Exit {
    int status;
};

// What start-up found and what every later stage shares.
struct Launcher {
    Launcher(platform::Platform &sys, Output_Channel &out, Build build)
        : sys(sys), out(out), build(build) {}

    platform::Platform &sys;
    Output_Channel &out;
    Build build;

    std::string install_root;
    bool ntbin_layout = false;
    std::string product_name;
    std::string architecture;
    int platform_class = 0; // 0 NT family, 1 Windows 95 family, 2 Win32s
    std::optional<std::string> wait_preference;
    std::optional<std::string> vexil;         // VEXIL
    std::optional<std::string> vexil_enabled; // VEXIL_ENABLED
    std::optional<std::string> qx_debug;      // QX_DEBUG
    std::optional<std::string> client;        // CLIENT
    bool client_mode = false;                 // copied from the request once it is read
    // The directory word the install root was cut at ("ntbin", "NTBIN",
    // "bin" or "BIN" as found in the launcher's path; "bin" when none was).
    std::string program_directory_word = "bin";
    // The directory of the launcher's own path (L'): the path cut at its last
    // separator, "." when it has none.  The MPI start program lives here.
    std::string own_directory = ".";

    // An nmpi node launch puts its executable and arguments into the group
    // file instead of the command line; the parallel set-up writes them.
    // The argument text starts as one space, each argument adds a space and
    // itself.
    std::string nmpi_node_executable;
    std::string nmpi_node_arguments = " ";

    // Every variable the launcher set, in order (NAME=value).
    std::vector<std::string> environment_block;

    char sep() const { return sys.path_separator(); }
};

// ------------------------------------------------------------ helpers

// Appends NAME=value to the environment block and, unless the platform
// class is 2, sets it in the process environment as well.
void set_env(Launcher &l, const std::string &text);

// The name equals the current product name ignoring case, or both begin
// with "ruba" ignoring case.
bool is_product(const Launcher &l, const std::string &name);

// a, the platform's path separator, b.
std::string join_path(const Launcher &l, const std::string &a, const std::string &b);

// A path the launcher puts on a command line (the product's executable, the
// MPI start program, the X server, the start-up script of terrix, the vmpi
// group file): the path itself, or, when it holds a blank, a tab or a double
// quote, the path in double quotes written so that the Windows rules split
// it back into exactly this path.  Texts the user typed (-pre, QX_DEBUG, the
// product's arguments) are never quoted.
std::string command_line_path(const std::string &path);

// Equal ignoring ASCII case; begins with ignoring case.
bool equal_nocase(const std::string &a, const std::string &b);
bool begins_nocase(const std::string &text, const std::string &prefix);

// The integer value of the leading digits (after an optional sign and
// leading white space), 0 when there are none; saturated at the int range.
int leading_int(const std::string &text);

// Start-up steps: install root, ntbin layout, product name, platform class,
// the initial environment and the front-end overrides.
void start_up(Launcher &l);

// Writes a message to the output channel.
void say(Launcher &l, const std::string &text);

// Ends the run.
[[noreturn]] void finish(int status);

// ------------------------------------------------------------ command line

// Fills the request from the arguments (without the program name) in the
// form the product name selects.  May end the run (-help, a missing value).
LaunchRequest parse_command_line(Launcher &l, const std::vector<std::string> &args);

// The usage texts; both end the run with status 1.
[[noreturn]] void full_usage(Launcher &l);
[[noreturn]] void short_usage(Launcher &l);
// The line of the short usage, also the first line of the version chooser.
std::string short_usage_line(const Launcher &l);

// ------------------------------------------------------------ discovery

// Directory helpers; each ends the run with status 254 and "Cannot read
// directory: %s\n" when the directory cannot be listed.
std::vector<std::string> list_releases(Launcher &l, const std::string &dir,
                                       const std::string &word);
std::optional<std::string> best_release(const std::vector<std::string> &list, bool korvel4);
std::vector<std::string> list_versions(Launcher &l, const std::string &dir);
std::vector<std::string> list_revisions(Launcher &l, const std::string &dir,
                                        const std::string &prefix);
std::optional<std::string> best_revision(const std::vector<std::string> &list);
std::optional<std::string> link_version(Launcher &l, const std::string &dir,
                                        const std::string &name);

// Values used for comparing releases and revisions.
long double release_value(const std::string &release);
long double revision_value(const std::string &revision);

// The order in which a sorted list box (the Versions dialog's) shows two
// texts: symbols before digits before letters, letters without case, hyphens
// and apostrophes counted only between texts otherwise equal; texts that
// differ only in case by their bytes (list_order.cpp).
bool listed_before(const std::string &a, const std::string &b);

// Writes a heading (filled with the directory) and the entries, six on the
// first line and five on each later one.
void write_listing(Launcher &l, const char *heading, const std::string &dir,
                   const std::vector<std::string> &entries);

extern const char releases_heading[];
extern const char versions_heading[];

// {prefix}{revision digits}[s].exe
std::string executable_name(const LaunchPlan &plan);
// The executable directory joined with the executable name.
std::string executable_path(const Launcher &l, const LaunchPlan &plan);

// Discovery: chooses the row, release, homes, version, executable directory
// and revision, appends the front-end arguments to the request.  May end the
// run (listings, usage, missing release, directory or executable).
LaunchPlan discover(Launcher &l, LaunchRequest &request);

// ------------------------------------------------------------ environment

// The launcher's own program directory: {install root}/ntbin/ntx86 (or
// bin/ntx86); on systems whose names keep case, with the directory word as
// it was found in the launcher's path.
std::string launcher_directory(const Launcher &l);

// Sets every variable of the product's environment in order (environment.cpp).
// May append the start-up script arguments of terrix to product_args and
// start the X server of pelvan.
void compose_environment(Launcher &l, LaunchRequest &request, const LaunchPlan &plan);

// The X-server preparation of pelvan (x_server.cpp): its variables, the X
// server's start, and the changes to the PATH text (the text after "PATH=").
void prepare_x_server(Launcher &l, const LaunchPlan &plan, std::string &path_text);

// ------------------------------------------------------------ parallel runs

// The host or node arguments of a parallel launch started by the front end
// or a host process (parallel_arguments.cpp), called by discovery after its
// front-end arguments: appends to product_args and may set command_prefix,
// debug and KORVEL_SHARED_DIR.
void parallel_arguments(Launcher &l, LaunchRequest &request, const LaunchPlan &plan);

// The nmpi group file; its name in the command line marks an nmpi node
// launch (start.cpp).
extern const char nmpi_group_file[];

// The computer name: the value of COMPUTERNAME, else the platform's name of
// the machine, else the empty text.
std::string computer_name(Launcher &l);

// The parallel set-up's part of the start.  Both act only on parallel runs.
// OMP_NUM_THREADS or MPI_PRIORITY (parallel.cpp).
void set_parallel_environment(Launcher &l, const LaunchRequest &request, const LaunchPlan &plan);
// Writes the nmpi and vmpi process-group files (group_files.cpp); may extend
// the command line; ends the run with status 2 on their errors.
void write_group_files(Launcher &l, const LaunchRequest &request, const LaunchPlan &plan,
                       std::string &command_line);

// ------------------------------------------------------------ the start

struct Command {
    std::string application_name; // empty when the line begins with a prefix
    std::string command_line;
};

// Said when a debugger is asked for (-debug, MPI_DEBUG) without a debugger
// command in QX_DEBUG; the product then starts without one.
extern const char no_debugger_message[];

// The product's command line; sets KORVEL_LOG for the -i rule.
Command build_command(Launcher &l, const LaunchRequest &request, const LaunchPlan &plan);

// How the child is started in this build.
platform::Startup_Info startup_info(Launcher &l, const LaunchRequest &request);

// A local time in the 24-character form "Www Mmm dd hh:mm:ss yyyy" and a
// line end.
std::string local_time_text(const platform::Local_Time &t);

// Builds the command line, lists the environment with -env, starts the child,
// stores its id for KORVEL_CHILD, waits and writes the timing report when the
// plan waits.  Returns the exit status: the child's exit status after
// waiting, 0 without waiting; ends the run with 255 when the child cannot be
// started.
int start_product(Launcher &l, LaunchRequest &request, const LaunchPlan &plan);

// ------------------------------------------------------------ the run

// One whole run; returns the exit status.  args excludes the program name.
int run_launcher(platform::Platform &sys, Output_Channel &out, Build build,
                 const std::vector<std::string> &args);

} // namespace kvlaunch
