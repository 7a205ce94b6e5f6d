// The window's first font atlas, made on a thread of its own while the main
// thread starts GLFW and creates the window (which loads the OpenGL driver
// and needs no fonts).
#pragma once

#include <future>
#include <memory>
#include <thread>

#include <imgui.h>

namespace orva {

struct PreparedFonts {
    std::unique_ptr<ImFontAtlas> atlas;  // built, its RGBA texture data ready for upload
    float pixels_per_point = 1.0f;       // the scale it was rasterised at
    bool found = false;                  // false: ImGui's own font stands in
};

// ImGui is not thread-safe, and its allocation functions count into the
// current context. So the worker builds an atlas no context knows, and the
// process must create no ImGui context until take() has joined the worker:
// then no ImGui state is shared while it runs but the allocator functions,
// which are installed before it starts and not changed again.
class FontWorker {
  public:
    // Installs ImGui's allocator and starts the worker, which plans the fonts
    // through fontconfig at once. Without a thread, take() does the work.
    FontWorker();
    // Joins a worker that was never taken, without building.
    ~FontWorker();
    FontWorker(const FontWorker&) = delete;
    FontWorker& operator=(const FontWorker&) = delete;

    // Lets the worker rasterise, at `pixels_per_point` (1 for a scale that is
    // not a positive number), once it has planned. At most once; take()
    // without it builds at a scale of 1.
    void build_at(float pixels_per_point);
    // Waits for the atlas. Once: later calls give no atlas.
    PreparedFonts take();

  private:
    void work();
    void end_without_building();

    std::promise<float> scale_;
    std::future<float> scale_future_ = scale_.get_future();  // the worker's end
    bool scale_given_ = false;
    PreparedFonts result_;
    std::thread thread_;
    bool taken_ = false;
};

}  // namespace orva
