// The baseline of the window figures: a bare Dear ImGui window built from the
// same Debian packages as the program (ImGui 1.86 or 1.90, GLFW, OpenGL 3.2 core),
// written as a plain ImGui program is: 640 x 620, one DejaVu Sans face loaded
// by its path, one line of text, one masked field to paste into, one button,
// and one frame drawn for every wake-up from glfwWaitEvents. It prints the
// number of frames it drew when its window is closed, which is how the frame
// count of scripts/measure is checked against a count from inside.
#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdio>
#include <string>

namespace {

constexpr float FONT_PIXELS = 15.5f;

// A plain ImGui program loads its font file by path; a fontconfig match would
// add its configuration's parse to the start, which the baseline must not.
constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// ImGui's field grows the string as the text does.
int grow(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

void draw(std::string& field, bool first) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin(
        "bare", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("A bare Dear ImGui window.");
    if (first) {
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::InputText("##field", field.data(), field.capacity() + 1,
                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_CallbackResize, grow,
                     &field);
    // Something that highlights under the pointer, for the hover figure.
    ImGui::Button("A button, to hover over");
    ImGui::End();
}

}  // namespace

int main() {
    if (glfwInit() == GLFW_FALSE) {
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(640, 620, "bare window", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
#if IMGUI_VERSION_NUM >= 18700
    // From 1.87 ImGui may spread one wake-up's events over several frames (a
    // key's press, then the character it typed); a window that draws one
    // frame per wake-up would show the character only at the next event.
    io.ConfigInputTrickleEventQueue = false;
#endif
    ImGui::StyleColorsDark();
    io.Fonts->AddFontFromFileTTF(FONT_FILE, FONT_PIXELS);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 150");

    std::string field;
    unsigned long frames = 0;
    while (!glfwWindowShouldClose(window)) {
        if (frames > 0) {
            glfwWaitEvents();
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        draw(field, frames == 0);
        ImGui::Render();
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
        ++frames;
    }
    std::printf("frames %lu\n", frames);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
