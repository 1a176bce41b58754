// The process-group files of the nmpi and vmpi start programs, written just
// before a node launch starts them: fnmpi___.pg in the current directory and
// fvmpi___.pg in TEMP.  Each lists the local computer and the hosts of the
// host file (HOSTS_FILE, set with -cnf=) up to the process count.  Every
// error ends the launch with status 2 before anything starts.
//
// A group file is always put in place as a new file renamed over its name
// (Platform::replace_file): TEMP is often shared, and a symbolic link or
// another file planted at the name must not make the launcher write into
// some other file.
#include <cstddef>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

const char vmpi_group_file[] = "fvmpi___.pg";

// The longest host name; a longer one is refused, not cut.
constexpr std::size_t max_host_name = 1023;
// The largest host file read (a list of names: far below this).
constexpr std::size_t max_host_file = 16u << 20;

// nmpi speaks on standard error, vmpi on standard output.
enum class Stream { error, output };

// Writes one group of messages and flushes the stream.
void tell(Launcher &l, Stream stream, const std::string &text) {
    if (stream == Stream::error) {
        l.out.write_error(text);
    } else {
        say(l, text);
        l.out.flush();
    }
}

[[noreturn]] void fail(Launcher &l, Stream stream, const std::string &text) {
    tell(l, stream, text);
    finish(2);
}

std::string lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The host names of a host file, one at a time.
class Host_Names {
  public:
    explicit Host_Names(std::string text) : text_(std::move(text)) {}
    // The next white-space-separated name; no value at the end of the file.
    std::optional<std::string> next() {
        while (at_ < text_.size() && is_blank(text_[at_]))
            ++at_;
        if (at_ == text_.size()) return std::nullopt;
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_blank(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// The content of the host file; no value when it cannot be read.  A file
// too large for a host list is refused.
std::optional<std::string> read_host_file(Launcher &l, Stream stream, const std::string &name) {
    auto text = l.sys.read_file(name, max_host_file + 1);
    if (text && text->size() > max_host_file)
        fail(l, stream,
             "\n Error: Host list file " + name + " is larger than " +
                 std::to_string(max_host_file) + " bytes" +
                 "\n Exiting: Please shorten the host file and restart");
    return text;
}

// What the host file gives a group file: whether it names a first host (the
// local computer's line), the further hosts that get lines of their own, the
// number of hosts counted, and whether the file ended before the process
// count was reached.
struct Hosts {
    bool local = false;
    std::vector<std::string> further;
    int count = 0;
    bool short_of_processes = false;
};

// Takes the hosts of the host file up to the process count.  The first name
// should be the local computer (a warning when it is another); it is counted
// but its line names the local computer.
Hosts take_hosts(Launcher &l, Stream stream, const std::string &file_name, std::string text,
                 int process_count, const std::string &computer) {
    auto accept = [&](const std::string &name) {
        if (name.size() > max_host_name)
            fail(l, stream,
                 "\n Error: Host name longer than " + std::to_string(max_host_name) +
                     " characters in host list file " + file_name +
                     "\n Exiting: Please correct the host file and restart");
    };
    Hosts hosts;
    Host_Names names(std::move(text));
    auto first = names.next();
    if (first) {
        accept(*first);
        if (lower(*first) != computer)
            tell(l, stream,
                 "\n Warning: First hostname in hostfile must be the local computer name"
                 "\n To see your local computer name, type set COMPUTERNAME in a command window"
                 "\n Spawning job on the local computer");
        hosts.local = true;
        hosts.count = 1;
        while (auto name = names.next()) {
            if (hosts.count >= process_count) return hosts;
            accept(*name);
            hosts.further.push_back(*name);
            ++hosts.count;
        }
    }
    hosts.short_of_processes = hosts.count < process_count;
    return hosts;
}

// ------------------------------------------------------------ nmpi

[[noreturn]] void nmpi_cannot_create(Launcher &l) {
    fail(l, Stream::error,
         "\n Error: Cannot create nmpi process group file"
         "\n Exiting: Please make sure disk is not full and"
         "\n you have write permission in this directory");
}

// fnmpi___.pg: the local computer with the node executable and its
// arguments, then one line per further host naming the executable's copy on
// that host.  The command line stays the MPI prefix alone.
void write_nmpi_group_file(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan) {
    const std::string hosts_file = l.sys.get_env("HOSTS_FILE").value_or("");
    auto text = read_host_file(l, Stream::error, hosts_file);
    if (!text)
        fail(l, Stream::error,
             "\n Error: Host list file " + hosts_file + " does not exist!" +
                 "\n Exiting: Please create the host file and restart");
    if (!l.sys.replace_file(nmpi_group_file, "")) nmpi_cannot_create(l);

    const std::string computer = lower(computer_name(l));
    Hosts hosts =
        take_hosts(l, Stream::error, hosts_file, std::move(*text), r.process_count, computer);
    std::string lines;
    if (hosts.local)
        lines += computer + " " + l.nmpi_node_executable + " " + l.nmpi_node_arguments + "\n";
    for (const std::string &host : hosts.further)
        lines += host + " c:\\temp\\" + executable_name(plan) + "\n";
    if (hosts.short_of_processes)
        tell(l, Stream::error,
             "\n Warning: Hostfile has only " + std::to_string(hosts.count) + " hosts. To spawn " +
                 std::to_string(r.process_count) + " compute nodes" +
                 "\n add more hosts and restart. Computation will proceed with " +
                 std::to_string(hosts.count) + " hosts.");
    if (!l.sys.replace_file(nmpi_group_file, lines)) nmpi_cannot_create(l);
}

// ------------------------------------------------------------ vmpi

[[noreturn]] void vmpi_cannot_create(Launcher &l, const std::string &temp) {
    fail(l, Stream::output,
         "\n Error: Cannot create vmpi process group file in temp directory " + temp +
             "\n Exiting: Please make sure disk is not full and"
             "\n you have write permission in that directory"
             "\n You may use 'set TEMP=<dir>' in a command window to a directory where you "
             "have write permission"
             "\n and start korvel from that window");
}

// fvmpi___.pg: "local 0", one line per further host with the node
// executable below the shared directory, and the processes the hosts lack
// on the local computer.  The command line gets -p4pg and the file.
void write_vmpi_group_file(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan,
                           std::string &command_line) {
    const auto hosts_file = l.sys.get_env("HOSTS_FILE");
    if (!hosts_file)
        fail(l, Stream::output, "\n Error: Specify hostfile with -cnf=<filename> and restart.");
    auto text = read_host_file(l, Stream::output, *hosts_file);
    if (!text)
        fail(l, Stream::output,
             "\n Error: Host list file " + *hosts_file +
                 " does not exist or option cnf=<filename> not supplied!" +
                 "\n Exiting: Please create the host file and restart");
    // Without TEMP there is no directory for the file (the name alone would
    // put it at the root).
    const auto temp = l.sys.get_env("TEMP");
    if (!temp) vmpi_cannot_create(l, "");
    const std::string group_file = join_path(l, *temp, vmpi_group_file);
    if (!l.sys.replace_file(group_file, "")) vmpi_cannot_create(l, *temp);
    const auto shared = l.sys.get_env("KORVEL_SHARED_DIR");
    if (!shared)
        fail(l, Stream::output,
             "\n Error: Korvel shared directory name not specified"
             "\n Use -path option or set KORVEL_SHARED_DIR envronment variable"
             "\n Name must conform to the UNC convention \\\\<hostname>\\<sharename>"
             "\n Please verify the KORVEL.INC directory is shared with a valid sharename");

    const std::string computer = lower(computer_name(l));
    Hosts hosts =
        take_hosts(l, Stream::output, *hosts_file, std::move(*text), r.process_count, computer);
    // The node executable as the hosts reach it through the share.
    const std::string shared_exe =
        join_path(l,
                  join_path(l,
                            join_path(l, join_path(l, *shared, plan.product_code + plan.release),
                                      l.architecture),
                            plan.version),
                  executable_name(plan));
    std::string lines;
    if (hosts.local) lines += "local 0\n";
    for (const std::string &host : hosts.further)
        lines += host + " 1 " + shared_exe + "\n";
    if (hosts.short_of_processes) {
        tell(l, Stream::output,
             "\n Warning: Hostfile has only " + std::to_string(hosts.count) +
                 " hosts,and number of processors" + "\n specified is " +
                 std::to_string(r.process_count) + ". Spawning remainder on node-0 machine.");
        lines += computer + " " + std::to_string(r.process_count - hosts.count) + " " + shared_exe +
                 "\n";
    }
    if (!l.sys.replace_file(group_file, lines)) vmpi_cannot_create(l, *temp);
    command_line += " -p4pg " + command_line_path(group_file);
}

} // namespace

void write_group_files(Launcher &l, const LaunchRequest &r, const LaunchPlan &plan,
                       std::string &command_line) {
    if (!r.parallel) return;
    if (command_line.find(nmpi_group_file) != std::string::npos) write_nmpi_group_file(l, r, plan);
    if (r.command_prefix.empty() && executable_path(l, plan).find("vmpi") != std::string::npos)
        write_vmpi_group_file(l, r, plan, command_line);
}

} // namespace kvlaunch
