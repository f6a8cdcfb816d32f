// One of the two inputs: a file read by positional reads, or a stream such
// as standard input read in order. Sources only ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "source/fault.h"

namespace dumpdiff {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The name as given on the command line, for messages and the tail line.
  virtual const std::string& name() const = 0;

  // The length when it is known before reading (a regular file); none for
  // a stream, whose length is known only at its end.
  virtual std::optional<std::uint64_t> known_size() const = 0;

  // True when read_at may be called for any offset, from several threads at
  // once. A stream must be read in order: each read_at starts where the
  // previous one ended.
  virtual bool positional() const = 0;

  // Reads up to `length` bytes at `offset` into `buffer` and returns how many
  // it read: fewer than asked only at the end of the data. Repeats short
  // reads of the system until the data ends.
  virtual Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                                       std::size_t length) = 0;

  // The length now, to tell whether the file changed while it was compared;
  // a stream answers its known_size() (none).
  virtual Outcome<std::optional<std::uint64_t>> current_size() = 0;
};

// The fault of a file that is no longer as long as it was when it was
// opened.
inline Fault ChangedLength(const ByteSource& source) {
  return Fault{FaultKind::changed_length, source.name(), ""};
}

// Reads exactly `length` bytes at `offset` of a file whose length is known
// from the start: fewer mean that it has shrunk since it was opened.
inline std::optional<Fault> ReadExactly(ByteSource& source, std::uint64_t offset, unsigned char* buffer,
                                        std::size_t length) {
  Outcome<std::size_t> got = source.read_at(offset, buffer, length);
  if (!got.ok()) return got.fault();
  if (got.value() < length) return ChangedLength(source);
  return std::nullopt;
}

// At the end of a comparison: a file whose length was known from the start
// must have it still. A stream, whose length is where its reads ended, has
// nothing to check.
inline std::optional<Fault> CheckLengthKept(ByteSource& source) {
  const std::optional<std::uint64_t> size = source.known_size();
  if (!size) return std::nullopt;
  Outcome<std::optional<std::uint64_t>> now = source.current_size();
  if (!now.ok()) return now.fault();
  if (now.value() != size) return ChangedLength(source);
  return std::nullopt;
}

// Opens NAME for reading, sharing it fully with other programs; "-" is
// standard input. The faults: missing, directory, permission, open_failed.
Outcome<std::unique_ptr<ByteSource>> OpenByteSource(const std::string& name);

// Opens NAME to be read at any offset with a length known from the start,
// as a view that scrolls back needs: a regular file, an empty one included,
// or a block device. Anything else is refused without waiting for it (a
// FIFO that no program writes to is not waited for) with the fault
// not_positional, whose detail says what NAME is: "a FIFO (a named pipe)",
// "a /proc file, whose size the system does not know"...
Outcome<std::unique_ptr<ByteSource>> OpenPositionalSource(const std::string& name);

}  // namespace dumpdiff
