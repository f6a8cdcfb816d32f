// Windows text at the edges of the program: names and messages travel as
// UTF-8 inside it and as UTF-16 to and from the system.
#pragma once

#include <windows.h>

#include <string>

namespace dumpdiff {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, std::size_t length);
std::string Utf8FromWide(const std::wstring& text);

// The system's own words for an error code, in UTF-8, without the line
// end; the code in hexadecimal when the system has no text for it.
std::string SystemMessage(DWORD error);

}  // namespace dumpdiff
