// Tells the frame loop when the folder that holds vault.bin changes, so that
// an idle window keeps its vault indicator true without looking at the file
// twice a second. Linux's inotify on the folder: a name made, removed or
// renamed there, or the folder's own permissions changed. Where that cannot
// tell every change of vault_exists() -- no inotify, no folder, a network or
// FUSE file system (changes made by other machines are not reported), a
// vault.bin that is a link to somewhere else, the folder removed -- it says
// so, and the loop looks at the file on a timer instead.
#pragma once

#include <filesystem>

namespace orva {

class VaultWatch {
  public:
    // Watches the folder of the program's vault.bin (vault_path()).
    VaultWatch() noexcept;
    // Watches the folder of `vault`.
    explicit VaultWatch(const std::filesystem::path& vault) noexcept;
    ~VaultWatch();
    VaultWatch(const VaultWatch&) = delete;
    VaultWatch& operator=(const VaultWatch&) = delete;

    // The descriptor that turns readable on a change; -1 when nothing is
    // watched.
    int fd() const noexcept { return fd_; }
    // Whether the descriptor tells every change of whether vault.bin exists.
    bool reliable() const noexcept { return watching_ && !vault_is_link_; }
    // Reads what the descriptor holds, without waiting: true when anything
    // in the folder changed since the last call.
    bool take_changes() noexcept;

  private:
    void watch(const std::filesystem::path& vault);
    void look_at_vault() noexcept;

    std::filesystem::path vault_;
    int fd_ = -1;
    bool watching_ = false;
    bool vault_is_link_ = false;
};

}  // namespace orva
