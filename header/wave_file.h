#pragma once
// Checked file I/O for the correction: every failure raises IoError with the run time's text.
//
// The correction opens the file once and keeps this one handle for all of its steps, so both
// size fields are written into the file that was analysed, whatever happens to the path meanwhile.
// Before each write it checks that the path still names that file (CheckStillAt).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chunkio/byte_source.h"
#include "platform/file.h"

namespace header {

class WaveFile final : public chunkio::ByteSource {
 public:
  enum class Mode {
    kUpdate,  // read and write an existing file; never create or truncate it
    kDryRun,    // read only; writes are kept in memory and seen by later reads, never stored
    kReadOnly,  // read only, nothing to write: a look at the file, as the listings take
  };

  // Opens an existing regular file. Never blocks: a FIFO, a device or a folder is refused.
  WaveFile(const std::string& path, Mode mode);
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  std::uint64_t Size() const override;
  // The size the file had when it was opened, without asking again.
  std::uint64_t SizeAtOpen() const { return size_at_open_; }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override;
  std::uint64_t NextDataAt(std::uint64_t position) const override;

  // Reads exactly buffer.size() bytes; fewer raises "Read beyond end of file".
  void ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer) const;
  void WriteExact(std::uint64_t position, std::span<const std::uint8_t> bytes);

  // Raises when `path` no longer names the opened file: IoError when it is gone or not
  // writable any more, Refusal when another file stands there now.
  void CheckStillAt(const std::string& path) const;

  // Waits until the bytes written so far are on the disk; nothing in a dry run.
  void SyncData();

  // Closes the file, reporting a failure (a write the disk could not take).
  void Close();

  // Gives the open file up to the caller, who then closes it: a caller that syncs later syncs
  // the file that was written, whatever its path names by then. Nothing when closed already.
  platform::File Release();

 private:
  struct PendingWrite {
    std::uint64_t position;
    std::vector<std::uint8_t> bytes;
  };
  void ApplyPendingWrites(std::uint64_t position, std::span<std::uint8_t> buffer) const;

  platform::File file_;
  Mode mode_;
  platform::FileId id_;
  std::uint64_t size_at_open_ = 0;
  std::vector<PendingWrite> pending_;  // dry run only: the size fields "written" so far
};

}  // namespace header
