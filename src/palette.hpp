// The window's ten colours: opaque sRGB, stored as ImGui packs them (red in the
// lowest byte, so the bytes in memory read red, green, blue, alpha).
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

}  // namespace orva
