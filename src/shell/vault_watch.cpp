#include "shell/vault_watch.hpp"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "safe/vault_reader.hpp"

namespace orva {
namespace {

// Every way the answer of a stat of a name in the folder can change: the name
// made, removed or renamed in or out, the folder's own permissions (or a
// file's, harmless), the folder removed or renamed.
constexpr std::uint32_t FOLDER_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems whose changes inotify hears only when this machine makes
// them: a safe put there by another machine would go unseen.
bool local_changes_only(const std::filesystem::path& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) {
        return true;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case FUSE_SUPER_MAGIC:
        case V9FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case CODA_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

VaultWatch::VaultWatch() noexcept {
    try {
        watch(vault_path());
    } catch (const std::bad_alloc&) {
        // Without a path nothing is watched: the loop looks on its timer.
    }
}

VaultWatch::VaultWatch(const std::filesystem::path& vault) noexcept {
    try {
        watch(vault);
    } catch (const std::bad_alloc&) {
    }
}

VaultWatch::~VaultWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void VaultWatch::watch(const std::filesystem::path& vault) {
    vault_ = vault;
    const std::filesystem::path folder = vault.has_parent_path() ? vault.parent_path() : ".";
    if (local_changes_only(folder)) {
        return;
    }
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    if (::inotify_add_watch(fd_, folder.c_str(), FOLDER_EVENTS) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    watching_ = true;
    look_at_vault();
}

// A link's target can come and go where the folder's watch does not see.
void VaultWatch::look_at_vault() noexcept {
    struct stat st {};
    vault_is_link_ = ::lstat(vault_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool VaultWatch::take_changes() noexcept {
    if (fd_ < 0) {
        return false;
    }
    bool changed = false;
    alignas(inotify_event) unsigned char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // EAGAIN: nothing more
        }
        changed = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            if ((event.mask & IN_IGNORED) != 0) {
                watching_ = false;  // the folder is gone, or its file system
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    if (changed) {
        look_at_vault();
    }
    return changed;
}

}  // namespace orva
