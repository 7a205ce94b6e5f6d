// The process keeps its secrets out of core files and away from debuggers:
// the program, started with a core limit raised, runs with limit 0, and the
// start-up hardening leaves the process non-dumpable, ignoring SIGXFSZ and
// with descriptors 0 to 2 open.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "safe/hardening.hpp"

namespace {

// "soft hard" of the "Max core file size" line of /proc/<pid>/limits.
std::string core_limits_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft, hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "no such line";
}

// An X display that accepts a connection and never answers: the program
// passes its start-up hardening, then waits in its connection to it for as
// long as the test needs.
class SilentDisplay {
  public:
    SilentDisplay() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int display = 50; fd_ >= 0 && display < 150; ++display) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd_, 4) == 0) {
                name_ = "127.0.0.1:" + std::to_string(display);
                return;
            }
        }
    }
    ~SilentDisplay() {
        if (client_ >= 0) {
            ::close(client_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    const std::string& name() const { return name_; }
    // True once a client connected within `milliseconds`.
    bool connected(int milliseconds) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) != 1) {
            return false;
        }
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

  private:
    int fd_ = -1;
    int client_ = -1;
    std::string name_;
};

// Starts `program` on `display` with nothing else in its environment but a
// PATH; the child's pid, or -1.
pid_t start_on(const std::string& program, const SilentDisplay& display) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string env_display = "DISPLAY=" + display.name();
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>(env_display.c_str()),
                              const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        ::execve(program.c_str(), argv, envp);
        ::_exit(127);
    }
    return pid;
}

TEST(Hardening, StartedProgramRunsWithCoreLimitZero) {
    rlimit raised{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &raised), 0);
    raised.rlim_cur = raised.rlim_max = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_CORE, &raised) != 0) {
        // Without the right to raise the hard limit, raise the soft one to it.
        ASSERT_EQ(::getrlimit(RLIMIT_CORE, &raised), 0);
        raised.rlim_cur = raised.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_CORE, &raised), 0);
    }
    if (raised.rlim_cur == 0) {
        GTEST_SKIP() << "the core limit is 0 here and cannot be raised";
    }
    const std::string inherited = core_limits_of(::getpid());

    SilentDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no free port for a display";
    const pid_t pid = start_on(ORVA_BINARY, display);
    ASSERT_GE(pid, 0);
    const bool waiting = display.connected(20'000);
    const std::string seen = core_limits_of(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ASSERT_TRUE(waiting) << "the program never reached its display";
    EXPECT_NE(inherited, "0 0") << "the limit handed to the program was not raised";
    EXPECT_EQ(seen, "0 0") << "raised limit handed over: " << inherited;
}

// Started by a process of the same user, the program cannot be attached to
// (a debugger) nor have its memory read, not even by that process, its parent.
// 0 when both are refused; 1 attached, 2 memory opened (or'ed); 4 the program
// never reached its display; 77 when it could not be arranged.
int reach_program_as_its_user(const std::string& program) {
    SilentDisplay display;
    if (display.name().empty()) {
        return 77;
    }
    const pid_t pid = start_on(program, display);
    int result = 4;
    if (pid > 0 && display.connected(20'000)) {
        result = 0;
        if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0) {
            result |= 1;
        }
        const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
        if (mem >= 0) {
            result |= 2;
            ::close(mem);
        }
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return result;
}

TEST(Hardening, NoProcessOfTheSameUserCanAttachToTheProgramOrReadItsMemory) {
    // Root may attach to anything: the attempt is made as "nobody" then, on a
    // copy of the program that "nobody" can run.
    char dir[] = "/tmp/orva-hardening-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    ::chmod(dir, 0755);
    const std::string program = std::string(dir) + "/orva";
    std::filesystem::copy_file(ORVA_BINARY, program);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        constexpr uid_t NOBODY = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            ::_exit(77);
        }
        ::_exit(reach_program_as_its_user(program));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot run the program as another user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a debugger could attach, 2: its memory could be read (3: both), 4: it never started";
}

// What `body` reports when run in a child, so that this test process stays
// as it was. The report goes out on descriptor 100, clear of the standard
// ones, which the body may close.
template <class Body>
std::string report_of_child(Body body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 100);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        const std::string report = body();
        [[maybe_unused]] auto written = ::write(100, report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char piece[256];
    for (ssize_t n; pid > 0 && (n = ::read(pipe_fds[0], piece, sizeof piece)) > 0;) {
        report.append(piece, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    if (pid < 0) {
        return "no child";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return report;
}

TEST(Hardening, StartUpLeavesTheProcessNotDumpableAndIgnoringSIGXFSZ) {
    const std::string report = report_of_child([] {
        const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        orva::harden_process();
        const int after = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        struct sigaction xfsz {};
        ::sigaction(SIGXFSZ, nullptr, &xfsz);
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        return std::to_string(before) + ' ' + std::to_string(after) + ' ' +
               (xfsz.sa_handler == SIG_IGN ? '1' : '0') + ' ' + std::to_string(core.rlim_cur) +
               ' ' + std::to_string(core.rlim_max);
    });
    // dumpable before, after; SIGXFSZ ignored; core limit soft and hard
    EXPECT_EQ(report, "1 0 1 0 0");
}

// A program started with standard error closed would have the next socket it
// opens, its X connection, as standard error, and every warning a library
// printed would go into the connection.
TEST(Hardening, StartUpOpensClosedStandardDescriptorsOnDevNull) {
    const std::string report = report_of_child([] {
        for (const int closed : {0, 1, 2}) {
            ::close(closed);
        }
        orva::harden_process();
        const int later = ::socket(AF_UNIX, SOCK_STREAM, 0);
        std::string found = later > 2 ? "socket above 2:" : "socket took " + std::to_string(later);
        for (const int fd : {0, 1, 2}) {
            char target[64] = {};
            const ssize_t n =
                ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, 63);
            found += ' ';
            found += n > 0 ? std::string_view(target, static_cast<std::size_t>(n)) : "closed";
        }
        return found;
    });
    EXPECT_EQ(report, "socket above 2: /dev/null /dev/null /dev/null");
}

}  // namespace
