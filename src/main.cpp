// Process entry: the native window, the OpenGL context and the frame loop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app.hpp"
#include "fonts.hpp"
#include "key_taps.hpp"
#include "palette.hpp"
#include "safe/sealing.hpp"
#include "safe/vault_file.hpp"
#include "style.hpp"

namespace {

constexpr const char* APP_TITLE = "ORVA \xE2\x80\x94 safe, not a gate";
constexpr int WIDTH = 640;
constexpr int HEIGHT = 620;
constexpr int MIN_WIDTH = 560;
constexpr int MIN_HEIGHT = 520;

// Without new events the window still redraws this often, so the vault
// indicator follows a change made by another program.
constexpr double IDLE_REDRAW_SECONDS = 0.5;
// ImGui settles hover and activation over a couple of frames after an input.
constexpr int FRAMES_AFTER_EVENT = 3;

std::string g_glfw_error;
unsigned g_events = 0;

void remember_error(int, const char* description) {
    g_glfw_error = description != nullptr ? description : "unknown GLFW error";
}

int fail() {
    std::fprintf(stderr, "Error: %s\n", g_glfw_error.c_str());
    return 1;
}

// Every input and window event only counts: the frame loop draws a few frames
// after it. ImGui's backend chains the input callbacks installed before it;
// the key callback is installed after it, since it decides what ImGui sees.
void count_event() {
    ++g_events;
}

orva::KeyTaps g_key_taps;

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
    count_event();
    const auto kind = action == GLFW_PRESS     ? orva::KeyTaps::Action::Press
                      : action == GLFW_RELEASE ? orva::KeyTaps::Action::Release
                                               : orva::KeyTaps::Action::Repeat;
    if (g_key_taps.pass(key, scancode, kind, mods)) {
        ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
    }
}

// After a frame: hands ImGui the releases held over from it; true when there
// were any, so that another frame shows those keys up.
bool release_held_keys(GLFWwindow* window) {
    const std::vector<orva::KeyTaps::Release> released = g_key_taps.after_frame();
    for (const auto& key : released) {
        ImGui_ImplGlfw_KeyCallback(window, key.key, key.scancode, GLFW_RELEASE, key.mods);
    }
    return !released.empty();
}

void install_event_counters(GLFWwindow* window) {
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned) { count_event(); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { count_event(); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { count_event(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { count_event(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { count_event(); });
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { count_event(); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow*, int, int) { count_event(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { count_event(); });
}

void new_frame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // Ctrl+Tab would open ImGui's window switcher, an English overlay that a
    // window with one panel has no use for.
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl) {
        io.KeysDown[GLFW_KEY_TAB] = false;
    }
    ImGui::NewFrame();
}

void draw_frame(GLFWwindow* window, orva::SafeApp& app) {
    new_frame();
    orva::update(app);
    ImGui::Render();

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 fill = ImGui::ColorConvertU32ToFloat4(orva::PANEL_FILL);
    glClearColor(fill.x, fill.y, fill.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

void run(GLFWwindow* window, float pixels_per_point, float framebuffer_ratio) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // An idle window is not redrawn, so a blinking caret would stop in either
    // phase; a steady one is always visible.
    io.ConfigInputTextCursorBlink = false;

    install_event_counters(window);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    glfwSetKeyCallback(window, on_key);
    ImGui_ImplOpenGL3_Init("#version 150");

    // Glyphs are rasterised at the framebuffer's pixel density; ImGui's
    // coordinates are window coordinates, which differ where the platform
    // scales the framebuffer itself.
    orva::load_fonts(*io.Fonts, pixels_per_point);
    io.FontGlobalScale = 1.0f / framebuffer_ratio;
    orva::SafeApp app = orva::create_app(pixels_per_point / framebuffer_ratio);

    for (int i = 0; i < orva::LAYOUT_FRAMES; ++i) {
        new_frame();
        orva::update(app);
        ImGui::EndFrame();
    }

    int frames_left = FRAMES_AFTER_EVENT;
    while (!glfwWindowShouldClose(window)) {
        const unsigned seen = g_events;
        const bool settling = frames_left > 0;
        if (settling) {
            glfwPollEvents();
            --frames_left;
        } else {
            glfwWaitEventsTimeout(IDLE_REDRAW_SECONDS);
        }
        if (g_events != seen) {
            frames_left = FRAMES_AFTER_EVENT;
        }
        // Woken by the time-out alone, only the vault indicator can have
        // changed: an unchanged window is not drawn again. (The frame itself
        // asks the file system once more, as every frame does.)
        if (!settling && g_events == seen && orva::vault_exists() == orva::vault_shown()) {
            continue;
        }
        draw_frame(window, app);
        if (release_held_keys(window)) {
            frames_left = FRAMES_AFTER_EVENT;
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

struct Window {
    GLFWwindow* handle;
    float pixels_per_point;   // the monitor's content scale
    float framebuffer_ratio;  // framebuffer pixels per window unit
};

// The window at its size in points, with its OpenGL 3.2 core context current,
// or nullopt (the reason is in g_glfw_error).
std::optional<Window> create_window() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);

    float scale = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float ignored = 1.0f;
        glfwGetMonitorContentScale(monitor, &scale, &ignored);
    }
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    GLFWwindow* window =
        glfwCreateWindow(static_cast<int>(WIDTH * scale + 0.5f),
                         static_cast<int>(HEIGHT * scale + 0.5f), APP_TITLE, nullptr, nullptr);
    if (window == nullptr) {
        return std::nullopt;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    // Where the platform measures windows in points (a framebuffer larger than
    // the window), the sizes above were already points: undo the scaling.
    int window_width = 0;
    int window_height = 0;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetWindowSize(window, &window_width, &window_height);
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    float framebuffer_ratio = 1.0f;
    if (window_width > 0 && framebuffer_width > window_width) {
        framebuffer_ratio = static_cast<float>(framebuffer_width) / window_width;
    }
    const float units_per_point = scale / framebuffer_ratio;
    if (framebuffer_ratio != 1.0f) {
        glfwSetWindowSize(window, static_cast<int>(WIDTH * units_per_point + 0.5f),
                          static_cast<int>(HEIGHT * units_per_point + 0.5f));
    }
    glfwSetWindowSizeLimits(window, static_cast<int>(MIN_WIDTH * units_per_point + 0.5f),
                            static_cast<int>(MIN_HEIGHT * units_per_point + 0.5f), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    return Window{window, scale, framebuffer_ratio};
}

}  // namespace

int main() {
    // libsodium starts once, before any safe operation; without a random
    // source it reports failure here and a create ends in CreateFailed.
    orva::crypto_init();
    glfwSetErrorCallback(remember_error);
    if (glfwInit() == GLFW_FALSE) {
        return fail();
    }
    const std::optional<Window> window = create_window();
    if (!window) {
        const int status = fail();
        glfwTerminate();
        return status;
    }
    run(window->handle, window->pixels_per_point, window->framebuffer_ratio);
    glfwDestroyWindow(window->handle);
    glfwTerminate();
    return 0;
}
