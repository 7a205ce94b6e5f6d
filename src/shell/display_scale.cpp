#include "shell/display_scale.hpp"

#include <cmath>

#include <imgui.h>

#include "app/style.hpp"
#include "fonts/font_atlas.hpp"

namespace orva {
namespace {

bool differs(float a, float b) {
    return std::fabs(a - b) > 0.001f;
}

float positive_or_one(float value) {
    return value > 0.0f && std::isfinite(value) ? value : 1.0f;
}

}  // namespace

float DisplayScale::units_per_point() const {
    const float content = positive_or_one(content_scale);
    const float ratio = positive_or_one(framebuffer_ratio);
    // A framebuffer denser than the content scale asks for is magnification
    // enough: a point is then one unit.
    return ratio > content ? 1.0f : content / ratio;
}

bool ScaleFollower::follow(const DisplayScale& scale) {
    ImGuiIO& io = ImGui::GetIO();
    const bool new_pixels = !font_pixels_ || differs(*font_pixels_, scale.pixels_per_point());
    const bool new_units =
        !applied_ || differs(applied_->units_per_point(), scale.units_per_point());
    if (new_pixels) {
        // Glyphs are rasterised at the framebuffer's density, not magnified.
        io.Fonts->Clear();
        fonts_found_ = load_fonts(*io.Fonts, scale.pixels_per_point(),
                                  whole_ ? Faces::All : Faces::FirstFrame);
    }
    if (new_units) {
        install_style(scale.units_per_point());
    }
    // Glyphs of so many pixels cover pixels / ratio window units.
    io.FontGlobalScale = 1.0f / positive_or_one(scale.framebuffer_ratio);
    applied_ = scale;
    font_pixels_ = scale.pixels_per_point();
    return new_pixels;
}

bool ScaleFollower::complete_fonts() {
    if (whole_) {
        return false;
    }
    whole_ = true;
    if (!font_pixels_) {
        return false;  // the first follow loads them all
    }
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    fonts_found_ = load_fonts(*io.Fonts, *font_pixels_, Faces::All);
    return true;
}

float ScaleFollower::units_per_point() const {
    return applied_ ? applied_->units_per_point() : 1.0f;
}

}  // namespace orva
