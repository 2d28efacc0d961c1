/*
 * Runs a described dialog modally on the Windows dialog manager. DoModal builds a template in
 * memory and passes a Win32Dialog's address along as the creation parameter; WM_INITDIALOG stores
 * that address in the window for later messages. InitDialog then pairs child windows with their
 * descriptions by position, and this shared index is what id lookups, sends and notifications work
 * on. Messages reach the controller through Call, which drops them before initialisation, after a
 * failure or when nested too deep. A failure is remembered, ends the dialog and makes DoModal
 * return -1.
 */
#include "platform/win32/dialog_host_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/headless_dialog_host.h"
#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

using namespace dialog;

// Dialogs open on this thread, for the nesting limit the headless host has
// too (kDialogNestingLimit).
thread_local int openDialogs = 0;

bool IsCheckable(ControlKind k) { return k == ControlKind::kRadioButton || k == ControlKind::kCheckBox; }
bool IsButton(ControlKind k) {
  return k == ControlKind::kPushButton || k == ControlKind::kDefPushButton || IsCheckable(k);
}
bool IsSpin(ControlKind k) { return k == ControlKind::kSpin; }
bool IsSlider(ControlKind k) { return k == ControlKind::kSlider; }
bool IsCombo(ControlKind k) { return k == ControlKind::kComboBox; }
// Up-downs and trackbars show no text of their own; a combo box shows its
// selected entry.
bool HasOwnText(ControlKind k) { return !IsSpin(k) && !IsSlider(k) && !IsCombo(k); }

// The notifications the port passes on: the controls send others too
// (focus changes, drop-downs, double clicks), which no handler expects.
bool IsPortNotification(ControlKind kind, int code) {
  // Notification codes overlap between control classes (BN_PAINT and CBN_SELCHANGE are both 1), so
  // the kind decides which code counts.
  if (IsButton(kind)) return code == kBnClicked;
  if (kind == ControlKind::kEdit) return code == kEnChange;
  if (IsCombo(kind)) return code == kCbnSelChange;
  return false;
}

std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthA(window);
  if (length <= 0) return {};
  // One byte more than the length, for the terminator GetWindowTextA writes. The reported length
  // can exceed the real one, so the string is then cut to what was copied: a length of 5 takes a
  // 6-byte buffer and yields at most 5 characters.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int copied = ::GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
  return text;
}

void DebugLine(const std::string &line) { ::OutputDebugStringA((line + "\n").c_str()); }

// One running dialog: the DialogWindow its handlers act on, and the dialog
// procedure that turns messages into handler calls. Every handler call is
// guarded: an exception ends the dialog with -1 and no handler runs after
// it, so none reaches the dialog manager.
class Win32Dialog final : public DialogWindow {
 public:
  // The description and the controller are kept by reference, so both must outlive the dialog;
  // DoModal holds them for the whole run.
  Win32Dialog(const DialogDescription &description, DialogController &controller, HINSTANCE module)
      : description_(description), controller_(controller), module_(module) {}
  ~Win32Dialog() override {
    // Runs after the modal call has returned, when the controls that showed these bitmaps are
    // gone.
    for (const HANDLE bitmap : bitmaps_) ::DeleteObject(bitmap);
  }
  // A copy would delete the same bitmaps a second time.
  Win32Dialog(const Win32Dialog &) = delete;
  Win32Dialog &operator=(const Win32Dialog &) = delete;

  bool failed() const { return failed_; }

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Dialog *dialog = nullptr;
    if (message == WM_INITDIALOG) {
      // In WM_INITDIALOG lParam is the pointer DoModal gave to DialogBoxIndirectParamA.
      dialog = reinterpret_cast<Win32Dialog *>(lParam);
      ::SetWindowLongPtrA(window, DWLP_USER, lParam);
      // Set before Handle runs, because InitDialog and the handlers it calls already work on
      // window_.
      dialog->window_ = window;
    } else {
      // Messages before WM_INITDIALOG (WM_SETFONT) find no dialog yet.
      dialog = reinterpret_cast<Win32Dialog *>(::GetWindowLongPtrA(window, DWLP_USER));
      if (dialog == nullptr) return FALSE;
    }
    // Call catches what handlers throw; this catches the adapter's own exceptions, such as a
    // failed allocation while InitDialog collects the children.
    try {
      return dialog->Handle(message, wParam, lParam);
    } catch (...) {
      dialog->Fail();
      return FALSE;
    }
  }

  // DialogWindow.
  std::string GetWindowText() const override { return WindowText(window_); }
  // A string_view need not end in a zero byte, so the text is copied into a string first. The same
  // holds for the other setters here.
  void SetWindowText(std::string_view text) override { ::SetWindowTextA(window_, std::string(text).c_str()); }

  std::string GetDlgItemText(int id) const override {
    const int at = IndexOf(id);
    return at < 0 ? std::string() : TextAt(at);
  }
  bool SetDlgItemText(int id, std::string_view text) override {
    const int at = IndexOf(id);
    return at >= 0 && SetTextAt(at, text);
  }
  uint32_t GetDlgItemInt(int id, bool *translated, bool isSigned) const override {
    // Cleared first, so that both early returns report failure; a returned 0 alone does not tell
    // an unreadable text from a real zero.
    if (translated != nullptr) *translated = false;
    const int at = IndexOf(id);
    if (at < 0) return 0;
    const auto value = ReadDlgItemInt(TextAt(at), isSigned);
    if (!value) return 0;
    if (translated != nullptr) *translated = true;
    // A negative value comes back as its 32-bit pattern, -1 as 4294967295, and a signed caller
    // casts it back.
    return static_cast<uint32_t>(*value);
  }
  bool SetDlgItemInt(int id, uint32_t value, bool isSigned) override {
    // The sign flag only picks how the same bits are written: 0xFFFFFFFF becomes "-1" when signed
    // and "4294967295" when not.
    return SetDlgItemText(id, isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value));
  }

  void CheckRadioButton(int firstId, int lastId, int checkId) override {
    for (size_t i = 0; i < children_.size(); ++i) {
      const ControlDescription &c = description_.controls[i];
      // The range goes by id, not by position, and takes in check boxes as well as radio buttons.
      // With 10 to 12 and a checkId of 11, 11 is set while 10 and 12 are cleared; a checkId
      // outside the range clears them all.
      if (c.id >= firstId && c.id <= lastId && IsCheckable(c.kind))
        Send(static_cast<int>(i), BM_SETCHECK, c.id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  int IsDlgButtonChecked(int id) const override {
    const int at = IndexOf(id);
    if (at < 0 || !IsCheckable(Kind(at))) return kBstUnchecked;
    // The indeterminate state of a three-state box counts as unchecked.
    return Send(at, BM_GETCHECK, 0, 0) == BST_CHECKED ? kBstChecked : kBstUnchecked;
  }
  void CheckDlgButton(int id, int state) override {
    const int at = IndexOfKind(id, IsCheckable);
    if (at >= 0) Send(at, BM_SETCHECK, static_cast<WPARAM>(state), 0);
  }

  void SpinSetRange(int id, int minimum, int maximum) override {
    const int at = IndexOfKind(id, IsSpin);
    // The 32-bit message is used because UDM_SETRANGE would cut both limits to 16 bits.
    if (at >= 0) Send(at, UDM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  }
  void SpinGetRange(int id, int *minimum, int *maximum) const override {
    INT low = 0, high = 0;
    const int at = IndexOfKind(id, IsSpin);
    // Without a matching spin control nothing is sent and both limits are reported as 0.
    if (at >= 0) Send(at, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    if (minimum != nullptr) *minimum = low;
    if (maximum != nullptr) *maximum = high;
  }
  int SpinSetPos(int id, int position) override {
    const int at = IndexOfKind(id, IsSpin);
    if (at < 0) return 0;
    // The previous position as SpinGetPos reads it (from the buddy's text).
    const int previous = SpinGetPos(id, nullptr);
    int low = 0, high = 0;
    SpinGetRange(id, &low, &high);
    // An up-down accepts a minimum above its maximum and then counts the other way, but std::clamp
    // needs ordered bounds. For a range of 100 to 0, position 150 is clamped between 0 and 100 and
    // becomes 100.
    Send(at, UDM_SETPOS32, 0, std::clamp(position, std::min(low, high), std::max(low, high)));
    return previous;
  }
  int SpinGetPos(int id, bool *error) const override {
    // Starts as an error, so a missing control or one of another kind is reported as such along
    // with the 0.
    if (error != nullptr) *error = true;
    const int at = IndexOfKind(id, IsSpin);
    if (at < 0) return 0;
    BOOL failed = FALSE;
    const int position = static_cast<int>(Send(at, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    if (error != nullptr) *error = failed != FALSE;
    return position;
  }

  void SliderSetRange(int id, int minimum, int maximum) override {
    const int at = IndexOfKind(id, IsSlider);
    if (at < 0) return;
    // The first message asks for no redraw and the second does, so the trackbar is not redrawn
    // with only one limit changed.
    Send(at, TBM_SETRANGEMIN, FALSE, minimum);
    Send(at, TBM_SETRANGEMAX, TRUE, maximum);
  }
  void SliderGetRange(int id, int *minimum, int *maximum) const override {
    const int at = IndexOfKind(id, IsSlider);
    if (minimum != nullptr) *minimum = at < 0 ? 0 : static_cast<int>(Send(at, TBM_GETRANGEMIN, 0, 0));
    if (maximum != nullptr) *maximum = at < 0 ? 0 : static_cast<int>(Send(at, TBM_GETRANGEMAX, 0, 0));
  }
  void SliderSetPos(int id, int position) override {
    const int at = IndexOfKind(id, IsSlider);
    if (at >= 0) Send(at, TBM_SETPOS, TRUE, position);
  }
  int SliderGetPos(int id) const override {
    const int at = IndexOfKind(id, IsSlider);
    return at < 0 ? 0 : static_cast<int>(Send(at, TBM_GETPOS, 0, 0));
  }
  void SliderSetTicFreq(int id, int frequency) override {
    const int at = IndexOfKind(id, IsSlider);
    // Has an effect only on a trackbar created with TBS_AUTOTICKS.
    if (at >= 0) Send(at, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
  }
  int SliderSetPageSize(int id, int pageSize) override {
    const int at = IndexOfKind(id, IsSlider);
    // The control answers with its previous page size, so 0 can also mean that there is no such
    // slider.
    return at < 0 ? 0 : static_cast<int>(Send(at, TBM_SETPAGESIZE, 0, pageSize));
  }
  int SliderGetPageSize(int id) const override {
    const int at = IndexOfKind(id, IsSlider);
    return at < 0 ? 0 : static_cast<int>(Send(at, TBM_GETPAGESIZE, 0, 0));
  }

  int ComboAddString(int id, std::string_view text) override {
    const int at = IndexOfKind(id, IsCombo);
    if (at < 0) return kCbErr;
    const std::string item(text);
    // The result is the entry's index, which in a sorted combo box need not be the last one.
    return static_cast<int>(Send(at, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
  }
  int ComboInsertString(int id, int index, std::string_view text) override {
    const int at = IndexOfKind(id, IsCombo);
    if (at < 0) return kCbErr;
    const std::string item(text);
    // Unlike CB_ADDSTRING this does not sort, and an index of -1 appends at the end.
    return static_cast<int>(
        Send(at, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.c_str())));
  }
  int ComboDeleteString(int id, int index) override {
    const int at = IndexOfKind(id, IsCombo);
    // On success the result is the number of entries left, not an index.
    return at < 0 ? kCbErr : static_cast<int>(Send(at, CB_DELETESTRING, static_cast<WPARAM>(index), 0));
  }
  int ComboGetCount(int id) const override {
    const int at = IndexOfKind(id, IsCombo);
    return at < 0 ? kCbErr : static_cast<int>(Send(at, CB_GETCOUNT, 0, 0));
  }
  std::optional<std::string> ComboGetLBText(int id, int index) const override {
    const int at = IndexOfKind(id, IsCombo);
    return at < 0 ? std::nullopt : ComboText(at, index);
  }
  int ComboSetCurSel(int id, int index) override {
    const int at = IndexOfKind(id, IsCombo);
    // An index of -1 clears the selection, and the control then answers CB_ERR although nothing
    // went wrong. CB_SETCURSEL sends no CBN_SELCHANGE, so OnCommand does not hear of a selection
    // made here.
    return at < 0 ? kCbErr : static_cast<int>(Send(at, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
  }
  int ComboGetCurSel(int id) const override {
    const int at = IndexOfKind(id, IsCombo);
    return at < 0 ? kCbErr : static_cast<int>(Send(at, CB_GETCURSEL, 0, 0));
  }
  void ComboResetContent(int id) override {
    const int at = IndexOfKind(id, IsCombo);
    if (at >= 0) Send(at, CB_RESETCONTENT, 0, 0);
  }

  bool EnableWindow(int id, bool enable) override {
    const int at = IndexOf(id);
    // As in Windows, true means that the control was disabled before the call, not that the call
    // succeeded.
    return at >= 0 && ::EnableWindow(Child(at), enable ? TRUE : FALSE) != FALSE;
  }
  bool IsWindowEnabled(int id) const override {
    const int at = IndexOf(id);
    return at >= 0 && ::IsWindowEnabled(Child(at)) != FALSE;
  }
  bool ShowWindow(int id, bool show) override {
    const int at = IndexOf(id);
    // True means that the control was visible before, so showing a hidden control returns false.
    return at >= 0 && ::ShowWindow(Child(at), show ? SW_SHOW : SW_HIDE) != FALSE;
  }
  // The control's own visible style: ::IsWindowVisible also asks the
  // dialog, which is still hidden while it initialises.
  bool IsWindowVisible(int id) const override {
    const int at = IndexOf(id);
    return at >= 0 && (::GetWindowLongA(Child(at), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // WM_NEXTDLGCTL rather than ::SetFocus, so that the dialog manager moves
  // the default push button's frame along.
  void SetFocus(int id) override {
    const int at = IndexOf(id);
    if (at >= 0) ::SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Child(at)), TRUE);
  }
  int GetFocus() const override {
    const HWND focus = ::GetFocus();
    if (focus == nullptr) return kNoId;
    for (size_t i = 0; i < children_.size(); ++i) {
      // The focus may sit in a window inside the control, such as the edit part of a combo box,
      // hence IsChild.
      if (children_[i] == focus || ::IsChild(children_[i], focus)) return description_.controls[i].id;
    }
    return kNoId;
  }

  std::vector<DialogChild> Children() const override {
    std::vector<DialogChild> children;
    for (size_t i = 0; i < children_.size(); ++i) {
      // The index handed out is the one GetChildText and SetChildText take. It reaches controls
      // that share an id, where the calls by id find only the first.
      children.push_back({static_cast<int>(i), description_.controls[i].id, description_.controls[i].kind});
    }
    return children;
  }
  std::string GetChildText(int index) const override {
    return index >= 0 && index < Count() ? TextAt(index) : std::string();
  }
  void SetChildText(int index, std::string_view text) override {
    if (index >= 0 && index < Count()) SetTextAt(index, text);
  }

  void InvalidateRect() override { ::InvalidateRect(window_, nullptr, TRUE); }
  void EndDialog(int result) override {
    // After a failure the request is ignored, so that -1 stands. ::EndDialog only marks the dialog
    // as ended; it closes once the running handler and the dialog procedure have returned.
    if (!failed_) ::EndDialog(window_, result);
  }
  int MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) override {
    // The box runs its own message loop, so the dialog procedure can be entered again, for a
    // repaint say, while the calling handler is still waiting.
    return ::MessageBoxA(window_, text.c_str(), caption.c_str(), type);
  }

 private:
  // FALSE leaves a message to the dialog manager's default handling, and TRUE says it was dealt
  // with; for WM_INITDIALOG the value decides about the focus instead.
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        return InitDialog();
      case WM_COMMAND:
        return Command(wParam, lParam);
      case WM_HSCROLL:
      case WM_VSCROLL: {
        // Up-downs send these too; OnSpinDelta and the buddy's EN_CHANGE
        // already tell of their moves.
        const int at = IndexOf(reinterpret_cast<HWND>(lParam));
        if (at < 0 || !IsSlider(Kind(at))) return FALSE;
        const int id = description_.controls[static_cast<size_t>(at)].id;
        // Only the scroll code is passed on; a handler that needs the position asks SliderGetPos.
        const int scrollCode = LOWORD(wParam);
        Call([&] { controller_.OnScroll(*this, id, scrollCode); });
        return TRUE;
      }
      case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header == nullptr || header->code != UDN_DELTAPOS) return FALSE;
        const int at = IndexOf(header->hwndFrom);
        if (at < 0 || !IsSpin(Kind(at))) return FALSE;
        // Valid only after the code check above: other notifications carry a different structure
        // behind the same header.
        const auto *change = reinterpret_cast<const NMUPDOWN *>(lParam);
        const int id = description_.controls[static_cast<size_t>(at)].id;
        // Stays false when Call drops the handler or the handler throws, so the up-down then makes
        // its change.
        bool refused = false;
        Call([&] { refused = controller_.OnSpinDelta(*this, id, change->iPos, change->iDelta); });
        // A dialog procedure answers a notification through DWLP_MSGRESULT.
        ::SetWindowLongPtrA(window_, DWLP_MSGRESULT, refused ? TRUE : FALSE);
        return TRUE;
      }
      case WM_PAINT: {
        // The default painting (background and children) first; OnPaint only
        // acts on the dialog, so it needs no device context of its own.
        PAINTSTRUCT paint{};
        ::BeginPaint(window_, &paint);
        ::EndPaint(window_, &paint);
        // BeginPaint has already validated the window, so an InvalidateRect made in OnPaint brings
        // another WM_PAINT; a handler that does so every time repaints without end.
        Call([&] { controller_.OnPaint(*this); });
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  // Fills children_ so that entry i is the window of description_.controls[i], which every lookup
  // by index relies on. Buddies and pictures are set up after that, and the controller comes last,
  // so it finds the controls complete.
  INT_PTR InitDialog() {
    // The dialog manager creates the controls in template order, each below
    // the ones before it, so the children from the top are the template.
    const size_t count = description_.controls.size();
    for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr && children_.size() < count;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      const int id = description_.controls[children_.size()].id;
      // Only the low 16 bits are compared, because an id of -1 may come back as 65535; both give
      // 0xFFFF here.
      if ((::GetDlgCtrlID(child) & 0xFFFF) != (id & 0xFFFF)) break;
      children_.push_back(child);
    }
    // Reached with too few entries both when a child is missing and when an id differs: a mismatch
    // at the third of five controls leaves two. Going on would pair windows with the wrong
    // descriptions.
    if (children_.size() != count) {
      DebugLine("dialog " + std::to_string(description_.resourceId) + ": its controls are not in template order");
      Fail();
      return FALSE;
    }
    for (size_t i = 0; i < count; ++i) {
      const ControlDescription &c = description_.controls[i];
      if (c.kind == ControlKind::kSpin && c.buddyId != kNoId) {
        // A second pass, since a buddy may stand after its spin control in the template and is
        // found only once the children are all collected.
        const int buddy = IndexOf(c.buddyId);
        if (buddy >= 0) Send(static_cast<int>(i), UDM_SETBUDDY, reinterpret_cast<WPARAM>(Child(buddy)), 0);
      } else if (c.kind == ControlKind::kPicture) {
        ShowBitmap(static_cast<int>(i));
      }
    }
    bool focusFirstTabStop = true;
    // Has to stay after the buddies are attached and before the next line, as Call would otherwise
    // drop OnInitDialog itself.
    initialised_ = true;
    Call([&] { focusFirstTabStop = controller_.OnInitDialog(*this); });
    // TRUE lets the dialog manager give the focus to the first tab stop; FALSE keeps the focus a
    // handler has set.
    return focusFirstTabStop && !failed_ ? TRUE : FALSE;
  }

  // The picture becomes a bitmap of the dialog's own, kept until the dialog
  // ends (the control does not own what it shows).
  void SetPicture(int id, const DibPicture &picture) override {
    const int at = IndexOfKind(id, [](ControlKind k) { return k == ControlKind::kPicture; });
    if (at < 0) return;
    HBITMAP bitmap = nullptr;
    // An invalid picture leaves the handle null, which empties the control below.
    if (picture.Valid()) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = picture.width;
      // A positive height means that the rows run from the bottom up.
      info.bmiHeader.biHeight = picture.height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 24;
      info.bmiHeader.biCompression = BI_RGB;
      void *bits = nullptr;
      bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bitmap == nullptr) return;
      // picture.bits must be laid out like the section, with rows padded to a multiple of four
      // bytes, and must not be larger: at width 3 a row has 9 bytes of pixels but takes 12.
      std::memcpy(bits, picture.bits.data(), picture.bits.size());
      bitmaps_.push_back(bitmap);
    }
    // The control switches to the new image before the old one is deleted, so it is not left
    // showing a dead handle.
    Send(at, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // Only the latest picture stays; the bitmaps of the module stay too.
    if (picturesShown_.count(at) != 0) {
      const HANDLE old = picturesShown_[at];
      // Removed from the list before it is deleted, or the destructor would delete the handle
      // again.
      bitmaps_.erase(std::remove(bitmaps_.begin(), bitmaps_.end(), old), bitmaps_.end());
      ::DeleteObject(old);
    }
    if (bitmap != nullptr) {
      picturesShown_[at] = bitmap;
    } else {
      // Forgets the deleted handle, so the next call does not take it for a picture still on show.
      picturesShown_.erase(at);
    }
  }

  // A picture's "#N" names bitmap N of the module; without it the control
  // stays empty.
  void ShowBitmap(int at) {
    const auto ordinal = BitmapOrdinal(description_.controls[static_cast<size_t>(at)].text);
    if (!ordinal || module_ == nullptr) return;
    // Width and height of 0 without LR_DEFAULTSIZE load the bitmap at its own size.
    const HANDLE bitmap = ::LoadImageA(module_, MAKEINTRESOURCEA(*ordinal), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    if (bitmap == nullptr) return;
    // Owned by the dialog but not entered in picturesShown_, so a later SetPicture replaces it on
    // screen and leaves the deletion to the destructor.
    bitmaps_.push_back(bitmap);
    // The control may have loaded the same bitmap itself from the template's
    // title; that copy is no one's once replaced.
    const auto previous =
        reinterpret_cast<HANDLE>(Send(at, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous != nullptr && previous != bitmap) ::DeleteObject(previous);
  }

  INT_PTR Command(WPARAM wParam, LPARAM lParam) {
    const int code = HIWORD(wParam);
    const int wordId = LOWORD(wParam);
    // IDOK and IDCANCEL come from their buttons, Enter and Escape (with the
    // button's window or none).
    if (code == kBnClicked && wordId == kIdOk) {
      Call([&] { controller_.OnOk(*this); });
      return TRUE;
    }
    if (code == kBnClicked && wordId == kIdCancel) {
      Call([&] { controller_.OnCancel(*this); });
      return TRUE;
    }
    // LOWORD is unsigned, so a control with id -1 arrives as 65535.
    int id = wordId == 0xFFFF ? kNoId : wordId;
    const int at = IndexOf(reinterpret_cast<HWND>(lParam));
    if (at >= 0) {
      if (!IsPortNotification(Kind(at), code)) return FALSE;
      // The message carries only 16 bits of the id, so a known control's full id is taken from its
      // description: 70000 would arrive as 4464. A message from no known control keeps its 16-bit
      // id and skips the filter above.
      id = description_.controls[static_cast<size_t>(at)].id;
    }
    Call([&] { controller_.OnCommand(*this, id, code); });
    return TRUE;
  }

  // Runs one handler; nested ones beyond the headless host's limit are
  // dropped, as there. Nothing reaches the controller before OnInitDialog
  // (attaching a buddy may already write its text).
  template <typename Handler>
  void Call(Handler &&handler) {
    if (failed_ || !initialised_) return;
    // Windows sends many notifications synchronously: a handler that sets an edit's text gets
    // OnCommand for EN_CHANGE before its own call returns. The limit keeps handlers that trigger
    // each other from using up the stack.
    if (depth_ >= kNotificationDepthLimit) {
      DebugLine("dialog " + std::to_string(description_.resourceId) + ": notifications nested deeper than " +
                std::to_string(kNotificationDepthLimit) + "; one dropped");
      return;
    }
    ++depth_;
    try {
      handler();
    } catch (...) {
      Fail();
    }
    // Reached after an exception too, since the catch above swallows it, so the depth stays
    // balanced.
    --depth_;
  }

  void Fail() {
    if (failed_) return;
    // Set before ::EndDialog, so that messages sent while the dialog closes no longer reach the
    // controller.
    failed_ = true;
    ::EndDialog(window_, -1);
  }

  // Counts the windows paired so far, not the descriptions, so until InitDialog has collected the
  // children the lookups find nothing.
  int Count() const { return static_cast<int>(children_.size()); }
  HWND Child(int at) const { return children_[static_cast<size_t>(at)]; }
  ControlKind Kind(int at) const { return description_.controls[static_cast<size_t>(at)].kind; }
  LRESULT Send(int at, UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(Child(at), message, wParam, lParam);
  }

  // The first control with this id, as the headless host finds it.
  int IndexOf(int id) const {
    for (int i = 0; i < Count(); ++i) {
      if (description_.controls[static_cast<size_t>(i)].id == id) return i;
    }
    return -1;
  }
  int IndexOf(HWND child) const {
    // Messages that come from no control, such as Enter without a default button, carry a null
    // window.
    if (child == nullptr) return -1;
    for (int i = 0; i < Count(); ++i) {
      if (Child(i) == child) return i;
    }
    return -1;
  }
  // Folds a missing control and one of the wrong kind into -1. The check matters because control
  // messages based on WM_USER, as those of up-downs and trackbars are, mean something else to
  // other window classes. Only the first control with the id is looked at, so a label with the
  // same id ahead of a slider hides the slider.
  int IndexOfKind(int id, bool (*fits)(ControlKind)) const {
    const int at = IndexOf(id);
    return at >= 0 && fits(Kind(at)) ? at : -1;
  }

  std::optional<std::string> ComboText(int at, int index) const {
    // CB_GETLBTEXT takes no buffer size, so the length must be asked for first. An index out of
    // range gives CB_ERR, which is negative, and so no value.
    const LRESULT length = Send(at, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::nullopt;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = Send(at, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    if (copied < 0) return std::nullopt;
    text.resize(static_cast<size_t>(std::min(copied, length)));
    return text;
  }
  std::string TextAt(int at) const {
    const ControlKind kind = Kind(at);
    if (IsCombo(kind)) {
      const int selection = static_cast<int>(Send(at, CB_GETCURSEL, 0, 0));
      // No selection reads as an empty text, the same as a selected entry that is empty.
      return selection < 0 ? std::string() : ComboText(at, selection).value_or(std::string());
    }
    return HasOwnText(kind) ? WindowText(Child(at)) : std::string();
  }
  // An edit tells its dialog of the new text with EN_CHANGE, as Windows
  // edits do for WM_SETTEXT.
  bool SetTextAt(int at, std::string_view text) {
    // Spins, sliders and combo boxes refuse a text; for a combo box this means that its selection
    // cannot be changed by setting its text.
    if (!HasOwnText(Kind(at))) return false;
    return ::SetWindowTextA(Child(at), std::string(text).c_str()) != FALSE;
  }

  const DialogDescription &description_;
  DialogController &controller_;
  HINSTANCE module_;
  HWND window_ = nullptr;
  std::vector<HWND> children_;  // in template order
  // The bitmaps the destructor deletes. Handles in picturesShown_ are listed here too; that map
  // only records which one a new picture replaces.
  std::vector<HANDLE> bitmaps_;
  // The bitmap SetPicture last gave each picture control, by index.
  std::map<int, HANDLE> picturesShown_;
  int depth_ = 0;
  bool initialised_ = false;
  bool failed_ = false;
};

// Any address inside this module, to find the module by.
const char kModuleAnchor = 0;

}  // namespace

Win32DialogHost::Win32DialogHost(HINSTANCE module) : module_(module) {}

int Win32DialogHost::DoModal(const DialogDescription &description, DialogController &controller) {
  try {
    const std::vector<uint8_t> bytes = BuildDialogTemplate(description);
    if (bytes.empty()) {
      // The description check may find nothing to name; the font size is then given as the reason.
      const auto problem = DialogDescriptionProblem(description);
      DebugLine("dialog " + std::to_string(description.resourceId) +
                " cannot be shown: " + problem.value_or("font size out of range"));
      return -1;
    }
    // The count is per thread and grows when a handler opens another dialog from inside its own.
    if (openDialogs >= kDialogNestingLimit) {
      DebugLine("dialog " + std::to_string(description.resourceId) +
                " cannot be shown: " + std::to_string(kDialogNestingLimit) + " dialogs are open already");
      return -1;
    }
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    // The up-down and trackbar window classes must be registered before the dialog is created, or
    // the creation of a dialog that uses them fails.
    classes.dwICC = ICC_UPDOWN_CLASS | ICC_BAR_CLASSES;
    ::InitCommonControlsEx(&classes);

    Win32Dialog dialog(description, controller, module_);
    ++openDialogs;
    // Returns only when the dialog has ended, so the template bytes and the Win32Dialog on this
    // stack outlive every message that uses them.
    const INT_PTR result =
        ::DialogBoxIndirectParamA(module_, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), ::GetActiveWindow(),
                                  &Win32Dialog::Procedure, reinterpret_cast<LPARAM>(&dialog));
    // Reached after a handler has thrown as well, because the dialog procedure lets no exception
    // out.
    --openDialogs;
    // Asked first, so that a failure gives -1 whatever result an earlier EndDialog had set.
    if (dialog.failed()) return -1;
    return static_cast<int>(result);
  } catch (...) {
    return -1;
  }
}

DialogHost &DefaultDialogHost() {
  // The module is looked up once, on the first call. Searching by an address in this code finds
  // the DLL it is linked into, where a null module name would give the program. The reference
  // count is left unchanged, so no FreeLibrary is due.
  static Win32DialogHost host([] {
    // Stays null if the lookup fails, and ShowBitmap then leaves the picture controls as they are.
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         &kModuleAnchor, &module);
    return module;
  }());
  return host;
}

}  // namespace q455::win32
