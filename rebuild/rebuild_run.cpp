#include "rebuild/rebuild_run.h"

#include <memory>

#include "chunkio/byte_source.h"
#include "header/errors.h"
#include "platform/file.h"
#include "rebuild/audio_detector.h"

namespace rebuild {

RebuildOutcome RunRebuild(const RebuildRequest& request, const std::optional<std::string>& output, bool dry_run) {
  RebuildOutcome outcome;
  // Opened first for the program's words on a file that is not there or cannot be read.
  platform::File file;
  if (const platform::ErrorCode error = platform::File::Open(request.path, platform::File::Access::kRead, file)) {
    outcome.error = header::IoErrorText(error);
    return outcome;
  }
  file = platform::File();
  const std::unique_ptr<chunkio::ByteSource> source = chunkio::OpenReadOnlyFile(request.path);
  if (!source) {
    outcome.error = header::IoError::NotRegularFile().what();
    return outcome;
  }
  PlanOutcome planned = PlanRebuild(request, *source);
  if (!planned.plan) {
    outcome.refusal = std::move(planned.refusal);
    return outcome;
  }
  WriteOutcome written = WriteRebuild(*planned.plan, {request.path, output, dry_run});
  outcome.plan = std::move(planned.plan);
  outcome.written = std::move(written.written);
  outcome.refusal = std::move(written.refusal);
  outcome.error = std::move(written.error);
  return outcome;
}

bool LooksLikeLostHeader(const std::string& path) {
  const std::unique_ptr<chunkio::ByteSource> source = chunkio::OpenReadOnlyFile(path);
  return source && WaveFileAlready(*source).empty() && DetectAudio(*source).looks_like_audio;
}

}  // namespace rebuild
