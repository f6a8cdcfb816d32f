// The engine's peak resident set on one file, for comparing a small file
// with a large one. It loads the spans from line 0 as start-up does, then
// walks the view the way the Wine benchmark drives the real window: thumb
// releases across the file, keys, and a full page of steps at each place,
// and prints getrusage's ru_maxrss in KiB.
//
//   engine_peak_rss FILE
#include <stdio.h>
#include <sys/resource.h>

#include "../../engine/dump_renderer.h"
#include "../../engine/navigation.h"
#include "../../engine/spans.h"
#include "../../engine/viewer_state.h"
#include "../../host/host_platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  host::SetCodePage(932);
  host::SetRecording(false);
  InitByteClasses();

  ViewerState& vs = viewerState;
  snprintf(vs.mainPath, sizeof vs.mainPath, "%s", argv[1]);
  snprintf(vs.comparePath, sizeof vs.comparePath, "%s", argv[1]);
  vs.keptDC = reinterpret_cast<HDC>(uintptr_t{0xD0C});
  QueryMainFileSize();
  ReloadSpans(0);
  DrawDump(vs.keptDC);

  static const int positions[] = {100, 50, 99, 1, 75, 25, 100, 0};
  for (int position : positions) {
    ScrollView(WM_VSCROLL, (WPARAM)((position << 16) | SB_THUMBPOSITION));
    for (int i = 0; i < 40; ++i) ScrollView(WM_KEYDOWN, VK_DOWN);
    ScrollView(WM_KEYDOWN, VK_NEXT);
    ScrollView(WM_KEYDOWN, VK_PRIOR);
  }

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return host::messageBoxes.empty() ? 0 : 1;
}
