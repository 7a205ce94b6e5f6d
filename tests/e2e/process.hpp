// Child processes of the end-to-end tests: the X server, the program under
// test and the tools that drive it. Each is tied to this process, so it dies
// with it even when this process is killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orva::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child process, started with its own environment and working directory.
class Child {
  public:
    struct Spec {
        std::vector<std::string> argv = {};
        std::map<std::string, std::string> env = {};  // the whole environment
        std::filesystem::path cwd = {};
        std::filesystem::path stdout_file = {};  // empty: /dev/null
        std::filesystem::path stderr_file = {};  // empty: /dev/null
        int death_signal = 9;                    // sent to it when this process dies
        int pass_fd = -1;                        // handed to it as descriptor 3
    };
    explicit Child(const Spec& spec);
    ~Child();  // terminates it if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    // The exit status once it has exited within `timeout`; -signal when killed
    // by a signal; nullopt when it is still running.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    bool running();
    void terminate();  // SIGTERM, then SIGKILL after a grace period

  private:
    int pid_ = -1;
    std::optional<int> status_;
};

// Runs argv to completion (at most `timeout`) in the given environment; the
// exit status, or nullopt when it had to be killed.
std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env,
                            std::chrono::milliseconds timeout = 10s);

// This process's value of the variable `name`, or `fallback`.
std::string environment_value(const char* name, const char* fallback);

// Polls `condition` until it holds or `timeout` passes; true when it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step = 30ms);

}  // namespace orva::e2e
