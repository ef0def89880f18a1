// Reads the window "Création header wave" of another process, the way a screen reader would:
// through the window manager's messages, never through a file the program writes. Prints UTF-8.
//
//   read_window.exe          the main window: its place, the focus, the tab order, and for each
//                            control its place in the client area, its style flags and its text;
//                            every list line (NAME.INDEX|text)
//   read_window.exe boxes    every other visible window of the program (message boxes, the
//                            open-file dialog): class, title, the id of its control that has
//                            the focus, and its controls' texts; an icon by where it lies on the
//                            screen (icon@LEFT,TOP,WIDTH,HEIGHT)
//   read_window.exe click NAME
//                            posts a click (BM_CLICK) to a button of the main window, as a click
//                            that reaches it while the program is busy
//   read_window.exe drop PATH
//                            drops PATH on the main window, as Explorer does (WM_DROPFILES)
//   read_window.exe close    asks the main window to close, as its title bar's close button
//                            does (WM_CLOSE)
// Exit status 3 when the window is not there, 2 for a wrong command line.

#include <windows.h>
#include <shlobj.h>  // DROPFILES
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "winapp/controls.h"
#include "platform/wide_text.h"

namespace {

struct Named {
  int id;
  const char* name;
};

// In the form's tab order, then the labels.
constexpr Named kControls[] = {
    {winapp::kEditFichier, "EditFichier"},
    {winapp::kButton5, "Button5"},
    {winapp::kListBox1, "ListBox1"},
    {winapp::kButtonCorrect, "ButtonCorrect"},
    {winapp::kButtonSelect, "ButtonSelect"},
    {winapp::kListBox2, "ListBox2"},
    {winapp::kButtonFormat, "ButtonFormat"},
    {winapp::kLabel2, "Label2"},
    {winapp::kLabel5, "Label5"},
    {winapp::kLabel1, "Label1"},
    {winapp::kLabelSize, "LabelSize"},
    {winapp::kLabelRIFF, "LabelRIFF"},
    {winapp::kLabelRIFFH, "LabelRIFFH"},
    {winapp::kLabel4, "Label4"},
    {winapp::kLabel6, "Label6"},
    {winapp::kLabel7, "Label7"},
    {winapp::kLabel8, "Label8"},
    {winapp::kLabelOffsetDATA, "LabelOffsetDATA"},
    {winapp::kLabelDATA, "LabelDATA"},
    {winapp::kLabelDATAH, "LabelDATAH"},
    {winapp::kLabelInfoChunk, "LabelInfoChunk"},
};

const char* NameOf(HWND main, HWND control) {
  if (!control) return "none";
  if (control == main) return "window";
  for (const Named& named : kControls) {
    if (GetDlgItem(main, named.id) == control) return named.name;
  }
  return "other";
}

// Messages that could wait on a busy program time out rather than hang the test.
LRESULT Ask(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 5000, &result))
    return -1;
  return static_cast<LRESULT>(result);
}

// WM_GETTEXT, which the system carries across processes for every window class.
std::string Text(HWND window) {
  const LRESULT length = Ask(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got =
      Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return platform::win32::Narrow(text);
}

std::string ListLine(HWND list, int index) {
  const LRESULT length = Ask(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length < 0) return "?";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = Ask(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return platform::win32::Narrow(text);
}

std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return platform::win32::Narrow(name);
}

// What the test looks at in a control's style.
std::string Flags(HWND control, const std::string& window_class) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  std::string flags;
  const auto add = [&flags](const char* flag) { flags += flags.empty() ? flag : std::string(" ") + flag; };
  if (style & WS_TABSTOP) add("tabstop");
  if (!(style & WS_VISIBLE)) add("hidden");
  if (style & WS_DISABLED) add("disabled");
  if (_wcsicmp(platform::win32::Widen(window_class).c_str(), L"Button") == 0) {
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) add("default");
    if (style & BS_MULTILINE) add("multiline");
  } else if (_wcsicmp(platform::win32::Widen(window_class).c_str(), L"Edit") == 0) {
    if (style & ES_READONLY) add("readonly");
  } else if (_wcsicmp(platform::win32::Widen(window_class).c_str(), L"ListBox") == 0) {
    if (style & LBS_SORT) add("sorted");
    add(("item-height=" + std::to_string(Ask(control, LB_GETITEMHEIGHT, 0, 0))).c_str());
  }
  return flags;
}

HWND FindMain() { return FindWindowW(winapp::kWindowClass, winapp::kWindowTitle); }

int DumpMain(HWND main) {
  std::printf("title|%s\n", Text(main).c_str());
  RECT outer{};
  GetWindowRect(main, &outer);
  std::printf("window|%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right - outer.left,
              outer.bottom - outer.top);
  RECT client{};
  GetClientRect(main, &client);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  std::printf("client|%ld,%ld,%ld,%ld\n", origin.x, origin.y, client.right, client.bottom);
  std::printf("enabled|%s\n", IsWindowEnabled(main) ? "yes" : "no");
  const bool big = Ask(main, WM_GETICON, ICON_BIG, 0) != 0 || GetClassLongPtrW(main, GCLP_HICON);
  const bool small = Ask(main, WM_GETICON, ICON_SMALL, 0) != 0 || GetClassLongPtrW(main, GCLP_HICONSM);
  std::printf("icon|%s%s\n", big ? "big" : "", small ? " small" : "");

  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread);
  std::printf("focus|%s\n", NameOf(main, thread.hwndFocus));

  std::string tab_order;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP)
      tab_order += (tab_order.empty() ? "" : " ") + std::string(NameOf(main, child));
  }
  std::printf("tab|%s\n", tab_order.c_str());

  for (const Named& named : kControls) {
    HWND control = GetDlgItem(main, named.id);
    if (!control) {
      std::printf("%s|missing\n", named.name);
      continue;
    }
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&box), 2);
    const std::string window_class = ClassOf(control);
    std::printf("%s|%s|%ld,%ld,%ld,%ld|%s|%s\n", named.name, window_class.c_str(), box.left,
                box.top, box.right - box.left, box.bottom - box.top,
                Flags(control, window_class).c_str(), Text(control).c_str());
    if (_wcsicmp(platform::win32::Widen(window_class).c_str(), L"ListBox") == 0) {
      const LRESULT count = Ask(control, LB_GETCOUNT, 0, 0);
      for (int i = 0; i < count; ++i)
        std::printf("%s.%d|%s\n", named.name, i, ListLine(control, i).c_str());
    }
  }
  return 0;
}

struct Search {
  DWORD process;
  HWND main;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
  return TRUE;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && window != search->main && IsWindowVisible(window))
    search->found.push_back(window);
  return TRUE;
}

// Where a control lies on the screen, for a look at its pixels.
std::string ScreenBox(HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  return std::to_string(box.left) + "," + std::to_string(box.top) + "," +
         std::to_string(box.right - box.left) + "," + std::to_string(box.bottom - box.top);
}

int DumpBoxes(HWND main) {
  Search search{0, main, {}};
  GetWindowThreadProcessId(main, &search.process);
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread);
  for (HWND box : search.found) {
    std::printf("box|%s|%s|owner=%s\n", ClassOf(box).c_str(), Text(box).c_str(),
                GetWindow(box, GW_OWNER) == main ? "main" : "other");
    // Where keys go now: a test types only once the box has the focus.
    if (thread.hwndFocus && IsChild(box, thread.hwndFocus))
      std::printf("  focus|%d\n", GetDlgCtrlID(thread.hwndFocus));
    std::vector<HWND> children;
    EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
      if (!IsWindowVisible(child)) continue;
      const std::string window_class = ClassOf(child);
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
      const bool icon = _wcsicmp(platform::win32::Widen(window_class).c_str(), L"Static") == 0 &&
                        (style & SS_TYPEMASK) == SS_ICON;
      std::printf("  %s|%d|%s\n", window_class.c_str(), GetDlgCtrlID(child),
                  (icon ? "icon@" + ScreenBox(child) : Text(child)).c_str());
    }
  }
  return 0;
}

int Click(HWND main, const std::string& name) {
  for (const Named& named : kControls) {
    if (named.name == name) {
      PostMessageW(GetDlgItem(main, named.id), BM_CLICK, 0, 0);
      return 0;
    }
  }
  std::fprintf(stderr, "read_window: no control %s\n", name.c_str());
  return 2;
}

// The drop's file list (DROPFILES, then the UTF-16 names, each ended by a zero, and one more
// zero) is made in the program's own memory, where its window reads it: a handle of this
// process would mean nothing there. The program frees it as a fixed block (DragFinish).
int Drop(HWND main, const std::wstring& name) {
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<char> list(sizeof header + (name.size() + 2) * sizeof(wchar_t), '\0');
  std::memcpy(list.data(), &header, sizeof header);
  std::memcpy(list.data() + sizeof header, name.data(), name.size() * sizeof(wchar_t));

  DWORD process_id = 0;
  GetWindowThreadProcessId(main, &process_id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
  if (!process) return 1;
  void* remote = VirtualAllocEx(process, nullptr, list.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  const bool written =
      remote && WriteProcessMemory(process, remote, list.data(), list.size(), nullptr);
  CloseHandle(process);
  if (!written) return 1;
  PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
  return 0;
}

}  // namespace

// wmain: a path to drop comes whole, whatever the system's code page.
int wmain(int argc, wchar_t* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);  // UTF-8 bytes and "\n" as they are
  HWND main = FindMain();
  if (!main) {
    std::fprintf(stderr, "read_window: no window \"Création header wave\"\n");
    return 3;
  }
  const std::wstring verb = argc > 1 ? argv[1] : L"";
  if (verb.empty()) return DumpMain(main);
  if (verb == L"boxes") return DumpBoxes(main);
  if (verb == L"click" && argc == 3) return Click(main, platform::win32::Narrow(argv[2]));
  if (verb == L"drop" && argc == 3) return Drop(main, argv[2]);
  if (verb == L"close" && argc == 2) return PostMessageW(main, WM_CLOSE, 0, 0) ? 0 : 1;
  std::fprintf(stderr, "usage: read_window.exe [boxes | click NAME | drop PATH | close]\n");
  return 2;
}
