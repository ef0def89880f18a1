#pragma once
// The window's controls: their ids and their designed places, in client pixels at 96 dots per
// inch. The ids are also how a test program finds each control from outside the process; none
// is IDOK (1) or IDCANCEL (2), which Enter and Escape send when no button takes them.

namespace winapp {

enum ControlId : int {
  kEditFichier = 1001,
  kButton5,
  kListBox1,
  kButtonCorrect,
  kButtonSelect,
  kListBox2,
  kButtonFormat,
  kLabel2,
  kLabel5,
  kLabel1,
  kLabelSize,
  kLabelRIFF,
  kLabelRIFFH,
  kLabel4,
  kLabel6,
  kLabel7,
  kLabel8,
  kLabelOffsetDATA,
  kLabelDATA,
  kLabelDATAH,
  kLabelInfoChunk,
};

// The window's class and title, by which the tests find it.
inline constexpr wchar_t kWindowClass[] = L"WavHeaderCreationHeaderWave";
inline constexpr wchar_t kWindowTitle[] = L"Cr\u00e9ation header wave";

// Where the window goes on a 96-dpi screen with room for it, and its outer size there.
inline constexpr int kWindowLeft = 257;
inline constexpr int kWindowTop = 160;
inline constexpr int kWindowWidth = 585;
inline constexpr int kWindowHeight = 478;

// Value labels are 13 pixels high and as wide as their text; so is every list line.
inline constexpr int kLabelHeight = 13;
inline constexpr int kListItemHeight = 13;

}  // namespace winapp
