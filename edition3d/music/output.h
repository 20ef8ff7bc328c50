// output.h -- wave output streaming and the player thread
//
// SongPlay opens the device, renders the whole ring ahead, hands it to the device as one
// endlessly looping buffer and starts the player thread, which re-renders every block as
// soon as the device has left it. SongStop undoes all of it. Both run on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/audio.h"

namespace prismat {

struct MusicSong;

struct OutputState {
  // Block the device is playing, 0-99; advanced together with the mixer's fill index.
  std::atomic<std::int32_t> heardIndex{0};
  // The block-info entry of that block, packed by PackBlockInfo, so that the position
  // queries read one consistent entry while the thread renders; 0 while nothing plays.
  std::atomic<std::uint64_t> heardInfo{0};
  HWAVEOUT stream = nullptr;  // open between SongPlay and SongStop
  WAVEHDR ringHeader{};       // describes the mixer's ring to the device
  std::thread thread;         // the player thread, not joinable when there is none
  std::atomic<bool> exitRequest{false};  // set by SongStop, cleared by SongPlay
  std::atomic<bool> busy{false};         // set by the thread around each FillBlock
  std::atomic<bool> finished{true};      // cleared by the thread at start, set at its end

  OutputState() = default;
  OutputState(const OutputState&) = delete;
  OutputState& operator=(const OutputState&) = delete;
  // A program that never stopped the music still ends without a running thread.
  ~OutputState();
};

extern OutputState Output;

// Opens the device, pre-fills the whole ring and starts the player thread. False for
// null, and when the device cannot be opened, memory runs out or the system refuses the
// thread; then nothing is left open.
bool SongPlay(MusicSong* song);
// Ends the thread, releases the device and the buffers; harmless when not playing.
// False only for null.
bool SongStop(MusicSong* song);
// The player thread's body.
void PlayerThread();

// The device's play position is a 32-bit byte count that wraps after about 6.8 hours,
// which is not a whole number of rings. The thread adds up the differences between
// readings in 64 bits, so the block it derives keeps running on across the wrap.
struct PlayPosition {
  std::uint32_t lastReading = 0;
  std::uint64_t bytes = 0;  // played since the ring was submitted

  void Update(std::uint32_t reading) {
    bytes += static_cast<std::uint32_t>(reading - lastReading);
    lastReading = reading;
  }
};

// The ring block that holds the frame the device is about to play after `bytes`.
std::int32_t PlayBlockAt(std::uint64_t bytes);

// order in bits 40-47, row in 32-39, elapsed ms in 0-31.
std::uint64_t PackBlockInfo(std::uint8_t order, std::uint8_t row, std::uint32_t elapsed);

}  // namespace prismat
