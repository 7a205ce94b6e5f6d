// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Each test gets its own, so tests can
// run in parallel. Shared by the tests and the benchmarks.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace orva::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // An empty path would send the test to vault.bin in the current
            // directory; nothing that follows can be trusted.
            std::fprintf(stderr, "TempDir: mkdtemp(%s) failed: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::abort();
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken its own rights away to make a write fail.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }
    std::filesystem::path vault() const { return path_ / "vault.bin"; }

    // Names of the entries other than vault.bin (temporary files left behind).
    std::vector<std::string> others() const {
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

  private:
    std::filesystem::path path_;
};

}  // namespace orva::test
