#include "cli/json_writer.h"

#include <nlohmann/json.hpp>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;  // keys in the order written, as README lists them

Json Change(const SizeField& field) {
  Json change;
  change["old"] = field.old_value ? Json(*field.old_value) : Json(nullptr);
  change["new"] = field.new_value;
  return change;
}

void AddSizes(Json& object, const SizeReport& sizes) {
  object["file_size"] = sizes.file_size;
  for (const SizeField& field : sizes.fields) object[field.key] = Change(field);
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
