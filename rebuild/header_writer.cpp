#include "rebuild/header_writer.h"

#include <algorithm>
#include <vector>

#include "header/errors.h"
#include "platform/file.h"
#include "rebuild/header_bytes.h"
#include "rebuild/undo_record.h"

namespace rebuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The most an undo file may hold: the bytes in front of the audio are never near this.
constexpr std::uint64_t kMostUndoBytes = 64 * 1024 * 1024;

// Failures, each ending the write at the step it met.
struct Stop {
  std::string refusal;
  std::string error;
};
Stop Refuse(std::string text) { return {std::move(text), {}}; }
Stop Failed(const std::string& path, platform::ErrorCode code) { return {{}, path + ": " + header::IoErrorText(code)}; }

bool Exists(const std::string& path) {
  platform::FileInfo info;
  return platform::PathInfo(path, info) == 0;
}

std::uint32_t Field(std::uint64_t value) { return static_cast<std::uint32_t>(value); }

Bytes ReadStart(const platform::File& file, std::uint64_t count, const std::string& path) {
  Bytes bytes(count);
  platform::ErrorCode error = 0;
  if (file.ReadAt(0, bytes, error) == bytes.size()) return bytes;
  if (error != 0) throw Failed(path, error);
  throw Stop{{}, path + ": " + header::IoError::ReadBeyondEnd().what()};
}

void Check(platform::ErrorCode code, const std::string& path) {
  if (code != 0) throw Failed(path, code);
}

void RequireSize(const platform::File& file, std::uint64_t size, const std::string& path) {
  std::uint64_t now = 0;
  Check(file.Size(now), path);
  if (now != size)
    throw Refuse("the file's size changed since it was read (still being written?): not rebuilt; run again once "
                 "it is done");
}

// Creates the undo file and makes it durable, name included, before the file is touched.
void WriteUndoFile(const std::string& undo_path, const UndoRecord& record) {
  if (Exists(undo_path))
    throw Refuse("an earlier rebuild's undo file is there (" + undo_path + "): run wavheader rebuild --undo, "
                 "or remove it once the recording is checked");
  platform::File undo;
  Check(platform::File::Create(undo_path, undo), undo_path);
  const Bytes bytes = EncodeUndoRecord(record);
  platform::ErrorCode error = undo.WriteAt(0, bytes);
  if (error == 0) error = undo.SyncData();
  if (error == 0) error = undo.Close();
  if (error == 0) error = platform::SyncFolderOf(undo_path);
  if (error != 0) {
    platform::RemoveFile(undo_path);
    throw Failed(undo_path, error);
  }
}

void DropUndoFile(const std::string& undo_path) {
  platform::RemoveFile(undo_path);
  platform::SyncFolderOf(undo_path);
}

Written InPlace(const Plan& plan, const WriteRequest& request, platform::File& file) {
  const Bytes old = ReadStart(file, plan.audio_start, request.path);
  const Bytes header = *HeaderBytes(plan.record, old, Field(plan.file_size - 8), Field(plan.data_size));
  Written written{Way::kInPlace, request.path, plan.audio_start, plan.data_size, plan.file_size - 8, 0,
                  UndoPathFor(request.path), {}};
  if (request.dry_run) return written;
  WriteUndoFile(written.undo_path, {0, plan.file_size, header.size(), HeaderChecksum(plan.file_size, header), old});
  try {
    RequireSize(file, plan.file_size, request.path);
  } catch (...) {
    DropUndoFile(written.undo_path);
    throw;
  }
  Check(file.WriteAt(0, header), request.path);
  Check(file.SyncData(), request.path);
  return written;
}

// nullopt where the file system inserts no block: the caller writes a new file instead.
std::optional<Written> InsertedBlock(const Plan& plan, const WriteRequest& request, platform::File& file) {
  const std::uint64_t unit = file.InsertUnit();
  Bytes present(unit, 0);
  const Bytes old = ReadStart(file, plan.audio_start, request.path);
  present.insert(present.end(), old.begin(), old.end());
  const std::uint64_t new_size = plan.file_size + unit;
  const Bytes header = *HeaderBytes(plan.record, present, Field(new_size - 8), Field(plan.data_size));
  Written written{Way::kInsertedBlock, request.path, header.size(), plan.data_size, new_size - 8, unit,
                  UndoPathFor(request.path), {}};
  if (request.dry_run) return written;
  WriteUndoFile(written.undo_path, {unit, new_size, header.size(), HeaderChecksum(new_size, header), old});
  platform::ErrorCode inserted = 0;
  try {
    RequireSize(file, plan.file_size, request.path);
    inserted = file.InsertRange(0, unit);
  } catch (...) {
    DropUndoFile(written.undo_path);
    throw;
  }
  // A refused insert leaves the file as it was.
  if (inserted != 0) DropUndoFile(written.undo_path);
  if (inserted == platform::kInsertUnsupported) return std::nullopt;
  Check(inserted, request.path);
  Check(file.WriteAt(0, header), request.path);
  Check(file.SyncData(), request.path);
  return written;
}

Written NewFile(const Plan& plan, const WriteRequest& request, const platform::File& source, std::string target,
                std::string why) {
  const Bytes room(SmallestHeader(plan.record.size()), 0);
  const std::uint64_t audio = plan.file_size - plan.audio_start;
  const std::uint64_t new_size = room.size() + audio;
  const Bytes header = *HeaderBytes(plan.record, room, Field(new_size - 8), Field(plan.data_size));
  Written written{Way::kNewFile, target, header.size(), plan.data_size, new_size - 8, 0, {}, std::move(why)};
  if (Exists(target)) throw Refuse(target + " exists already: give --output NEW with a name of no file");
  if (request.dry_run) return written;
  platform::File out;
  Check(platform::File::Create(target, out), target);
  platform::ErrorCode error = out.WriteAt(0, header);
  if (error == 0) error = out.CopyFrom(source, plan.audio_start, audio, header.size());
  if (error == 0) error = out.SyncData();
  if (error == 0) error = out.Close();
  if (error == 0) error = platform::SyncFolderOf(target);
  std::uint64_t now = 0;
  const bool grew = error == 0 && source.Size(now) == 0 && now != plan.file_size;
  if (error != 0 || grew) {
    out = platform::File();
    DropUndoFile(target);
    if (grew) RequireSize(source, plan.file_size, request.path);
    throw Failed(target, error);
  }
  return written;
}

bool HeaderFitsEvenWithBlock(const Plan& plan) { return plan.audio_start % 2 == 0; }

Written Write(const Plan& plan, const WriteRequest& request) {
  platform::File file;
  const auto access = request.dry_run || request.output ? platform::File::Access::kRead
                                                        : platform::File::Access::kReadWrite;
  Check(platform::File::Open(request.path, access, file), request.path);
  RequireSize(file, plan.file_size, request.path);
  if (request.output) return NewFile(plan, request, file, *request.output, {});
  if (HeaderFits(plan.record.size(), plan.audio_start)) return InPlace(plan, request, file);
  const std::string fallback = RebuiltFileName(request.path);
  if (!HeaderFitsEvenWithBlock(plan))
    return NewFile(plan, request, file, fallback, "the audio starts at an odd byte, where no chunk can end");
  if (std::optional<Written> inserted = InsertedBlock(plan, request, file)) return *inserted;
  return NewFile(plan, request, file, fallback, "the file system cannot insert a block at the file's start");
}

}  // namespace

std::string RebuiltFileName(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\") + 1;  // npos + 1 is 0: a bare name
  const std::size_t dot = path.rfind('.');
  const std::size_t stem_end = dot != std::string::npos && dot > name ? dot : path.size();
  return path.substr(0, stem_end) + ".rebuilt.wav";
}

WriteOutcome WriteRebuild(const Plan& plan, const WriteRequest& request) {
  WriteOutcome outcome;
  try {
    outcome.written = Write(plan, request);
  } catch (const Stop& stop) {
    outcome.refusal = stop.refusal;
    outcome.error = stop.error;
  }
  return outcome;
}

UndoOutcome UndoRebuild(const std::string& path) {
  UndoOutcome outcome;
  try {
    const std::string undo_path = UndoPathFor(path);
    platform::File undo;
    if (platform::File::Open(undo_path, platform::File::Access::kRead, undo) != 0)
      throw Refuse("no undo file (" + undo_path + "): nothing to undo");
    std::uint64_t undo_size = 0;
    Check(undo.Size(undo_size), undo_path);
    if (undo_size > kMostUndoBytes) throw Refuse(undo_path + ": not an undo file of a rebuild");
    const std::optional<UndoRecord> record = DecodeUndoRecord(ReadStart(undo, undo_size, undo_path));
    if (!record || record->header_size < record->inserted || record->file_size < record->inserted) throw Refuse(undo_path + ": not an undo file of a rebuild");

    platform::File file;
    Check(platform::File::Open(path, platform::File::Access::kReadWrite, file), path);
    std::uint64_t size = 0;
    Check(file.Size(size), path);
    // A rebuild stopped before it wrote (a crash, a full disk) left the file as it was.
    const std::uint64_t size_before = record->file_size - record->inserted;
    if (size == size_before && size >= record->old_bytes.size() &&
        ReadStart(file, record->old_bytes.size(), path) == record->old_bytes) {
      undo = platform::File();
      Check(platform::RemoveFile(undo_path), undo_path);
      platform::SyncFolderOf(undo_path);
      outcome.undone = true;
      return outcome;
    }
    const Bytes header = size >= record->header_size ? ReadStart(file, record->header_size, path) : Bytes();
    if (size != record->file_size || HeaderChecksum(size, header) != record->checksum)
      throw Refuse("the file changed since its rebuild: the undo would not give back the file it was; nothing "
                   "written");
    if (record->inserted) Check(file.CollapseRange(0, record->inserted), path);
    Check(file.WriteAt(0, record->old_bytes), path);
    Check(file.SyncData(), path);
    undo = platform::File();
    Check(platform::RemoveFile(undo_path), undo_path);
    platform::SyncFolderOf(undo_path);
    outcome.undone = true;
  } catch (const Stop& stop) {
    outcome.refusal = stop.refusal;
    outcome.error = stop.error;
  }
  return outcome;
}

}  // namespace rebuild
