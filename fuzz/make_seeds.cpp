// Writes the fuzzers' seed corpus, built in code from the test fixtures' builder:
//
//   make_fuzz_seeds <folder>
//
// <folder>/files gets whole wave files (for the listings and the correction), <folder>/reader
// the same files behind a few programs of chunk-reader calls (see fuzz_chunk_reader.cpp).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/riff_builder.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;

Bytes WithLe32(Bytes bytes, std::size_t at, std::uint32_t value) {
  fixtures::SetLe32(bytes, at, value);
  return bytes;
}

// An INFO list as a recorder appends it.
Riff& Tags(Riff& riff) {
  return riff.List("INFO", {{"INAM", "Dictee du 3 mars"}, {"ISFT", "Recorder 2.1"}, {"ICMT", "x"}});
}

std::vector<std::pair<std::string, Bytes>> WaveFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  const auto add = [&](const std::string& name, Bytes bytes) { files.emplace_back(name, std::move(bytes)); };

  // The plain 44-byte header, whole and damaged the ways a cut-off recorder leaves it.
  const Bytes plain = fixtures::CanonicalWave(156).Build();
  add("plain", plain);
  add("plain-riff-0", WithLe32(plain, 4, 0));
  add("plain-data-0", WithLe32(plain, 40, 0));
  add("plain-both-0", WithLe32(WithLe32(plain, 4, 0), 40, 0));
  add("plain-both-stale", WithLe32(WithLe32(plain, 4, 60), 40, 24));
  add("plain-data-ffffffff", WithLe32(plain, 40, 0xFFFFFFFF));

  // An INFO list behind the audio, found by the walk or only by the look at the file's tail.
  Riff tagged = fixtures::CanonicalWave(120);
  const Bytes tagged_file = Tags(tagged).Build();
  add("info", tagged_file);
  add("info-data-0", WithLe32(tagged_file, 40, 0));
  add("info-data-stale", WithLe32(WithLe32(tagged_file, 4, 100), 40, 32));
  add("info-data-ffffffff", WithLe32(tagged_file, 40, 0xFFFFFFFF));

  // An odd data chunk with its pad byte, then a list.
  Riff odd;
  odd.Chunk("fmt ", fixtures::PcmFormat(11025, 1, 8)).Chunk("data", fixtures::Samples(77));
  add("odd-data-info", Tags(odd).Build());

  // The list before the data, and behind another chunk.
  Riff before;
  before.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  Tags(before).Chunk("data", fixtures::Samples(64));
  add("info-before-data", before.Build());
  Riff behind = fixtures::CanonicalWave(64);
  behind.Chunk("fact", {0x20, 0, 0, 0});
  add("info-behind-fact", Tags(behind).RiffSize(0).Build());

  // Bytes behind the list (another chunk, junk): the correction fuzzer's first finding.
  Riff then_chunk = fixtures::CanonicalWave(64);
  add("info-then-chunk", Tags(then_chunk).Chunk("id3 ", Bytes(8, 'I')).Build());
  Riff then_junk = fixtures::CanonicalWave(64);
  add("info-then-junk", Tags(then_junk).Append({0, 0}).RiffSize(0).Build());

  // A list cut off by the end of the file, and a list of odd size with its pad byte.
  Riff cut_tags = fixtures::CanonicalWave(64);
  cut_tags.ChunkSized("LIST", 62, {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0x11, 0, 0, 0, 'D', 'i'});
  add("info-cut-off", cut_tags.RiffSize(0).Build());
  Riff odd_list = fixtures::CanonicalWave(64);
  odd_list.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'});
  add("info-odd-size", odd_list.RiffSize(0).Build());

  // Audio that holds the bytes of a list header, and silence read as empty chunks.
  Bytes fake = fixtures::Samples(96);
  const Bytes look_alike = {'L', 'I', 'S', 'T', 0x10, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M'};
  std::copy(look_alike.begin(), look_alike.end(), fake.begin() + 20);
  add("audio-looks-like-list", WithLe32(Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16))
                                            .Chunk("data", fake).Build(), 40, 0));
  add("silence-data-0", WithLe32(Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 2, 16))
                                     .Chunk("data", Bytes(256, 0)).Build(), 40, 0));

  // Chunks that editors and recorders keep behind the audio: a sound file stays as it is.
  Riff marked = fixtures::CanonicalWave(64);
  marked.Chunk("cue ", Bytes(28, 0)).List("adtl", {{"labl", std::string("\x01\0\0\0In", 6)}});
  const Bytes marked_file = Tags(marked).Chunk("_PMX", Bytes(33, '<')).Build();
  add("behind-cue-adtl-info-xmp", marked_file);
  add("behind-cue-riff-0", WithLe32(marked_file, 4, 0));
  add("behind-cue-data-0", WithLe32(marked_file, 40, 0));
  Riff data_first;
  data_first.Chunk("data", fixtures::Samples(63)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 8));
  add("data-before-fmt", data_first.Chunk("levl", Bytes(40, 1)).Build());

  // An odd size with its pad byte, markers behind it and a few zero bytes at the end, whole and
  // with the data size lost.
  Riff odd_marked;
  odd_marked.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 8)).Chunk("data", fixtures::Samples(61));
  const Bytes odd_marked_file = odd_marked.Chunk("cue ", Bytes(28, 0)).Chunk("smpl", Bytes(36, 0))
                                    .Append(Bytes(24, 0)).Build();
  add("odd-cue-smpl-zeros", odd_marked_file);
  add("odd-cue-smpl-zeros-data-0", WithLe32(odd_marked_file, 40, 0));
  add("odd-cue-smpl-zeros-data-ffffffff", WithLe32(odd_marked_file, 40, 0xFFFFFFFF));

  // RF64 and BW64: sizes in ds64, whole, from a pipe (ds64 all zero), stale, with a list.
  const Bytes wide = fixtures::CanonicalRf64(96);
  add("rf64", wide);
  add("bw64", fixtures::CanonicalRf64(96, "BW64"));
  Bytes piped = wide;
  for (std::size_t at = 20; at < 44; ++at) piped[at] = 0;
  add("rf64-ds64-zero", piped);
  add("rf64-data-field-stale", WithLe32(wide, 76, 40));
  Riff wide_tags;
  wide_tags.Chunk("ds64", Bytes(28, 0)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  Tags(wide_tags.Chunk("data", fixtures::Samples(64)));
  Bytes wide_tagged = fixtures::Wide(wide_tags.Build(), 2);
  for (std::size_t at = 20; at < 44; ++at) wide_tagged[at] = 0;
  add("rf64-info-ds64-zero", wide_tagged);

  // Files the correction declines, or where it stops half-way.
  add("not-riff", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  add("too-short", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
  add("not-wave", Riff("AVI ").Chunk("hdrl", fixtures::Samples(16)).Build());
  add("no-data", Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build());
  add("data-header-cut", Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Append({'d', 'a', 't'}).Build());
  Riff past;
  past.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Chunk("data", fixtures::Samples(8));
  past.ChunkSized("LIST", 400, {'I', 'N', 'F', 'O'});
  add("info-past-end", past.Build());
  add("short-fmt", Riff().Chunk("fmt ", {1, 0, 1, 0, 0x40}).Chunk("data", fixtures::Samples(8)).Build());
  Bytes two = fixtures::CanonicalWave(8).Build();
  const Bytes second = fixtures::CanonicalWave(8).Build();
  two.insert(two.end(), second.begin(), second.end());
  add("two-riff", two);
  return files;
}

// Programs for the chunk reader: 3 bytes a call (operation, argument, argument).
std::vector<std::pair<std::string, Bytes>> ReaderPrograms() {
  const Bytes seek0 = {0, 0, 0};
  const Bytes riff_wave = {2, 0x42, 0};      // Descend, find RIFF "WAVE", no parent
  const Bytes fmt_in_riff = {2, 0x29, 0};    // Descend, find "fmt " in the innermost chunk
  const Bytes data_in_riff = {2, 0x09, 0};   // Descend, find "data" in the innermost chunk
  const Bytes info_in_riff = {2, 0x6F, 0};   // Descend, find LIST "INFO", stop at unprintable
  const Bytes next_in_riff = {2, 0x0C, 0};   // Descend, any chunk, stop at unprintable
  const Bytes ascend = {5, 0, 0};
  const Bytes read16 = {6, 16, 0};
  const Bytes close = {7, 0xC5, 0};
  const auto program = [](std::uint8_t size_mode, std::vector<Bytes> calls) {
    Bytes out = {static_cast<std::uint8_t>(calls.size()), size_mode};
    for (const Bytes& call : calls) out.insert(out.end(), call.begin(), call.end());
    return out;
  };
  return {
      {"header", program(0, {seek0, riff_wave, fmt_in_riff, read16, ascend, data_in_riff, ascend,
                             info_in_riff, read16})},
      {"walk", program(0, {riff_wave, next_in_riff, ascend, next_in_riff, ascend, next_in_riff,
                           ascend, next_in_riff})},
      {"grown", program(1 | 8 << 2, {riff_wave, data_in_riff, ascend, info_in_riff, close,
                                      data_in_riff})},
      {"huge", program(3, {riff_wave, data_in_riff, ascend, info_in_riff})},
  };
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "files");
  std::filesystem::create_directories(folder / "reader");
  const auto files = WaveFiles();
  for (const auto& [name, bytes] : files) WriteFile(folder / "files" / (name + ".wav"), bytes);
  for (const auto& [program_name, program] : ReaderPrograms()) {
    for (const auto& [name, bytes] : files) {
      Bytes input = program;
      input.insert(input.end(), bytes.begin(), bytes.end());
      WriteFile(folder / "reader" / (program_name + "-" + name), input);
    }
  }
  std::printf("%zu files, %zu reader inputs in %s\n", files.size(), files.size() * ReaderPrograms().size(),
              folder.string().c_str());
  return 0;
}
