// Fuzzes navigation. The input makes a main file (sparse where large, up
// to just over 2 GiB) and a comparison file in a directory of this
// process, then runs a sequence of steps: keys, scroll-bar codes, accepted
// jumps, and changes of the main file's length between steps, which the
// viewer does not notice (its size is queried once, at the start). After
// every step the view must stay inside the spans and every row must have
// been drawn whole.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "../../engine/dump_renderer.h"
#include "../../engine/navigation.h"
#include "../../engine/spans.h"
#include "../../engine/viewer_state.h"
#include "../../host/host_platform.h"
#include "fuzz_checks.h"

namespace {

ViewerState& vs = viewerState;

enum {
  kMaxViewDistance = 8166,  // the largest topLine - spanStart that navigation makes
  kMaxScrollCalls = 600,    // per input, so that an input stays quick
  kMaxReloadingSteps = 24,  // jumps, thumbs and file changes per input
  kMaxSteps = 96,
};

const int64_t kTwoGiB = INT64_C(2147483648);

std::string directory;
std::string mainFile;
std::string compareFile;

void RemoveFiles() {
  unlink(mainFile.c_str());
  unlink(compareFile.c_str());
  rmdir(directory.c_str());
}

void CopyPath(char* field, const std::string& path) {
  snprintf(field, kTextBytes, "%s", path.c_str());
}

// A file length: small, around a span, around the largest sizes, or any.
int64_t ChooseSize(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return in.ConsumeIntegralInRange<int64_t>(0, 4096);
    case 1:
      return in.ConsumeIntegralInRange<int64_t>(0, 4 * kSpanMaxBytes);
    case 2:
      return kTwoGiB - 1 - in.ConsumeIntegralInRange<int64_t>(0, 2 * kSpanMaxBytes);
    case 3:
      return kTwoGiB + in.ConsumeIntegralInRange<int64_t>(0, 2 * kSpanMaxBytes);
    default:
      return in.ConsumeIntegralInRange<int64_t>(0, kTwoGiB + (1 << 20));
  }
}

// Sets the main file's length (sparse) and writes a few of the input's
// bytes into it, so that rows hold double-byte characters too.
void ShapeMainFile(FuzzedDataProvider& in) {
  const int64_t size = ChooseSize(in);
  if (Tracing()) fprintf(stderr, "main file size %lld\n", (long long)size);
  const int fd = open(mainFile.c_str(), O_WRONLY | O_CREAT, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, (off_t)size) == 0);
  if (size > 0 && in.ConsumeBool()) {
    const int64_t at = in.ConsumeIntegralInRange<int64_t>(0, size - 1);
    const std::string bytes = in.ConsumeBytesAsString(
        (size_t)std::min<int64_t>(size - at, in.ConsumeIntegralInRange<int>(1, 64)));
    FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), (off_t)at) == (ssize_t)bytes.size());
  }
  close(fd);
}

void ChooseCompareFile(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      vs.comparePath[0] = '\0';  // the prompt was cancelled: it cannot be opened
      break;
    case 1: {
      const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<int>(0, 256));
      FILE* file = fopen(compareFile.c_str(), "wb");
      FUZZ_CHECK(file != nullptr);
      fwrite(bytes.data(), 1, bytes.size(), file);
      fclose(file);
      CopyPath(vs.comparePath, compareFile);
      break;
    }
    default:
      CopyPath(vs.comparePath, mainFile);  // the file compared with itself
      break;
  }
}

void CheckView() {
  if (Tracing()) {
    fprintf(stderr, "  topLine %d spanStart %d spanBytes %d\n", vs.topLine, vs.spanStart,
            vs.spanBytes);
  }
  FUZZ_CHECK(vs.spanStart >= 0);
  FUZZ_CHECK(vs.topLine >= vs.spanStart);
  FUZZ_CHECK(vs.topLine - vs.spanStart <= kMaxViewDistance);
  FUZZ_CHECK(vs.spanBytes >= 0 && vs.spanBytes <= kSpanMaxBytes);

  const std::vector<host::TextCall>& calls = host::textCalls;
  FUZZ_CHECK(calls.size() == (size_t)kCallsPerDraw);
  char address[16];
  snprintf(address, sizeof address, "%08x", (unsigned)((uint32_t)vs.topLine * 16u));
  FUZZ_CHECK(calls[AddressCall(0)].bytes == address);
  for (int r = 0; r < 20; ++r) {
    const host::TextCall& text = calls[RowTextCall(r)];
    FUZZ_CHECK(text.x == 320 && text.dc == FuzzDC());
    FUZZ_CHECK(text.count == 19 || text.count == 20);
  }
}

void Scroll(UINT message, WPARAM wParam) {
  host::ResetRecords();
  ScrollView(message, wParam);
  CheckView();
}

const WPARAM kMoveKeys[] = {VK_UP, VK_DOWN, VK_NEXT, VK_PRIOR};
const WPARAM kOtherKeys[] = {VK_HOME, VK_END, VK_SHIFT, 0x0D, 0x41, 0xFF};
const WORD kOtherCodes[] = {SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, SB_BOTTOM,
                            SB_ENDSCROLL};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/navigation_fuzz.XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  directory = pattern;
  mainFile = directory + "/main.bin";
  compareFile = directory + "/compare.bin";
  atexit(RemoveFiles);
  host::SetCodePage(932);
  InitByteClasses();
  host::SetRecording(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  // Start-up: a clean state, the size queried once, both spans from line 0.
  memset(&vs, 0, sizeof vs);
  vs.keptDC = FuzzDC();
  vs.mainWindow = FuzzWindow();
  unlink(mainFile.c_str());
  ShapeMainFile(in);
  CopyPath(vs.mainPath, mainFile);
  ChooseCompareFile(in);
  QueryMainFileSize();
  FUZZ_CHECK(vs.fileSize >= 0);
  ReloadSpans(0);

  int scrollCalls = 0;
  int reloadingSteps = 0;
  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    if (scrollCalls >= kMaxScrollCalls) break;
    const int kind = in.ConsumeIntegralInRange<int>(0, 9);
    if (Tracing()) fprintf(stderr, "step %d: kind %d\n", step, kind);
    if (kind >= 6 && ++reloadingSteps > kMaxReloadingSteps) break;
    switch (kind) {
      case 0:
      case 1: {
        const WPARAM key = in.PickValueInArray(kMoveKeys);
        const int repeat = in.ConsumeIntegralInRange<int>(1, 512);
        for (int k = 0; k < repeat && scrollCalls < kMaxScrollCalls; ++k, ++scrollCalls) {
          Scroll(WM_KEYDOWN, key);
        }
        break;
      }
      case 2:
        Scroll(WM_KEYDOWN, in.ConsumeBool() ? in.PickValueInArray(kOtherKeys)
                                            : (WPARAM)in.ConsumeIntegral<uint32_t>());
        ++scrollCalls;
        break;
      case 3: {
        const WPARAM code = in.ConsumeBool() ? SB_LINEUP : SB_LINEDOWN;
        const int repeat = in.ConsumeIntegralInRange<int>(1, 512);
        for (int k = 0; k < repeat && scrollCalls < kMaxScrollCalls; ++k, ++scrollCalls) {
          Scroll(WM_VSCROLL, code);
        }
        break;
      }
      case 4: {
        // Any other scroll code, with whatever high word it brings.
        const WORD code = in.ConsumeBool() ? in.PickValueInArray(kOtherCodes)
                                           : in.ConsumeIntegral<uint16_t>();
        if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_THUMBPOSITION) break;
        Scroll(WM_VSCROLL, (WPARAM)code | ((WPARAM)in.ConsumeIntegral<uint16_t>() << 16));
        ++scrollCalls;
        break;
      }
      case 5:
        // Keys and codes that do nothing but the span checks and a redraw.
        Scroll(WM_KEYDOWN, VK_SHIFT);
        ++scrollCalls;
        break;
      case 6:
      case 7: {
        // The thumb released: the scroll bar's range is 0 to 100, but any
        // high word is taken.
        const uint16_t position = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 100)
                                                   : in.ConsumeIntegral<uint16_t>();
        Scroll(WM_VSCROLL, (WPARAM)SB_THUMBPOSITION | ((WPARAM)position << 16));
        ++scrollCalls;
        break;
      }
      case 8: {
        // An address that the address dialog accepted: 0 to fileSize.
        vs.jumpAddress = in.ConsumeIntegralInRange<uint32_t>(0, (uint32_t)vs.fileSize);
        vs.dialogAccepted = 1;
        host::ResetRecords();
        JumpToAddress();
        CheckView();
        break;
      }
      default:
        // The file changes its length behind the viewer's back.
        ShapeMainFile(in);
        break;
    }
  }
  return 0;
}
