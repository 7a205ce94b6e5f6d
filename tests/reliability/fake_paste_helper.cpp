// Stands in for the paste helper (orva-paste), to show how the window takes
// what a helper hands over. The window gives a helper no arguments of its
// own and no environment but DISPLAY and XAUTHORITY, so this one does what
// the name of its file says:
//
//   report        hands over, as the text, its environment and its open
//                 descriptors, one a line
//   cut_short     announces 100 bytes, sends 10, exits with 0
//   overlong      announces 3 bytes, sends 5, exits with 0
//   then_fails    hands over "abc" in order, then exits with 1
//   never_ends    sends nothing and never ends
//   never_ends_after_text   hands over "abc", then never ends
//   over_the_limit          hands over a text one byte longer than a paste may be
#include <dirent.h>
#include <unistd.h>

#include "paste/protocol.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

void send(const std::string& bytes) {
    (void)!::write(STDOUT_FILENO, bytes.data(), bytes.size());
}

void send_length(std::uint64_t length) {
    send(std::string(reinterpret_cast<const char*>(&length), sizeof length));
}

std::string report() {
    std::string text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        text += std::string(*entry) + "\n";
    }
    DIR* fds = ::opendir("/proc/self/fd");
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && std::stoi(name) != own) {
            text += "fd " + name + "\n";
        }
    }
    ::closedir(fds);
    return text;
}

}  // namespace

int main() {
    const std::string role = std::filesystem::read_symlink("/proc/self/exe").filename();
    if (role == "report") {
        const std::string text = report();
        send_length(text.size());
        send(text);
    } else if (role == "cut_short") {
        send_length(100);
        send("0123456789");
    } else if (role == "overlong") {
        send_length(3);
        send("abcde");
    } else if (role == "then_fails") {
        send_length(3);
        send("abc");
        return 1;
    } else if (role == "never_ends" || role == "never_ends_after_text") {
        if (role == "never_ends_after_text") {
            send_length(3);
            send("abc");
        }
        for (;;) {
            ::pause();
        }
    } else if (role == "over_the_limit") {
        const std::string text(orva::paste::MAX_TEXT_BYTES + 1, 'x');
        send_length(text.size());
        send(text);
    } else {
        return 2;
    }
    return 0;
}
