#pragma once
// The size fields as a file holds them just before fix writes them. The correction overwrites
// both, so fix reads them first to tell a repair from a file that was already right.

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct FieldsBeforeRepair {
  std::optional<std::uint32_t> riff_size;
  std::optional<std::uint64_t> data_offset;  // where the correction will find the data chunk
  std::optional<std::uint32_t> data_size;
};

// Reads only; a file that cannot be read gives empty fields (the correction says why).
FieldsBeforeRepair ReadFieldsBeforeRepair(const std::string& path);

}  // namespace cli
