// The window's frame cycle without a window: an ImGui context with the real
// font atlas and style, no GL, at the window's first size and scale 1, with
// keyboard navigation on. The real update() draws into it; input goes in
// through ImGuiIO as the shell would feed it, and the named items of a frame
// come out of an ItemProbe. Shared by the frame tests and the frame benchmark.
#pragma once

#include <string_view>

#include <imgui.h>

#include "app/probe.hpp"
#include "frame/frame.hpp"
#include "shell/display_scale.hpp"
#include "shell/key_feed.hpp"
#include "toolkit/io_input.hpp"

namespace orva::test {

// Gives ImGui the key feed's input as ImGui's GLFW backend does, Ctrl and
// Shift from their left keys' states. Key numbers are toolkit/io_input.hpp's:
// the headless window puts each ImGuiKey at its own number.
class IoKeySink final : public KeySink {
  public:
    static constexpr int LEFT_SHIFT = toolkit::LEFT_SHIFT;
    static constexpr int LEFT_CTRL = toolkit::LEFT_CTRL;
    void key(int key, int scancode, KeyTaps::Action action, int mods) override;
    void character(unsigned code_point) override;
    void mouse_button(int button, KeyTaps::Action action, int mods) override;
};

class HeadlessWindow {
  public:
    // The context, the fonts, the style and the start state, with the frames
    // the shell lays out before it shows the first one.
    HeadlessWindow();
    ~HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // False when no font file was found and ImGui's own font stands in.
    bool fonts_loaded() const { return fonts_loaded_; }

    // Fonts and style follow `scale` before the next frame, as the shell has
    // them follow the window; the window keeps its size in points.
    void set_display_scale(const DisplayScale& scale);

    // One frame: NewFrame, update, Render.
    void frame();
    // While on, every frame records its named items, and probe() holds those
    // of the last frame. Off at start: recording costs time that a frame
    // benchmark would count.
    void record_items(bool on) { recording_ = on; }
    const ItemProbe& probe() const { return probe_; }

    // The pointer moves onto the middle of `item`, then presses in the next
    // frame; release() is the frame in which ImGui reports the click.
    void press(const ProbedItem& item);
    void release();
    // A key pressed in one frame and released in the next; ctrl_key and
    // shift_key hold Ctrl or Shift down with it.
    void key(ImGuiKey key);
    void ctrl_key(ImGuiKey key);
    void shift_key(ImGuiKey key);
    void type(const char* utf8);
    // Moves the pointer away, so nothing shows as hovered.
    void park_pointer();

    // One frame, then the key events that waited for it go in, as the window
    // runs them: true when any did, and another frame is due at once.
    bool frame_then_waiting_keys();

    SafeApp app;
    // Key input fed as the window feeds it (through KeyTaps); what waits is
    // given after frame_then_waiting_keys's frame.
    IoKeySink key_sink;
    KeyFeed keys{key_sink};

  private:
    // `key` pressed with `modifier` held, both released in the next frame.
    void chord(void (*modifier)(bool), ImGuiKey key);

    ImGuiContext* context_;
    ScaleFollower follower_;
    bool fonts_loaded_ = false;
    bool recording_ = false;
    ItemProbe probe_;
};

}  // namespace orva::test
