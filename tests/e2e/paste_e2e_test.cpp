// A paste that never completes does not take the window with it: after
// Ctrl+V with an owner that never answers, or one that dies in the middle of
// sending its text in pieces, the window pastes nothing, gives up within the
// time limit and goes on with the keys typed meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.hpp"
#include "paste/protocol.hpp"
#include "safe/operations.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

TEST(UnfinishedPaste, PastesNothingAndTheWindowGoesOnWithinTheTimeLimit) {
    const std::vector<std::vector<std::string>> owners = {
        {"silent"}, {"pieces_then_exit", "pasted-in-part", "4"}};
    for (const auto& owner : owners) {
        SCOPED_TRACE(owner[0]);
        Session s;
        test::write_file(s.vault(), test::seal_vault("ab12", test::as_bytes(WORKING_CONFIG)));
        const std::filesystem::path ready = s.work_dir() / "owner.stdout";
        std::vector<std::string> argv = {SCRIPTED_SELECTION_OWNER};
        argv.insert(argv.end(), owner.begin(), owner.end());
        Child holder({.argv = argv, .env = s.x().environment(), .stdout_file = ready});
        ASSERT_TRUE(wait_until(
            [&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s));

        s.press("Tab");
        const auto start = Clock::now();
        s.press("ctrl+v");
        // Typed while the paste waits; any part of a paste would join the code.
        s.type("ab12");
        s.press("Return");
        const bool opened = s.wait_for([&](const Image& img) {
                                 return read_view(img, s.scale()).shows_opened();
                             }).second;
        EXPECT_TRUE(opened) << "the code typed after the paste did not open the safe";
        EXPECT_LT(Clock::now() - start, paste::TIME_LIMIT + 3s);
    }
}

}  // namespace
}  // namespace orva::e2e
