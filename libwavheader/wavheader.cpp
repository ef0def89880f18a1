// The C interface over the repair of the core (repair/): conversions of its outcomes into the
// caller's structs, and a guard at every entry point so that no exception crosses into C.

#include "libwavheader/wavheader.h"

#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "platform/file.h"
#include "repair/file_repair.h"
#include "repair/folder_repair.h"

// The handle behind a folder walk. It owns the path text, so the pointer handed to the caller
// lasts until the next file is returned or the walk is closed.
struct wh_folder {
  repair::FolderRepair walk;
  std::string path;  // the last file's, for wh_folder_next's *path
};

namespace {

// The smallest struct_size accepted. Both follow the current structs, so a field added to either
// one raises its minimum and turns away callers built with the smaller struct.
constexpr std::size_t kResultSizeV1 = sizeof(wh_result);
constexpr std::size_t kPolicySizeV1 = sizeof(wh_policy);

// Runs `call`, turning what it throws into a return code.
template <typename Call>
int Guarded(Call call) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process.
  // bad_alloc has to come before the catch-all to keep its own code.
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return WH_E_NO_MEMORY;
  } catch (...) {
    return WH_E_INTERNAL;
  }
}

// Checked before anything is written, since Fill writes all of the version 1 fields.
bool Valid(const wh_result* result) { return result != nullptr && result->struct_size >= kResultSizeV1; }

// Copies `text` into `message`, cut before a character that would not fit whole.
void CopyMessage(const std::string& text, char (&message)[WH_MESSAGE_SIZE]) {
  std::size_t length = text.size();
  if (length >= WH_MESSAGE_SIZE) {
    // text[length] is the first byte left out. If it is a UTF-8 continuation byte (10xxxxxx), the
    // cut would split a character, so it moves back to the lead byte. A two-byte character at
    // WH_MESSAGE_SIZE - 2 and - 1 is thus dropped whole, and one byte stays free for the
    // terminator.
    length = WH_MESSAGE_SIZE - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(message, text.data(), length);
  message[length] = '\0';
}

wh_sizes ToC(const repair::Sizes& sizes) {
  // The values are matched by position, so this order must follow the order of the fields in
  // wh_sizes.
  return {sizes.file_size, sizes.riff_size, sizes.data_offset, sizes.data_size, sizes.info_size};
}

void Fill(const repair::Outcome& outcome, wh_result* result) {
  // The caller's struct may be a later version's, larger: only version 1's part is ours.
  result->status = static_cast<std::int32_t>(outcome.status);
  result->skip = static_cast<std::int32_t>(outcome.skip);
  result->reserved = 0;
  result->before = ToC(outcome.before);
  result->after = ToC(outcome.after);
  CopyMessage(outcome.message, result->message);
}

// Fill casts the enumerators straight to integers. These checks stop the build when a number
// changes on one side only.
static_assert(static_cast<int>(repair::Status::kOk) == WH_STATUS_OK);
static_assert(static_cast<int>(repair::Status::kNeedsRepair) == WH_STATUS_NEEDS_REPAIR);
static_assert(static_cast<int>(repair::Status::kRepaired) == WH_STATUS_REPAIRED);
static_assert(static_cast<int>(repair::Status::kRefused) == WH_STATUS_REFUSED);
static_assert(static_cast<int>(repair::Status::kError) == WH_STATUS_ERROR);
static_assert(static_cast<int>(repair::Status::kSkipped) == WH_STATUS_SKIPPED);
static_assert(static_cast<int>(repair::Skip::kTooRecent) == WH_SKIP_TOO_RECENT);
static_assert(static_cast<int>(repair::Skip::kOpenForWriting) == WH_SKIP_OPEN_FOR_WRITING);
static_assert(static_cast<int>(repair::Skip::kLocked) == WH_SKIP_LOCKED);

// Other bits are refused rather than ignored, so a caller learns that an option it asked for is
// not supported.
constexpr unsigned kKnownFlags = WH_DRY_RUN | WH_KEEP_MTIME;

// The policy the caller gave, or the defaults; nothing when it is not one we can read.
std::optional<repair::FolderPolicy> PolicyOf(const wh_policy* policy) {
  repair::FolderPolicy folder_policy;
  if (policy == nullptr) return folder_policy;
  // struct_size is tested first, because the fields behind it may be read only when the caller's
  // struct is large enough to hold them.
  if (policy->struct_size < kPolicySizeV1 || (policy->flags & ~kKnownFlags) != 0 ||
      !(policy->min_age_seconds >= 0))  // also NaN
    return std::nullopt;
  folder_policy.min_age_seconds = policy->min_age_seconds;
  folder_policy.dry_run = (policy->flags & WH_DRY_RUN) != 0;
  folder_policy.keep_mtime = (policy->flags & WH_KEEP_MTIME) != 0;
  return folder_policy;
}

}  // namespace

extern "C" {

const char* wh_version(void) { return WAVHEADER_VERSION; }

// The texts are string literals: they stay valid for the whole run and the caller must not free
// them.
const char* wh_strerror(int code) {
  switch (code) {
    case WH_OK:
      return "no error";
    case WH_E_INVALID:
      return "invalid argument";
    case WH_E_NO_MEMORY:
      return "out of memory";
    case WH_E_NOT_FOLDER:
      return "not a folder";
    case WH_E_STOPPED:
      return "stopped by the callback";
    case WH_E_INTERNAL:
      return "internal error";
    default:
      return "unknown error";
  }
}

// WH_OK says only that the check ran to an outcome; what was found in the file, errors included,
// stands in result->status.
int wh_check(const char* path, wh_result* result) {
  if (path == nullptr || !Valid(result)) return WH_E_INVALID;
  return Guarded([&] {
    Fill(repair::Check(path), result);
    return WH_OK;
  });
}

int wh_fix(const char* path, unsigned flags, wh_result* result) {
  if (path == nullptr || !Valid(result) || (flags & ~kKnownFlags) != 0) return WH_E_INVALID;
  return Guarded([&] {
    repair::FixOptions options;
    options.dry_run = (flags & WH_DRY_RUN) != 0;
    options.keep_mtime = (flags & WH_KEEP_MTIME) != 0;
    Fill(repair::Fix(path, options), result);
    return WH_OK;
  });
}

void wh_policy_init(wh_policy* policy) {
  if (policy == nullptr) return;
  // Taken from a default FolderPolicy, so the minimum age here is the one a null policy gets.
  const repair::FolderPolicy defaults;
  policy->struct_size = sizeof(wh_policy);
  policy->flags = 0;
  policy->min_age_seconds = defaults.min_age_seconds;
}

int wh_folder_open(const char* folder, const wh_policy* policy, wh_folder** walk) {
  // Cleared before the other checks, so after a failure the caller holds null, which
  // wh_folder_close accepts.
  if (walk == nullptr) return WH_E_INVALID;
  *walk = nullptr;
  const std::optional<repair::FolderPolicy> folder_policy = PolicyOf(policy);
  if (folder == nullptr || !folder_policy) return WH_E_INVALID;
  return Guarded([&] {
    platform::FileInfo info;
    // A path that cannot be looked up, such as a missing one, is reported as not a folder too.
    if (platform::PathInfo(folder, info) != 0 || info.kind != platform::FileKind::kFolder) return WH_E_NOT_FOLDER;
    *walk = new wh_folder{repair::FolderRepair(folder, *folder_policy), {}};
    return WH_OK;
  });
}

// Returns 1 with a file's result, 0 when the walk is over, or an error code. At the end neither
// result nor *path is touched.
int wh_folder_next(wh_folder* walk, wh_result* result, const char** path) {
  if (walk == nullptr || path == nullptr || !Valid(result)) return WH_E_INVALID;
  return Guarded([&] {
    std::optional<repair::FolderRepair::Done> done = walk->walk.Next();
    if (!done) return 0;
    // Moved into the handle first, because done is destroyed on return and *path must point at
    // text that outlives it.
    walk->path = std::move(done->path);
    Fill(done->outcome, result);
    *path = walk->path.c_str();
    return 1;
  });
}

void wh_folder_close(wh_folder* walk) { delete walk; }

// Runs the whole walk through the open, next and close functions above. The path given to the
// callback belongs to the walk and result is reused for the next file, so a callback that keeps
// either must copy it.
int wh_repair_folder(const char* folder, const wh_policy* policy, wh_folder_callback callback, void* context) {
  if (callback == nullptr) return WH_E_INVALID;
  wh_folder* walk = nullptr;
  if (const int opened = wh_folder_open(folder, policy, &walk); opened != WH_OK) return opened;
  wh_result result = WH_RESULT_INIT;
  const char* path = nullptr;
  int code = WH_OK;
  for (;;) {
    const int next = wh_folder_next(walk, &result, &path);
    // 0 is the regular end and a negative value an error; either one becomes the return code.
    if (next <= 0) {
      code = next;
      break;
    }
    // The file just reported has already been handled; stopping only spares the ones after it.
    if (callback(path, &result, context) != 0) {
      code = WH_E_STOPPED;
      break;
    }
  }
  // Both ways out of the loop lead here, so the walk is freed after a stop or an error as well.
  wh_folder_close(walk);
  return code;
}

}  // extern "C"
