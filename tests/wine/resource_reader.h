// Reads a dialog template resource, in either the plain (DLGTEMPLATE) or
// the extended (DLGTEMPLATEEX) form, into plain fields, so that tests can
// compare what the executable holds with what the dialog must be.
// Header-only: the Wine test program is built from the *_test.cpp files
// and the driver's sources alone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace resources {

// A field that a template stores as nothing, as a 16-bit ordinal, or as a
// UTF-16 string (menu, window class, control class, control text).
struct NameOrOrdinal {
  enum Kind { kNone, kOrdinal, kName };
  Kind kind = kNone;
  WORD ordinal = 0;
  std::wstring name;
};

struct DialogControl {
  DWORD helpId = 0;  // extended form only
  DWORD style = 0;
  DWORD extendedStyle = 0;
  short x = 0, y = 0, width = 0, height = 0;
  // The plain form stores 16 bits, read here sign-extended, so that -1
  // compares as -1 in both forms.
  long id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal text;
  WORD creationDataBytes = 0;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;  // extended form only
  DWORD style = 0;
  DWORD extendedStyle = 0;
  short x = 0, y = 0, width = 0, height = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::wstring caption;
  bool hasFont = false;  // DS_SETFONT (or DS_SHELLFONT) is in the style
  WORD pointSize = 0;
  WORD weight = 0;     // extended form only
  BYTE italic = 0;     // extended form only
  BYTE charset = 0;    // extended form only
  std::wstring face;
  std::vector<DialogControl> controls;
};

// The predefined control classes by ordinal, as templates store them.
constexpr WORD kButtonClass = 0x80;
constexpr WORD kEditClass = 0x81;
constexpr WORD kStaticClass = 0x82;


namespace reader_detail {

// A cursor over the resource bytes that refuses to read past their end;
// the first failure is kept and every later read is a no-op.
struct Reader {
  const unsigned char* begin;
  size_t size;
  size_t at;
  std::string error;

  bool Need(size_t bytes, const char* what) {
    if (!error.empty()) return false;
    if (size - at < bytes) {
      error = std::string("template ends inside ") + what + " at byte " + std::to_string(at);
      return false;
    }
    return true;
  }
  WORD Word(const char* what) {
    if (!Need(2, what)) return 0;
    WORD value = static_cast<WORD>(begin[at] | begin[at + 1] << 8);
    at += 2;
    return value;
  }
  DWORD Dword(const char* what) {
    const DWORD low = Word(what);
    const DWORD high = Word(what);
    return low | high << 16;
  }
  short Short(const char* what) { return static_cast<short>(Word(what)); }
  BYTE Byte(const char* what) {
    if (!Need(1, what)) return 0;
    return begin[at++];
  }
  std::wstring String(const char* what) {
    std::wstring text;
    for (;;) {
      const WORD unit = Word(what);
      if (!error.empty() || unit == 0) return text;
      text.push_back(static_cast<wchar_t>(unit));
    }
  }
  NameOrOrdinal NameOrOrd(const char* what) {
    NameOrOrdinal field;
    const WORD first = Word(what);
    if (first == 0x0000) return field;
    if (first == 0xFFFF) {
      field.kind = NameOrOrdinal::kOrdinal;
      field.ordinal = Word(what);
      return field;
    }
    field.kind = NameOrOrdinal::kName;
    field.name.push_back(static_cast<wchar_t>(first));
    field.name += String(what);
    return field;
  }
  void Skip(size_t bytes, const char* what) {
    if (Need(bytes, what)) at += bytes;
  }
  // Every control starts on a 32-bit boundary of the resource.
  void AlignToDword() {
    const size_t aligned = (at + 3) & ~static_cast<size_t>(3);
    at = aligned <= size ? aligned : size;
  }
};

inline void ReadHeader(Reader& in, DialogTemplate* dialog, WORD* controlCount) {
  if (dialog->extended) {
    in.Word("dlgVer");
    in.Word("signature");
    dialog->helpId = in.Dword("helpID");
    dialog->extendedStyle = in.Dword("exStyle");
    dialog->style = in.Dword("style");
  } else {
    dialog->style = in.Dword("style");
    dialog->extendedStyle = in.Dword("dwExtendedStyle");
  }
  *controlCount = in.Word("cdit");
  dialog->x = in.Short("x");
  dialog->y = in.Short("y");
  dialog->width = in.Short("cx");
  dialog->height = in.Short("cy");
  dialog->menu = in.NameOrOrd("menu");
  dialog->windowClass = in.NameOrOrd("windowClass");
  dialog->caption = in.String("title");
  dialog->hasFont = (dialog->style & (DS_SETFONT | DS_SHELLFONT)) != 0;
  if (!dialog->hasFont) return;
  dialog->pointSize = in.Word("pointsize");
  if (dialog->extended) {
    dialog->weight = in.Word("weight");
    dialog->italic = in.Byte("italic");
    dialog->charset = in.Byte("charset");
  }
  dialog->face = in.String("typeface");
}

inline DialogControl ReadControl(Reader& in, bool extended) {
  DialogControl control;
  in.AlignToDword();
  if (extended) {
    control.helpId = in.Dword("control helpID");
    control.extendedStyle = in.Dword("control exStyle");
    control.style = in.Dword("control style");
  } else {
    control.style = in.Dword("control style");
    control.extendedStyle = in.Dword("control dwExtendedStyle");
  }
  control.x = in.Short("control x");
  control.y = in.Short("control y");
  control.width = in.Short("control cx");
  control.height = in.Short("control cy");
  control.id = extended ? static_cast<long>(static_cast<int32_t>(in.Dword("control id")))
                        : static_cast<long>(in.Short("control id"));
  control.windowClass = in.NameOrOrd("control windowClass");
  control.text = in.NameOrOrd("control title");
  control.creationDataBytes = in.Word("control creation data size");
  // The extended form counts the bytes that follow the count; the plain
  // form counts its own size word as well.
  if (extended) {
    in.Skip(control.creationDataBytes, "control creation data");
  } else if (control.creationDataBytes >= 2) {
    in.Skip(control.creationDataBytes - 2u, "control creation data");
  }
  return control;
}

}  // namespace reader_detail

// Parses `size` bytes of a dialog resource. Returns false, with a reason in
// `error`, when the bytes run out before the template ends.
inline bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* dialog,
                         std::string* error) {
  *dialog = DialogTemplate();
  using namespace reader_detail;
  Reader in{static_cast<const unsigned char*>(data), size, 0, std::string()};
  if (size >= 4) {
    const WORD version = static_cast<WORD>(in.begin[0] | in.begin[1] << 8);
    const WORD signature = static_cast<WORD>(in.begin[2] | in.begin[3] << 8);
    dialog->extended = version == 1 && signature == 0xFFFF;
  }
  WORD controlCount = 0;
  ReadHeader(in, dialog, &controlCount);
  for (WORD i = 0; i < controlCount && in.error.empty(); ++i) {
    dialog->controls.push_back(ReadControl(in, dialog->extended));
  }
  *error = in.error;
  return in.error.empty();
}

// The control's class as a predefined ordinal when it names one of the
// predefined classes ("Button", "EDIT", ...), else 0.
inline WORD PredefinedClassOrdinal(const NameOrOrdinal& windowClass) {
  if (windowClass.kind == NameOrOrdinal::kOrdinal) {
    return windowClass.ordinal >= 0x80 && windowClass.ordinal <= 0x85 ? windowClass.ordinal : 0;
  }
  if (windowClass.kind != NameOrOrdinal::kName) return 0;
  static const wchar_t* const kNames[] = {L"BUTTON", L"EDIT", L"STATIC",
                                          L"LISTBOX", L"SCROLLBAR", L"COMBOBOX"};
  for (WORD i = 0; i < 6; ++i) {
    if (_wcsicmp(windowClass.name.c_str(), kNames[i]) == 0) return static_cast<WORD>(0x80 + i);
  }
  return 0;
}

}  // namespace resources
