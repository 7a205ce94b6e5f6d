// Font selection through fontconfig and one ImFont per (face, size).
//
// Dear ImGui 1.86 rasterises every font into the atlas at a fixed pixel size,
// so each size the window draws is its own ImFont. A face is resolved once: a
// primary file chosen for the text's letters, plus fallback files merged into
// every size for the code points the primary file lacks (typically the marks).
#include "fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "texts.hpp"

namespace orva {
namespace {

// Marks drawn before texts; they are not in the text table.
constexpr ImWchar MARKS[] = {0x2139 /* ℹ */, 0x25CF /* ● */, 0x2714 /* ✔ */, 0x2718 /* ✘ */};

// What every font rasterises: Basic Latin, Latin-1, Cyrillic, General
// Punctuation, the marks and the replacement character that stands for bytes
// that were not UTF-8. Far smaller than all of Unicode, so the atlas stays small.
constexpr ImWchar GLYPH_RANGES[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0400, 0x04FF, 0x2000, 0x206F, 0x2139, 0x2139,
    0x25CF, 0x25CF, 0x2714, 0x2714, 0x2718, 0x2718, 0xFFFD, 0xFFFD, 0,
};

struct FontFile {
    std::string path;
    int index = 0;
};

struct Fallback {
    FontFile file;
    std::vector<ImWchar> code_points;
};

struct FacePlan {
    FontFile primary;
    std::vector<Fallback> fallbacks;
    std::vector<ImWchar> uncovered;  // required code points no installed font has
};

struct LoadedFont {
    Face face;
    float points;
    ImFont* font;
};

// The family the texts are drawn in, as fontconfig is asked for it.
constexpr const char* PROPORTIONAL_FAMILY = "sans-serif";

std::vector<LoadedFont> loaded_fonts;
ImFont* default_font = nullptr;

void add_code_points(std::string_view text, std::vector<ImWchar>& out) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        if (length <= 0)
            break;
        at += length;
        if (c > 0x7F)
            out.push_back(static_cast<ImWchar>(c));
    }
}

// The code points of every text of both languages, outside ASCII.
std::vector<ImWchar> text_code_points() {
    std::vector<ImWchar> points;
    for (Language language : {Language::Ukrainian, Language::English}) {
        for (const TextRole& role : TEXT_ROLES) {
            add_code_points(texts_for(language).*role.text, points);
        }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

const std::vector<ImWchar>& required_points() {
    static const std::vector<ImWchar> points = [] {
        std::vector<ImWchar> all = text_code_points();
        all.insert(all.end(), std::begin(MARKS), std::end(MARKS));
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return points;
}

struct CharSet {
    FcCharSet* set = FcCharSetCreate();
    CharSet() = default;
    CharSet(const CharSet&) = delete;
    CharSet& operator=(const CharSet&) = delete;
    ~CharSet() { FcCharSetDestroy(set); }
    void add(FcChar32 c) { FcCharSetAddChar(set, c); }
};

// Fonts of `family` ordered by how well they cover `wanted`, best first.
// Coverage outranks the family name in fontconfig's ordering, so `wanted`
// must hold only what the family itself should draw.
FcFontSet* sorted_fonts(const char* family, const CharSet& wanted) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted.set);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    return fonts;
}

// stb_truetype reads TrueType and OpenType files only (no Type 1, no bitmaps).
bool usable(FcPattern* font, FontFile& file, FcCharSet*& charset) {
    FcChar8* format = nullptr;
    FcChar8* path = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
        return false;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
        return false;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch)
        return false;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
        return false;
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    file = {reinterpret_cast<const char*>(path), index};
    return true;
}

std::vector<ImWchar> lacking(FcCharSet* charset, const std::vector<ImWchar>& points) {
    std::vector<ImWchar> missing;
    for (ImWchar c : points)
        if (!FcCharSetHasChar(charset, c))
            missing.push_back(c);
    return missing;
}

// Chooses the primary file of `family` for the texts' letters, then, while
// some required code point is still missing, the best-ranked font that has
// any of them, which is merged for exactly those.
bool plan_face(const char* family, FacePlan& plan) {
    std::vector<ImWchar> needed;
    for (ImWchar c = 0x20; c <= 0x7E; ++c)
        needed.push_back(c);
    const std::vector<ImWchar>& required = required_points();
    needed.insert(needed.end(), required.begin(), required.end());

    CharSet letters;
    for (ImWchar c = 0x20; c <= 0x7E; ++c)
        letters.add(c);
    for (ImWchar c : text_code_points())
        letters.add(c);

    FcFontSet* fonts = sorted_fonts(family, letters);
    if (fonts == nullptr)
        return false;
    std::vector<ImWchar> missing;
    bool found = false;
    for (int i = 0; i < fonts->nfont && !found; ++i) {
        FcCharSet* charset = nullptr;
        if (usable(fonts->fonts[i], plan.primary, charset)) {
            missing = lacking(charset, needed);
            found = true;
        }
    }
    FcFontSetDestroy(fonts);
    if (!found)
        return false;

    while (!missing.empty()) {
        CharSet wanted;
        for (ImWchar c : missing)
            wanted.add(c);
        FcFontSet* candidates = sorted_fonts(family, wanted);
        Fallback fallback;
        for (int i = 0; candidates != nullptr && i < candidates->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (!usable(candidates->fonts[i], fallback.file, charset))
                continue;
            std::vector<ImWchar> still_missing = lacking(charset, missing);
            if (still_missing.size() == missing.size())
                continue;
            std::set_difference(missing.begin(), missing.end(), still_missing.begin(),
                                still_missing.end(), std::back_inserter(fallback.code_points));
            missing = std::move(still_missing);
            break;
        }
        if (candidates != nullptr)
            FcFontSetDestroy(candidates);
        if (fallback.code_points.empty())
            break;  // nothing installed has the rest
        plan.fallbacks.push_back(std::move(fallback));
    }
    plan.uncovered = std::move(missing);
    return true;  // whatever is still missing draws as the fallback glyph
}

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

// Glyph ranges must stay alive as long as the fonts that use them.
const ImWchar* ranges_of(const std::vector<ImWchar>& code_points) {
    static std::set<std::vector<ImWchar>> kept;
    std::vector<ImWchar> ranges;
    for (ImWchar c : code_points) {
        ranges.push_back(c);
        ranges.push_back(c);
    }
    ranges.push_back(0);
    return kept.insert(std::move(ranges)).first->data();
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
            add_file(atlas, plan.primary, points * scale, GLYPH_RANGES, false, oversample);
        if (font == nullptr)
            continue;
        for (const Fallback& fallback : plan.fallbacks)
            add_file(atlas, fallback.file, points * scale, ranges_of(fallback.code_points), true,
                     oversample);
        loaded_fonts.push_back({face, points, font});
    }
}

// The Ukrainian texts need Cyrillic letters; without a font that has them
// every one draws as '?', which says nothing of why. Said once per process.
void tell_when_cyrillic_is_missing(bool planned, const FacePlan& plan) {
    static bool told = false;
    const bool lacking_cyrillic =
        !planned || std::any_of(plan.uncovered.begin(), plan.uncovered.end(),
                                [](ImWchar c) { return c >= 0x0400 && c <= 0x04FF; });
    if (told || !lacking_cyrillic) {
        return;
    }
    told = true;
    std::fprintf(stderr,
                 "orva: no installed font has the Cyrillic letters of the Ukrainian texts "
                 "(fontconfig was asked for \"%s\"), so they show as '?'. Install a font "
                 "that has them, for instance: apt-get install fonts-dejavu-core\n",
                 PROPORTIONAL_FAMILY);
}

}  // namespace

bool load_fonts(ImFontAtlas& atlas, float scale) {
    loaded_fonts.clear();
    // stb_truetype keeps fractional sizes such as 15.5 exactly.
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
    FcInit();

    FacePlan proportional;
    FacePlan monospace;
    const bool planned = plan_face(PROPORTIONAL_FAMILY, proportional);
    if (planned)
        add_face(atlas, Face::Proportional, proportional, scale);
    tell_when_cyrillic_is_missing(planned, proportional);
    if (plan_face("monospace", monospace))
        add_face(atlas, Face::Monospace, monospace, scale);

    if (loaded_fonts.empty()) {
        ImFontConfig config;
        config.SizePixels = 13.0f * scale;
        default_font = atlas.AddFontDefault(&config);
        return false;
    }
    default_font = loaded_fonts.front().font;
    return true;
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

std::span<const ImWchar> required_code_points() {
    return required_points();
}

}  // namespace orva
