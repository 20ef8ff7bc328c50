// old_mixer.cpp -- the mixer as it was before the per-target kernels (commit 9f052a5),
// kept only so that the benchmark can run it side by side with today's. Not used by the
// game. Rendering only: the buffers, the voices and the song are the real mixer's.
#include "old_mixer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "music/engine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prismat::old_mixer {

namespace {

constexpr std::int64_t kOne = std::int64_t{1} << 32;
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv256 = 1.0f / 256.0f;
constexpr float kInvRamp = 1.0f / kRampFrames;
constexpr float kTwoPowMinus31 = 1.0f / 2147483648.0f;
// The step the end-point estimate uses for a voice that does not move: a 256 Hz sound.
constexpr std::uint64_t kStillStep = 24932236;
// Steps of 256 frames or more per output frame are held just below that; the engine
// never sends them, and the estimate's 32-bit divisor needs it.
constexpr std::uint64_t kMaxStep = (std::uint64_t{256} << 32) - 1;

// The position P is kept signed: a frame or so before the start (the end-point estimate
// can overshoot a backward voice past frame 0) is then still a small number.
std::int64_t LoadPosition(const MusicVoice& v) {
  return static_cast<std::int64_t>((std::uint64_t{v.position} << 32) | v.fraction);
}

void StorePosition(MusicVoice& v, std::int64_t p) {
  const auto bits = static_cast<std::uint64_t>(p);
  v.position = static_cast<std::uint32_t>(bits >> 32);
  v.fraction = static_cast<std::uint32_t>(bits);
}

void StopVoice(MusicVoice& v) {
  v.sample = nullptr;
  v.position = 0;
  v.fraction = 0;
}

struct Reads {
  const std::int16_t* data;
  std::int64_t last;  // highest valid index: length + 7
};

// Reads outside the sample's data take the nearest entry inside it. Only a pass that
// strays past the data (overshoot at high pitch, or below frame 0) takes this path.
inline std::int32_t ClampedRead(const Reads& r, std::int64_t i) {
  if (i < 0) i = 0;
  if (i > r.last) i = r.last;
  return r.data[i];
}

template <bool kClamped>
inline float Interpolate(const Reads& r, std::int64_t p) {
  const std::int64_t i = p >> 32;
  const float t = static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * kTwoPowMinus31;
  std::int32_t a, b;
  if constexpr (kClamped) {
    a = ClampedRead(r, i);
    b = ClampedRead(r, i + 1);
  } else {
    a = r.data[i];
    b = r.data[i + 1];
  }
  return static_cast<float>(a) + t * static_cast<float>(b - a);
}

#if defined(__SSE2__)
// s[p] in the low half, s[p + 1] in the high half.
inline std::int32_t Pair(const Reads& r, std::int64_t p) {
  std::int32_t both;
  std::memcpy(&both, r.data + (p >> 32), sizeof both);
  return both;
}

inline std::int32_t Fraction31(std::int64_t p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) >> 1);
}

// Interpolate for four positions at once. The vectors are built from registers, not
// through memory: four narrow stores read back as one wide load would stall.
inline __m128 Interpolate4(const Reads& r, std::int64_t p0, std::int64_t p1, std::int64_t p2,
                           std::int64_t p3) {
  const __m128i packed = _mm_set_epi32(Pair(r, p3), Pair(r, p2), Pair(r, p1), Pair(r, p0));
  const __m128i a = _mm_srai_epi32(_mm_slli_epi32(packed, 16), 16);
  const __m128i b = _mm_srai_epi32(packed, 16);
  const __m128i f = _mm_set_epi32(Fraction31(p3), Fraction31(p2), Fraction31(p1), Fraction31(p0));
  const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(f), _mm_set1_ps(kTwoPowMinus31));
  return _mm_add_ps(_mm_cvtepi32_ps(a), _mm_mul_ps(t, _mm_cvtepi32_ps(_mm_sub_epi32(b, a))));
}

// Four frames at a time with the same single-precision operations, in the same order,
// as the scalar loop: the results are identical to the bit.
std::int32_t MixConstantWide(const Reads& r, float* d, std::int32_t pairs, std::int64_t& p,
                             std::int64_t step, float gl, float gr) {
  const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
  std::int32_t i = 0;
  for (; i + 4 <= pairs * 2; i += 4) {
    const std::int64_t p0 = p, p1 = p + step, p2 = p1 + step, p3 = p2 + step;
    p = p3 + step;
    const __m128 v = Interpolate4(r, p0, p1, p2, p3);
    const __m128 lo = _mm_mul_ps(_mm_unpacklo_ps(v, v), gains);
    const __m128 hi = _mm_mul_ps(_mm_unpackhi_ps(v, v), gains);
    _mm_storeu_ps(d + 2 * i, _mm_add_ps(_mm_loadu_ps(d + 2 * i), lo));
    _mm_storeu_ps(d + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(d + 2 * i + 4), hi));
  }
  return i;
}
#endif

template <bool kClamped>
void MixConstant(const Reads& r, float* d, std::int32_t k, std::int64_t& p, std::int64_t step,
                 float gl, float gr, float lastL, float lastR) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  if constexpr (!kClamped) i = MixConstantWide(r, d, k / 2, p, step, gl, gr);
#endif
  for (; i + 1 < k; i += 2) {
    const float v0 = Interpolate<kClamped>(r, p);
    p += step;
    const float v1 = Interpolate<kClamped>(r, p);
    p += step;
    d[2 * i] += v0 * gl;
    d[2 * i + 1] += v0 * gr;
    d[2 * i + 2] += v1 * gl;
    d[2 * i + 3] += v1 * gr;
  }
  if (i < k) {
    // The odd frame goes the ramp way, with the ramp gains and no steps.
    const float v = Interpolate<kClamped>(r, p);
    p += step;
    d[2 * i] += v * lastL;
    d[2 * i + 1] += v * lastR;
  }
}

#if defined(__SSE2__)
// The ramp's gains still grow one addition per frame, in order; only the sample
// arithmetic goes four frames at a time.
std::int32_t MixRampWide(const Reads& r, float* d, std::int32_t k, std::int64_t& p,
                         std::int64_t step, float& rl, float& rr, float sl, float sr) {
  std::int32_t i = 0;
  for (; i + 4 <= k; i += 4) {
    const std::int64_t p0 = p, p1 = p + step, p2 = p1 + step, p3 = p2 + step;
    p = p3 + step;
    const __m128 v = Interpolate4(r, p0, p1, p2, p3);
    const float l0 = rl, r0 = rr;
    const float l1 = l0 + sl, r1 = r0 + sr;
    const float l2 = l1 + sl, r2 = r1 + sr;
    const float l3 = l2 + sl, r3 = r2 + sr;
    rl = l3 + sl;
    rr = r3 + sr;
    const __m128 lo = _mm_mul_ps(_mm_unpacklo_ps(v, v), _mm_setr_ps(l0, r0, l1, r1));
    const __m128 hi = _mm_mul_ps(_mm_unpackhi_ps(v, v), _mm_setr_ps(l2, r2, l3, r3));
    _mm_storeu_ps(d + 2 * i, _mm_add_ps(_mm_loadu_ps(d + 2 * i), lo));
    _mm_storeu_ps(d + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(d + 2 * i + 4), hi));
  }
  return i;
}
#endif

template <bool kClamped>
void MixRamp(const Reads& r, float* d, std::int32_t k, std::int64_t& p, std::int64_t step,
             float& rl, float& rr, float sl, float sr) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  if constexpr (!kClamped) i = MixRampWide(r, d, k, p, step, rl, rr, sl, sr);
#endif
  for (; i < k; ++i) {
    const float v = Interpolate<kClamped>(r, p);
    p += step;
    d[2 * i] += v * rl;
    d[2 * i + 1] += v * rr;
    rl += sl;
    rr += sr;
  }
}

bool PassInside(const Reads& r, std::int64_t p, std::int64_t step, std::int32_t k) {
  if (k <= 0) return true;
  const std::int64_t end = p + step * (k - 1);
  const std::int64_t lo = (step >= 0 ? p : end) >> 32;
  const std::int64_t hi = (step >= 0 ? end : p) >> 32;
  return lo >= 0 && hi + 1 <= r.last;
}

// Repeated reflections at both ends of a ping-pong loop until P lies inside it. Two
// reflections move P by twice the loop width, so whole round trips are skipped at once.
void ReflectPingPong(MusicVoice& v, std::int64_t& p) {
  const MusicSample& s = *v.sample;
  const std::int64_t a = std::int64_t{s.loopStart} * kOne;
  const std::int64_t b = (std::int64_t{s.loopStart} + s.loopLength) * kOne;
  const std::int64_t twice = 2 * (b - a);
  bool backward = v.direction == 2;
  if (backward) {
    const std::int64_t under = a - p;
    if (under > twice) p += (under - 1) / twice * twice;
  } else {
    const std::int64_t over = p - b;
    if (over >= twice) p -= over / twice * twice;
  }
  for (int round = 0; round < 4; ++round) {
    if (backward) {
      p = 2 * a - p - 1;
      backward = false;
      if (p < b) break;
    } else {
      p = 2 * b - p - 1;
      backward = true;
      if (p >= a) break;
    }
  }
  v.direction = backward ? 2 : 1;
}

void MixVoice(MusicVoice& v, float* d, std::int32_t frames) {
  const MusicSample* s = v.sample;
  if (s->data == nullptr) {
    StopVoice(v);
    return;
  }
  const Reads reads{s->data, std::int64_t{s->length} + kSampleGuardFrames - 1};
  std::uint64_t stepBits = (std::uint64_t{v.speed} << 32) | v.speedFraction;
  if (stepBits > kMaxStep) stepBits = kMaxStep;
  const auto stepMagnitude = static_cast<std::int64_t>(stepBits);
  std::uint32_t divisor = static_cast<std::uint32_t>((stepBits == 0 ? kStillStep : stepBits) >> 8);
  if (divisor == 0) divisor = 1;

  std::int64_t p = LoadPosition(v);
  std::int32_t remaining = frames;
  int idlePasses = 0;
  while (remaining > 0 && v.sample != nullptr) {
    const bool forward = v.direction != 2;
    // 1. Distance to the end point in this direction.
    std::int64_t distance;
    if (forward) {
      std::int64_t end = std::int64_t{s->loopStart} + s->loopLength;
      if ((p >> 32) > end) end = s->length;
      distance = end * kOne - p;
    } else {
      distance = p - std::int64_t{s->loopStart} * kOne;
    }
    // 2. Frames until the end point. A voice already at or past it reaches it at once.
    std::int32_t k = remaining;
    bool reaches = false;
    if (distance <= 0) {
      k = 0;
      reaches = true;
    } else if ((distance >> 32) < (std::int64_t{1} << 24)) {
      const std::uint64_t d8 = static_cast<std::uint64_t>(distance) >> 8;
      const std::uint64_t n = (d8 + divisor - 1) / divisor;
      if (n <= static_cast<std::uint64_t>(k)) {
        k = static_cast<std::int32_t>(n);
        reaches = true;
      }
    }
    const std::int32_t untilEnd = k;
    // 3. Ramp.
    std::int32_t r;
    if (v.rampFramesLeft != 0 && v.leftVolume == v.lastLeftTarget &&
        v.rightVolume == v.lastRightTarget) {
      r = v.rampFramesLeft;
    } else {
      v.lastLeftTarget = v.leftVolume;
      v.lastRightTarget = v.rightVolume;
      const std::int32_t fromL = v.rampLeft >> 8;
      const std::int32_t fromR = v.rampRight >> 8;
      const bool changedL = v.leftVolume != fromL;
      const bool changedR = v.rightVolume != fromR;
      v.rampLeftStep = changedL ? static_cast<float>(v.leftVolume - fromL) * kInv255 * kInvRamp : 0.0f;
      v.rampRightStep = changedR ? static_cast<float>(v.rightVolume - fromR) * kInv255 * kInvRamp : 0.0f;
      r = (changedL || changedR) ? kRampFrames : 0;
    }
    if (r > 0) {
      v.rampFramesLeft = r;
      if (r < k) k = r;
    }
    // 4. Gains.
    const float gl = static_cast<float>(v.leftVolume) * kInv255;
    const float gr = static_cast<float>(v.rightVolume) * kInv255;
    float rl = static_cast<float>(v.rampLeft) * kInv256 * kInv255;
    float rr = static_cast<float>(v.rampRight) * kInv256 * kInv255;
    // 5. Mix.
    const std::int64_t step = forward ? stepMagnitude : -stepMagnitude;
    const bool inside = PassInside(reads, p, step, k);
    if (r == 0 && gl == 0.0f && gr == 0.0f && rl == 0.0f && rr == 0.0f) {
      // A silent voice (pushed aside, faded out) only moves on: adding its zero products
      // would leave every accumulator as it is.
      p += step * k;
    } else if (r == 0) {
      if (inside) MixConstant<false>(reads, d, k, p, step, gl, gr, rl, rr);
      else MixConstant<true>(reads, d, k, p, step, gl, gr, rl, rr);
    } else {
      if (inside) MixRamp<false>(reads, d, k, p, step, rl, rr, v.rampLeftStep, v.rampRightStep);
      else MixRamp<true>(reads, d, k, p, step, rl, rr, v.rampLeftStep, v.rampRightStep);
      v.rampLeft = static_cast<std::int32_t>(std::nearbyint(rl * 255.0f * 256.0f));
      v.rampRight = static_cast<std::int32_t>(std::nearbyint(rr * 255.0f * 256.0f));
    }
    d += 2 * k;
    remaining -= k;
    // 6. Ramp bookkeeping.
    if (r > 0) {
      v.rampFramesLeft = r - k;
      if (v.rampFramesLeft == 0) {
        v.rampLeftStep = 0.0f;
        v.rampRightStep = 0.0f;
        v.rampLeft = v.leftVolume * 256;
        v.rampRight = v.rightVolume * 256;
      }
      if (k < untilEnd) reaches = false;  // cut short by the ramp
    }
    // 7. End point.
    if (reaches) {
      if (s->loopMode == kLoopForward && s->loopLength > 0) {
        const std::int64_t end = std::int64_t{s->loopStart} + s->loopLength;
        const std::int64_t length = s->loopLength;
        std::int64_t whole = p >> 32;
        const std::int64_t fraction = p & (kOne - 1);
        whole -= whole >= end ? ((whole - end) / length + 1) * length : length;
        p = whole * kOne + fraction;
      } else if (s->loopMode == kLoopPingPong && s->loopLength > 0) {
        ReflectPingPong(v, p);
      } else {
        StopVoice(v);
        return;
      }
    }
    // A voice that keeps landing on its end point without moving is broken; stop it
    // rather than spin.
    idlePasses = k == 0 ? idlePasses + 1 : 0;
    if (idlePasses > 8) {
      StopVoice(v);
      return;
    }
  }
  StorePosition(v, p);
}

}  // namespace

void MixVoices(MusicVoice* voices, float* destination, std::int32_t frames) {
  if (voices == nullptr || destination == nullptr || frames <= 0) return;
  for (int i = 0; i < kVoiceCount; ++i) {
    if (voices[i].sample != nullptr) MixVoice(voices[i], destination, frames);
  }
}

void ConvertBlock(std::int16_t* target, const float* source, std::int32_t frames) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  // Clipping before rounding gives the same result as after it, and keeps the
  // conversion (which rounds to nearest even, as nearbyint does) in range.
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  for (; i + 8 <= frames * 2; i += 8) {
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i), low), high);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i + 4), low), high);
    const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), packed);
  }
#endif
  for (; i < frames * 2; ++i) {
    float v = std::nearbyint(source[i]);
    if (v < -32768.0f) v = -32768.0f;
    if (v > 32767.0f) v = 32767.0f;
    target[i] = static_cast<std::int16_t>(v);
  }
}

void FillBlock() {
  MusicSong* song = Mixer.currentSong;
  BlockInfo* info = Mixer.blockInfo;
  if (song == nullptr || Mixer.ring == nullptr || Mixer.accumulation == nullptr ||
      info == nullptr) {
    return;
  }
  if (Mixer.fillIndex < 0 || Mixer.fillIndex >= kBlockCount) Mixer.fillIndex = 0;
  const std::int32_t b = Mixer.fillIndex;
  float* area = Mixer.accumulation + std::size_t{static_cast<std::uint32_t>(b)} * kBlockFrames * 2;
  std::memset(area, 0, sizeof(float) * kBlockFrames * 2);
  std::int32_t done = 0;
  std::int32_t left = song->samplesLeft;
  while (done < kBlockFrames) {
    if (left <= 0) {
      if (song->tickRoutine != nullptr) song->tickRoutine(song);
      else SongTick(song);
      left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;  // a tick always moves time
    }
    const std::int32_t n = left < kBlockFrames - done ? left : kBlockFrames - done;
    old_mixer::MixVoices(song->voices, area + 2 * done, n);
    done += n;
    left -= n;
    song->elapsedTime += static_cast<std::uint32_t>(
        std::nearbyint(static_cast<float>(n) * (1.0f / 44100.0f) * 1000.0f));
  }
  info[b] = BlockInfo{static_cast<std::uint8_t>(song->order & 0xFF),
                                 static_cast<std::uint8_t>(song->row & 0xFF), song->elapsedTime};
  song->samplesLeft = left;
  old_mixer::ConvertBlock(Mixer.ring + std::size_t{static_cast<std::uint32_t>(b)} * kBlockFrames * 2, area,
               kBlockFrames);
  Mixer.fillIndex = b + 1 == kBlockCount ? 0 : b + 1;
}

}  // namespace prismat::old_mixer
