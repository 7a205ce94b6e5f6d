// The guarded storage for secrets: a text keeps what it holds through growth,
// copies and moves, keeps zeros behind its terminator, and the storage serves
// many buffers at once and large ones. Each buffer is locked and left out of
// core dumps, ends at a guard page, and is gone from the process once given
// back.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mappings.hpp"
#include "safe/secret.hpp"

namespace orva {
namespace {

bool zeros(const char* from, const char* to) {
    return std::all_of(from, to, [](char c) { return c == 0; });
}

TEST(SecretText, GrowsCopiesAndMovesWithItsText) {
    SecretText text;
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(text.c_str(), "");
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(zeros(text.c_str() + text.size(), text.c_str() + text.capacity() + 1))
        << "grown storage is zeros behind the text";
    const SecretText copy = text;
    SecretText moved = std::move(text);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(text.empty());                 // a moved-from text is empty
    moved.assign(moved.view().substr(10, 5));  // from its own storage
    EXPECT_EQ(moved, expected.substr(10, 5));
    EXPECT_TRUE(zeros(moved.c_str() + moved.size(), moved.c_str() + moved.capacity() + 1));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(zeros(moved.c_str(), moved.c_str() + moved.capacity() + 1));
}

// A writer that edits in place and leaves old bytes behind its new terminator,
// as the text field does when text is erased.
TEST(SecretText, SettleTakesTheLengthAndWipesWhatWasCutOff) {
    SecretText text("a long code that will be cut short");
    char* buffer = text.edit_buffer(text.size());
    std::memcpy(buffer, "cut", 4);
    text.settle();
    EXPECT_EQ(text, "cut");
    EXPECT_TRUE(zeros(text.c_str() + 3, text.c_str() + text.capacity() + 1));
}

TEST(SecretStorage, ServesManyBuffersAtOnceAndLargeOnes) {
    std::vector<SecretText> texts;
    for (int i = 0; i < 3000; ++i) {  // each with pages of its own
        texts.emplace_back("buffer " + std::to_string(i) + std::string(100, 'x'));
    }
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(texts[static_cast<std::size_t>(i)],
                  "buffer " + std::to_string(i) + std::string(100, 'x'));
    }
    texts.clear();
    SecretBytes large(std::size_t{1} << 20, 0x5A);
    EXPECT_EQ(std::count(large.begin(), large.end(), 0x5A), 1 << 20);
    SecretText again("after all of them were given back");
    EXPECT_EQ(again, "after all of them were given back");
}

std::uintptr_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Whether any page of [pointer, pointer + bytes) is still mapped.
bool mapped(const void* pointer, std::size_t bytes) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = address(pointer) / page * page;
    const std::uintptr_t end = (address(pointer) + bytes + page - 1) / page * page;
    for (std::uintptr_t at = begin; at < end; at += page) {
        unsigned char resident = 0;
        if (::mincore(reinterpret_cast<void*>(at), page, &resident) == 0 || errno != ENOMEM) {
            return true;
        }
    }
    return false;
}

// One byte, several 64-byte steps, several pages.
constexpr std::size_t SIZE_CLASSES[] = {1, 200, 5 * 4096 + 100};

TEST(SecretStorage, BuffersAreLockedAndLeftOutOfCoreDumps) {
    const bool can_lock = test::may_lock(std::size_t{1} << 20);
    for (std::size_t size : SIZE_CLASSES) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const SecretText text(std::string(size, 's'));
        const auto flags = test::mapping_flags(text.data());
        ASSERT_TRUE(flags) << "no mapping holds the text";
        EXPECT_TRUE(test::has_flag(*flags, "dd")) << "not marked to be left out of core dumps";
#if !defined(__SANITIZE_ADDRESS__)  // ASan turns mlock into nothing
        if (can_lock) {
            EXPECT_TRUE(test::has_flag(*flags, "lo")) << "not locked";
        }
#else
        (void)can_lock;
#endif
    }
}

// Given back, a buffer is unmapped (wiped first by sodium_free), so nothing of
// it can be read in the process afterwards; a text that grows gives back the
// buffer it outgrew.
TEST(SecretStorage, ABufferGivenBackIsGoneFromTheProcess) {
    for (std::size_t size : SIZE_CLASSES) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const void* at = nullptr;
        {
            const SecretText text(std::string(size, 'g'));
            at = text.data();
            ASSERT_TRUE(mapped(at, size));
        }
        EXPECT_FALSE(mapped(at, size)) << "a released text";
    }
    const void* large = nullptr;
    {
        const SecretBytes bytes(std::size_t{1} << 20, 0x5A);
        large = bytes.data();
    }
    EXPECT_FALSE(mapped(large, std::size_t{1} << 20)) << "released bytes";

    SecretText growing(std::string(63, 'o'));
    const void* outgrown = growing.data();
    const std::size_t capacity = growing.capacity();
    growing.push_back('!');
    ASSERT_GT(growing.capacity(), capacity);
    EXPECT_FALSE(mapped(outgrown, capacity + 1)) << "the buffer a text outgrew";
    EXPECT_EQ(growing, std::string(63, 'o') + "!");
}

// A text as long as its capacity puts its terminator in the buffer's last
// byte (a capacity that promised one byte more would fault right here); the
// byte after it is a guard page, and the byte before the buffer a canary
// checked when it is given back.
TEST(SecretStorageDeathTest, AWritePastEitherEndOfABufferStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SecretText full;
    full.reserve(64);
    full.assign(std::string(full.capacity(), 'f'));

    EXPECT_DEATH(
        {
            volatile char* buffer = full.edit_buffer(0);
            buffer[full.capacity() + 1] = 'x';
        },
        "")
        << "one byte past the end";
    EXPECT_DEATH(
        {
            SecretText text("under");
            volatile char* buffer = text.edit_buffer(0);
            // The canary's last byte flipped: a fixed value would already be
            // there in one run out of 256, since the canary is random.
            buffer[-1] = static_cast<char>(~buffer[-1]);
        },
        "")
        << "one byte before the start, then given back";
}

}  // namespace
}  // namespace orva
