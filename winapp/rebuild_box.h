#pragma once
// The offer to rebuild a header that is gone, as the Win32 window asks it.

#include <windows.h>

#include <string>

namespace winapp {

// A modal box owned by `owner`: the window's title, the question icon, `text`, and the buttons
// "Choisir l'enregistrement…" (the default) and "Annuler" (also Escape and the close button).
// True for the first.
bool AskRebuildBox(HWND owner, const std::wstring& text);

}  // namespace winapp
