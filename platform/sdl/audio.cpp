// audio.cpp -- wave-out audio over an SDL audio callback
#include "platform/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/faults.h"
#include "platform/wave.h"

struct WaveOutObject {
  SDL_AudioDeviceID device = 0;
  // The fields below up to `played` are guarded by the device lock, which SDL also
  // holds around every callback.
  WAVEHDR* buffer = nullptr;  // the queued buffer, null when none
  std::size_t cursor = 0;     // next byte of the buffer to play
  std::uint64_t loopsLeft = 0;
  std::atomic<std::uint64_t> played{0};  // bytes, read without the lock
  // Bumped by every position query and read by every callback: whatever the caller wrote
  // into the buffer before a query is visible to the callback that plays it later.
  std::atomic<std::uint32_t> polls{0};
};

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr Uint16 kPeriodFrames = 512;  // about 11.6 ms per callback
constexpr DWORD kCallbackTypeMask = 0x00070000;
constexpr DWORD kFormatQuery = 0x0001;

std::atomic<bool> held{false};  // see platform::HoldAudio

// Runs on SDL's audio thread with the device lock held.
void Play(void* user, Uint8* stream, int length) {
  auto* out = static_cast<WaveOutObject*>(user);
  out->polls.load(std::memory_order_acquire);
  const auto want = static_cast<std::size_t>(length);
  std::size_t done = 0;
  while (out->buffer != nullptr && done < want && !held.load(std::memory_order_acquire)) {
    WAVEHDR* h = out->buffer;
    const std::size_t n = std::min<std::size_t>(h->dwBufferLength - out->cursor, want - done);
    std::memcpy(stream + done, h->lpData + out->cursor, n);
    done += n;
    out->cursor += n;
    if (out->cursor == h->dwBufferLength) {
      out->cursor = 0;
      if (--out->loopsLeft == 0) {
        h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
        out->buffer = nullptr;
      }
    }
  }
  std::memset(stream + done, 0, want - done);
  out->played.fetch_add(done, std::memory_order_release);
}

// alsa-lib writes its own complaints to standard error (eight lines when there is no
// card at all), from whichever thread calls it, SDL's device scan included. A failed open
// reaches the caller through SDL anyway, so the library's handler is replaced by a silent
// one before SDL loads it. Our reference keeps the library, and so the handler, loaded.
void AlsaQuiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA: nothing to silence
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(AlsaQuiet);
  });
}

bool Queued(WaveOutObject* out) {
  SDL_LockAudioDevice(out->device);
  const bool queued = out->buffer != nullptr;
  SDL_UnlockAudioDevice(out->device);
  return queued;
}

}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  (void)callback;
  (void)instance;
  if (out == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  if ((flags & kCallbackTypeMask) != CALLBACK_NULL || (flags & kFormatQuery) != 0) {
    return MMSYSERR_INVALFLAG;
  }
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!platform::WaveFormatSupported(*format)) return WAVERR_BADFORMAT;
  if (platform::FaultActive(platform::Fault::AudioOpen)) return MMSYSERR_NODRIVER;

  SilenceAlsa();
  // Only the audio subsystem: the window layer owns video and must not be disturbed.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;
  auto* device = new WaveOutObject;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kPeriodFrames;
  want.callback = Play;
  want.userdata = device;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->device == 0) {
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NODRIVER;
  }
  SDL_PauseAudioDevice(device->device, 0);
  *out = device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if (header->lpData == nullptr || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  const bool looping = (header->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) ==
                       (WHDR_BEGINLOOP | WHDR_ENDLOOP);
  SDL_LockAudioDevice(device->device);
  if (device->buffer != nullptr) {
    SDL_UnlockAudioDevice(device->device);
    return WAVERR_STILLPLAYING;
  }
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
  device->buffer = header;
  device->cursor = 0;
  device->loopsLeft = looping ? std::max<std::uint64_t>(header->dwLoops, 1) : 1;
  device->played.store(0, std::memory_order_relaxed);
  device->polls.fetch_add(1, std::memory_order_release);
  SDL_UnlockAudioDevice(device->device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  device->polls.fetch_add(1, std::memory_order_release);
  time->wType = TIME_BYTES;
  time->u.cb = static_cast<DWORD>(device->played.load(std::memory_order_acquire));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  SDL_LockAudioDevice(device->device);
  if (WAVEHDR* h = device->buffer) h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
  device->buffer = nullptr;
  device->cursor = 0;
  device->played.store(0, std::memory_order_relaxed);
  SDL_UnlockAudioDevice(device->device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  SDL_LockAudioDevice(device->device);
  const bool queued = device->buffer == header;
  SDL_UnlockAudioDevice(device->device);
  if (queued) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (Queued(device)) return WAVERR_STILLPLAYING;
  SDL_CloseAudioDevice(device->device);  // waits for a callback under way
  delete device;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return MMSYSERR_NOERROR;
}

namespace platform {

void HoldAudio(bool hold) { held.store(hold, std::memory_order_release); }

}  // namespace platform
