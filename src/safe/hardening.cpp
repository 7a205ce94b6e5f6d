#include "safe/hardening.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace orva {
namespace {

// A program started with standard input, output or error closed gives that
// number to the next file or socket it opens (the X connection, say), and
// whatever a library writes to standard error then goes into it. Each closed
// one is taken by /dev/null first: open gives the lowest free number.
void keep_standard_descriptors_open() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null > STDERR_FILENO) {
                ::close(null);  // not the number asked for: leave it as it was
            }
        }
    }
}

}  // namespace

void harden_process() noexcept {
    keep_standard_descriptors_open();
    const struct rlimit no_core { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace orva
