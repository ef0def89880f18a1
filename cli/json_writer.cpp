#include "cli/json_writer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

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

// Sizes are numbers, identifiers ("RF64") text.
Json Value(header::FieldKind kind, std::uint64_t value) {
  if (kind == header::FieldKind::kIdentifier) return header::FieldValueText(kind, value);
  return value;
}

void AddFields(Json& object, const SizeReport& sizes) {
  object["file_size"] = sizes.file_size;
  for (const header::FieldChange& field : sizes.fields)
    object[Key(field.field)] = Json{{"old", Value(field.kind, field.before)}, {"new", Value(field.kind, field.after)}};
}

void AddSizes(Json& object, const SizeReport& sizes) {
  AddFields(object, sizes);
  object["data_offset"] = sizes.data_offset;
  object["info_size"] = sizes.info_size;
}

// The numbers come from the listings' values, never from their lines: a line prints a RIFF
// file's sizes as signed 32-bit numbers, JSON gives them as they are, unsigned.
Json Place(const header::ListedChunk& chunk) {
  return Json{{"id", chunk.id}, {"offset", chunk.offset}, {"size", chunk.size}};
}

// The JSON keys of the format record's fields, under the names the listing gives them.
struct FormatKey {
  std::string_view listed;
  const char* key;
};
constexpr FormatKey kFormatKeys[] = {
    {"FormatTag", "format_tag"},          {"Channels", "channels"},
    {"SamplesPerSec", "samples_per_sec"}, {"AvgBytesPerSec", "avg_bytes_per_sec"},
    {"BlockAlign", "block_align"},
};

void AddListing(Json& object, const FileResult& result) {
  if (result.header) {
    Json chunks = Json::array();
    for (const header::ListedChunk& chunk : result.header->chunks) chunks.push_back(Place(chunk));
    object["chunks"] = std::move(chunks);
  }
  if (const auto& format = result.wave_format) {
    object["fmt"] = Json{{"offset", format->fmt.offset}, {"size", format->fmt.size}};
    // In the order of the record, not of the lines.
    for (const FormatKey& key : kFormatKeys) {
      for (const header::WaveFormatListing::Field& field : format->fields)
        if (key.listed == field.name) object[key.key] = field.value;
    }
  }
}

void AddRebuild(Json& object, const RebuildReport& report) {
  if (report.undo) return;
  object["format"] = report.format;
  object["encoding"] = report.encoding;
  object["rate"] = report.rate;
  object["channels"] = report.channels;
  object["way"] = report.way;
  object["output"] = report.target;
  object["data_offset"] = report.data_offset;
  object["data_size"] = report.data_size;
  object["riff_size"] = report.riff_size;
  Json sources = Json::object();
  for (const auto& [answer, source] : report.sources) sources[Key(answer)] = source;
  object["sources"] = std::move(sources);
  object["notes"] = report.notes;
  if (!report.undo_file.empty()) object["undo_file"] = report.undo_file;
  if (!report.ranking.empty()) {
    Json ranking = Json::array();
    for (const RebuildReport::Ranked& ranked : report.ranking)
      ranking.push_back(Json{{"encoding", ranked.encoding}, {"channels", ranked.channels},
                             {"shift", ranked.shift}, {"score", ranked.score}});
    object["ranking"] = std::move(ranking);
  }
}

// A rebuild's own words for what it did.
const char* RebuildStatusWord(const FileResult& result) {
  if (result.rebuild->undo) return "undone";
  return result.status == Status::kWouldRepair ? "would rebuild" : "rebuilt";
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
    case Status::kSkipped:
      return "skipped";
    case Status::kError:
    default:
      return "error";
  }
}

void JsonWriter::Write(const std::string& path, const FileResult& result) {
  Json object;
  object["file"] = path;
  object["status"] = result.rebuild ? RebuildStatusWord(result) : StatusWord(result.status);
  if (result.status == Status::kSkipped) {
    object["message"] = result.error;
  } else if (result.status == Status::kError) {
    object["message"] = result.error;
    // What a correction that stopped part way wrote, or would have, before it stopped; the data
    // offset and INFO size it had not measured yet are left out.
    if (result.sizes) AddFields(object, *result.sizes);
  } else {
    if (result.sizes) AddSizes(object, *result.sizes);
    AddListing(object, result);
    if (result.rebuild) AddRebuild(object, *result.rebuild);
  }
  // A path is bytes, not text: what is not UTF-8 becomes U+FFFD, so every line stays JSON.
  out_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace cli
