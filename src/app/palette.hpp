// The window's ten colours, the shades of interactive states mixed from them and the selection
// background, stored as ImGui packs them (red in the lowest byte, so the bytes in memory read red,
// green, blue, alpha). All are opaque sRGB but the selection, which is premultiplied.
#pragma once

#include <imgui.h>

namespace orva {

inline constexpr ImU32 PANEL_FILL = IM_COL32(0x12, 0x14, 0x18, 0xFF);
inline constexpr ImU32 CARD_FILL = IM_COL32(0x1E, 0x21, 0x28, 0xFF);
inline constexpr ImU32 CARD_STROKE = IM_COL32(0x36, 0x3A, 0x44, 0xFF);
inline constexpr ImU32 TEXT_BRIGHT = IM_COL32(0xE2, 0xE6, 0xEE, 0xFF);
inline constexpr ImU32 TEXT_DIM = IM_COL32(0x96, 0x9C, 0xA8, 0xFF);
inline constexpr ImU32 GOOD = IM_COL32(0x4A, 0xC9, 0x8D, 0xFF);
inline constexpr ImU32 BAD = IM_COL32(0xF0, 0x71, 0x71, 0xFF);
inline constexpr ImU32 INFO = IM_COL32(0x60, 0xA5, 0xFA, 0xFF);
inline constexpr ImU32 GOOD_FILL = IM_COL32(0x16, 0x2C, 0x22, 0xFF);
inline constexpr ImU32 BAD_FILL = IM_COL32(0x30, 0x1C, 0x1E, 0xFF);

// `a` over `b` with `a`'s share `t` (0 to 1), per sRGB channel: how ImGui
// blends a translucent fill over what lies beneath it.
constexpr ImU32 mix(ImU32 a, ImU32 b, float t) {
    const auto channel = [&](int shift) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<ImU32>(x * t + y * (1.0f - t) + 0.5f) << shift;
    };
    return channel(IM_COL32_R_SHIFT) | channel(IM_COL32_G_SHIFT) | channel(IM_COL32_B_SHIFT) |
           (0xFFu << IM_COL32_A_SHIFT);
}

// The Open button's fill under the pointer and while pressed: INFO darkened,
// so that the caption in the scheme's light text gains contrast.
inline constexpr ImU32 INFO_HOVERED = mix(INFO, IM_COL32(0, 0, 0, 0xFF), 0.85f);
inline constexpr ImU32 INFO_PRESSED = mix(INFO, IM_COL32(0, 0, 0, 0xFF), 0.70f);

// A collapsible header's fill under the pointer and while pressed: INFO over
// the card, light enough to show the state and dark enough that INFO text
// keeps 3:1 contrast on it (the scheme's own are bright blues).
inline constexpr ImU32 HEADER_HOVERED = mix(INFO, CARD_FILL, 0.35f);
inline constexpr ImU32 HEADER_PRESSED = mix(INFO, CARD_FILL, 0.12f);

// A language toggle's fill under the pointer and while pressed: INFO over the
// panel, on which the TEXT_BRIGHT caption keeps 3:1 contrast or better (4.9:1
// and 3.4:1; the scheme's own bright blues give 2.4:1 while pressed).
inline constexpr ImU32 TOGGLE_HOVERED = mix(INFO, PANEL_FILL, 0.55f);
inline constexpr ImU32 TOGGLE_PRESSED = mix(INFO, PANEL_FILL, 0.72f);

// The selection background: INFO at half intensity in linear light, alpha
// included, as premultiplied bytes. Not a straight-alpha colour: it is drawn
// with premultiplied blending (toolkit/selection.hpp).
inline constexpr ImU32 SELECTION = IM_COL32(68, 120, 184, 128);

}  // namespace orva
