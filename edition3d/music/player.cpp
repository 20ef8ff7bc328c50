// player.cpp -- the music player's interface: load, start and stop the embedded song
#include "music/player.h"

#include "music/loader.h"
#include "music/modfile.h"
#include "music/output.h"

namespace prismat {
namespace {

struct PlayerState {
  MusicSong* song = nullptr;  // stays until the process ends
  const char* resourceName = nullptr;
  const char* resourceType = nullptr;
};

PlayerState Player;

// The queries may run on any thread, so they read only the published entry, never the
// table itself, which SongStop frees: the entry is 0 whenever no table exists.
bool Heard(MusicSong* song, std::uint64_t* info) {
  if (song == nullptr) return false;
  *info = Output.heardInfo;
  return true;
}

}  // namespace

bool MusicLoad(const char* resourceName, const char* resourceType) {
  if (Player.song != nullptr) return false;
  Player.resourceName = resourceName;
  Player.resourceType = resourceType;
  SetResourceType(resourceType);
  SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
  Player.song = SongLoad(resourceName);
  return true;
}

bool MusicStart() { return Player.song != nullptr && SongPlay(Player.song); }

bool MusicStop() { return Player.song != nullptr && SongStop(Player.song); }

std::uint8_t SongGetOrder(MusicSong* song) {
  std::uint64_t info = 0;
  return Heard(song, &info) ? static_cast<std::uint8_t>(info >> 40) : 0;
}

std::uint8_t SongGetRow(MusicSong* song) {
  std::uint64_t info = 0;
  return Heard(song, &info) ? static_cast<std::uint8_t>(info >> 32) : 0;
}

std::uint32_t SongGetTime(MusicSong* song) {
  std::uint64_t info = 0;
  return Heard(song, &info) ? static_cast<std::uint32_t>(info) : 0;
}

MusicSong* MusicLoadedSong() { return Player.song; }

void MusicReset() {
  if (Player.song != nullptr) SongFree(Player.song);  // stops playback first
  Player = PlayerState{};
}

}  // namespace prismat
