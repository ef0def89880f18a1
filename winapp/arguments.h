#pragma once
// The program's command line: at most one file, which the window opens with as if it had been
// chosen with "Sélectionner". Explorer's "Open with" passes the file this way.

#include <span>
#include <string>

namespace winapp {

struct StartUp {
  std::wstring file;   // the full path to show, or empty for none
  std::wstring error;  // a wrong command line: what is wrong with it; empty when right
};

inline constexpr wchar_t kUsage[] = L"Usage: wavheader-gui.exe [FILE]";

// Parses the arguments behind the program name. A relative FILE is taken from the current
// folder and made a full path, "." and ".." steps resolved, as the open-file dialog answers.
// After "--" the argument is a file even when it starts with '-'; a lone "-" is a file name.
StartUp ParseArguments(std::span<const std::wstring> args);

}  // namespace winapp
