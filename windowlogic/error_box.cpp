#include "windowlogic/error_box.h"

#include <algorithm>
#include <cstddef>

#include "header/errors.h"

namespace windowlogic {
namespace {

// The correction's field names (header::FieldChange::field) in the user's words, with their
// gender, which the sentence's participle agrees with.
struct FieldWords {
  const char* field;
  const char* words;
  bool feminine;
};
constexpr FieldWords kFieldWords[] = {
    {"RIFF size", "la taille RIFF", true},
    {"data size", "la taille des données", true},
    {"sample count", "le nombre d'échantillons", false},
    {"RIFF size field", "le champ de taille RIFF", false},
    {"data size field", "le champ de taille des données", false},
    {"form", "l'identifiant du fichier", false},
    {"first chunk", "l'identifiant du premier chunk", false},
};

struct Named {
  std::string words;
  bool feminine;
};

Named WordsFor(const std::string& field) {
  for (const FieldWords& known : kFieldWords) {
    if (field == known.field) return {known.words, known.feminine};
  }
  return {"le champ « " + field + " »", false};  // one named after this table was written
}

std::string WrittenSentence(const std::vector<header::FieldChange>& written) {
  std::vector<std::string> fields;
  for (const header::FieldChange& change : written) {
    if (std::find(fields.begin(), fields.end(), change.field) == fields.end())
      fields.push_back(change.field);
  }
  std::string names;
  bool all_feminine = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Named words = WordsFor(fields[i]);
    all_feminine = all_feminine && words.feminine;
    if (i > 0) names += i + 1 == fields.size() ? " et " : ", ";
    names += words.words;
  }
  if (!names.empty() && names[0] >= 'a' && names[0] <= 'z') names[0] = char(names[0] - 'a' + 'A');
  const bool plural = fields.size() > 1;
  return names + (plural ? " ont" : " a") + " été écrit" + (all_feminine ? "e" : "") +
         (plural ? "s" : "") + " avant l'erreur.";
}

}  // namespace

std::vector<header::FieldChange> FieldsWritten(const StoppedCorrection& correction) {
  const std::vector<header::FieldChange>& recorded = correction.recorded;
  std::vector<header::FieldChange> written;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (!recorded[i].Changed()) continue;
    const bool passed = i + 1 < recorded.size() || i < correction.recorded_at_repaint;
    const bool only_change = std::count_if(recorded.begin(), recorded.end(), [](const auto& change) {
                               return change.Changed();
                             }) == 1;
    if (passed || correction.sync_failed || (only_change && correction.synced))
      written.push_back(recorded[i]);
  }
  return written;
}

std::string ErrorBoxText(const std::string& error, const std::vector<header::FieldChange>& written) {
  std::string text = header::ErrorBoxText(error);
  if (!written.empty()) text += " " + WrittenSentence(written);
  return text;
}

}  // namespace windowlogic
