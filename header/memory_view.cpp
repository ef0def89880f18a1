/*
 * Keeps a view's captions and lines in memory, in containers indexed by the numeric value of a
 * ValueLabel or LineList, so an enumerator without a slot there would index out of bounds.
 */
#include "header/header_view.h"

namespace header {

MemoryView::MemoryView(std::string path) : path_(std::move(path)) {
  captions_.fill(kInitialCaption);
}

std::string MemoryView::Caption(ValueLabel label) const {
  return captions_[static_cast<std::size_t>(label)];
}

void MemoryView::SetCaption(ValueLabel label, const std::string& text) {
  captions_[static_cast<std::size_t>(label)] = text;
}

void MemoryView::ClearLines(LineList list) { lines_[static_cast<std::size_t>(list)].clear(); }

void MemoryView::AddLine(LineList list, const std::string& line) {
  lines_[static_cast<std::size_t>(list)].push_back(line);
}

// The reference points into the view: a later AddLine or ClearLines on this list changes what it
// shows.
const std::vector<std::string>& MemoryView::Lines(LineList list) const {
  return lines_[static_cast<std::size_t>(list)];
}

}  // namespace header
