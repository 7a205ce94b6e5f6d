// One whole frame of the window, headless: an ImGui context with the real font
// atlas and style, no GL. Each iteration is NewFrame, update and Render, the CPU
// work of a frame apart from the GPU upload and the swap.
#include <cfloat>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app.hpp"
#include "fonts.hpp"
#include "probe.hpp"
#include "safe/operations.hpp"
#include "style.hpp"

namespace orva::bench {
namespace {

// The window at its initial size, scale 1, as the native shell sets it up.
class HeadlessWindow {
  public:
    HeadlessWindow() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        for (int key = 0; key < ImGuiKey_COUNT; ++key) {
            io.KeyMap[key] = key;  // keyboard navigation wants every key mapped
        }
        io.DisplaySize = ImVec2(640, 620);
        io.DeltaTime = 1.0f / 60.0f;
        fonts_loaded_ = load_fonts(*io.Fonts, 1.0f);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        app = create_app(1.0f);
    }
    ~HeadlessWindow() { ImGui::DestroyContext(context_); }
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    bool fonts_loaded() const { return fonts_loaded_; }

    void frame() {
        ImGui::NewFrame();
        update(app);
        ImGui::Render();
    }

    // The named item as the last frame laid it out, or nullptr.
    const ProbedItem* probe(std::string_view name) {
        set_item_probe(&probe_);
        probe_.items.clear();
        frame();
        set_item_probe(nullptr);
        return probe_.find(name);
    }

    // Opens a collapsible section the way a user does: the pointer moves onto
    // its header, presses and releases. True when the header then shows open.
    bool open_section(std::string_view header) {
        const ProbedItem* item = probe(header);
        if (item == nullptr) {
            return false;
        }
        if (!item->on) {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
            frame();
            io.MouseDown[0] = true;
            frame();
            io.MouseDown[0] = false;
            frame();
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            frame();
        }
        item = probe(header);
        return item != nullptr && item->on;
    }

    SafeApp app;

  private:
    ImGuiContext* context_;
    ItemProbe probe_;
    bool fonts_loaded_ = false;
};

void run_frames(benchmark::State& state, HeadlessWindow& window) {
    if (!window.fonts_loaded()) {
        state.SetLabel("no font files: ImGui's own font");
    }
    for (auto _ : state) {
        window.frame();
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

void update_first_start_bench(benchmark::State& state) {
    HeadlessWindow window;
    window.frame();  // the first frame lays out windows; time the ones after it
    run_frames(state, window);
}
BENCHMARK(update_first_start_bench)->Name("update_first_start")->Unit(benchmark::kMicrosecond);

void update_opened_sections_open_bench(benchmark::State& state) {
    HeadlessWindow window;
    window.app.status = Opened{std::string(WORKING_CONFIG)};
    // How it works first: opening Create pushes its header further down.
    if (!window.open_section("how_header") || !window.open_section("create_header")) {
        state.SkipWithError("could not open both collapsible sections");
        return;
    }
    run_frames(state, window);
}
BENCHMARK(update_opened_sections_open_bench)
    ->Name("update_opened_sections_open")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orva::bench
