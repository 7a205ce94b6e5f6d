/*
 * Runs the app's frame step without a real window. Input is handed to ImGui first and frame() then
 * lets step_frame act on it, so app changes only once a frame has run; most input methods
 * therefore end with one. The constructor needs its order: the context comes before any ImGui
 * call, and the display scale before create_app, which takes the resulting units per point.
 */
#include "headless_window.hpp"

#include <cfloat>

#include "app/style.hpp"
#include "fonts/font_atlas.hpp"
#include "shell/frame_step.hpp"
#include "toolkit/io_input.hpp"
#include "toolkit/memory.hpp"

namespace orva::test {

void IoKeySink::key(int key, int, KeyTaps::Action action, int) {
    // A repeat must be dropped here: it is not a Press, so give_key would receive false and
    // release a key that is still held.
    if (action != KeyTaps::Action::Repeat) {
        toolkit::give_key(key, action == KeyTaps::Action::Press);
    }
}

void IoKeySink::mouse_button(int button, KeyTaps::Action action, int) {
    toolkit::give_mouse_button(button, action == KeyTaps::Action::MousePress);
}

void IoKeySink::character(unsigned code_point) {
    toolkit::give_character(code_point);
}

HeadlessWindow::HeadlessWindow() : context_(create_imgui_context()) {
    configure_toolkit();
    toolkit::map_keys_to_own_slots();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(640.0f, 620.0f);
    io.DeltaTime = 1.0f / 60.0f;
    set_display_scale({});
    app = create_app(follower_.units_per_point());
    // The frames the shell lays out before the first one it shows.
    for (int i = 0; i < LAYOUT_FRAMES; ++i) {
        frame();
    }
}

void HeadlessWindow::set_display_scale(const DisplayScale& scale) {
    ImGuiIO& io = ImGui::GetIO();
    const float before = follower_.units_per_point();
    if (follower_.follow(scale)) {
        // Asking for the pixels makes ImGui build the font atlas, which a renderer would otherwise
        // do; the pixels themselves are not used.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    fonts_loaded_ = follower_.fonts_found();
    // The window keeps its size in points, as the shell keeps it.
    const float factor = follower_.units_per_point() / before;
    io.DisplaySize = ImVec2(io.DisplaySize.x * factor, io.DisplaySize.y * factor);
    io.DisplayFramebufferScale = ImVec2(scale.framebuffer_ratio, scale.framebuffer_ratio);
}

HeadlessWindow::~HeadlessWindow() {
    ImGui::DestroyContext(context_);
}

void HeadlessWindow::frame() {
    if (recording_) {
        probe_.items.clear();
        set_item_probe(&probe_);
    }
    step_frame(app);
    set_item_probe(nullptr);
}

void HeadlessWindow::press(const ProbedItem& item) {
    toolkit::give_mouse_pos(
        ImVec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f));
    // This frame lets the item become hovered before the button goes down.
    frame();
    toolkit::give_mouse_button(0, true);
    frame();
}

void HeadlessWindow::release() {
    toolkit::give_mouse_button(0, false);
    frame();
}

void HeadlessWindow::key(ImGuiKey key) {
    toolkit::give_key(key, true);
    frame();
    toolkit::give_key(key, false);
    frame();
}

void HeadlessWindow::ctrl_key(ImGuiKey key) {
    chord(toolkit::give_ctrl, key);
}

void HeadlessWindow::shift_key(ImGuiKey key) {
    chord(toolkit::give_shift, key);
}

void HeadlessWindow::chord(void (*modifier)(bool), ImGuiKey key) {
    // The modifier is set before the key and both reach the same frame, so the toolkit sees the
    // combination and not a bare key.
    modifier(true);
    toolkit::give_key(key, true);
    frame();
    toolkit::give_key(key, false);
    modifier(false);
    frame();
}

void HeadlessWindow::type(const char* utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    frame();
}

void HeadlessWindow::park_pointer() {
    toolkit::give_mouse_pos(ImVec2(-FLT_MAX, -FLT_MAX));
    frame();
}

}  // namespace orva::test

namespace orva::test {

bool HeadlessWindow::frame_then_waiting_keys() {
    frame();
    return keys.after_frame();
}

}  // namespace orva::test
