// wave.cpp -- the wave-out checks that do not depend on the device behind them
#include "platform/wave.h"

namespace platform {

bool WaveFormatSupported(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 2 && f.nSamplesPerSec == 44100 &&
         f.wBitsPerSample == 16 && f.nBlockAlign == 4 && f.nAvgBytesPerSec == 44100 * 4;
}

}  // namespace platform

// Preparing only marks the header: no backend needs to do more.
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // An empty buffer would make the looping device spin without playing anything.
  if (header->lpData == nullptr || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  header->dwFlags = (header->dwFlags | WHDR_PREPARED) & ~(WHDR_DONE | WHDR_INQUEUE);
  return MMSYSERR_NOERROR;
}
