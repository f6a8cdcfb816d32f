// A buffer that starts on a page. The system's copy from the page cache runs
// at a third of its speed into a buffer that starts a few bytes into a cache
// line, as the allocator's own large blocks do; reads into such a buffer at
// the offset that a file's byte has within its page copy whole lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dumpdiff {

class PageBuffer {
 public:
  static constexpr std::size_t kPage = 4096;

  // Not cleared: the pages come only as they are written.
  void Make(std::size_t size) {
    storage_.reset(new unsigned char[size + kPage]);
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
    data_ = storage_.get() + (kPage - address % kPage) % kPage;
    size_ = size;
  }
  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<unsigned char[]> storage_;
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace dumpdiff
