// icons.h -- the games' desktop icons, drawn from shapes at any size
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trilogy::icons {

// An RGBA picture, top row first.
struct Picture {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// The names of the icons this tool draws: one per game.
const std::vector<std::string>& IconNames();

// Draws icon `name` at `size` x `size` pixels; false for an unknown name. The same name
// and size always give the same bytes.
bool DrawIcon(const std::string& name, int size, Picture& out);

}  // namespace trilogy::icons
