/*
 * Writes text as UTF-16 to a console, or as bytes through stdio to a pipe or file. SetUpChannels()
 * finds out which applies to each channel and keeps it in `channels`, where the other functions
 * look it up, so it has to run first. A channel's first failure is kept there too, and stops its
 * later writes.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/console.h"
#include "source/wide_text.h"

namespace dumpdiff {
namespace {

struct ChannelState {
  bool console = false;
  // As found at setup; EnableColour() adds its flag to it.
  DWORD mode = 0;
  std::string failure;
};
ChannelState channels[2];

ChannelState& StateOf(Channel channel) { return channels[channel == Channel::out ? 0 : 1]; }
std::FILE* StreamOf(Channel channel) { return channel == Channel::out ? stdout : stderr; }
HANDLE HandleOf(Channel channel) {
  return GetStdHandle(channel == Channel::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

const char kLineEnd[] = "\r\n";

void SetUpChannels() {
  for (Channel channel : {Channel::out, Channel::err}) {
    ChannelState& state = StateOf(channel);
    HANDLE handle = HandleOf(channel);
    // GetConsoleMode fails for pipes and files, which makes it the test for a console.
    state.console = handle != INVALID_HANDLE_VALUE && handle != nullptr &&
                    GetConsoleMode(handle, &state.mode);
    // In text mode the "\n" of kLineEnd would become "\r\n" again, giving "\r\r\n".
    _setmode(_fileno(StreamOf(channel)), _O_BINARY);
  }
  std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

bool IsTerminal(Channel channel) { return StateOf(channel).console; }

// A process has at most one console, so two console channels share it.
bool ShareTerminal() { return IsTerminal(Channel::out) && IsTerminal(Channel::err); }

bool EnableColour() {
  ChannelState& state = StateOf(Channel::out);
  if (!state.console) return false;
  return SetConsoleMode(HandleOf(Channel::out), state.mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool WriteText(Channel channel, const char* text, std::size_t length) {
  ChannelState& state = StateOf(channel);
  if (!state.failure.empty()) return false;
  if (length == 0) return true;
  if (state.console) {
    const std::wstring wide = WideFromUtf8(std::string(text, length));
    std::size_t done = 0;
    while (done < wide.size()) {
      const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
      DWORD written = 0;
      // Nothing written counts as a failure, or the loop would not end.
      if (!WriteConsoleW(HandleOf(channel), wide.data() + done, part, &written, nullptr) ||
          written == 0) {
        state.failure = SystemMessage(GetLastError());
        return false;
      }
      // A call may take less than `part`; the next one goes on from there.
      done += written;
    }
    return true;
  }
  std::FILE* stream = StreamOf(channel);
  if (std::fwrite(text, 1, length, stream) != length || std::ferror(stream)) {
    state.failure = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (channel == Channel::err) std::fflush(stream);
  return true;
}

std::string FinishChannel(Channel channel) {
  ChannelState& state = StateOf(channel);
  // Console writes bypass stdio, so there is nothing to flush.
  if (state.console) return state.failure;
  std::FILE* stream = StreamOf(channel);
  errno = 0;
  if (state.failure.empty() && (std::fflush(stream) != 0 || std::ferror(stream))) {
    state.failure = std::strerror(errno != 0 ? errno : EIO);
  }
  return state.failure;
}

}  // namespace dumpdiff
