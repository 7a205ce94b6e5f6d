/*
 * Gives each frame test a fresh headless window with no vault left on disk, and lets it click
 * recorded items by name.
 */
#include "frame_harness.hpp"

#include <filesystem>

#include "safe/vault_reader.hpp"

namespace orva::testing {

void FrameTest::SetUp() {
    std::filesystem::remove(vault_path());
    window_.emplace();
    ASSERT_TRUE(window_->fonts_loaded());
    // Recording starts before the first frame so that its items can be found.
    window_->record_items(true);
    before_first_shown_frame();
    frame();
}

void FrameTest::TearDown() {
    window_.reset();
    std::filesystem::remove(vault_path());
}

const ProbedItem& FrameTest::item(std::string_view name) const {
    const ProbedItem* found = probe().find(name);
    if (found == nullptr) {
        ADD_FAILURE() << "not drawn: " << name;
        // Static, so the returned reference outlives the call.
        static const ProbedItem none{};
        return none;
    }
    return *found;
}

void FrameTest::click(std::string_view name) {
    press(name);
    release();
}

}  // namespace orva::testing
