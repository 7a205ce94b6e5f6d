// One crypto_pwhash with the vault's parameters, timed in a process of its
// own, as a request derives once at a person's pace: the baseline of the
// request figures of scripts/measure. A benchmark's loop runs the derivation
// warm (caches, the kernel's free pages, the clock just used); a window
// derives once after seconds of idling, which costs more. Prints the
// milliseconds of the call.
#include <sodium.h>
#include <time.h>

#include <cstdio>

#include "derivations.hpp"

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
    if (sodium_init() < 0) {
        return 1;
    }
    orva::bench::Tag tag{};
    const double begin = now();
    const bool derived = orva::bench::sodium_derive(tag);
    const double end = now();
    if (!derived) {
        return 1;
    }
    std::printf("%.2f\n", (end - begin) * 1e3);
    return 0;
}
