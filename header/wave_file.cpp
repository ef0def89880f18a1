/*
 * Gives positioned reads and writes through one handle to a regular file. In a dry run WriteExact
 * stores its bytes in pending_, and both read methods lay them over what the file returned, so
 * later steps see the file as if it had been written. ReadExact and WriteExact turn a system error
 * into IoError, while ReadAt just returns fewer bytes. The id taken at opening lets CheckStillAt
 * tell whether a path still leads to the same file.
 */
#include "header/wave_file.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "header/errors.h"

namespace header {
namespace {

void Check(platform::ErrorCode error) {
  if (error != 0) throw IoError::FromSystem(error);
}

}  // namespace

WaveFile::WaveFile(const std::string& path, Mode mode) : mode_(mode) {
  const auto access = mode == Mode::kUpdate ? platform::File::Access::kReadWrite : platform::File::Access::kRead;
  Check(platform::File::Open(path, access, file_));
  platform::FileInfo info;
  if (file_.Info(info) != 0 || info.kind != platform::FileKind::kRegular) {
    // A FIFO opens without waiting for a writer, and is refused here.
    throw info.kind == platform::FileKind::kFolder ? IoError::FromSystem(platform::FolderOpenedAsFileError())
                                                   : IoError::NotRegularFile();
  }
  id_ = info.id;
  size_at_open_ = info.size;
}

std::uint64_t WaveFile::Size() const {
  std::uint64_t size = 0;
  Check(file_.Size(size));
  return size;
}

std::size_t WaveFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  platform::ErrorCode ignored = 0;  // fewer bytes than asked is all the chunk reader needs to know
  const std::size_t done = file_.ReadAt(position, buffer, ignored);
  // Only bytes the file returned are patched: a pending write does not lengthen the file.
  ApplyPendingWrites(position, buffer.first(done));
  return done;
}

std::uint64_t WaveFile::NextDataAt(std::uint64_t position) const {
  std::uint64_t next = file_.NextDataAt(position);
  // A dry run's writes are bytes the file would hold.
  for (const PendingWrite& write : pending_) {
    // A write over bytes 40 to 43, asked about from 42, counts from 42, so it cannot pull the
    // result in front of position.
    if (write.position + write.bytes.size() > position) next = std::min(next, std::max(write.position, position));
  }
  return next;
}

void WaveFile::ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  platform::ErrorCode error = 0;
  const std::size_t done = file_.ReadAt(position, buffer, error);
  ApplyPendingWrites(position, buffer.first(done));
  if (done == buffer.size()) return;
  // Without a system error the read simply met the file's end, which the next line reports.
  Check(error);
  throw IoError::ReadBeyondEnd();
}

void WaveFile::WriteExact(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  if (mode_ == Mode::kReadOnly) throw std::logic_error("a write through a file opened to be read");
  if (mode_ == Mode::kDryRun) {
    pending_.push_back({position, {bytes.begin(), bytes.end()}});
    return;
  }
  Check(file_.WriteAt(position, bytes));
}

void WaveFile::CheckStillAt(const std::string& path) const {
  platform::FileInfo info;
  Check(platform::PathInfo(path, info));
  if (info.id != id_) throw Refusal(refusal::kFileReplaced);
  // The other modes store nothing in the file, so they do not need the path to be writable.
  if (mode_ == Mode::kUpdate) Check(platform::CheckWritable(path));
}

void WaveFile::SyncData() {
  if (mode_ != Mode::kUpdate) return;
  Check(file_.SyncData());
}

void WaveFile::Close() { Check(file_.Close()); }

platform::File WaveFile::Release() { return std::move(file_); }

void WaveFile::ApplyPendingWrites(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  const std::uint64_t end = position + buffer.size();
  // Writes are applied in the order they were made, so the later one wins where two overlap.
  // Reading 12 bytes from 0 with 4 bytes pending at 4 gives from 4 and to 8; a write outside the
  // buffer gives from >= to and copies nothing.
  for (const PendingWrite& write : pending_) {
    const std::uint64_t from = std::max(position, write.position);
    const std::uint64_t to = std::min(end, write.position + write.bytes.size());
    for (std::uint64_t at = from; at < to; ++at)
      buffer[at - position] = write.bytes[at - write.position];
  }
}

}  // namespace header
