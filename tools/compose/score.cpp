// score.cpp -- note names, phrases and chords
#include "compose/score.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace prismat::compose {

namespace {

// The letter must be A to G, in either case, as it indexes the table directly.
int PitchClass(char letter) {
  static const int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kClasses[std::toupper(letter) - 'A'];
}

}  // namespace

uint8_t NoteNumber(const char* name) {
  if (std::strcmp(name, "==") == 0) return kKeyOff;
  if (name[0] < 'A' || std::toupper(name[0]) > 'G') return 0;
  int pc = PitchClass(name[0]);
  const char* p = name + 1;
  if (*p == '#') pc += 1, ++p;
  else if (*p == 'b') pc -= 1, ++p;
  else if (*p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  // The extra 1 makes C0 note 1, so C4 is 4 * 12 + 0 + 1 = 49. B7 is the top at 96; one more would
  // collide with kKeyOff.
  const int n = (*p - '0') * 12 + pc + 1;
  if (n < 1 || n > 96) throw std::runtime_error(std::string("note out of range: ") + name);
  return uint8_t(n);
}

// Leaves effect and parameter alone, so Note and Fx can fill the same cell in either order.
void Sheet::Note(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume) {
  XmCell& c = pattern.At(row, channel);
  c.note = note;
  c.instrument = note == kKeyOff ? 0 : instrument;
  c.volume = volume;
}

void Sheet::Fx(int row, int channel, uint8_t effect, uint8_t param) {
  XmCell& c = pattern.At(row, channel);
  c.effect = effect;
  c.param = param;
}

int Phrase(Sheet& s, int channel, int row, uint8_t instrument, uint8_t volume, const char* text) {
  std::string word;
  const std::string all(text);
  size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && all[i] == ' ') ++i;
    size_t j = all.find(' ', i);
    if (j == std::string::npos) j = all.size();
    // Only trailing spaces, or nothing at all, were left.
    if (j == i) break;
    word = all.substr(i, j - i);
    i = j;
    const size_t colon = word.find(':');
    if (colon == std::string::npos) throw std::runtime_error("phrase word without length: " + word);
    const std::string name = word.substr(0, colon);
    const int length = std::atoi(word.c_str() + colon + 1);
    // Checked before writing, so a note that would run over the end is not placed; the words
    // before it already are.
    if (row + length > int(s.pattern.rows)) throw std::runtime_error("phrase runs past the pattern");
    if (name != "r") {
      const uint8_t note = NoteNumber(name.c_str());
      if (note == 0) throw std::runtime_error("bad note: " + name);
      s.Note(row, channel, note, instrument, note == kKeyOff ? 0 : volume);
    }
    row += length;
  }
  return row;
}

Chord ChordNamed(const char* name) {
  const uint8_t c4 = 49;
  int pc = PitchClass(name[0]);
  const char* p = name + 1;
  if (*p == '#') pc += 1, ++p;
  else if (*p == 'b') pc -= 1, ++p;
  const bool minor = *p == 'm';
  // The wrap keeps the root within 49 to 60, also for Cb or B#. Am gives 58, 61, 65, so third and
  // fifth may lie above that octave.
  const uint8_t root = uint8_t(c4 + (pc + 12) % 12);
  return Chord{root, uint8_t(root + (minor ? 3 : 4)), uint8_t(root + 7)};
}

}  // namespace prismat::compose
