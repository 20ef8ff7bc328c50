// synth.cpp -- additive and noise synthesis of the theme's samples
#include "compose/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace prismat::compose {

namespace {

// Every sample is rendered at this rate; with relative note 24 a C-4 in the pattern
// plays it at its own pitch (the player's C-4 rate is 8363 Hz, two octaves below).
constexpr double kRate = 8363.0 * 4.0;
constexpr int kCycle = 128;  // frames of one C-4 cycle at kRate
constexpr double kC4 = kRate / kCycle;
constexpr double kTwoPi = 6.283185307179586;

// The composer must give the same bytes on every build: a fixed generator, no clock.
struct Noise {
  uint32_t state = 0x2545F491u;
  double Next() {  // -1 .. 1
    state = state * 1664525u + 1013904223u;
    return double(int32_t(state)) / 2147483648.0;
  }
};

// Scales to the given peak and rounds; the peak keeps the mix clear of clipping.
std::vector<int32_t> Quantise(const std::vector<double>& x, double peak) {
  double max = 1e-9;
  for (double v : x) max = std::max(max, std::fabs(v));
  std::vector<int32_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) out[i] = int32_t(std::lround(x[i] / max * peak));
  return out;
}

// A band-limited tone of whole cycles: amplitude of partial h is amp(h).
template <class Amp>
void AddPartials(std::vector<double>& x, double cyclesInBuffer, int partials, double gain, Amp amp,
                 double phase = 0.0) {
  const double n = double(x.size());
  for (int h = 1; h <= partials; ++h) {
    const double a = amp(h) * gain;
    if (a == 0.0) continue;
    const double w = kTwoPi * cyclesInBuffer * h / n;
    for (size_t i = 0; i < x.size(); ++i) x[i] += a * std::sin(w * double(i) + phase * h);
  }
}

XmSample Sample16(const char* name, std::vector<int32_t> data, uint8_t loop, uint32_t loopStart,
                  uint32_t loopLength, uint8_t volume) {
  XmSample s;
  s.name = name;
  s.sixteenBit = true;
  s.data = std::move(data);
  s.loop = loop;
  s.loopStart = loopStart;
  s.loopLength = loopLength;
  s.volume = volume;
  s.relativeNote = 24;
  return s;
}

XmInstrument Single(const char* name, XmSample s) {
  XmInstrument ins;
  ins.name = name;
  ins.samples.push_back(std::move(s));
  return ins;
}

// Two pulse waves 13 cents apart: 128 and 129 cycles fill the loop exactly, so the
// forward loop joins without a seam.
XmInstrument MakeLeadInstrument() {
  std::vector<double> x(kCycle * 128, 0.0);
  auto pulse = [](int h) { return std::sin(3.141592653589793 * h * 0.3) / h; };
  AddPartials(x, 128, 12, 0.6, pulse);
  AddPartials(x, 129, 12, 0.4, pulse, 1.1);
  XmInstrument ins = Single("glass lead", Sample16("lead", Quantise(x, 27000), kXmLoopForward, 0,
                                                   uint32_t(x.size()), 48));
  ins.volumeEnvelope.points = {{0, 0}, {2, 64}, {10, 50}, {48, 0}};
  ins.volumeEnvelope.sustain = 2;
  ins.volumeEnvelope.type = kXmEnvOn | kXmEnvSustain;
  ins.panningEnvelope.points = {{0, 26}, {6, 38}, {12, 32}, {40, 40}};
  ins.panningEnvelope.sustain = 2;
  ins.panningEnvelope.type = kXmEnvOn | kXmEnvSustain;
  ins.fadeout = 400;
  ins.vibratoType = 0;  // sine, swelling in over the sweep
  ins.vibratoSweep = 30;
  ins.vibratoDepth = 6;
  ins.vibratoRate = 24;
  return ins;
}

// Partials that die away faster the higher they are, plus a short pick noise.
XmInstrument MakePluckInstrument() {
  const size_t n = size_t(kRate * 0.9);
  std::vector<double> x(n, 0.0);
  for (int h = 1; h <= 14; ++h) {
    const double a = 1.0 / std::pow(h, 1.2);
    const double tau = 0.45 / (1.0 + 0.55 * h);
    const double w = kTwoPi * kC4 * h / kRate;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      x[i] += a * std::exp(-t / tau) * std::sin(w * double(i));
    }
  }
  Noise noise;
  for (size_t i = 0; i < size_t(kRate * 0.004); ++i)
    x[i] += 0.25 * noise.Next() * (1.0 - double(i) / (kRate * 0.004));
  for (size_t i = n - 400; i < n; ++i) x[i] *= double(n - i) / 400.0;  // end at zero
  return Single("pluck", Sample16("pluck", Quantise(x, 25000), kXmLoopNone, 0, 0, 40));
}

// Five detuned saws. The ping-pong loop plays the beating back and forth, so no
// cycle has to line up at the loop points.
XmInstrument MakePadInstrument() {
  std::vector<double> x(size_t(kRate * 0.75), 0.0);
  const double cycles = double(x.size()) / kCycle;
  const double detune[5] = {0.0, 0.0045, -0.0052, 0.0088, -0.0094};
  for (int v = 0; v < 5; ++v) {
    AddPartials(x, cycles * (1.0 + detune[v]), 8, 1.0, [](int h) { return 1.0 / h; }, 0.7 * v);
  }
  XmInstrument ins = Single("pad", Sample16("pad", Quantise(x, 24000), kXmLoopPingPong, 0,
                                            uint32_t(x.size()), 40));
  ins.volumeEnvelope.points = {{0, 0}, {12, 52}, {36, 64}, {80, 0}};
  ins.volumeEnvelope.sustain = 2;
  ins.volumeEnvelope.type = kXmEnvOn | kXmEnvSustain;
  // A slow sway from side to side that repeats for as long as the note lasts.
  ins.panningEnvelope.points = {{0, 32}, {48, 20}, {144, 44}, {192, 32}};
  ins.panningEnvelope.loopStart = 0;
  ins.panningEnvelope.loopEnd = 3;
  ins.panningEnvelope.type = kXmEnvOn | kXmEnvLoop;
  ins.fadeout = 300;
  return ins;
}

// A soft saw with a sine under it; one 512-frame cycle, two octaves below the others.
XmInstrument MakeBassInstrument() {
  std::vector<double> x(kCycle * 4, 0.0);
  AddPartials(x, 1, 24, 1.0, [](int h) { return 1.0 / h / (1.0 + (h / 6.0) * (h / 6.0)); });
  AddPartials(x, 1, 1, 0.5, [](int) { return 1.0; });
  XmSample s = Sample16("bass", Quantise(x, 30000), kXmLoopForward, 0, uint32_t(x.size()), 52);
  s.relativeNote = 48;
  XmInstrument ins = Single("bass", std::move(s));
  ins.volumeEnvelope.points = {{0, 64}, {6, 50}, {30, 38}, {90, 26}};
  ins.volumeEnvelope.type = kXmEnvOn;
  ins.fadeout = 2000;
  return ins;
}

XmSample Drum8(const char* name, const std::vector<double>& x, double peak, uint8_t note,
               uint8_t volume) {
  XmSample s;
  s.name = name;
  s.data = Quantise(x, peak);
  s.volume = volume;
  s.relativeNote = int8_t(24 - (note - kKick));  // sounds at its own pitch on its key
  return s;
}

XmInstrument MakeDrumInstrument() {
  XmInstrument ins;
  ins.name = "kit";
  Noise noise;
  {  // kick: a falling sine with a click
    std::vector<double> x(size_t(kRate * 0.4));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double t = double(i) / kRate;
      phase += kTwoPi * (45.0 + 110.0 * std::exp(-t / 0.035)) / kRate;
      x[i] = std::sin(phase) * std::exp(-t / 0.22) + 0.3 * noise.Next() * std::exp(-t / 0.002);
    }
    ins.samples.push_back(Drum8("kick", x, 127, kKick, 64));
  }
  {  // snare: a short tone and bright noise
    std::vector<double> x(size_t(kRate * 0.3));
    double last = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double t = double(i) / kRate;
      const double n = noise.Next();
      const double bright = n - 0.6 * last;
      last = n;
      x[i] = 0.55 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.05) +
             0.7 * bright * std::exp(-t / 0.085);
    }
    ins.samples.push_back(Drum8("snare", x, 124, kSnare, 56));
  }
  for (int open = 0; open < 2; ++open) {  // hats: differenced noise, short or long
    const double decay = open ? 0.12 : 0.018;
    std::vector<double> x(size_t(kRate * (open ? 0.35 : 0.08)));
    double last = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double n = noise.Next();
      x[i] = (n - last) * std::exp(-double(i) / kRate / decay);
      last = n;
    }
    ins.samples.push_back(open ? Drum8("open hat", x, 72, kOpenHat, 30)
                               : Drum8("closed hat", x, 84, kClosedHat, 26));
  }
  // Key map (note index = XM note - 1): kick below D-4, then snare, closed and open hat.
  for (int k = 0; k < 96; ++k)
    ins.keyMap[k] = k < kSnare - 2 ? 0 : k < kClosedHat - 2 ? 1 : k < kOpenHat - 2 ? 2 : 3;
  return ins;
}

// A band-limited square; the looping envelope makes it pulse in eighths of a beat.
XmInstrument MakeChipInstrument() {
  std::vector<double> x(kCycle * 4, 0.0);
  AddPartials(x, 4, 15, 1.0, [](int h) { return h % 2 ? 1.0 / h : 0.0; });
  XmSample s;
  s.name = "chip";
  s.data = Quantise(x, 88);
  s.loop = kXmLoopForward;
  s.loopLength = uint32_t(x.size());
  s.volume = 32;
  s.relativeNote = 24;
  XmInstrument ins = Single("chip", std::move(s));
  ins.volumeEnvelope.points = {{0, 64}, {3, 30}, {6, 52}, {9, 30}, {40, 0}};
  ins.volumeEnvelope.loopStart = 1;
  ins.volumeEnvelope.loopEnd = 3;
  ins.volumeEnvelope.type = kXmEnvOn | kXmEnvLoop;
  ins.fadeout = 900;
  return ins;
}

}  // namespace

std::vector<XmInstrument> MakeInstruments() {
  std::vector<XmInstrument> all;
  all.push_back(MakeLeadInstrument());
  all.push_back(MakePluckInstrument());
  all.push_back(MakePadInstrument());
  all.push_back(MakeBassInstrument());
  all.push_back(MakeDrumInstrument());
  all.push_back(MakeChipInstrument());
  return all;
}

}  // namespace prismat::compose
