// The program's menu, dialog templates and icon as the built executable
// holds them: loaded as a data file and read back field by field, texts
// compared as the code page 932 bytes that the ANSI calls hand out.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "resource_reader.h"

namespace {

using resources::DialogControl;
using resources::DialogTemplate;
using resources::NameOrOrdinal;

// MAKELANGID puts the sublanguage above bit 10: 0x11 | 1 << 10 is 0x0411, the language that the
// tests below expect as the text "0411".
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// ---------------------------------------------------------------------------
// Formatting for failure messages.

std::string Hex(unsigned long value) {
  char text[16];
  // Eight digits after the prefix, so callers that want only a 16-bit value cut it out with
  // substr(6): 0x00000411 gives "0411".
  std::snprintf(text, sizeof text, "0x%08lx", value);
  return text;
}

// Bytes as a C literal: printable ASCII as it is, everything else escaped.
std::string Escaped(const std::string& bytes) {
  std::string out = "\"";
  bool afterEscape = false;
  // Unsigned, because a byte such as 0x8f would be negative as a signed char, which the range test
  // would misjudge and isxdigit does not accept.
  for (unsigned char c : bytes) {
    // A hexadecimal digit right after an escape is escaped too, so that the
    // text reads back as the same bytes when pasted into a C literal.
    const bool plain = c >= 0x20 && c < 0x7f && c != '\\' && c != '"' &&
                       !(afterEscape && std::isxdigit(c));
    // A digit that was escaped counts as an escape itself, so a whole run of digits is escaped:
    // the bytes ca, 'a', 'b', 'g' come out as \xca\x61\x62g.
    afterEscape = !plain;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "\"";
}

// A template's UTF-16 text as the code page 932 bytes that the ANSI calls
// give the program; a character outside the code page makes a text that no
// expected value can equal.
std::string Cp932(const std::wstring& text) {
  // WideCharToMultiByte treats a source length of zero as an error, so an empty text is answered
  // before the call.
  if (text.empty()) return std::string();
  BOOL lost = FALSE;
  // The first call only measures. The source length is given explicitly, so no terminator is
  // converted or counted and the result has exactly the text's bytes.
  const int length = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &lost);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length,
                      nullptr, &lost);
  // The conversion sets `lost` when it had to put a default character in place of one that code
  // page 932 lacks. Returning those bytes could make a wrong text look like a right one.
  if (!lost) return bytes;
  std::string units = "<not in code page 932: UTF-16";
  for (wchar_t unit : text) units += " " + Hex(static_cast<unsigned long>(unit)).substr(6);
  return units + ">";
}

// The kind and the value go into one text, so a single comparison with, say, "ordinal 112" checks
// both, and a failure shows what was stored instead.
std::string Describe(const NameOrOrdinal& field) {
  switch (field.kind) {
    case NameOrOrdinal::kNone:
      return "none";
    case NameOrOrdinal::kOrdinal:
      return "ordinal " + std::to_string(field.ordinal);
    case NameOrOrdinal::kName:
      break;
  }
  return "name " + Escaped(Cp932(field.name));
}

// Naming the differing bits saves decoding two masks by hand: expected 0x50010000 against actual
// 0x50000001 reports 0x00010000 missing and 0x00000001 added. The failure is non-fatal, so the
// caller goes on to the next field.
void ExpectStyle(const std::string& where, const std::string& field, DWORD expected, DWORD actual) {
  if (expected == actual) return;
  ADD_FAILURE() << where << ": " << field << " is " << Hex(actual) << ", expected "
                << Hex(expected) << " (bits missing " << Hex(expected & ~actual)
                << ", bits added " << Hex(actual & ~expected) << ")";
}

// Taking long lets WORD, short and BYTE fields share one helper, and a BYTE prints as a number
// instead of a character.
void ExpectNumber(const std::string& where, const std::string& field, long expected, long actual) {
  if (expected == actual) return;
  ADD_FAILURE() << where << ": " << field << " is " << actual << ", expected " << expected;
}

// Both texts are printed escaped, so the message stays readable whatever code page the console
// uses.
void ExpectText(const std::string& where, const std::string& field, const std::string& expected,
                const std::string& actual) {
  if (expected == actual) return;
  ADD_FAILURE() << where << ": " << field << " is " << Escaped(actual) << ", expected "
                << Escaped(expected);
}

// ---------------------------------------------------------------------------
// The executable under test, loaded as data only.

// The program's path from the driver's --viewer=PATH argument, as Wine's
// Windows path. Read here from the runtime's copy of the arguments; the
// GoogleTest flag parsing may have shifted its own flags out of that array,
// leaving null entries at its end.
std::string ViewerPathFromArguments() {
  static const char kFlag[] = "--viewer=";
  for (int i = 1; i < __argc && __argv[i] != nullptr; ++i) {
    // sizeof counts the literal's terminator, hence the - 1: nine characters are compared here and
    // skipped below.
    if (std::strncmp(__argv[i], kFlag, sizeof kFlag - 1) != 0) continue;
    std::string path = __argv[i] + sizeof kFlag - 1;
    if (!path.empty() && path[0] == '/') {
      // Wine maps drive Z: to the Unix root by default, so /tmp/a.exe becomes Z:\tmp\a.exe. A path
      // that does not start with a slash is passed on unchanged.
      path = "Z:" + path;
      for (char& c : path) {
        if (c == '/') c = '\\';
      }
    }
    // The first matching argument decides. An empty value gives the same empty result as no
    // argument, and SetUp reports both.
    return path;
  }
  return std::string();
}

// A view into the loaded module, not a copy: it owns nothing and must not be used after
// TearDownTestSuite has released the module. Null data means the resource was not found or not
// loaded.
struct ResourceBytes {
  const unsigned char* data = nullptr;
  DWORD size = 0;
};

// Loads the executable once for a test suite and keeps it in static members for that suite's
// tests. ResourcesDialog inherits the set-up and tear-down, so its suite loads the module again
// for itself.
class Resources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = ViewerPathFromArguments();
    if (path_.empty()) return;
    // As a data file the module is mapped without running any of its code, which is enough for the
    // resource calls.
    module_ = LoadLibraryExA(path_.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    // Saved at once, before another call can overwrite it. The value means something only when
    // module_ is NULL, and SetUp prints it only then.
    loadError_ = GetLastError();
  }
  static void TearDownTestSuite() {
    if (module_ != NULL) FreeLibrary(module_);
    // Cleared so that a later suite that shares these statics cannot pick up the released handle.
    module_ = NULL;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use module_
    // without checking it.
    ASSERT_FALSE(path_.empty()) << "no --viewer=PATH argument names the program";
    ASSERT_NE(module_, (HMODULE)NULL)
        << "LoadLibraryExA(" << path_ << ", LOAD_LIBRARY_AS_DATAFILE) failed, error "
        << loadError_;
  }

  // The resource in Japanese; empty when there is none in that language.
  static ResourceBytes Find(LPCSTR type, WORD id) {
    ResourceBytes bytes;
    HRSRC found = FindResourceExA(module_, type, MAKEINTRESOURCEA(id), kJapanese);
    if (found == NULL) return bytes;
    HGLOBAL loaded = LoadResource(module_, found);
    if (loaded == NULL) return bytes;
    // LockResource only yields a pointer into the mapped module; there is nothing to unlock or
    // free afterwards.
    bytes.data = static_cast<const unsigned char*>(LockResource(loaded));
    bytes.size = SizeofResource(module_, found);
    return bytes;
  }

  static std::string path_;
  static HMODULE module_;
  static DWORD loadError_;
};

std::string Resources::path_;
HMODULE Resources::module_ = NULL;
DWORD Resources::loadError_ = 0;

// ---------------------------------------------------------------------------
// Languages.

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  // The enumeration passes its last argument through untouched; here it is the address of the
  // caller's vector, which outlives the call because the callback runs before
  // EnumResourceLanguagesA returns.
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  // FALSE would end the enumeration after the first language and hide an unwanted second one.
  return TRUE;
}

std::string LanguagesText(const std::vector<WORD>& languages) {
  std::string text;
  // Two languages read as "0411, 0409", so one string comparison finds a missing language as well
  // as an extra one.
  for (WORD language : languages) text += (text.empty() ? "" : ", ") + Hex(language).substr(6);
  return text.empty() ? "none" : text;
}

// `type` is one of the RT_ constants, an integer dressed up as a pointer, and must not be printed
// or read as text. `name` serves the failure messages only; the lookup goes by type and id.
struct ResourceName {
  const char* name;
  LPCSTR type;
  WORD id;
};

const ResourceName kResources[] = {
    {"IDR_MAINMENU", RT_MENU, 106},     {"IDD_ABOUT", RT_DIALOG, 108},
    {"IDI_APP", RT_GROUP_ICON, 112},    {"IDD_JUMP", RT_DIALOG, 116},
    {"IDD_COMPARE", RT_DIALOG, 117},
};

TEST_F(Resources, EachResourceExistsInJapaneseAndNoOtherLanguage) {
  for (const ResourceName& resource : kResources) {
    std::vector<WORD> languages;
    // When the resource does not exist the callback is not called, the vector stays empty and the
    // comparison below shows "none".
    EnumResourceLanguagesA(module_, resource.type, MAKEINTRESOURCEA(resource.id),
                           CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ("0411", LanguagesText(languages)) << resource.name << ": languages";
    EXPECT_NE(Find(resource.type, resource.id).data, nullptr)
        << resource.name << ": FindResourceExA in Japanese";
  }
}

// ---------------------------------------------------------------------------
// Dialog templates.

enum class TextRule {
  kExact,               // the text is `text`
  kOrdinal,             // the text is the resource ordinal `ordinal`
  kTwoNonEmptyLines,    // free wording: two non-empty lines, some double-byte
};

// `rule` decides which fields count: `text` must be non-null for kExact, `ordinal` is read for
// kOrdinal alone, and the table puts nullptr or 0 where a field is not used.
struct ExpectedControl {
  const char* name;
  WORD windowClass;
  long id;
  TextRule rule;
  const char* text;
  WORD ordinal;
  DWORD style;
  DWORD extendedStyle;
  short x, y, width, height;
};

// `controls` must list the controls in the order of the template, because they are matched by
// index. The last three font fields are not compared for a plain template, so their zeros there
// assert nothing.
struct ExpectedDialog {
  const char* name;
  WORD id;
  bool extended;
  DWORD style;
  DWORD extendedStyle;
  short x, y, width, height;
  const char* caption;
  WORD pointSize;
  const char* face;
  WORD weight;   // extended form only
  BYTE italic;   // extended form only
  BYTE charset;  // extended form only
  std::vector<ExpectedControl> controls;
};

// GoogleTest names a failing case's parameter with this.
void PrintTo(const ExpectedDialog& dialog, std::ostream* out) { *out << dialog.name; }

using resources::kButtonClass;
using resources::kEditClass;
using resources::kStaticClass;

// DS_SETFONT matters beyond its own bit: it tells the reader that a font follows the caption, and
// the layout test requires one.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButtonStyle = WS_TABSTOP | WS_VISIBLE | WS_CHILD;
// ES_LEFT here and SS_LEFT below are zero; they state the alignment but add no bit to the mask.
constexpr DWORD kEditStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE | WS_CHILD;
constexpr DWORD kLabelStyle = SS_LEFT | WS_GROUP | WS_VISIBLE | WS_CHILD;

// ＭＳ Ｐゴシック
#define kDialogFace "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"
// ｷｬﾝｾﾙ
#define kCancelText "\xb7\xac\xdd\xbe\xd9"
// アドレス
#define kAddressText "\x83\x41\x83\x68\x83\x8c\x83\x58"

// Captions and texts are code page 932 bytes, as Cp932 returns them. Ids cannot identify a control
// here: both static controls of IDD_ABOUT have -1, and its OK button carries IDCANCEL.
const ExpectedDialog kDialogs[] = {
    {"IDD_COMPARE", 117, false, kDialogStyle, 0, 0, 0, 187, 93,
     "\xc0\xde\xb2\xb1\xdb\xb8\xde",  // ﾀﾞｲｱﾛｸﾞ
     9, kDialogFace, 0, 0, 0,
     {
         {"OK button", kButtonClass, IDOK, TextRule::kExact, "OK", 0,
          BS_DEFPUSHBUTTON | kButtonStyle, 0, 130, 7, 50, 14},
         {"Cancel button", kButtonClass, IDCANCEL, TextRule::kExact, kCancelText, 0,
          BS_PUSHBUTTON | kButtonStyle, 0, 130, 24, 50, 14},
         {"edit box", kEditClass, 1012, TextRule::kExact, "", 0, kEditStyle, 0, 22, 45, 100, 13},
     }},
    {"IDD_JUMP", 116, true, kDialogStyle, 0, 0, 0, 187, 91, kAddressText, 9, kDialogFace, 0, 0, 1,
     {
         {"OK button", kButtonClass, IDOK, TextRule::kExact, "OK &", 0,
          BS_DEFPUSHBUTTON | kButtonStyle, WS_EX_DLGMODALFRAME, 130, 53, 50, 17},
         {"Cancel button", kButtonClass, IDCANCEL, TextRule::kExact, kCancelText, 0,
          BS_PUSHBUTTON | kButtonStyle, 0, 130, 72, 50, 12},
         {"edit box", kEditClass, 1012, TextRule::kExact, "", 0, kEditStyle, 0, 30, 37, 87, 12},
         {"label", kStaticClass, -1, TextRule::kExact, kAddressText, 0, kLabelStyle, 0, 17, 17,
          46, 12},
     }},
    {"IDD_ABOUT", 108, false, kDialogStyle | WS_VISIBLE, 0, 10, 10, 171, 83,
     "\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1",  // ﾊﾞｰｼﾞｮﾝ情報
     9, kDialogFace, 0, 0, 0,
     {
         {"OK button", kButtonClass, IDCANCEL, TextRule::kExact, "OK", 0,
          BS_DEFPUSHBUTTON | kButtonStyle, 0, 114, 65, 50, 12},
         {"text", kStaticClass, -1, TextRule::kTwoNonEmptyLines, nullptr, 0, kLabelStyle, 0, 37,
          34, 107, 18},
         {"icon", kStaticClass, -1, TextRule::kOrdinal, nullptr, 112,
          SS_ICON | WS_VISIBLE | WS_CHILD, 0, 7, 14, 20, 20},
     }},
};

void ExpectControlText(const std::string& where, const ExpectedControl& expected,
                       const NameOrOrdinal& text) {
  switch (expected.rule) {
    case TextRule::kExact:
      // An empty text may be stored as nothing or as an empty string.
      EXPECT_NE(text.kind, NameOrOrdinal::kOrdinal) << where << ": text is " << Describe(text);
      // A field stored as an ordinal has an empty name too, so without the check of its kind above
      // it would pass where the expected text is empty.
      ExpectText(where, "text", expected.text, Cp932(text.name));
      return;
    case TextRule::kOrdinal:
      EXPECT_EQ("ordinal " + std::to_string(expected.ordinal), Describe(text))
          << where << ": text";
      return;
    case TextRule::kTwoNonEmptyLines: {
      // The assertions in this case leave only this function; ExpectControl then carries on with
      // the control's other fields.
      ASSERT_EQ(text.kind, NameOrOrdinal::kName) << where << ": text is " << Describe(text);
      const std::string bytes = Cp932(text.name);
      // Searching bytes is sound here, since the second byte of a code page 932 character is 0x40
      // or higher and cannot be mistaken for a line feed.
      const size_t feed = bytes.find('\n');
      ASSERT_TRUE(feed != std::string::npos) << where << ": no line feed in " << Escaped(bytes);
      // With the feed as the last byte the search starts at the end and finds nothing, so that
      // case is left to the check for an empty second line.
      EXPECT_TRUE(bytes.find('\n', feed + 1) == std::string::npos)
          << where << ": more than two lines in " << Escaped(bytes);
      EXPECT_TRUE(bytes.find('\r') == std::string::npos)
          << where << ": carriage return in " << Escaped(bytes);
      EXPECT_TRUE(feed > 0) << where << ": empty first line in " << Escaped(bytes);
      // For "ab\ncd" the feed is at 2 and the size 5 exceeds 3; for "ab\n" the size is 3 and the
      // check fails.
      EXPECT_TRUE(bytes.size() > feed + 1) << where << ": empty second line in " << Escaped(bytes);
      bool doubleByte = false;
      // The bound demands a byte after the lead byte. Trail bytes are not skipped, which does no
      // harm: one that looks like a lead byte comes after a real lead byte that has already set
      // the flag. Half-width katakana are single bytes and do not count.
      for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (IsDBCSLeadByteEx(932, static_cast<BYTE>(bytes[i]))) doubleByte = true;
      }
      EXPECT_TRUE(doubleByte) << where << ": no Japanese double-byte character in "
                              << Escaped(bytes);
      return;
    }
  }
}

void ExpectControl(const std::string& dialogName, bool extended, size_t index,
                   const ExpectedControl& expected, const DialogControl& actual) {
  // Gives, for example, "IDD_JUMP control 3 (label)", the prefix of each message about this
  // control.
  const std::string where = dialogName + " control " + std::to_string(index) + " (" +
                            expected.name + ")";
  // Ordinal 0x80 and the name "Button" both compare as 128. A class that is not predefined becomes
  // 0, so the message adds the form in which it was stored.
  ExpectNumber(where, "class (stored as " + Describe(actual.windowClass) + ")",
               expected.windowClass, resources::PredefinedClassOrdinal(actual.windowClass));
  ExpectNumber(where, "id", expected.id, actual.id);
  ExpectControlText(where, expected, actual.text);
  ExpectStyle(where, "style", expected.style, actual.style);
  ExpectStyle(where, "extended style", expected.extendedStyle, actual.extendedStyle);
  // The plain form has no help id field; the reader leaves 0 there, and comparing it would prove
  // nothing.
  if (extended) ExpectNumber(where, "help id", 0, static_cast<long>(actual.helpId));
  ExpectNumber(where, "x", expected.x, actual.x);
  ExpectNumber(where, "y", expected.y, actual.y);
  ExpectNumber(where, "width", expected.width, actual.width);
  ExpectNumber(where, "height", expected.height, actual.height);
  ExpectNumber(where, "creation data bytes", 0, actual.creationDataBytes);
}

// Runs one test for each row of kDialogs, with the module handle and Find taken from the fixture
// above.
class ResourcesDialog : public Resources,
                        public testing::WithParamInterface<ExpectedDialog> {};

TEST_P(ResourcesDialog, TemplateMatchesItsLayout) {
  const ExpectedDialog& expected = GetParam();
  const std::string where = expected.name;
  const ResourceBytes bytes = Find(RT_DIALOG, expected.id);
  // Fatal for this dialog only: the other rows are separate tests and still run.
  ASSERT_NE(bytes.data, nullptr) << where << ": no dialog " << expected.id << " in Japanese";

  DialogTemplate actual;
  std::string error;
  // A failed parse leaves the template partly filled, so stopping here avoids a string of
  // misleading field failures.
  ASSERT_TRUE(resources::ParseDialogTemplate(bytes.data, bytes.size, &actual, &error))
      << where << ": " << error;

  // The form is compared without stopping, so the fields that both forms share are still reported
  // when a template changes from one form to the other.
  ExpectText(where, "template form", expected.extended ? "DIALOGEX" : "DIALOG",
             actual.extended ? "DIALOGEX" : "DIALOG");
  ExpectStyle(where, "style", expected.style, actual.style);
  ExpectStyle(where, "extended style", expected.extendedStyle, actual.extendedStyle);
  if (expected.extended) ExpectNumber(where, "help id", 0, static_cast<long>(actual.helpId));
  ExpectNumber(where, "x", expected.x, actual.x);
  ExpectNumber(where, "y", expected.y, actual.y);
  ExpectNumber(where, "width", expected.width, actual.width);
  ExpectNumber(where, "height", expected.height, actual.height);
  EXPECT_EQ("none", Describe(actual.menu)) << where << ": menu";
  EXPECT_EQ("none", Describe(actual.windowClass)) << where << ": dialog class";
  ExpectText(where, "caption", expected.caption, Cp932(actual.caption));
  // Without a font the reader leaves size and face at their defaults, so the comparisons after
  // this point would only repeat the one fault.
  ASSERT_TRUE(actual.hasFont) << where << ": no font in the template";
  ExpectNumber(where, "font point size", expected.pointSize, actual.pointSize);
  ExpectText(where, "font face", expected.face, Cp932(actual.face));
  if (expected.extended) {
    ExpectNumber(where, "font weight", expected.weight, actual.weight);
    ExpectNumber(where, "font italic", expected.italic, actual.italic);
    ExpectNumber(where, "font charset", expected.charset, actual.charset);
  }

  ExpectNumber(where, "number of controls", static_cast<long>(expected.controls.size()),
               static_cast<long>(actual.controls.size()));
  // A differing count has been reported above; the loop then covers the controls that both sides
  // have. With three expected and four found it compares 0 to 2.
  for (size_t i = 0; i < expected.controls.size() && i < actual.controls.size(); ++i) {
    ExpectControl(where, expected.extended, i, expected.controls[i], actual.controls[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Resources, ResourcesDialog, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<ExpectedDialog>& info) {
                           // The name becomes the last part of the test's name, as in
                           // Resources/ResourcesDialog.TemplateMatchesItsLayout/IDD_JUMP.
                           // GoogleTest wants it unique and made of letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The menu bar, read through the ANSI menu calls.

struct ExpectedItem {
  const char* text;
  UINT command;
};

// `popup` selects what is compared: `items` when it is true, `command` when it is false.
struct ExpectedBarEntry {
  const char* text;
  bool popup;
  UINT command;  // command items only
  std::vector<ExpectedItem> items;
};

// The ampersand that marks the access key is part of the stored text, so it belongs in the
// expected bytes. Entries and items are matched by position.
const std::vector<ExpectedBarEntry> kMenuBar = {
    {"\xcc\xa7\xb2\xd9(&F)",  // ﾌｧｲﾙ(&F)
     true,
     0,
     {
         // 比較対照ファイルの変更(&a)
         {"\x94\xe4\x8a\x72\x91\xce\x8f\xc6\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x95\xcf\x8d\x58"
          "(&a)",
          40015},
         // 終了（&Q): a full-width opening and an ASCII closing parenthesis
         {"\x8f\x49\x97\xb9\x81\x69&Q)", 40002},
     }},
    {"\x95\x5c\x8e\xa6(&V)", false, 40014, {}},  // 表示(&V)
    {"\xcd\xd9\xcc\xdf(&H)",                     // ﾍﾙﾌﾟ(&H)
     true,
     0,
     {
         // ﾊﾞ-ｼﾞｮﾝ情報(&A), with an ASCII hyphen-minus
         {"\xca\xde-\xbc\xde\xae\xdd\x8f\xee\x95\xf1(&A)", 40006},
     }},
};

std::string MenuText(HMENU menu, int position) {
  char text[256] = {};
  // The ANSI call converts to the process's ANSI code page, so the expected bytes can match only
  // where that is 932. The returned length leaves out the terminator and is 0 on failure, which
  // gives an empty string.
  const int length = GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// A command item that is enabled, unchecked, a plain string and not a
// separator has the state 0.
void ExpectCommandItem(HMENU menu, int position, const std::string& where, const char* text,
                       UINT command) {
  ExpectText(where, "text", text, MenuText(menu, position));
  EXPECT_EQ(GetSubMenu(menu, position), (HMENU)NULL) << where << ": opens a submenu";
  // For an item that opens a submenu GetMenuItemID returns -1, so such an item fails here as well.
  ExpectNumber(where, "command", static_cast<long>(command),
               static_cast<long>(GetMenuItemID(menu, position)));
  ExpectStyle(where, "GetMenuState", 0, GetMenuState(menu, position, MF_BYPOSITION));
}

TEST_F(Resources, MenuBarReadsBackThroughTheAnsiCalls) {
  // Unlike Find, LoadMenuA takes no language and follows the normal resource search, as a
  // program's own call would.
  HMENU bar = LoadMenuA(module_, MAKEINTRESOURCEA(106));
  ASSERT_NE(bar, (HMENU)NULL) << "LoadMenuA(106) failed, error " << GetLastError();
  const int count = GetMenuItemCount(bar);
  ExpectNumber("menu bar", "entries", static_cast<long>(kMenuBar.size()), count);
  // The cast keeps the comparison signed. GetMenuItemCount returns -1 on failure, which then ends
  // the loop at once instead of turning into a huge unsigned limit.
  for (size_t i = 0; i < kMenuBar.size() && static_cast<int>(i) < count; ++i) {
    const ExpectedBarEntry& entry = kMenuBar[i];
    const int position = static_cast<int>(i);
    const std::string where = "bar entry " + std::to_string(i) + " " + Escaped(entry.text);
    if (!entry.popup) {
      ExpectCommandItem(bar, position, where, entry.text, entry.command);
      continue;
    }
    ExpectText(where, "text", entry.text, MenuText(bar, position));
    HMENU popup = GetSubMenu(bar, position);
    ASSERT_NE(popup, (HMENU)NULL) << where << ": is not a popup";
    // A popup's state is its flags in the low byte and its item count in
    // the high byte: MF_POPUP alone, enabled and unchecked.
    ExpectStyle(where, "GetMenuState", MAKEWORD(MF_POPUP, entry.items.size()),
                GetMenuState(bar, position, MF_BYPOSITION));
    // Hides the bar's `count` until the end of this iteration; the inner loop is bounded by the
    // popup's own items.
    const int count = GetMenuItemCount(popup);
    ExpectNumber(where, "items in the popup", static_cast<long>(entry.items.size()), count);
    for (size_t j = 0; j < entry.items.size() && static_cast<int>(j) < count; ++j) {
      const std::string itemWhere = where + " item " + std::to_string(j);
      ExpectCommandItem(popup, static_cast<int>(j), itemWhere, entry.items[j].text,
                        entry.items[j].command);
    }
  }
  // Destroying the bar destroys its popups with it, so the handles from GetSubMenu need no release
  // of their own.
  DestroyMenu(bar);
}

// ---------------------------------------------------------------------------
// The icon.

#pragma pack(push, 2)
struct GroupIconHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
// Must stay 14 bytes. Without the packing the DWORD would pad it to 16, and the size check in
// ReadIconGroup would ask for 22 bytes and reject a valid one-image group of 20. `id` names the
// RT_ICON resource that holds the image.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  WORD id;
};
#pragma pack(pop)

// The standard 16-colour palette, in its usual order.
const COLORREF kStandardPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

std::string ColourText(COLORREF colour) {
  return "RGB(" + std::to_string(GetRValue(colour)) + ", " + std::to_string(GetGValue(colour)) +
         ", " + std::to_string(GetBValue(colour)) + ")";
}

// The one image of the icon group; fails the test when the group is not
// exactly one 32 by 32 image in 16 colours.
void ReadIconGroup(const ResourceBytes& group, GroupIconEntry* entry) {
  // The assertions return from this function alone and may leave *entry unset, so a caller has to
  // test HasFatalFailure before using it.
  ASSERT_NE(group.data, nullptr) << "IDI_APP: no icon group 112 in Japanese";
  ASSERT_GE(group.size, sizeof(GroupIconHeader)) << "IDI_APP: group size";
  GroupIconHeader header;
  // Copied out, so that the code relies neither on the alignment of the resource bytes nor on
  // casting them to a structure.
  std::memcpy(&header, group.data, sizeof header);
  ExpectNumber("IDI_APP group", "reserved", 0, header.reserved);
  ExpectNumber("IDI_APP group", "type", 1, header.type);
  ASSERT_EQ(1, header.count) << "IDI_APP group: number of images";
  ASSERT_GE(group.size, sizeof header + sizeof *entry) << "IDI_APP group: size";
  // Only the entry's bytes are copied here; the mismatches reported below are non-fatal and leave
  // the caller an entry it can still follow to the image.
  std::memcpy(entry, group.data + sizeof header, sizeof *entry);
  ExpectNumber("IDI_APP group entry", "width", 32, entry->width);
  ExpectNumber("IDI_APP group entry", "height", 32, entry->height);
  ExpectNumber("IDI_APP group entry", "colour count", 16, entry->colorCount);
  ExpectNumber("IDI_APP group entry", "planes", 1, entry->planes);
  ExpectNumber("IDI_APP group entry", "bits per pixel", 4, entry->bitCount);
}

TEST_F(Resources, IconIsOneImageOfDarkRedLinesOnATransparentGround) {
  GroupIconEntry entry;
  ReadIconGroup(Find(RT_GROUP_ICON, 112), &entry);
  // `entry` is uninitialised if ReadIconGroup stopped early.
  if (HasFatalFailure()) return;

  std::vector<WORD> languages;
  // The image is a resource of its own, with its own id and language, so the check made on the
  // group says nothing about it.
  EnumResourceLanguagesA(module_, RT_ICON, MAKEINTRESOURCEA(entry.id), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ("0411", LanguagesText(languages)) << "IDI_APP image " << entry.id << ": languages";
  const ResourceBytes image = Find(RT_ICON, entry.id);
  ASSERT_NE(image.data, nullptr) << "IDI_APP: no icon image " << entry.id << " in Japanese";
  ExpectNumber("IDI_APP image", "size against the group entry",
               static_cast<long>(entry.bytesInRes), static_cast<long>(image.size));

  constexpr size_t kXorBytes = 32 * 16;  // 32 rows of 32 four-bit pixels
  constexpr size_t kAndBytes = 32 * 4;   // 32 rows of 32 mask bits
  constexpr size_t kPaletteBytes = 16 * sizeof(RGBQUAD);
  // 40 bytes of header, 64 of palette, 512 of colour and 128 of mask: at least 744 bytes, which
  // keeps all the pointer arithmetic below inside the resource.
  ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER) + kPaletteBytes + kXorBytes + kAndBytes)
      << "IDI_APP image: size";
  BITMAPINFOHEADER info;
  std::memcpy(&info, image.data, sizeof info);
  ExpectNumber("IDI_APP image header", "biSize", sizeof info, static_cast<long>(info.biSize));
  ExpectNumber("IDI_APP image header", "biWidth", 32, info.biWidth);
  // An icon's header counts the colour rows and the mask rows together: 32 + 32.
  ExpectNumber("IDI_APP image header", "biHeight (colour and mask)", 64, info.biHeight);
  ExpectNumber("IDI_APP image header", "biPlanes", 1, info.biPlanes);
  ExpectNumber("IDI_APP image header", "biBitCount", 4, info.biBitCount);
  ExpectNumber("IDI_APP image header", "biCompression", BI_RGB,
               static_cast<long>(info.biCompression));
  // 0 stands for the full palette of the bit depth, which is 16 entries at four bits, so the
  // pixels start at the same offset either way.
  EXPECT_TRUE(info.biClrUsed == 0 || info.biClrUsed == 16)
      << "IDI_APP image header: biClrUsed is " << info.biClrUsed;
  // Tests for non-fatal failures too: the offsets below hold only for the exact header checked
  // above.
  if (HasFailure()) return;

  const unsigned char* paletteBytes = image.data + info.biSize;
  COLORREF palette[16];
  for (int i = 0; i < 16; ++i) {
    const unsigned char* quad = paletteBytes + 4 * i;  // blue, green, red, reserved
    // The file order is blue first while RGB takes red first, so the indices run backwards.
    palette[i] = RGB(quad[2], quad[1], quad[0]);
    EXPECT_EQ(ColourText(kStandardPalette[i]), ColourText(palette[i]))
        << "IDI_APP palette entry " << i;
  }

  // Both bitmaps are stored bottom-up; y below counts from the top.
  const unsigned char* colour = paletteBytes + kPaletteBytes;
  // The mask follows the colour rows directly. Rows of both are padded to 32 bits, and at 16 and 4
  // bytes they need no padding.
  const unsigned char* mask = colour + kXorBytes;
  int visible = 0;
  int transparent = 0;
  std::string firstWrong;
  for (int y = 0; y < 32; ++y) {
    // The top line, y = 0, is the last stored row, 31.
    const int row = 31 - y;
    for (int x = 0; x < 32; ++x) {
      const unsigned char pair = colour[row * 16 + x / 2];
      // The left pixel of a pair is in the high half of the byte: x = 4 and x = 5 both read byte
      // 2, the first its upper and the second its lower four bits.
      const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      // The leftmost pixel is the highest bit. For x = 10 this is byte 1 shifted right by 5, since
      // 10 % 8 is 2. A set bit means transparent.
      const bool masked = (mask[row * 4 + x / 8] >> (7 - x % 8) & 1) != 0;
      // A masked pixel must add nothing to the screen (black in the colour
      // bitmap); a visible one must be dark red.
      const COLORREF wanted = masked ? RGB(0, 0, 0) : RGB(128, 0, 0);
      (masked ? transparent : visible)++;
      // Only the first wrong pixel, from the top left, is kept for the message; the loop still
      // runs to the end so that both counts are complete.
      if (palette[index] != wanted && firstWrong.empty()) {
        firstWrong = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "), " +
                     (masked ? "transparent" : "visible") + ", is " +
                     ColourText(palette[index]) + ", expected " + ColourText(wanted);
      }
    }
  }
  EXPECT_TRUE(firstWrong.empty()) << "IDI_APP image: " << firstWrong;
  // An image that is masked throughout, with black beneath, would pass the pixel check, so both
  // kinds of pixel must occur.
  EXPECT_GT(visible, 0) << "IDI_APP image: no visible pixel";
  EXPECT_GT(transparent, 0) << "IDI_APP image: no transparent pixel";
}

TEST_F(Resources, IconLoadsThroughLoadIcon) {
  // Goes through the system's own icon loading, independently of the byte-by-byte test above.
  // LoadIconA returns a shared icon, which must not be destroyed, so no DestroyIcon follows.
  HICON icon = LoadIconA(module_, MAKEINTRESOURCEA(112));
  ASSERT_NE(icon, (HICON)NULL) << "LoadIconA(112) failed, error " << GetLastError();
  ICONINFO info = {};
  // GetIconInfo creates new bitmaps that belong to the caller, which is why both are deleted below
  // although the icon is not.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon) << "IDI_APP loads as a cursor";
  BITMAP bitmap = {};
  // A black-and-white icon has no colour bitmap, only a mask, so a null handle here is a real
  // finding.
  if (info.hbmColor != NULL) {
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    ExpectNumber("loaded IDI_APP colour bitmap", "width", 32, bitmap.bmWidth);
    ExpectNumber("loaded IDI_APP colour bitmap", "height", 32, bitmap.bmHeight);
    DeleteObject(info.hbmColor);
  } else {
    ADD_FAILURE() << "loaded IDI_APP has no colour bitmap";
  }
  if (info.hbmMask != NULL) DeleteObject(info.hbmMask);
}

// ---------------------------------------------------------------------------
// The template reader itself, on templates built here, for the paths that
// the program's own dialogs do not take.

void PutWord(std::vector<unsigned char>& out, WORD value) {
  // Low byte first, as Reader::Word expects: 0x1234 is stored as 34 12.
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}
void PutDword(std::vector<unsigned char>& out, DWORD value) {
  // The low word goes first, matching the order in which Reader::Dword joins the halves.
  PutWord(out, static_cast<WORD>(value & 0xFFFF));
  PutWord(out, static_cast<WORD>(value >> 16));
}
void PutString(std::vector<unsigned char>& out, const wchar_t* text) {
  // One 16-bit unit for each wchar_t; the zero written after the loop is what ends Reader::String.
  for (; *text != 0; ++text) PutWord(out, static_cast<WORD>(*text));
  PutWord(out, 0);
}
void AlignToDword(std::vector<unsigned char>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// An extended template of two controls: the first with a named class and
// four bytes of creation data, the second by ordinal after it.
std::vector<unsigned char> ExtendedTemplateWithCreationData() {
  std::vector<unsigned char> out;
  // Version 1 followed by the signature 0xFFFF is what makes ParseDialogTemplate choose the
  // extended form.
  PutWord(out, 1);
  PutWord(out, 0xFFFF);
  PutDword(out, 7);                        // help id
  PutDword(out, WS_EX_TOOLWINDOW);         // extended style
  // With DS_SETFONT the font fields have to follow the title; without it the reader would take
  // them for the first control.
  PutDword(out, WS_POPUP | DS_SETFONT);    // style
  PutWord(out, 2);                         // controls
  for (short v : {1, 2, 30, 40}) PutWord(out, static_cast<WORD>(v));
  PutWord(out, 0xFFFF);                    // menu by ordinal
  PutWord(out, 5);
  PutString(out, L"Cls");                  // class by name
  PutString(out, L"T");
  PutWord(out, 8);
  PutWord(out, 700);
  out.push_back(1);                        // italic
  out.push_back(128);                      // charset
  PutString(out, L"F");

  // The header ends at byte 52, already a multiple of 4, so nothing is added here.
  AlignToDword(out);
  PutDword(out, 3);
  PutDword(out, 0);
  PutDword(out, WS_CHILD);
  // -1 is written as 0xFFFF and must come back sign-extended.
  for (short v : {-1, 2, 3, 4}) PutWord(out, static_cast<WORD>(v));
  PutDword(out, 0xFFFFFFFF);
  // Lower case on purpose for the lookup, which has to find the class whatever its case.
  PutString(out, L"button");
  PutString(out, L"Go");
  // In the extended form the count leaves out its own two bytes, so 4 means exactly the DWORD that
  // follows.
  PutWord(out, 4);
  PutDword(out, 0xDDCCBBAA);

  // The creation data ends at byte 102, so two bytes of padding bring the second control to 104. A
  // reader that skipped the wrong number of bytes or did not align would misread all of it.
  AlignToDword(out);
  PutDword(out, 0);
  PutDword(out, 0);
  PutDword(out, WS_CHILD | SS_ICON);
  for (short v : {5, 6, 7, 8}) PutWord(out, static_cast<WORD>(v));
  PutDword(out, 9);
  PutWord(out, 0xFFFF);
  PutWord(out, 0x82);
  PutWord(out, 0xFFFF);
  PutWord(out, 112);
  // No creation data; the template ends here at 138 bytes.
  PutWord(out, 0);
  return out;
}

TEST(ResourcesReader, ReadsAnExtendedTemplateWithCreationDataAndNamedClasses) {
  const std::vector<unsigned char> bytes = ExtendedTemplateWithCreationData();
  DialogTemplate dialog;
  std::string error;
  ASSERT_TRUE(resources::ParseDialogTemplate(bytes.data(), bytes.size(), &dialog, &error))
      << error;
  EXPECT_TRUE(dialog.extended);
  EXPECT_EQ(7u, dialog.helpId);
  EXPECT_EQ(static_cast<DWORD>(WS_EX_TOOLWINDOW), dialog.extendedStyle);
  EXPECT_EQ("ordinal 5", Describe(dialog.menu));
  EXPECT_EQ("name \"Cls\"", Describe(dialog.windowClass));
  EXPECT_EQ(700, dialog.weight);
  EXPECT_EQ(1, dialog.italic);
  EXPECT_EQ(128, dialog.charset);
  EXPECT_EQ(L"F", dialog.face);
  ASSERT_EQ(2u, dialog.controls.size());
  EXPECT_EQ(-1, dialog.controls[0].x);
  EXPECT_EQ(-1, dialog.controls[0].id);
  // The class was stored by name, so this goes through the name table and not the ordinal branch.
  EXPECT_EQ(resources::kButtonClass,
            resources::PredefinedClassOrdinal(dialog.controls[0].windowClass));
  EXPECT_EQ(4, dialog.controls[0].creationDataBytes);
  // Correct values in the second control show that the creation data was skipped and the padding
  // passed over.
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | SS_ICON), dialog.controls[1].style);
  EXPECT_EQ(9, dialog.controls[1].id);
  EXPECT_EQ("ordinal 112", Describe(dialog.controls[1].text));
  EXPECT_EQ(8, dialog.controls[1].height);
}

TEST(ResourcesReader, RefusesATemplateCutShort) {
  const std::vector<unsigned char> bytes = ExtendedTemplateWithCreationData();
  DialogTemplate dialog;
  std::string error;
  // 135 of 138 bytes remain, which leaves one byte of the word at 134 that holds the second
  // control's text ordinal, so the read of "control title" fails there.
  EXPECT_FALSE(resources::ParseDialogTemplate(bytes.data(), bytes.size() - 3, &dialog, &error));
  // The message names the field being read, and the reader's labels for control fields begin with
  // "control", so this shows that the header was read in full.
  EXPECT_NE(error.find("control"), std::string::npos) << error;
}

}  // namespace
