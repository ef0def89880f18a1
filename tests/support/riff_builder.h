#pragma once
// A tiny builder for RIFF byte fixtures, so every test states the bytes it needs in code:
//
//   Bytes file = Riff("WAVE").Chunk("fmt ", PcmFormat(8000, 1, 16)).Chunk("data", Samples(956)).Build();
//
// Build() writes the true RIFF size unless RiffSize() named another one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutLe16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
inline void SetLe32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t GetLe32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 |
         std::uint32_t{bytes.at(at + 2)} << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

// A 16-byte PCM format record.
inline Bytes PcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  Bytes out;
  const auto block = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  PutLe16(out, 1);
  PutLe16(out, channels);
  PutLe32(out, rate);
  PutLe32(out, rate * block);
  PutLe16(out, block);
  PutLe16(out, bits);
  return out;
}

// 24-bit stereo at 48 kHz as an extensible record (40 bytes, subformat PCM).
inline Bytes ExtensibleS24Stereo() {
  return {0xFE, 0xFF, 2,    0, 0x80, 0xBB, 0, 0, 0x00, 0x65, 0x04, 0,    6,    0, 24,   0, 22,   0, 24,   0,
          3,    0,    0,    0, 1,    0,    0, 0, 0,    0,    0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
}

// Audio-like bytes that never read as a printable chunk identifier (each 4-byte group holds a
// byte of 0x80 or more), unless the test puts such bytes in on purpose.
inline Bytes Samples(std::size_t n, std::uint8_t seed = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint8_t>(i % 4 == 0 ? 0x80 | (seed + i) : (seed * 31 + i * 7));
  return out;
}

class Riff {
 public:
  explicit Riff(const std::string& form = "WAVE") {
    PutText(bytes_, "RIFF");
    PutLe32(bytes_, 0);
    PutText(bytes_, form);
  }

  // A chunk with its true size, padded to an even length unless `pad` is false.
  Riff& Chunk(const std::string& id, const Bytes& data, bool pad = true) {
    return ChunkSized(id, static_cast<std::uint32_t>(data.size()), data, pad);
  }
  // A chunk whose size field says `declared`, whatever the data that follows.
  Riff& ChunkSized(const std::string& id, std::uint32_t declared, const Bytes& data, bool pad = true) {
    PutText(bytes_, id);
    PutLe32(bytes_, declared);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    if (pad && data.size() % 2) bytes_.push_back(0);
    return *this;
  }
  // A LIST chunk of `type` holding (identifier, text) sub-chunks, each text zero-terminated.
  Riff& List(const std::string& type, const std::vector<std::pair<std::string, std::string>>& items) {
    Bytes body;
    PutText(body, type);
    for (const auto& [id, text] : items) {
      PutText(body, id);
      PutLe32(body, static_cast<std::uint32_t>(text.size() + 1));
      PutText(body, text);
      body.push_back(0);
      if ((text.size() + 1) % 2) body.push_back(0);
    }
    return Chunk("LIST", body);
  }
  Riff& Append(const Bytes& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  Riff& RiffSize(std::uint32_t declared) {
    riff_size_ = declared;
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }

  Bytes Build() const {
    Bytes out = bytes_;
    SetLe32(out, 4, riff_size_.value_or(static_cast<std::uint32_t>(out.size() - 8)));
    return out;
  }

 private:
  Bytes bytes_;
  std::optional<std::uint32_t> riff_size_;
};

// The usual 44-byte header: "fmt " of 16 bytes at 12, data header at 36, then `data_bytes`.
inline Riff CanonicalWave(std::size_t data_bytes, std::uint32_t rate = 8000, std::uint16_t channels = 1,
                          std::uint16_t bits = 16) {
  Riff riff;
  riff.Chunk("fmt ", PcmFormat(rate, channels, bits)).Chunk("data", Samples(data_bytes));
  return riff;
}

// A second of a 16-bit mono recording at 16 kHz, two tones: bytes that read as audio.
inline Bytes TwoTones(double low, double high) {
  Bytes samples;
  for (int i = 0; i < 16000; ++i) {
    const double t = i / 16000.0;
    const double value = 8000 * std::sin(2 * std::numbers::pi * low * t) +
                         6000 * std::sin(2 * std::numbers::pi * high * t);
    PutLe16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  }
  return Riff().Chunk("fmt ", PcmFormat(16000, 1, 16)).Chunk("data", samples).Build();
}

inline void SetLe64(Bytes& bytes, std::size_t at, std::uint64_t v) {
  SetLe32(bytes, at, static_cast<std::uint32_t>(v));
  SetLe32(bytes, at + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint64_t GetLe64(const Bytes& bytes, std::size_t at) {
  return GetLe32(bytes, at) | std::uint64_t{GetLe32(bytes, at + 4)} << 32;
}

// Where a chunk's size field lies: the first chunk with that identifier behind "WAVE".
inline std::size_t SizeFieldOf(const Bytes& file, const std::string& id) {
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = GetLe32(file, at + 4);
    if (std::string(file.begin() + at, file.begin() + at + 4) == id) return at + 4;
    at += 8 + size + size % 2;
  }
  return 0;
}

// A well-formed RIFF file, made RF64 (or BW64): the form identifier, both 32-bit size fields
// 0xFFFFFFFF, and the true sizes in the ds64 chunk that must be its first chunk (28 bytes).
// The sample count is the data size / `block_align`.
inline Bytes Wide(Bytes riff, std::uint16_t block_align, const std::string& form = "RF64") {
  const std::size_t data_field = SizeFieldOf(riff, "data");
  const std::uint32_t data_size = GetLe32(riff, data_field);
  std::copy(form.begin(), form.end(), riff.begin());
  SetLe32(riff, 4, 0xFFFFFFFF);
  SetLe32(riff, data_field, 0xFFFFFFFF);
  SetLe64(riff, 20, riff.size() - 8);
  SetLe64(riff, 28, data_size);
  SetLe64(riff, 36, data_size / block_align);
  return riff;
}

// The usual RF64 layout: ds64 at 12 (28 bytes), "fmt " of 16 at 48, data header at 72.
inline Bytes CanonicalRf64(std::size_t data_bytes, const std::string& form = "RF64") {
  Riff riff;
  riff.Chunk("ds64", Bytes(28, 0)).Chunk("fmt ", PcmFormat(8000, 1, 16)).Chunk("data", Samples(data_bytes));
  return Wide(riff.Build(), 2, form);
}

}  // namespace fixtures
