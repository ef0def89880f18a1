// Both listings on a file holding the input: they never raise, always give five and six lines,
// and leave the file as it was.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "header/header_view.h"
#include "header/listings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::ScratchFile& file = fuzzing::Scratch();
  file.Write(data, size);

  header::MemoryView view(file.path());
  header::ListHeader(view);
  header::ListWaveFormat(view);
  FUZZ_CHECK(view.Lines(header::LineList::kHeader).size() == 5);
  FUZZ_CHECK(view.Lines(header::LineList::kWaveFormat).size() == 6);
  FUZZ_CHECK(view.Dialogs().empty());

  // Run again on the same view: the lists are replaced, not appended to.
  header::ListHeader(view);
  FUZZ_CHECK(view.Lines(header::LineList::kHeader).size() == 5);

  const fuzzing::Bytes after = file.Read();
  FUZZ_CHECK(after.size() == size);
  FUZZ_CHECK(size == 0 || std::equal(after.begin(), after.end(), data));
  return 0;
}
