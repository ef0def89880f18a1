#include "winapp/rebuild_box.h"

#include <commctrl.h>

#include "platform/wide_text.h"
#include "winapp/controls.h"
#include "windowlogic/rebuild_offer.h"

namespace winapp {
namespace {

// Not IDOK or IDCANCEL: Enter and Escape elsewhere must not press it.
constexpr int kChooseReference = 100;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// A message box cannot name its buttons; a task dialog can. It comes with the common controls 6,
// which the program's manifest asks for; a program without it (a test) gets OK and Cancel.
TaskDialogIndirectFunction TaskDialogIndirectOrNull() {
  static const auto function = [] {
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    return controls ? reinterpret_cast<TaskDialogIndirectFunction>(reinterpret_cast<void*>(
                          GetProcAddress(controls, "TaskDialogIndirect")))
                    : nullptr;
  }();
  return function;
}

}  // namespace

bool AskRebuildBox(HWND owner, const std::wstring& text) {
  const TaskDialogIndirectFunction task_dialog = TaskDialogIndirectOrNull();
  if (!task_dialog) {
    return MessageBoxW(owner, text.c_str(), kWindowTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  }
  namespace words = windowlogic::rebuild_offer;
  const std::wstring choose = platform::win32::Widen(words::kChooseButton);
  const std::wstring cancel = platform::win32::Widen(words::kCancelButton);
  const TASKDIALOG_BUTTON buttons[] = {{kChooseReference, choose.c_str()},
                                       {IDCANCEL, cancel.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags =
      TDF_USE_HICON_MAIN | TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = kWindowTitle;
  config.hMainIcon = LoadIconW(nullptr, IDI_QUESTION);
  config.pszContent = text.c_str();
  config.cButtons = ARRAYSIZE(buttons);
  config.pButtons = buttons;
  config.nDefaultButton = kChooseReference;
  int pressed = IDCANCEL;
  if (FAILED(task_dialog(&config, &pressed, nullptr, nullptr))) return false;
  return pressed == kChooseReference;
}

}  // namespace winapp
