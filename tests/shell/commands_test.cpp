// The main window's command table, run on a real main window over real
// files: quit, the jump through the address dialog, the change of
// comparison file, and identifiers without a command.
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../engine/navigation.h"
#include "../../engine/texts.h"
#include "../../engine/viewer_state.h"
#include "../../resources/resource.h"
#include "../../shell/commands.h"
#include "shell_support.h"

namespace shell_test {
namespace {

const int kThumb = 30;
// A thumb release at 30 of 100 over 65,536 bytes shows line 1,228.
const int32_t kThumbLine = 65536 * kThumb / 1600;

class CommandTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, kThumb), 0);
    ASSERT_EQ(GetScrollPos(window_, SB_VERT), kThumb);
    ASSERT_EQ(viewerState.topLine, kThumbLine);
    ASSERT_EQ(viewerState.spanStart, 0);
  }

  // The span buffers hold both files from `line` on, as far as they reach.
  void ExpectSpansFrom(int32_t line, const std::vector<BYTE>& compareBytes) {
    const size_t start = (size_t)line * 16;
    const size_t bytes = mainBytes_.size() - start;
    EXPECT_EQ(viewerState.spanBytes, (int32_t)bytes);
    EXPECT_EQ(memcmp(viewerState.mainBuffer, mainBytes_.data() + start, bytes), 0);
    EXPECT_EQ(memcmp(viewerState.compareBuffer, compareBytes.data() + start, bytes), 0);
  }
};

TEST_F(CommandTest, QuitPostsExitCodeZeroAndLeavesTheWindow) {
  EXPECT_EQ(SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDM_QUIT, 0), 0), 1);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(IsWindowVisible(window_));
  WPARAM exitCode = 99;
  ASSERT_TRUE(TakeQuitMessage(&exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(viewerState.topLine, kThumbLine);
}

TEST_F(CommandTest, TheMarkerTellsAnErasingPaintFromAPlainOne) {
  PutMarker();
  InvalidateRect(window_, NULL, FALSE);
  EXPECT_TRUE(MarkerSurvivesPaint());
  PutMarker();
  InvalidateRect(window_, NULL, TRUE);
  EXPECT_FALSE(MarkerSurvivesPaint());
}

TEST_F(CommandTest, AnUnknownIdentifierRepaintsTheWholeClientArea) {
  for (WORD id : {(WORD)0, (WORD)IDC_INPUT, (WORD)(IDM_QUIT + 1), (WORD)40016, (WORD)0xffff}) {
    SCOPED_TRACE(id);
    PutMarker();
    ASSERT_FALSE(WholeClientInvalid());
    // The high word and lParam are not looked at.
    EXPECT_EQ(SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 1), 12345), 1);
    EXPECT_TRUE(WholeClientInvalid());
    EXPECT_FALSE(MarkerSurvivesPaint()) << "the background was not erased";
    EXPECT_EQ(viewerState.topLine, kThumbLine);
    EXPECT_FALSE(TakeQuitMessage(nullptr));
  }
}

// The jump: the address dialog is answered from inside its modal loop.
struct JumpCase {
  const char* name;
  std::vector<DialogStep> steps;
  bool jumps;
  int32_t topLine;    // after the command, when it jumps
  int32_t spanStart;  // after the command, when it jumps
};

void TypeAddress(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_INPUT, text); }

std::vector<JumpCase> JumpCases() {
  return {
      {"Accepted",
       {[](HWND d) { TypeAddress(d, "8000"); }, [](HWND d) { ClickButton(d, IDOK); }},
       true, 0x800, 0x800 - 160},
      {"AcceptedZero",
       {[](HWND d) { TypeAddress(d, "0"); }, [](HWND d) { ClickButton(d, IDOK); }},
       true, 0, 0},
      {"AcceptedNearTheStart",
       {[](HWND d) { TypeAddress(d, "a00"); }, [](HWND d) { ClickButton(d, IDOK); }},
       true, 0xa0, 0},
      {"Cancelled",
       {[](HWND d) { TypeAddress(d, "8000"); }, [](HWND d) { ClickButton(d, IDCANCEL); }},
       false, 0, 0},
      {"RefusedThenCancelled",
       {[](HWND d) { TypeAddress(d, "10001"); }, [](HWND d) { ClickButton(d, IDOK); },
        [](HWND d) { ClickButton(d, IDCANCEL); }},
       false, 0, 0},
      {"EditNotificationAfterOk",
       {[](HWND d) { TypeAddress(d, "8000"); },
        [](HWND d) {
          ClickButton(d, IDOK);
          HWND edit = GetDlgItem(d, IDC_INPUT);
          SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_INPUT, EN_CHANGE), (LPARAM)edit);
        }},
       false, 0, 0},
      // Enter with the focus in the edit box: the dialog manager sends OK,
      // and the box's notice that it lost the focus follows while the
      // dialog closes. That notice must not withdraw the acceptance.
      {"EnterWhileTheBoxHasTheFocus",
       {[](HWND d) { TypeAddress(d, "8000"); },
        [](HWND d) {
          SetFocus(GetDlgItem(d, IDC_INPUT));
          SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
        }},
       true, 0x800, 0x800 - 160},
      {"TypingAfterOk",
       {[](HWND d) { TypeAddress(d, "8000"); },
        [](HWND d) {
          ClickButton(d, IDOK);
          TypeAddress(d, "9000");
        }},
       false, 0, 0},
  };
}

class JumpTest : public CommandTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, JumpsOnlyAfterAnAcceptedAddress) {
  const JumpCase& c = GetParam();
  bool ownerDisabled = false;
  std::vector<DialogStep> steps = c.steps;
  DialogStep first = steps.front();
  steps.front() = [&, first](HWND dialog) {
    ownerDisabled = !IsWindowEnabled(window_) && GetWindow(dialog, GW_OWNER) == window_;
    first(dialog);
  };
  ModalRun run = RunModal(
      [&] {
        RunCommand(window_, IDM_JUMP);
        return (INT_PTR)0;
      },
      steps);
  ASSERT_EQ(run.stepsRun, (int)c.steps.size()) << "the address dialog did not open";
  EXPECT_TRUE(run.endedByScript);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_TRUE(ownerDisabled) << "the main window was not the dialog's disabled owner";
  EXPECT_TRUE(IsWindowEnabled(window_));

  if (c.jumps) {
    EXPECT_EQ(viewerState.topLine, c.topLine);
    EXPECT_EQ(viewerState.spanStart, c.spanStart);
    ExpectSpansFrom(c.spanStart, compareBytes_);
  } else {
    EXPECT_EQ(viewerState.topLine, kThumbLine);
    EXPECT_EQ(viewerState.spanStart, 0);
    ExpectSpansFrom(0, compareBytes_);
  }
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), kThumb) << "the jump moved the thumb";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, JumpTest, ::testing::ValuesIn(JumpCases()),
                         [](const ::testing::TestParamInfo<JumpCase>& info) {
                           return std::string(info.param.name);
                         });

// The change of comparison file: whatever the prompt's outcome, the view
// starts over from line 0 with both files reloaded and a full repaint.
enum class PromptAnswer { kNewFile, kCancel, kEmpty };

struct CompareCase {
  const char* name;
  PromptAnswer answer;
};

class CompareChangeTest : public CommandTest,
                          public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareChangeTest, StartsAgainFromLineZero) {
  const CompareCase& c = GetParam();
  // Leave line 0 and the first span behind.
  viewerState.jumpAddress = 0x8000;
  JumpToAddress();
  ASSERT_EQ(viewerState.spanStart, 0x800 - 160);
  const std::vector<BYTE> otherBytes = PatternBytes(65536, 3, 11);
  const std::string otherFile = folder_.Write("other.bin", otherBytes);
  const std::string previousPath = viewerState.comparePath;
  const std::vector<BYTE> previousCompareSpan(viewerState.compareBuffer,
                                              viewerState.compareBuffer + 65536);

  PutMarker();
  bool ownerEnabled = false;
  ModalRun run = RunModal(
      [&] {
        RunCommand(window_, IDM_COMPARE);
        return (INT_PTR)0;
      },
      {[&](HWND dialog) {
         ownerEnabled = IsWindowEnabled(window_) && GetWindow(dialog, GW_OWNER) == NULL;
         if (c.answer == PromptAnswer::kNewFile) TypeAddress(dialog, otherFile.c_str());
         if (c.answer == PromptAnswer::kCancel) TypeAddress(dialog, otherFile.c_str());
       },
       [&](HWND dialog) {
         ClickButton(dialog, c.answer == PromptAnswer::kCancel ? IDCANCEL : IDOK);
       }});
  ASSERT_EQ(run.stepsRun, 2) << "the prompt did not open";
  EXPECT_TRUE(run.endedByScript);
  EXPECT_TRUE(ownerEnabled) << "the prompt must have no owner and leave the window enabled";

  // Checked before anything can paint the window.
  EXPECT_TRUE(WholeClientInvalid());
  EXPECT_EQ(viewerState.topLine, 0);
  EXPECT_EQ(viewerState.spanStart, 0);
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), kThumb) << "the change moved the thumb";
  EXPECT_FALSE(MarkerSurvivesPaint()) << "the background was not erased";

  switch (c.answer) {
    case PromptAnswer::kNewFile:
      EXPECT_EQ(std::string(viewerState.comparePath), otherFile);
      EXPECT_TRUE(run.boxes.empty());
      ExpectSpansFrom(0, otherBytes);
      break;
    case PromptAnswer::kCancel:
      EXPECT_EQ(std::string(viewerState.comparePath), previousPath);
      EXPECT_TRUE(run.boxes.empty());
      ExpectSpansFrom(0, compareBytes_);
      break;
    case PromptAnswer::kEmpty:
      EXPECT_EQ(std::string(viewerState.comparePath), "");
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(run.boxes[0], kCompareFileMissingText);
      // The main file is read again; the comparison buffer keeps what it had.
      EXPECT_EQ(viewerState.spanBytes, 65536);
      EXPECT_EQ(memcmp(viewerState.mainBuffer, mainBytes_.data(), 65536), 0);
      EXPECT_EQ(memcmp(viewerState.compareBuffer, previousCompareSpan.data(), 65536), 0);
      break;
  }
}

const CompareCase kCompareCases[] = {
    {"AcceptedNewFile", PromptAnswer::kNewFile},
    {"Cancelled", PromptAnswer::kCancel},
    {"AcceptedEmptyBox", PromptAnswer::kEmpty},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, CompareChangeTest, ::testing::ValuesIn(kCompareCases),
                         [](const ::testing::TestParamInfo<CompareCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shell_test
