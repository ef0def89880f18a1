#include "cli/json_writer.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;  // keys in the order written, as README lists them

// A field's name as a key: "RIFF size" is "riff_size", "sample count" "sample_count".
std::string Key(const std::string& field) {
  std::string key = field;
  for (char& c : key) {
    if (c == ' ')
      c = '_';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Sizes come as decimal text and become numbers; identifiers ("RF64") stay text.
Json Value(const std::string& text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return number;
  return text;
}

void AddSizes(Json& object, const SizeReport& sizes) {
  object["file_size"] = sizes.file_size;
  for (const header::FieldChange& field : sizes.fields)
    object[Key(field.field)] = Json{{"old", Value(field.before)}, {"new", Value(field.after)}};
  object["data_offset"] = sizes.data_offset;
  object["info_size"] = sizes.info_size;
}

Json Place(const ChunkPlace& chunk) {
  return Json{{"id", chunk.id}, {"offset", chunk.offset}, {"size", chunk.size}};
}

void AddListing(Json& object, const FileResult& result) {
  if (!result.chunks.empty()) {
    Json chunks = Json::array();
    for (const ChunkPlace& chunk : result.chunks) chunks.push_back(Place(chunk));
    object["chunks"] = std::move(chunks);
  }
  if (result.format_chunk) {
    object["fmt"] = Json{{"offset", result.format_chunk->offset}, {"size", result.format_chunk->size}};
  }
  for (const FormatValue& value : result.format) object[value.key] = value.value;
}

}  // namespace

const char* StatusWord(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kNeedsRepair:
      return "needs repair";
    case Status::kRepaired:
      return "repaired";
    case Status::kWouldRepair:
      return "would repair";
    case Status::kError:
    default:
      return "error";
  }
}

void JsonWriter::Write(const std::string& path, const FileResult& result) {
  Json object;
  object["file"] = path;
  object["status"] = StatusWord(result.status);
  if (result.status == Status::kError) {
    object["message"] = result.error;
  } else {
    if (result.sizes) AddSizes(object, *result.sizes);
    AddListing(object, result);
  }
  // A path is bytes, not text: what is not UTF-8 becomes U+FFFD, so every line stays JSON.
  out_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace cli
