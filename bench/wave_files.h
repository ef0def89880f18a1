#pragma once
// Dictation recordings for the benchmarks: a 44-byte header (8 kHz, mono, 16 bits), the audio,
// and an INFO list (or markers) that ends the file, of any length up to what a RIFF size can
// hold, possibly followed by zero bytes that the RIFF size does not count. Large ones can be sparse (the audio a hole: silence that takes no disk) or dense (quiet
// noise).
//
// Damage() puts a file in the state a recorder leaves when it is cut off before it patches its
// sizes; a repair puts it back, so a benchmark can damage and repair the same file again and again.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kWaveHeaderBytes = 44;
inline constexpr std::uint64_t kDataSizeField = 40;

enum class Audio { kSparse, kDense };

// What follows the audio: the INFO list a recorder appends, or the markers an editor appends
// ("cue " and their labels in a LIST "adtl"): chunks that no search for an INFO list finds.
enum class Tail { kInfoList, kMarkers };

enum class Damage {
  kCutOff,        // both size fields 0, the INFO list (or markers) already behind the audio
  kStaleRiffSize, // the RIFF size counts the header only; the data size is right
};

namespace detail {

inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline void WriteAll(int fd, const std::uint8_t* bytes, std::size_t n, std::uint64_t at) {
  while (n > 0) {
    const ssize_t done = ::pwrite(fd, bytes, n, static_cast<off_t>(at));
    if (done <= 0) throw std::runtime_error("cannot write a benchmark file");
    bytes += done;
    n -= static_cast<std::size_t>(done);
    at += static_cast<std::uint64_t>(done);
  }
}

// Quiet speech: 16-bit samples of small amplitude, so that no four audio bytes read as a
// printable chunk identifier (every high byte is 0x00..0x07 or 0xF8..0xFF).
inline void FillAudio(std::vector<std::uint8_t>& out, std::size_t n, std::uint32_t seed) {
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; i += 2) {
    state = state * 1664525u + 1013904223u;
    const auto sample = static_cast<std::int16_t>(static_cast<int>(state >> 16) % 2001 - 1000);
    const auto bits = static_cast<std::uint16_t>(sample);
    out.push_back(static_cast<std::uint8_t>(bits));
    if (i + 1 < n) out.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}

}  // namespace detail

// The INFO list a recorder appends: title, date, software.
inline std::vector<std::uint8_t> InfoList(std::uint32_t number) {
  using detail::PutLe32;
  using detail::PutText;
  std::vector<std::uint8_t> body;
  PutText(body, "INFO");
  const std::string title = "Dictation " + std::to_string(number);
  for (const auto& [id, text] : {std::pair<std::string, std::string>{"INAM", title},
                                 {"ICRD", "2026-12-15"},
                                 {"ISFT", "Pocket recorder 2.1"}}) {
    PutText(body, id);
    PutLe32(body, static_cast<std::uint32_t>(text.size() + 1));
    PutText(body, text);
    body.push_back(0);
    if ((text.size() + 1) % 2) body.push_back(0);
  }
  std::vector<std::uint8_t> list;
  PutText(list, "LIST");
  PutLe32(list, static_cast<std::uint32_t>(body.size()));
  list.insert(list.end(), body.begin(), body.end());
  return list;
}

// Two markers and their labels, as an editor appends them behind the audio.
inline std::vector<std::uint8_t> Markers() {
  using detail::PutLe32;
  using detail::PutText;
  std::vector<std::uint8_t> out;
  PutText(out, "cue ");
  PutLe32(out, 4 + 2 * 24);
  PutLe32(out, 2);
  for (std::uint32_t id : {1u, 2u}) {
    PutLe32(out, id);
    PutLe32(out, id * 8000);  // a position, in samples
    PutText(out, "data");
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, id * 8000);
  }
  std::vector<std::uint8_t> labels;
  PutText(labels, "adtl");
  for (const auto& [id, text] :
       {std::pair<std::uint32_t, std::string>{1, "Intro"}, {2, "Questions"}}) {
    PutText(labels, "labl");
    PutLe32(labels, static_cast<std::uint32_t>(4 + text.size() + 1));
    PutLe32(labels, id);
    PutText(labels, text);
    labels.push_back(0);
    if ((text.size() + 1) % 2) labels.push_back(0);
  }
  PutText(out, "LIST");
  PutLe32(out, static_cast<std::uint32_t>(labels.size()));
  out.insert(out.end(), labels.begin(), labels.end());
  return out;
}

inline std::vector<std::uint8_t> TailBytes(Tail tail, std::uint32_t number = 1) {
  return tail == Tail::kMarkers ? Markers() : InfoList(number);
}

// The two size fields as a whole file wants them: {RIFF size, data size}.
inline std::pair<std::uint32_t, std::uint32_t> RightSizes(std::uint64_t file_size,
                                                          std::uint64_t tail_bytes) {
  return {static_cast<std::uint32_t>(file_size - 8),
          static_cast<std::uint32_t>(file_size - kWaveHeaderBytes - tail_bytes)};
}

inline void WriteSizes(int fd, std::uint32_t riff, std::uint32_t data) {
  std::vector<std::uint8_t> field;
  detail::PutLe32(field, riff);
  detail::WriteAll(fd, field.data(), 4, 4);
  field.clear();
  detail::PutLe32(field, data);
  detail::WriteAll(fd, field.data(), 4, kDataSizeField);
}

// Writes a whole recording of exactly `file_size` bytes at `path` (created or replaced), its
// size fields right. The audio is even in length; the list holds `number` in its title.
inline void MakeRecording(const std::string& path, std::uint64_t file_size, Audio audio,
                          std::uint32_t number = 1, Tail tail = Tail::kInfoList) {
  using namespace detail;
  const std::vector<std::uint8_t> info = TailBytes(tail, number);
  if (file_size < kWaveHeaderBytes + info.size() + 2 || file_size > 0xFFFF'FFFFull + 8 ||
      (file_size - info.size()) % 2)
    throw std::invalid_argument("no recording of that size: " + std::to_string(file_size));
  const std::uint64_t audio_bytes = file_size - kWaveHeaderBytes - info.size();

  std::vector<std::uint8_t> head;
  PutText(head, "RIFF");
  PutLe32(head, 0);
  PutText(head, "WAVEfmt ");
  PutLe32(head, 16);
  PutLe16(head, 1);         // PCM
  PutLe16(head, 1);         // mono
  PutLe32(head, 8000);      // samples per second
  PutLe32(head, 16000);     // bytes per second
  PutLe16(head, 2);         // block
  PutLe16(head, 16);        // bits
  PutText(head, "data");
  PutLe32(head, 0);

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  try {
    WriteAll(fd, head.data(), head.size(), 0);
    if (audio == Audio::kDense) {
      std::vector<std::uint8_t> block;
      constexpr std::size_t kBlock = 1 << 20;
      FillAudio(block, std::min<std::uint64_t>(kBlock, audio_bytes), number);
      for (std::uint64_t done = 0; done < audio_bytes; done += block.size()) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), audio_bytes - done));
        WriteAll(fd, block.data(), n, kWaveHeaderBytes + done);
      }
    }
    // A sparse file's audio is the hole that the list's write leaves in front of it.
    WriteAll(fd, info.data(), info.size(), file_size - info.size());
    const auto [riff, data] = RightSizes(file_size, info.size());
    WriteSizes(fd, riff, data);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

// Appends `bytes` zero bytes to the recording at `path`, written out (not a hole), its size
// fields left as they are: the zeros that a disk's clusters, or a recorder that made its file
// large beforehand, leave behind a whole RIFF chunk. Written, because the look for zero bytes
// skips a sparse file's holes unread: only written zeros cost it a read.
inline void AppendZeros(const std::string& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const std::vector<std::uint8_t> zeros(std::min<std::uint64_t>(bytes, 1 << 20), 0);
  try {
    if (end < 0) throw std::runtime_error("cannot seek in " + path);
    for (std::uint64_t done = 0; done < bytes;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), bytes - done));
      detail::WriteAll(fd, zeros.data(), n, static_cast<std::uint64_t>(end) + done);
      done += n;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

// Damages a recording made by MakeRecording (whose list or markers are `tail_bytes` long) in
// place.
inline void DamageRecording(const std::string& path, Damage damage, std::uint64_t file_size,
                            std::uint64_t tail_bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  if (damage == Damage::kCutOff)
    WriteSizes(fd, 0, 0);
  else
    WriteSizes(fd, kWaveHeaderBytes - 8, RightSizes(file_size, tail_bytes).second);
  ::close(fd);
}

// An RF64 recording past 4 GiB as a converter writes it into a pipe: "RF64", ds64 (all sizes 0),
// "fmt ", the data chunk (its size field 0xFFFFFFFF), sparse audio, an INFO list ending the file.
inline constexpr std::uint64_t kRf64Ds64Sizes = 20;  // riffSize, dataSize, sampleCount: 24 bytes

inline void MakeRf64Recording(const std::string& path, std::uint64_t file_size) {
  using namespace detail;
  const std::vector<std::uint8_t> info = InfoList(1);
  std::vector<std::uint8_t> head;
  PutText(head, "RF64");
  PutLe32(head, 0xFFFFFFFF);
  PutText(head, "WAVEds64");
  PutLe32(head, 28);
  head.resize(head.size() + 28, 0);
  PutText(head, "fmt ");
  PutLe32(head, 16);
  PutLe16(head, 1);  // PCM
  PutLe16(head, 1);  // mono
  PutLe32(head, 8000);
  PutLe32(head, 16000);
  PutLe16(head, 2);
  PutLe16(head, 16);
  PutText(head, "data");
  PutLe32(head, 0xFFFFFFFF);
  if (file_size < head.size() + info.size() + 2 || (file_size - info.size() - head.size()) % 2)
    throw std::invalid_argument("no RF64 recording of that size: " + std::to_string(file_size));

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  WriteAll(fd, head.data(), head.size(), 0);
  WriteAll(fd, info.data(), info.size(), file_size - info.size());
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

// Zeroes ds64's three sizes again, as the writer into a pipe left them.
inline void DamageRf64Recording(const std::string& path) {
  const std::vector<std::uint8_t> zeros(24, 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  detail::WriteAll(fd, zeros.data(), zeros.size(), kRf64Ds64Sizes);
  ::close(fd);
}

}  // namespace bench
