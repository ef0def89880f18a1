#include "repair/file_walk.h"

#include <algorithm>
#include <string_view>

#include "header/errors.h"
#include "platform/folder.h"

namespace repair {
namespace {

constexpr std::string_view kRecordingEndings[] = {".wav", ".wave", ".rf64", ".bw64"};

WalkEntry Failed(std::string path, platform::ErrorCode error) {
  return {std::move(path), header::ErrorBoxText(header::IoErrorText(error))};
}

// The text lists one file per line; a name that breaks a line would read as two entries.
bool HoldsNewline(const std::string& name) { return name.find('\n') != std::string::npos; }

WalkEntry NewlineInName(std::string path) {
  std::replace(path.begin(), path.end(), '\n', '?');
  return {std::move(path), "Name contains a newline: not read."};
}

// A folder's sort key ends in '/': "a/x.wav" sorts after "a.wav" and "a-b/y.wav" as their whole
// paths do, so walking in key order gives the byte order of the paths.
std::string SortKey(std::string name, bool folder) { return folder ? name + '/' : name; }

}  // namespace

bool IsRecordingName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return std::any_of(std::begin(kRecordingEndings), std::end(kRecordingEndings),
                     [&](std::string_view ending) { return std::string_view(lower).ends_with(ending); });
}

std::optional<WalkEntry> FileWalk::Next() {
  for (;;) {
    if (!stack_.empty()) {
      Folder& top = stack_.back();
      if (top.next == top.children.size()) {
        stack_.pop_back();
      } else if (auto entry = NextInFolder(top)) {
        return entry;
      }
      continue;
    }
    if (next_argument_ == arguments_.size()) return std::nullopt;
    if (auto entry = NextArgument()) return entry;
  }
}

// A file named on the command line is always taken, whatever its name; a folder is walked only
// with -r (without, it is the error it always was), and through a symbolic link named there.
std::optional<WalkEntry> FileWalk::NextArgument() {
  const std::string& argument = arguments_[next_argument_++];
  platform::FileInfo info;
  if (recursive_ && platform::PathInfo(argument, info) == 0 && info.kind == platform::FileKind::kFolder)
    return Enter(argument, true);
  return WalkEntry{argument, {}};
}

// `folder` is not used after Enter, which may move it.
std::optional<WalkEntry> FileWalk::NextInFolder(Folder& folder) {
  const Child& child = folder.children[folder.next++];
  const std::string name = child.folder ? child.key.substr(0, child.key.size() - 1) : child.key;
  std::string path = platform::JoinPath(folder.path, name);
  if (!child.folder && !IsRecordingName(name)) return std::nullopt;
  if (child.link && !links_in_folders_) return std::nullopt;
  if (HoldsNewline(name)) return NewlineInName(std::move(path));
  if (child.folder) return Enter(path, false);
  return WalkEntry{std::move(path), {}};
}

// Links met inside a folder are never followed into another folder; one that became a link
// since it was listed is refused.
std::optional<WalkEntry> FileWalk::Enter(const std::string& path, bool follow_link) {
  platform::Folder opened;
  if (const platform::ErrorCode error = platform::Folder::Open(path, follow_link, opened))
    return Failed(path, error);
  // A folder mounted inside itself would be walked for ever.
  if (OnTheWayDown(opened.Id())) return WalkEntry{path, "Folder inside itself: not walked again."};
  std::vector<platform::FolderEntry> entries;
  if (const platform::ErrorCode error = opened.List(entries)) return Failed(path, error);
  Folder folder{path, opened.Id(), {}, 0};
  folder.children.reserve(entries.size());
  for (platform::FolderEntry& entry : entries)
    folder.children.push_back({SortKey(std::move(entry.name), entry.is_folder), entry.is_folder, entry.is_link});
  std::sort(folder.children.begin(), folder.children.end(),
            [](const Child& a, const Child& b) { return a.key < b.key; });
  stack_.push_back(std::move(folder));
  return std::nullopt;
}

bool FileWalk::OnTheWayDown(const platform::FileId& id) const {
  return std::any_of(stack_.begin(), stack_.end(), [&](const Folder& f) { return f.id == id; });
}

}  // namespace repair
