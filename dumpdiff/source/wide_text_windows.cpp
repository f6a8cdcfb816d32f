/*
 * Converts between UTF-8 and UTF-16 by asking the system twice, once for the size and once to fill
 * a string of that size. SystemMessage sends the system's text through the same conversion and
 * then trims it.
 */
#include "source/wide_text.h"

namespace dumpdiff {

std::wstring WideFromUtf8(const std::string& text) {
  // The system call treats a length of 0 as an error, so empty text never reaches it.
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  // A failed size query ends as an empty string.
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  }
  return wide;
}

std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], size, nullptr,
                        nullptr);
  }
  return narrow;
}

std::string Utf8FromWide(const std::wstring& text) {
  return Utf8FromWide(text.data(), text.size());
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // ALLOCATE_BUFFER makes the system store a pointer to its own buffer in text, hence the cast
  // address here and the LocalFree below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message = Utf8FromWide(text, length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) {
    static const char digits[] = "0123456789abcdef";
    message = "error 0x";
    // Eight digits, highest four bits first: 5 gives 0x00000005.
    for (int shift = 28; shift >= 0; shift -= 4) message += digits[(error >> shift) & 0xf];
  }
  return message;
}

}  // namespace dumpdiff
