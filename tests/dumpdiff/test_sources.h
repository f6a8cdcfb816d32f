// Byte sources for the core's tests: streams, and files that fail, shrink
// or grow while they are compared.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "memory_source.h"
#include "source/byte_source.h"

namespace dumpdiff_test {

using dumpdiff::ByteSource;
using dumpdiff::Fault;
using dumpdiff::FaultKind;
using dumpdiff::Outcome;

// A stream over bytes in memory: no known length, reads strictly in order.
// A read out of order is a fault of the scan, reported as a read error so
// that the test sees it.
class StreamSource final : public ByteSource {
 public:
  StreamSource(std::string name, std::string bytes)
      : name_(name), bytes_(dumpdiff::MemoryByteSource(std::move(name), std::move(bytes))) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return std::nullopt; }
  bool positional() const override { return false; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    if (offset != position_) return Fault{FaultKind::read_error, name_, "read out of order"};
    Outcome<std::size_t> got = bytes_->read_at(offset, buffer, length);
    if (got.ok()) position_ += got.value();
    return got;
  }
  Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>();
  }

 private:
  std::string name_;
  std::unique_ptr<ByteSource> bytes_;
  std::uint64_t position_ = 0;
};

// NAME over the bytes: a file in memory, or a stream.
inline std::unique_ptr<ByteSource> Source(const char* name, const std::string& bytes, bool stream) {
  if (stream) return std::make_unique<StreamSource>(name, bytes);
  return dumpdiff::MemoryByteSource(name, bytes);
}

// A file of `claimed` bytes as it was opened, of which only `bytes` can be
// read now (a file that shrank, or grew when it holds more than claimed),
// and whose reads fail from `fail_from` on.
class ChangingFile final : public ByteSource {
 public:
  ChangingFile(std::string name, std::string bytes, std::uint64_t claimed,
               std::uint64_t fail_from = ~std::uint64_t{0})
      : name_(name),
        bytes_(dumpdiff::MemoryByteSource(std::move(name), std::move(bytes))),
        claimed_(claimed),
        fail_from_(fail_from) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return claimed_; }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    if (length > 0 && offset + length > fail_from_) {
      return Fault{FaultKind::read_error, name_, "Input/output error"};
    }
    return bytes_->read_at(offset, buffer, length);
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return bytes_->current_size(); }

 private:
  std::string name_;
  std::unique_ptr<ByteSource> bytes_;
  std::uint64_t claimed_;
  std::uint64_t fail_from_;
};

// A pipe whose writer has given `available` bytes and then stalls without
// closing: a read past them waits. It gives up after a few seconds, with no
// bytes, and notes it, so that a scan that would wait for ever fails its
// test instead of hanging it.
class StallingStream final : public ByteSource {
 public:
  StallingStream(std::string name, std::string bytes, std::size_t available)
      : name_(std::move(name)), bytes_(std::move(bytes)), available_(available) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return std::nullopt; }
  bool positional() const override { return false; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    if (offset + length > available_) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      stalled = true;
      return std::size_t{0};
    }
    std::memcpy(buffer, bytes_.data() + offset, length);
    return length;
  }
  Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>();
  }
  bool stalled = false;

 private:
  std::string name_;
  std::string bytes_;
  std::size_t available_;
};

// A file whose reads from `gate_from` on are held until `hold` of them are
// held at once: then every thread of a scan that has that many besides the
// one reading the start is busy, and all of them go on together. A read
// held for seconds gives up and notes it, so that a scan that never gets
// so many threads busy fails its test instead of hanging it.
class GatedFile final : public ByteSource {
 public:
  GatedFile(std::string name, std::string bytes, std::uint64_t gate_from, unsigned hold)
      : name_(name),
        bytes_(dumpdiff::MemoryByteSource(std::move(name), std::move(bytes))),
        gate_from_(gate_from),
        hold_(hold) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return bytes_->known_size(); }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    if (offset >= gate_from_) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!open_ && ++held_ >= hold_) {
        open_ = true;
        opened_.notify_all();
      }
      if (!opened_.wait_for(lock, std::chrono::seconds(5), [&] { return open_; })) {
        gave_up_ = true;
      }
      ++reads_past_gate_;
    }
    return bytes_->read_at(offset, buffer, length);
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return bytes_->current_size(); }

  bool gave_up() {
    std::lock_guard<std::mutex> lock(mutex_);
    return gave_up_;
  }
  unsigned reads_past_gate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_past_gate_;
  }

 private:
  std::string name_;
  std::unique_ptr<ByteSource> bytes_;
  std::uint64_t gate_from_;
  unsigned hold_;
  std::mutex mutex_;
  std::condition_variable opened_;
  unsigned held_ = 0;
  unsigned reads_past_gate_ = 0;
  bool open_ = false;
  bool gave_up_ = false;
};

}  // namespace dumpdiff_test
