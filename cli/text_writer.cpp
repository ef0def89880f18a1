#include "cli/text_writer.h"

namespace cli {
namespace {

// Each field that fix changes (or would) as "NAME OLD -> NEW", in the order of the writes.
std::vector<std::string> Changes(const SizeReport& sizes) {
  std::vector<std::string> changes;
  for (const header::FieldChange& field : sizes.fields) {
    if (field.Changed()) {
      changes.push_back(field.field + ' ' + header::FieldValueText(field.kind, field.before) + " -> " +
                        header::FieldValueText(field.kind, field.after));
    }
  }
  return changes;
}

}  // namespace

void TextWriter::Write(const std::string& path, const FileResult& result) {
  if (result.status == Status::kError) {
    // A correction that stopped part way first names what it changed, or would have, as a file
    // it finished would.
    const std::vector<std::string> changes = result.sizes ? Changes(*result.sizes) : std::vector<std::string>{};
    if (!changes.empty()) {
      if (command_ == Command::kCheck)
        WriteCheckLine(path, changes);
      else
        WriteBlock(path, changes);
    }
    // Whatever the earlier files printed comes first, also when both streams share a terminal.
    out_.flush();
    err_ << "wavheader: " << path << ": " << result.error << '\n';
  } else if (result.status == Status::kSkipped) {
    WriteBlock(path, {"skipped: " + result.error});
  } else if (command_ == Command::kCheck && result.sizes) {
    WriteCheckLine(path, Changes(*result.sizes));
  } else {
    WriteBlock(path, result.lines);
  }
}

// "FILE: ok", or the changes apart by ", ".
void TextWriter::WriteCheckLine(const std::string& path, const std::vector<std::string>& changes) {
  out_ << path << ": ";
  const char* separator = "";
  for (const std::string& change : changes) {
    out_ << separator << change;
    separator = ", ";
  }
  if (changes.empty()) out_ << "ok";
  out_ << '\n';
}

void TextWriter::WriteBlock(const std::string& path, const std::vector<std::string>& lines) {
  if (headed_) {
    if (!first_block_) out_ << '\n';
    out_ << "==> " << path << " <==\n";
    first_block_ = false;
  }
  for (const std::string& line : lines) out_ << line << '\n';
}

}  // namespace cli
