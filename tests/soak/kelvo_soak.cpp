// kelvo_soak.cpp -- Kelvo's rules for many ticks of random keys, with every invariant of the
// field, the edge codes, the cutter, the rhombs and the counters checked after each tick.
//   kelvo_soak [TICKS [SEED]]   (default 1000000 timer ticks, seed 1)
// The keys go through the window procedure as the window would send them; a timer tick
// is what WM_TIMER runs (rhombs, cutter, the bonus tick), without the drawing.
#include <cmath>
#include <cstring>
#include <string>

#include "classic/_objects.h"
#include "classic/_ogl.h"
#include "classic/_other.h"
#include "classic/globvars.h"
#include "classic/kelvo.h"
#include "platform/clock.h"
#include "soak.h"

namespace {

using namespace kelvo;

// Ticks without a life lost, land captured or a level won after which the game counts as
// stuck: a life lasts 1800 ticks plus the TIME bonuses, far below this.
constexpr std::uint64_t kStuckTicks = 50000;

std::string Describe() {
  std::string s = "level " + std::to_string(Level) + ", lives " + std::to_string(Cutter->Lives) +
                  ", percent " + std::to_string(Percent) + ", score " + std::to_string(Score) +
                  ", cutter at (" + std::to_string(Cutter->X) + ", " + std::to_string(Cutter->Y) +
                  ") step (" + std::to_string(Cutter->DX) + ", " + std::to_string(Cutter->DY) +
                  "), time " + std::to_string(Cutter->Time) + "\n";
  for (std::int32_t i = 0; i < 5; ++i) {
    if (const TRomb* r = Rombes ? Rombes->InPlay(i) : nullptr) {
      s += "  rhomb " + std::to_string(i) + " cell (" + std::to_string(r->CellX) + ", " +
           std::to_string(r->CellY) + ") step (" + std::to_string(r->DX) + ", " +
           std::to_string(r->DY) + ") speed " + std::to_string(r->Speed) + "\n";
    }
  }
  for (std::int32_t y = 1; y <= FieldRows; ++y) {
    for (std::int32_t x = 1; x <= FieldCols; ++x) {
      const std::int32_t c = Field[x][y];
      s += x == Cutter->CellX && y == Cutter->CellY ? '@'
           : c == Land                              ? '#'
           : c == Sea                               ? '.'
           : c == Trail                             ? 'o'
           : c == TrailHead                         ? 'O'
           : c == Burning                           ? '*'
           : c > 10 && c < 30                       ? ','
                                                    : '?';
    }
    s += '\n';
  }
  return s;
}

bool LandAt(std::int32_t x, std::int32_t y) {
  return x < 1 || x > FieldCols || y < 1 || y > FieldRows || Field[x][y] == Land;
}

// The edge code a sea cell must carry for the land around it, worked out from the rule:
// first the sides (second digit as on a keypad: 4 left, 8 up, 6 right, 2 down, corners
// where two meet), then, with no side, the corners in the order 7, 9, 3, 1.
std::int32_t ExpectedEdge(std::int32_t x, std::int32_t y) {
  const bool l = LandAt(x - 1, y), u = LandAt(x, y - 1), r = LandAt(x + 1, y), d = LandAt(x, y + 1);
  if (l) return u ? 17 : d ? 11 : 14;
  if (u) return r ? 19 : 18;
  if (r) return d ? 13 : 16;
  if (d) return 12;
  if (LandAt(x - 1, y - 1)) return 27;
  if (LandAt(x + 1, y - 1)) return 29;
  if (LandAt(x + 1, y + 1)) return 23;
  if (LandAt(x - 1, y + 1)) return 21;
  return Sea;
}

// Land cells that a capture turned into sea because a rhomb stood on them (its cell seeds
// the flood whatever it holds, rim cells too); cleared with every fresh field.
bool Opened[FieldCols + 1][FieldRows + 1];

struct FieldCounts {
  std::int32_t land = 0, interiorLand = 0, sea = 0, trail = 0, heads = 0, burning = 0;
  bool codesValid = true, rimLand = true, edgesValid = true;
};

FieldCounts CountField() {
  FieldCounts c;
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      const std::int32_t code = Field[x][y];
      const bool rim = x == 1 || y == 1 || x == FieldCols || y == FieldRows;
      if (rim) c.rimLand = c.rimLand && (code == Land || Opened[x][y]);
      switch (code) {
        case Land:
          ++c.land;
          c.interiorLand += !rim;
          break;
        case Trail: ++c.trail; break;
        case TrailHead: ++c.heads; break;
        case Burning: ++c.burning; break;
        case Sea: case 11: case 12: case 13: case 14: case 16: case 17: case 18: case 19:
        case 21: case 23: case 27: case 29:
          ++c.sea;
          // Trail and fire are not land: the codes around them stay those of the land.
          // The rim is never given edge codes.
          c.edgesValid = c.edgesValid && (rim || code == ExpectedEdge(x, y));
          break;
        default: c.codesValid = false; break;
      }
    }
  }
  return c;
}

// What the soak knows of the game in progress.
struct Flow {
  std::int32_t levelsWon = 0;
  std::int32_t lastScore = 0;
  bool percentFell = false;  // in the last tick
};

void CheckState(soak::Checker& check, const FieldCounts& c, const Flow& flow) {
  check(c.codesValid, "every cell holds land, sea, trail, head, fire or an edge code");
  check(c.rimLand, "the rim is land, but where a rhomb stood at a capture");
  check(c.edgesValid, "every sea cell carries the edge code of the land around it");
  check(c.land + c.sea + c.trail + c.heads + c.burning == FieldCols * FieldRows,
        "the counts add up to the field");
  check(c.heads <= 1, "at most one trail head");
  check(c.trail + c.heads + c.burning == 0 || CapturePending, "a trail only while a capture is due");
  check(TargetCells == 3049, "the target is the interior over 1.1");
  check(Percent >= 0 && Percent <= c.interiorLand * 100 / TargetCells,
        "the percentage never exceeds the interior land");
  check(LevelDone == (Percent >= 100), "the level is done exactly at 100 %");
  check(Level == 1 + flow.levelsWon, "the level counts the levels won");
  check(Score >= flow.lastScore || flow.percentFell,
        "the score goes down only at a capture that opened more land than it took");
  check(RombCount == (Level < 5 ? Level + 1 : 5), "the rhomb slots follow the level");
  const Tresac& t = *Cutter;
  check(t.Lives > 0 || StopTicks, "the last life lost stops the ticks");
  check(std::isfinite(t.X) && std::isfinite(t.Y) && t.X >= 1 && t.X <= FieldCols && t.Y >= 1 &&
            t.Y <= FieldRows,
        "the cutter is on the field");
  check(t.CellX == std::nearbyint(t.X) && t.CellY == std::nearbyint(t.Y), "the cutter's cell is its nearest, halves to even");
  check(std::abs(t.DX) <= 1 && std::abs(t.DY) <= 1 && (t.DX == 0 || t.DY == 0),
        "the cutter moves along one axis or stands");
  check(std::isfinite(t.Speed) && t.Speed > 0 && t.Speed < 1, "the cutter's speed is below a cell a tick");
  check(StopTicks || t.Time > 0, "time is left while a life lasts");
  check(BonusCountdown > 0 && BonusCountdown <= 600, "the next bonus is due within 600 ticks");
  check(BonusKind >= 0 && BonusKind <= 8, "the bonus kind is 0..8");
  check(Rombes->Rombs[4] == nullptr, "the fifth rhomb slot stays empty");
  bool rombs = true;
  for (std::int32_t i = 0; i < 4; ++i) {
    const TRomb* r = Rombes->Rombs[i].get();
    rombs = rombs && r && std::isfinite(r->X) && std::isfinite(r->Y) && std::abs(r->DX) == 1 &&
            std::abs(r->DY) == 1 &&
            std::abs(r->Speed - (SlowBonusOn && i < RombCount ? 0.01f : 0.02f)) < 1e-6f &&
            r->CellX >= 0 && r->CellX <= FieldCols + 1 && r->CellY >= 0 && r->CellY <= FieldRows + 1;
  }
  check(rombs, "every rhomb is a number at most a cell off the field, diagonal, at its speed");
}

}  // namespace

int main(int argc, char** argv) {
  const soak::Options options = soak::ParseOptions(argc, argv, 1000000);
  soak::Checker check(Describe);
  platform::ManualClock clock;
  platform::SetTimeSource(&clock);
  // Arrows most of the time, now and then nothing, Space (pause) or Enter.
  soak::HeldInput keys(options.seed, 12, 40);
  const WPARAM commands[12] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
                               VK_UP,   VK_DOWN,  0,     0,       VK_SPACE, VK_RETURN};

  std::uint64_t games = 0, won = 0, lost = 0, captures = 0, quiet = 0, longestQuiet = 0;
  std::int32_t highestLevel = 1;
  Flow flow;
  bool timerRunning = false;
  // As the program's WM_CREATE and first WM_SIZE do it, with a seed of the soak's own.
  auto newGame = [&] {
    delete Rombes;
    delete Cutter;
    ResetGlobals();
    std::memset(Opened, 0, sizeof Opened);
    Rand.Seed(options.seed * 7919u + static_cast<std::uint32_t>(games));
    Cutter = new Tresac;
    NewLevel();
    Rombes = new TRombes;
    WinWidth = 792;
    WinHeight = 542;
    ComputeLayout();
    timerRunning = true;
    flow = Flow{};
    ++games;
    // Random keys never take 91 % of the sea, so every other game goes on to a later
    // level the way Enter does after a won one: the islands, rhomb counts and speeds of
    // levels 2..8 get played too.
    if (games % 2 == 0) {
      for (std::int32_t k = 1 + static_cast<std::int32_t>(games / 2 % 7); k > 0; --k) {
        NewLevel();
        ++flow.levelsWon;
      }
      if (Level > highestLevel) highestLevel = Level;
    }
  };
  newGame();
  FieldCounts counts = CountField();
  WPARAM held = 0;
  std::uint64_t tick = 0, stopped = 0;
  const auto start = soak::SteadyClock::now();
  while (tick < options.ticks) {
    // The keys of this 50 ms: a held arrow repeats, Space and Enter are pressed once.
    const WPARAM key = commands[keys.Next()];
    if (key != held) {
      if (held != 0) WndProc(nullptr, WM_KEYUP, held, 0);
      held = key;
      if (key != 0) {
        const bool wasDone = LevelDone;
        WndProc(nullptr, WM_KEYDOWN, key, 0);
        if (key == VK_SPACE && !GameOver) timerRunning = !Paused;
        if (key == VK_RETURN && wasDone) {
          std::memset(Opened, 0, sizeof Opened);
          ++flow.levelsWon;
          timerRunning = true;
          if (Level > highestLevel) highestLevel = Level;
        }
        counts = CountField();
      }
    } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
      WndProc(nullptr, WM_KEYDOWN, key, 0x40000000);  // auto-repeat
    }
    clock.AdvanceMs(TickMs);
    if (!timerRunning) {
      // A player at a game over starts the program again after a while.
      if (GameOver && ++stopped > 40) {
        newGame();
        counts = CountField();
        stopped = 0;
      }
      continue;
    }
    ++tick;
    check.SetTick(tick);
    const std::uint8_t livesBefore = Cutter->Lives;
    const bool doneBefore = LevelDone, pendingBefore = CapturePending;
    const std::int32_t percentBefore = Percent;
    std::int32_t fieldBefore[FieldCols + 1][FieldRows + 1];
    std::memcpy(fieldBefore, Field, sizeof Field);
    Rombes->Move();
    Cutter->Move();
    BonusTick();
    if (StopTicks) timerRunning = false;
    const bool lifeLost = Cutter->Lives < livesBefore;
    // A capture may take no land at all, or even open some under a rhomb.
    const bool landTaken = pendingBefore && !CapturePending;
    if (landTaken) {
      for (std::int32_t i = 0; i < RombCount && i < 5; ++i) {
        const TRomb* r = Rombes->InPlay(i);
        if (r && InField(r->CellX, r->CellY) && fieldBefore[r->CellX][r->CellY] == Land &&
            Field[r->CellX][r->CellY] != Land) {
          Opened[r->CellX][r->CellY] = true;
        }
      }
    }
    counts = CountField();
    bool landKept = true;
    for (std::int32_t x = 1; x <= FieldCols; ++x) {
      for (std::int32_t y = 1; y <= FieldRows; ++y) {
        landKept = landKept && (fieldBefore[x][y] != Land || Field[x][y] == Land || Opened[x][y]);
      }
    }
    check(landKept, "land turns back into sea only under a rhomb at a capture");
    check(Cutter->Lives + 2 >= livesBefore && Cutter->Lives <= livesBefore + 1,
          "a tick takes at most two lives and gives at most one");
    // The last life leaves the cutter where it was hit, and its step in the same tick may
    // lay one trail head again.
    if (lifeLost) {
      check(counts.trail + counts.heads <= (Cutter->Lives == 0 ? 1 : 0), "a lost life takes the whole trail");
    }
    if (landTaken) {
      check(Percent == counts.interiorLand * 100 / TargetCells, "after a capture the percentage is the field's");
      check(counts.trail + counts.heads + counts.burning == 0, "a capture leaves no trail and no fire");
      bool rhombsFree = true;
      for (std::int32_t i = 0; i < RombCount && i < 5; ++i) {
        const TRomb* r = Rombes->InPlay(i);
        if (r && InField(r->CellX, r->CellY) && fieldBefore[r->CellX][r->CellY] != Land) {
          rhombsFree = rhombsFree && Field[r->CellX][r->CellY] != Land;
        }
      }
      check(rhombsFree, "no land is captured under a rhomb");
    }
    if (LevelDone && !doneBefore) ++won;
    flow.percentFell = landTaken && Percent < percentBefore;
    CheckState(check, counts, flow);
    flow.lastScore = Score;
    lost += lifeLost;
    captures += landTaken;
    if (lifeLost || landTaken || LevelDone) {
      quiet = 0;
    } else if (++quiet > kStuckTicks) {
      check.Fail("no life lost, no land captured and no level won for " + std::to_string(kStuckTicks) +
                 " ticks: the game is stuck");
    }
    if (quiet > longestQuiet) longestQuiet = quiet;
  }
  const double seconds = soak::SecondsSince(start);
  soak::Report("Kelvo", options, check, seconds,
               std::to_string(games) + " games, " + std::to_string(won) + " levels won (highest " +
                   std::to_string(highestLevel) + "), " + std::to_string(lost) + " lives lost, " +
                   std::to_string(captures) + " captures, longest quiet stretch " +
                   std::to_string(longestQuiet) + " ticks");
  delete Rombes;
  delete Cutter;
  platform::SetTimeSource(nullptr);
  return 0;
}
