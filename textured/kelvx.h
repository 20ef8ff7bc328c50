// kelvx.h -- creates and frees Kelvo2004's game object
#pragma once

namespace kelvo2004 {

// Seeds the random source from the time of day, then builds Game (one second of timer
// calibration, six pictures). Needs a current rendering context.
void CreateGame();
void FreeGame();

}  // namespace kelvo2004
