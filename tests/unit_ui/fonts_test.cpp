// Glyph coverage of the real fonts: every font the window can draw with must
// hold every character the window draws, at a content scale of 1 and of 2, so
// that nothing falls back to ImGui's '?'. Needs the installed fonts, no GL.
#include "fonts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "texts.hpp"

namespace orva {
namespace {

struct FaceSize {
    Face face;
    float points;
};

const FaceSize EVERY_FONT[] = {
    {Face::Proportional, 24.0f}, {Face::Proportional, 17.0f}, {Face::Proportional, 16.0f},
    {Face::Proportional, 15.5f}, {Face::Proportional, 14.0f}, {Face::Proportional, 13.0f},
    {Face::Proportional, 12.5f}, {Face::Monospace, 14.0f},
};

constexpr std::string_view Texts::*ROLES[] = {
    &Texts::title,
    &Texts::subtitle,
    &Texts::vault_label,
    &Texts::vault_found,
    &Texts::vault_missing,
    &Texts::open_heading,
    &Texts::open_hint,
    &Texts::code_hint,
    &Texts::open_button,
    &Texts::open_tooltip,
    &Texts::create_heading,
    &Texts::create_note,
    &Texts::new_code_hint,
    &Texts::create_button,
    &Texts::idle_hint,
    &Texts::opened_title,
    &Texts::opened_note,
    &Texts::refused_title,
    &Texts::refused_cancelled,
    &Texts::refused_no_check,
    &Texts::need_new_code,
    &Texts::created_message,
    &Texts::not_found_message,
    &Texts::damaged_message,
    &Texts::create_failed_message,
    &Texts::how_heading,
    &Texts::how_body,
};
static_assert(sizeof(Texts) == std::size(ROLES) * sizeof(std::string_view));

void decode_into(std::string_view text, std::set<unsigned int>& out) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        out.insert(c);
    }
}

// Everything drawn: the texts of both languages, the fixed captions and the
// marks put before texts, and the printable ASCII an opened configuration uses.
std::set<unsigned int> drawn_code_points() {
    std::set<unsigned int> points;
    for (Language language : {Language::Ukrainian, Language::English}) {
        for (auto role : ROLES)
            decode_into(texts_for(language).*role, points);
    }
    for (std::string_view fixed : {"EN", "UK", "● ", "✔  ", "✘  ", "ℹ  "})
        decode_into(fixed, points);
    for (unsigned int c = 0x20; c <= 0x7E; ++c)
        points.insert(c);
    points.erase('\n');  // a line break, not a glyph
    return points;
}

class Fonts : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        atlas_ = ImGui::GetIO().Fonts;
        ASSERT_TRUE(load_fonts(*atlas_, GetParam())) << "no font file found through fontconfig";
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        atlas_->GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas
        ASSERT_TRUE(atlas_->IsBuilt());
        ASSERT_NE(pixels, nullptr);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    ImGuiContext* context_ = nullptr;
    ImFontAtlas* atlas_ = nullptr;
};

TEST_P(Fonts, EveryFontHasEveryDrawnGlyph) {
    const std::set<unsigned int> points = drawn_code_points();
    for (const FaceSize& f : EVERY_FONT) {
        const ImFont* font = font_for(f.face, f.points);
        ASSERT_NE(font, nullptr);
        for (unsigned int c : points) {
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << "U+" << std::hex << std::uppercase << c << " missing in "
                << font->GetDebugName();
        }
    }
}

TEST_P(Fonts, RequiredCodePointsCoverTheTextsAndMarks) {
    std::set<unsigned int> expected;
    for (unsigned int c : drawn_code_points())
        if (c > 0x7F)
            expected.insert(c);
    const std::span<const ImWchar> required = required_code_points();
    const std::set<unsigned int> listed(required.begin(), required.end());
    EXPECT_EQ(listed, expected);
    for (const FaceSize& f : EVERY_FONT) {
        const ImFont* font = font_for(f.face, f.points);
        for (ImWchar c : required)
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr);
    }
}

TEST_P(Fonts, EachSizeIsItsOwnFontRasterisedAtScale) {
    const float scale = GetParam();
    std::set<const ImFont*> distinct;
    for (const FaceSize& f : EVERY_FONT) {
        const ImFont* font = font_for(f.face, f.points);
        EXPECT_FLOAT_EQ(font->FontSize, f.points * scale) << font->GetDebugName();
        distinct.insert(font);
    }
    EXPECT_EQ(distinct.size(), std::size(EVERY_FONT));
    // Every font is in this atlas, and the body font is ImGui's default.
    EXPECT_EQ(atlas_->Fonts.Size, static_cast<int>(std::size(EVERY_FONT)));
    EXPECT_EQ(atlas_->Fonts[0], font_for(Face::Proportional, BODY_SIZE));
}

TEST_P(Fonts, UnloadedSizeGivesTheDefaultFont) {
    EXPECT_EQ(font_for(Face::Proportional, 20.0f), atlas_->Fonts[0]);
    EXPECT_EQ(font_for(Face::Monospace, 15.5f), atlas_->Fonts[0]);
    EXPECT_EQ(font_for(Face::Proportional, 15.5f + 0.001f), atlas_->Fonts[0]);
    EXPECT_NE(font_for(Face::Monospace, MONO_SIZE), font_for(Face::Proportional, MONO_SIZE));
}

INSTANTIATE_TEST_SUITE_P(ContentScale, Fonts, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
}  // namespace orva
