// One ImFont per (face, size) of the text styles.
//
// Dear ImGui 1.86 rasterises every font into the atlas at a fixed pixel size,
// so each size the window draws is its own ImFont, with the plan's fallback
// files merged into it.
#include "font_atlas.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <imgui_internal.h>

namespace orva {
namespace {

struct LoadedFont {
    Face face;
    float points;
    ImFont* font;
};

std::vector<LoadedFont> loaded_fonts;
ImFont* default_font = nullptr;

// File contents outlive every atlas: the atlas reads them again whenever it
// is rebuilt, and each file is read from disk only once.
std::vector<char>* font_data(const std::string& path) {
    static std::map<std::string, std::vector<char>> cache;
    auto [entry, inserted] = cache.try_emplace(path);
    if (inserted) {
        // One sized read: byte by byte through a stream iterator cost several
        // milliseconds of start-up for the megabyte of font files.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size > 0) {
            entry->second.resize(static_cast<std::size_t>(size));
            in.seekg(0);
            if (!in.read(entry->second.data(), size)) {
                entry->second.clear();
            }
        }
    }
    return entry->second.empty() ? nullptr : &entry->second;
}

// Glyph ranges must stay alive as long as the fonts that use them, beyond
// the plan they came from.
const ImWchar* kept_ranges_of(const std::vector<ImWchar>& code_points) {
    static std::set<std::vector<ImWchar>> kept;
    return kept.insert(ranges_of(code_points)).first->data();
}

ImFont* add_file(ImFontAtlas& atlas, const FontFile& file, float pixels, const ImWchar* ranges,
                 bool merge, int oversample) {
    std::vector<char>* data = font_data(file.path);
    if (data == nullptr)
        return nullptr;
    ImFontConfig config;
    config.FontData = data->data();
    config.FontDataSize = static_cast<int>(data->size());
    config.FontDataOwnedByAtlas = false;
    config.FontNo = file.index;
    config.SizePixels = pixels;
    config.GlyphRanges = ranges;
    config.MergeMode = merge;
    config.OversampleH = oversample;
    const std::size_t slash = file.path.rfind('/');
    std::snprintf(config.Name, sizeof config.Name, "%s, %.1fpx",
                  file.path.c_str() + (slash == std::string::npos ? 0 : slash + 1),
                  static_cast<double>(pixels));
    return atlas.AddFont(&config);
}

bool loaded(Face face, float points) {
    return std::any_of(loaded_fonts.begin(), loaded_fonts.end(), [&](const LoadedFont& font) {
        return font.face == face && font.points == points;
    });
}

// One font for each size of `face` among the text styles, in their order.
void add_face(ImFontAtlas& atlas, Face face, const FacePlan& plan, float scale) {
    // Horizontal oversampling sharpens sub-pixel placement of small text; at a
    // content scale of 2 the glyphs are large enough without it, and it would
    // multiply the atlas area.
    const int oversample = scale >= 1.5f ? 1 : 2;
    for (const TextStyleSpec& style : TEXT_STYLES) {
        const float points = style.points;
        if (style.face != face || loaded(face, points))
            continue;
        ImFont* font =
            add_file(atlas, plan.primary, points * scale, glyph_ranges(face), false, oversample);
        if (font == nullptr)
            continue;
        for (const Fallback& fallback : plan.fallbacks)
            add_file(atlas, fallback.file, points * scale, kept_ranges_of(fallback.code_points),
                     true, oversample);
        loaded_fonts.push_back({face, points, font});
    }
}

}  // namespace

bool load_fonts(ImFontAtlas& atlas, const FontPlan& plan, float scale) {
    loaded_fonts.clear();
    // stb_truetype keeps fractional sizes such as 15.5 exactly.
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
    for (Face face : {Face::Proportional, Face::Monospace}) {
        if (plan.of(face).found)
            add_face(atlas, face, plan.of(face), scale);
    }
    if (loaded_fonts.empty()) {
        ImFontConfig config;
        config.SizePixels = 13.0f * scale;
        default_font = atlas.AddFontDefault(&config);
        return false;
    }
    default_font = loaded_fonts.front().font;
    return true;
}

bool load_fonts(ImFontAtlas& atlas, float scale) {
    return load_fonts(atlas, plan_fonts(), scale);
}

ImFont* font_for(TextStyle style) {
    const TextStyleSpec& spec = spec_of(style);
    for (const LoadedFont& font : loaded_fonts)
        if (font.face == spec.face && font.points == spec.points)
            return font.font;
    // Every size of a face that loaded at all was loaded: a miss here is a
    // style the loader skipped.
    assert(std::none_of(loaded_fonts.begin(), loaded_fonts.end(),
                        [&](const LoadedFont& font) { return font.face == spec.face; }) &&
           "a text style whose size was not loaded");
    return default_font;
}

}  // namespace orva
