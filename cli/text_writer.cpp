#include "cli/text_writer.h"

namespace cli {

void TextWriter::Write(const std::string& path, const FileResult& result) {
  if (result.status == Status::kError) {
    // Whatever the earlier files printed comes first, also when both streams share a terminal.
    out_.flush();
    err_ << "wavheader: " << path << ": " << result.error << '\n';
  } else if (command_ == Command::kCheck && result.sizes) {
    WriteCheckLine(path, *result.sizes);
  } else {
    WriteBlock(path, result);
  }
}

// "FILE: ok", or each field that fix would change as "NAME OLD -> NEW", in the order of the writes.
void TextWriter::WriteCheckLine(const std::string& path, const SizeReport& sizes) {
  out_ << path << ": ";
  const char* separator = "";
  for (const header::FieldChange& field : sizes.fields) {
    if (field.before == field.after) continue;
    out_ << separator << field.field << ' ' << field.before << " -> " << field.after;
    separator = ", ";
  }
  if (!sizes.AnyChanged()) out_ << "ok";
  out_ << '\n';
}

void TextWriter::WriteBlock(const std::string& path, const FileResult& result) {
  if (headed_) {
    if (!first_block_) out_ << '\n';
    out_ << "==> " << path << " <==\n";
    first_block_ = false;
  }
  for (const std::string& line : result.lines) out_ << line << '\n';
}

}  // namespace cli
