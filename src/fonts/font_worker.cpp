#include "fonts/font_worker.hpp"

#include <malloc.h>

#include <cmath>
#include <system_error>

#include "fonts/font_atlas.hpp"
#include "fonts/font_plan.hpp"
#include "toolkit/memory.hpp"

namespace orva {
namespace {

// Given to a worker that is ended before it was asked to build.
constexpr float NO_BUILD = 0.0f;

}  // namespace

FontWorker::FontWorker() {
    install_toolkit_allocator();
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: take() does the same work on the caller's.
    }
}

FontWorker::~FontWorker() {
    end_without_building();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FontWorker::build_at(float pixels_per_point) {
    if (scale_given_) {
        return;
    }
    scale_given_ = true;
    const bool usable = pixels_per_point > 0.0f && std::isfinite(pixels_per_point);
    scale_.set_value(usable ? pixels_per_point : 1.0f);
}

void FontWorker::end_without_building() {
    if (!scale_given_) {
        scale_given_ = true;
        scale_.set_value(NO_BUILD);
    }
}

void FontWorker::work() {
    const FontPlan plan = plan_fonts();
    const float scale = scale_future_.get();
    if (scale == NO_BUILD) {
        return;
    }
    auto atlas = std::make_unique<ImFontAtlas>();
    result_.found = load_fonts(*atlas, plan, scale);
    // The texture data the OpenGL backend uploads: rasterising and the RGBA
    // conversion are both done here.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    release_font_files(*atlas);
    result_.pixels_per_point = scale;
    result_.atlas = std::move(atlas);
}

PreparedFonts FontWorker::take() {
    if (taken_) {
        return {};
    }
    taken_ = true;
    build_at(1.0f);
    if (thread_.joinable()) {
        thread_.join();
        // The worker's malloc arena keeps the pages of what it freed (the
        // rasteriser's buffers, fontconfig's lists): give them back.
        ::malloc_trim(0);
    } else {
        work();
    }
    return std::move(result_);
}

}  // namespace orva
