// output.cpp -- wave output streaming and the player thread
#include "music/output.h"

#include <cstdio>

#include "music/engine.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace prismat {

OutputState Output;

namespace {

constexpr DWORD kRingBytes = kRingFrames * 4;
constexpr DWORD kEndlessLoops = 0xFFFFFFFF;

WAVEFORMATEX PlaybackFormat() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = kMixRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = kMixRate * 4;
  f.cbSize = 0;
  return f;
}

void PublishHeard() {
  const BlockInfo& info = Mixer.blockInfo[Output.heardIndex];
  Output.heardInfo = PackBlockInfo(info.order, info.row, info.elapsed);
}

}  // namespace

OutputState::~OutputState() {
  if (thread.joinable()) {
    exitRequest = true;
    thread.join();
  }
}

std::int32_t PlayBlockAt(std::uint64_t bytes) {
  const std::uint64_t frame = (bytes / 4) % kRingFrames;
  return static_cast<std::int32_t>(frame / kBlockFrames);
}

std::uint64_t PackBlockInfo(std::uint8_t order, std::uint8_t row, std::uint32_t elapsed) {
  return (std::uint64_t{order} << 40) | (std::uint64_t{row} << 32) | elapsed;
}

bool SongPlay(MusicSong* song) {
  if (song == nullptr) return false;
  StopBeforeFree = SongStop;  // from now on a song may be playing when it is freed
  SongStop(song);

  ResetVoices(song);
  SongReset(song);
  Mixer.currentSong = song;
  if (!AllocateBlockInfo()) {
    SongStop(song);
    return false;
  }

  WAVEFORMATEX format = PlaybackFormat();
  if (waveOutOpen(&Output.stream, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) !=
      MMSYSERR_NOERROR) {
    Output.stream = nullptr;
    std::fputs("prismat: no sound device: playing without music\n", stderr);
    return false;  // the table and the current song go with the next SongStop
  }

  if (!AllocateRing() || !AllocateAccumulation()) {
    SongStop(song);
    return false;
  }
  Output.ringHeader = WAVEHDR{};
  Output.ringHeader.lpData = reinterpret_cast<char*>(Mixer.ring);
  Output.ringHeader.dwBufferLength = kRingBytes;
  Output.ringHeader.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  Output.ringHeader.dwLoops = kEndlessLoops;
  waveOutPrepareHeader(Output.stream, &Output.ringHeader, sizeof(WAVEHDR));

  // Two seconds of music before the device starts, so the thread always works one
  // ring length ahead of what is heard.
  for (int block = 0; block < kBlockCount; ++block) FillBlock();
  Output.heardIndex = 0;
  PublishHeard();

  waveOutWrite(Output.stream, &Output.ringHeader, sizeof(WAVEHDR));

  Output.exitRequest = false;
  if (!platform::StartThread(Output.thread, PlayerThread)) {
    // Without the thread the device would repeat the first two seconds for ever.
    SongStop(song);
    return false;
  }
  platform::RaiseThreadPriority(Output.thread);
  return true;
}

void PlayerThread() {
  Output.finished = false;
  const std::int32_t blocks = kRingFrames / kBlockFrames;
  PlayPosition position;
  while (!Output.exitRequest) {
    MMTIME time{};
    time.wType = TIME_BYTES;
    waveOutGetPosition(Output.stream, &time, sizeof(MMTIME));
    position.Update(time.u.cb);
    const std::int32_t playBlock = PlayBlockAt(position.bytes);
    // The block at the fill index is the one the device has just left; after a stall
    // this catches up on every block up to the one being played.
    while (playBlock != Mixer.fillIndex) {
      Output.busy = true;
      FillBlock();
      // Published with the default ordering: whoever sees the new index also sees the
      // block and its entry that were rendered before it.
      const std::int32_t heard = Output.heardIndex + 1;
      Output.heardIndex = heard == blocks ? 0 : heard;
      PublishHeard();
      Output.busy = false;
    }
    Sleep(5);
  }
  Output.finished = true;
}

bool SongStop(MusicSong* song) {
  if (song == nullptr) return false;
  Output.exitRequest = true;
  while (Output.busy) Sleep(1);
  if (Output.thread.joinable()) {
    while (!Output.finished) Sleep(10);
    Output.thread.join();
  }
  // Before the table goes: a query then reads "not playing", never an entry of it.
  Output.heardInfo = 0;

  FreeAccumulation();
  if (Output.stream != nullptr) waveOutReset(Output.stream);
  if (Mixer.ring != nullptr) {
    if (Output.stream != nullptr) {
      waveOutUnprepareHeader(Output.stream, &Output.ringHeader, sizeof(WAVEHDR));
    }
    FreeRing();
  }
  Output.ringHeader = WAVEHDR{};
  Mixer.currentSong = nullptr;
  FreeBlockInfo();
  if (Output.stream != nullptr) {
    waveOutClose(Output.stream);
    Output.stream = nullptr;
  }
  Mixer.fillIndex = 0;
  Output.heardIndex = 0;
  return true;
}

}  // namespace prismat
