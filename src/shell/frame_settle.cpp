#include "shell/frame_settle.hpp"

#include "toolkit/frame_state.hpp"

namespace orva {

bool FrameSettle::changed(const SafeApp& app) {
    std::uint64_t digest = carried_state_digest();
    for (const std::uint64_t part :
         {static_cast<std::uint64_t>(app.language), static_cast<std::uint64_t>(app.status.index()),
          static_cast<std::uint64_t>(app.vault_shown),
          // A field shows its hint from the frame after it was emptied, and
          // stops a frame after its first character: ImGui decides on the
          // hint before it takes the frame's input.
          static_cast<std::uint64_t>(app.code.empty()),
          static_cast<std::uint64_t>(app.new_code.empty())}) {
        digest = (digest ^ part) * 0x100000001B3ull;
    }
    const bool differs = !known_ || digest != digest_;
    digest_ = digest;
    known_ = true;
    return differs;
}

}  // namespace orva
