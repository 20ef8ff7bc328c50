// mixer_test.cpp -- voice mixing, loops, ramps, conversion and block rendering
#include "music/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/core_test_util.h"

namespace prismat {
namespace {

constexpr std::uint32_t kHalf = 1u << 31;

// A sample record over values, with the 8 guard entries the loader adds. Just outside
// that data on both sides lie the values farthest from its first and last entries, so
// that a read beyond it changes the sound even where the sanitizer does not look (vector
// gathers), and even when it is weighted by a tiny fraction.
constexpr int kPoisonFrames = 16;
// Returns the far end of the 16-bit range: 500 gives -32768, -1 gives 32767, and 0 counts as
// positive and gives -32768. The result is at least 32768 away from the input, so even a small
// interpolation weight shifts the output.
std::int16_t Farthest(std::int16_t from) { return from < 0 ? 32767 : -32768; }
// The buffer holds 16 poison entries, the values, the zeroed guard entries and 16 more poison
// entries; sample.data points at the first value. That pointer goes into this object's own vector,
// so a copied TestSample would still refer to the buffer of its source and has to be pointed anew.
struct TestSample {
  std::vector<std::int16_t> data;
  MusicSample sample{};
  TestSample(std::vector<std::int16_t> values, std::uint8_t mode, std::uint32_t loopStart,
             std::uint32_t loopLength) {
    data.assign(kPoisonFrames, Farthest(values.empty() ? 0 : values.front()));
    data.insert(data.end(), values.begin(), values.end());
    data.resize(data.size() + kSampleGuardFrames, 0);
    data.resize(data.size() + kPoisonFrames, Farthest(0));
    // The length counts the values only. Index length is therefore the first guard entry, a 0,
    // which is what the last frame of a sample is interpolated towards.
    sample.length = static_cast<std::uint32_t>(values.size());
    sample.data = data.data() + kPoisonFrames;
    sample.loopMode = mode;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    sample.bits = 16;
  }
};

std::vector<std::int16_t> Ramp(int n, int from, int by) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int16_t>(from + i * by));
  return v;
}

// A voice at full gain on both sides, with no ramp pending.
MusicVoice FullVoice(const MusicSample* s, std::uint32_t position = 0, std::uint32_t fraction = 0) {
  MusicVoice v{};
  v.sample = s;
  v.position = position;
  v.fraction = fraction;
  v.speed = 1;
  v.direction = 1;
  // The volume, the last target and the ramp gain have to agree for a steady voice. The ramp gain
  // is kept in 1/256 of a volume unit, so 255 * 256 shifted right by 8 is 255 again and no ramp
  // starts.
  v.leftVolume = v.rightVolume = v.lastLeftTarget = v.lastRightTarget = 255;
  v.rampLeft = v.rampRight = 255 * 256;
  return v;
}

// Zeroed voices have a null sample and stay silent, so a test only fills the slots it needs.
struct Voices {
  MusicVoice v[kVoiceCount]{};
};

// The mixing tests run once on each instruction set the mixer has inner loops for; the
// ones this processor lacks are skipped.
class MixerOn : public ::testing::TestWithParam<MixTarget> {
 protected:
  void SetUp() override {
    // Has to be read before the selection below changes it, because the selected target is shared
    // by the whole process.
    chosen_ = SelectedMixTarget();
    if (!SelectMixTarget(GetParam())) GTEST_SKIP() << "this processor lacks it";
  }
  // GoogleTest calls this even after a skip in SetUp, so later tests find the target that was
  // selected before.
  void TearDown() override { SelectMixTarget(chosen_); }

 private:
  MixTarget chosen_ = MixTarget::kBaseline;
};

INSTANTIATE_TEST_SUITE_P(Targets, MixerOn, ::testing::Values(MixTarget::kBaseline, MixTarget::kAvx2),
                         [](const ::testing::TestParamInfo<MixTarget>& target) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name has to be unique within the suite.
                           return target.param == MixTarget::kAvx2 ? "Avx2" : "Baseline";
                         });

TEST_P(MixerOn, OneShotSampleMixesExactlyItsFramesWhateverTheSplit) {
  TestSample s(Ramp(10, 1000, 1000), kLoopNone, 0, 10);
  // Each split adds up to 20 frames, and the sample has 10. Its end falls inside a pass in the
  // first two, exactly on a pass boundary in {9, 1, 10}, and between single-frame passes in the
  // last, so the result may depend only on the state kept in the voice.
  const std::vector<std::vector<int>> splits = {{20}, {3, 4, 13}, {9, 1, 10}, std::vector<int>(20, 1)};
  for (const auto& split : splits) {
    Voices voices;
    voices.v[5] = FullVoice(&s.sample);
    std::vector<float> out(40, 0.0f);
    int at = 0;
    for (int n : split) {
      // MixVoices adds to what is there, so the buffer starts at zero and each pass gets its own
      // part, two floats per frame.
      MixVoices(voices.v, out.data() + 2 * at, n);
      at += n;
    }
    for (int i = 0; i < 20; ++i) {
      const float expected = i < 10 ? 1000.0f * (i + 1) : 0.0f;
      EXPECT_EQ(out[2 * i], expected) << "frame " << i << ", " << split.size() << " passes";
      EXPECT_EQ(out[2 * i + 1], expected) << "frame " << i;
    }
    EXPECT_EQ(voices.v[5].sample, nullptr) << "stopped at the end";
  }
}

TEST_P(MixerOn, LoopEnds) {
  struct Case {
    const char* why;
    std::uint8_t mode;
    std::uint32_t position, fraction;
    std::int32_t direction;
    int frames;
    std::uint32_t endPosition, endFraction;
    std::int32_t endDirection;
  };
  // The loop covers frames 4 to 11 and ends at 12. Forward, 11.25 + 1 = 12.25, less 8, is 4.25. At
  // the end of the ping-pong loop 11.5 + 1 = 12.5 is mirrored to 24 - 12.5 - 2^-32. At its start,
  // 8 steps back from there give 3.5 - 2^-32, mirrored to 8 - that - 2^-32 = 4.5. In the last case
  // 43 steps from 4 are 5 laps and 3 frames, which is 7.
  const Case cases[] = {
      {"forward: 12.25 wraps to 4.25", kLoopForward, 11, 1u << 30, 1, 1, 4, 1u << 30, 1},
      {"ping-pong at the end: back from 11.5 less 2^-32", kLoopPingPong, 11, kHalf, 1, 1, 11,
       kHalf - 1, 2},
      {"ping-pong at the start: forward again from 4.5", kLoopPingPong, 11, kHalf - 1, 2, 8, 4,
       kHalf, 1},
      {"forward, many laps", kLoopForward, 4, 0, 1, 8 * 5 + 3, 7, 0, 1},
  };
  for (const Case& c : cases) {
    TestSample s(Ramp(16, 0, 100), c.mode, 4, 8);
    Voices voices;
    voices.v[0] = FullVoice(&s.sample, c.position, c.fraction);
    voices.v[0].direction = c.direction;
    std::vector<float> out(2 * c.frames, 0.0f);
    MixVoices(voices.v, out.data(), c.frames);
    EXPECT_EQ(voices.v[0].position, c.endPosition) << c.why;
    EXPECT_EQ(voices.v[0].fraction, c.endFraction) << c.why;
    EXPECT_EQ(voices.v[0].direction, c.endDirection) << c.why;
  }
}

TEST_P(MixerOn, VoicePastItsLoopEndPlaysOnToTheSampleEnd) {
  // Loop 4-11 of 16 frames; a voice at 13 (as a rewind or a loop change can leave it)
  // reads 13, 14, 15 and then wraps by the loop length to 8.
  TestSample s(Ramp(16, 0, 100), kLoopForward, 4, 8);
  Voices voices;
  voices.v[0] = FullVoice(&s.sample, 13);
  std::vector<float> out(2 * 4, 0.0f);
  MixVoices(voices.v, out.data(), 4);
  const float expected[] = {1300, 1400, 1500, 800};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[2 * i], expected[i]) << "frame " << i;
  // Frame 8 was the last one read, so the voice now stands inside the loop and its normal end at
  // 12 applies again.
  EXPECT_EQ(voices.v[0].position, 9u);
}

TEST_P(MixerOn, InterpolatesBetweenFrames) {
  TestSample s({100, 200, 300, 400}, kLoopNone, 0, 4);
  Voices voices;
  voices.v[0] = FullVoice(&s.sample, 0, kHalf);
  // The step is speed plus speedFraction / 2^32, so the whole part must be 0 to get a quarter
  // frame. The positions read are 0.5, 0.75 and 1.0.
  voices.v[0].speed = 0;
  voices.v[0].speedFraction = 1u << 30;  // a quarter frame per output frame
  float out[6] = {};
  MixVoices(voices.v, out, 3);
  EXPECT_EQ(out[0], 150.0f) << "t = 0.5 between 100 and 200";
  EXPECT_EQ(out[2], 175.0f);
  EXPECT_EQ(out[4], 200.0f);
}

TEST_P(MixerOn, NewNoteFadesInOnTheSideThatChanged) {
  TestSample s(std::vector<std::int16_t>(400, 10000), kLoopForward, 0, 400);
  Voices voices;
  MusicVoice& v = voices.v[3];
  v = FullVoice(&s.sample);
  v.leftVolume = 255;
  v.rightVolume = 0;
  // The ramp gains start at 0 while the left target is 255, so only the left side has a difference
  // to cover. The right side gets a step of 0 although both sides share one frame counter.
  v.rampLeft = v.rampRight = 0;
  v.lastLeftTarget = v.lastRightTarget = 0;
  std::vector<float> out(2 * 200, 0.0f);
  MixVoices(voices.v, out.data(), 100);  // the ramp goes on across passes
  MixVoices(voices.v, out.data() + 200, 100);
  // The ramp's gain as the formulas build it: 0, then one step of 1/128 per frame; at
  // the end of a pass it is stored as a whole number of 1/(255 x 256) and read back.
  const float step = 255.0f * (1.0f / 255.0f) * (1.0f / 128.0f);
  // The gain is summed up frame by frame, not computed as i / 128, because the comparison is exact
  // and has to repeat the mixer's rounding errors.
  float gain = 0.0f;
  for (int i = 0; i < 200; ++i) {
    // At frame 100 the gain is about 100 / 128 = 0.78125, stored as 0.78125 * 65280 = 51000. The
    // second pass reads that number back and runs the 28 frames still left.
    if (i == 100) {
      gain = static_cast<float>(std::nearbyint(gain * 255.0f * 256.0f)) * (1.0f / 256.0f) *
             (1.0f / 255.0f);
    }
    const float expected = i < 128 ? 10000.0f * gain : 10000.0f;
    EXPECT_EQ(out[2 * i], expected) << "frame " << i;
    EXPECT_EQ(out[2 * i + 1], 0.0f) << "the right side stays silent, frame " << i;
    gain += step;
  }
  EXPECT_EQ(v.rampFramesLeft, 0);
  // When a ramp ends, its gain is set to exactly volume * 256, so no rounding error is left over
  // to start another ramp.
  EXPECT_EQ(v.rampLeft, 255 * 256);
  EXPECT_EQ(v.rampRight, 0);
}

TEST_P(MixerOn, PushedAsideVoiceFadesOut) {
  TestSample s(std::vector<std::int16_t>(400, 1000), kLoopForward, 0, 400);
  Voices voices;
  voices.v[0] = FullVoice(&s.sample);
  // The ramp gain and the last targets stay at 255, so the new target of 0 starts a ramp down over
  // 128 frames. At frame 64 the gain is about a half, hence a value near 500.
  voices.v[0].leftVolume = voices.v[0].rightVolume = 0;  // as ApplyToVoice leaves it
  std::vector<float> out(2 * 140, 0.0f);
  MixVoices(voices.v, out.data(), 140);
  EXPECT_EQ(out[0], 1000.0f) << "full gain on the first frame";
  EXPECT_GT(out[2 * 64], 400.0f);
  EXPECT_LT(out[2 * 64], 600.0f);
  for (int i = 128; i < 140; ++i) EXPECT_EQ(out[2 * i], 0.0f) << "silent after the ramp";
  EXPECT_NE(voices.v[0].sample, nullptr) << "still running, silently";
}

TEST(Mixer, ConvertRoundsToEvenAndClips) {
  const std::pair<float, int> cases[] = {{0.5f, 0},       {1.5f, 2},       {2.5f, 2},
                                         {-0.5f, 0},      {-1.5f, -2},     {32767.4f, 32767},
                                         {32767.5f, 32767}, {40000.0f, 32767}, {-40000.0f, -32768},
                                         {-32768.4f, -32768}, {65534.0f, 32767}};
  for (auto [in, expected] : cases) {
    // The negated value goes into the right side, so each case also tests the opposite sign and
    // that both sides are converted.
    const float source[2] = {in, -in};
    std::int16_t target[2];
    ConvertBlock(target, source, 1);
    EXPECT_EQ(target[0], expected) << in;
    // The expected value cannot simply be negated, since the range is not symmetric: -40000 clips
    // to -32768, but 40000 clips to 32767.
    const int negated = -in >= 32767.0f ? 32767 : (-in <= -32768.0f ? -32768 : static_cast<int>(std::nearbyint(-in)));
    EXPECT_EQ(target[1], negated) << -in;
  }
}

TEST_P(MixerOn, LoudVoicesClip) {
  TestSample s(std::vector<std::int16_t>(100, 32767), kLoopNone, 0, 100);
  for (int count : {1, 2}) {
    Voices voices;
    // Slots 0 and 40 are used, so the sum also covers voices far apart in the table. The floats
    // themselves are not clipped: two voices give 65534, and only ConvertBlock brings that down to
    // 32767.
    for (int i = 0; i < count; ++i) voices.v[i * 40] = FullVoice(&s.sample);
    std::vector<float> out(2 * 10, 0.0f);
    MixVoices(voices.v, out.data(), 10);
    EXPECT_EQ(out[0], 32767.0f * count);
    std::int16_t ring[2 * 10];
    ConvertBlock(ring, out.data(), 10);
    EXPECT_EQ(ring[0], 32767) << count << " voice(s)";
  }
}

// Voices in states that only corrupt or extreme songs reach: every read must stay in
// the sample's data (the sanitizers check that) and the voice must end up inside its loop.
TEST_P(MixerOn, ExtremeVoicesStayInsideTheirData) {
  struct Case {
    const char* why;
    std::uint8_t mode;
    std::uint32_t loopStart, loopLength, position, fraction, speed, speedFraction;
    std::int32_t direction;
  };
  // The first case steps back about 1.37 frames from 0.25 and reaches about -1.12, which the
  // mirror at frame 0 turns into about 1.12. The second starts at 0, already below its loop start
  // of 4, so it must be brought back before any frame is read. In the tiny loops a single step
  // crosses the one-frame loop about 256 times.
  const Case cases[] = {
      {"backward ping-pong overshooting below frame 0", kLoopPingPong, 0, 8, 0, 1u << 30, 1,
       0x5EB851EC, 2},
      {"rewound backward ping-pong voice", kLoopPingPong, 4, 2, 0, 0, 1, 0, 2},
      {"tiny forward loop at the highest step", kLoopForward, 3, 1, 3, 0, 255, 0xFFFFFFFF, 1},
      {"tiny ping-pong loop at the highest step", kLoopPingPong, 3, 1, 3, 0, 255, 0xFFFFFFFF, 1},
      {"a step beyond any the engine sends", kLoopPingPong, 2, 3, 2, 0, 0x40000000, 0, 1},
      {"forward voice past its loop", kLoopForward, 2, 3, 7, 0, 3, 0, 1},
  };
  for (const Case& c : cases) {
    TestSample s(Ramp(8, 100, 50), c.mode, c.loopStart, c.loopLength);
    Voices voices;
    voices.v[9] = FullVoice(&s.sample, c.position, c.fraction);
    voices.v[9].speed = c.speed;
    voices.v[9].speedFraction = c.speedFraction;
    voices.v[9].direction = c.direction;
    std::vector<float> out(2 * kBlockFrames, 0.0f);
    // The passes add up in the same buffer. The sample's values reach 450 at most, so four passes
    // stay at about 1800 or less, well under the limit checked below.
    for (int pass = 0; pass < 4; ++pass) {
      MixVoices(voices.v, out.data(), kBlockFrames);
      ASSERT_NE(voices.v[9].sample, nullptr) << c.why;
      // A reflection exactly at the loop start lands 2^-32 before it.
      EXPECT_GE(voices.v[9].position + 1, c.loopStart) << c.why;
      EXPECT_LT(voices.v[9].position, c.loopStart + c.loopLength) << c.why;
    }
    for (float f : out) ASSERT_LE(std::fabs(f), 32768.0f) << c.why;
  }
  // A one-shot voice racing past its end stops without reading beyond the data.
  TestSample shot(Ramp(8, 100, 50), kLoopNone, 0, 8);
  Voices voices;
  voices.v[0] = FullVoice(&shot.sample, 5, 0);
  // The first step goes from 5 to 205, far beyond the 8 frames, so the voice gives one frame and
  // then stops.
  voices.v[0].speed = 200;
  float out[2 * 16] = {};
  MixVoices(voices.v, out, 16);
  EXPECT_EQ(voices.v[0].sample, nullptr);
}

// The mixing rules written out plainly, one frame at a time, to pin the optimised mixer
// to them bit for bit.
void ReferenceMix(MusicVoice& v, float* d, int frames) {
  const MusicSample& s = *v.sample;
  const std::int64_t one = std::int64_t{1} << 32;
  // Clamps an index to the sample's first frame and to the last of its 8 guard entries. The
  // interpolation also reads the frame after the current one, so index length is a normal read.
  auto read = [&](std::int64_t i) {
    const std::int64_t last = std::int64_t{s.length} + 7;
    return s.data[i < 0 ? 0 : (i > last ? last : i)];
  };
  // Position and fraction form one fixed-point number with 32 fraction bits. It is signed because
  // a backward voice can step below frame 0 before it is mirrored.
  std::int64_t p = static_cast<std::int64_t>((std::uint64_t{v.position} << 32) | v.fraction);
  // Steps are held just below 256 frames per output frame.
  const std::int64_t step = std::min(static_cast<std::int64_t>((std::uint64_t{v.speed} << 32) | v.speedFraction),
                                     (std::int64_t{256} << 32) - 1);
  // Each turn mixes one run of frames that ends at the first of three things: the end of the pass,
  // the end of a ramp, or the point where the voice must wrap, turn or stop.
  while (frames > 0) {
    const bool forward = v.direction != 2;
    std::int64_t e = std::int64_t{s.loopStart} + s.loopLength;
    // Only a voice strictly past the loop end plays on to the sample end. With a loop end of 12, a
    // voice at 13 does so, while one at 12.25 has a distance of -0.25 and wraps at once.
    if (forward && (p >> 32) > e) e = s.length;
    const std::int64_t dist = forward ? e * one - p : p - std::int64_t{s.loopStart} * one;
    int k = frames;
    bool reached = false;
    if (dist <= 0) {
      // The voice is already at or past its end point, so it is moved before anything is read.
      k = 0;
      reached = true;
    } else if ((dist >> 32) < (1 << 24)) {
      // At less than 256 frames per step, a distance of 2^24 frames takes over 65536 output
      // frames, so only shorter ones are worked out. A step of 0 is replaced for this count alone,
      // to keep the division defined; the position still moves by the real step.
      const std::uint64_t s8 = static_cast<std::uint32_t>((step == 0 ? 24932236 : step) >> 8);
      // The distance divided by the step, rounded up, after both have lost their low 8 bits. From
      // 11.25 to 12 at step 1 this is (12582912 + 16777216 - 1) / 16777216 = 1 frame.
      const std::uint64_t n = ((static_cast<std::uint64_t>(dist) >> 8) + s8 - 1) / s8;
      // Equality counts as reached, so a voice that arrives at its end on the last frame of a pass
      // is wrapped in this call and not at the start of the next.
      if (n <= static_cast<std::uint64_t>(k)) {
        k = static_cast<int>(n);
        reached = true;
      }
    }
    // Keeps the length up to the end point, because a ramp may shorten k below.
    const int count = k;
    int r = 0;
    float stepL, stepR;
    // A running ramp goes on with its stored steps as long as both targets are unchanged. A change
    // on either side starts a new ramp for both, from the gain reached so far, so the sound does
    // not jump.
    if (v.rampFramesLeft != 0 && v.leftVolume == v.lastLeftTarget && v.rightVolume == v.lastRightTarget) {
      stepL = v.rampLeftStep;
      stepR = v.rampRightStep;
      r = v.rampFramesLeft;
    } else {
      v.lastLeftTarget = v.leftVolume;
      v.lastRightTarget = v.rightVolume;
      // The comparison is in whole volume units, so a ramp gain less than one unit above the
      // volume starts no ramp. Going from 0 to 200 gives a step of 200 / 255 / 128, about 0.0061
      // per frame.
      stepL = v.leftVolume != (v.rampLeft >> 8)
                  ? static_cast<float>(v.leftVolume - (v.rampLeft >> 8)) * (1.0f / 255.0f) * (1.0f / 128.0f)
                  : 0.0f;
      stepR = v.rightVolume != (v.rampRight >> 8)
                  ? static_cast<float>(v.rightVolume - (v.rampRight >> 8)) * (1.0f / 255.0f) * (1.0f / 128.0f)
                  : 0.0f;
      v.rampLeftStep = stepL;
      v.rampRightStep = stepR;
      r = (v.leftVolume != (v.rampLeft >> 8) || v.rightVolume != (v.rampRight >> 8)) ? 128 : 0;
    }
    if (r > 0) {
      v.rampFramesLeft = r;
      // The run stops where the ramp ends, so one run never mixes ramped and steady frames.
      k = std::min(k, r);
    }
    const float gl = static_cast<float>(v.leftVolume) * (1.0f / 255.0f);
    const float gr = static_cast<float>(v.rightVolume) * (1.0f / 255.0f);
    float rl = static_cast<float>(v.rampLeft) * (1.0f / 256.0f) * (1.0f / 255.0f);
    float rr = static_cast<float>(v.rampRight) * (1.0f / 256.0f) * (1.0f / 255.0f);
    for (int j = 0; j < k; ++j) {
      const std::int64_t i = p >> 32;
      // Dropping the lowest bit leaves 31 bits, which fit a signed integer, and the scale is 2^-31
      // to match. A fraction of 0x80000000 becomes 0x40000000 and then 0.5.
      const float t = static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * (1.0f / 2147483648.0f);
      const float value = static_cast<float>(read(i)) + t * static_cast<float>(read(i + 1) - read(i));
      // Steady frames are mixed in pairs at the target gain, while an odd last frame takes the
      // stored ramp gain: with k = 5, frames 0 to 3 are paired and frame 4 is not. The two can
      // differ if a volume change met a ramp half way: a ramp gain of 51010 counts as volume 199,
      // yet is 66 / 256 of a unit above it.
      const bool paired = r == 0 && j < (k & ~1);
      d[2 * j] += value * (paired ? gl : rl);
      d[2 * j + 1] += value * (paired ? gr : rr);
      // The gain moves on after the frame has used it, so a ramp from silence begins with a frame
      // of exactly 0.
      if (r > 0) {
        rl += stepL;
        rr += stepR;
      }
      p += forward ? step : -step;
    }
    if (r > 0) {
      // The gain is stored as a whole number at the end of each run, even in mid-ramp. The
      // rounding therefore depends on how the passes are split, and the mixer must round at the
      // same places.
      v.rampLeft = static_cast<std::int32_t>(std::nearbyint(rl * 255.0f * 256.0f));
      v.rampRight = static_cast<std::int32_t>(std::nearbyint(rr * 255.0f * 256.0f));
      v.rampFramesLeft = r - k;
      if (v.rampFramesLeft == 0) {
        v.rampLeftStep = v.rampRightStep = 0.0f;
        v.rampLeft = v.leftVolume * 256;
        v.rampRight = v.rightVolume * 256;
      }
      // The ramp ended before the end point, so the voice must not wrap yet. The next turn works
      // out the remaining distance again.
      if (k < count) reached = false;
    }
    d += 2 * k;
    frames -= k;
    if (reached) {
      const std::int64_t a = std::int64_t{s.loopStart} * one;
      const std::int64_t b = (std::int64_t{s.loopStart} + s.loopLength) * one;
      if (s.loopMode == kLoopForward) {
        // Only the whole part is wrapped and the fraction is kept. One loop length always comes
        // off, since the end was reached: a voice that ran on to 16 with a loop of 8 lands on 8. A
        // short loop at a high step needs several rounds, and loopLength must be at least 1.
        std::int64_t whole = p >> 32;
        do whole -= s.loopLength; while (whole >= std::int64_t{s.loopStart} + s.loopLength);
        p = whole * one + (p & (one - 1));
      } else if (s.loopMode == kLoopPingPong) {
        bool back = v.direction == 2;
        // Mirrors at alternate ends until the voice is inside the loop. The extra -1 puts a voice
        // standing exactly on the end b at b - 2^-32, still inside. For the loop from 3 to 4, a
        // position near 259 goes to -251, then 257, closing in by twice the loop length with every
        // two mirrors.
        while (true) {
          if (back) {
            p = 2 * a - p - 1;
            back = false;
            if (p < b) break;
          } else {
            p = 2 * b - p - 1;
            back = true;
            if (p >= a) break;
          }
        }
        v.direction = back ? 2 : 1;
      } else {
        // A one-shot voice gives up its slot here, and the rest of the destination is left as it
        // was.
        v.sample = nullptr;
        v.position = v.fraction = 0;
        return;
      }
    }
  }
  v.position = static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) >> 32);
  v.fraction = static_cast<std::uint32_t>(p);
}

// Mixes the same voices through MixVoices and through ReferenceMix, one call per entry
// of split, and expects the same floats and the same voice records after every call.
void ExpectPlainRules(Voices& fast, Voices& plain, const std::vector<int>& split, const std::string& why) {
  for (std::size_t call = 0; call < split.size(); ++call) {
    const int frames = split[call];
    // Both buffers are a whole block long however few frames are asked for, so the comparison also
    // finds writes past the requested frames. An entry of split must not exceed kBlockFrames.
    std::vector<float> a(2 * kBlockFrames, 0.0f), b(2 * kBlockFrames, 0.0f);
    MixVoices(fast.v, a.data(), frames);
    // The voices are added in slot order, because the last bits of a float sum depend on the order
    // of its terms.
    for (auto& v : plain.v)
      if (v.sample != nullptr) ReferenceMix(v, b.data(), frames);
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << why << ", call " << call;
    for (int i = 0; i < kVoiceCount; ++i) {
      // Comparing whole records catches differences that are not audible yet, such as a wrong ramp
      // step. A failed assertion only leaves this function, which is why the callers check
      // HasFatalFailure.
      ASSERT_EQ(std::memcmp(&fast.v[i], &plain.v[i], sizeof(MusicVoice)), 0)
          << why << ": voice " << i << " after call " << call;
    }
  }
}

TEST_P(MixerOn, MatchesThePlainRulesToTheBit) {
  std::uint32_t seed = 12345;
  // A generator with a fixed seed, so each run tests the same voices. The multiplication by n and
  // the shift by 32 give a number from 0 to n - 1.
  auto next = [&](std::uint32_t n) {
    seed = seed * 134775813u + 1;
    return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
  };
  std::vector<TestSample> samples;
  for (int i = 0; i < 6; ++i) {
    const int length = 20 + static_cast<int>(next(3000));
    std::vector<std::int16_t> values;
    for (int j = 0; j < length; ++j) values.push_back(static_cast<std::int16_t>(next(65536) - 32768));
    const std::uint8_t mode = (i % 3 == 0) ? kLoopNone : (i % 3 == 1 ? kLoopForward : kLoopPingPong);
    // The start is at most length - 2 and the loop length lies between 1 and length - start, so
    // the loop is never empty and never leaves the sample.
    const std::uint32_t start = mode == kLoopNone ? 0 : next(static_cast<std::uint32_t>(length) - 1);
    const std::uint32_t loopLength =
        mode == kLoopNone ? length : 1 + next(static_cast<std::uint32_t>(length) - start);
    samples.emplace_back(values, mode, start, loopLength);
  }
  for (auto& s : samples) s.sample.data = s.data.data() + kPoisonFrames;  // after the vector settled
  Voices fast, plain;
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < kVoiceCount; ++i) {
      MusicVoice& v = fast.v[i];
      // Only empty slots get a new voice. Looping voices live on through all the rounds, and the
      // slots of finished one-shots are used again.
      if (v.sample == nullptr && next(4) == 0) {
        const TestSample& s = samples[next(6)];
        v = MusicVoice{};
        v.index = i;
        v.sample = &s.sample;
        // Mostly inside the loop; sometimes anywhere in the sample, beyond the loop or
        // on its last frames.
        const std::uint32_t where = next(4);
        v.position = where == 0   ? next(s.sample.length)
                     : where == 1 ? s.sample.length - 1 - next(std::min(4u, s.sample.length))
                                  : next(s.sample.loopStart + s.sample.loopLength);
        v.fraction = next(0xFFFFFFFFu);
        v.direction = s.sample.loopMode == kLoopPingPong && next(2) ? 2 : 1;
      }
      // About a third of the voices change per round. Blocks can be shorter than the 128 frames of
      // a ramp, so some changes arrive in the middle of one.
      if (v.sample != nullptr && next(3) == 0) {
        v.leftVolume = static_cast<std::int32_t>(next(3) == 0 ? 0 : next(256));
        v.rightVolume = static_cast<std::int32_t>(next(3) == 0 ? 0 : next(256));
        // Mostly musical steps up to two frames; sometimes none, and sometimes far above
        // the cap of 256 frames per output frame.
        const std::uint32_t kind = next(10);
        // The random part is below 2 frames, halved up to three times, and the added 2^24 keeps
        // the step at 1/256 frame or more.
        std::uint64_t stepBits = (std::uint64_t{1} << 24) + (std::uint64_t{next(0xFFFFFFFFu)} << 1 >> next(4));
        if (kind == 0) stepBits = 0;
        if (kind == 1) stepBits = (std::uint64_t{next(300)} << 32) | next(0xFFFFFFFFu);
        v.speed = static_cast<std::uint32_t>(stepBits >> 32);
        v.speedFraction = static_cast<std::uint32_t>(stepBits);
      }
      plain.v[i] = v;
    }
    ExpectPlainRules(fast, plain, {1 + static_cast<int>(next(kBlockFrames))}, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Single voices at the places where the inner loops change: both ends of the data, the
// step cap, ramps cut by an end point, and passes of every length around the widths of
// the loops, each mixed in one call and split into many.
TEST_P(MixerOn, MatchesThePlainRulesAtTheEdges) {
  struct Case {
    const char* why;
    std::uint8_t mode;
    std::uint32_t length, loopStart, loopLength, position, fraction, speed, speedFraction;
    std::int32_t direction;
  };
  const Case cases[] = {
      {"one-shot read to its last frame", kLoopNone, 40, 0, 40, 0, 0, 1, 0, 1},
      {"one-shot fast past its end", kLoopNone, 40, 0, 40, 30, 7, 3, 0x9000000, 1},
      {"forward loop at half speed", kLoopForward, 100, 10, 90, 0, 0, 0, 0x80000000u, 1},
      {"forward loop ending on the last frame", kLoopForward, 64, 0, 64, 60, 0, 1, 0x1000, 1},
      {"forward voice past its loop to the data's end", kLoopForward, 64, 0, 20, 50, 0, 1, 0x40000000, 1},
      {"ping-pong from frame 0 backward", kLoopPingPong, 64, 0, 64, 40, 5, 1, 0x5EB851EC, 2},
      {"short ping-pong overshooting below frame 0", kLoopPingPong, 8, 0, 8, 0, 1u << 30, 1, 0x5EB851EC, 2},
      {"ping-pong below its loop, backward", kLoopPingPong, 64, 20, 10, 3, 0, 0, 0xC0000000u, 2},
      {"ping-pong beyond its loop, backward", kLoopPingPong, 64, 4, 10, 60, 0, 1, 0, 2},
      {"tiny ping-pong loop at the step cap", kLoopPingPong, 16, 3, 1, 3, 0, 255, 0xFFFFFFFF, 1},
      {"forward loop above the step cap", kLoopForward, 3000, 0, 3000, 0, 0, 4000, 0, 1},
      {"still voice", kLoopForward, 64, 8, 8, 10, 0, 0, 0, 1},
  };
  // Forty passes of 3 frames make 120, so there a ramp is cut 40 times and still not finished. The
  // lengths 127, 128 and 129 lie around the length of a whole ramp.
  const std::vector<std::vector<int>> splits = {
      std::vector<int>(4, kBlockFrames), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 127, 128, 129},
      std::vector<int>(40, 3), {7, 9, 17, 33, 64, 255}};
  for (const Case& c : cases) {
    std::vector<std::int16_t> values;
    // Neighbouring values differ widely (-30000, -22081, -14162 and so on), so a read that is one
    // frame off changes the sum.
    for (std::uint32_t i = 0; i < c.length; ++i)
      values.push_back(static_cast<std::int16_t>((i * 7919u) % 60000u) - 30000);
    TestSample s(values, c.mode, c.loopStart, c.loopLength);
    for (int ramp = 0; ramp < 2; ++ramp) {
      for (std::size_t split = 0; split < splits.size(); ++split) {
        Voices fast, plain;
        MusicVoice& v = fast.v[11];
        v = FullVoice(&s.sample, c.position, c.fraction);
        v.speed = c.speed;
        v.speedFraction = c.speedFraction;
        v.direction = c.direction;
        v.leftVolume = 200;
        v.rightVolume = 70;
        // Without this block the voice keeps the full gain and targets of FullVoice, so it ramps
        // from 255 down to 200 on the left and 70 on the right.
        if (ramp == 0) {
          v.lastLeftTarget = v.leftVolume;
          v.lastRightTarget = v.rightVolume;
          v.rampLeft = v.leftVolume * 256;
          v.rampRight = v.rightVolume * 256;
        }
        plain.v[11] = v;
        ExpectPlainRules(fast, plain, splits[split],
                         std::string(c.why) + (ramp ? ", ramping" : "") + ", split " + std::to_string(split));
        if (HasFatalFailure()) return;
      }
    }
  }
}

int TickCount = 0;
// Stands in for the song's tick routine and passes each call on to SongTick, so the song still
// advances while the ticks are counted.
void CountingTick(MusicSong* song) {
  ++TickCount;
  SongTick(song);
}

TEST(Mixer, BlocksRunTicksAndRecordWhereTheSongStands) {
  XmModule m = testing::TinyModule(2, 16);
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
  auto song = testing::LoadModule(m);
  ASSERT_TRUE(song);
  testing::Start(song.get());
  song->tickRoutine = CountingTick;
  TickCount = 0;
  Mixer.currentSong = song.get();
  Mixer.fillIndex = 0;
  ASSERT_TRUE(AllocateBlockInfo() && AllocateRing() && AllocateAccumulation());
  std::vector<int> ticks;
  for (int b = 0; b < 12; ++b) {
    FillBlock();
    ticks.push_back(TickCount);
  }
  // A tick is a little shorter than a block of 884 frames, so a second tick already begins inside
  // block 0, and each later block starts one more.
  EXPECT_EQ(ticks, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(Mixer.blockInfo[0].elapsed, 20u);
  // Twelve blocks are 10608 frames, or about 240.5 ms at 44100 Hz.
  EXPECT_EQ(Mixer.blockInfo[11].elapsed, 241u);
  EXPECT_EQ(Mixer.blockInfo[11].row, 2) << "tick 12 is the first of row 2";
  EXPECT_EQ(Mixer.blockInfo[11].order, 0);
  EXPECT_EQ(Mixer.fillIndex, 12);
  // The note fades in on the first frames and plays its constant value afterwards.
  const std::int16_t* block0 = Mixer.ring;
  EXPECT_EQ(block0[0], 0);
  const int sampleValue = 64 * 256;
  // 16384 * 64 / 255 rounds to 4112. Frame 500 is well past the 128 frames of the fade-in, so the
  // gain is steady there.
  const int expected = static_cast<int>(std::nearbyint(sampleValue * (64.0f / 255.0f)));
  EXPECT_EQ(block0[2 * 500], expected) << "left at gain 64/255";
  // Without a song nothing is rendered.
  Mixer.currentSong = nullptr;
  FillBlock();
  EXPECT_EQ(Mixer.fillIndex, 12);
  FreeAccumulation();
  FreeRing();
  FreeBlockInfo();
  // Mixer outlives the test, so the index goes back to 0 and the song pointer was cleared above,
  // before the song itself is destroyed.
  Mixer.fillIndex = 0;
}

#ifdef MUSIC_CORE_THEME_XM
// The game's own theme through loader, engine and mixer: two seconds of the ring.
TEST(Mixer, ThemePlays) {
  std::ifstream in(MUSIC_CORE_THEME_XM, std::ios::binary);
  ASSERT_TRUE(in) << MUSIC_CORE_THEME_XM;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto song = testing::LoadBytes(bytes);
  ASSERT_TRUE(song);
  testing::Start(song.get());
  Mixer.currentSong = song.get();
  Mixer.fillIndex = 0;
  ASSERT_TRUE(AllocateBlockInfo() && AllocateRing() && AllocateAccumulation());
  // The index is 0 both before the first block and after the hundredth, so the condition can only
  // be tested after a block has been rendered.
  do FillBlock(); while (Mixer.fillIndex != 0);
  int loud = 0;
  // Counts single values of both sides, 176800 in all, so the limit of 22100 below asks for one in
  // eight to be louder than 1000.
  for (int i = 0; i < kRingFrames * 2; ++i) loud += std::abs(Mixer.ring[i]) > 1000;
  EXPECT_GT(loud, kRingFrames / 4) << "mostly sound, not silence";
  EXPECT_NEAR(Mixer.blockInfo[99].elapsed, 2004, 60) << "about two seconds, rounded chunk by chunk";
  // Row and order are joined into one number, so a song that has returned to row 0 of a later
  // order still counts as moved.
  EXPECT_GT(Mixer.blockInfo[99].row + 64 * Mixer.blockInfo[99].order, 0) << "the song moved on";
  Mixer.currentSong = nullptr;
  FreeAccumulation();
  FreeRing();
  FreeBlockInfo();
}
#endif

}  // namespace
}  // namespace prismat
