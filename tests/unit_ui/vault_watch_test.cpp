// The idle window's watch on the vault's folder: every way vault.bin comes or
// goes turns its descriptor readable, and where it cannot tell (a link, the
// folder gone, no folder) it says so, so that the loop looks on its timer.
#include "shell/vault_watch.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace orva {
namespace {

// Whether the descriptor turns readable within a second.
bool readable_soon(const VaultWatch& watch) {
    pollfd fd{watch.fd(), POLLIN, 0};
    return ::poll(&fd, 1, 1000) == 1;
}

void write_file(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "sealed";
}

TEST(VaultWatch, EveryWayTheVaultComesOrGoesIsTold) {
    test::TempDir dir;
    const fs::path other = dir / "elsewhere.bin";
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"made", [&] { write_file(dir.vault()); }},
        {"removed", [&] { fs::remove(dir.vault()); }},
        {"renamed in", [&] { write_file(other), fs::rename(other, dir.vault()); }},
        {"renamed out", [&] { fs::rename(dir.vault(), other); }},
    };
    VaultWatch watch(dir.vault());
    ASSERT_GE(watch.fd(), 0);
    EXPECT_TRUE(watch.reliable());
    EXPECT_FALSE(watch.take_changes()) << "nothing changed yet";
    for (const auto& c : changes) {
        c.change();
        EXPECT_TRUE(readable_soon(watch)) << c.what;
        EXPECT_TRUE(watch.take_changes()) << c.what;
        EXPECT_FALSE(watch.take_changes()) << c.what << ": the events were read";
        EXPECT_TRUE(watch.reliable()) << c.what;
    }
}

TEST(VaultWatch, ALinkedVaultIsLookedAtOnTheTimer) {
    test::TempDir target_dir;
    test::TempDir dir;
    write_file(target_dir.vault());
    fs::create_symlink(target_dir.vault(), dir.vault());
    VaultWatch linked(dir.vault());
    EXPECT_FALSE(linked.reliable()) << "the target's folder is not watched";

    fs::remove(dir.vault());
    ASSERT_TRUE(readable_soon(linked));
    EXPECT_TRUE(linked.take_changes());
    EXPECT_TRUE(linked.reliable()) << "the link is gone";
}

TEST(VaultWatch, AFolderRemovedOrMissingIsLookedAtOnTheTimer) {
    auto dir = std::make_unique<test::TempDir>();
    VaultWatch watch(dir->vault());
    ASSERT_TRUE(watch.reliable());
    dir.reset();
    ASSERT_TRUE(readable_soon(watch));
    watch.take_changes();
    EXPECT_FALSE(watch.reliable());

    const VaultWatch missing(fs::path("/nonexistent-orva-folder/vault.bin"));
    EXPECT_EQ(missing.fd(), -1);
    EXPECT_FALSE(missing.reliable());
}

}  // namespace
}  // namespace orva
