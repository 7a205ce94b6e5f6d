// Whether a frame of the real window puts a new picture on screen: the shell
// renders and swaps only those.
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

bool changed(FramePicture& picture) {
    return picture.changed(*ImGui::GetDrawData());
}

TEST_F(FramePictureTest, AFrameLikeTheLastIsNotNewWhileInputThatShowsIs) {
    FramePicture picture;
    EXPECT_TRUE(changed(picture));  // nothing on screen yet
    frame();
    EXPECT_FALSE(changed(picture));
    // ImGui shows some of an input's effects a frame later: each input gets
    // a settling frame before the picture is compared.
    type("a");  // a bullet in the access-code field
    frame();
    EXPECT_TRUE(changed(picture));
    frame();
    EXPECT_FALSE(changed(picture));
    click("create_header");  // the Create section opens
    frame();
    EXPECT_TRUE(changed(picture));
    frame();
    EXPECT_FALSE(changed(picture));
    picture.forget();  // the window was exposed: the same frame is drawn again
    EXPECT_TRUE(changed(picture));
    EXPECT_FALSE(changed(picture));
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
        {"one vertex fewer", [](DrawDataCopy& c) { c.first().VtxBuffer.pop_back(); }},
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
        ASSERT_TRUE(picture.changed(original));
        DrawDataCopy copy(original);
        c.alter(copy);
        EXPECT_EQ(picture.changed(copy.data), std::string_view(c.what) != "nothing");
    }
}

}  // namespace
}  // namespace orva::testing
