// flow.h -- what each frame shows: the menu or the play screen, and the game flow
#pragma once

namespace prismat {

// Draws one frame; called by the main loop before the buffer swap.
void DrawFrame();

}  // namespace prismat
