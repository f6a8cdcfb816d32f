// Fuzzes DrawDump. The input chooses the ANSI code page (and what
// GetCPInfo answers), the view (topLine, spanStart) and the bytes at the
// buffer indexes that the 20 rows read; every other buffer byte holds a
// known pattern (or zeros), and the fields around the buffers hold
// non-zero junk, so a byte read from the wrong index, or from one buffer
// into the other, shows in what was drawn. The recorded text and colour
// calls are then checked against the rules of the dump rows.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "../../engine/dump_renderer.h"
#include "../../engine/viewer_state.h"
#include "../../host/host_platform.h"
#include "fuzz_checks.h"

namespace {

ViewerState& vs = viewerState;

enum {
  kWindowBytes = 20 * 16 + 1,  // bytes one call reads: 20 lines and one look-ahead
  kZeroMargin = 64 * 16,       // zeroed around the window in the zero mode
  kLargestViewLine = 16363,    // the largest topLine - spanStart inside the buffers
};

// The background byte at `index` of buffer `which` (0 main, 1 comparison).
BYTE PatternByte(int which, int64_t index) {
  uint32_t h = (uint32_t)index * 2654435761u + (uint32_t)which * 0x9E3779B9u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (BYTE)h;
}

BYTE* Buffer(int which) { return which == 0 ? vs.mainBuffer : vs.compareBuffer; }

void FillPattern(int which, int64_t first, int64_t last) {
  for (int64_t i = first < 0 ? 0 : first; i < last && i < kSpanBufferBytes; ++i) {
    Buffer(which)[i] = PatternByte(which, i);
  }
}

// What the renderer must see at `index`: the buffer's byte, or 0 outside it.
BYTE Expected(int which, int64_t index) {
  return (index >= 0 && index < kSpanBufferBytes) ? Buffer(which)[index] : 0;
}

// ---- The code page and the byte classes that it must give ----

struct CodePageCase {
  UINT codePage;
  bool haveInfo;
  CPINFO info;
  BYTE classes[256];  // kLeadByte | kTrailByte | kKanaByte
};

void Mark(BYTE* classes, int first, int last, int flag) {
  for (int v = first; v <= last; ++v) classes[v] |= flag;
}

bool IsKnownCodePage(UINT cp) {
  return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

// A code page number outside the table of known double-byte pages.
UINT OtherCodePage(FuzzedDataProvider& in) {
  UINT cp = in.ConsumeIntegral<uint16_t>();
  while (IsKnownCodePage(cp)) ++cp;  // 949 + 1 is 950, itself in the table
  return cp;
}

void ChooseCodePage(FuzzedDataProvider& in, CodePageCase* c) {
  memset(c, 0, sizeof *c);
  BYTE* k = c->classes;
  switch (in.ConsumeIntegralInRange<int>(0, 8)) {
    case 0:
      c->codePage = 932;
      Mark(k, 0x81, 0x9F, kLeadByte);
      Mark(k, 0xE0, 0xFC, kLeadByte);
      Mark(k, 0x40, 0x7E, kTrailByte);
      Mark(k, 0x80, 0xFC, kTrailByte);
      Mark(k, 0xA1, 0xDF, kKanaByte);
      break;
    case 1:
      c->codePage = 936;
      Mark(k, 0x81, 0xFE, kLeadByte);
      Mark(k, 0x40, 0xFE, kTrailByte);
      break;
    case 2:
      c->codePage = 949;
      Mark(k, 0x81, 0xFE, kLeadByte);
      Mark(k, 0x41, 0xFE, kTrailByte);
      break;
    case 3:
      c->codePage = 950;
      Mark(k, 0x81, 0xFE, kLeadByte);
      Mark(k, 0x40, 0x7E, kTrailByte);
      Mark(k, 0xA1, 0xFE, kTrailByte);
      break;
    case 4:
      c->codePage = 1361;
      Mark(k, 0x81, 0xD3, kLeadByte);
      Mark(k, 0xD8, 0xDE, kLeadByte);
      Mark(k, 0xE0, 0xF9, kLeadByte);
      Mark(k, 0x31, 0x7E, kTrailByte);
      Mark(k, 0x81, 0xFE, kTrailByte);
      break;
    case 5: {
      // Another double-byte page: its lead-byte ranges come from GetCPInfo,
      // in pairs ended by two zeros (or filling the whole array). The
      // platform reports lead bytes from 0x80 up only; a pair may be empty
      // (first above last).
      c->codePage = OtherCodePage(in);
      c->haveInfo = true;
      c->info.MaxCharSize = in.ConsumeIntegralInRange<UINT>(2, 4);
      const int pairs = in.ConsumeIntegralInRange<int>(0, MAX_LEADBYTES / 2);
      for (int p = 0; p < pairs; ++p) {
        const BYTE first = 0x80 | in.ConsumeIntegral<uint8_t>();
        const BYTE last = 0x80 | in.ConsumeIntegral<uint8_t>();
        c->info.LeadByte[2 * p] = first;
        c->info.LeadByte[2 * p + 1] = last;
        Mark(k, first, last, kLeadByte);
      }
      Mark(k, 0x01, 0xFE, kTrailByte);
      break;
    }
    case 6:
      // A single-byte page that GetCPInfo describes.
      c->codePage = OtherCodePage(in);
      c->haveInfo = true;
      c->info.MaxCharSize = 1;
      break;
    case 7:
      // A page that GetCPInfo cannot describe.
      c->codePage = OtherCodePage(in);
      break;
    default:
      c->codePage = 1252;
      c->haveInfo = true;
      c->info.MaxCharSize = 1;
      break;
  }
}

bool IsPrintable(BYTE b) { return b >= 0x20 && b <= 0x7E; }

// ---- Checks of the 360 recorded text calls ----

struct Classes {
  const BYTE* of;
  bool Lead(BYTE b) const { return (of[b] & kLeadByte) != 0; }
  bool Trail(BYTE b) const { return (of[b] & kTrailByte) != 0; }
  bool Kana(BYTE b) const { return (of[b] & kKanaByte) != 0; }
  bool Pair(BYTE a, BYTE b) const { return Lead(a) && Trail(b); }
};

// One row's character column. `original` holds the 17 bytes that the row
// reads; `previousTookByte` says that the row above drew this row's first
// byte as the second half of its last character, `anyTookByte` that some
// row above in this call took one.
void CheckRowText(const host::TextCall& call, const BYTE original[17], const Classes& cls,
                  bool previousTookByte, bool anyTookByte) {
  FUZZ_CHECK(call.count == 19 || call.count == 20);
  FUZZ_CHECK((int)call.bytes.size() == call.count);
  FUZZ_CHECK(call.color == kBlack);
  const BYTE* out = reinterpret_cast<const BYTE*>(call.bytes.data());
  const int width = call.count - 3;
  FUZZ_CHECK(out[width] == ' ' && out[width + 1] == ' ' && out[width + 2] == ' ');

  // Every byte drawn is the byte read at its place, or 0 where it was
  // blanked out.
  for (int i = 0; i < width; ++i) FUZZ_CHECK(out[i] == original[i] || out[i] == 0);

  // The row's first byte, already drawn above as the second half of a
  // character, is blanked unless it begins a character of its own.
  if (previousTookByte && !cls.Pair(original[0], original[1])) FUZZ_CHECK(out[0] == 0);

  // Walk the text as it is drawn: a lead byte that stays is always followed
  // by its trail inside the count, so the text never ends in the middle of
  // a double-byte character; nothing else that stays is unprintable.
  int i = 0;
  while (i < width) {
    const BYTE b = out[i];
    if (cls.Lead(b)) {
      FUZZ_CHECK(i + 1 < width);
      FUZZ_CHECK(cls.Trail(out[i + 1]));
      i += 2;
      continue;
    }
    // Only the pair that begins at byte 15 takes the next line's byte.
    FUZZ_CHECK(i < 16);
    if (b != 0) {
      FUZZ_CHECK(IsPrintable(b) || cls.Kana(b));
    } else if (original[i] != 0) {
      // A blanked byte never began a character...
      FUZZ_CHECK(!cls.Pair(original[i], original[i + 1]));
      // ...and a printable one or a kana only as a carried second half.
      if (IsPrintable(original[i]) || cls.Kana(original[i])) {
        FUZZ_CHECK(i == 0 && anyTookByte && cls.Trail(original[0]));
      }
    }
    i += 1;
  }
  FUZZ_CHECK(i == width);
  // A row of 20 took the next line's first byte into a pair at byte 15.
  if (width == 17) FUZZ_CHECK(cls.Pair(original[15], original[16]) && out[16] == original[16]);
}

void CheckDrawing(const Classes& cls) {
  const std::vector<host::TextCall>& calls = host::textCalls;
  FUZZ_CHECK(calls.size() == (size_t)kCallsPerDraw);

  const int64_t viewLine = (int64_t)vs.topLine - vs.spanStart;
  int differing = 0;
  bool previousTookByte = false;
  bool anyTookByte = false;
  char expected[16];
  for (int r = 0; r < 20; ++r) {
    const int y = 18 + 12 * r;
    const int64_t base = (viewLine + r) * 16;

    const host::TextCall& address = calls[AddressCall(r)];
    snprintf(expected, sizeof expected, "%08x", (unsigned)(((uint32_t)vs.topLine + r) * 16u));
    FUZZ_CHECK(address.x == 0 && address.y == y && address.count == 8);
    FUZZ_CHECK(address.bytes == expected);
    FUZZ_CHECK(address.color == kBlack);
    FUZZ_CHECK(address.dc == FuzzDC());

    for (int i = 0; i < 16; ++i) {
      const host::TextCall& cell = calls[HexCall(r, i)];
      const BYTE m = Expected(0, base + i);
      const BYTE c = Expected(1, base + i);
      snprintf(expected, sizeof expected, "%02x", (unsigned)m);
      FUZZ_CHECK(cell.x == 54 + 16 * i && cell.y == y && cell.count == 2);
      FUZZ_CHECK(cell.bytes == expected);
      FUZZ_CHECK(cell.color == (m != c ? (COLORREF)kDifferenceColor : (COLORREF)kBlack));
      differing += m != c;
    }

    const host::TextCall& text = calls[RowTextCall(r)];
    FUZZ_CHECK(text.x == 320 && text.y == y);
    BYTE original[17];
    for (int i = 0; i < 17; ++i) original[i] = Expected(0, base + i);
    CheckRowText(text, original, cls, previousTookByte, anyTookByte);
    previousTookByte = text.count == 20;
    anyTookByte = anyTookByte || previousTookByte;
  }

  // The colour changes come in pairs, difference colour then black, one
  // pair for each differing cell and none elsewhere.
  FUZZ_CHECK(host::colorCalls.size() == (size_t)(2 * differing));
  for (size_t k = 0; k < host::colorCalls.size(); ++k) {
    FUZZ_CHECK(host::colorCalls[k].dc == FuzzDC());
    FUZZ_CHECK(host::colorCalls[k].color ==
               (k % 2 == 0 ? (COLORREF)kDifferenceColor : (COLORREF)kBlack));
  }
}

// ---- The view and the buffer contents ----

void ChooseView(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
    case 1: {
      // Inside the precondition: 0 <= topLine - spanStart <= 16,363.
      const int32_t d = in.ConsumeIntegralInRange<int32_t>(0, kLargestViewLine);
      vs.spanStart = in.ConsumeIntegralInRange<int32_t>(0, INT32_MAX - d);
      vs.topLine = vs.spanStart + d;
      break;
    }
    case 2: {
      // Just outside it, on either side: part of the rows lie outside.
      const int32_t d = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-21, -1)
                                         : in.ConsumeIntegralInRange<int32_t>(
                                               kLargestViewLine + 1, kLargestViewLine + 21);
      vs.spanStart = in.ConsumeIntegralInRange<int32_t>(d < 0 ? -d : 0,
                                                        d < 0 ? INT32_MAX : INT32_MAX - d);
      vs.topLine = vs.spanStart + d;
      break;
    }
    default:
      // Any pair of values at all.
      vs.topLine = in.ConsumeIntegral<int32_t>();
      vs.spanStart = in.ConsumeIntegral<int32_t>();
      break;
  }
}

// The buffer range that this input touched, restored to the pattern after.
struct Touched {
  int64_t first;
  int64_t last;
};

void Place(int which, int64_t index, BYTE value) {
  if (index >= 0 && index < kSpanBufferBytes) Buffer(which)[index] = value;
}

Touched FillWindow(FuzzedDataProvider& in) {
  const int64_t start = ((int64_t)vs.topLine - vs.spanStart) * 16;
  const bool zeros = in.ConsumeBool();
  const bool independent = in.ConsumeBool();
  const int edits = in.ConsumeIntegralInRange<int>(0, 32);

  Touched t{start, start + kWindowBytes};
  if (zeros) {
    t = Touched{start - kZeroMargin, start + kWindowBytes + kZeroMargin};
    for (int which = 0; which < 2; ++which) {
      for (int64_t i = t.first; i < t.last; ++i) Place(which, i, 0);
    }
  }

  // The rows' bytes: the input's bytes first, then what was there.
  const std::string mainBytes = in.ConsumeBytesAsString(kWindowBytes);
  for (size_t j = 0; j < mainBytes.size(); ++j) Place(0, start + j, (BYTE)mainBytes[j]);
  if (independent) {
    const std::string compareBytes = in.ConsumeBytesAsString(kWindowBytes);
    for (size_t j = 0; j < compareBytes.size(); ++j) Place(1, start + j, (BYTE)compareBytes[j]);
  } else {
    // The same bytes, but for a few cells.
    for (int j = 0; j < kWindowBytes; ++j) Place(1, start + j, Expected(0, start + j));
    for (int e = 0; e < edits; ++e) {
      const int j = in.ConsumeIntegralInRange<int>(0, kWindowBytes - 1);
      const BYTE flip = in.ConsumeIntegralInRange<uint8_t>(1, 255);
      Place(1, start + j, Expected(1, start + j) ^ flip);
    }
  }
  return t;
}

bool WindowIntact(const Touched& t, const BYTE* mainCopy, const BYTE* compareCopy) {
  const int64_t first = t.first < 0 ? 0 : t.first;
  const int64_t last = t.last > kSpanBufferBytes ? kSpanBufferBytes : t.last;
  if (first >= last) return true;
  return memcmp(vs.mainBuffer + first, mainCopy, last - first) == 0 &&
         memcmp(vs.compareBuffer + first, compareCopy, last - first) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FillPattern(0, 0, kSpanBufferBytes);
  FillPattern(1, 0, kSpanBufferBytes);
  // Non-zero junk around the buffers: a read past either end of a buffer
  // (which AddressSanitizer cannot see inside the one record) draws it.
  memset(vs.mainPath, 0x5A, sizeof vs.mainPath);
  memset(vs.headerText, 0x5A, sizeof vs.headerText);
  memset(vs.comparePath, 0x5A, sizeof vs.comparePath);
  vs.fileSize = vs.spanBytes = 0x5A5A5A5A;
  vs.jumpAddress = 0xA5A5A5A5u;
  vs.dialogAccepted = (int32_t)0xA5A5A5A5u;
  vs.dumpFont = reinterpret_cast<HFONT>(uintptr_t{0x5A5A5A5A5A5A5A5Au});
  vs.keptDC = FuzzDC();
  vs.mainWindow = FuzzWindow();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  CodePageCase page;
  ChooseCodePage(in, &page);
  host::SetCodePage(page.codePage, page.haveInfo ? &page.info : nullptr);
  InitByteClasses();
  for (int v = 0; v < 256; ++v) FUZZ_CHECK(ByteClassesOf((BYTE)v) == page.classes[v]);

  ChooseView(in);
  const int32_t topLine = vs.topLine;
  const int32_t spanStart = vs.spanStart;
  const Touched touched = FillWindow(in);

  static BYTE mainCopy[kWindowBytes + 2 * kZeroMargin];
  static BYTE compareCopy[kWindowBytes + 2 * kZeroMargin];
  const int64_t first = touched.first < 0 ? 0 : touched.first;
  const int64_t last = touched.last > kSpanBufferBytes ? kSpanBufferBytes : touched.last;
  if (first < last) {
    memcpy(mainCopy, vs.mainBuffer + first, last - first);
    memcpy(compareCopy, vs.compareBuffer + first, last - first);
  }

  host::SetRecording(true);
  host::ResetRecords();
  DrawDump(FuzzDC());
  if (Tracing()) {
    fprintf(stderr, "code page %u%s, topLine %d, spanStart %d, row counts", page.codePage,
            page.haveInfo ? "" : " (no GetCPInfo)", topLine, spanStart);
    for (int r = 0; r < 20 && (size_t)RowTextCall(r) < host::textCalls.size(); ++r) {
      fprintf(stderr, " %d", host::textCalls[RowTextCall(r)].count);
    }
    fprintf(stderr, ", %zu colour changes\n", host::colorCalls.size());
  }

  // The renderer changes nothing of the state.
  FUZZ_CHECK(vs.topLine == topLine && vs.spanStart == spanStart);
  FUZZ_CHECK(WindowIntact(touched, mainCopy, compareCopy));
  CheckDrawing(Classes{page.classes});

  FillPattern(0, touched.first, touched.last);
  FillPattern(1, touched.first, touched.last);
  return 0;
}
