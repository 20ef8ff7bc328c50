// keys.h -- SDL's key codes as the virtual-key codes the games read (not for games)
#pragma once

#include <SDL_keycode.h>

namespace platform {

// The virtual-key code of a key, 0 for a key the games never see.
int VirtualKey(SDL_Keycode key);

}  // namespace platform
