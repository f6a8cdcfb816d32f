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

// The stream's buffer: 32 KiB, so that a span takes about 5 reads of the file
// where the runtime's own 4 KiB buffer takes 33. A larger one saves almost
// nothing more and would stay resident. Only one file is open at a time,
// so one static buffer serves every load.
static char streamBuffer[32768];

// One pass of the read loop: up to one line from the stream. Only the GUI
// thread ever reads, so where the runtime offers the read without the
// stream's lock, that form is used.
static size_t ReadPass(BYTE* to, FILE* file) {
#ifdef __GLIBC__
  return fread_unlocked(to, 1, kLineBytes, file);
#else
  return fread(to, 1, kLineBytes, file);
#endif
}

// The stream's end-of-file or error state, read the same way.
static bool StreamEnded(FILE* file) {
#ifdef __GLIBC__
  return feof_unlocked(file) || ferror_unlocked(file);
#else
  return feof(file) || ferror(file);
#endif
}

int LoadSpan(const char* path, int32_t line, BYTE* buffer, int32_t* counter) {
  char name[kTextBytes];
  FileNameFromPath(path, name);

  FILE* file = fopen(name, "rb");
  if (file == NULL) return -1;
  setvbuf(file, streamBuffer, _IOFBF, sizeof streamBuffer);

  *counter = 0;
  const int64_t start = (int64_t)line * kLineBytes;
  if (start < kMaxFileOffset) {
    fseek(file, (long)start, SEEK_SET);
    for (;;) {
      size_t got = ReadPass(buffer + *counter, file);
      *counter += (int32_t)got;
      if (StreamEnded(file) || *counter > kSpanLimit) break;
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
