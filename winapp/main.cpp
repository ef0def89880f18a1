// Start-up: the command line, the one main window, the message loop until it closes.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "winapp/arguments.h"
#include "winapp/controls.h"
#include "winapp/main_window.h"

namespace {

constexpr int kExitUsage = 2;

std::vector<std::wstring> Arguments() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return {};
  std::vector<std::wstring> behind_name;
  for (int i = 1; i < count; ++i) behind_name.emplace_back(args[i]);
  LocalFree(args);
  return behind_name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  const winapp::StartUp start = winapp::ParseArguments(Arguments());
  if (!start.error.empty()) {
    // No console to write to: the words go into a box.
    const std::wstring text = L"wavheader-gui: " + start.error + L"\n" + winapp::kUsage;
    MessageBoxW(nullptr, text.c_str(), winapp::kWindowTitle, MB_OK | MB_ICONSTOP);
    return kExitUsage;
  }

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  winapp::MainWindow window;
  if (!window.Create(instance)) return 1;
  if (!start.file.empty()) window.ShowChosenFile(start.file);
  window.Show(show_command);

  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    // Tab moves between the controls and Enter presses the focused button, as in a dialog.
    if (window.handle() && IsDialogMessageW(window.handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}
