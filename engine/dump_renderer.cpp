#include "dump_renderer.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "viewer_state.h"

namespace {

BYTE byteClasses[256];

void MarkRange(int first, int last, int flags) {
  for (int value = first; value <= last; ++value) byteClasses[value] |= flags;
}

bool IsPrintable(BYTE value) { return value >= 0x20 && value <= 0x7E; }
bool IsLead(BYTE value) { return (byteClasses[value] & kLeadByte) != 0; }
bool IsTrail(BYTE value) { return (byteClasses[value] & kTrailByte) != 0; }
bool IsKana(BYTE value) { return (byteClasses[value] & kKanaByte) != 0; }

// A byte of a span buffer; an index outside the buffer reads as 0.
BYTE SpanByte(const BYTE* buffer, int64_t index) {
  return (index >= 0 && index < kSpanBufferBytes) ? buffer[index] : 0;
}

enum {
  kRowTop = 18,
  kRowHeight = 12,
  kHexLeft = 54,
  kHexCellWidth = 16,
  kTextLeft = 320,
  kRowTextBytes = 20,  // 16 or 17 bytes of text and three blanks
};

// Builds the character column of the row whose first byte is at `base`.
// Returns its byte count, 19 or 20. `straddle` belongs to the whole frame:
// set when a row's last character takes the next line's first byte.
int BuildRowText(int64_t base, bool* straddle, char text[kRowTextBytes]) {
  BYTE* row = reinterpret_cast<BYTE*>(text);
  for (int i = 0; i <= kLineBytes; ++i) {
    row[i] = SpanByte(viewerState.mainBuffer, base + i);
  }

  int width = kLineBytes;
  int i = 0;
  while (i <= 15) {
    if (IsLead(row[i]) && IsTrail(row[i + 1])) {
      if (i == 15) {
        width = 17;
        *straddle = true;
      }
      i += 2;
    } else if (i == 0 && IsTrail(row[0]) && *straddle) {
      // The line before drew this byte as the second half of its last
      // character.
      row[0] = 0;
      *straddle = false;
      i += 1;
    } else if (IsPrintable(row[i]) || IsKana(row[i])) {
      i += 1;
    } else {
      row[i] = 0;
      i += 1;
    }
  }

  row[width] = row[width + 1] = row[width + 2] = ' ';
  return width + 3;
}

}  // namespace

void InitByteClasses(void) {
  memset(byteClasses, 0, sizeof byteClasses);
  const UINT codePage = GetACP();
  switch (codePage) {
    case 932:
      MarkRange(0x81, 0x9F, kLeadByte);
      MarkRange(0xE0, 0xFC, kLeadByte);
      MarkRange(0x40, 0x7E, kTrailByte);
      MarkRange(0x80, 0xFC, kTrailByte);
      MarkRange(0xA1, 0xDF, kKanaByte);
      return;
    case 936:
      MarkRange(0x81, 0xFE, kLeadByte);
      MarkRange(0x40, 0xFE, kTrailByte);
      return;
    case 949:
      MarkRange(0x81, 0xFE, kLeadByte);
      MarkRange(0x41, 0xFE, kTrailByte);
      return;
    case 950:
      MarkRange(0x81, 0xFE, kLeadByte);
      MarkRange(0x40, 0x7E, kTrailByte);
      MarkRange(0xA1, 0xFE, kTrailByte);
      return;
    case 1361:
      MarkRange(0x81, 0xD3, kLeadByte);
      MarkRange(0xD8, 0xDE, kLeadByte);
      MarkRange(0xE0, 0xF9, kLeadByte);
      MarkRange(0x31, 0x7E, kTrailByte);
      MarkRange(0x81, 0xFE, kTrailByte);
      return;
    default:
      break;
  }

  CPINFO info;
  if (!GetCPInfo(codePage, &info) || info.MaxCharSize <= 1) return;
  // Lead-byte ranges come in pairs, ended by a pair of zeros.
  for (int k = 0; k + 1 < MAX_LEADBYTES; k += 2) {
    const BYTE first = info.LeadByte[k];
    const BYTE last = info.LeadByte[k + 1];
    if (first == 0 && last == 0) break;
    MarkRange(first, last, kLeadByte);
  }
  MarkRange(0x01, 0xFE, kTrailByte);
}

int ByteClassesOf(BYTE value) { return byteClasses[value]; }

void DrawDump(HDC dc) {
  bool straddle = false;
  const int64_t viewLine = (int64_t)viewerState.topLine - viewerState.spanStart;
  char text[kRowTextBytes];

  for (int r = 0; r < kDumpRows; ++r) {
    const int y = kRowTop + kRowHeight * r;
    const int64_t base = (viewLine + r) * kLineBytes;

    // The absolute file offset of the row, as an unsigned 32-bit value.
    const uint32_t address = ((uint32_t)viewerState.topLine + (uint32_t)r) * kLineBytes;
    snprintf(text, sizeof text, "%08x", (unsigned)address);
    TextOutA(dc, 0, y, text, 8);

    for (int i = 0; i < kLineBytes; ++i) {
      const BYTE m = SpanByte(viewerState.mainBuffer, base + i);
      const BYTE c = SpanByte(viewerState.compareBuffer, base + i);
      if (m != c) SetTextColor(dc, kDifferenceColor);
      snprintf(text, sizeof text, "%02x", (unsigned)m);
      TextOutA(dc, kHexLeft + kHexCellWidth * i, y, text, 2);
      if (m != c) SetTextColor(dc, kBlack);
    }

    const int count = BuildRowText(base, &straddle, text);
    TextOutA(dc, kTextLeft, y, text, count);
  }
}
