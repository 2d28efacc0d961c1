/*
 * Shows the save dialog and lets the caller take part while it is open. GetSaveFileNameA keeps a
 * HookState on its stack and passes its address through lCustData; SaveHook picks it up from the
 * notifications, forwards type changes and confirmations to the caller's hooks and returns the
 * verdict to the dialog. The API call is modal, so the state outlives the dialog.
 */
#include "platform/win32/scan_file_dialogs_win32.h"

#include <windows.h>
//
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <vector>

namespace q455::win32 {
namespace {

constexpr size_t kPathCapacity = MAX_PATH * 4;

// What the hook needs, reached through the dialog's lCustData.
struct HookState {
  const SaveFileRequest* request;
  SaveFileHooks* hooks;
  // Made by TakeMenuFont while the dialog opens and deleted by GetSaveFileNameA once it has
  // closed; null if no font was made.
  HFONT font = nullptr;
};

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

void TakeMenuFont(HWND dialog, HookState& state) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    state.font = CreateFontIndirectA(&metrics.lfMenuFont);
  }
  // WM_SETFONT does not hand over ownership, so the font must exist as long as the controls do.
  // Without a font the controls keep their own, and the dialog still comes to the front.
  if (state.font != nullptr) {
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), TRUE);
    EnumChildWindows(dialog, SetFontOfChild, reinterpret_cast<LPARAM>(state.font));
  }
  SetForegroundWindow(dialog);
}

// The name box is cmb13 in explorer dialogs and edt1 in older templates;
// the dialog ignores the id it does not have.
void SetNameBox(HWND dialog, const std::string& text) {
  CommDlg_OpenSave_SetControlText(dialog, cmb13, text.c_str());
  CommDlg_OpenSave_SetControlText(dialog, edt1, text.c_str());
}

std::string NameBoxText(HWND dialog) {
  std::vector<char> text(kPathCapacity + 1, '\0');
  const LRESULT n = CommDlg_OpenSave_GetSpecA(dialog, text.data(), static_cast<int>(text.size()));
  // A positive count may be the size needed rather than the size copied, so it only signals
  // success; the length is measured inside the buffer.
  if (n <= 0) return std::string();
  return std::string(text.data(), strnlen(text.data(), text.size()));
}

// The hook runs inside the dialog's message loop: no exception may leave it.
UINT_PTR CALLBACK SaveHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  // Other messages carry something else in lParam, so the cast below is valid only after this
  // test.
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (notify == nullptr || notify->lpOFN == nullptr) return 0;
  auto* state = reinterpret_cast<HookState*>(notify->lpOFN->lCustData);
  if (state == nullptr) return 0;
  // An explorer-style hook gets a child window of the dialog; the name box and the other controls
  // belong to the parent.
  const HWND dialog = GetParent(hook);
  try {
    switch (notify->hdr.code) {
      case CDN_INITDONE:
        if (state->request->menuFontAndForeground) TakeMenuFont(dialog, *state);
        return 0;
      case CDN_TYPECHANGE: {
        const std::optional<std::string> text =
            state->hooks->OnTypeChange(NameBoxText(dialog), static_cast<int>(notify->lpOFN->nFilterIndex));
        // No text from the hook leaves the name box as the user typed it.
        if (text) SetNameBox(dialog, *text);
        return 0;
      }
      case CDN_FILEOK: {
        const char* file = notify->lpOFN->lpstrFile;
        const std::string path(file, strnlen(file, notify->lpOFN->nMaxFile));
        std::string folder, name;
        SplitDialogPath(path, folder, name);
        if (state->hooks->OnFileNameOk(folder, name, static_cast<int>(notify->lpOFN->nFilterIndex))) return 0;
        break;
      }
      default:
        return 0;
    }
  } catch (...) {
    // A confirmation that failed refuses the name; other notifications
    // leave the dialog as it is.
    if (notify->hdr.code != CDN_FILEOK) return 0;
  }
  // Reached when the hook refuses the name or throws while confirming. A dialog procedure answers
  // WM_NOTIFY through DWLP_MSGRESULT, and a nonzero answer to CDN_FILEOK keeps the dialog open.
  SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
  return TRUE;
}

}  // namespace

// "Text|*.txt" becomes "Text", a NUL, "*.txt" and two NULs. A filter that already ends in "||"
// gets four, and the dialog stops at the first pair.
std::string NulSeparatedFilter(std::string_view filter) {
  std::string converted(filter);
  std::replace(converted.begin(), converted.end(), '|', '\0');
  converted.append(2, '\0');
  return converted;
}

void SplitDialogPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t separator = path.find_last_of("\\/");
  // A bare "a.bmp" gives an empty folder, while "C:\in/a.bmp" gives "C:\in" and "a.bmp", since
  // both kinds of slash count.
  if (separator == std::string::npos) {
    folder.clear();
    name = path;
    return;
  }
  folder = path.substr(0, separator);
  name = path.substr(separator + 1);
}

std::optional<SaveFileResult> Win32FileDialogs::GetSaveFileNameA(const SaveFileRequest& request, SaveFileHooks& hooks) {
  const std::string filter = NulSeparatedFilter(request.filter);
  std::vector<char> file(kPathCapacity, '\0');
  // Copies at most one character less than the buffer holds, so the last zero byte remains as
  // terminator.
  request.fileName.copy(file.data(), std::min(request.fileName.size(), file.size() - 1));
  HookState state{&request, &hooks};

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = reinterpret_cast<HWND>(request.owner);
  // Tests the request, not the converted text, which holds at least two NULs and so is not empty.
  dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(std::max(request.filterIndex, 0));
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = request.initialFolder.empty() ? nullptr : request.initialFolder.c_str();
  dialog.lpstrDefExt = request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                 (request.overwritePrompt ? OFN_OVERWRITEPROMPT : 0) | (request.pathMustExist ? OFN_PATHMUSTEXIST : 0);
  dialog.lpfnHook = SaveHook;
  dialog.lCustData = reinterpret_cast<LPARAM>(&state);

  const BOOL chosen = ::GetSaveFileNameA(&dialog);
  // The dialog and its controls are gone: the font is no longer in use.
  if (state.font != nullptr) DeleteObject(state.font);
  // Cancelling and a dialog that failed to open both end here.
  if (!chosen) return std::nullopt;
  SaveFileResult result;
  result.path.assign(file.data(), strnlen(file.data(), file.size()));
  result.filterIndex = static_cast<int>(dialog.nFilterIndex);
  return result;
}

}  // namespace q455::win32
