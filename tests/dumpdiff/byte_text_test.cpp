// How bytes and offsets are written, against the C library's own printf
// and isprint.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "compare/byte_text.h"

namespace dumpdiff_test {
namespace {

// Walks all 256 byte values, then offsets on both sides of the eight-digit limit. The buffers have
// no room for a terminating zero, so the tests take a text's length from the two digits of a byte
// or from the end pointer that PutOffset returns.
TEST(ByteText, EveryByteAsDigitsAndAsACharacter) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    char digits[2];
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02x", value);
    ASSERT_EQ(dumpdiff::PutByteHex(digits, byte), digits + 2);
    EXPECT_EQ(std::string(digits, 2), expected);
    // The "C" locale's printable characters are exactly printable ASCII.
    const bool printable = std::isprint(static_cast<int>(value)) != 0;
    EXPECT_EQ(dumpdiff::IsPrintableAscii(byte), printable) << value;
    EXPECT_EQ(dumpdiff::ByteCharacter(byte), printable ? static_cast<char>(byte) : '.') << value;
  }
}

TEST(ByteText, OffsetsWidenPastEightDigits) {
  // 0xffffffff is the last offset that fits eight digits, 0x100000000 the first that needs nine,
  // and all ones fills the sixteen characters of text.
  const std::uint64_t offsets[] = {0,          0xf,         0x1234567,   0xffffffff,
                                   0x100000000, 0xabcdef0123, 0x7fffffffffffffff,
                                   ~std::uint64_t{0}};
  for (std::uint64_t offset : offsets) {
    char expected[24];
    // The 8 is a minimum width: 0xf gives 0000000f, and longer values are not cut.
    std::snprintf(expected, sizeof expected, "%08llx", static_cast<unsigned long long>(offset));
    char text[16];
    char* end = dumpdiff::PutOffset(text, offset);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(end - text)), expected);
    EXPECT_EQ(dumpdiff::OffsetWidth(offset), end - text) << expected;
  }
}

}  // namespace
}  // namespace dumpdiff_test
