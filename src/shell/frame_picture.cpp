/*
 * Turns a frame's ImGui draw lists into digests, one for the frame as a whole and one per square
 * tile of the framebuffer, and compares them with those of the picture on screen. differs() builds
 * the new set and keeps it in last_; changed_rect() then reads last_ against screen_, and shown()
 * copies last_ to screen_. Both therefore speak of whatever differs() was last given, and shown()
 * belongs after that picture was presented. A frame that is held back leaves screen_ alone, so the
 * next one is still compared with what the window shows.
 */
#include "shell/frame_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace orva {
namespace {

// Not made to resist anyone, and nobody chooses what is drawn but the
// program; two different frames collide once in 2^64.
constexpr std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;

// The result depends on the order of the values too, so two overlapping triangles drawn the other
// way round give their tiles another digest.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + MULTIPLIER + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// Floats compare by their bits: 0.0 and -0.0 count as different, which costs at most a needless
// repaint. On a little-endian machine a float fills the low half of the word, leaving the high
// half for the coordinate the callers shift in.
template <typename T>
std::uint64_t bits(const T& value) {
    static_assert(sizeof(T) <= sizeof(std::uint64_t));
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    return word;
}

std::uint64_t vertex_digest(std::uint64_t h, const ImDrawVert& v) {
    h = mix(h, bits(v.pos.x) | bits(v.pos.y) << 32);
    h = mix(h, bits(v.uv.x) | bits(v.uv.y) << 32);
    return mix(h, v.col);
}

}  // namespace

bool FramePicture::differs(const ImDrawData& data) {
    Digests next;
    const ImVec2 scale = data.FramebufferScale;
    next.width = static_cast<int>(data.DisplaySize.x * scale.x);
    next.height = static_cast<int>(data.DisplaySize.y * scale.y);
    // Rounded up, so that a partial tile at the edge gets its own column: a width of 100 gives
    // (100 + 31) / 32 = 4 columns, the last only 4 pixels wide.
    next.columns = (std::max(next.width, 0) + TILE - 1) / TILE;
    next.rows = (std::max(next.height, 0) + TILE - 1) / TILE;
    next.tiles.assign(static_cast<std::size_t>(next.columns) * next.rows, 0);
    // The tiles digest raw vertex coordinates, so a new origin or scale could move the pixels
    // without changing one of them; the whole digest catches that.
    std::uint64_t whole = 0;
    whole = mix(whole, bits(data.DisplayPos.x) | bits(data.DisplayPos.y) << 32);
    whole = mix(whole, bits(data.DisplaySize.x) | bits(data.DisplaySize.y) << 32);
    whole = mix(whole, bits(scale.x) | bits(scale.y) << 32);
    const auto pixel = [&](float points, float origin, float factor) {
        return (points - origin) * factor;
    };
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback != nullptr) {
                // It runs whatever it runs: the whole picture tells it apart.
                whole = mix(whole, bits(command.UserCallback));
                whole = mix(whole, bits(command.UserCallbackData));
                continue;
            }
            const ImVec4 clip = command.ClipRect;
            // Seeds the digest of each triangle in the command, so a new texture or clip rectangle
            // shows in the tiles even where no vertex moved.
            std::uint64_t command_digest =
                mix(bits(command.TextureId), bits(clip.x) | bits(clip.y) << 32);
            command_digest = mix(command_digest, bits(clip.z) | bits(clip.w) << 32);
            // The pixels a triangle can reach: its bounds within the clip
            // rectangle, a pixel wider each way than the rasteriser reaches.
            const float clip_left = std::floor(pixel(clip.x, data.DisplayPos.x, scale.x));
            const float clip_top = std::floor(pixel(clip.y, data.DisplayPos.y, scale.y));
            const float clip_right = std::ceil(pixel(clip.z, data.DisplayPos.x, scale.x));
            const float clip_bottom = std::ceil(pixel(clip.w, data.DisplayPos.y, scale.y));
            const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
            const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
            for (unsigned e = 0; e + 2 < command.ElemCount; e += 3) {
                const ImDrawVert& a = vertices[indices[e]];
                const ImDrawVert& b = vertices[indices[e + 1]];
                const ImDrawVert& c = vertices[indices[e + 2]];
                float left = std::min({a.pos.x, b.pos.x, c.pos.x});
                float top = std::min({a.pos.y, b.pos.y, c.pos.y});
                float right = std::max({a.pos.x, b.pos.x, c.pos.x});
                float bottom = std::max({a.pos.y, b.pos.y, c.pos.y});
                // Inside the clip rectangle, a left edge at 64.0 becomes 63, so column 1 is marked
                // as well as column 2.
                left = std::max(std::floor(pixel(left, data.DisplayPos.x, scale.x)) - 1, clip_left);
                top = std::max(std::floor(pixel(top, data.DisplayPos.y, scale.y)) - 1, clip_top);
                right =
                    std::min(std::ceil(pixel(right, data.DisplayPos.x, scale.x)) + 1, clip_right);
                bottom =
                    std::min(std::ceil(pixel(bottom, data.DisplayPos.y, scale.y)) + 1, clip_bottom);
                if (!(left < right && top < bottom)) {
                    continue;  // nothing of it is drawn
                }
                // The bounds are clamped unevenly so that a triangle beyond the right or bottom
                // edge yields an empty range instead of marking an edge tile: with 4 columns, a
                // left bound of 200 gives column 6, clamped to 4, while the last column is at most
                // 3.
                const int first_column = std::clamp(static_cast<int>(left) / TILE, 0, next.columns);
                const int last_column =
                    std::clamp(static_cast<int>(right) / TILE, -1, next.columns - 1);
                const int first_row = std::clamp(static_cast<int>(top) / TILE, 0, next.rows);
                const int last_row = std::clamp(static_cast<int>(bottom) / TILE, -1, next.rows - 1);
                std::uint64_t triangle = vertex_digest(command_digest, a);
                triangle = vertex_digest(triangle, b);
                triangle = vertex_digest(triangle, c);
                for (int row = first_row; row <= last_row; ++row) {
                    std::uint64_t* tile = &next.tiles[static_cast<std::size_t>(row) * next.columns];
                    for (int column = first_column; column <= last_column; ++column) {
                        tile[column] = mix(tile[column], triangle);
                    }
                }
            }
        }
    }
    next.whole = whole;
    last_ = std::move(next);
    return !known_ || last_.whole != screen_.whole || last_.tiles != screen_.tiles;
}

PixelRect FramePicture::changed_rect() const {
    const PixelRect all{0, 0, last_.width, last_.height};
    // The whole digest covers size and scale, so past this test both tile grids have the same
    // shape and one index serves both.
    if (!known_ || last_.whole != screen_.whole) {
        return all;
    }
    // The bounds start inside out: the first tile that differs sets all four, and a right still at
    // -1 means that none did.
    int left = last_.columns;
    int top = last_.rows;
    int right = -1;
    int bottom = -1;
    for (int row = 0; row < last_.rows; ++row) {
        for (int column = 0; column < last_.columns; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * last_.columns + column;
            if (last_.tiles[i] != screen_.tiles[i]) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    PixelRect rect{left * TILE, top * TILE, (right + 1 - left) * TILE, (bottom + 1 - top) * TILE};
    // Edge tiles can reach past the framebuffer: at a width of 100, columns 2 to 3 give x 64 and
    // width 64, cut here to 36.
    rect.width = std::min(rect.width, last_.width - rect.x);
    rect.height = std::min(rect.height, last_.height - rect.y);
    return rect;
}

void FramePicture::shown() {
    screen_ = last_;
    known_ = true;
}

}  // namespace orva
