// Fuzzes the lossy UTF-8 conversion of decrypted bytes. Every input must give
// valid UTF-8, leave valid input unchanged and replace each maximal ill-formed
// subpart by exactly one U+FFFD, as an independent decoder written from
// the definition of maximal subparts does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "safe/utf8.hpp"
#include "utf8_reference.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "to_text_lossy: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const orva::SecretText text = orva::to_text_lossy(bytes);

    if (!orva::check::is_valid_utf8(text)) {
        fail("output is not valid UTF-8");
    }
    if (orva::check::is_valid_utf8(input) && text != input) {
        fail("valid input was changed");
    }
    if (text != orva::check::replace_maximal_subparts(bytes)) {
        fail("output differs from the maximal-subpart decoder");
    }
    return 0;
}
