#include "winapp/main_window.h"

#include <commdlg.h>

#include <utility>

#include "platform/wide_text.h"
#include "winapp/controls.h"
#include "winapp/rebuild_box.h"
#include "winapp/resources.h"
#include "windowlogic/placement.h"
#include "windowlogic/rebuild_offer.h"

namespace winapp {

using platform::win32::Narrow;
using platform::win32::Widen;

namespace {

// Posted to the window to run the next command that waited for the running one.
constexpr UINT kRunDeferred = WM_APP + 1;

struct ControlLayout {
  int id;
  const wchar_t* window_class;
  const wchar_t* text;
  DWORD style;
  DWORD ex_style;
  int left, top, width, height;  // client pixels at 96 dpi; a label's width follows its text
};

// Push buttons tell when they gain and lose the focus (BS_NOTIFY): the focused one is drawn as
// the default and Enter presses it, as in a dialog.
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
// Lists keep their lines in the order added and their designed height, whatever the font.
constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
// A caption is shown as is: on one line, and an '&' in it is no mnemonic.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;

// In the form's tab order first: the order of creation is the order Tab follows. The labels
// take no focus.
constexpr ControlLayout kControls[] = {
    {kEditFichier, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY,
     WS_EX_CLIENTEDGE, 8, 40, 553, 21},
    {kButton5, L"Button", L"List Header", kButton, 0, 8, 184, 75, 25},
    {kListBox1, L"ListBox", L"", kList, WS_EX_CLIENTEDGE, 88, 184, 473, 97},
    {kButtonCorrect, L"Button", L"Corriger un fichier", kButton | BS_DEFPUSHBUTTON, 0, 376, 8,
     185, 25},
    {kButtonSelect, L"Button", L"S\u00e9lectionner", kButton, 0, 8, 8, 75, 25},
    {kListBox2, L"ListBox", L"", kList, WS_EX_CLIENTEDGE, 88, 288, 473, 97},
    {kButtonFormat, L"Button", L"List WaveFormat", kButton | BS_MULTILINE, 0, 8, 288, 75, 49},
    {kLabel2, L"Static", L"FileSize", kLabel, 0, 136, 64, 0, kLabelHeight},
    {kLabel5, L"Static", L"RIFF Size", kLabel, 0, 216, 64, 0, kLabelHeight},
    {kLabel1, L"Static", L"RIFF Hexa", kLabel, 0, 296, 64, 0, kLabelHeight},
    {kLabelSize, L"Static", L"00000", kLabel, 0, 136, 83, 0, kLabelHeight},
    {kLabelRIFF, L"Static", L"00000", kLabel, 0, 216, 83, 0, kLabelHeight},
    {kLabelRIFFH, L"Static", L"00000", kLabel, 0, 296, 83, 0, kLabelHeight},
    {kLabel4, L"Static", L"Offset DATA", kLabel, 0, 136, 112, 0, kLabelHeight},
    {kLabel6, L"Static", L"DATA Size", kLabel, 0, 216, 112, 0, kLabelHeight},
    {kLabel7, L"Static", L"DATA Size", kLabel, 0, 296, 112, 0, kLabelHeight},
    {kLabel8, L"Static", L"INFO CHUNK Size", kLabel, 0, 408, 112, 0, kLabelHeight},
    {kLabelOffsetDATA, L"Static", L"00000", kLabel, 0, 136, 131, 0, kLabelHeight},
    {kLabelDATA, L"Static", L"00000", kLabel, 0, 216, 131, 0, kLabelHeight},
    {kLabelDATAH, L"Static", L"00000", kLabel, 0, 296, 131, 0, kLabelHeight},
    {kLabelInfoChunk, L"Static", L"00000", kLabel, 0, 408, 131, 0, kLabelHeight},
};

constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

bool IsButton(int id) {
  return id == kButtonSelect || id == kButton5 || id == kButtonCorrect || id == kButtonFormat;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

// The window's pixels per inch: its screen's under per-monitor awareness (Windows 10 1607 and
// later), else the system's.
UINT WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi) {
    if (const UINT dpi = get_dpi(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? UINT(dpi) : 96;
}

// The focused push button looks like the default one, and Enter presses it.
void ShowAsDefault(HWND button, bool is_default) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
  const DWORD kind = is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  SendMessageW(button, BM_SETSTYLE, (style & 0xFFFF & ~DWORD(BS_TYPEMASK)) | kind, TRUE);
}

}  // namespace

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (wake_) CloseHandle(wake_);
}

bool MainWindow::Create(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(WAVHEADER_ICON), IMAGE_ICON,
                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(WAVHEADER_ICON), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&window_class)) return false;
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  // Made at its place on a 96-dpi screen, then fitted to the density of the screen it is on.
  if (!CreateWindowExW(0, kWindowClass, kWindowTitle, kWindowStyle, kWindowLeft, kWindowTop,
                       kWindowWidth, kWindowHeight, nullptr, nullptr, instance, this)) {
    return false;
  }
  dpi_ = WindowDpi(window_);
  CreateControls();
  Layout();
  PlaceOnScreen();
  DragAcceptFiles(window_, TRUE);
  return true;
}

void MainWindow::Show(int show_command) {
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
}

void MainWindow::CreateControls() {
  const auto instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  for (const ControlLayout& layout : kControls) {
    CreateWindowExW(layout.ex_style, layout.window_class, layout.text, layout.style, 0, 0, 0, 0,
                    window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), instance,
                    nullptr);
  }
  // Enter at start presses "Corriger un fichier".
  focus_ = Control(kButtonCorrect);
}

int MainWindow::Scale(int pixels) const { return MulDiv(pixels, int(dpi_), 96); }

void MainWindow::Layout() {
  // MS Sans Serif 8 points, as the fixed layout is drawn; at 96 dpi, 11 pixels high.
  HFONT font = CreateFontW(-MulDiv(8, int(dpi_), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  for (const ControlLayout& layout : kControls) {
    HWND control = Control(layout.id);
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    MoveWindow(control, Scale(layout.left), Scale(layout.top), Scale(layout.width),
               Scale(layout.height), TRUE);
  }
  if (font) {
    if (font_) DeleteObject(font_);
    font_ = font;
  }
  for (const ControlLayout& layout : kControls) {
    if (layout.width == 0) FitLabel(Control(layout.id));
  }
  // After the font: a list box measures its lines anew when its font changes.
  for (const int list : {kListBox1, kListBox2})
    SendMessageW(Control(list), LB_SETITEMHEIGHT, 0, Scale(kListItemHeight));
  InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::FitLabel(HWND label) const {
  const std::wstring text = WindowText(label);
  SIZE size{};
  if (HDC dc = GetDC(label)) {
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  SetWindowPos(label, nullptr, 0, 0, size.cx, Scale(kLabelHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::PlaceOnScreen() {
  using windowlogic::Box;
  const Box wanted{Scale(kWindowLeft), Scale(kWindowTop), Scale(kWindowWidth),
                   Scale(kWindowHeight)};
  const RECT wanted_rect{wanted.left, wanted.top, wanted.left + wanted.width,
                         wanted.top + wanted.height};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  Box work_area;
  if (GetMonitorInfoW(MonitorFromRect(&wanted_rect, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    const RECT& area = monitor.rcWork;
    work_area = {area.left, area.top, area.right - area.left, area.bottom - area.top};
  }
  const Box placed = windowlogic::PlaceOnWorkArea(wanted, work_area);
  SetWindowPos(window_, nullptr, placed.left, placed.top, placed.width, placed.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(window, message, wparam, lparam);
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case kRunDeferred:
      RunHeldBack();
      return 0;
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SETCURSOR:
      if (Busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE: {
      const bool active = LOWORD(wparam) != WA_INACTIVE;
      const bool minimized = HIWORD(wparam) != 0;
      OnActivate(active, minimized);
      if (active && !minimized) return 0;  // the focus is given; not to the window itself
      break;
    }
    case WM_DPICHANGED: {
      // Another screen, or another scaling: the same layout at the new density, where the
      // system suggests.
      dpi_ = HIWORD(wparam);
      Layout();
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // The system keeps a window within the screen plus its frame; on a smaller screen this one
      // keeps its size all the same, its right and bottom cut, as the fixed layout needs.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMaxTrackSize.x = std::max<LONG>(limits->ptMaxTrackSize.x, Scale(kWindowWidth));
      limits->ptMaxTrackSize.y = std::max<LONG>(limits->ptMaxTrackSize.y, Scale(kWindowHeight));
      return 0;
    }
    case WM_CLOSE:
      // Not under a running command, which goes on with the window's labels and lists; the
      // window closes once it has ended.
      if (!MayClose()) return 0;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void MainWindow::OnActivate(bool active, bool minimized) {
  // A plain window keeps no focus of its own across activations, as a dialog does.
  if (!active) {
    HWND focused = GetFocus();
    if (focused && IsChild(window_, focused)) focus_ = focused;
    return;
  }
  if (!minimized) SetFocus(focus_ ? focus_ : Control(kButtonCorrect));
}

void MainWindow::OnCommand(int id, int code, HWND control) {
  if (!IsButton(id)) return;  // Enter and Escape elsewhere than on a button (IDOK, IDCANCEL)
  switch (code) {
    case BN_SETFOCUS:
    case BN_KILLFOCUS:
      ShowAsDefault(control, code == BN_SETFOCUS);
      return;
    case BN_CLICKED:
      break;
    default:
      return;
  }
  using windowlogic::Command;
  switch (id) {
    case kButtonSelect:
      Request(Command::kSelectFile);
      break;
    case kButton5:
      Request(Command::kListHeader);
      break;
    case kButtonCorrect:
      Request(Command::kCorrect);
      break;
    case kButtonFormat:
      Request(Command::kListWaveFormat);
      break;
    default:
      break;
  }
}

void MainWindow::ChooseFile() {
  if (const std::optional<std::wstring> path = RunOpenDialog()) ShowChosenFile(*path);
}

void MainWindow::PostRunHeldBack() { PostMessageW(window_, kRunDeferred, 0, 0); }

void MainWindow::CloseWindow() { PostMessageW(window_, WM_CLOSE, 0, 0); }

bool MainWindow::AskRebuild(const std::string& text) { return AskRebuildBox(window_, Widen(text)); }

std::optional<std::string> MainWindow::ChooseReferenceFile() {
  const std::wstring title = Widen(windowlogic::rebuild_offer::kDialogTitle);
  const std::optional<std::wstring> path = RunOpenDialog(title.c_str());
  if (!path) return std::nullopt;
  return Narrow(*path);
}

void MainWindow::ShowChosenPath(const std::string& path) { ShowChosenFile(Widen(path)); }

std::optional<std::wstring> MainWindow::RunOpenDialog(const wchar_t* title) {
  // Wave files offered; a typed name of a file or folder that does not exist is taken as is,
  // with no extension added.
  static constexpr wchar_t kFilter[] = L"Fichiers dict\u00e9e\0*.wav\0";
  std::wstring path(32768, L'\0');  // the longest path the system takes
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = DWORD(path.size());
  dialog.lpstrDefExt = nullptr;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;  // cancelled
  path.resize(path.find(L'\0'));
  if (path.empty()) return std::nullopt;
  return path;
}

void MainWindow::ShowChosenFile(const std::wstring& path) {
  HWND edit = Control(kEditFichier);
  SetWindowTextW(edit, path.c_str());
  // The path's start in view: the drive and the first folders tell most.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void MainWindow::OnDrop(HDROP drop) {
  // Only between commands: a command works on the file chosen when it started. Of several
  // items, the first; a folder is refused. A file that does not exist is taken, as the
  // open-file dialog takes a typed name.
  std::optional<std::wstring> path;
  if (!CommandRunning() && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    name.resize(DragQueryFileW(drop, 0, name.data(), length + 1));
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!name.empty() && !folder) path = std::move(name);
  }
  DragFinish(drop);
  if (path) ShowChosenFile(*path);
}

void MainWindow::ShowBox(const wchar_t* title, const std::string& text, UINT icon) {
  MessageBoxW(window_, Widen(text).c_str(), title, MB_OK | icon);
}

void MainWindow::ShowErrorKindBox(const std::string& text) {
  ShowBox(L"Erreur", text, MB_ICONERROR);
}

void MainWindow::ShowDefaultErrorBox(const std::string& text) {
  ShowBox(kWindowTitle, text, MB_ICONSTOP);
}

void MainWindow::ShowBusyCursor(bool busy) {
  if (busy) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return;
  }
  // The pointer shows what lies under it now, not at its next move.
  POINT at{};
  if (!GetCursorPos(&at)) return;
  HWND under = WindowFromPoint(at);
  if (!under || (under != window_ && !IsChild(window_, under))) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(LOWORD(hit), WM_MOUSEMOVE));
}

void MainWindow::PumpNonInputEvents(bool wait) {
  // Paints, sent and posted messages (timers, drops, which a running command refuses); clicks
  // and keys stay queued until the command has ended, and then run in the order given.
  RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0,
                      PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(int(message.wParam));  // for the main loop, once the command has ended
      return;
    }
    DispatchMessageW(&message);
  }
  if (!wait) return;
  // Until such a message comes or WakeUp; without an event to wake it, a short wait at a time.
  const DWORD count = wake_ ? 1 : 0;
  const DWORD woke = MsgWaitForMultipleObjectsEx(
      count, &wake_, wake_ ? INFINITE : 10, QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER, 0);
  if (woke == WAIT_FAILED) Sleep(10);
}

void MainWindow::WakeUp() {
  if (wake_) SetEvent(wake_);
}

std::string MainWindow::FilePath() const { return Narrow(WindowText(Control(kEditFichier))); }

std::string MainWindow::Caption(header::ValueLabel label) const {
  return Narrow(WindowText(LabelOf(label)));
}

void MainWindow::SetCaption(header::ValueLabel label, const std::string& text) {
  HWND widget = LabelOf(label);
  SetWindowTextW(widget, Widen(text).c_str());
  FitLabel(widget);
}

void MainWindow::ClearLines(header::LineList list) {
  SendMessageW(ListOf(list), LB_RESETCONTENT, 0, 0);
}

void MainWindow::AddLine(header::LineList list, const std::string& line) {
  const std::wstring text = Widen(line);
  SendMessageW(ListOf(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND MainWindow::LabelOf(header::ValueLabel label) const {
  switch (label) {
    case header::ValueLabel::kSize:
      return Control(kLabelSize);
    case header::ValueLabel::kRiff:
      return Control(kLabelRIFF);
    case header::ValueLabel::kRiffHex:
      return Control(kLabelRIFFH);
    case header::ValueLabel::kOffsetData:
      return Control(kLabelOffsetDATA);
    case header::ValueLabel::kData:
      return Control(kLabelDATA);
    case header::ValueLabel::kDataHex:
      return Control(kLabelDATAH);
    case header::ValueLabel::kInfoChunk:
      return Control(kLabelInfoChunk);
  }
  return Control(kLabelSize);
}

HWND MainWindow::ListOf(header::LineList list) const {
  return Control(list == header::LineList::kHeader ? kListBox1 : kListBox2);
}

}  // namespace winapp
