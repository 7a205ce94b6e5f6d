// Font selection through fontconfig.
//
// A face is resolved once per plan: a primary file chosen for the texts'
// letters, plus fallback files for the required code points the primary file
// lacks (typically the marks).
#include "fonts/font_plan.hpp"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "app/texts.hpp"
#include "safe/operations.hpp"
#include "toolkit/fonts.hpp"

namespace orva {
namespace {

// Marks drawn before texts; they are not in the text table.
constexpr ImWchar MARKS[] = {0x2139 /* ℹ */, 0x25CF /* ● */, 0x2714 /* ✔ */, 0x2718 /* ✘ */};

// The replacement character: ImGui draws it for a code point a font lacks,
// and an opened text holds it for bytes that were not UTF-8.
constexpr ImWchar REPLACEMENT = 0xFFFD;

// The family the texts are drawn in, as fontconfig is asked for it.
constexpr const char* PROPORTIONAL_FAMILY = "sans-serif";
constexpr const char* MONOSPACE_FAMILY = "monospace";

void add_code_points(std::string_view text, std::vector<ImWchar>& out) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        unsigned int c = 0;
        const int length = decode_utf8_char(c, at, end);
        if (length <= 0)
            break;
        at += length;
        if (c != '\n')
            out.push_back(static_cast<ImWchar>(c));
    }
}

void sort_unique(std::vector<ImWchar>& points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

// The code points of every text of both languages, outside ASCII.
std::vector<ImWchar> text_code_points() {
    std::vector<ImWchar> points;
    for (Language language : {Language::Ukrainian, Language::English}) {
        for (const TextRole& role : TEXT_ROLES) {
            add_code_points(texts_for(language).*role.text, points);
        }
    }
    std::erase_if(points, [](ImWchar c) { return c <= 0x7F; });
    sort_unique(points);
    return points;
}

std::vector<ImWchar> proportional_code_points() {
    std::vector<ImWchar> points = text_code_points();
    for (ImWchar c = 0x20; c <= 0x7E; ++c)
        points.push_back(c);
    points.insert(points.end(), std::begin(MARKS), std::end(MARKS));
    points.push_back(REPLACEMENT);
    sort_unique(points);
    return points;
}

const std::vector<ImWchar>& required_points(Face face) {
    static const std::vector<ImWchar> proportional = proportional_code_points();
    static const std::vector<ImWchar> monospace = [] {
        std::vector<ImWchar> points = proportional;
        add_code_points(WORKING_CONFIG, points);
        sort_unique(points);
        return points;
    }();
    return face == Face::Proportional ? proportional : monospace;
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

// Every character of `charset` in the Basic Multilingual Plane (ImGui 1.86
// holds no other), controls and surrogates left out, as range pairs.
std::vector<ImWchar> coverage_ranges(const FcCharSet* charset) {
    std::vector<ImWchar> ranges;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    bool open = false;
    FcChar32 last = 0;
    for (FcChar32 page = FcCharSetFirstPage(charset, map, &next); page != FC_CHARSET_DONE;
         page = FcCharSetNextPage(charset, map, &next)) {
        if (page > 0xFFFF) {
            break;
        }
        for (FcChar32 i = 0; i < 256; ++i) {
            const FcChar32 c = page + i;
            const bool drawn = (map[i / 32] >> (i % 32) & 1) != 0 && c >= 0x20 &&
                               !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF);
            if (drawn && !(open && c == last + 1)) {
                if (open) {
                    ranges.push_back(static_cast<ImWchar>(last));
                }
                ranges.push_back(static_cast<ImWchar>(c));
                open = true;
            }
            if (drawn) {
                last = c;
            }
        }
    }
    if (open) {
        ranges.push_back(static_cast<ImWchar>(last));
    }
    ranges.push_back(0);
    return ranges;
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
FacePlan plan_face(const char* family, Face face) {
    FacePlan plan;
    CharSet letters;
    for (ImWchar c = 0x20; c <= 0x7E; ++c)
        letters.add(c);
    for (ImWchar c : text_code_points())
        letters.add(c);

    FcFontSet* fonts = sorted_fonts(family, letters);
    if (fonts == nullptr)
        return plan;
    std::vector<ImWchar> missing;
    for (int i = 0; i < fonts->nfont && !plan.found; ++i) {
        FcCharSet* charset = nullptr;
        if (usable(fonts->fonts[i], plan.primary, charset)) {
            missing = lacking(charset, required_points(face));
            plan.ranges = face == Face::Monospace ? coverage_ranges(charset)
                                                  : ranges_of(required_points(face));
            plan.found = true;
        }
    }
    FcFontSetDestroy(fonts);
    if (!plan.found)
        return plan;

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
    return plan;  // whatever is still missing draws as the fallback glyph
}

// The Ukrainian texts need Cyrillic letters; without a font that has them
// every one draws as '?', which says nothing of why. Said once per process
// (plans are made one after the other, never at once).
void tell_when_cyrillic_is_missing(const FacePlan& plan) {
    static bool told = false;
    const bool lacking_cyrillic =
        !plan.found || std::any_of(plan.uncovered.begin(), plan.uncovered.end(),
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

FontPlan plan_fonts() {
    FcInit();
    FontPlan plan;
    plan.proportional = plan_face(PROPORTIONAL_FAMILY, Face::Proportional);
    tell_when_cyrillic_is_missing(plan.proportional);
    plan.monospace = plan_face(MONOSPACE_FAMILY, Face::Monospace);
    return plan;
}

std::vector<ImWchar> ranges_of(std::span<const ImWchar> code_points) {
    std::vector<ImWchar> ranges;
    for (ImWchar c : code_points) {
        ranges.push_back(c);
        ranges.push_back(c);
    }
    ranges.push_back(0);
    return ranges;
}

}  // namespace orva
