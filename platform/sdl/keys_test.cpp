// keys_test.cpp -- the key table, without a display
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include "platform/wintypes.h"

namespace {

// Each row goes through VirtualKey twice, first with NumLock off and then with it on. SDLK_KP_8,
// for example, must give VK_UP and then VK_NUMPAD0 + 8.
TEST(Keys, KeypadSteersWithNumLockOffAndTypesDigitsWithItOn) {
  struct Case {
    SDL_Keycode key;
    int numLockOff, numLockOn;
  };
  // Keypad Enter is the one keypad row whose two columns agree. The closing 0 row stands for a key
  // the games never see, which TranslateKey drops without posting a message.
  const Case cases[] = {
      {SDLK_KP_8, VK_UP, VK_NUMPAD0 + 8},     {SDLK_KP_2, VK_DOWN, VK_NUMPAD0 + 2},
      {SDLK_KP_4, VK_LEFT, VK_NUMPAD0 + 4},   {SDLK_KP_6, VK_RIGHT, VK_NUMPAD0 + 6},
      {SDLK_KP_7, VK_HOME, VK_NUMPAD0 + 7},   {SDLK_KP_1, VK_END, VK_NUMPAD0 + 1},
      {SDLK_KP_9, VK_PRIOR, VK_NUMPAD0 + 9},  {SDLK_KP_3, VK_NEXT, VK_NUMPAD0 + 3},
      {SDLK_KP_0, VK_INSERT, VK_NUMPAD0},     {SDLK_KP_PERIOD, VK_DELETE, VK_DECIMAL},
      {SDLK_KP_5, VK_CLEAR, VK_NUMPAD0 + 5},  {SDLK_KP_ENTER, VK_RETURN, VK_RETURN},
      // Keys outside the keypad do not depend on NumLock.
      {SDLK_UP, VK_UP, VK_UP},                {SDLK_HOME, VK_HOME, VK_HOME},
      {SDLK_8, '8', '8'},                     {SDLK_q, 'Q', 'Q'},
      {SDLK_F12, VK_F12, VK_F12},             {SDLK_DELETE, VK_DELETE, VK_DELETE},
      {SDLK_CAPSLOCK, 0, 0},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every bad row by its key
    // code.
    EXPECT_EQ(platform::VirtualKey(c.key, false), c.numLockOff) << "key " << c.key;
    EXPECT_EQ(platform::VirtualKey(c.key, true), c.numLockOn) << "key " << c.key;
  }
}

}  // namespace
