// Glyph coverage of the real fonts: every font the window can draw with must
// hold every character the window draws, at a content scale of 1 and of 2, so
// that nothing falls back to ImGui's '?'. Needs the installed fonts, no GL.
#include "fonts/font_atlas.hpp"
#include "shell/display_scale.hpp"
#include "toolkit/memory.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include "toolkit/fonts.hpp"
#include "toolkit/imgui_internals.hpp"

#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/texts.hpp"
#include "safe/operations.hpp"
#include "temp_dir.hpp"

namespace orva {
namespace {

void decode_into(std::string_view text, std::set<unsigned int>& out) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        out.insert(c);
    }
}

// Everything drawn in the proportional face: the texts of both languages, the
// fixed captions and the marks put before texts, printable ASCII (the code
// fields' mask among it) and the replacement character ImGui falls back to.
std::set<unsigned int> drawn_code_points() {
    std::set<unsigned int> points;
    for (Language language : {Language::Ukrainian, Language::English}) {
        for (const TextRole& role : TEXT_ROLES)
            decode_into(texts_for(language).*role.text, points);
    }
    for (std::string_view fixed : {"EN", "UK", "● ", "✔  ", "✘  ", "ℹ  "})
        decode_into(fixed, points);
    for (unsigned int c = 0x20; c <= 0x7E; ++c)
        points.insert(c);
    points.insert(0xFFFD);
    points.erase('\n');  // a line break, not a glyph
    return points;
}

// The monospace face draws opened texts: the working configuration, and
// whatever a safe made elsewhere holds, prices in hryvnias and euros among it.
std::set<unsigned int> opened_code_points() {
    std::set<unsigned int> points = drawn_code_points();
    decode_into(WORKING_CONFIG, points);
    decode_into("Ґанок — café, «naïve» ±½ Ё…", points);
    decode_into("Ціна: 100 € / 250 ₴ ✓ №", points);
    return points;
}

void expect_glyphs(const ImFont* font, const std::set<unsigned int>& points) {
    for (unsigned int c : points) {
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << std::uppercase << c << " missing in " << font->GetDebugName();
    }
}

class Fonts : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        context_ = create_imgui_context();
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

TEST_P(Fonts, EveryTextStyleHasEveryGlyphOfItsFace) {
    for (const TextStyleSpec& spec : TEXT_STYLES) {
        const ImFont* font = font_for(spec.style);
        ASSERT_NE(font, nullptr);
        expect_glyphs(font,
                      spec.face == Face::Monospace ? opened_code_points() : drawn_code_points());
    }
}

// The proportional fonts are most of the atlas: they hold what is drawn in
// them and nothing else (ImGui adds a tab made from the space).
TEST_P(Fonts, ProportionalFontsHoldOnlyWhatIsDrawn) {
    const std::set<unsigned int> drawn = drawn_code_points();
    for (const TextStyleSpec& spec : TEXT_STYLES) {
        if (spec.face != Face::Proportional)
            continue;
        const ImFont* font = font_for(spec.style);
        std::set<unsigned int> held;
        for (const ImFontGlyph& glyph : font->Glyphs)
            held.insert(glyph.Codepoint);
        held.erase('\t');
        EXPECT_EQ(held, drawn) << font->GetDebugName();
    }
}

// A style the loader skipped would draw in the default font at the wrong
// size: each style has a font of its own size, rasterised at the scale, and
// styles share a font only where face and size are the same.
TEST_P(Fonts, EveryTextStyleIsLoadedAtItsSizeAndScale) {
    const float scale = GetParam();
    std::map<std::pair<Face, float>, const ImFont*> by_face_and_size;
    for (const TextStyleSpec& spec : TEXT_STYLES) {
        SCOPED_TRACE(static_cast<int>(spec.style));
        const ImFont* font = font_for(spec.style);
        EXPECT_FLOAT_EQ(font->FontSize, built_font_pixels(spec.points * scale))
            << font->GetDebugName();
        const auto [entry, inserted] = by_face_and_size.try_emplace({spec.face, spec.points}, font);
        EXPECT_EQ(entry->second, font) << "one font for one face and size";
    }
    std::set<const ImFont*> distinct;
    for (const auto& [key, font] : by_face_and_size)
        distinct.insert(font);
    EXPECT_EQ(distinct.size(), by_face_and_size.size()) << "each face and size its own font";
    // Nothing else is in this atlas, and the body font is ImGui's default.
    EXPECT_EQ(atlas_->Fonts.Size, static_cast<int>(by_face_and_size.size()));
    EXPECT_EQ(atlas_->Fonts[0], font_for(TextStyle::Body));
    EXPECT_EQ(font_for(TextStyle::Button), font_for(TextStyle::Body));
}

// The window's fonts over its life: the first frame's atlas holds the
// proportional face alone (no opened text is drawn then); completed, it holds
// the monospace face too, as whole as the font file has it, not only what an
// opened text needs. It is kept while the scale is the one it was rasterised
// at and rebuilt, whole, at another, also once its pixels were dropped after
// the upload.
TEST(FontsFollowTheScale, TheFirstFrameHasTheProportionalFaceThenAllAtEveryScale) {
    ImGuiContext* context = create_imgui_context();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const auto build = [&] {  // as the renderer's upload does
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        return pixels != nullptr;
    };
    ScaleFollower follower(/*first_frame_fonts=*/true);
    // A content scale of 2 on X11; a framebuffer of twice the window's units
    // on Wayland: 2 pixels per point either way.
    ASSERT_TRUE(follower.follow({2.0f, 1.0f}));
    ASSERT_TRUE(follower.fonts_found());
    EXPECT_FALSE(follower.follow({2.0f, 2.0f})) << "already rasterised at this scale";
    ASSERT_TRUE(build());
    EXPECT_FLOAT_EQ(font_for(TextStyle::Heading)->FontSize, 48.0f);
    EXPECT_EQ(font_for(TextStyle::Monospace), font_for(TextStyle::Body)) << "no monospace yet";

    EXPECT_TRUE(follower.complete_fonts());
    EXPECT_FALSE(follower.complete_fonts()) << "completed once";
    ASSERT_TRUE(build());
    const ImFont* monospace = font_for(TextStyle::Monospace);
    EXPECT_NE(monospace, font_for(TextStyle::Body));
    EXPECT_FLOAT_EQ(monospace->FontSize, 28.0f);
    // Whole blocks: the rest of Currency Symbols, Letterlike Symbols and
    // Dingbats that DejaVu Sans Mono has, beyond the characters of any text.
    expect_glyphs(monospace, {0x20A0, 0x20B9, 0x2122, 0x2126, 0x2713, 0x2717});

    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        release_built_copies(atlas);  // as the shell does once the texture is up
        EXPECT_TRUE(follower.follow({scale, 1.0f}));
        EXPECT_FALSE(follower.follow({scale, 1.0f})) << "rebuilt once, not in every frame";
        EXPECT_TRUE(build());
        for (const TextStyleSpec& spec : TEXT_STYLES) {
            EXPECT_FLOAT_EQ(font_for(spec.style)->FontSize, built_font_pixels(spec.points * scale));
            expect_glyphs(font_for(spec.style), spec.face == Face::Monospace ? opened_code_points()
                                                                             : drawn_code_points());
        }
    }
    ImGui::DestroyContext(context);
}

// What load_fonts, called twice, says on standard error when fontconfig reads
// `config` (empty: the system's own); run in a child, whose fontconfig starts
// afresh.
std::string said_by_loading_fonts_twice(const std::string& config) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        FcFini();
        if (!config.empty()) {
            ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
        }
        for (int i = 0; i < 2; ++i) {
            ImFontAtlas atlas;
            load_fonts(atlas, 1.0f);
        }
        std::fflush(stderr);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char buffer[1024];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return said;
}

TEST(FontsMissing, NoFontWithCyrillicIsSaidOnceWithTheFamilyAndHowToInstallOne) {
    const test::TempDir dir;
    const std::string config = (dir / "fonts.conf").string();
    {
        std::ofstream out(config);
        out << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir / "none").string()
            << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    }
    const std::string said = said_by_loading_fonts_twice(config);
    EXPECT_NE(said.find("Cyrillic"), std::string::npos) << said;
    EXPECT_NE(said.find("\"sans-serif\""), std::string::npos) << said;
    EXPECT_NE(said.find("fonts-dejavu-core"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "once: " << said;

    EXPECT_EQ(said_by_loading_fonts_twice(""), "") << "with the installed fonts";
}

INSTANTIATE_TEST_SUITE_P(ContentScale, Fonts, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
}  // namespace orva
