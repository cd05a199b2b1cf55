#pragma once

// A one-node Slurm cluster on localhost for a test: munged with a key of its own, slurmctld and
// slurmd from a slurm.conf made in the test's folder, on free ports, SLURM_CONF set for the
// clients this process starts. Its daemons are ended by the pids they wrote, never by name.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/shell_command.h"
#include "platform/tests/temp_dir.h"
#include "tools/testing/test_deadline.h"

namespace optimiser_test {

class LocalSlurmCluster {
public:
    // Starts the cluster; false with the reason in `problem`. After one start failed, the later
    // ones of the process fail at once with its reason.
    bool Start(std::string& problem) {
        static std::string earlier;
        if (!earlier.empty()) {
            problem = "as at the first start: " + earlier;
            return false;
        }
        if (StartDaemons(problem)) return true;
        earlier = problem;
        return false;
    }

    ~LocalSlurmCluster() {
        // Clients of a cluster that never came up would only retry until their time-outs.
        if (started_) {
            Run("/usr/bin/scancel --full --user=" + User());
            Run("/usr/bin/scontrol shutdown");
        }
        End("slurmd.pid", !started_);
        End("slurmctld.pid", !started_);
        End("munge/munged.pid", true);
        unsetenv("SLURM_CONF");
    }

    // The array ids of the jobs squeue lists, one per line.
    static std::string QueuedJobs() { return Output("squeue --noheader --format=%F"); }

    static std::string Output(const std::string& command) {
        std::optional<platform::ShellCommand> run = platform::ShellCommand::Start(command + " 2>/dev/null");
        if (!run) return {};
        std::string out;
        char buffer[4096];
        for (std::ptrdiff_t n; (n = run->Read(buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        run->Close();
        return out;
    }

    const platform::TempDir& Folder() const { return folder_; }

private:
    bool StartDaemons(std::string& problem) {
        for (const char* daemon : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"})
            if (access(daemon, X_OK) != 0) {
                problem = std::string(daemon) + " is not installed (tools/install-deps.sh installs slurm-wlm and munge)";
                return false;
            }
        namespace fs = std::filesystem;
        for (const char* sub : {"munge", "state", "spool"})
            fs::create_directories(folder_.File(sub));
        fs::permissions(folder_.File("munge"), fs::perms::owner_all, fs::perm_options::replace);
        {
            std::ofstream key(folder_.File("munge/munge.key"), std::ios::binary);
            std::random_device random;
            for (int i = 0; i < 1024; ++i)
                key.put(static_cast<char>(random()));
        }
        fs::permissions(folder_.File("munge/munge.key"), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        if (Run("/usr/sbin/munged --force --key-file=" + Q("munge/munge.key") + " --socket=" + Q("munge/socket") +
                " --pid-file=" + Q("munge/munged.pid") + " --log-file=" + Q("munge/munged.log") +
                " --seed-file=" + Q("munge/seed")) != 0) {
            problem = "munged did not start: " + Read("munge/munged.log");
            return false;
        }
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        const std::string hostname(host);
        const std::string name = hostname.substr(0, hostname.find('.'));
        const int cpus = static_cast<int>(std::max(2u, std::min(4u, std::thread::hardware_concurrency())));
        std::ofstream(folder_.File("slurm.conf"))
            << "ClusterName=optimiser\nSlurmctldHost=" << name << "(127.0.0.1)\nSlurmctldPort=" << FreePort()
            << "\nSlurmdPort=" << FreePort() << "\nAuthType=auth/munge\nAuthInfo=socket=" << folder_.File("munge/socket")
            << "\nCredType=cred/munge\nSlurmUser=" << User() << "\nSlurmdUser=" << User() << "\nStateSaveLocation="
            << folder_.File("state") << "\nSlurmdSpoolDir=" << folder_.File("spool")
            << "\nSlurmctldPidFile=" << folder_.File("slurmctld.pid") << "\nSlurmdPidFile=" << folder_.File("slurmd.pid")
            << "\nSlurmctldLogFile=" << folder_.File("slurmctld.log") << "\nSlurmdLogFile=" << folder_.File("slurmd.log")
            << "\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nJobAcctGatherType=jobacct_gather/none"
               "\nAccountingStorageType=accounting_storage/none\nSelectType=select/cons_tres"
               "\nSelectTypeParameters=CR_CPU\nSchedulerType=sched/builtin\nMpiDefault=none\nReturnToService=2"
               "\nSlurmdParameters=config_overrides"
               // With IPv6 on too, the daemons resolve addresses for either family, which also
               // works where the loopback device is the only one (IPv4 alone then resolves nothing).
               "\nCommunicationParameters=EnableIPv6\nNodeName=optnode NodeAddr=127.0.0.1 NodeHostname="
            << name << " CPUs=" << cpus << " State=UNKNOWN\nPartitionName=opt Nodes=optnode Default=YES"
            << " MaxTime=INFINITE State=UP\n";
        setenv("SLURM_CONF", folder_.File("slurm.conf").c_str(), 1);
        if (Run("/usr/sbin/slurmctld -c") != 0 || Run("/usr/sbin/slurmd -N optnode") != 0) {
            problem = Problem("slurmctld or slurmd did not start");
            return false;
        }
        // The node takes jobs once the controller has heard from it; a daemon that ended will not.
        bool ended = false;
        const bool idle = suite_testing::WaitUntil(
            [&] {
                ended = Gone("slurmctld.pid") || Gone("slurmd.pid");
                return ended || Output("sinfo --noheader --format=%t").starts_with("idle");
            },
            std::chrono::seconds(30));
        if (!idle || ended) {
            problem = Problem(ended ? "slurmctld or slurmd ended after its start" : "the node did not become idle");
            return false;
        }
        started_ = true;
        return true;
    }

    // What went wrong, what the machine lacks where the daemons' logs say so, then the logs.
    std::string Problem(const std::string& what) const {
        const std::string logs = Read("slurmctld.log") + Read("slurmd.log");
        std::string need;
        if (logs.find("cgroup plugin") != std::string::npos)
            need = "; slurmd needs the cgroup file system mounted at /sys/fs/cgroup (cgroup2, or cgroup v1 with "
                   "its systemd hierarchy), as a booted machine has it";
        else if (logs.find("getaddrinfo() failed") != std::string::npos)
            need = "; Slurm could not resolve the node's address 127.0.0.1 on this machine";
        return what + need + ". The daemons' logs:\n" + logs.substr(logs.size() > 6000 ? logs.size() - 6000 : 0);
    }
    // The daemon whose pid the file holds has ended (not yet written: still starting).
    bool Gone(const char* pidFile) const {
        pid_t pid = 0;
        std::ifstream(folder_.File(pidFile)) >> pid;
        return pid > 0 && Ended(pid);
    }
    std::string Q(const std::string& name) const { return platform::ShellQuote(folder_.File(name)); }
    std::string Read(const std::string& name) const {
        std::ifstream in(folder_.File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int Run(const std::string& command) {
        std::optional<platform::ShellCommand> run = platform::ShellCommand::Start(command + " >/dev/null 2>&1");
        return run ? run->Close() : -1;
    }
    static std::string User() {
        const std::string name = Output("id -un");
        return name.substr(0, name.find('\n'));
    }
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }
    // Gone, or a zombie that a container without an init process never reaps.
    static bool Ended(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, state;
        return !(stat >> id >> name >> state) || state == "Z";
    }
    // Ends the daemon whose pid the file holds (asked at once, or after the shutdown had its
    // chance) and waits until it has gone.
    void End(const char* pidFile, bool askNow) const {
        pid_t pid = 0;
        std::ifstream(folder_.File(pidFile)) >> pid;
        if (pid <= 0) return;
        if (askNow || !suite_testing::WaitUntil([&] { return Ended(pid); }, std::chrono::seconds(5)))
            kill(pid, SIGTERM);
        suite_testing::WaitUntil([&] { return Ended(pid); }, std::chrono::seconds(10));
    }

    platform::TempDir folder_{"optimiser-slurm-"};
    bool started_ = false;
};

} // namespace optimiser_test
