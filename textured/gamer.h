// gamer.h -- Kelvo2004's player: walks on land, cuts a trail through the sea
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kelvo2004 {

// Direction codes; y grows upward, so down is toward the bottom of the screen.
constexpr std::int32_t DirDown = 1;
constexpr std::int32_t DirUp = 2;
constexpr std::int32_t DirLeft = 3;
constexpr std::int32_t DirRight = 4;

class TGamer {
 public:
  std::int32_t WalkDelay = 100;  // ms, least time between two steps on land
  std::int32_t CutDelay = 25;    // ms between two steps while cutting
  std::int32_t Dir = 0;          // direction of the last step
  std::uint32_t LastMove = 0;    // tick count of the last step
  GLuint Texture = 0;
  bool Cutting = false;
  float X = 0, Y = 0;  // the cell the player stands on

  TGamer();  // loads man.bmp
  void Reset();
  void Step();
  void Draw(std::uint32_t tick);
  void LoseLife();
  void StartCut();
  void Capture();
};

}  // namespace kelvo2004
