/*
 * Writes to the standard streams through stdio and remembers the reason of each channel's first
 * failure in `failures`. After one, WriteText() refuses that channel, and FinishChannel() returns
 * the reason, so a caller may ignore single results and ask once at the end. SetUpChannels() must
 * come before any output, as setvbuf requires.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/console.h"

namespace dumpdiff {
namespace {

std::string failures[2];

std::FILE* StreamOf(Channel channel) { return channel == Channel::out ? stdout : stderr; }
int DescriptorOf(Channel channel) {
  return channel == Channel::out ? STDOUT_FILENO : STDERR_FILENO;
}
std::string& FailureOf(Channel channel) { return failures[channel == Channel::out ? 0 : 1]; }

}  // namespace

const char kLineEnd[] = "\n";

void SetUpChannels() {
  // The program buffers its own lines; stdio adds nothing but a copy.
  std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

bool IsTerminal(Channel channel) { return isatty(DescriptorOf(channel)) == 1; }

bool ShareTerminal() {
  if (!IsTerminal(Channel::out) || !IsTerminal(Channel::err)) return false;
  struct stat out, err;
  // When the devices cannot be compared, they are taken to be the same, so that a progress line
  // still gets cleared. Otherwise st_rdev tells the terminals apart.
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  return out.st_rdev == err.st_rdev;
}

bool EnableColour() { return true; }

bool WriteText(Channel channel, const char* text, std::size_t length) {
  std::string& failure = FailureOf(channel);
  if (!failure.empty()) return false;
  if (length == 0) return true;
  std::FILE* stream = StreamOf(channel);
  if (std::fwrite(text, 1, length, stream) != length || std::ferror(stream)) {
    failure = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  // Standard error carries messages and the progress line: each is seen
  // at once.
  if (channel == Channel::err) std::fflush(stream);
  return true;
}

std::string FinishChannel(Channel channel) {
  std::string& failure = FailureOf(channel);
  std::FILE* stream = StreamOf(channel);
  // Cleared so that an old error is not given as the reason for this flush.
  errno = 0;
  if (failure.empty() && (std::fflush(stream) != 0 || std::ferror(stream))) {
    failure = std::strerror(errno != 0 ? errno : EIO);
  }
  return failure;
}

}  // namespace dumpdiff
