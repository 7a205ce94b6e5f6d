#include "safe/hardening.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace orva {

void harden_process() noexcept {
    const struct rlimit no_core { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace orva
