#include "frame_harness.hpp"

#include <filesystem>

#include "fonts.hpp"
#include "safe/vault_file.hpp"
#include "style.hpp"

namespace orva::testing {

void FrameTest::SetUp() {
    std::filesystem::remove(vault_path());
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.DisplaySize = ImVec2(640.0f, 620.0f);
    io.DeltaTime = 1.0f / 60.0f;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeyMap[k] = k;  // the key's own number is its slot in KeysDown
    }
    ASSERT_TRUE(load_fonts(*io.Fonts, 1.0f));
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    app = create_app(1.0f);
    set_item_probe(&probe_);
    // The frames the shell lays out before the first one it shows, then that one.
    for (int i = 0; i < LAYOUT_FRAMES; ++i) {
        frame();
    }
    before_first_shown_frame();
    frame();
}

void FrameTest::TearDown() {
    set_item_probe(nullptr);
    ImGui::DestroyContext();
    std::filesystem::remove(vault_path());
}

void FrameTest::frame() {
    probe_.items.clear();
    ImGui::NewFrame();
    update(app);
    ImGui::Render();
}

const ProbedItem& FrameTest::item(std::string_view name) const {
    const ProbedItem* found = probe_.find(name);
    if (found == nullptr) {
        ADD_FAILURE() << "not drawn: " << name;
        static const ProbedItem none{};
        return none;
    }
    return *found;
}

void FrameTest::press(std::string_view name) {
    const ProbedItem& target = item(name);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos =
        ImVec2((target.min.x + target.max.x) * 0.5f, (target.min.y + target.max.y) * 0.5f);
    frame();
    io.MouseDown[0] = true;
    frame();
}

void FrameTest::release() {
    ImGui::GetIO().MouseDown[0] = false;
    frame();
}

void FrameTest::click(std::string_view name) {
    press(name);
    release();
}

void FrameTest::key(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    frame();
}

void FrameTest::type(const char* utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    frame();
}

}  // namespace orva::testing
