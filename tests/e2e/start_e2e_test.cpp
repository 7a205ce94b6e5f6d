// The window's start as a person sees it: the very first picture of the
// window, taken the moment the X server maps it, is already the panel's
// colour, never an empty black window.
#include <gtest/gtest.h>

#include <filesystem>

#include "failure_picture.hpp"
#include "pixels.hpp"
#include "process.hpp"
#include "screen.hpp"
#include "session.hpp"
#include "temp_dir.hpp"
#include "x_server.hpp"

namespace orva::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Start, TheFirstPictureAfterMappingIsThePanelNotBlack) {
    test::TempDir root;
    fs::copy_file(built_program(), root.path() / "orva");
    XServer x(1400, 1300);
    x.watch_maps();
    // A few starts: what this looks at is a race between the map and the
    // first frame's pixels.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        Child app(Child::Spec{
            .argv = {(root.path() / "orva").string()}, .env = x.environment(), .cwd = root.path()});
        const unsigned long window = x.next_map_of(app.pid(), 15s);
        ASSERT_NE(window, 0u) << "the window was never mapped";
        const Image first = grab(x, window);
        ASSERT_GT(first.width(), 0);
        const Box whole{0, 0, first.width(), first.height()};
        EXPECT_EQ(count_near(first, whole, Rgb{0, 0, 0}, 2), 0);
        EXPECT_TRUE(near(first.at(1, 1), PANEL_FILL)) << to_string(first.at(1, 1));
        keep_picture(first);
    }
}

}  // namespace
}  // namespace orva::e2e
