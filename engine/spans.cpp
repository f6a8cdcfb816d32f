#include "spans.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "texts.h"

void FileNameFromPath(const char* path, char name[kTextBytes]) {
  size_t length = strnlen(path, kTextBytes - 1);
  if (path[0] == '"') {
    // Drop the opening quote and the last byte, whatever that is.
    size_t inner = length >= 2 ? length - 2 : 0;
    memcpy(name, path + 1, inner);
    name[inner] = '\0';
  } else {
    memcpy(name, path, length);
    name[length] = '\0';
  }
}

int LoadSpan(const char* path, int32_t line, BYTE* buffer, int32_t* counter) {
  char name[kTextBytes];
  FileNameFromPath(path, name);

  FILE* file = fopen(name, "rb");
  if (file == NULL) return -1;

  *counter = 0;
  const int64_t start = (int64_t)line * kLineBytes;
  if (start < kMaxFileOffset) {
    fseek(file, (long)start, SEEK_SET);
    for (;;) {
      size_t got = fread(buffer + *counter, 1, kLineBytes, file);
      *counter += (int32_t)got;
      if (feof(file) || ferror(file) || *counter > kSpanLimit) break;
      if (start + *counter >= kMaxFileOffset) break;
    }
  }

  fclose(file);
  return 0;
}

void QueryMainFileSize(void) {
  char name[kTextBytes];
  FileNameFromPath(viewerState.mainPath, name);
#ifdef _WIN32
  struct _stati64 info;
  if (_stati64(name, &info) != 0) return;
#else
  struct stat info;
  if (stat(name, &info) != 0) return;
#endif
  const int64_t size = info.st_size;
  viewerState.fileSize = size >= kMaxFileOffset ? (int32_t)(kMaxFileOffset - 1) : (int32_t)size;
}

void ReloadSpans(int32_t line) {
  if (LoadSpan(viewerState.mainPath, line, viewerState.mainBuffer,
               &viewerState.spanBytes) == -1) {
    MessageBoxA(viewerState.mainWindow, kMainFileMissingText, NULL, MB_OK);
  }

  int32_t compareBytes = 0;
  if (LoadSpan(viewerState.comparePath, line, viewerState.compareBuffer,
               &compareBytes) == -1) {
    MessageBoxA(viewerState.mainWindow, kCompareFileMissingText, NULL, MB_OK);
  }
}
