#include "ui/layout.hpp"

#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/style.hpp"
#include "toolkit/tab_order.hpp"
#include "toolkit/work_area.hpp"

namespace orva {
namespace {

// Towards zero, as ImGui rounds its own layout.
float truncated(float x) {
    return static_cast<float>(static_cast<int>(x));
}

}  // namespace

void space(float points) {
    // ImGui already leaves ItemSpacing.y under the previous item; moving the
    // cursor adds exactly `points` to that gap.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(points));
}

void label(std::string_view probe_name, std::string_view text, ImU32 colour, TextStyle style) {
    ImGui::PushFont(font_for(style));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    probe_item(probe_name, text, colour);
}

bool section_header(std::string_view probe_name, const std::string& text, ImU32 colour) {
    // ImGui puts three horizontal paddings between a framed header's arrow and
    // its text; the buttons' 14 would leave a wide hole there. 8 keeps the
    // header's height and puts the arrow in line with the cards' content.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(pt(8.0f), ImGui::GetStyle().FramePadding.y));
    // ImGui widens a framed header by about half the window padding on each
    // side; move it back inside the card's 14-point inner margin.
    const float left = truncated(window_padding_x() * 0.5f - 1.0f);
    const float right = truncated(window_padding_x() * 0.5f);
    const RightEdges saved = right_edges();
    set_right_edges({saved.work - right, saved.content});
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + left);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, HEADER_HOVERED);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, HEADER_PRESSED);
    ImGui::PushFont(font_for(TextStyle::Button));
    const bool open = ImGui::CollapsingHeader(text.c_str());
    ImGui::PopFont();
    tab_stop();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    set_right_edges(saved);
    probe_item(probe_name, text, colour, open);
    return open;
}

Row::Row(float height) : height_(height) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    left_ = start.x;
    top_ = start.y;
    right_ = start.x + ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
}

Row::~Row() {
    // The group's height is the row's even when every item is shorter.
    ImGui::SetCursorScreenPos(ImVec2(left_, top_));
    ImGui::Dummy(ImVec2(0.0f, height_));
    ImGui::EndGroup();
}

void Row::place(float item_height) {
    float x = left_;
    if (!first_) {
        x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    }
    place_at(x, item_height);
}

void Row::place_at(float x, float item_height) {
    first_ = false;
    ImGui::SetCursorScreenPos(ImVec2(x, top_ + truncated((height_ - item_height) * 0.5f)));
}

Card::Card(ImU32 fill, ImU32 border) : fill_(fill), border_(border) {
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    // The window's own splitter keeps its channels' buffers from frame to
    // frame; one of the card's own would allocate them anew in every frame,
    // and free (so wipe) them whole, however much of them was used.
    draw_list->ChannelsSplit(2);
    draw_list->ChannelsSetCurrent(1);

    min_ = ImGui::GetCursorScreenPos();
    width_ = ImGui::GetContentRegionAvail().x;
    const float margin = pt(14.0f);
    // Narrow the window's working area so that wrapping, widths and headers
    // stop at the card's inner right edge.
    saved_edges_ = right_edges();
    set_right_edges({min_.x + width_ - margin, min_.x + width_ - margin});
    ImGui::SetCursorScreenPos(ImVec2(min_.x + margin, min_.y + margin));
    ImGui::BeginGroup();
}

Card::~Card() {
    ImGui::EndGroup();
    set_right_edges(saved_edges_);

    const float margin = pt(14.0f);
    const float height = ImGui::GetItemRectMax().y - min_.y + margin;
    const ImVec2 max(min_.x + width_, min_.y + height);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->ChannelsSetCurrent(0);
    const float rounding = pt(10.0f);
    const float stroke = pt(1.0f);
    draw_list->AddRectFilled(min_, max, fill_, rounding);
    // AddRect centres its stroke half a pixel inside the corners; shift it so a
    // stroke of any width lies wholly inside the card.
    const float inset = (stroke - 1.0f) * 0.5f;
    draw_list->AddRect(ImVec2(min_.x + inset, min_.y + inset), ImVec2(max.x - inset, max.y - inset),
                       border_, rounding, 0, stroke);
    draw_list->ChannelsMerge();

    ImGui::SetCursorScreenPos(min_);
    ImGui::Dummy(ImVec2(width_, height));
}

}  // namespace orva
