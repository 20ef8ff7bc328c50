// render.h -- the play screen: shaded field, objects, progress bar and lives
#pragma once

#include "game/game.h"

namespace prismat {

inline constexpr float CellWidth = 0.9 / 70;  // the float nearest 0.9 / 70
inline constexpr float CellHeight = 0.0225f;
inline constexpr float FieldOffset = 0.05f;  // left and top margin

// Draws the play screen in OpenGL immediate mode onto the unit square (x right,
// y down), as the play frame maps it. Of the game it writes only Shade.
void DrawField(GameState& game);

}  // namespace prismat
