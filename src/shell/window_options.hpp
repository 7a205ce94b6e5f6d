// The window's title and sizes in points.
#pragma once

namespace orva {

inline constexpr const char* APP_TITLE = "ORVA \xE2\x80\x94 safe, not a gate";
inline constexpr int WINDOW_WIDTH = 640;
inline constexpr int WINDOW_HEIGHT = 620;
inline constexpr int WINDOW_MIN_WIDTH = 560;
inline constexpr int WINDOW_MIN_HEIGHT = 520;

}  // namespace orva
