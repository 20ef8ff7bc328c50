// player.h -- the player thread's turns, as the hand-back gives them (not for games)
#pragma once

namespace platform::web {

// True while the player thread runs its turn.
bool InPlayer();
// Milliseconds until the player's Sleep is over (infinity when no player runs).
double UntilPlayer();
// The player's turn, when its Sleep is over: it runs up to its next Sleep.
void RunPlayerIfDue();
// Called by the player's own Sleep: its turn ends, the next comes after `milliseconds`.
void EndPlayerTurn(double milliseconds);

}  // namespace platform::web
