#include "cli/rebuild_command.h"

#include "rebuild/rebuild_run.h"

namespace cli {
namespace {

const char* WayText(rebuild::Way way) {
  switch (way) {
    case rebuild::Way::kInPlace:
      return "in place";
    case rebuild::Way::kInsertedBlock:
      return "in place, a block inserted at the start";
    case rebuild::Way::kNewFile:
    default:
      return "a new file";
  }
}

RebuildReport Report(const rebuild::Plan& plan, const rebuild::Written& written, bool dry_run) {
  RebuildReport report;
  report.format = plan.format.Text();
  report.encoding = std::string(rebuild::InfoOf(plan.format.encoding).name);
  report.rate = plan.format.rate;
  report.channels = plan.format.channels;
  report.way = WayText(written.way);
  report.target = written.path;
  report.data_offset = written.data_offset;
  report.data_size = written.data_size;
  report.riff_size = written.riff_size;
  report.sources = {{"encoding", plan.encoding.source},
                    {"channels", plan.channels.source},
                    {"rate", plan.rate.source},
                    {"audio start", plan.start.source}};
  report.notes = plan.notes;
  if (!written.why_new_file.empty()) report.notes.push_back("a new file: " + written.why_new_file);
  report.undo_file = written.undo_path;
  if (dry_run && plan.detection) {
    for (const rebuild::Reading& reading : plan.detection->ranking)
      report.ranking.push_back({std::string(rebuild::InfoOf(reading.layout.encoding).name), reading.layout.channels,
                                reading.shift, reading.score});
  }
  return report;
}

std::vector<std::string> Lines(const RebuildReport& report, const rebuild::Plan& plan, bool dry_run) {
  std::vector<std::string> lines;
  lines.push_back(std::string(dry_run ? "would rebuild " : "rebuilt ") + report.way +
                  (report.way == "a new file" ? ": " + report.target : ""));
  lines.push_back("format: " + report.format);
  lines.push_back("encoding: " + report.encoding + " (" + plan.encoding.source + ")");
  lines.push_back("channels: " + std::to_string(report.channels) + " (" + plan.channels.source + ")");
  lines.push_back("rate: " + std::to_string(report.rate) + " Hz (" + plan.rate.source + ")");
  lines.push_back("audio start: byte " + std::to_string(plan.audio_start) + " (" + plan.start.source + ")");
  lines.push_back("data: offset " + std::to_string(report.data_offset) + ", size " + std::to_string(report.data_size));
  for (const std::string& note : report.notes) lines.push_back("note: " + note);
  if (!report.undo_file.empty())
    lines.push_back(std::string(dry_run ? "undo file would be: " : "undo file: ") + report.undo_file);
  for (std::size_t i = 0; i < report.ranking.size(); ++i) {
    const RebuildReport::Ranked& ranked = report.ranking[i];
    lines.push_back("detector " + std::to_string(i + 1) + ": " + ranked.encoding + ", " +
                    std::to_string(ranked.channels) + " channels, shift " + std::to_string(ranked.shift) +
                    ", score " + std::to_string(ranked.score));
  }
  return lines;
}

}  // namespace

FileResult RebuildFile(const std::string& path, const Invocation::Rebuild& options, bool dry_run) {
  const rebuild::RebuildRequest request{path, options.format, options.rate, options.offset, options.like};
  const rebuild::RebuildOutcome outcome = rebuild::RunRebuild(request, options.output, dry_run);
  if (!outcome.written) return ErrorResult(outcome.refusal.empty() ? outcome.error : outcome.refusal);
  FileResult result;
  result.status = dry_run ? Status::kWouldRepair : Status::kRepaired;
  result.rebuild = Report(*outcome.plan, *outcome.written, dry_run);
  result.lines = Lines(*result.rebuild, *outcome.plan, dry_run);
  return result;
}

FileResult UndoRebuildOf(const std::string& path) {
  const rebuild::UndoOutcome outcome = rebuild::UndoRebuild(path);
  if (!outcome.undone) return ErrorResult(outcome.refusal.empty() ? outcome.error : outcome.refusal);
  FileResult result;
  result.status = Status::kRepaired;
  result.rebuild = RebuildReport{};
  result.rebuild->undo = true;
  result.lines = {"undone: the bytes the rebuild replaced are back, its undo file removed"};
  return result;
}

std::string RebuildHint(const std::string& path) {
  if (!rebuild::LooksLikeLostHeader(path)) return {};
  return "its bytes look like audio: wavheader rebuild --like REF.wav " + path +
         " may rebuild its header from a recording of the same recorder";
}

}  // namespace cli
