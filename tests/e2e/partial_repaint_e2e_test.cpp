// A repaint of only the rectangle that changed gives the pixels a repaint of
// the whole window gives. The real frames (the headless window's update) are
// rendered by ImGui's OpenGL 3 backend on Mesa under a private Xvfb, as the
// window renders them: into one framebuffer whole every time, into another
// only where the picture changed, on top of what that one held; after every
// input the two must agree byte for byte. This is also the check on what the
// narrowing of clip rectangles assumes of the backend (toolkit/region_clip).
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "headless_window.hpp"
#include "shell/frame_picture.hpp"
#include "shell/frame_render.hpp"
#include "x_server.hpp"

namespace orva::e2e {
namespace {

// A framebuffer object with a colour texture of the frame's size.
class Target {
  public:
    // Needs a current GL context and leaves the new framebuffer bound. The texture gets storage
    // but no defined content, so a whole frame must be rendered into it before a partial one can
    // build on it.
    Target(int width, int height) : width_(width), height_(height) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    }
    // The GL context must still be current here. The targets are locals of the test body, so they
    // go before TearDown destroys it.
    ~Target() {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool complete() {
        bind();
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void bind() { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }
    // Four bytes a pixel, rows from the bottom up as GL reads them. Binds this framebuffer, so a
    // caller that renders next has to bind its own target again.
    std::vector<std::uint8_t> pixels() {
        bind();
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

  private:
    int width_, height_;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
};

// The two framebuffers' pixels: how many differ, and the first that does.
std::string compare(const std::vector<std::uint8_t>& partial,
                    const std::vector<std::uint8_t>& whole, int width) {
    long differing = 0;
    long first = -1;
    for (std::size_t i = 0; i < whole.size(); i += 4) {
        // Red, green and blue decide; the fourth byte, alpha, is not compared.
        if (partial[i] != whole[i] || partial[i + 1] != whole[i + 1] ||
            partial[i + 2] != whole[i + 2]) {
            if (differing++ == 0) {
                first = static_cast<long>(i / 4);
            }
        }
    }
    if (differing == 0) {
        return "";
    }
    // The index counts pixels row by row: with a width of 100, pixel 250 is at x 50 in row 2,
    // counted from the bottom.
    return std::to_string(differing) + " pixels differ, the first at x " +
           std::to_string(first % width) + ", GL row " + std::to_string(first / width);
}

// The parameter is the framebuffer ratio, the number of framebuffer pixels to a unit of the
// layout.
class PartialRepaint : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        // GLFW opens the display named in the environment, so this has to come before glfwInit.
        setenv("DISPLAY", x_.display_name().c_str(), 1);
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        // The window stays hidden: it only supplies the GL context, and all rendering goes to
        // framebuffer objects.
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        context_ = glfwCreateWindow(64, 64, "partial repaint", nullptr, nullptr);
        ASSERT_NE(context_, nullptr);
        glfwMakeContextCurrent(context_);
        // The ImGui backend needs a current ImGui context when it is initialised, so the headless
        // window comes first.
        window_.emplace();
        window_->record_items(true);
        window_->set_display_scale({.content_scale = 1.0f, .framebuffer_ratio = GetParam()});
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 150"));
        ASSERT_TRUE(ImGui_ImplOpenGL3_CreateDeviceObjects());  // the fonts' texture among them
        // Lays out the first frame, whose draw data the test starts from.
        window_->frame();
    }
    // Undoes SetUp in reverse, the backend first while both the ImGui and the GL context still
    // exist. It also runs after a failed assertion in SetUp, hence the checks for what was never
    // created.
    void TearDown() override {
        if (window_) {
            ImGui_ImplOpenGL3_Shutdown();
            window_.reset();
        }
        if (context_ != nullptr) {
            glfwDestroyWindow(context_);
        }
        glfwTerminate();
    }

    // Lives from the fixture's construction to its destruction, so the server is up before
    // glfwInit and outlasts glfwTerminate.
    XServer x_{320, 240};
    GLFWwindow* context_ = nullptr;
    std::optional<test::HeadlessWindow> window_;
};

ImVec2 middle_of(const ProbedItem& item) {
    return {(item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2};
}

// A missing item throws, which fails the test with the item's name instead of dereferencing null.
// The steps look items up when they run, so positions follow a layout that earlier steps have
// changed.
const ProbedItem& named(const test::HeadlessWindow& window, const char* name) {
    const ProbedItem* item = window.probe().find(name);
    if (item == nullptr) {
        throw std::runtime_error(std::string("no item ") + name);
    }
    return *item;
}

TEST_P(PartialRepaint, EveryInputRepaintsTheChangedRectangleAsAWholeRepaintWould) {
    test::HeadlessWindow& w = *window_;
    ImGuiIO& io = ImGui::GetIO();
    const PixelRect whole = whole_framebuffer(*ImGui::GetDrawData());
    ASSERT_TRUE(can_clip_exactly(*ImGui::GetDrawData()));
    Target full(whole.width, whole.height);
    Target partial(whole.width, whole.height);
    ASSERT_TRUE(full.complete());
    ASSERT_TRUE(partial.complete());

    // Each step changes the input and lays out frames until the picture
    // stops changing, each frame rendered both ways.
    const struct {
        const char* input;
        // May lay out frames of its own. Those are neither rendered nor compared; the loop below
        // picks up from the frame after them.
        std::function<void()> give;
    } steps[] = {
        {"the pointer into the window",
         [&] {
             io.MousePos = {5, 5};
         }},
        {"the pointer onto the Create header",
         [&] { io.MousePos = middle_of(named(w, "create_header")); }},
        {"the pointer onto Open", [&] { io.MousePos = middle_of(named(w, "open_button")); }},
        {"a character", [&] { io.AddInputCharacter('a'); }},
        {"another", [&] { io.AddInputCharacter('b'); }},
        {"the pointer onto UK", [&] { io.MousePos = middle_of(named(w, "toggle_uk")); }},
        {"a click on the Create header",
         [&] {
             // The pointer arrives a frame before the button goes down, so the item is already
             // hovered. Press and release need separate frames because the state is set directly:
             // a release before the next frame would erase the press. The loop's first frame sees
             // the release.
             io.MousePos = middle_of(named(w, "create_header"));
             w.frame();
             io.MouseDown[0] = true;
             w.frame();
             io.MouseDown[0] = false;
         }},
        {"Tab", [&] { w.key(ImGuiKey_Tab); }},
        {"a click on EN",
         [&] {
             io.MousePos = middle_of(named(w, "toggle_en"));
             w.frame();
             io.MouseDown[0] = true;
             w.frame();
             io.MouseDown[0] = false;
         }},
        {"Enter in the access-code field: the open request",
         [&] {
             // The click puts the caret in the field, and a frame passes after the release before
             // Enter is sent.
             io.MousePos = middle_of(named(w, "code_field"));
             w.frame();
             io.MouseDown[0] = true;
             w.frame();
             io.MouseDown[0] = false;
             w.frame();
             w.key(ImGuiKey_Enter);
         }},
        {"the pointer off the window",
         [&] {
             // ImGui's own value for a mouse position that is not available.
             io.MousePos = {-FLT_MAX, -FLT_MAX};
         }},
    };

    FramePicture picture;
    // The partial target starts from one whole render, the base for every later rectangle. The
    // full target needs none, since it is drawn whole before each comparison.
    ASSERT_TRUE(picture.differs(*ImGui::GetDrawData()));
    partial.bind();
    render_frame(*ImGui::GetDrawData(), whole);
    picture.shown();
    int partial_frames = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.input);
        step.give();
        // An input can take effect a frame late in ImGui, so each gets three frames; those that
        // leave the picture as it was are skipped.
        for (int frame = 0; frame < 3; ++frame) {
            w.frame();
            ImDrawData& data = *ImGui::GetDrawData();
            if (!picture.differs(data)) {
                continue;
            }
            const PixelRect region = picture.changed_rect();
            ASSERT_FALSE(region.empty());
            // Counts only the frames whose rectangle is smaller than the framebuffer.
            partial_frames += region == whole ? 0 : 1;
            full.bind();
            render_frame(data, whole);  // first: the partial one narrows the clip rectangles
            partial.bind();
            render_frame(data, region);
            // Marks this picture as the one the next frame is measured against, now that the
            // partial target holds it. That target is never redrawn whole on purpose, so a pixel
            // missed by one rectangle stays wrong and shows up in later comparisons too.
            picture.shown();
            EXPECT_EQ(compare(partial.pixels(), full.pixels(), whole.width), "")
                << "frame " << frame << ", repainted " << region.width << " x " << region.height
                << " at " << region.x << ", " << region.y;
        }
    }
    // If every rectangle were the whole framebuffer, the two targets would agree without testing
    // anything.
    EXPECT_GE(partial_frames, 5) << "too few frames repainted part of the window";
}

// At 2 the same layout fills twice as many pixels each way, so rectangles are also checked where
// layout units and pixels differ.
INSTANTIATE_TEST_SUITE_P(FramebufferScales, PartialRepaint, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace orva::e2e
