// Standard output and standard error as the program writes them: whole
// lines of UTF-8, to a terminal (on Windows through the console's own
// UTF-16 calls, so that names show as they are) or to a pipe or file as
// bytes. A failed write is remembered and told at the end.
#pragma once

#include <cstddef>
#include <string>

namespace dumpdiff {

enum class Channel { out, err };

// The end of every line the program writes: "\r\n" on Windows.
extern const char kLineEnd[];

// Sets up both channels (on Windows: binary mode for pipes and files, so
// that lines keep the ends written here). Call once, first.
void SetUpChannels();

bool IsTerminal(Channel channel);

// Standard output and standard error are the same terminal: what one
// draws in place, the other must clear before it writes.
bool ShareTerminal();

// Makes standard output take colour escape sequences where it can (a
// Windows console must be told to); false when it cannot.
bool EnableColour();

// Writes whole lines (the text ends at a line end, or is a progress line
// without one). False once any write on the channel failed.
bool WriteText(Channel channel, const char* text, std::size_t length);
inline bool WriteText(Channel channel, const std::string& text) {
  return WriteText(channel, text.data(), text.size());
}

// Pushes out what the system still buffers; the reason of the first failed
// write or flush, or empty when everything reached its place.
std::string FinishChannel(Channel channel);

}  // namespace dumpdiff
