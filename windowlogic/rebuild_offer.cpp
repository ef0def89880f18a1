// The offer to rebuild a header that is gone, within "Corriger un fichier": after the refusal's
// box, the question, the reference recording, the rebuild, and the repaired file shown as the
// correction shows a file.
#include "windowlogic/rebuild_offer.h"

#include <optional>
#include <string>

#include "header/correction.h"
#include "header/listings.h"
#include "windowlogic/command_window.h"

namespace windowlogic {

rebuild::RebuildOutcome CommandWindow::Rebuild(const rebuild::RebuildRequest& request) {
  return rebuild::RunRebuild(request, std::nullopt, false);
}

void CommandWindow::OfferRebuild(StoppedCorrection& correction) {
  const std::string path = FilePath();
  // A file that is no recording (a text, a picture) gets the refusal alone.
  if (!rebuild::LooksLikeLostHeader(path)) return;
  const std::optional<std::string> reference = AskForReference();
  if (!reference) return;
  rebuild::RebuildRequest request;
  request.path = path;
  request.like = *reference;
  rebuild::RebuildOutcome outcome;
  // It syncs an undo file, then the header: seconds on a slow stick, the window painting.
  RunWhileRepainting([&] { outcome = Rebuild(request); });
  if (!outcome.written) {
    ShowErrorDialog(outcome.refusal.empty() ? outcome.error : outcome.refusal);
    return;
  }
  ShowRebuilt(*outcome.written, correction);
}

std::optional<std::string> CommandWindow::AskForReference() {
  // A close asked for under a box ends the questions: the user is done with the file, and the
  // window closes once the command has ended.
  bool wanted = false;
  if (!close_pending_) WaitForUser([&] { wanted = AskRebuild(rebuild_offer::kQuestion); });
  std::optional<std::string> reference;
  if (wanted && !close_pending_) WaitForUser([&] { reference = ChooseReferenceFile(); });
  return reference;
}

void CommandWindow::ShowRebuilt(const rebuild::Written& written, StoppedCorrection& correction) {
  // Where the file system could not make room, the header went to a new file beside it.
  if (written.way == rebuild::Way::kNewFile) ShowChosenPath(written.path);
  // The values as "Corriger un fichier" shows them; on the healthy file it writes nothing. An
  // error's box names what this correction wrote, not what the rebuild did.
  correction = StoppedCorrection();
  header::CorrectFile(*this, header::CorrectionMode::kWrite, &correction.recorded);
  header::ListHeader(*this);
  header::ListWaveFormat(*this);
}

}  // namespace windowlogic
