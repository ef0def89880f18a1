#include "cli/tally.h"

namespace cli {
namespace {

std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return GroupDigits(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

std::string GroupDigits(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}

Tally::Tally(const Invocation& invocation)
    : listing_(invocation.command == Command::kHeader || invocation.command == Command::kFormat),
      changed_one_("needs repair"),
      changed_many_("need repair") {
  if (invocation.command == Command::kFix) {
    changed_one_ = changed_many_ = invocation.dry_run ? "would repair" : "repaired";
  }
  if (invocation.command == Command::kRebuild) {
    changed_one_ = changed_many_ = invocation.rebuild.undo ? "undone"
                                   : invocation.dry_run    ? "would rebuild"
                                                           : "rebuilt";
  }
}

void Tally::Add(Status status) {
  ++files_;
  switch (status) {
    case Status::kOk:
      ++good_;
      break;
    case Status::kNeedsRepair:
      needs_repair_ = true;
      [[fallthrough]];
    case Status::kRepaired:
    case Status::kWouldRepair:
      ++changed_;
      break;
    case Status::kSkipped:
      ++skipped_;
      break;
    case Status::kError:
      ++errors_;
      break;
  }
}

int Tally::ExitStatus() const {
  if (errors_ > 0) return kExitError;
  return needs_repair_ ? kExitNeedsRepair : kExitOk;
}

std::string Tally::Counts() const {
  std::string counts = listing_ ? Counted(good_, "listed", "listed")
                                : GroupDigits(good_) + " ok, " + Counted(changed_, changed_one_, changed_many_);
  // Only a run with --min-age skips files; the others keep their words.
  if (skipped_ > 0) counts += ", " + GroupDigits(skipped_) + " skipped";
  return counts + ", " + Counted(errors_, "error", "errors");
}

std::string Tally::Summary() const { return Counted(files_, "file", "files") + ": " + Counts(); }

std::string Tally::Progress(std::uint64_t total) const {
  return GroupDigits(files_) + " / " + Counted(total, "file", "files") + ": " + Counts();
}

}  // namespace cli
