#include "shell/window_loop.hpp"

#include <malloc.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "access/desktop.hpp"
#include "app/access_record.hpp"
#include "fonts/font_atlas.hpp"
#include "frame/frame.hpp"
#include "paste/clipboard.hpp"
#include "shell/bus_wait.hpp"
#include "shell/display_scale.hpp"
#include "shell/frame_pacer.hpp"
#include "shell/frame_picture.hpp"
#include "shell/frame_present.hpp"
#include "shell/frame_render.hpp"
#include "shell/frame_settle.hpp"
#include "shell/frame_step.hpp"
#include "shell/key_feed.hpp"
#include "shell/vault_watch.hpp"
#include "shell/window_options.hpp"
#include "toolkit/glfw_input.hpp"
#include "toolkit/memory.hpp"

namespace {

using orva::limit_size;
using orva::Window;

// Input and window events since the loop last looked: those that ask for a
// frame at once, and pointer motion (frame_pacer.hpp).
unsigned g_asked = 0;
unsigned g_moved = 0;
// The window moved or a monitor came or went: the refresh rate to pace the
// frames by may have changed.
bool g_display_moved = false;
// The screen no longer shows the last frame drawn (the window was exposed or
// resized, or the fonts were rebuilt): the next one is drawn whatever it holds.
bool g_picture_lost = false;

// Every input and window event only counts: the frame loop lays out a frame
// after it. ImGui's backend chains the input callbacks installed before it;
// the key, character and mouse button callbacks are installed after it, since
// they decide what ImGui sees.
void count_event() {
    ++g_asked;
}

// ImGui's GLFW backend, where the key feed hands what it lets through.
class GlfwKeySink final : public orva::KeySink {
  public:
    explicit GlfwKeySink(GLFWwindow* window) : window_(window) {}
    void key(int key, int scancode, orva::KeyTaps::Action action, int mods) override {
        const int glfw_action = action == orva::KeyTaps::Action::Press     ? GLFW_PRESS
                                : action == orva::KeyTaps::Action::Release ? GLFW_RELEASE
                                                                           : GLFW_REPEAT;
        ImGui_ImplGlfw_KeyCallback(window_, key, scancode, glfw_action, mods);
    }
    void character(unsigned code_point) override {
        ImGui_ImplGlfw_CharCallback(window_, code_point);
    }
    void mouse_button(int button, orva::KeyTaps::Action action, int mods) override {
        orva::toolkit::give_glfw_mouse_button(
            window_, button,
            action == orva::KeyTaps::Action::MousePress ? GLFW_PRESS : GLFW_RELEASE, mods);
    }

  private:
    GLFWwindow* window_;
};

// The one window's key feed, reached from GLFW's callbacks.
orva::KeyFeed* g_key_feed = nullptr;

void on_key(GLFWwindow*, int key, int scancode, int action, int mods) {
    count_event();
    g_key_feed->key(key, scancode,
                    action == GLFW_PRESS     ? orva::KeyTaps::Action::Press
                    : action == GLFW_RELEASE ? orva::KeyTaps::Action::Release
                                             : orva::KeyTaps::Action::Repeat,
                    mods);
}

void on_character(GLFWwindow*, unsigned code_point) {
    count_event();
    g_key_feed->character(code_point);
}

void on_mouse_button(GLFWwindow*, int button, int action, int mods) {
    count_event();
    g_key_feed->mouse_button(button,
                             action == GLFW_PRESS ? orva::KeyTaps::Action::MousePress
                                                  : orva::KeyTaps::Action::MouseRelease,
                             mods);
}

void install_event_counters(GLFWwindow* window) {
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { count_event(); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { count_event(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { count_event(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { count_event(); });
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { ++g_moved; });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow*, int, int) {
        g_picture_lost = true;
        count_event();
    });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow*, float, float) { count_event(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) {
        g_picture_lost = true;
        count_event();
    });
}

// Installed after ImGui's backend, whose monitor callback does nothing and
// would take the place of this one.
void install_display_watch(GLFWwindow* window) {
    glfwSetWindowPosCallback(window, [](GLFWwindow*, int, int) { g_display_moved = true; });
    glfwSetMonitorCallback([](GLFWmonitor*, int) { g_display_moved = true; });
}

// The refresh rate of the monitor under the window's centre, else of the
// primary monitor; 0 when neither is known. (GLFW names a monitor only for
// full-screen windows, so the window's place decides.)
int refresh_rate_of(GLFWwindow* window) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &width, &height);
    const int centre_x = x + width / 2;
    const int centre_y = y + height / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        int left = 0;
        int top = 0;
        glfwGetMonitorPos(monitors[i], &left, &top);
        if (mode != nullptr && centre_x >= left && centre_x < left + mode->width &&
            centre_y >= top && centre_y < top + mode->height) {
            return mode->refreshRate;
        }
    }
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = primary != nullptr ? glfwGetVideoMode(primary) : nullptr;
    return mode != nullptr ? mode->refreshRate : 0;
}

// The window's scale as the platform reports it now: its content scale and,
// from the sizes ImGui's backend has just read, its framebuffer ratio. Nullopt
// while the window has no size (minimised): nothing can be derived then.
std::optional<orva::DisplayScale> scale_of(GLFWwindow* window) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!(io.DisplaySize.x > 0.0f) || !(io.DisplayFramebufferScale.x > 0.0f)) {
        return std::nullopt;
    }
    orva::DisplayScale scale;
    float ignored = 1.0f;
    glfwGetWindowContentScale(window, &scale.content_scale, &ignored);
    scale.framebuffer_ratio = io.DisplayFramebufferScale.x;
    return scale;
}

// The same before the first frame, when ImGui has read no sizes yet.
orva::DisplayScale scale_at_start(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    orva::DisplayScale scale;
    float ignored = 1.0f;
    glfwGetWindowContentScale(window, &scale.content_scale, &ignored);
    if (width > 0 && framebuffer_width > 0) {
        scale.framebuffer_ratio = static_cast<float>(framebuffer_width) / static_cast<float>(width);
    }
    return scale;
}

// Once the atlas is in its texture, its pixels and the font files are not
// needed until a rebuild at another scale.
void release_uploaded_fonts() {
    orva::release_built_copies(*ImGui::GetIO().Fonts);
}

// A whole atlas build leaves megabytes of freed (and wiped, so dirty) pages
// inside the heap, which malloc keeps until something reuses them; after a
// rebuild they go back to the system.
void give_back_freed_pages() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Before a frame: fonts and style follow the window's scale as it is now, and
// a window whose units per point changed keeps its size in points.
void follow_scale(Window& window, orva::ScaleFollower& follower) {
    const std::optional<orva::DisplayScale> scale = scale_of(window.handle);
    if (!scale) {
        return;
    }
    if (follower.follow(*scale)) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        release_uploaded_fonts();
        give_back_freed_pages();
        g_picture_lost = true;  // GL may give the new texture the old name
    }
    const float units = scale->units_per_point();
    if (std::fabs(units - window.units_per_point) > 0.001f) {
        int width = 0;
        int height = 0;
        glfwGetWindowSize(window.handle, &width, &height);
        const float factor = units / window.units_per_point;
        limit_size(window.handle, units);
        glfwSetWindowSize(window.handle, static_cast<int>(width * factor + 0.5f),
                          static_cast<int>(height * factor + 0.5f));
        window.units_per_point = units;
    }
}

void new_frame(Window& window, orva::ScaleFollower& follower) {
    // The renderer's objects exist before the first frame (run), so a rebuilt
    // atlas replaces its texture; the platform backend reads the sizes.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    orva::toolkit::after_glfw_new_frame();
    follow_scale(window, follower);
}

// What the loop keeps from frame to frame.
struct FrameLoop {
    Window& window;
    orva::ScaleFollower& follower;
    orva::SafeApp& app;
    orva::access::Desktop& desktop;
    orva::FramePacer pacer;
    orva::FramePicture picture;
    orva::FrameSettle settle;
    orva::FramePresenter presenter;
};

// The part of the window to repaint for the frame just laid out.
orva::PixelRect region_to_repaint(FrameLoop& loop, const ImDrawData& data) {
    const orva::PixelRect whole = orva::whole_framebuffer(data);
    if (!loop.presenter.back_buffer_kept(whole.width, whole.height) ||
        !orva::can_clip_exactly(data)) {
        return whole;
    }
    const orva::PixelRect changed = loop.picture.changed_rect();
    return changed.empty() ? whole : changed;
}

// Lays out one frame, the toolkit's frame; while a client may listen, what
// it told the desktop's record. Without one the frame is as it always was.
std::optional<orva::AccessRecord> lay_out(FrameLoop& loop) {
    new_frame(loop.window, loop.follower);
    std::optional<orva::AccessRecord> record;
    if (loop.desktop.active()) {
        record.emplace();
    }
    orva::set_access_record(record ? &*record : nullptr);
    orva::step_frame(loop.app);
    orva::set_access_record(nullptr);
    return record;
}

// Tells the desktop's clients of the frame just laid out. Done once the
// frame is on screen: the window's place costs three round trips to the X
// server, which a key's way to the screen need not wait for.
void publish(FrameLoop& loop, const std::optional<orva::AccessRecord>& record) {
    if (record) {
        loop.desktop.publish(*record, orva::window_place(loop.window.handle));
    }
}

// The frame just laid out, rendered and put on screen only when its picture
// is not the one on screen, and only when the pacer lets it show now (else
// it is held for the pace).
void show_frame(FrameLoop& loop, double now) {
    if (loop.settle.changed(loop.app)) {
        loop.pacer.settle();
    }
    if (g_picture_lost) {
        g_picture_lost = false;
        loop.picture.forget();
        loop.presenter.forget();
    }
    ImDrawData& data = *ImGui::GetDrawData();
    if (!loop.picture.differs(data)) {
        return;
    }
    if (!loop.pacer.show_now(now)) {
        loop.pacer.hold();
        return;
    }
    const orva::PixelRect region = region_to_repaint(loop, data);
    const orva::PixelRect whole = orva::whole_framebuffer(data);
    orva::render_frame(data, region);
    loop.presenter.present(region, whole.width, whole.height);
    loop.picture.shown();
    loop.pacer.shown(now);
}

// One frame at `now`: laid out and given the input always, then shown as
// show_frame decides.
void run_frame(FrameLoop& loop, double now) {
    loop.pacer.began(now);
    const std::optional<orva::AccessRecord> record = lay_out(loop);
    loop.pacer.laid_out(glfwGetTime() - now);
    show_frame(loop, now);
    publish(loop, record);
}

// Takes what GLFW and the desktop's clients have gathered since the loop
// last looked; a client's action is served as a click is.
void take_events(FrameLoop& loop, unsigned asked, unsigned moved) {
    if (g_asked != asked || loop.desktop.take_frame_wanted()) {
        loop.pacer.asked();
    }
    if (g_moved != moved) {
        loop.pacer.moved();
    }
}

// After a frame: the input that waited for it goes to ImGui, and another
// frame shows it at once.
void hand_on_waiting_input(orva::KeyFeed& key_feed, orva::FramePacer& pacer) {
    const bool input_waits = key_feed.after_frame();
    orva::after_frame_input(input_waits);
    if (input_waits) {
        pacer.asked();
    }
}

}  // namespace

namespace orva {

// The size limits of a window of `units_per_point` window units per point.
void limit_size(GLFWwindow* window, float units_per_point) {
    glfwSetWindowSizeLimits(window, static_cast<int>(WINDOW_MIN_WIDTH * units_per_point + 0.5f),
                            static_cast<int>(WINDOW_MIN_HEIGHT * units_per_point + 0.5f),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void run_window(Window& window) {
    IMGUI_CHECKVERSION();
    orva::create_imgui_context();
    configure_toolkit();

    install_event_counters(window.handle);
    ImGui_ImplGlfw_InitForOpenGL(window.handle, true);
    GlfwKeySink key_sink(window.handle);
    KeyFeed key_feed(key_sink);
    g_key_feed = &key_feed;
    glfwSetKeyCallback(window.handle, on_key);
    glfwSetCharCallback(window.handle, on_character);
    glfwSetMouseButtonCallback(window.handle, on_mouse_button);
    orva::toolkit::help_glfw_backend(window.handle);
    install_display_watch(window.handle);
    orva::read_clipboard_safely(window.handle);
    ImGui_ImplOpenGL3_Init("#version 150");

    // Fonts and style at the scale the window has now; every frame follows
    // it from then on (a window moved to another monitor, a framebuffer that
    // turns denser once the window is shown on a scaled output). The first
    // frame's atlas holds only what it draws.
    orva::ScaleFollower follower(/*first_frame_fonts=*/true);
    follower.follow(scale_at_start(window.handle));
    orva::SafeApp app = orva::create_app(follower.units_per_point());
    // The renderer's objects, the fonts' texture among them, now rather than
    // in the first frame, so the atlas's copies go before any frame.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    release_uploaded_fonts();

    for (int i = 0; i < LAYOUT_FRAMES; ++i) {
        new_frame(window, follower);
        ImGui::NewFrame();
        update(app);
        ImGui::EndFrame();
    }

    // The window was created hidden: it is shown with its first frame in the
    // back buffer and that frame is swapped in at once, so the panel follows
    // the map within one swap. Until then the X server shows the window's
    // fill, the panel's colour, never an empty black window.
    access::Desktop desktop(APP_TITLE);
    FrameLoop loop{window,
                   follower,
                   app,
                   desktop,
                   orva::FramePacer(orva::refresh_period(refresh_rate_of(window.handle))),
                   {},
                   {},
                   orva::FramePresenter(window.handle)};
    {
        const double now = glfwGetTime();
        loop.pacer.began(now);
        const std::optional<orva::AccessRecord> record = lay_out(loop);
        loop.settle.changed(app);
        ImDrawData& data = *ImGui::GetDrawData();
        loop.picture.differs(data);
        orva::render_frame(data, orva::whole_framebuffer(data));
        glfwShowWindow(window.handle);
        loop.presenter.swap();
        loop.picture.shown();
        loop.pacer.shown(now);
        publish(loop, record);
        loop.pacer.settle();  // the frames after the map settle what it started
    }
    // The rest of the fonts, the monospace face of opened texts among them,
    // once the window shows its first picture and before any input is seen.
    if (follower.complete_fonts()) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        release_uploaded_fonts();
        give_back_freed_pages();
        g_picture_lost = true;  // GL may give the new texture the old name
    }
    hand_on_waiting_input(key_feed, loop.pacer);

    VaultWatch vault_watch;
    const bool can_wait_for_vault = waits_on_descriptors();
    while (!glfwWindowShouldClose(window.handle)) {
        if (g_display_moved) {
            g_display_moved = false;
            loop.pacer.set_period(orva::refresh_period(refresh_rate_of(window.handle)));
        }
        const orva::FramePacer::Step step = loop.pacer.next(glfwGetTime());
        const unsigned asked = g_asked;
        const unsigned moved = g_moved;
        if (!step.draw) {
            // Idle, the loop waits for the vault's folder to change where it
            // can be told of it, and otherwise wakes on the pacer's timer to
            // look at the file.
            const bool told = step.idle && can_wait_for_vault && vault_watch.reliable();
            wait_for_events(desktop, told ? vault_watch.fd() : -1,
                            told ? std::numeric_limits<double>::infinity() : step.wait);
            take_events(loop, asked, moved);
            vault_watch.take_changes();
            if (step.idle && g_asked == asked && g_moved == moved &&
                orva::vault_indicator_outdated(app)) {
                // Woken by the folder or the timer alone, only the vault
                // indicator can have changed: an unchanged window is not
                // drawn again.
                loop.pacer.request_frame();
            }
            continue;
        }
        // Whatever arrived since the last wait goes into this frame.
        glfwPollEvents();
        desktop.serve();
        take_events(loop, asked, moved);
        run_frame(loop, glfwGetTime());
        hand_on_waiting_input(key_feed, loop.pacer);
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    g_key_feed = nullptr;
}

}  // namespace orva
