#pragma once
// What the header tools need of whoever drives them: the window, the command-line tool or a
// test. In the window the value labels' captions are the store of every number the correction
// computes; the other drivers keep the captions in memory (MemoryView).

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace header {

// The seven value labels, in the order the window shows them.
enum class ValueLabel { kSize, kRiff, kRiffHex, kOffsetData, kData, kDataHex, kInfoChunk };
inline constexpr std::array kAllValueLabels = {
    ValueLabel::kSize, ValueLabel::kRiff,    ValueLabel::kRiffHex,  ValueLabel::kOffsetData,
    ValueLabel::kData, ValueLabel::kDataHex, ValueLabel::kInfoChunk};

// What every value label shows before the first analysis.
inline constexpr const char* kInitialCaption = "00000";

// The two line lists: the chunk layout ("List Header") and the wave format ("List WaveFormat").
enum class LineList { kHeader, kWaveFormat };

class HeaderView {
 public:
  virtual ~HeaderView() = default;

  // The chosen file's path, as the read-only edit box shows it.
  virtual std::string FilePath() const = 0;

  virtual std::string Caption(ValueLabel label) const = 0;
  virtual void SetCaption(ValueLabel label, const std::string& text) = 0;

  virtual void ClearLines(LineList list) = 0;
  virtual void AddLine(LineList list, const std::string& line) = 0;

  // A modal error dialog (title "Erreur", error icon, one "OK") with the text unchanged.
  virtual void ShowErrorDialog(const std::string& text) = 0;

  // Repaints what the tools changed so far. Runs no queued user input.
  virtual void RepaintPending() = 0;

  // Runs `work`, a step that may wait long on the disk (a sync on a slow stick or a network
  // share), and raises what it raised. A window goes on repainting meanwhile, and still runs
  // no queued user input.
  virtual void RunWhileRepainting(const std::function<void()>& work) { work(); }
};

// A view without a window: captions, lines and dialogs kept in memory.
class MemoryView : public HeaderView {
 public:
  explicit MemoryView(std::string path = {});

  void SetFilePath(std::string path) { path_ = std::move(path); }
  std::string FilePath() const override { return path_; }

  std::string Caption(ValueLabel label) const override;
  void SetCaption(ValueLabel label, const std::string& text) override;

  void ClearLines(LineList list) override;
  void AddLine(LineList list, const std::string& line) override;
  const std::vector<std::string>& Lines(LineList list) const;

  void ShowErrorDialog(const std::string& text) override { dialogs_.push_back(text); }
  const std::vector<std::string>& Dialogs() const { return dialogs_; }

  void RepaintPending() override {}

 private:
  std::string path_;
  std::array<std::string, kAllValueLabels.size()> captions_;
  std::array<std::vector<std::string>, 2> lines_;
  std::vector<std::string> dialogs_;
};

}  // namespace header
