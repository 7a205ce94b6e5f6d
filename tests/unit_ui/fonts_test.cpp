// Glyph coverage of the real fonts: every font the window can draw with must
// hold every character the window draws, at a content scale of 1 and of 2, so
// that nothing falls back to ImGui's '?'. Needs the installed fonts, no GL.
#include "fonts.hpp"
#include "toolkit_memory.hpp"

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
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temp_dir.hpp"
#include "texts.hpp"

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

// Everything drawn: the texts of both languages, the fixed captions and the
// marks put before texts, and the printable ASCII an opened configuration uses.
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
    points.erase('\n');  // a line break, not a glyph
    return points;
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

TEST_P(Fonts, EveryTextStyleHasEveryDrawnGlyph) {
    const std::set<unsigned int> points = drawn_code_points();
    for (const TextStyleSpec& spec : TEXT_STYLES) {
        const ImFont* font = font_for(spec.style);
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
    for (const TextStyleSpec& spec : TEXT_STYLES) {
        const ImFont* font = font_for(spec.style);
        for (ImWchar c : required)
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr);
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
