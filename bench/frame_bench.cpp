// One whole frame of the window, headless: an ImGui context with the real font
// atlas and style, no GL. Each iteration is NewFrame, update and Render, the CPU
// work of a frame apart from the GPU upload and the swap.
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/access_record.hpp"
#include "app/probe.hpp"
#include "frame/frame.hpp"
#include "headless_window.hpp"
#include "safe/operations.hpp"
#include "shell/frame_picture.hpp"

namespace orva::bench {
namespace {

// The named item as a frame now lays it out, or nullptr.
const ProbedItem* probe(test::HeadlessWindow& window, std::string_view name) {
    window.record_items(true);
    window.frame();
    window.record_items(false);
    return window.probe().find(name);
}

// Opens a collapsible section the way a user does: the pointer moves onto its
// header, presses and releases. True when the header then shows open.
bool open_section(test::HeadlessWindow& window, std::string_view header) {
    const ProbedItem* item = probe(window, header);
    if (item == nullptr) {
        return false;
    }
    if (!item->on) {
        window.press(*item);
        window.release();
        window.park_pointer();
    }
    item = probe(window, header);
    return item != nullptr && item->on;
}

// The largest frame the window draws: a safe opened, both collapsible
// sections open. False (the benchmark skipped) when a section did not open.
bool show_everything(benchmark::State& state, test::HeadlessWindow& window) {
    window.app.status = Opened{std::string(WORKING_CONFIG)};
    // How it works first: opening Create pushes its header further down.
    if (!open_section(window, "how_header") || !open_section(window, "create_header")) {
        state.SkipWithError("could not open both collapsible sections");
        return false;
    }
    return true;
}

// Clicks into the access-code field, as a user does before typing. False (the
// benchmark skipped) without one.
bool focus_code_field(benchmark::State& state, test::HeadlessWindow& window) {
    const ProbedItem* field = probe(window, "code_field");
    if (field == nullptr) {
        state.SkipWithError("no code field");
        return false;
    }
    window.press(*field);
    window.release();
    return true;
}

void run_frames(benchmark::State& state, test::HeadlessWindow& window) {
    if (!window.fonts_loaded()) {
        state.SetLabel("no font files: ImGui's own font");
    }
    for (auto _ : state) {
        window.frame();
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

void update_first_start_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    window.frame();  // the first frame lays out windows; time the ones after it
    run_frames(state, window);
}
BENCHMARK(update_first_start_bench)->Name("update_first_start")->Unit(benchmark::kMicrosecond);

void update_opened_sections_open_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    if (show_everything(state, window)) {
        run_frames(state, window);
    }
}
BENCHMARK(update_opened_sections_open_bench)
    ->Name("update_opened_sections_open")
    ->Unit(benchmark::kMicrosecond);

// The same frame recorded for an assistive client, as while one is on the
// accessibility bus (the bridge's own work is not in it).
void update_opened_sections_open_recorded_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    if (!show_everything(state, window)) {
        return;
    }
    AccessRecord record;
    set_access_record(&record);
    run_frames(state, window);
    set_access_record(nullptr);
    state.counters["controls"] = static_cast<double>(record.controls.size());
}
BENCHMARK(update_opened_sections_open_recorded_bench)
    ->Name("update_opened_sections_open_recorded")
    ->Unit(benchmark::kMicrosecond);

// The frame that takes one typed character into the focused Open field. Every
// 64 characters the field is emptied with Ctrl+A and Delete, untimed, so the
// text stays as long as a code; its storage grows once, at the 64th.
void update_keystroke_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    if (!focus_code_field(state, window)) {
        return;
    }
    window.park_pointer();
    int typed = 0;
    for (auto _ : state) {
        window.type("x");
        if (++typed == 64) {
            state.PauseTiming();
            window.ctrl_key(ImGuiKey_A);
            window.key(ImGuiKey_Delete);
            typed = 0;
            state.ResumeTiming();
        }
    }
    if (window.app.code.size() != static_cast<std::size_t>(typed)) {
        state.SkipWithError("the typing did not reach the field");
    }
}
BENCHMARK(update_keystroke_bench)->Name("update_keystroke")->Unit(benchmark::kMicrosecond);

// A frame while the access-code field holds a pasted mebibyte and nothing
// changes: what the frame costs beside the text is the wiping of the
// toolkit's edit buffers (TextA alone is four mebibytes then).
void update_after_paste_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    const std::string pasted(std::size_t{1} << 20, 'x');
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = const_cast<char*>(pasted.c_str());
    io.GetClipboardTextFn = [](void* text) { return static_cast<const char*>(text); };
    if (!focus_code_field(state, window)) {
        return;
    }
    window.ctrl_key(ImGuiKey_V);
    window.park_pointer();
    if (window.app.code.size() != pasted.size()) {
        state.SkipWithError("the paste did not reach the field");
        return;
    }
    run_frames(state, window);
    io.GetClipboardTextFn = nullptr;
}
BENCHMARK(update_after_paste_bench)->Name("update_after_1mib_paste")->Unit(benchmark::kMicrosecond);

// What the shell adds to every frame: the tile digests of its draw data that
// tell whether and where the picture changed, on the largest frame the window
// draws.
void frame_picture_digest_bench(benchmark::State& state) {
    test::HeadlessWindow window;
    if (!show_everything(state, window)) {
        return;
    }
    window.frame();
    FramePicture picture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(picture.differs(*ImGui::GetDrawData()));
        benchmark::DoNotOptimize(picture.changed_rect());
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(frame_picture_digest_bench)->Name("frame_picture_digest")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orva::bench
