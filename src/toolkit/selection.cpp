#include "toolkit/selection.hpp"

#include <GL/gl.h>
#include "toolkit/imgui_internals.hpp"

namespace orva {
namespace {

// Run by the renderer between draw commands; the command after the fill
// restores the renderer's own state (ImDrawCallback_ResetRenderState).
void blend_premultiplied(const ImDrawList*, const ImDrawCmd*) {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

ImDrawListSplitter& underlay_splitter() {
    static ImDrawListSplitter splitter;
    return splitter;
}

void add_selection_fill(ImDrawList* draw_list, ImVec2 min, ImVec2 max, ImU32 colour,
                        float rounding) {
    draw_list->AddCallback(blend_premultiplied, nullptr);
    const int first_vertex = draw_list->VtxBuffer.Size;
    draw_list->AddRectFilled(min, max, colour, rounding);
    // Anti-aliased edges fade to the colour with alpha 0; premultiplied, a
    // fading edge must lose its red, green and blue as well.
    for (int i = first_vertex; i < draw_list->VtxBuffer.Size; ++i) {
        ImDrawVert& vertex = draw_list->VtxBuffer[i];
        if ((vertex.col & IM_COL32_A_MASK) == 0) {
            vertex.col = 0;
        }
    }
    draw_list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

FieldUnderlay::FieldUnderlay(ImU32 selection)
    : splitter_(underlay_splitter()),
      draw_list_(ImGui::GetWindowDrawList()),
      fill_(ImGui::GetColorU32(ImGuiCol_FrameBg)),
      selection_(selection) {
    splitter_.Split(draw_list_, 2);
    splitter_.SetCurrentChannel(draw_list_, 1);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, 0u);
}

void FieldUnderlay::finish() {
    ImGui::PopStyleColor(2);
    splitter_.SetCurrentChannel(draw_list_, 0);
    const ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    // With its label hidden, the field is its frame.
    const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::RenderFrame(frame.Min, frame.Max, fill_, true, style.FrameRounding);

    // ImGui shows a selection only while the field is being edited.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetItemID());
    if (state != nullptr && g.ActiveId == state->ID && state->HasSelection()) {
        // The mask glyph is the font's '*', scaled to the current size.
        const ImFont* font = ImGui::GetFont();
        const float advance = font->FindGlyph('*')->AdvanceX * g.FontSize / font->FontSize;
        const int from = ImMin(state->Stb.select_start, state->Stb.select_end);
        const int to = ImMax(state->Stb.select_start, state->Stb.select_end);
        // Where ImGui would put it: from one pixel above the text to two
        // below, clipped to the frame.
        const float text_x = frame.Min.x + style.FramePadding.x - state->ScrollX;
        const float text_y = frame.Min.y + style.FramePadding.y;
        ImRect selection(
            ImVec2(text_x + static_cast<float>(from) * advance, text_y - 1.0f),
            ImVec2(text_x + static_cast<float>(to) * advance, text_y + g.FontSize + 2.0f));
        selection.ClipWith(frame);
        if (selection.GetWidth() > 0.0f) {
            add_selection_fill(draw_list_, selection.Min, selection.Max, selection_);
        }
    }
    splitter_.Merge(draw_list_);
}

}  // namespace orva
