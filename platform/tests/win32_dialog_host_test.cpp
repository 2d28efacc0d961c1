// The Windows dialog host on a real screen (under Wine, a private virtual
// display): a dialog shaped like the alignment dialog is opened through the
// host while a second thread works it through window messages only, as a
// person would. The controller records what its handlers saw; the test
// compares that with what the dialog port promises, and saves a screenshot.
//
//   win32_dialog_host_tests [GoogleTest flags] [SCREENSHOT.bmp]
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/tests/win32_dialog_driver.h"
#include "platform/win32/defaults_win32.h"
#include "platform/win32/dialog_host_win32.h"

namespace q455 {
namespace {

using namespace dialog;
namespace drive = win32::test;

// Where the alignment dialog's screenshot goes (the first argument).
std::string screenshotPath = "alignment-dialog.bmp";

// How long the dialog may take to appear (Wine starts its display driver
// with the first window) and to close.
constexpr DWORD kAppearMs = 30000;
constexpr DWORD kCloseMs = 10000;

// The radio ids must stay consecutive: CheckRadioButton is given kColour and kBlack as the first
// and last id of a range. These numbers also appear as literals in the expected event and child
// lists, so a changed id has to be changed there too.
constexpr int kEditA = 1089, kEditB = 1090, kSpinA = 1093, kSpinB = 1094;
constexpr int kSlider = 1200, kColour = 1201, kBlack = 1202, kCombo = 1300;
constexpr int kOk = 1098, kCancel = 1099;

// The position of an entry in the control list matters, not only its id. The static text has no id
// and is reached as child 6, and another test alters entry 2, spin A. Inserting or moving a
// control shifts those indexes and the expected child list. The last field of a spin entry names
// the edit it steps.
DialogDescription AlignmentDialog() {
  DialogDescription d;
  d.resourceId = 130;
  d.caption = "Alignment";
  d.fontName = "System";
  d.fontPoints = 10;
  d.cx = 230;
  d.cy = 160;
  d.controls = {
      {ControlKind::kGroupBox, kNoId, "Horizontal", 0, 5, 5, 105, 40},
      {ControlKind::kEdit, kEditA, "", kEsNumber, 15, 20, 40, 14},
      {ControlKind::kSpin, kSpinA, "", 0, 55, 20, 10, 14, kEditA},
      {ControlKind::kGroupBox, kNoId, "Vertical", 0, 120, 5, 105, 40},
      {ControlKind::kEdit, kEditB, "", kEsNumber, 130, 20, 40, 14},
      {ControlKind::kSpin, kSpinB, "", 0, 170, 20, 10, 14, kEditB},
      {ControlKind::kStatic, kNoId, "Enter the best line's number.", 0, 5, 52, 220, 10},
      {ControlKind::kSlider, kSlider, "", 0, 5, 66, 220, 18},
      {ControlKind::kRadioButton, kColour, "Colour", kWsGroup, 5, 90, 60, 12},
      {ControlKind::kRadioButton, kBlack, "Black", 0, 70, 90, 60, 12},
      {ControlKind::kComboBox, kCombo, "", kWsGroup, 140, 88, 85, 60},
      {ControlKind::kDefPushButton, kOk, "OK", 0, 60, 138, 50, 15},
      {ControlKind::kPushButton, kCancel, "Cancel", 0, 120, 138, 50, 15},
  };
  return d;
}

// Notification codes have a meaning only for their kind of control, so the combo box is matched by
// id as well as by code. A code that is not known here comes out as its number, which makes an
// unexpected notification visible in the event list.
std::string CodeName(int id, int code) {
  if (id == kCombo && code == kCbnSelChange) return "CBN_SELCHANGE";
  if (code == kEnChange) return "EN_CHANGE";
  if (code == kBnClicked) return "BN_CLICKED";
  return std::to_string(code);
}

// What the handlers read when OK (1098) was pressed.
struct AtOk {
  // The starting values mostly differ from what the tests expect, so a read that stores nothing
  // shows up as a failure: spinAError begins as true where false is expected, and the two radio
  // states begin at -1, which is neither checked nor unchecked.
  std::string textA;
  uint32_t intB = 0;
  bool intBTranslated = false;
  int spinA = 0;
  bool spinAError = true;
  int slider = 0;
  int combo = kCbErr;
  std::string comboText;
  int colour = -1, black = -1;
};

class AlignmentController : public DialogController {
 public:
  // Spin A refuses a step to a position above this, with a message box.
  int spinALimit = INT_MAX;
  // Where a handler throws: "init" or "cancel button".
  std::string throwIn;

  // Compared as one whole list, so the order of the calls in OnInitDialog is part of the
  // expectation.
  std::vector<std::string> answers;  // the window's answers at WM_INITDIALOG
  std::vector<std::string> events;   // every notification, in order
  // Stays empty unless the click on OK reached OnCommand. The tests assert that it has a value
  // before they read it.
  std::optional<AtOk> atOk;
  int paints = 0;
  // Written on the thread that runs DoModal, once the message box in OnSpinDelta has been
  // answered. It stays 0 when no step was refused.
  int messageBoxAnswer = 0;

  // Works through the DialogWindow calls one after another and notes each result as text. The
  // events "init" and "init end" bracket the notifications that these calls cause themselves, and
  // AfterInit relies on the second one. The state left at the end is the start for the driver:
  // edit A 5, edit B 0, slider 10, combo entry 0, Colour checked, Cancel enabled and visible.
  bool OnInitDialog(DialogWindow &w) override {
    Record("init");
    // Thrown before any call on the window, so "init" is the only event such a run leaves.
    if (throwIn == "init") throw std::runtime_error("init");
    Answer("caption", w.GetWindowText());
    std::string children;
    for (const DialogChild &c : w.Children()) {
      children += std::to_string(c.index) + ":" + std::to_string(c.id) + ":" + WindowClassName(c.kind) + " ";
    }
    Answer("children", children);
    // Child 6 is the static line of text. It was made with kNoId, so its index is the only way to
    // reach it.
    Answer("child 6", w.GetChildText(6));
    w.SetChildText(6, "Pick the straightest line.");
    Answer("child 6 set", w.GetChildText(6));
    // There are 13 children, 0 to 12. An index beyond them is expected to give an empty text.
    Answer("child 99", w.GetChildText(99));

    w.SpinSetRange(kSpinA, 0, 30);
    // Started at -1, which is outside the range just set, so values that were not filled in cannot
    // pass for 0..30.
    int low = -1, high = -1;
    w.SpinGetRange(kSpinA, &low, &high);
    Answer("spin A range", std::to_string(low) + ".." + std::to_string(high));
    // The call returns the position before the change, here 0, and limits the new one to the
    // range: 40 becomes 30. The buddy edit shows 30, and the next call, which sets 5, returns 30.
    Answer("spin A set 40 was", std::to_string(w.SpinSetPos(kSpinA, 40)));
    Answer("edit A after 40", w.GetDlgItemText(kEditA));
    Answer("spin A set 5 was", std::to_string(w.SpinSetPos(kSpinA, 5)));
    bool error = true;
    const int spinA = w.SpinGetPos(kSpinA, &error);
    Answer("spin A pos", std::to_string(spinA) + (error ? " error" : ""));
    w.SpinSetRange(kSpinB, 0, 15);
    // A text that is not a number has to raise the error flag of SpinGetPos. The position returned
    // along with it is not looked at.
    w.SetDlgItemText(kEditB, "x");
    w.SpinGetPos(kSpinB, &error);
    Answer("spin B reads x", error ? "error" : "no error");
    // Blanks around the digits are accepted, so " 7 " reads as 7.
    w.SetDlgItemText(kEditB, " 7 ");
    bool translated = false;
    const uint32_t intB = w.GetDlgItemInt(kEditB, &translated, false);
    Answer("edit B int", std::to_string(intB) + (translated ? "" : " no"));
    // The value travels as unsigned, so -3 is passed as 4294967293, and the signed flag makes the
    // text "-3". Read back as signed it is -3 again, while the unsigned read below must refuse the
    // minus sign.
    w.SetDlgItemInt(kEditB, static_cast<uint32_t>(-3), true);
    const auto signedB = static_cast<int32_t>(w.GetDlgItemInt(kEditB, &translated, true));
    Answer("edit B signed", w.GetDlgItemText(kEditB) + " " + std::to_string(signedB) + (translated ? "" : " no"));
    w.GetDlgItemInt(kEditB, &translated, false);
    Answer("edit B unsigned -3", translated ? "translated" : "refused");
    // Replaces the "-3" with a valid position. The driver later presses the up arrow twice in edit
    // B and counts on starting from 0 to arrive at 2.
    w.SpinSetPos(kSpinB, 0);

    w.SliderSetRange(kSlider, 0, 50);
    // 80 lies beyond the range 0..50, so the slider stops at 50. It is then moved to 10, which
    // leaves room for the End key to move it later.
    w.SliderSetPos(kSlider, 80);
    Answer("slider clamped", std::to_string(w.SliderGetPos(kSlider)));
    w.SliderSetPos(kSlider, 10);
    w.SliderSetTicFreq(kSlider, 5);
    w.SliderSetPageSize(kSlider, 5);
    // Returns the page size before the change, so the answer reads "5 7": the 5 set just above and
    // the 7 now in force.
    const int pageBefore = w.SliderSetPageSize(kSlider, 7);
    Answer("slider page", std::to_string(pageBefore) + " " + std::to_string(w.SliderGetPageSize(kSlider)));
    w.SliderGetRange(kSlider, &low, &high);
    Answer("slider range", std::to_string(low) + ".." + std::to_string(high));

    // The indexes returned are 0 for Plain, 1 for Draft and 1 for Photo, which pushes Draft to 2.
    // Index 9 is past the end, so that insertion fails with -1 and the count stays at 3. The
    // driver later picks entry 2 and expects Draft.
    std::string added;
    for (const char *item : {"Plain", "Draft"}) added += std::to_string(w.ComboAddString(kCombo, item)) + " ";
    added += std::to_string(w.ComboInsertString(kCombo, 1, "Photo")) + " ";
    added += std::to_string(w.ComboInsertString(kCombo, 9, "Nowhere"));
    Answer("combo added", added);
    Answer("combo count", std::to_string(w.ComboGetCount(kCombo)));
    Answer("combo 2", w.ComboGetLBText(kCombo, 2).value_or("none"));
    Answer("combo 3", w.ComboGetLBText(kCombo, 3).value_or("none"));
    // Entry 7 does not exist, so the call answers -1. The selection of entry 0 after it is the one
    // that the text check and the driver start from.
    Answer("combo select 7", std::to_string(w.ComboSetCurSel(kCombo, 7)));
    Answer("combo select 0", std::to_string(w.ComboSetCurSel(kCombo, 0)));
    // Read in a statement of its own because C++ does not fix the order in which the operands of +
    // are evaluated. The same holds for the first radio button below.
    const int selected = w.ComboGetCurSel(kCombo);
    Answer("combo text", w.GetDlgItemText(kCombo) + " " + std::to_string(selected));

    w.CheckRadioButton(kColour, kBlack, kColour);
    const int colour = w.IsDlgButtonChecked(kColour);
    Answer("radios", std::to_string(colour) + std::to_string(w.IsDlgButtonChecked(kBlack)));

    // The two calls report the earlier state in opposite senses: EnableWindow returns true if the
    // control was disabled, ShowWindow returns true if it was visible. Both changes are undone
    // again, since a later test clicks Cancel.
    Answer("disable cancel", w.EnableWindow(kCancel, false) ? "was disabled" : "was enabled");
    Answer("cancel enabled", w.IsWindowEnabled(kCancel) ? "yes" : "no");
    Answer("enable cancel", w.EnableWindow(kCancel, true) ? "was disabled" : "was enabled");
    Answer("hide cancel", w.ShowWindow(kCancel, false) ? "was visible" : "was hidden");
    Answer("cancel visible", w.IsWindowVisible(kCancel) ? "yes" : "no");
    Answer("show cancel", w.ShowWindow(kCancel, true) ? "was visible" : "was hidden");
    Answer("edit A visible", w.IsWindowVisible(kEditA) ? "yes" : "no");

    // Calls on a control of another kind, or on none, do nothing.
    const int sliderOfEdit = w.SliderGetPos(kEditA);
    const int countOfEdit = w.ComboGetCount(kEditA);
    const std::string textOfNone = w.GetDlgItemText(4242);
    const bool sliderTextSet = w.SetDlgItemText(kSlider, "x");
    Answer("wrong kinds", std::to_string(sliderOfEdit) + " " + std::to_string(countOfEdit) + " [" + textOfNone + "] " +
                              (sliderTextSet ? "set" : "no"));
    // The handler sets the focus itself and therefore returns false below. As with WM_INITDIALOG,
    // true would ask for the default focus to be set instead.
    w.SetFocus(kEditB);
    Answer("focus", std::to_string(w.GetFocus()));
    Record("init end");
    return false;
  }

  // Every notification is recorded before it is looked at, including those this handler ignores.
  // It also runs nested inside OnInitDialog, because the text changes made there send EN_CHANGE at
  // once.
  void OnCommand(DialogWindow &w, int id, int code) override {
    Record("command " + std::to_string(id) + " " + CodeName(id, code));
    // The controls are read before EndDialog is called, while the dialog still exists, and atOk is
    // set only after all the reads are done.
    if (id == kOk && code == kBnClicked) {
      AtOk values;
      values.textA = w.GetDlgItemText(kEditA);
      values.intB = w.GetDlgItemInt(kEditB, &values.intBTranslated, false);
      values.spinA = w.SpinGetPos(kSpinA, &values.spinAError);
      values.slider = w.SliderGetPos(kSlider);
      values.combo = w.ComboGetCurSel(kCombo);
      values.comboText = w.GetDlgItemText(kCombo);
      values.colour = w.IsDlgButtonChecked(kColour);
      values.black = w.IsDlgButtonChecked(kBlack);
      atOk = values;
      w.EndDialog(kIdOk);
    } else if (id == kCancel && code == kBnClicked) {
      // Leaves the handler without calling EndDialog, so it is up to the host to close the dialog
      // and make DoModal return -1.
      if (throwIn == "cancel button") throw std::runtime_error("cancel button");
      w.EndDialog(kIdCancel);
    }
  }
  // The position is the one before the step, and returning true refuses the step. With a limit of
  // 3, a step from 3 by 1 would give 4 and is refused, while a step from 3 by -1 gives 2 and goes
  // through. The default limit, INT_MAX, refuses nothing.
  bool OnSpinDelta(DialogWindow &w, int spinId, int position, int delta) override {
    Record("spin " + std::to_string(spinId) + " at " + std::to_string(position) + " by " + std::to_string(delta));
    if (spinId == kSpinA && position + delta > spinALimit) {
      // Blocks inside the notification until the box is answered. A thread that sent the key and
      // waited for it would be stuck here and could not click the box away.
      messageBoxAnswer =
          w.MessageBoxA("Enter a value from 0 to " + std::to_string(spinALimit) + ".", "Alignment", 0x00000030);
      return true;
    }
    return false;
  }
  void OnScroll(DialogWindow &, int sliderId, int scrollCode) override {
    Record("scroll " + std::to_string(sliderId) + " " + std::to_string(scrollCode));
  }
  // The OK button of this dialog has the id 1098, not kIdOk, so its click arrives in OnCommand. An
  // "ok" event would therefore make the exact event lists fail, and the same goes for "cancel"
  // below.
  void OnOk(DialogWindow &w) override {
    Record("ok");
    w.EndDialog(kIdOk);
  }
  void OnCancel(DialogWindow &w) override {
    Record("cancel");
    w.EndDialog(kIdCancel);
  }
  // Counted apart from the events, because the number of repaints depends on the display and would
  // upset the exact event lists.
  void OnPaint(DialogWindow &) override { ++paints; }

 private:
  void Record(std::string event) { events.push_back(std::move(event)); }
  void Answer(const std::string &what, const std::string &value) { answers.push_back(what + " = " + value); }
};

// The steps of a driver thread: each failure is noted once and closes the
// dialog, so DoModal returns and the test reports what went wrong.
class Steps {
 public:
  // Filled on the driver thread. The tests read it only after the block that holds the driver has
  // ended.
  std::vector<std::string> problems;

  // Closing the dialogs is what frees the test thread, which is blocked in a modal call. The
  // result is handed back so that steps can be chained with || and stop at the first failure.
  bool Check(bool done, const std::string &what) {
    if (!done) {
      problems.push_back(what);
      drive::CloseAllDialogs();
    }
    return done;
  }
  // Set by the test thread once DoModal (or MessageBoxA) returned.
  std::atomic<bool> returned{false};

  // Polls with a wait of 0 instead of waiting once for the full time, so it can also give up as
  // soon as the modal call has returned. Without that, a DoModal that fails at once would cost the
  // whole 30 seconds. Returns null after noting the problem.
  HWND Dialog(const char *caption) {
    HWND dialog = nullptr;
    drive::WaitUntil(
        [&] {
          dialog = drive::WaitForDialog(caption, 0);
          return dialog != nullptr || returned;
        },
        kAppearMs);
    Check(dialog != nullptr,
          std::string("the dialog \"") + caption + "\" did not appear " +
              (returned ? "before the call showing it returned" : "within " + std::to_string(kAppearMs / 1000) + " s") +
              " (is there a display?)");
    return dialog;
  }
};

std::string Joined(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\n";
  return out;
}

// The notifications from the end of OnInitDialog on.
std::vector<std::string> AfterInit(const std::vector<std::string> &events) {
  // Starts one past the marker, so "init end" itself is left out. If the marker is missing, the
  // text returned matches no expected list and says why in the failure output.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i] == "init end") return {events.begin() + static_cast<std::ptrdiff_t>(i) + 1, events.end()};
  }
  return {"(OnInitDialog never ended)"};
}

// BMP fields are little-endian: the bytes 2C 01 give 0x012C, which is 300. The index is not
// checked here, so the caller has to make sure that the bytes exist.
uint32_t U16(const std::vector<uint8_t> &b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t> &b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Checks a saved screenshot: a 24-bit bottom-up BMP of the given size with
// more in it than a background.
void ExpectScreenshot(const std::string &path, int width, int height) {
  FILE *in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr) << "no screenshot at " << path;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(in);
  // 54 bytes are the 14-byte file header plus the 40-byte info header. It has to be an ASSERT,
  // because the field reads below reach up to byte 33.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32(bytes, 2), bytes.size()) << "file size field";
  const uint32_t offset = U32(bytes, 10);
  EXPECT_EQ(U32(bytes, 14), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(static_cast<int32_t>(U32(bytes, 18)), width);
  // A positive height is what marks the rows as stored bottom-up; a top-down bitmap would have a
  // negative one.
  EXPECT_EQ(static_cast<int32_t>(U32(bytes, 22)), height);
  EXPECT_EQ(U16(bytes, 26), 1u) << "planes";
  EXPECT_EQ(U16(bytes, 28), 24u) << "bits per pixel";
  EXPECT_EQ(U32(bytes, 30), 0u) << "BI_RGB";
  // Each row is padded to a multiple of 4 bytes. A width of 5 needs 15 bytes: 15 + 3 is 18, and
  // clearing the two low bits gives 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // The pixel loop takes its indexes from the offset, width and height, so a size that does not
  // match must end the check here.
  ASSERT_EQ(bytes.size(), offset + stride * static_cast<size_t>(height));
  // A background alone, or a background and an undrawn frame, is at most
  // two colours; a drawn dialog has many.
  std::vector<uint32_t> colours;
  // Both loops stop at the third colour, which is enough for the check and keeps the search
  // through the list short.
  for (int y = 0; y < height && colours.size() < 3; ++y) {
    for (int x = 0; x < width && colours.size() < 3; ++x) {
      const size_t at = offset + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      const uint32_t pixel = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
      if (std::find(colours.begin(), colours.end(), pixel) == colours.end()) colours.push_back(pixel);
    }
  }
  EXPECT_EQ(colours.size(), 3u) << "the screenshot has too few colours: the dialog was not drawn";
}

// DoModal blocks the test thread while the driver works the dialog. Edit A is set to 12 and
// stepped to 13, edit B goes from 0 to 2, End takes the slider from 10 to 50, and the third combo
// entry is Draft. The click on OK then makes the controller store these values in atOk.
TEST(Win32DialogHostTest, AlignmentDialogDrivenThroughWindowMessages) {
  win32::Win32DialogHost host(::GetModuleHandleA(nullptr));
  AlignmentController controller;
  Steps steps;
  drive::Screenshot shot;
  int result = 0;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = steps.Dialog("Alignment");
      if (dialog == nullptr) return;
      const HWND editA = drive::Item(dialog, kEditA), editB = drive::Item(dialog, kEditB);
      // The steps run from left to right and the first failure ends the driver. Check has by then
      // closed the dialogs, so the test thread is released as well.
      if (!steps.Check(drive::SetText(dialog, kEditA, "12"), "typing 12 into edit A") ||
          // The up-down handles the arrow keys of its buddy (UDS_ARROWKEYS).
          !steps.Check(drive::PressKey(editA, VK_UP), "up arrow in edit A") ||
          !steps.Check(drive::PressKey(editB, VK_UP) && drive::PressKey(editB, VK_UP), "up arrow twice in edit B") ||
          !steps.Check(drive::PressKey(drive::Item(dialog, kSlider), VK_END), "End on the slider") ||
          !steps.Check(drive::PickComboEntry(dialog, kCombo, 2), "picking the third combo box entry") ||
          !steps.Check(drive::ClickButton(dialog, kBlack), "clicking Black"))
        return;
      // Taken before OK is clicked, while the dialog is still on the screen with its changed
      // values. The size in the result is compared with the file at the end of the test.
      shot = drive::SaveScreenshot(dialog, screenshotPath);
      if (!steps.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!steps.Check(drive::ClickButton(dialog, kOk), "clicking OK")) return;
      steps.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after OK");
    });
    // Checked before DoModal, because without a running driver nobody would close the dialog and
    // the call would not return.
    ASSERT_TRUE(driver.started());
    result = host.DoModal(AlignmentDialog(), controller);
    // Set inside the block, while the driver still exists, so that a driver waiting in Dialog
    // notices it and stops.
    steps.returned = true;
  }
  // Comes before the other checks: when a step failed, the values below are wrong only as a
  // consequence, and the list of problems names the cause.
  ASSERT_TRUE(steps.problems.empty()) << Joined(steps.problems) << "events:\n" << Joined(controller.events);
  EXPECT_EQ(result, kIdOk);

  // One entry for each Answer in OnInitDialog, in the same order. In the child list, group boxes,
  // radio buttons and push buttons all have the class Button, and controls without an id show -1.
  const std::vector<std::string> answers = {
      "caption = Alignment",
      "children = 0:-1:Button 1:1089:Edit 2:1093:msctls_updown32 3:-1:Button 4:1090:Edit 5:1094:msctls_updown32 "
      "6:-1:Static 7:1200:msctls_trackbar32 8:1201:Button 9:1202:Button 10:1300:ComboBox 11:1098:Button "
      "12:1099:Button ",
      "child 6 = Enter the best line's number.",
      "child 6 set = Pick the straightest line.",
      "child 99 = ",
      "spin A range = 0..30",
      "spin A set 40 was = 0",
      "edit A after 40 = 30",
      "spin A set 5 was = 30",
      "spin A pos = 5",
      "spin B reads x = error",
      "edit B int = 7",
      "edit B signed = -3 -3",
      "edit B unsigned -3 = refused",
      "slider clamped = 50",
      "slider page = 5 7",
      "slider range = 0..50",
      "combo added = 0 1 1 -1",
      "combo count = 3",
      "combo 2 = Draft",
      "combo 3 = none",
      "combo select 7 = -1",
      "combo select 0 = 0",
      "combo text = Plain 0",
      "radios = 10",
      "disable cancel = was enabled",
      "cancel enabled = no",
      "enable cancel = was disabled",
      "hide cancel = was visible",
      "cancel visible = no",
      "show cancel = was hidden",
      "edit A visible = yes",
      "wrong kinds = 0 -1 [] no",
      "focus = 1090",
  };
  EXPECT_EQ(controller.answers, answers);
  // Each SetDlgItemText and each buddy write sent EN_CHANGE inside OnInitDialog.
  const std::vector<std::string> initEvents = {
      "init",
      "command 1089 EN_CHANGE",  // 40, clamped to 30
      "command 1089 EN_CHANGE",  // 5
      "command 1090 EN_CHANGE",  // x
      "command 1090 EN_CHANGE",  //  7
      "command 1090 EN_CHANGE",  // -3
      "command 1090 EN_CHANGE",  // 0
      "init end",
  };
  // Guards the iterator range below, which would run past the end of a shorter event list.
  ASSERT_GE(controller.events.size(), initEvents.size());
  EXPECT_EQ(std::vector<std::string>(controller.events.begin(), controller.events.begin() + initEvents.size()),
            initEvents);
  // Each arrow key gives the spin notification first, with the old position, and EN_CHANGE only
  // after the step was allowed. "spin 1093 at 12 by 1" therefore comes before the change of edit A
  // to 13.
  const std::vector<std::string> notifications = {
      "command 1089 EN_CHANGE",
      "spin 1093 at 12 by 1",
      "command 1089 EN_CHANGE",
      "spin 1094 at 0 by 1",
      "command 1090 EN_CHANGE",
      "spin 1094 at 1 by 1",
      "command 1090 EN_CHANGE",
      "scroll 1200 " + std::to_string(kTbBottom),
      "scroll 1200 " + std::to_string(kTbEndTrack),
      "command 1300 CBN_SELCHANGE",
      "command 1300 CBN_SELCHANGE",
      "command 1202 BN_CLICKED",
      "command 1098 BN_CLICKED",
  };
  EXPECT_EQ(AfterInit(controller.events), notifications);

  ASSERT_TRUE(controller.atOk.has_value());
  const AtOk &at = *controller.atOk;
  EXPECT_EQ(at.textA, "13");
  EXPECT_TRUE(at.intBTranslated);
  EXPECT_EQ(at.intB, 2u);
  EXPECT_FALSE(at.spinAError);
  EXPECT_EQ(at.spinA, 13);
  EXPECT_EQ(at.slider, 50);
  EXPECT_EQ(at.combo, 2);
  EXPECT_EQ(at.comboText, "Draft");
  // Only Black was clicked. Colour was checked in OnInitDialog and must have been cleared because
  // both buttons belong to one group.
  EXPECT_EQ(at.colour, kBstUnchecked);
  EXPECT_EQ(at.black, kBstChecked);
  EXPECT_GE(controller.paints, 1) << "OnPaint never ran";

  ExpectScreenshot(screenshotPath, shot.width, shot.height);
}

// With a limit of 3, the step up from 3 opens the message box and must leave the text alone. The
// step down that follows shows that the spin still works after a refusal and takes the text to 2.
TEST(Win32DialogHostTest, RefusedSpinStepKeepsTheValueAndShowsAnOwnedMessageBox) {
  win32::Win32DialogHost host(::GetModuleHandleA(nullptr));
  AlignmentController controller;
  controller.spinALimit = 3;
  Steps steps;
  std::string textAfterRefusal, textAfterStepDown;
  bool boxOwnedByDialog = false;
  int result = 0;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = steps.Dialog("Alignment");
      if (dialog == nullptr) return;
      const HWND editA = drive::Item(dialog, kEditA);
      if (!steps.Check(drive::SetText(dialog, kEditA, "3"), "typing 3 into edit A")) return;
      // The refusal shows a message box: the key is posted, not sent.
      if (!steps.Check(drive::PostKey(editA, VK_UP), "up arrow in edit A")) return;
      HWND box = nullptr;
      steps.Check(drive::WaitUntil(
                      [&] {
                        // The message box has the same caption as the dialog, so it is recognised
                        // as the dialog window that is not the one already known.
                        for (const HWND w : drive::ProcessDialogs("Alignment")) {
                          if (w != dialog) box = w;
                        }
                        return box != nullptr;
                      },
                      kAppearMs),
                  "no message box for the refused step");
      if (box == nullptr) return;
      // Asked while the box is still open, since its handle is of no use once it has been closed.
      boxOwnedByDialog = ::GetWindow(box, GW_OWNER) == dialog;
      if (!steps.Check(drive::ClickButton(box, IDOK), "OK in the message box") ||
          !steps.Check(drive::WaitUntilClosed(box, kCloseMs), "the message box stayed open"))
        return;
      // If the text cannot be read, "?" stands in for it and fails the comparison with "3" instead
      // of being taken for an empty edit.
      textAfterRefusal = drive::GetText(dialog, kEditA).value_or("?");
      // This step stays within the limit and opens no message box, so the key can be pressed
      // directly instead of posted.
      if (!steps.Check(drive::PressKey(editA, VK_DOWN), "down arrow in edit A")) return;
      textAfterStepDown = drive::GetText(dialog, kEditA).value_or("?");
      if (!steps.Check(drive::ClickButton(dialog, kOk), "clicking OK")) return;
      steps.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after OK");
    });
    ASSERT_TRUE(driver.started());
    result = host.DoModal(AlignmentDialog(), controller);
    steps.returned = true;
  }
  ASSERT_TRUE(steps.problems.empty()) << Joined(steps.problems) << "events:\n" << Joined(controller.events);
  EXPECT_EQ(result, kIdOk);
  EXPECT_TRUE(boxOwnedByDialog);
  EXPECT_EQ(controller.messageBoxAnswer, IDOK);
  EXPECT_EQ(textAfterRefusal, "3");
  EXPECT_EQ(textAfterStepDown, "2");
  // There is no EN_CHANGE between the two spin entries, which shows that the refused step did not
  // write to the edit.
  const std::vector<std::string> notifications = {
      "command 1089 EN_CHANGE", "spin 1093 at 3 by 1",     "spin 1093 at 3 by -1",
      "command 1089 EN_CHANGE", "command 1098 BN_CLICKED",
  };
  EXPECT_EQ(AfterInit(controller.events), notifications);
  ASSERT_TRUE(controller.atOk.has_value());
  EXPECT_EQ(controller.atOk->textA, "2");
}

TEST(Win32DialogHostTest, HandlerExceptionEndsTheDialogWithMinusOne) {
  win32::Win32DialogHost host(::GetModuleHandleA(nullptr));
  {
    // Ended before it is ever shown.
    AlignmentController controller;
    // No driver is needed here: the exception in OnInitDialog ends the dialog, so DoModal returns
    // by itself.
    controller.throwIn = "init";
    EXPECT_EQ(host.DoModal(AlignmentDialog(), controller), -1);
    EXPECT_EQ(controller.events, std::vector<std::string>{"init"});
  }
  AlignmentController controller;
  controller.throwIn = "cancel button";
  Steps steps;
  int result = 0;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = steps.Dialog("Alignment");
      if (dialog == nullptr) return;
      if (!steps.Check(drive::ClickButton(dialog, kCancel), "clicking Cancel")) return;
      steps.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after the exception");
      // Nothing reaches the controller any more.
      drive::SetText(dialog, kEditA, "1");
    });
    ASSERT_TRUE(driver.started());
    result = host.DoModal(AlignmentDialog(), controller);
    steps.returned = true;
  }
  ASSERT_TRUE(steps.problems.empty()) << Joined(steps.problems);
  EXPECT_EQ(result, -1);
  // The click is the last event. The text written after the dialog has closed adds no EN_CHANGE.
  EXPECT_EQ(AfterInit(controller.events), std::vector<std::string>{"command 1099 BN_CLICKED"});
}

// DoModal has to return -1 without opening a window, which is why no driver thread is started. The
// empty event list shows that not even OnInitDialog ran.
TEST(Win32DialogHostTest, DescriptionWithoutTemplateIsNotShown) {
  DialogDescription description = AlignmentDialog();
  description.controls[2].buddyId = kSlider;  // a spin's buddy must be an edit
  AlignmentController controller;
  EXPECT_EQ(win32::DefaultDialogHost().DoModal(description, controller), -1);
  EXPECT_TRUE(controller.events.empty());
}

// Bitmap 300 is a resource of this program (win32_dialog_host_test.rc);
// 301 is not.
TEST(Win32DialogHostTest, PicturesShowTheirModulesBitmapOrStayEmpty) {
  DialogDescription description;
  description.caption = "Pictures";
  description.cx = 120;
  description.cy = 60;
  description.controls = {
      {ControlKind::kPicture, 1401, "#300", 0, 5, 5, 20, 20},
      {ControlKind::kPicture, 1402, "#301", 0, 35, 5, 20, 20},
      {ControlKind::kPushButton, kIdCancel, "Cancel", 0, 60, 40, 50, 14},
  };
  // The base class serves as it is, since the test needs no handlers of its own, only the default
  // way of closing.
  DialogController controller;
  Steps steps;
  std::string found, missing;
  int result = 0;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = steps.Dialog("Pictures");
      if (dialog == nullptr) return;
      // Gives each outcome its own text: no reply to the message, a reply without a bitmap, a
      // handle that is not a bitmap, or the size. A failed comparison thus tells which of them
      // happened.
      auto describe = [&](int id) -> std::string {
        const auto image = drive::Send(drive::Item(dialog, id), STM_GETIMAGE, IMAGE_BITMAP, 0);
        if (!image) return "no answer";
        if (*image == 0) return "empty";
        BITMAP bitmap{};
        if (::GetObjectA(reinterpret_cast<HBITMAP>(*image), sizeof bitmap, &bitmap) == 0) return "not a bitmap";
        return std::to_string(bitmap.bmWidth) + " x " + std::to_string(bitmap.bmHeight);
      };
      found = describe(1401);
      missing = describe(1402);
      // WM_CLOSE is IDCANCEL, and the default OnCancel ends the dialog.
      ::PostMessageA(dialog, WM_CLOSE, 0, 0);
      steps.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after WM_CLOSE");
    });
    ASSERT_TRUE(driver.started());
    // The default host takes its bitmaps from the module it is linked into:
    // this program.
    result = win32::DefaultDialogHost().DoModal(description, controller);
    steps.returned = true;
  }
  ASSERT_TRUE(steps.problems.empty()) << Joined(steps.problems);
  EXPECT_EQ(result, kIdCancel);
  EXPECT_EQ(found, "3 x 2");
  EXPECT_EQ(missing, "empty");
}

// The driver finds the message box by its caption, so the text passed to Dialog and the one passed
// to MessageBoxA must stay the same.
TEST(Win32DialogHostTest, MessageBoxAnswersTheButtonChosen) {
  Steps steps;
  int answer = 0;
  {
    drive::DriverThread driver([&] {
      const HWND box = steps.Dialog("Q455 question");
      if (box == nullptr) return;
      // No wait for the box to close is needed, because the return of MessageBoxA on the test
      // thread already shows that it did.
      steps.Check(drive::ClickButton(box, IDNO), "clicking No");
    });
    ASSERT_TRUE(driver.started());
    answer = win32::DefaultMessageBoxes().MessageBoxA("Print the alignment page?", "Q455 question",
                                                      MB_YESNO | MB_ICONQUESTION);
    steps.returned = true;
  }
  ASSERT_TRUE(steps.problems.empty()) << Joined(steps.problems);
  EXPECT_EQ(answer, IDNO);
}

}  // namespace
}  // namespace q455

// InitGoogleTest removes the flags it knows from argv and lowers argc, so a first argument that is
// still there is the screenshot path. The path has to be set before the tests run.
int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) q455::screenshotPath = argv[1];
  return RUN_ALL_TESTS();
}
