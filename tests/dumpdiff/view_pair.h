// Pairs for the view's tests, and the core's own listing of them: what the
// view's steps must visit, in order and with the same numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "compare/hunk.h"
#include "memory_source.h"
#include "scan/scan.h"
#include "shifts/align.h"
#include "shifts/hunk_merge.h"
#include "view/difference_index.h"

namespace dumpdiff_test {

// One listed difference: a hunk, or a run as a hunk of equal lengths.
struct Listed {
  std::uint64_t first_offset, first_length, second_offset, second_length;
  bool operator==(const Listed& o) const {
    return first_offset == o.first_offset && first_length == o.first_length && second_offset == o.second_offset &&
           second_length == o.second_length;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << std::hex << l.first_offset << "+" << l.first_length << " " << l.second_offset << "+"
             << l.second_length << std::dec;
}

inline Listed Of(const dumpdiff::Difference& d) {
  return {d.hunk.first_offset, d.hunk.first_length, d.hunk.second_offset, d.hunk.second_length};
}

class HunkList final : public dumpdiff::HunkSink {
 public:
  void OnHunk(const dumpdiff::Hunk& h, const dumpdiff::HunkContext*, const dumpdiff::HunkContext*) override {
    list.push_back({h.first_offset, h.first_length, h.second_offset, h.second_length});
  }
  std::vector<Listed> list;
};

class RunList final : public dumpdiff::ScanSink {
 public:
  void OnRun(const dumpdiff::Run& r) override {
    list.push_back({r.first, r.last - r.first + 1, r.first, r.last - r.first + 1});
  }
  std::vector<Listed> list;
};

// `size` random bytes.
inline std::string RandomBytes(std::size_t size, std::mt19937& rng) {
  std::string a(size, '\0');
  for (char& c : a) c = static_cast<char>(rng());
  return a;
}

// FILE2 from FILE1 with `count` random edits of up to 40 bytes, spread
// evenly; with `same_length`, each replaces as many bytes as it removes.
inline std::string Edited(const std::string& a, int count, bool same_length, std::mt19937& rng) {
  std::string b;
  std::size_t at = 0;
  const std::size_t step = a.size() / static_cast<std::size_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t offset = static_cast<std::size_t>(k) * step + rng() % (step / 2);
    const std::size_t removed = same_length ? 1 + rng() % 40 : rng() % 3 == 0 ? 0 : rng() % 40;
    const std::size_t inserted = same_length ? removed : removed == 0 ? 1 + rng() % 40 : rng() % 40;
    b += a.substr(at, offset - at);
    for (std::size_t i = 0; i < inserted; ++i) b += static_cast<char>(rng());
    at = offset + removed;
  }
  return b + a.substr(at);
}

// The listing of the pair: the aligner's hunks or the scan's runs.
inline std::vector<Listed> Listing(const std::string& a, const std::string& b, bool aligned,
                                   std::uint64_t merge_gap = 0) {
  auto first = dumpdiff::MemoryByteSource("a", a);
  auto second = dumpdiff::MemoryByteSource("b", b);
  if (aligned) {
    HunkList sink;
    const bool ok = merge_gap != 0
                        ? dumpdiff::AlignMerged(*first, *second, dumpdiff::AlignOptions{}, merge_gap, sink).ok()
                        : dumpdiff::Align(*first, *second, dumpdiff::AlignOptions{}, sink).ok();
    return ok ? sink.list : std::vector<Listed>{};
  }
  RunList sink;
  dumpdiff::ScanOptions scan;
  scan.merge_gap = merge_gap;
  return dumpdiff::Scan(*first, *second, scan, sink).ok() ? sink.list : std::vector<Listed>{};
}

}  // namespace dumpdiff_test
