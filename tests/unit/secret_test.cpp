// The guarded storage for secrets: a text keeps what it holds through growth,
// copies and moves, keeps zeros behind its terminator, and the storage serves
// many buffers at once, past its locked region, and large ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    EXPECT_EQ(text.c_str()[text.size()], '\0');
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
    for (int i = 0; i < 3000; ++i) {  // far more than the locked region holds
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

}  // namespace
}  // namespace orva
