// The frame cycle and the sections, driven through ImGui's input like a user.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <imgui.h>
#include "toolkit/fonts.hpp"
#include "toolkit/imgui_internals.hpp"
#include "toolkit/io_input.hpp"
#include "toolkit/keys.hpp"

#include "app/palette.hpp"
#include "app/texts.hpp"
#include "files.hpp"
#include "fonts/font_atlas.hpp"
#include "frame_harness.hpp"
#include "mappings.hpp"
#include "safe/operations.hpp"
#include "safe/sealing.hpp"
#include "safe/vault_reader.hpp"
#include "safe/vault_writer.hpp"
#include "toolkit/key_taps.hpp"
#include "vaults.hpp"

namespace orva::testing {
namespace {

const Texts& UK = texts_for(Language::Ukrainian);
const Texts& EN = texts_for(Language::English);

// Writes vault.bin holding `text` sealed under `code`, as create_safe would.
void seal_vault(std::string_view code, std::string_view text) {
    ASSERT_TRUE(write_vault(test::seal_vault(code, test::as_bytes(text))));
}

bool tooltip_shown() {
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    return tooltip != nullptr && tooltip->Active;
}

TEST_F(FrameTest, FirstFrameIsUkrainianIdleWithClosedSections) {
    EXPECT_EQ(item("title").text, UK.title);
    EXPECT_TRUE(item("toggle_uk").on);
    EXPECT_FALSE(item("toggle_en").on);
    EXPECT_EQ(item("vault_state").text, std::string("● ") + std::string(UK.vault_missing));
    EXPECT_EQ(item("vault_state").colour, BAD);
    EXPECT_EQ(item("status_line").text, UK.idle_hint);
    EXPECT_EQ(item("status_line").colour, TEXT_DIM);
    EXPECT_FALSE(item("create_header").on);
    EXPECT_FALSE(item("how_header").on);
    EXPECT_FALSE(drawn("new_code_field"));
    EXPECT_FALSE(drawn("how_body"));
    EXPECT_TRUE(app().code.empty() && app().new_code.empty());
}

// The first frame on screen already has the caret in the access-code field,
// as a desktop password dialog has, so what is typed at once, even with that
// very frame, fills it; once left, the field does not take the focus back.
class FirstFrame : public FrameTest {
    void before_first_shown_frame() override { ImGui::GetIO().AddInputCharactersUTF8("ab"); }
};

TEST_F(FirstFrame, TypingAtOnceGoesIntoTheAccessCodeField) {
    EXPECT_TRUE(item("code_field").on) << "the field is not active in the first frame shown";
    EXPECT_EQ(app().code, "ab");
    type("c");
    EXPECT_EQ(app().code, "abc");
    key(ImGuiKey_Enter);
    EXPECT_TRUE(std::holds_alternative<OpenFailed>(app().status));
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_FALSE(item("code_field").on);
    type("d");
    EXPECT_EQ(app().code, "abc");
}

TEST_F(FrameTest, CardsSpanThePanelAndKeepTheirSpacing) {
    for (float width : {640.0f, 900.0f}) {
        ImGui::GetIO().DisplaySize.x = width;
        frame();
        for (const char* card : {"card_vault", "card_open", "card_create", "card_how"}) {
            EXPECT_EQ(item(card).min.x, 18.0f) << card;
            EXPECT_EQ(item(card).max.x, width - 18.0f) << card;
        }
        // The collapsible headers' frames keep the cards' 14-point inner
        // margin, and the "EN" highlight ends at the panel's inner edge.
        for (const char* header : {"create_header", "how_header"}) {
            EXPECT_EQ(item(header).min.x, 18.0f + 14) << header;
            EXPECT_EQ(item(header).max.x, width - 18 - 14) << header;
        }
        EXPECT_EQ(item("toggle_en").max.x, width - 18);
    }
    // Gap between consecutive items: the 8-point item spacing plus the space.
    struct Gap {
        const char* above;
        const char* below;
        float points;
    };
    const std::array<Gap, 6> gaps{{
        {"title", "subtitle", 8 + 2},
        {"subtitle", "card_vault", 8 + 8},
        {"card_vault", "card_open", 8 + 10},
        {"card_open", "card_create", 8 + 10},
        {"card_create", "status_line", 8 + 12},
        {"status_line", "card_how", 8 + 10},
    }};
    for (const Gap& gap : gaps) {
        // ImGui floors the cursor to whole pixels after a 15.5-point line.
        EXPECT_NEAR(item(gap.below).min.y - item(gap.above).max.y, gap.points, 0.5f)
            << gap.above << " / " << gap.below;
    }
    EXPECT_EQ(item("title").min.y, 18.0f);
    EXPECT_EQ(item("open_heading").min.y - item("card_open").min.y, 14.0f);
}

// The scale follows the window from frame to frame: every size in pixels
// follows the content scale, and the text is rasterised anew at its pixel
// size instead of being magnified. Where the platform draws a denser
// framebuffer itself (Wayland, macOS) the layout stays in points and only the
// glyphs get denser.
TEST_F(FrameTest, SizesAndGlyphsFollowAChangeOfScale) {
    struct Case {
        float content_scale;
        float framebuffer_ratio;
        float units;   // window units per point
        float pixels;  // glyph pixels per point
    };
    const std::array<Case, 5> cases{{
        {1.0f, 1.0f, 1.0f, 1.0f},
        {2.0f, 1.0f, 2.0f, 2.0f},
        {1.5f, 1.0f, 1.5f, 1.5f},
        {2.0f, 2.0f, 1.0f, 2.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
    }};
    // The height of "H" in the Body font's atlas at one pixel per point.
    const auto glyph_height = [] {
        const ImFontGlyph* glyph = font_for(TextStyle::Body)->FindGlyph('H');
        return glyph->Y1 - glyph->Y0;
    };
    const float base_glyph = glyph_height();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.content_scale << " x " << c.framebuffer_ratio);
        set_display_scale({c.content_scale, c.framebuffer_ratio});
        frame();
        const float u = c.units;
        EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 640 * u) << "the window keeps 640 points";
        EXPECT_FLOAT_EQ(item("card_open").min.x, 18 * u);
        EXPECT_FLOAT_EQ(item("open_heading").min.y - item("card_open").min.y, 14 * u);
        EXPECT_NEAR(item("code_field").max.x - item("code_field").min.x, 330 * u, 0.5f);
        EXPECT_NEAR(item("card_open").max.x, (640 - 18) * u, 0.5f);
        // Rasterised at its pixel size, drawn at its size in units.
        const ImFont* body = font_for(TextStyle::Body);
        EXPECT_FLOAT_EQ(body->FontSize, built_font_pixels(15.5f * c.pixels));
        EXPECT_NEAR(body->FontSize * ImGui::GetIO().FontGlobalScale, 15.5f * u, 1.0f * u);
        EXPECT_NEAR(glyph_height(), base_glyph * c.pixels, 1.0f);
        EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, 8 * u);
    }
}

TEST_F(FrameTest, ContentBelowTheWindowCannotBeScrolledTo) {
    ImGui::GetIO().DisplaySize = ImVec2(560.0f, 300.0f);
    frame();
    click("create_header");
    click("how_header");
    const float how_top = item("card_how").min.y;
    ASSERT_GT(how_top, 300.0f);
    click("code_field");
    key(ImGuiKey_Enter);
    for (int i = 0; i < 12; ++i) {
        key(ImGuiKey_DownArrow);  // keyboard focus walks past the lower edge
    }
    ImGui::GetIO().MouseWheel = -5.0f;
    frame();
    EXPECT_EQ(item("card_how").min.y, how_top);
}

TEST_F(FrameTest, LanguageSwitchShowsFromTheNextFrame) {
    press("toggle_en");
    release();  // the click frame: still Ukrainian, neither toggle selected
    EXPECT_EQ(app().language, Language::English);
    EXPECT_EQ(item("title").text, UK.title);
    EXPECT_EQ(item("status_line").text, UK.idle_hint);
    EXPECT_FALSE(item("toggle_en").on);
    EXPECT_FALSE(item("toggle_uk").on);
    frame();
    EXPECT_EQ(item("title").text, EN.title);
    EXPECT_EQ(item("subtitle").text, EN.subtitle);
    EXPECT_EQ(item("status_line").text, EN.idle_hint);
    EXPECT_TRUE(item("toggle_en").on);

    press("toggle_uk");
    release();  // the click frame still shows English with "EN" selected
    EXPECT_EQ(app().language, Language::Ukrainian);
    EXPECT_EQ(item("title").text, EN.title);
    EXPECT_TRUE(item("toggle_en").on);
    EXPECT_FALSE(item("toggle_uk").on);
    frame();
    EXPECT_EQ(item("title").text, UK.title);
    EXPECT_FALSE(item("toggle_en").on);

    click("toggle_uk");  // the language in force: nothing changes
    EXPECT_EQ(app().language, Language::Ukrainian);
    EXPECT_EQ(item("title").text, UK.title);
}

// The texts of a frame, item by item, in the order drawn.
std::vector<std::pair<std::string, std::string>> texts_drawn(const ItemProbe& probe) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const ProbedItem& item : probe.items) {
        if (!item.text.empty()) {
            texts.emplace_back(item.name, item.text);
        }
    }
    return texts;
}

// The click frame of a toggle is drawn wholly in the old language: every
// text, not only the title and the status line. With both sections open and
// a status card shown, as many texts as the window has are drawn.
TEST_F(FrameTest, EveryTextOfTheToggleClickFrameIsInTheOldLanguage) {
    click("create_header");
    click("how_header");
    for (Language old_language : {Language::Ukrainian, Language::English}) {
        const bool to_english = old_language == Language::Ukrainian;
        SCOPED_TRACE(to_english ? "Ukrainian to English" : "English to Ukrainian");
        app().status = Refused{};
        frame();
        const auto before = texts_drawn(probe());
        press(to_english ? "toggle_en" : "toggle_uk");
        release();
        ASSERT_NE(app().language, old_language) << "the click did not switch";
        EXPECT_EQ(texts_drawn(probe()), before);

        // The next frame shows the other language in every text but the toggles'.
        frame();
        for (const auto& [name, text] : texts_drawn(probe())) {
            for (const auto& [old_name, old_text] : before) {
                if (name == old_name && name != "toggle_uk" && name != "toggle_en") {
                    EXPECT_NE(text, old_text) << name;
                }
            }
        }
        click("create_header");  // each language keeps its own open sections
        click("how_header");
    }
}

TEST_F(FrameTest, OpenClickShowsItsOutcomeInTheSameFrame) {
    press("open_button");
    EXPECT_TRUE(std::holds_alternative<Idle>(app().status));
    release();
    EXPECT_EQ(std::get<OpenFailed>(app().status).error, OpenError::NotFound);
    EXPECT_EQ(item("status_line").text, UK.not_found_message);
    EXPECT_EQ(item("status_line").colour, BAD);
}

TEST_F(FrameTest, EnterAfterAClickOnOpenRaisesNoSecondRequest) {
    click("open_button");
    ASSERT_TRUE(std::holds_alternative<OpenFailed>(app().status));
    app().status = Idle{};
    key(ImGuiKey_Enter);
    key(ImGuiKey_Space);
    EXPECT_TRUE(std::holds_alternative<Idle>(app().status));
}

TEST_F(FrameTest, TooltipOnlyWhileThePointerRestsOnOpen) {
    const ProbedItem button = item("open_button");
    toolkit::give_mouse_pos(ImVec2(button.min.x + 2, button.min.y + 2));
    frame();
    EXPECT_TRUE(tooltip_shown());
    const ProbedItem field = item("code_field");
    toolkit::give_mouse_pos(ImVec2(field.min.x + 2, field.min.y + 2));
    frame();
    EXPECT_FALSE(tooltip_shown());

    // Keyboard focus on the button, the pointer elsewhere: ImGui calls the
    // button hovered then, but the pointer does not rest on it.
    click("code_field");
    toolkit::give_mouse_pos(ImVec2(2, 2));  // parked before the keys: a move
    frame();                                // would give hovering back to it
    key(ImGuiKey_Escape);
    key(ImGuiKey_RightArrow);
    frame();
    EXPECT_FALSE(tooltip_shown());
}

// Which keys raise the open request: only Enter while typing in the field.
TEST_F(FrameTest, EnterInTheCodeFieldOpensTabAndOtherFieldsDoNot) {
    struct Case {
        const char* field;  // where the keyboard focus is, or nullptr
        ImGuiKey key;
        bool opens;
    };
    const std::array<Case, 5> cases{{
        {"code_field", ImGuiKey_Enter, true},
        {"code_field", KEYPAD_ENTER, true},
        {"code_field", ImGuiKey_Tab, false},
        {"new_code_field", ImGuiKey_Enter, false},
        {nullptr, ImGuiKey_Enter, false},
    }};
    click("create_header");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field != nullptr ? c.field : "no field");
        SCOPED_TRACE(c.key);
        app().status = Idle{};
        if (c.field != nullptr) {
            click(c.field);
            type("x");
            ASSERT_NE(ImGui::GetActiveID(), 0u);
        } else {
            click("subtitle");
            ASSERT_EQ(ImGui::GetActiveID(), 0u);
        }
        key(c.key);
        EXPECT_EQ(std::holds_alternative<OpenFailed>(app().status), c.opens);
        EXPECT_FALSE(std::holds_alternative<Created>(app().status));
        if (c.opens) {
            EXPECT_EQ(ImGui::GetActiveID(), 0u);  // Enter left the field
            EXPECT_EQ(item("status_line").text, UK.not_found_message);
        }
        ImGui::ClearActiveID();
    }
    EXPECT_FALSE(app().code.empty());
    EXPECT_EQ(app().new_code, "x");
}

TEST_F(FrameTest, CreateWithEmptyCodeAsksForOne) {
    click("create_header");
    click("create_button");
    EXPECT_TRUE(std::holds_alternative<NeedNewCode>(app().status));
    EXPECT_EQ(item("status_line").text, UK.need_new_code);
    EXPECT_EQ(item("status_line").colour, TEXT_DIM);
    EXPECT_FALSE(vault_exists());
}

TEST_F(FrameTest, CreatedSafeShowsAtOnceAndTheIndicatorFollowsNextFrame) {
    click("create_header");
    click("new_code_field");
    type("   ");  // blanks are a code like any other
    press("create_button");
    release();
    EXPECT_EQ(item("status_line").text, fill_count(UK.created_message, test::CREATED_VAULT_SIZE));
    EXPECT_EQ(item("status_line").colour, GOOD);
    EXPECT_EQ(item("vault_state").colour, BAD);  // taken before the request
    frame();
    EXPECT_EQ(item("vault_state").text, std::string("● ") + std::string(UK.vault_found));
    EXPECT_EQ(item("vault_state").colour, GOOD);
    EXPECT_EQ(app().new_code, "   ");

    click("toggle_en");
    frame();
    EXPECT_EQ(item("status_line").text, fill_count(EN.created_message, test::CREATED_VAULT_SIZE));
    EXPECT_NE(item("status_line").text.find("(136 bytes)"), std::string::npos);

    // The same blanks open it.
    click("code_field");
    type("   ");
    key(ImGuiKey_Enter);
    ASSERT_TRUE(std::holds_alternative<Opened>(app().status));
    EXPECT_EQ(item("status_config").text, WORKING_CONFIG);
    EXPECT_EQ(item("status_card").colour, GOOD);
    EXPECT_EQ(item("status_card").min.x, 18.0f);
    EXPECT_EQ(item("status_card").max.x, 640.0f - 18.0f);
}

TEST_F(FrameTest, CreateButtonWorksFromTheKeyboard) {
    click("create_header");
    click("new_code_field");
    type("k");
    key(ImGuiKey_Enter);  // leaves the field, provisions nothing
    ASSERT_TRUE(std::holds_alternative<Idle>(app().status));
    key(ImGuiKey_RightArrow);  // keyboard focus onto the button
    key(ImGuiKey_Space);
    EXPECT_TRUE(std::holds_alternative<Created>(app().status));
    EXPECT_TRUE(vault_exists());

    std::filesystem::remove(vault_path());
    app().status = Idle{};
    key(ImGuiKey_Enter);  // Enter on the focused button does the same
    EXPECT_TRUE(std::holds_alternative<Created>(app().status));
    EXPECT_TRUE(vault_exists());
}

TEST_F(FrameTest, WrongCodeShowsTheRefusalCard) {
    seal_vault("right", "secret");
    click("code_field");
    type("wrong");
    key(ImGuiKey_Enter);
    EXPECT_TRUE(std::holds_alternative<Refused>(app().status));
    EXPECT_EQ(item("status_title").text, std::string("✘  ") + std::string(UK.refused_title));
    EXPECT_EQ(item("status_cancelled").text, UK.refused_cancelled);
    EXPECT_EQ(item("status_card").colour, BAD);
    EXPECT_EQ(item("status_card").max.x, 640.0f - 18.0f);
    EXPECT_FALSE(drawn("status_line"));
    EXPECT_EQ(app().code, "wrong");
}

// Each code field shows its own hint while it is empty, in either language.
TEST_F(FrameTest, EachCodeFieldShowsItsOwnHintInBothLanguages) {
    click("create_header");
    for (Language language : {Language::Ukrainian, Language::English}) {
        app().language = language;
        frame();
        if (!item("create_header").on) {
            click("create_header");
        }
        const Texts& texts = texts_for(language);
        ASSERT_NE(texts.code_hint, texts.new_code_hint);
        EXPECT_EQ(item("code_field").text, texts.code_hint);
        EXPECT_EQ(item("new_code_field").text, texts.new_code_hint);
    }
}

// A label drawn in a status card, by its probe name, with its colour.
struct Label {
    std::string name;
    ImU32 colour;
    bool operator==(const Label&) const = default;
    // Named with its colour as #RRGGBB, so a failure says which label is off.
    friend void PrintTo(const Label& label, std::ostream* out) {
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", (label.colour >> IM_COL32_R_SHIFT) & 0xFF,
                      (label.colour >> IM_COL32_G_SHIFT) & 0xFF,
                      (label.colour >> IM_COL32_B_SHIFT) & 0xFF);
        *out << label.name << ' ' << rgb;
    }
};

// Every label of both status cards in its colour: the title in the card's
// colour, the opened text and the cancellation bright, the note dim.
TEST_F(FrameTest, EveryLabelOfBothStatusCardsHasItsColour) {
    struct CardCase {
        const char* name;
        Status status;
        std::vector<Label> labels;  // top to bottom
    };
    const CardCase cases[] = {
        {"opened",
         Opened{std::string(WORKING_CONFIG)},
         {{"status_title", GOOD}, {"status_config", TEXT_BRIGHT}, {"status_note", TEXT_DIM}}},
        {"refused",
         Refused{},
         {{"status_title", BAD}, {"status_cancelled", TEXT_BRIGHT}, {"status_note", TEXT_DIM}}},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        app().status = c.status;
        frame();
        const ProbedItem& card = item("status_card");
        std::vector<Label> labels;
        for (const ProbedItem& drawn : probe().items) {
            const bool inside = drawn.min.x >= card.min.x && drawn.min.y >= card.min.y &&
                                drawn.max.x <= card.max.x && drawn.max.y <= card.max.y;
            if (inside && drawn.name != "status_card") {
                labels.push_back({drawn.name, drawn.colour});
            }
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(FrameTest, OpenedTextIsDrawnAsDataNotAsAFormat) {
    constexpr std::string_view text = "%s%n %d";
    seal_vault("k", text);
    click("code_field");
    type("k");
    key(ImGuiKey_Enter);
    ASSERT_TRUE(std::holds_alternative<Opened>(app().status));
    const ProbedItem& config = item("status_config");
    EXPECT_EQ(config.text, text);
    // Its laid-out width is that of these very characters in the monospace font.
    ImFont* mono = font_for(TextStyle::Monospace);
    const float width =
        mono->CalcTextSizeA(mono->FontSize, 1e9f, 0.0f, text.data(), text.data() + text.size()).x;
    EXPECT_FLOAT_EQ(config.max.x - config.min.x, std::floor(width + 0.95f));  // ImGui's rounding
}

TEST_F(FrameTest, EachLanguageKeepsItsOwnOpenSections) {
    click("create_header");
    click("how_header");
    EXPECT_TRUE(item("create_header").on && item("how_header").on);
    EXPECT_TRUE(drawn("how_body"));
    EXPECT_EQ(item("how_body").text, UK.how_body);

    click("toggle_en");
    frame();
    EXPECT_FALSE(item("create_header").on);
    EXPECT_FALSE(item("how_header").on);
    click("create_header");  // English: only Create open

    click("toggle_uk");
    frame();
    EXPECT_TRUE(item("create_header").on);
    EXPECT_TRUE(item("how_header").on);

    click("toggle_en");
    frame();
    EXPECT_TRUE(item("create_header").on);
    EXPECT_FALSE(item("how_header").on);
    EXPECT_EQ(item("how_header").text, std::string("ℹ  ") + std::string(EN.how_heading));
}

// Enter pressed and released between two frames, as a quick tap or a tap
// during the frame that derives a key arrives: ImGui alone never sees it down;
// through KeyTaps, as the window feeds it, it opens.
TEST_F(FrameTest, EnterTappedBetweenTwoFramesStillOpens) {
    const int enter = ImGuiKey_Enter;
    for (bool through_key_taps : {false, true}) {
        SCOPED_TRACE(through_key_taps ? "through KeyTaps" : "straight to ImGui");
        app().status = Idle{};
        click("code_field");
        type("tap");
        const auto feed = [&](KeyTaps::Action action) {
            if (through_key_taps) {
                keys().key(enter, 0, action, 0);
            } else {
                toolkit::give_key(enter, action != KeyTaps::Action::Release);
            }
        };
        feed(KeyTaps::Action::Press);  // both in one poll
        feed(KeyTaps::Action::Release);
        (void)frame_then_waiting_keys();
        frame();
        // ImGui 1.87 and later queue the two events and show them in turn.
        EXPECT_EQ(std::holds_alternative<OpenFailed>(app().status),
                  through_key_taps || TOOLKIT_QUEUES_INPUT);
        // The held release reached ImGui: the key is up again.
        EXPECT_FALSE(toolkit::key_is_down(enter));
    }
}

// Counts the toolkit's allocations while it lives, through the functions the
// program installed.
class CountedAllocations {
  public:
    CountedAllocations() {
        ImGui::GetAllocatorFunctions(&allocate_, &free_, &user_);
        count_ = 0;
        ImGui::SetAllocatorFunctions(counted, free_, user_);
    }
    ~CountedAllocations() { ImGui::SetAllocatorFunctions(allocate_, free_, user_); }
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;
    int count() const { return count_; }

  private:
    static void* counted(std::size_t size, void* user) {
        ++count_;
        return allocate_(size, user);
    }
    static inline ImGuiMemAllocFunc allocate_ = nullptr;
    static inline ImGuiMemFreeFunc free_ = nullptr;
    static inline void* user_ = nullptr;
    static inline int count_ = 0;
};

// Frames that change nothing take nothing from the toolkit's heap, however
// long the text in a field: every buffer a frame draws with is kept for the
// next. After a paste of a million characters, a buffer made anew in each
// frame would be megabytes, allocated and wiped whole every time.
TEST_F(FrameTest, FramesAfterALongPasteAllocateNothing) {
    const std::string pasted(std::size_t{1} << 20, 'x');
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = const_cast<std::string*>(&pasted);
    io.GetClipboardTextFn = [](void* user) { return static_cast<std::string*>(user)->c_str(); };
    ctrl_key(ImGuiKey_V);  // the access-code field has the keyboard focus at start
    ASSERT_EQ(app().code.size(), pasted.size());
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    const CountedAllocations allocations;
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(allocations.count(), 0);
}

// While a code is being edited the toolkit holds copies of it (UTF-16, UTF-8,
// the text at activation, the typed characters) in the ordinary heap; the
// pages holding them are locked, so that none of them is written to swap: a
// typed code's, and those a long paste then reaches.
TEST_F(FrameTest, TheToolkitsCopiesOfACodeAreLocked) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ASan turns mlock into nothing";
#endif
    if (!test::may_lock(std::size_t{1} << 20)) {
        GTEST_SKIP() << "the lock limit leaves no room";
    }
    const auto expect_locked = [](const char* name, const void* at) {
        SCOPED_TRACE(name);
        ASSERT_NE(at, nullptr);
        const auto flags = test::mapping_flags(at);
        ASSERT_TRUE(flags) << "no mapping holds it";
        EXPECT_TRUE(test::has_flag(*flags, "lo")) << "not locked";
    };
    click("code_field");
    type("a code to lock");
    frame();
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    ASSERT_NE(state, nullptr) << "the access-code field is not being edited";
    expect_locked("TextW", state->TextW.Data);
    expect_locked("TextA", state->TextA.Data);
    expect_locked("InitialTextA", state->InitialTextA.Data);
    expect_locked("typed characters", ImGui::GetIO().InputQueueCharacters.Data);

    const std::string pasted(std::size_t{1} << 16, 'p');
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = const_cast<std::string*>(&pasted);
    io.GetClipboardTextFn = [](void* user) { return static_cast<std::string*>(user)->c_str(); };
    ctrl_key(ImGuiKey_V);
    frame();
    ASSERT_EQ(app().code.size(), pasted.size() + 14);
    ASSERT_TRUE(state->TextAIsValid);
    expect_locked("TextW, its end", state->TextW.Data + state->CurLenW);
    expect_locked("TextA, its end", state->TextA.Data + state->CurLenA);
    expect_locked("InitialTextA, its end", state->InitialTextA.Data + state->InitialTextA.Size - 1);
}

// Once no code field is edited, the pages that held the toolkit's copies are
// unlocked again: glibc serves a long paste's buffers from the heap once it
// has freed a first set, and their locks would outlive them, megabytes held
// against the lock limit for the rest of the run. Two long pastes, each field
// left with Tab.
TEST_F(FrameTest, TheToolkitsCopiesAreUnlockedOnceNoFieldIsEdited) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ASan turns mlock into nothing";
#endif
    if (!test::may_lock(std::size_t{4} << 20)) {
        GTEST_SKIP() << "the lock limit leaves no room";
    }
    const std::string pasted(std::size_t{1} << 16, 'p');
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = const_cast<std::string*>(&pasted);
    io.GetClipboardTextFn = [](void* user) { return static_cast<std::string*>(user)->c_str(); };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        click("code_field");
        ctrl_key(ImGuiKey_A);
        ctrl_key(ImGuiKey_V);
        frame();
        const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
        ASSERT_NE(state, nullptr) << "the access-code field is not being edited";
        ASSERT_EQ(app().code.size(), pasted.size());
        const struct {
            const char* name;
            const void* at;
        } copies[] = {
            {"TextW", state->TextW.Data + state->CurLenW / 2},
            {"TextA", state->TextA.Data + state->CurLenA / 2},
            {"InitialTextA", state->InitialTextA.Data + state->InitialTextA.Size / 2},
            // The last page of each, which a lock rounded up reaches into.
            {"TextW, its end", state->TextW.Data + state->CurLenW},
            {"TextA, its end", state->TextA.Data + state->CurLenA},
            {"InitialTextA, its end", state->InitialTextA.Data + state->InitialTextA.Size - 1}};
        key(ImGuiKey_Tab);
        frame();
        ASSERT_EQ(ImGui::GetActiveID(), 0u);
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.name);
            const auto flags = test::mapping_flags(copy.at);
            EXPECT_FALSE(flags && test::has_flag(*flags, "lo")) << "still locked";
        }
    }
}

// Three characters selected in the masked field: the selection's fill spans
// three mask glyphs, neither more nor fewer (its edges fade over a pixel).
TEST_F(FrameTest, ASelectionOfThreeCharactersIsThreeMaskGlyphsWide) {
    type("abcdef");
    for (int i = 0; i < 3; ++i) {
        shift_key(ImGuiKey_LeftArrow);
    }
    frame();
    const ProbedItem& field = item("code_field");
    float left = INFINITY;
    float right = -INFINITY;
    const ImDrawData& data = *ImGui::GetDrawData();
    for (int i = 0; i < data.CmdListsCount; ++i) {
        for (const ImDrawVert& vertex : data.CmdLists[i]->VtxBuffer) {
            const bool in_field = vertex.pos.x >= field.min.x && vertex.pos.x <= field.max.x &&
                                  vertex.pos.y >= field.min.y && vertex.pos.y <= field.max.y;
            if (in_field && vertex.col == SELECTION) {
                left = std::min(left, vertex.pos.x);
                right = std::max(right, vertex.pos.x);
            }
        }
    }
    ASSERT_LT(left, right) << "no selection drawn";
    const ImFont* font = font_for(TextStyle::Body);
    const float mask = font->FindGlyph('*')->AdvanceX;
    EXPECT_NEAR(right - left, 3 * mask, 1.5f);
}

// Characters typed in the frame in which a code field takes the caret go into
// it: ImGui itself takes none in that frame. Tabbed to from the language
// toggle before it, and clicked.
TEST_F(FrameTest, CharactersTypedAsAFieldTakesTheCaretGoIn) {
    ImGuiIO& io = ImGui::GetIO();
    const int tab = ImGuiKey_Tab;
    shift_key(ImGuiKey_Tab);  // from the access-code field back to the toggle before it
    ASSERT_EQ(ImGui::GetActiveID(), 0u) << "the field kept the caret";
    toolkit::give_key(tab, true);
    frame();  // the Tab is seen: the field takes the caret in the next frame
    toolkit::give_key(tab, false);
    io.AddInputCharactersUTF8("Xb");
    frame();
    type("c");
    EXPECT_EQ(app().code.view(), "Xbc") << "tabbed to";

    shift_key(ImGuiKey_Tab);
    ASSERT_EQ(ImGui::GetActiveID(), 0u);
    const ProbedItem& field = item("code_field");
    toolkit::give_mouse_pos(
        ImVec2((field.min.x + field.max.x) * 0.5f, (field.min.y + field.max.y) * 0.5f));
    frame();
    toolkit::give_mouse_button(0, true);
    io.AddInputCharactersUTF8("d");  // with the press that gives it the caret
    frame();
    release();
    EXPECT_EQ(app().code.view(), "Xbcd") << "clicked";
}

}  // namespace
}  // namespace orva::testing
