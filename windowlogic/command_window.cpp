#include "windowlogic/command_window.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "header/correction.h"
#include "header/errors.h"
#include "header/listings.h"
#include "windowlogic/error_box.h"

namespace windowlogic {

void CommandWindow::Request(Command command) {
  if (running_) {
    held_back_.push_back(command);
    return;
  }
  running_ = true;
  // The file dialog waits for the user, not for the disk.
  SetBusy(command != Command::kSelectFile);
  StoppedCorrection correction;
  correction_ = &correction;
  error_dialog_text_.clear();
  try {
    Execute(command, correction);
  } catch (const std::exception& error) {
    // The default error handler: the box, then the window goes on as before. The correction
    // has synced what it wrote before the box shows, and the box names it.
    correction.sync_failed = sync_failure_ && std::current_exception() == sync_failure_;
    correction_ = nullptr;
    SetBusy(false);
    ShowDefaultErrorBox(ErrorBoxText(error.what(), FieldsWritten(correction)));
  }
  correction_ = nullptr;
  sync_failure_ = nullptr;
  SetBusy(false);
  running_ = false;
  if (close_pending_) {
    held_back_.clear();
    CloseWindow();
  } else if (!held_back_.empty()) {
    PostRunHeldBack();
  }
}

void CommandWindow::RunHeldBack() {
  if (running_ || held_back_.empty()) return;  // the running command posts again when it ends
  const Command next = held_back_.front();
  held_back_.pop_front();
  Request(next);
}

bool CommandWindow::MayClose() {
  close_pending_ = running_;
  return !running_;
}

void CommandWindow::Execute(Command command, StoppedCorrection& correction) {
  switch (command) {
    case Command::kSelectFile:
      ChooseFile();
      break;
    case Command::kListHeader:
      header::ListHeader(*this);
      break;
    case Command::kCorrect:
      // The listings of no file list their lines of zeros, as for any file they cannot open.
      if (FilePath().empty()) throw NoFileChosen();
      // Synced: the command ends, and the next may start, once the repair is on the disk; so is
      // what it wrote before an error, which the box then names. Of the files it refuses, only
      // one that is no RIFF file may be a recording whose header is gone.
      if (!header::CorrectFile(*this, header::CorrectionMode::kWrite, &correction.recorded) &&
          error_dialog_text_ == header::refusal::kNotRiff) {
        OfferRebuild(correction);
      }
      break;
    case Command::kListWaveFormat:
      header::ListWaveFormat(*this);
      break;
  }
}

void CommandWindow::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  ShowBusyCursor(busy);
}

void CommandWindow::WaitForUser(const std::function<void()>& box) {
  const bool busy = busy_;
  SetBusy(false);
  box();
  SetBusy(busy);
}

void CommandWindow::ShowErrorDialog(const std::string& text) {
  error_dialog_text_ = text;
  WaitForUser([&] { ShowErrorKindBox(text); });
}

void CommandWindow::RepaintPending() {
  if (correction_) correction_->recorded_at_repaint = correction_->recorded.size();
  PumpNonInputEvents(false);
}

void CommandWindow::RunWhileRepainting(const std::function<void()>& work) {
  if (correction_) correction_->synced = true;
  std::atomic<bool> done = false;
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  };
  std::thread helper;
  try {
    helper = std::thread([&] {
      run();
      WakeUp();
    });
  } catch (const std::system_error&) {
    run();  // no thread to be had: a plain call, the window unpainted meanwhile
  }
  while (!done) PumpNonInputEvents(true);
  if (helper.joinable()) helper.join();
  if (!failure) return;
  if (correction_) sync_failure_ = failure;
  std::rethrow_exception(failure);
}

}  // namespace windowlogic
