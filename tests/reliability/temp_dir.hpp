// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends. Each test gets its own, so the tests
// can run in parallel.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orva::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-rel-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path vault() const { return path_ / "vault.bin"; }

    // Names of the entries in the directory other than vault.bin.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            if (entry.path().filename() != "vault.bin") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace orva::test
