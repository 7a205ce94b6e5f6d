/*
 * Makes a uniquely named directory for one test, deletes it with its contents on destruction, and
 * lists what was left beside the vault. Only a failed creation is fatal; errors in clean-up and
 * listing are swallowed.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace orva::test {

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and the finished
    // name is read back from it.
    std::string pattern = (std::filesystem::temp_directory_path() / "orva-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "TempDir: mkdtemp(%s) failed: %s\n", pattern.c_str(),
                     std::strerror(errno));
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking an error_code keeps these calls from throwing, which in a destructor would end the
    // program.
    std::error_code ignored;
    // A test may have taken its own rights away to make a write fail.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::others() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename() != "vault.bin") {
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}

}  // namespace orva::test
