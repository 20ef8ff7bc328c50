// shade.h -- the brightness of the field corners, animated turbulence (no OpenGL)
#pragma once

#include "game/game.h"

namespace prismat {

// shade[i][j] = Turbulence at Rotation * (j / 8, i / 8, time), size 2, times 1.5 plus
// 0.5: one cell is 1/8 of a noise lattice unit and the sampling plane drifts with time.
// Completely rewrites shade.
void ComputeShade(const NoiseTables& noise, float time, ShadeGrid& shade);

}  // namespace prismat
