// HoldsBytes against std::search, on hays of every length up to a few
// blocks of 16 and needles taken from every place, changed or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compare/first_difference.h"
#include "random_bytes.h"

namespace dumpdiff_test {
namespace {

bool Reference(const std::string& hay, const std::string& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

bool Holds(const std::string& hay, const std::string& needle) {
  return dumpdiff::HoldsBytes(reinterpret_cast<const unsigned char*>(hay.data()), hay.size(),
                              reinterpret_cast<const unsigned char*>(needle.data()), needle.size());
}

TEST(HoldsBytes, AgreesWithASearchAtEveryPlace) {
  // Few values: heads of two bytes match often, the rest less often.
  std::string hay = RandomBytes(80, 1);
  for (char& c : hay) c = static_cast<char>(static_cast<unsigned char>(c) % 3);
  for (std::size_t length = 0; length <= hay.size(); ++length) {
    const std::string part = hay.substr(0, length);
    for (std::size_t needle_length : {1u, 2u, 3u, 9u, 33u}) {
      for (std::size_t at = 0; at + needle_length <= hay.size(); ++at) {
        std::string needle = hay.substr(at, needle_length);
        EXPECT_EQ(Holds(part, needle), Reference(part, needle)) << length << " " << at << " " << needle_length;
        needle.back() = 7;  // a value the hay does not hold
        EXPECT_FALSE(Holds(part, needle));
      }
    }
  }
  EXPECT_TRUE(Holds("abc", ""));
  EXPECT_FALSE(Holds("", "a"));
}

}  // namespace
}  // namespace dumpdiff_test
