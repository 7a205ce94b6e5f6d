// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Each test gets its own, so tests can
// run in parallel.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orva::test {

class TempDir {
  public:
    // Aborts when no directory can be made: an empty path would send the test
    // to vault.bin in the current directory, and nothing after it could be trusted.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }
    std::filesystem::path vault() const { return path_ / "vault.bin"; }

    // Names of the entries other than vault.bin (temporary files left behind).
    std::vector<std::string> others() const;

  private:
    std::filesystem::path path_;
};

}  // namespace orva::test
