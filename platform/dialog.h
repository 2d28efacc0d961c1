// Port: modal dialogs (DialogBoxIndirectParamA). A dialog is a description
// (DialogDescription: what a dialog template holds) and a controller (the
// dialog procedure's handlers). A host builds the dialog from the description,
// calls the controller as the messages arrive, and returns the value given
// to EndDialog.
//
// The Windows host is a translation: the description becomes an in-memory
// template (class, style bits as ControlStyle gives them, dialog units),
// WM_INITDIALOG goes to OnInitDialog, WM_COMMAND to OnOk (IDOK), OnCancel
// (IDCANCEL) or OnCommand, WM_HSCROLL/WM_VSCROLL from a slider to OnScroll,
// UDN_DELTAPOS to OnSpinDelta and WM_PAINT to OnPaint. Scroll messages from
// up-down controls are not passed on: OnSpinDelta and the buddy edit's
// EN_CHANGE cover them. A spin's buddy is attached at WM_INITDIALOG, before
// OnInitDialog (UDM_SETBUDDY). The headless host (headless_dialog_host.h)
// sends the same calls in the same order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/menu.h"

namespace q455 {

// Style bits, notification codes and scroll codes as Windows numbers them.
namespace dialog {
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// A control without an id (IDC_STATIC).
inline constexpr int kNoId = -1;

inline constexpr uint32_t kWsPopup = 0x80000000;
inline constexpr uint32_t kWsChild = 0x40000000;
inline constexpr uint32_t kWsVisible = 0x10000000;
inline constexpr uint32_t kWsDisabled = 0x08000000;
inline constexpr uint32_t kWsCaption = 0x00C00000;
inline constexpr uint32_t kWsBorder = 0x00800000;
inline constexpr uint32_t kWsVScroll = 0x00200000;
inline constexpr uint32_t kWsSysMenu = 0x00080000;
// Starts a group (of radio buttons, among others).
inline constexpr uint32_t kWsGroup = 0x00020000;
inline constexpr uint32_t kWsTabStop = 0x00010000;
inline constexpr uint32_t kDsSetFont = 0x00000040;
inline constexpr uint32_t kDsModalFrame = 0x00000080;

inline constexpr uint32_t kBsPushButton = 0x0000;
inline constexpr uint32_t kBsDefPushButton = 0x0001;
inline constexpr uint32_t kBsAutoCheckBox = 0x0003;
inline constexpr uint32_t kBsGroupBox = 0x0007;
inline constexpr uint32_t kBsAutoRadioButton = 0x0009;
inline constexpr uint32_t kEsAutoHScroll = 0x0080;
inline constexpr uint32_t kEsReadOnly = 0x0800;
inline constexpr uint32_t kEsNumber = 0x2000;
inline constexpr uint32_t kSsBitmap = 0x000E;
inline constexpr uint32_t kCbsDropDownList = 0x0003;
inline constexpr uint32_t kCbsHasStrings = 0x0200;
inline constexpr uint32_t kUdsWrap = 0x0001;
inline constexpr uint32_t kUdsSetBuddyInt = 0x0002;
inline constexpr uint32_t kUdsAlignRight = 0x0004;
inline constexpr uint32_t kUdsArrowKeys = 0x0020;
inline constexpr uint32_t kUdsNoThousands = 0x0080;
inline constexpr uint32_t kTbsAutoTicks = 0x0001;
inline constexpr uint32_t kTbsVert = 0x0002;

// WM_COMMAND notification codes.
inline constexpr int kBnClicked = 0;
inline constexpr int kCbnSelChange = 1;
inline constexpr int kEnChange = 0x0300;

// Slider (trackbar) scroll codes of WM_HSCROLL / WM_VSCROLL.
inline constexpr int kTbLineUp = 0;
inline constexpr int kTbLineDown = 1;
inline constexpr int kTbPageUp = 2;
inline constexpr int kTbPageDown = 3;
inline constexpr int kTbThumbPosition = 4;
inline constexpr int kTbThumbTrack = 5;
inline constexpr int kTbTop = 6;
inline constexpr int kTbBottom = 7;
inline constexpr int kTbEndTrack = 8;

// Button states (IsDlgButtonChecked / CheckDlgButton).
inline constexpr int kBstUnchecked = 0;
inline constexpr int kBstChecked = 1;

// Combo box results.
inline constexpr int kCbErr = -1;
}  // namespace dialog

enum class ControlKind : uint8_t {
  kPushButton,
  kDefPushButton,
  kEdit,
  kStatic,
  kGroupBox,
  // Auto radio button; the first of a group carries WS_GROUP, and the group
  // runs to the next control that carries it.
  kRadioButton,
  kCheckBox,  // auto check box
  // Up-down control; attached to its buddy edit when buddyId names one.
  kSpin,
  kSlider,    // trackbar; TBS_VERT for a vertical one
  kComboBox,  // drop-down list
  kPicture,   // static showing a bitmap
};

struct ControlDescription {
  ControlKind kind = ControlKind::kStatic;
  int id = dialog::kNoId;
  std::string text;
  // Style bits beyond those the kind implies (WS_GROUP, WS_DISABLED,
  // ES_NUMBER, UDS_WRAP, TBS_VERT, ...); see ControlStyle.
  uint32_t style = 0;
  // In dialog units.
  int x = 0, y = 0, cx = 0, cy = 0;
  // A spin's buddy edit, else kNoId.
  int buddyId = dialog::kNoId;
};

struct DialogDescription {
  int resourceId = 0;  // the dialog's number, for messages and tests
  std::string caption;
  int cx = 0, cy = 0;  // dialog units
  std::string fontName = "MS Sans Serif";
  int fontPoints = 8;
  std::vector<ControlDescription> controls;  // in tab (and template) order
  // The button that confirms the dialog: IDOK, or the id of an OK button of
  // its own (a dialog that gives Enter another meaning). A headless run
  // whose script has run out clicks it.
  int okButtonId = dialog::kIdOk;
};

// The window class a control is made of, as a template names it.
inline const char *WindowClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
    case ControlKind::kGroupBox:
    case ControlKind::kRadioButton:
    case ControlKind::kCheckBox:
      return "Button";
    case ControlKind::kEdit:
      return "Edit";
    case ControlKind::kStatic:
    case ControlKind::kPicture:
      return "Static";
    case ControlKind::kSpin:
      return "msctls_updown32";
    case ControlKind::kSlider:
      return "msctls_trackbar32";
    case ControlKind::kComboBox:
      return "ComboBox";
  }
  return "Static";
}

// The full style a control's template entry carries: child, visible, the
// kind's own bits and a tab stop for the controls a user tabs to (a radio
// button only when it starts its group), then the description's own bits.
inline uint32_t ControlStyle(const ControlDescription &c) {
  using namespace dialog;
  uint32_t kindBits = 0;
  switch (c.kind) {
    case ControlKind::kPushButton:
      kindBits = kBsPushButton | kWsTabStop;
      break;
    case ControlKind::kDefPushButton:
      kindBits = kBsDefPushButton | kWsTabStop;
      break;
    case ControlKind::kEdit:
      kindBits = kEsAutoHScroll | kWsBorder | kWsTabStop;
      break;
    case ControlKind::kStatic:
      kindBits = 0;
      break;
    case ControlKind::kGroupBox:
      kindBits = kBsGroupBox;
      break;
    case ControlKind::kRadioButton:
      kindBits = kBsAutoRadioButton | ((c.style & kWsGroup) ? kWsTabStop : 0);
      break;
    case ControlKind::kCheckBox:
      kindBits = kBsAutoCheckBox | kWsTabStop;
      break;
    case ControlKind::kSpin:
      kindBits = kUdsAlignRight | kUdsArrowKeys | kUdsNoThousands | (c.buddyId != kNoId ? kUdsSetBuddyInt : 0);
      break;
    case ControlKind::kSlider:
      kindBits = kTbsAutoTicks | kWsTabStop;
      break;
    case ControlKind::kComboBox:
      kindBits = kCbsDropDownList | kCbsHasStrings | kWsVScroll | kWsTabStop;
      break;
    case ControlKind::kPicture:
      kindBits = kSsBitmap;
      break;
  }
  return kWsChild | kWsVisible | kindBits | c.style;
}

// Why a description cannot become a dialog template, or nothing when it
// can: ids are 16-bit (or kNoId), sizes and positions 16-bit signed, and a
// spin's buddy must be an edit of the same dialog.
inline std::optional<std::string> DialogDescriptionProblem(const DialogDescription &description) {
  auto fits16 = [](int v) { return v >= -32768 && v <= 32767; };
  if (!fits16(description.cx) || !fits16(description.cy) || description.cx < 0 || description.cy < 0)
    return "dialog size out of range";
  if (description.controls.size() > 0xFFFF) return "too many controls";
  for (size_t i = 0; i < description.controls.size(); ++i) {
    const ControlDescription &c = description.controls[i];
    const std::string which = "control " + std::to_string(i) + " (id " + std::to_string(c.id) + ")";
    if (c.id != dialog::kNoId && (c.id < 0 || c.id > 0xFFFF)) return which + ": id out of range";
    if (!fits16(c.x) || !fits16(c.y) || !fits16(c.cx) || !fits16(c.cy)) return which + ": position out of range";
    if (c.kind == ControlKind::kSpin && c.buddyId != dialog::kNoId) {
      bool found = false;
      for (const ControlDescription &other : description.controls) {
        found = found || (other.id == c.buddyId && other.kind == ControlKind::kEdit);
      }
      if (!found) return which + ": buddy " + std::to_string(c.buddyId) + " is not an edit of the dialog";
    }
  }
  return std::nullopt;
}

// A control's text as GetDlgItemInt reads it: a decimal number with
// optional spaces around it and, when signed, a minus sign; no value when
// it is none or does not fit 32 bits. Both hosts read it this way (the
// Windows call's handling of what follows the digits differs under Wine).
inline std::optional<int64_t> ReadDlgItemInt(std::string_view text, bool isSigned) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const size_t digits = i;
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFLL) return std::nullopt;
    ++i;
  }
  if (i == digits) return std::nullopt;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  if (negative) value = -value;
  if (isSigned && (value < INT32_MIN || value > INT32_MAX)) return std::nullopt;
  return value;
}

// A 24-bit picture as a device-independent bitmap holds it: rows from the
// bottom up, each pixel blue, green, red, each row padded to 4 bytes.
struct DibPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;  // Stride() x height bytes

  size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
  bool Valid() const {
    return width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF &&
           bits.size() == Stride() * static_cast<size_t>(height);
  }
};

// A child control as a pass over all of a dialog's controls sees it (such
// as the translation of every text): its place in the dialog, which also
// reaches controls without an id, its id and its kind.
struct DialogChild {
  int index = 0;
  int id = dialog::kNoId;
  ControlKind kind = ControlKind::kStatic;
};

// The open dialog, as the controller's handlers act on it. Controls are
// named by id; a call on an id the dialog lacks, or on a control of
// another kind, does nothing and answers as Windows does (0, false, an
// empty text or CB_ERR).
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // The dialog's caption.
  virtual std::string GetWindowText() const = 0;
  virtual void SetWindowText(std::string_view text) = 0;

  // Setting an edit's text sends it EN_CHANGE, as on Windows.
  virtual std::string GetDlgItemText(int id) const = 0;
  virtual bool SetDlgItemText(int id, std::string_view text) = 0;
  // The text as a decimal number: leading and trailing spaces allowed, a
  // minus sign only when `isSigned`; `translated` (may be null) tells
  // whether it was one that fits 32 bits. The signed value comes back cast
  // to unsigned, as on Windows.
  virtual uint32_t GetDlgItemInt(int id, bool *translated, bool isSigned) const = 0;
  virtual bool SetDlgItemInt(int id, uint32_t value, bool isSigned) = 0;

  // Radio buttons and check boxes (BST_CHECKED / BST_UNCHECKED).
  virtual void CheckRadioButton(int firstId, int lastId, int checkId) = 0;
  virtual int IsDlgButtonChecked(int id) const = 0;
  virtual void CheckDlgButton(int id, int state) = 0;

  // Spin (up-down) controls. An attached spin writes each new position into
  // its buddy edit, and reads its position back from the buddy's text:
  // SpinGetPos sets `error` when that text is no number in the range.
  virtual void SpinSetRange(int id, int minimum, int maximum) = 0;
  virtual void SpinGetRange(int id, int *minimum, int *maximum) const = 0;
  virtual int SpinSetPos(int id, int position) = 0;  // the previous position
  virtual int SpinGetPos(int id, bool *error) const = 0;

  // Sliders (trackbars); the position is clamped into the range.
  virtual void SliderSetRange(int id, int minimum, int maximum) = 0;
  virtual void SliderGetRange(int id, int *minimum, int *maximum) const = 0;
  virtual void SliderSetPos(int id, int position) = 0;
  virtual int SliderGetPos(int id) const = 0;
  virtual void SliderSetTicFreq(int id, int frequency) = 0;
  virtual int SliderSetPageSize(int id, int pageSize) = 0;  // the previous size
  virtual int SliderGetPageSize(int id) const = 0;

  // Combo boxes (drop-down lists). Indices from 0; CB_ERR for a bad index.
  virtual int ComboAddString(int id, std::string_view text) = 0;
  virtual int ComboInsertString(int id, int index,
                                std::string_view text) = 0;  // -1 appends
  virtual int ComboDeleteString(int id, int index) = 0;      // the count left
  virtual int ComboGetCount(int id) const = 0;
  virtual std::optional<std::string> ComboGetLBText(int id, int index) const = 0;
  virtual int ComboSetCurSel(int id, int index) = 0;  // -1 clears the selection
  virtual int ComboGetCurSel(int id) const = 0;
  virtual void ComboResetContent(int id) = 0;

  virtual bool EnableWindow(int id,
                            bool enable) = 0;  // true when it was disabled
  virtual bool IsWindowEnabled(int id) const = 0;
  virtual bool ShowWindow(int id, bool show) = 0;  // true when it was visible
  virtual bool IsWindowVisible(int id) const = 0;
  virtual void SetFocus(int id) = 0;
  virtual int GetFocus() const = 0;  // the focused control's id, or kNoId

  // Every child control in template order, and the text of one by its index.
  virtual std::vector<DialogChild> Children() const = 0;
  virtual std::string GetChildText(int index) const = 0;
  virtual void SetChildText(int index, std::string_view text) = 0;

  // Shows the picture in a picture control, its top-left corner at the
  // control's, in place of what it showed; an invalid picture empties it.
  virtual void SetPicture(int id, const DibPicture &picture) = 0;

  // Asks for an OnPaint once the current message is handled.
  virtual void InvalidateRect() = 0;
  // Closes the dialog once the current message is handled; DoModal returns
  // `result`.
  virtual void EndDialog(int result) = 0;
  // A message box owned by the dialog (the message box port).
  virtual int MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) = 0;
  // The dialog's menu, or null; the dialogs built from descriptions have none.
  virtual Menu *GetMenu() { return nullptr; }
};

// The dialog procedure's handlers. Every handler runs while a message is
// handled; EndDialog takes effect when it returns.
//
// Enter and Escape as Windows dialogs have them: Enter is the command of
// the focused push button, else of the default push button (IDOK when the
// dialog has none; nothing when the default one is disabled); Escape is
// always IDCANCEL. The commands IDOK and IDCANCEL (from Enter, Escape or the
// buttons of those ids) go to OnOk and OnCancel; every other command to
// OnCommand. A dialog that gives Enter a meaning of its own (moving to the
// next field, applying a value) overrides OnOk and looks at the focus.
class DialogController {
 public:
  virtual ~DialogController() = default;

  // True lets the dialog put the focus on its first tab stop; false when
  // the handler set the focus itself.
  virtual bool OnInitDialog(DialogWindow &window) {
    (void)window;
    return true;
  }
  // BN_CLICKED from buttons, EN_CHANGE from edits, CBN_SELCHANGE from
  // combo boxes.
  virtual void OnCommand(DialogWindow &window, int id, int notificationCode) {
    (void)window, (void)id, (void)notificationCode;
  }
  // A slider moved (its position already set); `scrollCode` is TB_*.
  virtual void OnScroll(DialogWindow &window, int sliderId, int scrollCode) {
    (void)window, (void)sliderId, (void)scrollCode;
  }
  // A spin arrow was pressed: `position` is the current position and
  // `delta` the proposed step. True refuses the change (a nonzero answer to
  // UDN_DELTAPOS).
  virtual bool OnSpinDelta(DialogWindow &window, int spinId, int position, int delta) {
    (void)window, (void)spinId, (void)position, (void)delta;
    return false;
  }
  virtual void OnOk(DialogWindow &window) { window.EndDialog(dialog::kIdOk); }
  virtual void OnCancel(DialogWindow &window) { window.EndDialog(dialog::kIdCancel); }
  virtual void OnPaint(DialogWindow &window) { (void)window; }
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Shows the dialog and runs it until EndDialog; its result, or -1 when
  // the dialog cannot be shown.
  virtual int DoModal(const DialogDescription &description, DialogController &controller) = 0;
};

}  // namespace q455
