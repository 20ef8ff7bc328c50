// mixer.cpp -- block rendering, voice mixing with ramps and loops, float-to-16-bit
#include "music/mixer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "music/engine.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace prismat {

MixerState Mixer{};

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
inline std::int32_t Load32(const std::int16_t* at) {
  std::int32_t both;
  std::memcpy(&both, at, sizeof both);
  return both;
}

// s[p] in the low half, s[p + 1] in the high half, for four positions. The vector is
// built from registers, not through memory: four narrow stores read back as one wide
// load would stall.
inline __m128i Pairs4(const std::int16_t* data, std::int64_t p0, std::int64_t p1, std::int64_t p2,
                      std::int64_t p3) {
  const __m128i x0 = _mm_cvtsi32_si128(Load32(data + (p0 >> 32)));
  const __m128i x1 = _mm_cvtsi32_si128(Load32(data + (p1 >> 32)));
  const __m128i x2 = _mm_cvtsi32_si128(Load32(data + (p2 >> 32)));
  const __m128i x3 = _mm_cvtsi32_si128(Load32(data + (p3 >> 32)));
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(x0, x1), _mm_unpacklo_epi32(x2, x3));
}

// a + t x (b - a) per lane, from the sample pairs and the positions' low words: the
// same single-precision operations, in the same order, as Interpolate.
// (The multiply-adds of 16-bit pairs give a = 1 x a + 0 x b and b - a = -1 x a + 1 x b
// exactly, in one instruction each.)
inline __m128 Interpolate4(__m128i pairs, __m128i fractions) {
  const __m128i a = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001));
  const __m128i difference = _mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF));
  const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), _mm_set1_ps(kTwoPowMinus31));
  return _mm_add_ps(_mm_cvtepi32_ps(a), _mm_mul_ps(t, _mm_cvtepi32_ps(difference)));
}

// The low words of p, p + S, p + 2S, p + 3S.
inline __m128i Fractions4(std::int64_t p, std::int64_t step) {
  const auto lo = [&](int j) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(p + j * step)); };
  return _mm_setr_epi32(lo(0), lo(1), lo(2), lo(3));
}

inline void Accumulate4(float* d, __m128 v, __m128 gainsLow, __m128 gainsHigh) {
  _mm_storeu_ps(d, _mm_add_ps(_mm_loadu_ps(d), _mm_mul_ps(_mm_unpacklo_ps(v, v), gainsLow)));
  _mm_storeu_ps(d + 4, _mm_add_ps(_mm_loadu_ps(d + 4), _mm_mul_ps(_mm_unpackhi_ps(v, v), gainsHigh)));
}

// Four frames at a time from frame i while at least four of the frames below `end`
// remain; returns the next frame. Every position is p plus a multiple of the step, so
// the fixed-point arithmetic is exactly the scalar loop's.
// (The position is copied into a local: the vector stores may alias anything, and a
// position kept in memory would be reloaded every round.)
inline std::int32_t MixConstant4(const std::int16_t* data, float* d, std::int32_t i, std::int32_t end,
                                 std::int64_t& position, std::int64_t step, float gl, float gr) {
  if (i + 4 > end) return i;
  const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
  const std::int64_t s2 = 2 * step, s3 = 3 * step, s4 = 4 * step;
  std::int64_t p = position;
  __m128i fractions = Fractions4(p, step);
  const __m128i fractionStep = _mm_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint64_t>(s4)));
  for (; i + 4 <= end; i += 4) {
    const __m128 v = Interpolate4(Pairs4(data, p, p + step, p + s2, p + s3), fractions);
    p += s4;
    fractions = _mm_add_epi32(fractions, fractionStep);
    Accumulate4(d + 2 * i, v, gains, gains);
  }
  position = p;
  return i;
}

// The ramp's gains grow one addition per frame, in order, both sides in one vector.
inline std::int32_t MixRamp4(const std::int16_t* data, float* d, std::int32_t i, std::int32_t k,
                             std::int64_t& position, std::int64_t step, __m128& rampGains, __m128 steps) {
  if (i + 4 > k) return i;
  const std::int64_t s2 = 2 * step, s3 = 3 * step, s4 = 4 * step;
  std::int64_t p = position;
  __m128 gains = rampGains;
  __m128i fractions = Fractions4(p, step);
  const __m128i fractionStep = _mm_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint64_t>(s4)));
  for (; i + 4 <= k; i += 4) {
    const __m128 v = Interpolate4(Pairs4(data, p, p + step, p + s2, p + s3), fractions);
    p += s4;
    fractions = _mm_add_epi32(fractions, fractionStep);
    const __m128 g0 = gains;
    const __m128 g1 = _mm_add_ps(g0, steps);
    const __m128 g2 = _mm_add_ps(g1, steps);
    const __m128 g3 = _mm_add_ps(g2, steps);
    gains = _mm_add_ps(g3, steps);
    Accumulate4(d + 2 * i, v, _mm_movelh_ps(g0, g1), _mm_movelh_ps(g2, g3));
  }
  position = p;
  rampGains = gains;
  return i;
}
#endif

// Frames i to k - 1 of a pass without a ramp: pairs, then the odd frame the ramp way with
// the ramp gains and no steps.
template <bool kClamped>
void MixConstantTail(const Reads& r, float* d, std::int32_t i, std::int32_t k, std::int64_t& position,
                     std::int64_t step, float gl, float gr, float lastL, float lastR) {
  std::int64_t p = position;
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
    const float v = Interpolate<kClamped>(r, p);
    p += step;
    d[2 * i] += v * lastL;
    d[2 * i + 1] += v * lastR;
  }
  position = p;
}

template <bool kClamped>
void MixRampTail(const Reads& r, float* d, std::int32_t i, std::int32_t k, std::int64_t& position,
                 std::int64_t step, float& rampL, float& rampR, float sl, float sr) {
  std::int64_t p = position;
  float rl = rampL, rr = rampR;
  for (; i < k; ++i) {
    const float v = Interpolate<kClamped>(r, p);
    p += step;
    d[2 * i] += v * rl;
    d[2 * i + 1] += v * rr;
    rl += sl;
    rr += sr;
  }
  position = p;
  rampL = rl;
  rampR = rr;
}

// The kernels for passes proven inside the data, one set per instruction set.
using ConstantKernel = void (*)(const Reads& r, float* d, std::int32_t k, std::int64_t& p,
                                std::int64_t step, float gl, float gr, float lastL, float lastR);
using RampKernel = void (*)(const Reads& r, float* d, std::int32_t k, std::int64_t& p,
                            std::int64_t step, float& rl, float& rr, float sl, float sr);
struct MixKernels {
  ConstantKernel constant;
  RampKernel ramp;
};

void MixConstantBaseline(const Reads& r, float* d, std::int32_t k, std::int64_t& p, std::int64_t step,
                         float gl, float gr, float lastL, float lastR) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  i = MixConstant4(r.data, d, i, k & ~1, p, step, gl, gr);
#endif
  MixConstantTail<false>(r, d, i, k, p, step, gl, gr, lastL, lastR);
}

void MixRampBaseline(const Reads& r, float* d, std::int32_t k, std::int64_t& p, std::int64_t step,
                     float& rl, float& rr, float sl, float sr) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  __m128 gains = _mm_setr_ps(rl, rr, 0.0f, 0.0f);
  i = MixRamp4(r.data, d, i, k, p, step, gains, _mm_setr_ps(sl, sr, 0.0f, 0.0f));
  rl = _mm_cvtss_f32(gains);
  rr = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, 1));
#endif
  MixRampTail<false>(r, d, i, k, p, step, rl, rr, sl, sr);
}

constexpr MixKernels kBaselineKernels{MixConstantBaseline, MixRampBaseline};

#if defined(__SSE2__)
#define PRISMAT_MIX_AVX2 1
// Eight frames at a time. Lane j holds frame kLaneFrame[j] of the eight, so that the
// in-lane unpacks of the values with themselves give frames 0-3 and 4-7 in stereo order.
// The sample pairs are read one by one, as on SSE2: that is as fast as a vector gather
// here, and does not depend on how a processor implements gathers.
constexpr int kLaneFrame[8] = {0, 1, 4, 5, 2, 3, 6, 7};

__attribute__((target("avx2"))) inline __m256i Pairs8(const std::int16_t* data, std::int64_t p, std::int64_t step) {
  const auto at = [&](int j) { return p + kLaneFrame[j] * step; };
  return _mm256_set_m128i(Pairs4(data, at(4), at(5), at(6), at(7)), Pairs4(data, at(0), at(1), at(2), at(3)));
}

__attribute__((target("avx2"))) inline __m256i Fractions8(std::int64_t p, std::int64_t step) {
  const auto lo = [&](int j) {
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(p + kLaneFrame[j] * step));
  };
  return _mm256_setr_epi32(lo(0), lo(1), lo(2), lo(3), lo(4), lo(5), lo(6), lo(7));
}

__attribute__((target("avx2"))) inline __m256 Interpolate8(__m256i pairs, __m256i fractions) {
  const __m256i a = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00000001));
  const __m256i difference = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001FFFF));
  const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), _mm256_set1_ps(kTwoPowMinus31));
  return _mm256_add_ps(_mm256_cvtepi32_ps(a), _mm256_mul_ps(t, _mm256_cvtepi32_ps(difference)));
}

__attribute__((target("avx2"))) inline void Accumulate8(float* d, __m256 v, __m256 gainsLow, __m256 gainsHigh) {
  _mm256_storeu_ps(d, _mm256_add_ps(_mm256_loadu_ps(d), _mm256_mul_ps(_mm256_unpacklo_ps(v, v), gainsLow)));
  _mm256_storeu_ps(d + 8, _mm256_add_ps(_mm256_loadu_ps(d + 8), _mm256_mul_ps(_mm256_unpackhi_ps(v, v), gainsHigh)));
}

__attribute__((target("avx2"))) void MixConstantAvx2(const Reads& r, float* d, std::int32_t k, std::int64_t& position,
                                                     std::int64_t step, float gl, float gr, float lastL,
                                                     float lastR) {
  const std::int32_t pairs = k & ~1;
  std::int32_t i = 0;
  if (pairs >= 8) {
    const __m256 gains = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
    const std::int64_t s8 = 8 * step;
    const __m256i fractionStep = _mm256_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint64_t>(s8)));
    std::int64_t p = position;
    __m256i fractions = Fractions8(p, step);
    for (; i + 8 <= pairs; i += 8) {
      Accumulate8(d + 2 * i, Interpolate8(Pairs8(r.data, p, step), fractions), gains, gains);
      p += s8;
      fractions = _mm256_add_epi32(fractions, fractionStep);
    }
    position = p;
  }
  i = MixConstant4(r.data, d, i, pairs, position, step, gl, gr);
  MixConstantTail<false>(r, d, i, k, position, step, gl, gr, lastL, lastR);
}

__attribute__((target("avx2"))) void MixRampAvx2(const Reads& r, float* d, std::int32_t k, std::int64_t& position,
                                                 std::int64_t step, float& rl, float& rr, float sl, float sr) {
  std::int32_t i = 0;
  __m128 gains = _mm_setr_ps(rl, rr, 0.0f, 0.0f);
  const __m128 steps = _mm_setr_ps(sl, sr, 0.0f, 0.0f);
  if (k >= 8) {
    const std::int64_t s8 = 8 * step;
    const __m256i fractionStep = _mm256_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint64_t>(s8)));
    std::int64_t p = position;
    __m256i fractions = Fractions8(p, step);
    for (; i + 8 <= k; i += 8) {
      __m128 g[8];
      g[0] = gains;
      for (int j = 1; j < 8; ++j) g[j] = _mm_add_ps(g[j - 1], steps);
      gains = _mm_add_ps(g[7], steps);
      const __m256 low = _mm256_set_m128(_mm_movelh_ps(g[2], g[3]), _mm_movelh_ps(g[0], g[1]));
      const __m256 high = _mm256_set_m128(_mm_movelh_ps(g[6], g[7]), _mm_movelh_ps(g[4], g[5]));
      Accumulate8(d + 2 * i, Interpolate8(Pairs8(r.data, p, step), fractions), low, high);
      p += s8;
      fractions = _mm256_add_epi32(fractions, fractionStep);
    }
    position = p;
  }
  i = MixRamp4(r.data, d, i, k, position, step, gains, steps);
  rl = _mm_cvtss_f32(gains);
  rr = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, 1));
  MixRampTail<false>(r, d, i, k, position, step, rl, rr, sl, sr);
}

constexpr MixKernels kAvx2Kernels{MixConstantAvx2, MixRampAvx2};
#endif

const MixKernels& KernelsFor(MixTarget target) {
#if defined(PRISMAT_MIX_AVX2)
  if (target == MixTarget::kAvx2) return kAvx2Kernels;
#endif
  (void)target;
  return kBaselineKernels;
}

bool HasAvx2() {
#if defined(PRISMAT_MIX_AVX2)
  __builtin_cpu_init();  // the first call may come before the constructor that does it
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

MixTarget BestTarget() { return HasAvx2() ? MixTarget::kAvx2 : MixTarget::kBaseline; }

// Chosen once at start; only tests and benchmarks change it.
std::atomic<MixTarget> Selected{BestTarget()};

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

void MixVoice(const MixKernels& kernels, MusicVoice& v, float* d, std::int32_t frames) {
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
      if (inside) kernels.constant(reads, d, k, p, step, gl, gr, rl, rr);
      else MixConstantTail<true>(reads, d, 0, k, p, step, gl, gr, rl, rr);
    } else {
      if (inside) kernels.ramp(reads, d, k, p, step, rl, rr, v.rampLeftStep, v.rampRightStep);
      else MixRampTail<true>(reads, d, 0, k, p, step, rl, rr, v.rampLeftStep, v.rampRightStep);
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

bool AllocateRing() {
  if (Mixer.ring != nullptr) return true;
  Mixer.ring = static_cast<std::int16_t*>(std::calloc(std::size_t{kRingFrames} * 2, sizeof(std::int16_t)));
  return Mixer.ring != nullptr;
}

void FreeRing() {
  std::free(Mixer.ring);
  Mixer.ring = nullptr;
}

bool AllocateAccumulation() {
  if (Mixer.accumulation != nullptr) return true;
  void* raw = std::calloc(std::size_t{kRingFrames} * 8 + 256, 1);
  if (raw == nullptr) return false;
  Mixer.accumulationStorage = raw;
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  Mixer.accumulation = reinterpret_cast<float*>((address + 15) & ~std::uintptr_t{15});
  return true;
}

void FreeAccumulation() {
  std::free(Mixer.accumulationStorage);
  Mixer.accumulationStorage = nullptr;
  Mixer.accumulation = nullptr;
}

bool AllocateBlockInfo() {
  if (Mixer.blockInfo != nullptr) return true;
  Mixer.blockInfo = static_cast<BlockInfo*>(std::calloc(kBlockCount, sizeof(BlockInfo)));
  return Mixer.blockInfo != nullptr;
}

void FreeBlockInfo() {
  std::free(Mixer.blockInfo);
  Mixer.blockInfo = nullptr;
}

void ReleaseMixer() {
  FreeAccumulation();
  FreeRing();
  Mixer.currentSong = nullptr;
  FreeBlockInfo();
  Mixer.fillIndex = 0;
}

void ResetVoices(MusicSong* song) {
  if (song == nullptr) return;
  for (int i = 0; i < kVoiceCount; ++i) {
    song->voices[i] = MusicVoice{};
    song->voices[i].index = i;
    song->voices[i].speed = 1;
  }
}

void MixVoices(MusicVoice* voices, float* destination, std::int32_t frames) {
  if (voices == nullptr || destination == nullptr || frames <= 0) return;
  const MixKernels& kernels = KernelsFor(Selected.load(std::memory_order_relaxed));
  for (int i = 0; i < kVoiceCount; ++i) {
    if (voices[i].sample != nullptr) MixVoice(kernels, voices[i], destination, frames);
  }
}

bool MixTargetSupported(MixTarget target) {
  switch (target) {
    case MixTarget::kBaseline:
      return true;
    case MixTarget::kAvx2:
      return HasAvx2();
  }
  return false;
}

bool SelectMixTarget(MixTarget target) {
  if (!MixTargetSupported(target)) return false;
  Selected.store(target, std::memory_order_relaxed);
  return true;
}

MixTarget SelectedMixTarget() { return Selected.load(std::memory_order_relaxed); }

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
  if (song == nullptr || Mixer.ring == nullptr || Mixer.accumulation == nullptr ||
      Mixer.blockInfo == nullptr) {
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
    MixVoices(song->voices, area + 2 * done, n);
    done += n;
    left -= n;
    song->elapsedTime += static_cast<std::uint32_t>(
        std::nearbyint(static_cast<float>(n) * (1.0f / 44100.0f) * 1000.0f));
  }
  Mixer.blockInfo[b] = BlockInfo{static_cast<std::uint8_t>(song->order & 0xFF),
                                 static_cast<std::uint8_t>(song->row & 0xFF), song->elapsedTime};
  song->samplesLeft = left;
  ConvertBlock(Mixer.ring + std::size_t{static_cast<std::uint32_t>(b)} * kBlockFrames * 2, area,
               kBlockFrames);
  Mixer.fillIndex = b + 1 == kBlockCount ? 0 : b + 1;
}

}  // namespace prismat
