// Fuzzes the window's reader of the paste helper's pipe: whatever a helper
// writes, and wherever its writes pause, the reader ends, and it gives Done
// only for the native 64-bit length, exactly that many bytes and the end of
// the stream, with the text those bytes (up to a zero byte); a length past
// the bound is refused before any text is read.
//
// Input: byte 0's low bits say where the writer pauses (the stream is written
// in two parts with the reader started between them); the rest is what the
// helper writes.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "paste/helper_answer.hpp"
#include "paste/protocol.hpp"

namespace {

using orva::paste::Read;

// Which check failed, by line, for a finding.
#define check(x) check_at((x), __LINE__)
void check_at(bool holds, int line) {
    if (!holds) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

void write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        check(written > 0);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

// The secret storage rests on libsodium.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 60000) {  // within one pipe buffer: the writer never blocks
        return 0;
    }
    const std::size_t split = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    int ends[2];
    check(::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0);
    // The first part now, the rest after the reader had to wait for it.
    write_all(ends[1], stream, std::min(split, length));
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (split < length) {
            write_all(ends[1], stream + split, length - split);
        }
        ::close(ends[1]);
    });
    orva::SecretText text("before");
    const Read read = orva::paste::read_helper_answer(
        ends[0], orva::paste::Clock::now() + std::chrono::seconds(5), text);
    rest.join();
    ::close(ends[0]);

    check(read != Read::Late);
    orva::paste::Length announced = 0;
    const bool has_length = length >= sizeof announced;
    if (has_length) {
        std::memcpy(&announced, stream, sizeof announced);
    }
    const bool exact = has_length && announced <= orva::paste::MAX_TEXT_BYTES &&
                       length - sizeof announced == announced;
    check((read == Read::Done) == exact);
    check((read == Read::Ended) == !has_length);
    if (exact) {
        const auto* sent = reinterpret_cast<const char*>(stream + sizeof announced);
        const std::size_t kept = strnlen(sent, announced);  // up to a zero byte
        check(text.size() == kept && std::memcmp(text.data(), sent, kept) == 0);
    }
    return 0;
}
