#pragma once
// The program's one window, "Création header wave": the choice of the file, the three commands
// on it ("List Header", "Corriger un fichier", "List WaveFormat"), and the value labels and line
// lists the header tools fill. The window does no file work itself; each click asks
// windowlogic::CommandWindow, which runs the commands for both windows, to run the header tools,
// which reach the window through header::HeaderView. This class gives the Win32 part: the
// controls, their messages, the boxes, the cursor and the message loop. Besides the open-file
// dialog, the file can come from the command line or be dropped on the window.

#include <windows.h>
#include <shellapi.h>  // HDROP

#include <optional>
#include <string>

#include "windowlogic/command_window.h"

namespace winapp {

class MainWindow final : public windowlogic::CommandWindow {
 public:
  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  // Makes the window, hidden, with its controls laid out for its screen's pixel density and
  // placed on that screen. False when the system refuses a window.
  bool Create(HINSTANCE instance);
  HWND handle() const { return window_; }
  void Show(int show_command);

  // Shows `path` as the file to work on, as "Sélectionner" does with the dialog's answer.
  void ShowChosenFile(const std::wstring& path);

  // header::HeaderView. The value labels' texts are the store of the correction's numbers.
  std::string FilePath() const override;
  std::string Caption(header::ValueLabel label) const override;
  void SetCaption(header::ValueLabel label, const std::string& text) override;
  void ClearLines(header::LineList list) override;
  void AddLine(header::LineList list, const std::string& line) override;

 private:
  // windowlogic::CommandWindow: the Win32 part.
  void ChooseFile() override;
  void ShowBusyCursor(bool busy) override;
  void ShowErrorKindBox(const std::string& text) override;
  void ShowDefaultErrorBox(const std::string& text) override;
  void PostRunHeldBack() override;
  void CloseWindow() override;
  void PumpNonInputEvents(bool wait) override;
  void WakeUp() override;
  bool AskRebuild(const std::string& text) override;
  std::optional<std::string> ChooseReferenceFile() override;
  void ShowChosenPath(const std::string& path) override;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code, HWND control);
  void OnActivate(bool active, bool minimized);
  void OnDrop(HDROP drop);

  void CreateControls();
  void Layout();
  void FitLabel(HWND label) const;
  void PlaceOnScreen();
  int Scale(int pixels) const;

  // The open-file dialog, with the system's title unless given one.
  std::optional<std::wstring> RunOpenDialog(const wchar_t* title = nullptr);
  void ShowBox(const wchar_t* title, const std::string& text, UINT icon);

  HWND Control(int id) const { return GetDlgItem(window_, id); }
  HWND LabelOf(header::ValueLabel label) const;
  HWND ListOf(header::LineList list) const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  HWND focus_ = nullptr;  // the control to give the focus back to when the window is activated

  // Set by a sync's helper thread to end the wait for messages (auto-reset).
  HANDLE wake_ = nullptr;
};

}  // namespace winapp
