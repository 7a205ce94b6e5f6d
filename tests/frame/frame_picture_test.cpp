// Whether and where a frame of the real window puts a new picture on screen:
// the shell renders and presents only those, and where the back buffer is
// kept only the rectangle that changed.
#include "shell/frame_picture.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <vector>

#include "frame_harness.hpp"
#include "toolkit/draw_lists.hpp"

namespace orva::testing {
namespace {

using FramePictureTest = FrameTest;

bool differs(FramePicture& picture) {
    return picture.differs(*ImGui::GetDrawData());
}

TEST_F(FramePictureTest, AFrameLikeTheOneOnScreenIsNotNewWhileInputThatShowsIs) {
    FramePicture picture;
    EXPECT_TRUE(differs(picture));  // nothing on screen yet
    picture.shown();
    frame();
    EXPECT_FALSE(differs(picture));
    type("a");  // a bullet in the access-code field
    frame();
    EXPECT_TRUE(differs(picture));
    // Held back for the pace, it is still new in the next frame.
    frame();
    EXPECT_TRUE(differs(picture));
    picture.shown();
    frame();
    EXPECT_FALSE(differs(picture));
    click("create_header");  // the Create section opens
    frame();
    EXPECT_TRUE(differs(picture));
    picture.shown();
    frame();
    EXPECT_FALSE(differs(picture));
    EXPECT_TRUE(picture.changed_rect().empty());
    picture.forget();  // the window was exposed: the same frame is drawn again
    EXPECT_TRUE(differs(picture));
    EXPECT_EQ(picture.changed_rect(),
              (PixelRect{0, 0, static_cast<int>(ImGui::GetIO().DisplaySize.x),
                         static_cast<int>(ImGui::GetIO().DisplaySize.y)}));
}

// A hover changes a header, not the window: the rectangle to repaint holds
// the header and little else, and going back repaints the same rectangle.
TEST_F(FramePictureTest, AHoverChangesTheTilesUnderTheHoveredItemAlone) {
    FramePicture picture;
    const ProbedItem header = item("create_header");
    // The pointer comes in below the header first: ImGui leaves hover off
    // after keyboard focus until the pointer has moved within the window.
    const float middle = (header.min.x + header.max.x) / 2;
    ImGui::GetIO().MousePos = {middle, header.max.y + 6};
    frame();
    frame();
    differs(picture);
    picture.shown();
    ImGui::GetIO().MousePos = {middle, (header.min.y + header.max.y) / 2};
    frame();
    ASSERT_TRUE(differs(picture));
    const PixelRect rect = picture.changed_rect();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ASSERT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 1.0f);
    EXPECT_LE(rect.x, header.min.x);
    EXPECT_LE(rect.y, header.min.y);
    EXPECT_GE(rect.x + rect.width, header.max.x);
    EXPECT_GE(rect.y + rect.height, header.max.y);
    // The tiles it touches, a pixel beyond its edges each way.
    EXPECT_LE(rect.height, header.max.y - header.min.y + 2 + 2 * FramePicture::TILE);
    EXPECT_LT(rect.width * rect.height, display.x * display.y / 4);
    EXPECT_EQ(rect.x % FramePicture::TILE, 0);
    EXPECT_EQ(rect.y % FramePicture::TILE, 0);
    picture.shown();
    ImGui::GetIO().MousePos = {middle, header.max.y + 6};
    frame();
    ASSERT_TRUE(differs(picture));
    EXPECT_EQ(picture.changed_rect(), rect);
}

// A copy of the frame's draw data whose lists can be altered.
struct DrawDataCopy {
    explicit DrawDataCopy(const ImDrawData& original) : data(original) {
        for (int i = 0; i < original.CmdListsCount; ++i) {
            owned.emplace_back(original.CmdLists[i]->CloneOutput());
            lists.push_back(owned.back().get());
        }
        toolkit::set_draw_lists(data, lists);
    }
    ImDrawList& first() { return *lists.front(); }

    struct Free {
        void operator()(ImDrawList* list) const { IM_DELETE(list); }
    };
    std::vector<std::unique_ptr<ImDrawList, Free>> owned;
    std::vector<ImDrawList*> lists;
    ImDrawData data;
};

TEST_F(FramePictureTest, EveryPartOfTheDrawDataCounts) {
    frame();
    const ImDrawData& original = *ImGui::GetDrawData();
    ASSERT_GT(original.CmdListsCount, 0);
    const struct {
        const char* what;
        std::function<void(DrawDataCopy&)> alter;
    } cases[] = {
        {"nothing", [](DrawDataCopy&) {}},
        {"a vertex's position", [](DrawDataCopy& c) { c.first().VtxBuffer[0].pos.x += 1; }},
        {"a vertex's texture place", [](DrawDataCopy& c) { c.first().VtxBuffer[0].uv.y += 0.01f; }},
        {"a vertex's colour", [](DrawDataCopy& c) { c.first().VtxBuffer[0].col ^= 1; }},
        {"the last vertex's colour", [](DrawDataCopy& c) { c.first().VtxBuffer.back().col ^= 1; }},
        {"an index", [](DrawDataCopy& c) { c.first().IdxBuffer[0] ^= 1; }},
        {"a clip rectangle", [](DrawDataCopy& c) { c.first().CmdBuffer[0].ClipRect.z -= 1; }},
        {"a texture",
         [](DrawDataCopy& c) {
             c.first().CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(0x5EED);
         }},
        {"a command's element count",
         [](DrawDataCopy& c) { c.first().CmdBuffer[0].ElemCount -= 3; }},
        {"the display size", [](DrawDataCopy& c) { c.data.DisplaySize.x += 1; }},
        {"the framebuffer scale",
         [](DrawDataCopy& c) {
             c.data.FramebufferScale = {2, 2};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FramePicture picture;
        ASSERT_TRUE(picture.differs(original));
        picture.shown();
        DrawDataCopy copy(original);
        c.alter(copy);
        const bool differs = picture.differs(copy.data);
        EXPECT_EQ(differs, std::string_view(c.what) != "nothing");
        EXPECT_EQ(picture.changed_rect().empty(), !differs);
    }
}

}  // namespace
}  // namespace orva::testing
