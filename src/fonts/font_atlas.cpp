// One ImFont per (face, size) of the text styles.
//
// Dear ImGui 1.86 rasterises every font into the atlas at a fixed pixel size,
// so each size the window draws is its own ImFont, with the plan's fallback
// files merged into it.
#include "fonts/font_atlas.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "toolkit/fonts.hpp"

namespace orva {
namespace {

struct LoadedFont {
    Face face;
    float points;
    ImFont* font;
};

std::vector<LoadedFont> loaded_fonts;
ImFont* default_font = nullptr;

// A font file mapped read-only, once per process. The atlas reads it only
// while fonts are added and built, so its pages are given back after that
// (a rebuild reads them again from the page cache).
struct MappedFile {
    void* data = nullptr;
    std::size_t size = 0;
};

std::map<std::string, MappedFile>& mapped_files() {
    static std::map<std::string, MappedFile> files;
    return files;
}

const MappedFile* font_data(const std::string& path) {
    auto [entry, inserted] = mapped_files().try_emplace(path);
    MappedFile& file = entry->second;
    if (inserted) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_size > 0) {
            void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                                MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                file = {data, static_cast<std::size_t>(status.st_size)};
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return file.data != nullptr ? &file : nullptr;
}

// Glyph ranges must stay alive as long as the fonts that use them, beyond
// the plan they came from.
const ImWchar* kept_ranges(const std::vector<ImWchar>& ranges) {
    static std::set<std::vector<ImWchar>> kept;
    return kept.insert(ranges).first->data();
}

const ImWchar* kept_ranges_of(const std::vector<ImWchar>& code_points) {
    return kept_ranges(ranges_of(code_points));
}

ImFont* add_file(ImFontAtlas& atlas, const FontFile& file, float pixels, const ImWchar* ranges,
                 bool merge, int oversample) {
    const MappedFile* data = font_data(file.path);
    if (data == nullptr)
        return nullptr;
    ImFontConfig config;
    // Only read: stb_truetype never writes the font file.
    config.FontData = data->data;
    config.FontDataSize = static_cast<int>(data->size);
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
    // The ranges must stay alive as long as the fonts, beyond the plan.
    const ImWchar* ranges = kept_ranges(plan.ranges);
    // Horizontal oversampling sharpens sub-pixel placement of small text; at a
    // content scale of 2 the glyphs are large enough without it, and it would
    // multiply the atlas area.
    const int oversample = scale >= 1.5f ? 1 : 2;
    for (const TextStyleSpec& style : TEXT_STYLES) {
        const float points = style.points;
        if (style.face != face || loaded(face, points))
            continue;
        ImFont* font = add_file(atlas, plan.primary, points * scale, ranges, false, oversample);
        if (font == nullptr)
            continue;
        for (const Fallback& fallback : plan.fallbacks)
            add_file(atlas, fallback.file, points * scale, kept_ranges_of(fallback.code_points),
                     true, oversample);
        loaded_fonts.push_back({face, points, font});
    }
}

}  // namespace

bool load_fonts(ImFontAtlas& atlas, const FontPlan& plan, float scale, Faces faces) {
    loaded_fonts.clear();
    use_stb_truetype(atlas);
    // OpenGL 3 takes any texture height: rounding it up to a power of two
    // would nearly double the texture the driver keeps.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    for (Face face : {Face::Proportional, Face::Monospace}) {
        const bool wanted = face == Face::Proportional || faces == Faces::All;
        if (wanted && plan.of(face).found)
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

bool load_fonts(ImFontAtlas& atlas, float scale, Faces faces) {
    return load_fonts(atlas, plan_fonts(), scale, faces);
}

void release_font_files(ImFontAtlas& atlas) {
    if (!atlas.IsBuilt() || atlas.ConfigData.empty()) {
        return;
    }
    // The atlas copies every file it is given, once per font and merge.
    atlas.ClearInputData();
    for (const auto& [path, file] : mapped_files()) {
        if (file.data != nullptr) {
            ::madvise(file.data, file.size, MADV_DONTNEED);
        }
    }
}

void release_built_copies(ImFontAtlas& atlas) {
    if (atlas.TexPixelsAlpha8 != nullptr || atlas.TexPixelsRGBA32 != nullptr) {
        atlas.ClearTexData();
    }
    release_font_files(atlas);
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
