#include "paste/helper_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "paste/helper_answer.hpp"
#include "paste/helper_entry.hpp"
#include "paste/protocol.hpp"
#include "paste/readable.hpp"

namespace orva {
namespace {

using paste::Clock;
using paste::Read;
using paste::read_helper_answer;

// Where the X server is and how to be let in: the helper's whole environment.
// Without XAUTHORITY the X library reads ~/.Xauthority (ssh -X and some
// sessions rely on that); the helper has no HOME, so it is told that file.
std::vector<std::string> helper_environment() {
    std::vector<std::string> environment;
    if (const char* display = std::getenv("DISPLAY"); display != nullptr) {
        environment.push_back(std::string("DISPLAY=") + display);
    }
    if (const char* authority = std::getenv("XAUTHORITY"); authority != nullptr) {
        environment.push_back(std::string("XAUTHORITY=") + authority);
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        const std::string_view folder = std::string_view(home) == "/" ? "" : home;
        environment.push_back("XAUTHORITY=" + std::string(folder) + "/.Xauthority");
    }
    return environment;
}

// A SIGCHLD ignored by whoever started the window survives exec, and with it
// the kernel reaps every child at once: the helper's exit status, which says
// whether its text is whole, would be lost. Nothing else in the window waits
// for children, so the default is put back for them.
void keep_exit_statuses() noexcept {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(SIGCHLD, &fallback, nullptr);
    }
}

struct Started {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output, non-blocking
};

// posix_spawn, not fork: this process runs threads (the GL driver's), and
// the child runs nothing of ours before exec. It gets /dev/null for input
// and errors, the pipe as output, no other descriptor, every signal at its
// default and unblocked.
std::optional<Started> start(const char* helper) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> environment = helper_environment();
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string name = paste::HELPER_NAME;
    std::string marker = paste::HELPER_MARKER;
    char* argv[] = {name.data(), marker.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, helper, &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (failed != 0 || ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK) != 0) {
        ::close(pipe_ends[0]);
        if (failed == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return std::nullopt;
    }
    return Started{pid, pipe_ends[0]};
}

// The helper's exit status if it exits before `until` (at once when
// `end_now`); nullopt once it had to be killed. Reaped either way.
std::optional<int> finish(pid_t pid, Clock::time_point until, bool end_now) {
    int status = 0;
    while (!end_now) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        if (reaped < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (Clock::now() >= until) {
            break;
        }
        // Its output has ended, so it is exiting: this takes a moment at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

}  // namespace

PasteOutcome paste_through_helper(const char* helper, std::chrono::milliseconds limit,
                                  SecretText& text) noexcept {
    text.clear();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return PasteOutcome::Unavailable;
    }
    const Clock::time_point until = Clock::now() + limit;
    keep_exit_statuses();
    std::optional<Started> helper_process;
    try {
        helper_process = start(helper);
    } catch (const std::bad_alloc&) {
    }
    if (!helper_process) {
        return PasteOutcome::NotStarted;
    }
    const Read read = read_helper_answer(helper_process->output, until, text);
    ::close(helper_process->output);
    const bool answered = read == Read::Done || read == Read::Ended;
    const std::optional<int> status = finish(helper_process->pid, until, !answered);
    if (read == Read::Done && status == 0) {
        return PasteOutcome::Pasted;
    }
    text.clear();
    if (read == Read::Failed) {
        return PasteOutcome::Nothing;
    }
    if (read == Read::Late || !status) {
        return PasteOutcome::TimedOut;
    }
    switch (*status) {
        case paste::NO_DISPLAY:
            return PasteOutcome::Unavailable;
        case paste::TIMED_OUT:
            return PasteOutcome::TimedOut;
        default:
            return PasteOutcome::Nothing;
    }
}

}  // namespace orva
