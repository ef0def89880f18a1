// The rebuild's plan on a file holding the input, as for a file whose header is gone: the
// sources and the detector never raise and read a bounded part; a plan places the audio inside
// the file, measures no more audio than follows its start, states a format record it can read
// back, and its header fills the bytes in front of the audio exactly, starting a wave file.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkio/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "rebuild/header_bytes.h"
#include "rebuild/rebuild_plan.h"
#include "rebuild/stream_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::ScratchFile& file = fuzzing::Scratch();
  file.Write(data, size);
  const std::unique_ptr<chunkio::ByteSource> source = chunkio::OpenReadOnlyFile(file.path());
  FUZZ_CHECK(source != nullptr);

  // The rate given, as a user would: else most inputs end at the refusal for want of one.
  rebuild::RebuildRequest request;
  request.path = file.path();
  request.rate = 8000;
  const rebuild::PlanOutcome outcome = rebuild::PlanRebuild(request, *source);
  if (!outcome.plan) {
    FUZZ_CHECK(!outcome.refusal.empty());
    return 0;
  }
  const rebuild::Plan& plan = *outcome.plan;
  FUZZ_CHECK(plan.file_size == size);
  FUZZ_CHECK(plan.audio_start < size);
  FUZZ_CHECK(plan.data_size <= size - plan.audio_start);
  FUZZ_CHECK(rebuild::ReadFormatRecord(plan.record).has_value());
  if (rebuild::HeaderFits(plan.record.size(), plan.audio_start)) {
    const std::span<const std::uint8_t> present(data, plan.audio_start);
    const auto header = rebuild::HeaderBytes(plan.record, present, 0, static_cast<std::uint32_t>(plan.data_size));
    FUZZ_CHECK(header.has_value() && header->size() == plan.audio_start);
    FUZZ_CHECK(std::equal(header->begin(), header->begin() + 4, "RIFF"));
  }
  return 0;
}
