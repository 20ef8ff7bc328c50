// audio.cpp -- wave-out audio over Web Audio
//
// The page's device plays the looping buffer straight from the program's memory and
// counts the bytes it has handed to Web Audio: that count is the play position. Browsers
// refuse sound before the first key press; until then the position stands at 0.
#include "platform/audio.h"

#include "platform/faults.h"
#include "platform/wave.h"
#include "platform/web/page.h"

struct WaveOutObject {
  WAVEHDR* buffer = nullptr;  // the queued buffer, null when none
  bool held = false;
  DWORD heldAt = 0;
};

namespace {

constexpr DWORD kCallbackTypeMask = 0x00070000;
constexpr DWORD kFormatQuery = 0x0001;

WaveOutObject* openDevice = nullptr;  // a page has one
bool held = false;                    // see platform::HoldAudio

// The page's device gives the buffer back once its loops are played.
bool Queued(WaveOutObject* device) {
  if (device->buffer && !trilogy_audio_playing()) {
    device->buffer->dwFlags = (device->buffer->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
    device->buffer = nullptr;
  }
  return device->buffer != nullptr;
}

}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  if (out == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  if ((flags & kCallbackTypeMask) != CALLBACK_NULL || (flags & kFormatQuery) != 0) {
    return MMSYSERR_INVALFLAG;
  }
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!platform::WaveFormatSupported(*format)) return WAVERR_BADFORMAT;
  if (platform::FaultActive(platform::Fault::AudioOpen)) return MMSYSERR_NODRIVER;
  if (openDevice != nullptr) return MMSYSERR_ERROR;
  if (!trilogy_audio_open()) return MMSYSERR_NODRIVER;  // a browser without Web Audio
  openDevice = new WaveOutObject;
  *out = openDevice;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if (header->lpData == nullptr || header->dwBufferLength < 4) return MMSYSERR_INVALPARAM;
  if (Queued(device)) return WAVERR_STILLPLAYING;
  const bool looping = (header->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) ==
                       (WHDR_BEGINLOOP | WHDR_ENDLOOP);
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
  device->buffer = header;
  const DWORD loops = looping && header->dwLoops != 0 ? header->dwLoops : 1;
  trilogy_audio_write(header->lpData, header->dwBufferLength & ~DWORD{3}, loops);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  if (held && !device->held) device->heldAt = trilogy_audio_position();
  device->held = held;
  time->wType = TIME_BYTES;
  time->u.cb = held ? device->heldAt : trilogy_audio_position();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (WAVEHDR* h = device->buffer) h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
  device->buffer = nullptr;
  trilogy_audio_reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (Queued(device) && device->buffer == header) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (Queued(device)) return WAVERR_STILLPLAYING;
  trilogy_audio_close();
  delete device;
  openDevice = nullptr;
  return MMSYSERR_NOERROR;
}

namespace platform {

// The player's turns come from the loop, so "held" only has to stop the position.
void HoldAudio(bool hold) { held = hold; }

}  // namespace platform
