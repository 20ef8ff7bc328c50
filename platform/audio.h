// audio.h -- wave-out audio: one looping 16-bit stereo buffer and its play position
//
// The music player opens the device once per playback, hands it a single buffer that
// loops, and polls how many bytes have been played. Only what it uses is offered: the
// default device, 44100 Hz 16-bit stereo PCM, no completion notification, one buffer
// in the queue at a time. Without a sound device the open fails; that means no music.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wintypes.h"

struct WaveOutObject;
using HWAVEOUT = WaveOutObject*;
using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);  // the default device
constexpr DWORD CALLBACK_NULL = 0;
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  WORD wFormatTag;       // WAVE_FORMAT_PCM
  WORD nChannels;        // 2
  DWORD nSamplesPerSec;  // 44100
  DWORD nAvgBytesPerSec; // 176400
  WORD nBlockAlign;      // 4 bytes per frame
  WORD wBitsPerSample;   // 16
  WORD cbSize;           // 0
};

// WAVEHDR flags.
constexpr DWORD WHDR_DONE = 0x01;       // the device has given the buffer back
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;  // with WHDR_ENDLOOP: loop this buffer dwLoops times
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR {
  char* lpData;          // not owned; must stay valid until the device gives it back
  DWORD dwBufferLength;  // bytes, a whole number of frames
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;  // times to play a looping buffer; 0xFFFFFFFF for as long as anyone listens
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

constexpr UINT TIME_MS = 0x01;
constexpr UINT TIME_SAMPLES = 0x02;
constexpr UINT TIME_BYTES = 0x04;

struct MMTIME {
  UINT wType;  // asked for on input, the unit given on output
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;  // bytes
  } u;
};

// Called by SongPlay to open the default device. Fails (and *out stays null) unless the
// format is 44100 Hz 16-bit stereo PCM and a sound device can be opened; also fails
// while the AudioOpen fault is on. The device plays silence until a buffer is written.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Called by SongPlay once on the ring before it is written.
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Called by SongPlay once: playback of the buffer starts from its first byte, and the
// play position counts from 0. WAVERR_STILLPLAYING while another buffer is queued.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Called by the player thread every few milliseconds. Gives the bytes played since the
// buffer was written (TIME_BYTES, whatever was asked), counting every loop and
// wrapping at 2^32; it moves in steps of the device's own period (about 12 ms).
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize);
// Called by SongStop: playback stops at once, the buffer is given back (WHDR_DONE) and
// the position returns to 0. Once it returns the device no longer reads the buffer.
MMRESULT waveOutReset(HWAVEOUT device);
// Called by SongStop after waveOutReset. WAVERR_STILLPLAYING while still queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Called by SongStop last. WAVERR_STILLPLAYING while a buffer is queued.
MMRESULT waveOutClose(HWAVEOUT device);

namespace platform {

// For tests: while held, every device plays silence and its position stands still, so
// the player thread renders nothing and a test may read the ring and its table freely.
void HoldAudio(bool held);

}  // namespace platform
