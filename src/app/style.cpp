#include "app/style.hpp"

#include <imgui.h>

#include "app/palette.hpp"

namespace orva {
namespace {
float g_scale = 1.0f;
}

void install_style(float scale) {
    g_scale = scale;
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.ItemSpacing = ImVec2(8.0f, 8.0f);
    // Buttons, text fields and collapsible headers share FramePadding; the
    // fields push their own 8 x 6 around themselves.
    style.FramePadding = ImVec2(14.0f, 8.0f);
    style.FrameRounding = 8.0f;
    // Stored premultiplied, as ImGui would not blend it: the code fields draw
    // their selection themselves (toolkit/selection.hpp).
    style.Colors[ImGuiCol_TextSelectedBg] = ImGui::ColorConvertU32ToFloat4(SELECTION);
    style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
}

float ui_scale() {
    return g_scale;
}

}  // namespace orva
