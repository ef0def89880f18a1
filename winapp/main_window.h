#pragma once
// The program's one window, "Création header wave": the choice of the file, the three commands
// on it ("List Header", "Corriger un fichier", "List WaveFormat"), and the value labels and line
// lists the header tools fill. The window does no file work itself; each click runs the header
// tools, which reach the window through header::HeaderView. Besides the open-file dialog, the
// file can come from the command line or be dropped on the window.

#include <windows.h>
#include <shellapi.h>  // HDROP

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "header/header_view.h"

namespace winapp {

class MainWindow final : public header::HeaderView {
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
  void ShowErrorDialog(const std::string& text) override;
  void RepaintPending() override;
  void RunWhileRepainting(const std::function<void()>& work) override;

 private:
  enum class Command { kSelectFile, kListHeader, kCorrect, kListWaveFormat };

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

  void Run(Command command);
  void RunNextDeferred();
  void Execute(Command command);
  std::optional<std::wstring> RunOpenDialog();
  void ShowBox(const wchar_t* title, const std::string& text, UINT icon);
  void ShowBusy(bool busy);
  void PumpNonInput();

  HWND Control(int id) const { return GetDlgItem(window_, id); }
  HWND LabelOf(header::ValueLabel label) const;
  HWND ListOf(header::LineList list) const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  HWND focus_ = nullptr;  // the control to give the focus back to when the window is activated

  // A command asked for while another runs (a click dispatched by a box's or the repaint's
  // message loop) waits until the running one has ended, so two commands never interleave on
  // the same labels and file.
  bool command_running_ = false;
  std::deque<Command> deferred_;
  bool close_pending_ = false;  // closed during a command: closes once the command has ended

  // The busy cursor is on while a command works on the file, until its bytes are on the disk;
  // it is off while a box or the open-file dialog waits for the user.
  bool busy_ = false;
};

}  // namespace winapp
