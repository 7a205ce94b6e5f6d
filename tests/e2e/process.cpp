/*
 * Starts child processes with fork and exec, waits for them with a time limit and stops them.
 * Everything the child needs is built before the fork. wait_exit is the one place that reaps a
 * child and stores its result in `status_`; running, terminate, the destructor and run_tool all go
 * through it.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orva::e2e {
namespace {

int open_for_output(const std::filesystem::path& path) {
    if (path.empty()) {
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

Child::Child(const Spec& spec) {
    std::vector<std::string> env_strings;
    for (const auto& [key, value] : spec.env) {
        env_strings.push_back(key + "=" + value);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : spec.argv) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Pointers are taken only once `env_strings` is complete, because a growing vector may move
    // its strings.
    for (auto& e : env_strings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const int out = open_for_output(spec.stdout_file);
    const int err = open_for_output(spec.stderr_file);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Read before the fork so the child can tell whether its parent died before the death signal
    // was armed; in that case no signal would come.
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, spec.death_signal);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The standard streams are already in place, so replacing descriptor 3 cannot lose one of
        // their sources.
        if (spec.pass_fd == 3) {
            ::fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
        } else if (spec.pass_fd >= 0) {
            ::dup2(spec.pass_fd, 3);
        }
        if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0) {
            ::_exit(127);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    ::close(in);
}

Child::~Child() {
    terminate();
}

// Polls without blocking and checks at least once, so a zero timeout works as a plain query. The
// stored status answers later calls, as a child can be reaped only once.
std::optional<int> Child::wait_exit(std::chrono::milliseconds timeout) {
    if (status_) {
        return status_;
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // Exit code 3 gives 3; death by SIGKILL gives -9.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return status_;
        }
        if ((r < 0 && errno != EINTR) || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
}

bool Child::running() {
    return !wait_exit(0ms).has_value();
}

void Child::terminate() {
    // A reaped child's pid may belong to another process, so it must not be signalled.
    if (pid_ <= 0 || status_) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (wait_exit(2s)) {
        return;
    }
    ::kill(pid_, SIGKILL);
    wait_exit(5s);
}

std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env,
                            std::chrono::milliseconds timeout) {
    Child child({.argv = argv, .env = env});
    auto status = child.wait_exit(timeout);
    if (!status) {
        child.terminate();
    }
    // Copied before terminate(), so a timeout still reports nullopt.
    return status;
}

// A variable that is set but empty gives the empty string, not `fallback`.
std::string environment_value(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so the condition runs at least once even with a zero
        // timeout.
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
}

}  // namespace orva::e2e
