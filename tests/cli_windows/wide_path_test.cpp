// The path the Win32 calls get for a path the user gave or a walk joined. What Wine cannot
// show through wavheader.exe is checked here on the path itself: Wine reaches paths past
// MAX_PATH in any form, so a short name in a deep current folder opens there without its
// \\?\ form, as it would not on Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace {

using platform::win32::Narrow;
using platform::win32::WidePath;
using platform::win32::Widen;

// Twelve folders of 26 characters: past MAX_PATH behind any drive.
std::wstring DeepFolders(wchar_t separator) {
  std::wstring deep;
  for (int i = 1; i <= 12; ++i) deep += separator + (L"folder-with-a-long-name-" + std::to_wstring(i));
  return deep;
}

std::wstring CurrentFolder() {
  std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  if (folder.ends_with(L'\\')) folder.pop_back();  // a drive's root
  return folder;
}

// Paths that name their drive, share or device: their form depends on nothing else.
TEST(WidePath, FullPaths) {
  const struct {
    const char* path;
    const wchar_t* wide;
  } cases[] = {
      // Short, every name plain: as given, which Windows reads as written.
      {R"(C:\Recordings\monday.wav)", LR"(C:\Recordings\monday.wav)"},
      {"C:/Recordings/monday.wav", L"C:/Recordings/monday.wav"},
      {"//./C:/Recordings/monday.wav", L"//./C:/Recordings/monday.wav"},
      {"NUL", L"NUL"},  // a device, which GetFullPathNameW knows as \\.\NUL
      // A name that ends in a dot or a space, anywhere: kept by the \\?\ form only.
      {R"(C:\Réunion 12.03.\a.wav)", LR"(\\?\C:\Réunion 12.03.\a.wav)"},
      {R"(C:\Notes \a.wav)", LR"(\\?\C:\Notes \a.wav)"},
      {R"(C:\Notes )", LR"(\\?\C:\Notes )"},
      {R"(C:\Takes.)", LR"(\\?\C:\Takes.)"},
      {"C:/rec/x.wav.", LR"(\\?\C:\rec\x.wav.)"},
      {R"(C:\rec\...)", LR"(\\?\C:\rec\...)"},
      // "." and "..", which the \\?\ form would take for names, are resolved first.
      {R"(C:\rec\.\..\Takes.\..\Takes.\a.wav)", LR"(\\?\C:\Takes.\a.wav)"},
      {R"(C:\..\Takes.\a.wav)", LR"(\\?\C:\Takes.\a.wav)"},
      {R"(\\server\share\Takes.\a.wav)", LR"(\\?\UNC\server\share\Takes.\a.wav)"},
      {"//server/share/Notes /a.wav", LR"(\\?\UNC\server\share\Notes \a.wav)"},
      {R"(\\server\share.\a.wav)", LR"(\\server\share.\a.wav)"},  // a share's name is no folder's
      {R"(\\.\C:\Takes.\a.wav)", LR"(\\?\C:\Takes.\a.wav)"},
      {"//./C:/Takes./a.wav", LR"(\\?\C:\Takes.\a.wav)"},
      // The \\?\ form as it stands; written with "/", the same with "\".
      {R"(\\?\C:\Takes.\a.wav)", LR"(\\?\C:\Takes.\a.wav)"},
      {R"(\\?\C:\rec\..\a.wav)", LR"(\\?\C:\rec\..\a.wav)"},
      {"//?/C:/Takes./a.wav", LR"(\\?\C:\Takes.\a.wav)"},
      {"//?/C:/rec/monday.wav", LR"(\\?\C:\rec\monday.wav)"},
      {R"(\\?/C:/rec/monday.wav)", LR"(\\?\C:\rec\monday.wav)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(WidePath(c.path)), Narrow(c.wide)) << c.path;
}

TEST(WidePath, LongFullPaths) {
  const std::wstring deep = DeepFolders(L'\\');
  const std::wstring slashed = DeepFolders(L'/');
  const struct {
    std::wstring path;
    std::wstring wide;
  } cases[] = {
      {L"C:" + deep + L"\\a.wav", LR"(\\?\C:)" + deep + L"\\a.wav"},
      {L"C:" + slashed + L"/a.wav", LR"(\\?\C:)" + deep + L"\\a.wav"},
      {L"C:" + deep + deep + L"\\a.wav", LR"(\\?\C:)" + deep + deep + L"\\a.wav"},  // twice MAX_PATH
      {LR"(\\server\share)" + deep + L"\\a.wav", LR"(\\?\UNC\server\share)" + deep + L"\\a.wav"},
      // Neither read as a server named "?" or ".".
      {L"//?/C:" + slashed + L"/a.wav", LR"(\\?\C:)" + deep + L"\\a.wav"},
      {L"//./C:" + slashed + L"/a.wav", LR"(\\?\C:)" + deep + L"\\a.wav"},
      {LR"(\\.\C:)" + deep + L"\\a.wav", LR"(\\?\C:)" + deep + L"\\a.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(WidePath(Narrow(c.path))), Narrow(c.wide)) << Narrow(c.path);
  // Long as typed, short in full: the \\?\ form too, with "..", which it would take for a
  // name, resolved.
  std::string climbing = R"(C:\rec)";
  for (int i = 0; i < 60; ++i) climbing += R"(\a\..)";
  EXPECT_EQ(Narrow(WidePath(climbing + R"(\monday.wav)")), R"(\\?\C:\rec\monday.wav)");
}

// Relative paths: resolved against the current folder, which is where the length counts.
class RelativeWidePath : public ::testing::Test {
 protected:
  void SetUp() override { start_ = CurrentFolder(); }
  void TearDown() override {
    ::SetCurrentDirectoryW(start_.c_str());
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::RemoveDirectoryW(made->c_str());
  }

  // Makes the folders of `deep` under the temporary folder and goes there; its full path.
  std::wstring GoDeep(const std::wstring& deep) {
    std::wstring temp(MAX_PATH + 1, L'\0');
    temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    std::wstring folder = LR"(\\?\)" + temp.substr(0, temp.size() - 1);
    for (std::size_t at = 1; at <= deep.size(); ++at) {
      if (at < deep.size() && deep[at] != L'\\') continue;
      folder = LR"(\\?\)" + temp.substr(0, temp.size() - 1) + deep.substr(0, at);
      if (::CreateDirectoryW(folder.c_str(), nullptr)) made_.push_back(folder);
    }
    if (folder.size() < MAX_PATH + 4) folder.erase(0, 4);  // the current folder as a user's is
    EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str())) << "error " << ::GetLastError();
    return CurrentFolder();
  }

  std::wstring start_;
  std::vector<std::wstring> made_;
};

TEST_F(RelativeWidePath, ShortNameInADeepFolder) {
  const std::wstring here = GoDeep(L"\\wavheader-wide-path" + DeepFolders(L'\\'));
  ASSERT_GT(here.size(), std::size_t{MAX_PATH});
  const std::wstring literal = here.starts_with(LR"(\\?\)") ? here : LR"(\\?\)" + here;
  EXPECT_EQ(Narrow(WidePath("a.wav")), Narrow(literal + L"\\a.wav"));
  EXPECT_EQ(Narrow(WidePath("sub/a.wav")), Narrow(literal + L"\\sub\\a.wav"));
}

TEST_F(RelativeWidePath, NamesEndingInADotOrASpace) {
  const std::wstring here = GoDeep(L"\\wavheader-wide-path\\rec");
  const std::wstring up = here.substr(0, here.rfind(L'\\'));
  const std::wstring drive = here.substr(0, 2);
  const struct {
    std::string path;
    std::wstring wide;
  } cases[] = {
      {"a.wav", L"a.wav"},
      {R"(Takes\a.wav)", LR"(Takes\a.wav)"},
      {R"(Takes.\a.wav)", LR"(\\?\)" + here + LR"(\Takes.\a.wav)"},
      {"Notes /a.wav", LR"(\\?\)" + here + LR"(\Notes \a.wav)"},
      {"x.wav.", LR"(\\?\)" + here + LR"(\x.wav.)"},
      {R"(.\sub\..\x.wav.)", LR"(\\?\)" + here + LR"(\x.wav.)"},
      {R"(..\Takes.\a.wav)", LR"(\\?\)" + up + LR"(\Takes.\a.wav)"},
      {R"(\Notes \a.wav)", LR"(\\?\)" + drive + LR"(\Notes \a.wav)"},
      {Narrow(drive) + R"(Takes.\a.wav)", LR"(\\?\)" + here + LR"(\Takes.\a.wav)"},  // the drive's current folder
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(WidePath(c.path)), Narrow(c.wide)) << c.path;
}

}  // namespace
