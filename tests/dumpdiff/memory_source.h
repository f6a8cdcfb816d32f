// A source over bytes in memory, positional: what the tests compare.
#pragma once

#include <memory>
#include <string>

#include "source/byte_source.h"

namespace dumpdiff {

std::unique_ptr<ByteSource> MemoryByteSource(std::string name, std::string bytes);

}  // namespace dumpdiff
