// compose_test.cpp -- the title music uses what it should and plays well in our player
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compose/theme.h"
#include "music/engine.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/modfile.h"

namespace prismat::compose {
namespace {

// Something in the module, by the command or property it stands for.
struct Feature {
  const char* name;
  // Looks only at the module's data. A hit shows that the command is written somewhere, not that
  // playback ever reaches it.
  std::function<bool(const XmModule&)> present;
};

bool AnyCell(const XmModule& m, const std::function<bool(const XmCell&)>& f) {
  for (const XmPattern& p : m.patterns)
    for (const XmCell& c : p.cells)
      if (f(c)) return true;
  return false;
}
// Matches a cell with this effect number and a parameter from low to high, both included. The
// bounds separate commands that share a number: 0xF counts as speed from 1 to 31 and as BPM from
// 32. Arpeggio starts at 1 because an empty cell also reads as effect 0 with parameter 0.
Feature Fx(const char* name, uint8_t effect, int low = 0, int high = 255) {
  return {name, [=](const XmModule& m) {
            return AnyCell(m, [&](const XmCell& c) {
              return c.effect == effect && c.param >= low && c.param <= high;
            });
          }};
}
// The sub-command sits in the high nibble, so x = 9 accepts parameters 0x90 to 0x9F.
Feature Ex(const char* name, int x) { return Fx(name, 0xE, x << 4, (x << 4) | 15); }
// Both bounds are included. The ranges for slides, vibrato and tone portamento start at a low
// nibble of 1, so a command with a zero amount does not count; panning starts at 0xC0 because 0 is
// a position.
Feature VolCol(const char* name, int low, int high) {
  return {name, [=](const XmModule& m) {
            return AnyCell(m, [&](const XmCell& c) { return c.volume >= low && c.volume <= high; });
          }};
}
// Visits samples whether or not a pattern plays them.
bool AnySample(const XmModule& m, const std::function<bool(const XmSample&)>& f) {
  for (const XmInstrument& ins : m.instruments)
    for (const XmSample& s : ins.samples)
      if (f(s)) return true;
  return false;
}
bool AnyInstrument(const XmModule& m, const std::function<bool(const XmInstrument&)>& f) {
  return std::any_of(m.instruments.begin(), m.instruments.end(), f);
}
// The envelope must be switched on as well: a sustain or loop flag on a disabled envelope does not
// count.
bool On(const XmEnvelope& e, uint8_t bit) { return (e.type & kXmEnvOn) && (e.type & bit); }

TEST(Theme, ExercisesEveryFeatureOfThePlayer) {
  const XmModule m = ComposeTheme();
  EXPECT_GE(m.channels, 4);
  EXPECT_LE(m.channels, 8);
  const Feature features[] = {
      Fx("arpeggio", 0x0, 1),
      Fx("portamento up", 0x1),
      Fx("portamento down", 0x2),
      Fx("tone portamento", 0x3),
      Fx("vibrato", 0x4),
      Fx("tone portamento + volume slide", 0x5),
      Fx("vibrato + volume slide", 0x6),
      Fx("tremolo", 0x7),
      Fx("set panning", 0x8),
      Fx("sample offset", 0x9),
      Fx("volume slide", 0xA),
      Fx("position jump", 0xB),
      Fx("set volume", 0xC),
      Fx("pattern break", 0xD),
      Fx("speed", 0xF, 1, 31),
      Fx("BPM", 0xF, 32),
      Fx("global volume", 0x10),
      Fx("global volume slide", 0x11),
      Fx("key off", 0x14),
      Fx("panning slide", 0x19),
      Fx("multi retrigger", 0x1B),
      Fx("tremor", 0x1D),
      Ex("fine portamento up", 1),
      Ex("fine portamento down", 2),
      Ex("pattern loop", 6),
      Ex("retrigger", 9),
      Ex("fine volume up", 0xA),
      Ex("fine volume down", 0xB),
      Ex("note cut", 0xC),
      Ex("note delay", 0xD),
      VolCol("volume column: set volume", 0x10, 0x50),
      VolCol("volume column: slide down", 0x61, 0x6F),
      VolCol("volume column: slide up", 0x71, 0x7F),
      VolCol("volume column: fine down", 0x81, 0x8F),
      VolCol("volume column: fine up", 0x91, 0x9F),
      VolCol("volume column: vibrato speed", 0xA1, 0xAF),
      VolCol("volume column: vibrato depth", 0xB1, 0xBF),
      VolCol("volume column: set panning", 0xC0, 0xCF),
      VolCol("volume column: panning slide left", 0xD1, 0xDF),
      VolCol("volume column: panning slide right", 0xE1, 0xEF),
      VolCol("volume column: tone portamento", 0xF1, 0xFF),
      {"key-off note", [](const XmModule& x) {
         return AnyCell(x, [](const XmCell& c) { return c.note == 97; });
       }},
      {"8-bit sample", [](const XmModule& x) {
         return AnySample(x, [](const XmSample& s) { return !s.sixteenBit && !s.data.empty(); });
       }},
      {"16-bit sample", [](const XmModule& x) {
         return AnySample(x, [](const XmSample& s) { return s.sixteenBit && !s.data.empty(); });
       }},
      {"forward loop", [](const XmModule& x) {
         return AnySample(x, [](const XmSample& s) { return s.loop == kXmLoopForward; });
       }},
      {"ping-pong loop", [](const XmModule& x) {
         return AnySample(x, [](const XmSample& s) { return s.loop == kXmLoopPingPong; });
       }},
      {"volume envelope sustain", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return On(i.volumeEnvelope, kXmEnvSustain); });
       }},
      {"volume envelope loop", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return On(i.volumeEnvelope, kXmEnvLoop); });
       }},
      {"panning envelope sustain", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return On(i.panningEnvelope, kXmEnvSustain); });
       }},
      {"panning envelope loop", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return On(i.panningEnvelope, kXmEnvLoop); });
       }},
      {"fadeout", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return i.fadeout > 0; });
       }},
      {"auto-vibrato", [](const XmModule& x) {
         return AnyInstrument(x, [](const XmInstrument& i) { return i.vibratoDepth > 0 && i.vibratoRate > 0; });
       }},
  };
  // EXPECT rather than ASSERT, so one run names every missing feature.
  for (const Feature& f : features) EXPECT_TRUE(f.present(m)) << "the theme does not use " << f.name;
}

// The module served from memory through the player's file layer.
struct MemoryFile {
  // Borrowed, not owned: MemClose frees only this handle, and the bytes must outlive it.
  const std::vector<uint8_t>* bytes;
  size_t at;
};
// The open callback receives nothing but a name, so the bytes reach it through this global. Render
// fills it before loading the song.
std::vector<uint8_t> gModule;
// Ignores the name; each handle starts at byte 0 with a position of its own.
void* MemOpen(const char*) { return new MemoryFile{&gModule, 0}; }
void MemClose(void* f) { delete static_cast<MemoryFile*>(f); }
// Reads short at the end and returns the count copied: at byte 90 of 100, a request for 20 yields
// 10. The subtraction cannot wrap, because at never passes the size.
uint32_t MemRead(void* buffer, uint32_t count, void* h) {
  auto* f = static_cast<MemoryFile*>(h);
  const size_t n = std::min<size_t>(count, f->bytes->size() - f->at);
  std::memcpy(buffer, f->bytes->data() + f->at, n);
  f->at += n;
  return uint32_t(n);
}
// An origin that is neither current nor end counts from the start. The clamp to 0..size keeps the
// invariant MemRead relies on; seeking -4 from the end of 100 bytes lands on 96.
void MemSeek(void* h, int32_t offset, uint8_t origin) {
  auto* f = static_cast<MemoryFile*>(h);
  const long base = origin == kSeekCurrent ? long(f->at) : origin == kSeekEnd ? long(f->bytes->size()) : 0;
  f->at = size_t(std::clamp<long>(base + offset, 0, long(f->bytes->size())));
}
uint32_t MemTell(void* h) { return uint32_t(static_cast<MemoryFile*>(h)->at); }

// Plays the module from its start as the game does, block by block.
struct Rendering {
  std::vector<int16_t> pcm;      // left, right
  std::vector<BlockInfo> blocks;  // where the song stood after each block
};

// The order matters: the bytes and callbacks must be in place before SongLoad, and the song and
// buffers before the first FillBlock. If loading fails, the result is empty, which callers must
// check, since a gtest ASSERT cannot be used in a function that returns a value.
Rendering Render(double seconds) {
  gModule = WriteXm(ComposeTheme());
  SetFileCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
  MusicSong* song = SongLoad("theme");
  EXPECT_NE(song, nullptr) << "the player refuses the theme";
  Rendering r;
  if (song == nullptr) return r;
  ResetVoices(song);
  SongReset(song);
  Mixer.currentSong = song;
  EXPECT_TRUE(AllocateBlockInfo() && AllocateRing() && AllocateAccumulation());
  // Rounds down to whole blocks, so the result can be up to a block shorter than asked.
  const int count = int(seconds * kMixRate / kBlockFrames);
  for (int i = 0; i < count; ++i) {
    // Taken before FillBlock, so b still names the slot just filled if the call moves fillIndex
    // on.
    const int b = Mixer.fillIndex;
    FillBlock();
    const int16_t* block = Mixer.ring + size_t(b) * kBlockFrames * 2;
    r.pcm.insert(r.pcm.end(), block, block + kBlockFrames * 2);
    r.blocks.push_back(Mixer.blockInfo[b]);
  }
  SongFree(song);  // also releases the mixer's buffers
  return r;
}

TEST(Theme, LoopsSeamlesslyAfterMoreThanAMinuteWithoutClippingOrGaps) {
  const Rendering r = Render(88);
  ASSERT_FALSE(r.blocks.empty());
  // The blocks where order 1 starts the first and the second time.
  int first = -1, second = -1;
  for (size_t i = 1; i < r.blocks.size(); ++i) {
    // Only the step into order 1 counts, not the many blocks that stay there. The conditional
    // picks which variable to assign: first while it is unset, then second.
    if (r.blocks[i].order == 1 && r.blocks[i - 1].order != 1) (first < 0 ? first : second) = int(i);
    if (second >= 0) break;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0) << "the theme never returned to order 1";
  const double loopSeconds = double(second - first) * kBlockFrames / kMixRate;
  EXPECT_GE(loopSeconds, 60.0);
  EXPECT_LT(loopSeconds, 90.0);

  // The second pass is the first one again, frame by frame (within the rounding of the
  // block-wise ramps): find the exact offset near the block estimate.
  const size_t probe = size_t(first + 600) * kBlockFrames, window = 2000;
  int bestDiff = 1 << 30;
  // Each start is known only to the block, so their distance can be off by up to a block either
  // way. Trying every frame shift in that range finds the true loop length.
  for (long shift = -kBlockFrames; shift <= kBlockFrames; ++shift) {
    const size_t other = size_t(long(probe) + long(second - first) * kBlockFrames + shift);
    int diff = 0;
    // Covers 2000 stereo frames and keeps the largest difference. It stops once this shift can no
    // longer beat the best one, which keeps the search cheap.
    for (size_t k = 0; k < window * 2 && diff < bestDiff; ++k)
      diff = std::max(diff, std::abs(r.pcm[probe * 2 + k] - r.pcm[other * 2 + k]));
    bestDiff = std::min(bestDiff, diff);
  }
  EXPECT_LE(bestDiff, 1) << "the loop does not repeat the first pass";

  // Over the first 75 seconds: nothing clipped, no gap of silence, a sensible level.
  const size_t frames = size_t(75 * kMixRate);
  ASSERT_GE(r.pcm.size(), frames * 2);
  size_t clipped = 0;
  double energy = 0;
  for (size_t k = 0; k < frames * 2; ++k) {
    // A sample at either end of the 16-bit range counts as clipped, even if it only just touches
    // it.
    clipped += r.pcm[k] >= 32767 || r.pcm[k] <= -32768;
    energy += double(r.pcm[k]) * r.pcm[k];
  }
  EXPECT_EQ(clipped, 0u);
  // Level relative to full scale: an RMS of about 3277 is a tenth of 32768, so -20 dB, in the
  // middle of the accepted range.
  const double rmsDb = 20 * std::log10(std::sqrt(energy / double(frames * 2)) / 32768);
  EXPECT_GT(rmsDb, -26.0);
  EXPECT_LT(rmsDb, -14.0);
  const size_t gap = kMixRate / 10;
  // Back-to-back windows of a tenth of a second, whole ones only. A silence of 0.2 s is sure to
  // fill one, while a shorter one may straddle two and pass. The threshold is an RMS of about 98.
  for (size_t at = 0; at + gap <= frames; at += gap) {
    double e = 0;
    for (size_t k = at * 2; k < (at + gap) * 2; ++k) e += double(r.pcm[k]) * r.pcm[k];
    EXPECT_GT(std::sqrt(e / double(gap * 2)), 32768 * 0.003) << "near silence at " << at / 44100.0 << " s";
  }
}

}  // namespace
}  // namespace prismat::compose
