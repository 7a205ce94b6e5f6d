/*
 * Clears the framebuffer, or one rectangle of it, to the panel's colour and has ImGui's OpenGL
 * backend draw the frame on top.
 */
#include "shell/frame_render.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>

#include "app/palette.hpp"

namespace orva {

PixelRect whole_framebuffer(const ImDrawData& data) {
    return {0, 0, static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x),
            static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y)};
}

void render_frame(ImDrawData& data, const PixelRect& region) {
    const PixelRect whole = whole_framebuffer(data);
    glViewport(0, 0, whole.width, whole.height);
    const ImVec4 fill = ImGui::ColorConvertU32ToFloat4(PANEL_FILL);
    glClearColor(fill.x, fill.y, fill.z, 1.0f);
    const bool partial = !(region == whole);
    if (partial) {
        clip_to_region(data, region);
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts rows from the bottom: in a framebuffer 600 high, a region at y 100 and 50
        // high starts at 600 - 150 = 450.
        glScissor(region.x, whole.height - (region.y + region.height), region.width, region.height);
    }
    // The clear heeds the scissor but not the viewport.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

}  // namespace orva
