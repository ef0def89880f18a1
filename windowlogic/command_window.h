#pragma once
// What the window "Création header wave" does, whatever toolkit draws it: the commands its
// buttons start, each run to its end before the next (clicks meanwhile held back, then run in
// the order given), the busy cursor while a command works on the file, the error boxes, the
// sync that keeps the window painting, and a close asked for during a command, which waits for
// the command's end. A window derives from CommandWindow and gives only its toolkit's part:
// the drawing of the header tools' labels and lines (header::HeaderView), its boxes, its
// cursor, and the pumping of its events. A file that is no longer a wave file but reads as
// audio gets, after the correction's refusal, the offer to rebuild its header from a recording
// of the same recorder (rebuild_offer.h).

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "header/correction.h"
#include "header/header_view.h"
#include "rebuild/rebuild_run.h"
#include "windowlogic/error_box.h"

namespace windowlogic {

enum class Command { kSelectFile, kListHeader, kCorrect, kListWaveFormat };

class CommandWindow : public header::HeaderView {
 public:
  CommandWindow() = default;
  CommandWindow(const CommandWindow&) = delete;
  CommandWindow& operator=(const CommandWindow&) = delete;

  // A click on a command's button. Asked for while another command runs (a click delivered by
  // a box's or the repaint's event processing), the command waits until the running one has
  // ended, so two commands never interleave on the same labels and file.
  void Request(Command command);

  // The call that PostRunHeldBack asked for, from the toolkit's event loop: the first command
  // held back runs, when none is running.
  void RunHeldBack();

  // A command runs: a drop is refused (a command works on the file chosen when it started).
  bool CommandRunning() const { return running_; }
  // The pointer shows the busy cursor: a command works on the file, and no box waits.
  bool Busy() const { return busy_; }

  // The user or the system asks the window to close. True when it may close now; else the
  // close waits for the running command, whose labels, lists and file would go on without a
  // window, and comes once it has ended (CloseWindow), in place of the commands held back.
  bool MayClose();

  // header::HeaderView: the boxes wait for the user without the busy cursor; the repaint and the
  // sync pump the toolkit's events, never its input.
  void ShowErrorDialog(const std::string& text) override;
  // Paints the labels changed so far. Clicks and keys stay queued until the command has ended.
  void RepaintPending() override;
  // A sync may take seconds on a slow stick or a network share. It runs on a helper thread
  // while this one goes on painting (exposes, resizes, timers), and, as in RepaintPending,
  // leaves clicks and keys queued: the command has not ended until the step has. The helper
  // touches no window; the step's error is raised here, for the command's error box.
  void RunWhileRepainting(const std::function<void()>& work) override;

 protected:
  // The toolkit's part.

  // "Sélectionner": asks the user for the file and shows it as chosen; a cancel keeps the one
  // shown.
  virtual void ChooseFile() = 0;
  virtual void ShowBusyCursor(bool busy) = 0;
  // The program's own error dialog: title "Erreur", the error icon, the text exactly as given.
  virtual void ShowErrorKindBox(const std::string& text) = 0;
  // The default error box, for an error that ended a command: the window's title, the error
  // icon, the text as given.
  virtual void ShowDefaultErrorBox(const std::string& text) = 0;
  // Has the toolkit's event loop call RunHeldBack, once the current event has been handled.
  virtual void PostRunHeldBack() = 0;
  // Closes the window from the toolkit's event loop, as a close asked for by the user.
  virtual void CloseWindow() = 0;
  // Handles the events waiting that are no user input: paints, timers, posted events; clicks
  // and keys stay queued. With `wait`, first waits for one when none waits, or for WakeUp.
  virtual void PumpNonInputEvents(bool wait) = 0;
  // Ends a wait of PumpNonInputEvents; called from another thread.
  virtual void WakeUp() = 0;
  // The offer to rebuild a header that is gone: a modal box with the window's title, the
  // question icon, `text`, and the buttons rebuild_offer::kChooseButton and kCancelButton. True
  // for the first; Escape or the box's close cancels.
  virtual bool AskRebuild(const std::string& text) = 0;
  // The window's open-file dialog titled rebuild_offer::kDialogTitle: the reference
  // recording's path, in FilePath's encoding; nothing when the user cancels.
  virtual std::optional<std::string> ChooseReferenceFile() = 0;
  // Shows `path`, in FilePath's encoding, as the chosen file, as "Sélectionner" does.
  virtual void ShowChosenPath(const std::string& path) = 0;

  // The rebuild itself, on the sync's helper thread: in place where the file has room, as the
  // command line's rebuild without --output. Replaceable, e.g. by a test that stands for a file
  // system that cannot make room.
  virtual rebuild::RebuildOutcome Rebuild(const rebuild::RebuildRequest& request);

 private:
  void Execute(Command command, StoppedCorrection& correction);
  void OfferRebuild(StoppedCorrection& correction);
  // The reference recording, once the user has asked for the rebuild and chosen it.
  std::optional<std::string> AskForReference();
  void ShowRebuilt(const rebuild::Written& written, StoppedCorrection& correction);
  void SetBusy(bool busy);
  // A box or a dialog, which waits for the user without the busy cursor.
  void WaitForUser(const std::function<void()>& box);

  bool running_ = false;
  std::deque<Command> held_back_;
  // What the running correction recorded and did, for the box of an error that stops it.
  StoppedCorrection* correction_ = nullptr;
  std::exception_ptr sync_failure_;
  // The text of the running command's last "Erreur" box: the correction's refusal, if any.
  std::string error_dialog_text_;
  bool close_pending_ = false;
  bool busy_ = false;
};

}  // namespace windowlogic
