#include "shell/frame_picture.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace orva {
namespace {

// A 64-bit digest of the frame, from the standard library's hash of byte
// strings: not made to resist anyone, and nobody chooses what is drawn but
// the program; two different frames collide once in 2^64.
class Digest {
  public:
    template <typename T>
    void add(const T& value) {
        add_bytes(&value, sizeof value);
    }
    void add_bytes(const void* data, std::size_t size) {
        const std::size_t part =
            std::hash<std::string_view>{}({static_cast<const char*>(data), size});
        // Order matters: the same parts in another order are another frame.
        value_ ^= part + 0x9E3779B97F4A7C15ull + (value_ << 6) + (value_ >> 2);
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0;
};

}  // namespace

bool FramePicture::changed(const ImDrawData& data) {
    Digest digest;
    digest.add(data.DisplayPos);
    digest.add(data.DisplaySize);
    digest.add(data.FramebufferScale);
    digest.add(data.CmdListsCount);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        digest.add(list.VtxBuffer.Size);
        digest.add(list.IdxBuffer.Size);
        digest.add(list.CmdBuffer.Size);
        // ImDrawVert and ImDrawIdx have no padding; ImDrawCmd has, so its
        // fields go in one by one.
        digest.add_bytes(list.VtxBuffer.Data, sizeof(ImDrawVert) * list.VtxBuffer.Size);
        digest.add_bytes(list.IdxBuffer.Data, sizeof(ImDrawIdx) * list.IdxBuffer.Size);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            digest.add(command.ClipRect);
            digest.add(command.TextureId);
            digest.add(command.VtxOffset);
            digest.add(command.IdxOffset);
            digest.add(command.ElemCount);
            digest.add(command.UserCallback);
            digest.add(command.UserCallbackData);
        }
    }
    const bool differs = !known_ || digest.value() != digest_;
    digest_ = digest.value();
    known_ = true;
    return differs;
}

}  // namespace orva
