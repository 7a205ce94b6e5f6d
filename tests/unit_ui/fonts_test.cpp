// Glyph coverage of the real fonts: every font the window can draw with must
// hold every character the window draws, at a content scale of 1 and of 2, so
// that nothing falls back to ImGui's '?'. Needs the installed fonts, no GL.
#include "fonts/font_atlas.hpp"
#include "fonts/font_worker.hpp"
#include "shell/display_scale.hpp"
#include "toolkit/memory.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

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
// whatever a safe made elsewhere holds.
std::set<unsigned int> opened_code_points() {
    std::set<unsigned int> points = drawn_code_points();
    decode_into(WORKING_CONFIG, points);
    decode_into("Ґанок — café, «naïve» ±½ Ё…", points);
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
        EXPECT_FLOAT_EQ(font->FontSize, spec.points * scale) << font->GetDebugName();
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

// The shell's fonts over its life: the atlas built ahead, before the window
// exists, is kept while the display's scale is the one it was rasterised at
// and rebuilt at another, also once its pixels were dropped after the upload.
TEST(FontsFollowTheScale, TheAtlasBuiltAheadIsKeptAtItsScaleAndRebuiltAtAnother) {
    FontWorker worker;
    worker.build_at(2.0f);
    const PreparedFonts fonts = worker.take();
    ASSERT_NE(fonts.atlas, nullptr);
    ASSERT_TRUE(fonts.found);
    EXPECT_TRUE(fonts.atlas->IsBuilt());
    EXPECT_NE(fonts.atlas->TexPixelsRGBA32, nullptr) << "ready for the upload";
    EXPECT_FLOAT_EQ(fonts.pixels_per_point, 2.0f);
    EXPECT_FLOAT_EQ(font_for(TextStyle::Heading)->FontSize, 48.0f);

    ImGuiContext* context = create_imgui_context(fonts.atlas.get());
    ASSERT_EQ(ImGui::GetIO().Fonts, fonts.atlas.get());
    ScaleFollower follower;
    follower.adopt_fonts(fonts.pixels_per_point, fonts.found);
    // A content scale of 2 on X11; a framebuffer of twice the window's units
    // on Wayland: 2 pixels per point either way.
    EXPECT_FALSE(follower.follow({2.0f, 1.0f})) << "already rasterised at this scale";
    EXPECT_FALSE(follower.follow({2.0f, 2.0f}));
    EXPECT_FLOAT_EQ(font_for(TextStyle::Heading)->FontSize, 48.0f);

    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        release_built_copies(*fonts.atlas);  // as the shell does once the texture is up
        EXPECT_TRUE(follower.follow({scale, 1.0f}));
        EXPECT_FALSE(follower.follow({scale, 1.0f})) << "rebuilt once, not in every frame";
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        fonts.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
        EXPECT_NE(pixels, nullptr);
        for (const TextStyleSpec& spec : TEXT_STYLES) {
            EXPECT_FLOAT_EQ(font_for(spec.style)->FontSize, spec.points * scale);
            expect_glyphs(font_for(spec.style), drawn_code_points());
        }
    }
    ImGui::DestroyContext(context);
}

// A monitor that reports no usable content scale gets fonts at 1 pixel per
// point, not an atlas rasterised at zero (or no atlas).
TEST(FontsFollowTheScale, TheAtlasBuiltAheadIsAtOneForAScaleThatIsNoPositiveNumber) {
    for (const float scale : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        FontWorker worker;
        worker.build_at(scale);
        const PreparedFonts fonts = worker.take();
        ASSERT_NE(fonts.atlas, nullptr);
        EXPECT_TRUE(fonts.atlas->IsBuilt());
        EXPECT_FLOAT_EQ(fonts.pixels_per_point, 1.0f);
        EXPECT_FLOAT_EQ(font_for(TextStyle::Body)->FontSize, 15.5f);
    }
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
