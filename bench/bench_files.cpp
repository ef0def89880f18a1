// Makes, damages and checks the recordings that bench/run.sh measures on.
//
//   bench_files large PATH BYTES sparse|dense   one recording of BYTES bytes, cut off
//   bench_files small DIR COUNT                 DIR/00000.wav ... of 2 to 4 KiB, damaged
//   bench_files mixed DIR COUNT                 the same, but every third one whole
//   bench_files damage-small DIR COUNT          damages them again, in place
//   bench_files damage PATH                     damages a large one again (cut off)
//   bench_files rf64 PATH BYTES                 a sparse RF64 recording, ds64's sizes 0
//   bench_files markers PATH BYTES ZEROS        a whole sparse recording of BYTES bytes with
//                                               markers behind the audio, then ZEROS zero bytes
//                                               written behind it (0: none)
//   bench_files damage-rf64 PATH                zeroes its ds64 sizes again
//   bench_files verify-small DIR COUNT          exit 0 when every small one is whole again
//   bench_files tree DIR COUNT                  DIR/000/00000.wav ...: COUNT whole small ones,
//                                               1,000 a folder, as an archive keeps them
//
// Small recording i is cut off (both size fields 0) when i is even, else has a stale RIFF size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/wave_files.h"

namespace {

std::string SmallPath(const std::string& dir, unsigned i) {
  char name[32];
  std::snprintf(name, sizeof name, "/%05u.wav", i);
  return dir + name;
}

// An archive's folder holds a thousand recordings; a walk then keeps a thousand names at most.
constexpr unsigned kFilesPerFolder = 1000;

std::string TreePath(const std::string& dir, unsigned i) {
  char folder[16];
  std::snprintf(folder, sizeof folder, "/%03u", i / kFilesPerFolder);
  if (i % kFilesPerFolder == 0) ::mkdir((dir + folder).c_str(), 0755);
  return SmallPath(dir + folder, i);
}

std::uint64_t SmallSize(unsigned i) { return 2048 + 2 * ((i * 397u) % 1024); }

bench::Damage SmallDamage(unsigned i) {
  return i % 2 == 0 ? bench::Damage::kCutOff : bench::Damage::kStaleRiffSize;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return static_cast<std::uint64_t>(info.st_size);
}

bool IsWhole(const std::string& path, unsigned number) {
  const std::uint64_t size = FileSize(path);
  const auto [riff, data] = bench::RightSizes(size, bench::InfoList(number).size());
  unsigned char bytes[44];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && ::pread(fd, bytes, sizeof bytes, 0) == sizeof bytes;
  if (fd >= 0) ::close(fd);
  auto le32 = [&](int at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  };
  return read && le32(4) == riff && le32(40) == data;
}

int Usage() {
  std::fputs("usage: bench_files large PATH BYTES sparse|dense | small DIR COUNT |\n"
             "       damage-small DIR COUNT | damage PATH | verify-small DIR COUNT |\n"
             "       rf64 PATH BYTES | damage-rf64 PATH | tree DIR COUNT |\n"
             "       markers PATH BYTES ZEROS | mixed DIR COUNT\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "large" && argc == 5) {
      const std::string audio = argv[4];
      if (audio != "sparse" && audio != "dense") return Usage();
      const std::uint64_t size = std::strtoull(argv[3], nullptr, 10);
      bench::MakeRecording(argv[2], size, audio == "dense" ? bench::Audio::kDense : bench::Audio::kSparse);
      bench::DamageRecording(argv[2], bench::Damage::kCutOff, size, bench::InfoList(1).size());
      return 0;
    }
    if (command == "markers" && argc == 5) {
      bench::MakeRecording(argv[2], std::strtoull(argv[3], nullptr, 10), bench::Audio::kSparse, 1,
                           bench::Tail::kMarkers);
      bench::AppendZeros(argv[2], std::strtoull(argv[4], nullptr, 10));
      return 0;
    }
    if (command == "rf64" && argc == 4) {
      bench::MakeRf64Recording(argv[2], std::strtoull(argv[3], nullptr, 10));
      return 0;
    }
    if (command == "damage-rf64" && argc == 3) {
      bench::DamageRf64Recording(argv[2]);
      return 0;
    }
    if (command == "damage" && argc == 3) {
      bench::DamageRecording(argv[2], bench::Damage::kCutOff, FileSize(argv[2]), bench::InfoList(1).size());
      return 0;
    }
    if (argc != 4) return Usage();
    const std::string dir = argv[2];
    const auto count = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    for (unsigned i = 0; i < count; ++i) {
      const std::string path = SmallPath(dir, i);
      if (command == "tree") {
        bench::MakeRecording(TreePath(dir, i), SmallSize(i), bench::Audio::kDense, i);
      } else if (command == "small") {
        bench::MakeRecording(path, SmallSize(i), bench::Audio::kDense, i);
        bench::DamageRecording(path, SmallDamage(i), SmallSize(i), bench::InfoList(i).size());
      } else if (command == "mixed") {
        bench::MakeRecording(path, SmallSize(i), bench::Audio::kDense, i);
        if (i % 3 != 0) bench::DamageRecording(path, SmallDamage(i), SmallSize(i), bench::InfoList(i).size());
      } else if (command == "damage-small") {
        bench::DamageRecording(path, SmallDamage(i), SmallSize(i), bench::InfoList(i).size());
      } else if (command == "verify-small") {
        if (!IsWhole(path, i)) {
          std::fprintf(stderr, "bench_files: %s: size fields not repaired\n", path.c_str());
          return 1;
        }
      } else {
        return Usage();
      }
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_files: %s\n", error.what());
    return 2;
  }
}
