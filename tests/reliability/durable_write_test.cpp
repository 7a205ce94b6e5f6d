// A create must survive a power cut, not only a killed process: the new safe
// is written whole and synced before it is renamed over the old one, and the
// folder is synced after the rename. The page cache hides a missing sync from
// every kill test, so this one watches the system calls themselves: the
// executable is linked with open, write, fsync and rename wrapped
// (-Wl,--wrap), and the wrappers record what is done to which file while a
// write is under way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdarg>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files.hpp"
#include "safe/vault_reader.hpp"
#include "safe/vault_writer.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
}

namespace {

namespace fs = std::filesystem;

struct Step {
    std::string call;  // "write", "fsync" or "rename"
    std::string path;  // the file written or synced, or the one renamed
    std::string to;    // the new name of a rename
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step) {
    out << step.call << " " << step.path;
    if (!step.to.empty()) {
        out << " -> " << step.to;
    }
    return out;
}

// What the wrappers saw since recording started; nothing while it is off.
struct Recording {
    bool on = false;
    // Where the next open that creates a file finds a link already, made to
    // this file, as another user who guessed the name would have placed it.
    std::string plant_link_to;
    std::map<int, std::string> paths;  // descriptor → the path it was opened with
    std::vector<std::string> opened;   // every path opened, in order
    std::vector<Step> steps;
    std::string written;  // the bytes of all writes, in order

    std::string path_of(int fd) const {
        const auto it = paths.find(fd);
        return it == paths.end() ? "fd " + std::to_string(fd) : it->second;
    }
};
Recording g_recording;

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (g_recording.on && (flags & O_CREAT) && !g_recording.plant_link_to.empty()) {
        fs::create_symlink(g_recording.plant_link_to, path);
        g_recording.plant_link_to.clear();
    }
    const int fd = __real_open(path, flags, mode);
    if (g_recording.on && fd >= 0) {
        g_recording.paths[fd] = path;
        g_recording.opened.push_back(path);
    }
    return fd;
}

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
    const ssize_t n = __real_write(fd, data, size);
    if (g_recording.on) {
        g_recording.steps.push_back({"write", g_recording.path_of(fd), ""});
        if (n > 0) {
            g_recording.written.append(static_cast<const char*>(data), static_cast<size_t>(n));
        }
    }
    return n;
}

extern "C" int __wrap_fsync(int fd) {
    if (g_recording.on) {
        g_recording.steps.push_back({"fsync", g_recording.path_of(fd), ""});
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (g_recording.on) {
        g_recording.steps.push_back({"rename", from, to});
    }
    return __real_rename(from, to);
}

namespace {

// The steps of one write_vault_at, consecutive writes of one file as one.
std::vector<Step> durable_steps(const fs::path& vault, const orva::Bytes& bytes) {
    g_recording = Recording{};
    g_recording.on = true;
    const bool written = orva::write_vault_at(vault, bytes);
    g_recording.on = false;
    EXPECT_TRUE(written);
    EXPECT_EQ(g_recording.written, std::string(bytes.begin(), bytes.end()))
        << "the bytes were not written whole, once";
    std::vector<Step> steps;
    for (const Step& step : g_recording.steps) {
        if (step.call == "write" && !steps.empty() && steps.back() == step) {
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

// The file the write opened beside the vault, other than the vault itself.
std::string temporary_file(const fs::path& vault) {
    for (const std::string& path : g_recording.opened) {
        if (fs::path(path).parent_path() == vault.parent_path() && path != vault.string()) {
            return path;
        }
    }
    return "(none)";
}

TEST(DurableWrite, WritesSyncsRenamesThenSyncsTheFolder) {
    orva::test::TempDir dir;
    const fs::path vault = dir.vault();
    // A new safe, then one that replaces it.
    for (const orva::Bytes& bytes : {orva::Bytes(orva::test::CREATED_VAULT_SIZE, 0x11),
                                     orva::Bytes(orva::test::CREATED_VAULT_SIZE, 0x22)}) {
        const std::vector<Step> steps = durable_steps(vault, bytes);
        const std::string temp = temporary_file(vault);
        const std::vector<Step> expected = {
            {"write", temp, ""},
            {"fsync", temp, ""},
            {"rename", temp, vault.string()},
            {"fsync", dir.path().string(), ""},
        };
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(orva::test::read_file(vault), bytes);
    }
}

// Someone places a link at the very name the writer is about to create its
// temporary file under: the writer takes another name, never writes through
// the link, and the safe is written whole.
TEST(DurableWrite, ALinkPlacedAtTheTemporaryNameIsNeverWrittenThrough) {
    orva::test::TempDir dir;
    const fs::path vault = dir.vault();
    const fs::path elsewhere = dir.path() / "someone-elses-file";
    orva::test::write_file(elsewhere, orva::test::as_bytes("theirs"));
    const orva::Bytes bytes(orva::test::CREATED_VAULT_SIZE, 0x33);
    g_recording = Recording{};
    g_recording.plant_link_to = elsewhere.string();
    g_recording.on = true;
    const bool written = orva::write_vault_at(vault, bytes);
    g_recording.on = false;
    EXPECT_TRUE(written);
    EXPECT_EQ(orva::test::read_text(elsewhere), "theirs");
    EXPECT_EQ(orva::test::read_file(vault), bytes);
}

}  // namespace
