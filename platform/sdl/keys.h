// keys.h -- SDL's key codes as the virtual-key codes the games read (not for games)
#pragma once

#include <SDL_keycode.h>

namespace platform {

// The virtual-key code of a key, 0 for a key the games never see. With NumLock off the
// keypad's digits and point are the arrows, Home, End, Page Up/Down, Insert and Delete
// (keypad 5: VK_CLEAR), as the desktop the games were written for has them.
int VirtualKey(SDL_Keycode key, bool numLock);

}  // namespace platform
