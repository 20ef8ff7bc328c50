// kelvo2004_soak.cpp -- Kelvo2004's game for many frames of random keys under a hand clock,
// with every invariant of the field, the player, the balls and the counters checked after
// each frame.
//   kelvo2004_soak [TICKS [SEED]]   (default 1000000 frames, seed 1)
// The game is built as the program builds it (its window, for the textures' context, and
// its pictures from the current directory); the keys go through its window procedure, and
// a tick is one TGama::Frame after 5..20 ms of the clock. The context is released after
// the set-up, so a frame's drawing calls reach no renderer and cost next to nothing.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gameclasses.h"
#include "gamer.h"
#include "kelvo2004.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "soak.h"

namespace {

using namespace kelvo2004;

// Frames in which nothing moves (no player step, no ball, no change of state) after which
// the game counts as stuck: a minute of game time under random keys. A random walk over
// wide captured land may go far longer without a capture or a loss; that is reported.
constexpr std::uint64_t kStuckTicks = 5000;
// Bounds the random frame length in main and, in CheckState, how far a pause may run past its
// delay.
constexpr std::int32_t kLongestFrameMs = 20;

// Reads Game, Player, Enemies and Pole without null checks, so it may only be called once WinMain
// has built the game.
std::string Describe() {
  std::string s = "level " + std::to_string(Game->Level) + ", lives " + std::to_string(Game->Lives) +
                  ", state " + std::to_string(Game->State) + ", captured " +
                  std::to_string(Game->Captured) + " of " + std::to_string(Game->Target) +
                  ", score " + std::to_string(Game->Score) + "; player at (" +
                  std::to_string(Player->X) + ", " + std::to_string(Player->Y) + ") dir " +
                  std::to_string(Player->Dir) + (Player->Cutting ? " cutting" : "") + "\n";
  for (const TBall* b : Enemies->Balls) {
    s += "  ball at (" + std::to_string(b->X) + ", " + std::to_string(b->Y) + ") dir (" +
         std::to_string(b->Dir.x) + ", " + std::to_string(b->Dir.y) + ")\n";
  }
  // Rows run from the highest y down, so y = 0 is printed last and the map stands upright, with
  // the player's start cell in the bottom line.
  for (std::int32_t y = Pole->H - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < Pole->W; ++x) {
      const std::uint8_t c = Pole->Cells[x][y];
      // The player's mark hides the cell below it, and a code that is neither land, sea nor trail
      // shows as '?'.
      s += x == static_cast<std::int32_t>(Player->X) && y == static_cast<std::int32_t>(Player->Y) ? '@'
           : c == CellLand  ? '#'
           : c == CellSea   ? '.'
           : c == CellTrail ? 'o'
                            : '?';
    }
    s += '\n';
  }
  return s;
}

// One scan's totals. The flags start true and are only ever and-ed, so a single bad cell leaves
// its flag false for the whole scan.
struct FieldCounts {
  std::int32_t land = 0, landCounted = 0, sea = 0, trail = 0;
  bool codesValid = true, borderLand = true, outsideUntouched = true;
};

// Scans 71 x 41 cells, one column and one row more than the 70 x 40 field. The extra cells must
// hold 0, which shows a write just past the edge.
FieldCounts CountField() {
  FieldCounts c;
  for (std::int32_t x = 0; x <= 70; ++x) {
    for (std::int32_t y = 0; y <= 40; ++y) {
      const std::uint8_t code = Pole->Cells[x][y];
      if (x >= Pole->W || y >= Pole->H) {
        c.outsideUntouched = c.outsideUntouched && code == 0;
        continue;
      }
      if (x == 0 || y == 0 || x == Pole->W - 1 || y == Pole->H - 1) {
        c.borderLand = c.borderLand && code == CellLand;
      }
      switch (code) {
        case CellLand:
          ++c.land;
          // Adds the comparison as 0 or 1: with W = 70, land in columns 0 to 68 counts and land in
          // column 69 does not.
          c.landCounted += x <= Pole->W - 2;  // the last column is never counted
          break;
        case CellSea: ++c.sea; break;
        case CellTrail: ++c.trail; break;
        // An unknown code goes into no counter, so the sum compared with W * H in CheckState comes
        // out short as well.
        default: c.codesValid = false; break;
      }
    }
  }
  return c;
}

// The counters of the game in progress as the soak expects them.
struct Flow {
  // The soak's own model, moved on by the events main observes and compared with the game's
  // counters. A new game resets it as a whole.
  std::int32_t won = 0, lost = 0;
  std::int32_t balls = 1;
};

// Expects `flow` to include this frame's events already. Called before main updates it, the level,
// lives and ball checks would be one behind on each event.
void CheckState(soak::Checker& check, const FieldCounts& c, const Flow& flow) {
  const TGama& g = *Game;
  check(Pole->W == 70 && Pole->H == 40, "the field is 70 x 40");
  check(c.codesValid, "every cell is sea, land or trail between frames");
  check(c.borderLand, "the border is land");
  check(c.outsideUntouched, "nothing is written beyond the field");
  check(c.land + c.sea + c.trail == Pole->W * Pole->H, "the counts add up to the field");
  check(g.State == StatePlay || g.State == StateLost || g.State == StateWon, "the state is a known one");
  check(g.Captured >= 0 && g.Captured <= c.landCounted, "the captured count never exceeds the land");
  // In StateWon the level number has already risen, so the target is compared only in the other
  // states. Level 1 needs 28 * 90 = 2520 cells, level 2 needs 28 * 87 = 2436.
  if (g.State != StateWon) {
    check(g.Level == 1 + flow.won, "the level counts the levels won");
    check(g.Target == 28 * (93 - 3 * g.Level), "the target is 90 % less 3 % a level of 2800 cells");
  } else {
    check(g.Level == 1 + flow.won, "a won level counts at once");
  }
  // The third loss starts a new game, which sets flow.lost back to 0, so the expected value runs
  // 2, 1, 0 and then 2 again.
  check(g.Lives == 2 - flow.lost && g.Lives >= 0, "spare lives = 2 - lives lost, never below 0");
  check(g.Score >= 0, "the score is not negative");
  if (g.State != StatePlay) {
    // The game looks at the clock once a frame, so a pause can overrun its delay by up to one
    // longest frame. The subtraction is unsigned and survives a wrap of the tick counter.
    check(GetTickCount() - g.StateTime <= static_cast<std::uint32_t>(g.Delay + kLongestFrameMs),
          "a pause ends after its delay");
  }
  const TGamer& p = *Player;
  // The coordinates are floats but must hold whole numbers, since they are cast to cell indices
  // below.
  check(std::isfinite(p.X) && std::isfinite(p.Y) && p.X == std::floor(p.X) && p.Y == std::floor(p.Y) &&
            p.X >= 0 && p.X < Pole->W && p.Y >= 0 && p.Y < Pole->H,
        "the player stands on a cell of the field");
  const std::uint8_t under = Pole->Cells[static_cast<std::int32_t>(p.X)][static_cast<std::int32_t>(p.Y)];
  check(p.Cutting ? under == CellTrail : under == CellLand, "cutting on its trail, walking on land");
  check(c.trail == 0 || p.Cutting, "a trail only while cutting");
  check(!p.Cutting || (p.Dir >= DirDown && p.Dir <= DirRight), "a cut has a direction");
  check(static_cast<std::int32_t>(Enemies->Balls.size()) == flow.balls,
        "one ball a level and one a Space, at most 16");
  bool balls = true;
  for (const TBall* b : Enemies->Balls) {
    const float length = std::hypot(b->Dir.x, b->Dir.y);
    // A ball may lie exactly on W or H, unlike the player, who must stay below them. The length
    // gets a tolerance because turning the direction in float arithmetic rounds it.
    balls = balls && std::isfinite(b->X) && std::isfinite(b->Y) && std::isfinite(b->NextX) &&
            std::isfinite(b->NextY) && b->X >= 0 && b->X <= Pole->W && b->Y >= 0 && b->Y <= Pole->H &&
            std::abs(length - 5.0f) < 0.01f && b->Radius == 1.5f && b->Speed == 0.04f &&
            b->LastContact < kMaxContacts;
  }
  check(balls, "every ball is a number on the field, its direction of length 5");
}

}  // namespace

// Sets up clock, message sink and directory before WinMain builds the game, then repeats one cycle
// per tick: send keys, advance the clock, snapshot, run Frame, work out what happened, check. A
// failed set-up returns 2.
int main(int argc, char** argv) {
  const soak::Options options = soak::ParseOptions(argc, argv, 1000000);
  soak::Checker check(Describe);
  // Installed before the game is built, so that its first time stamps and the later frames use the
  // same clock. The clock moves only through AdvanceMs in the loop.
  platform::ManualClock clock;
  clock.counter = 5'000'000'000;
  clock.ticks = 100'000;
  platform::SetTimeSource(&clock);
  // Sends the game's messages to standard error, where an unattended run can show them without
  // anyone to press a button.
  platform::SetMessageBoxSink([](const std::string& text, const std::string& caption, UINT) {
    std::fprintf(stderr, "soak: %s: %s\n", caption.c_str(), text.c_str());
  });
  if (chdir(KELVO2004_PICTURE_DIR) != 0) {
    std::fprintf(stderr, "soak: cannot enter %s\n", KELVO2004_PICTURE_DIR);
    return 2;
  }
  Done = true;  // WinMain builds the window and the game, and the soak runs the frames
  WinMain(GetModuleHandleA(nullptr), nullptr, "/fullscreen", SW_SHOW);
  Done = false;
  if (!hWnd || !Game) {
    std::fprintf(stderr, "soak: no game window (is there a display?)\n");
    return 2;
  }
  wglMakeCurrent(nullptr, nullptr);
  // Kept for the end of main, where the context is made current again before the window goes.
  const HDC dc = hDC;
  hDC = nullptr;  // nothing to present
  // The game, the keys and the frame lengths all draw on options.seed, so the same seed and tick
  // count repeat a run. The frame lengths use an altered seed to keep their sequence apart from
  // the keys.
  GameRandom().Seed(options.seed);

  // Arrows most of the time, sometimes nothing, rarely Space (one more ball).
  soak::HeldInput keys(options.seed, 40, 60);
  platform::RandomSource frameLength(options.seed ^ 0x9E3779B9u);
  // keys.Next() indexes this table, so its size must match the 40 given to HeldInput. Of the 40
  // entries 36 are arrows, three are no key (0) and one is Space.
  WPARAM commands[40];
  for (int i = 0; i < 36; ++i) commands[i] = VK_LEFT + i % 4;  // left, up, right, down
  commands[36] = commands[37] = commands[38] = 0;
  commands[39] = VK_SPACE;
  std::uint64_t games = 1, won = 0, lost = 0, captures = 0, quiet = 0, longestQuiet = 0;
  std::uint64_t still = 0, longestStill = 0;
  std::int32_t highestLevel = 1, mostBalls = 1;
  Flow flow;
  // The first frame needs a count to compare with; later frames take over the one from the frame
  // before.
  FieldCounts counts = CountField();
  WPARAM held = 0;
  std::uint32_t heldMs = 0, repeatMs = 0;
  const auto start = soak::SteadyClock::now();
  for (std::uint64_t tick = 1; tick <= options.ticks; ++tick) {
    check.SetTick(tick);
    // The keyboard: a press, and while it is held auto-repeat after 500 ms every 33 ms.
    const WPARAM key = commands[keys.Next()];
    // Compares keys, not table indices: going from entry 0 to entry 4 is still Left, so the hold
    // simply continues without a release.
    if (key != held) {
      if (held != 0) WndProc(hWnd, WM_KEYUP, held, 0);
      held = key;
      heldMs = repeatMs = 0;
      if (key != 0) {
        WndProc(hWnd, WM_KEYDOWN, key, 0);
        // The model gains its ball at the press, ahead of the frame whose checks compare it. Space
        // is left out of the auto-repeat below, so one press stands for one ball.
        if (key == VK_SPACE && flow.balls < kMaxBalls) ++flow.balls;
      }
    } else if (key != 0 && key != VK_SPACE && heldMs >= 500 && repeatMs >= 33) {
      // Bit 30 of the last argument tells the window procedure that the key was already down. Both
      // timers start at the press, and repeats fall on frame boundaries: with 20 ms frames they
      // come every 40 ms.
      WndProc(hWnd, WM_KEYDOWN, key, 0x40000000);
      repeatMs = 0;
    }
    // Random(16) adds 0 to 15, giving 5 to 20 ms.
    const auto ms = static_cast<std::uint32_t>(5 + frameLength.Random(kLongestFrameMs - 4));
    clock.AdvanceMs(ms);
    heldMs += ms;
    repeatMs += ms;

    // Everything down to cellsBefore is taken before Frame(), since the events below are
    // recognised only by comparing the two sides of it.
    const FieldCounts before = counts;
    const std::uint8_t stateBefore = Game->State;
    const std::int32_t scoreBefore = Game->Score, capturedBefore = Game->Captured;
    const std::int32_t livesBefore = Game->Lives, levelBefore = Game->Level;
    // Packs the position into one number: (35, 2) gives 2035. X stays below 1000, so two cells
    // never share a value.
    const float playerBefore = Player->X + 1000 * Player->Y;
    float ballsBefore = 0;
    for (const TBall* b : Enemies->Balls) ballsBefore += b->X + 1000 * b->Y;
    std::uint8_t cellsBefore[71][41];
    std::memcpy(cellsBefore, Pole->Cells, sizeof cellsBefore);
    const bool percentReached = Game->State == StatePlay && Game->Percent() >= 100;
    Game->Frame();
    counts = CountField();
    const bool newGame = Game->Lives > livesBefore;
    // A loss counts when its pause ends and play resumes, not when StateLost begins. The loss of
    // the last life sets newGame as well.
    const bool lifeLost = stateBefore == StateLost && Game->State == StatePlay;
    const bool levelStarted = stateBefore == StateWon && Game->State == StatePlay;
    const bool levelWon = stateBefore == StatePlay && Game->State == StateWon;
    // A fresh field can also hold more land than the old one did, so restarts are excluded.
    const bool captured = counts.land > before.land && !levelStarted && !newGame;
    // Must be tested first: a new game is also a lost life, and the last branch would count it in
    // flow.lost and compare the old field's land with the new one.
    if (newGame) {
      check(lifeLost && livesBefore == 0, "a new game comes only after the last life");
      check(Game->Level == 1 && Game->Score == 0 && Game->Captured == 0, "a new game starts at level 1");
      ++games;
      flow = Flow{};
    } else if (levelStarted) {
      // Only the border is land: 2 * (70 + 40) - 4 = 216, as the corners would otherwise count
      // twice.
      check(Game->Captured == 0 && counts.land == 2 * (Pole->W + Pole->H) - 4,
            "a new level starts on a fresh field");
      if (flow.balls < kMaxBalls) ++flow.balls;
    } else {
      bool landKept = true;
      for (std::int32_t x = 0; x < Pole->W; ++x) {
        for (std::int32_t y = 0; y < Pole->H; ++y) {
          // Holds when the cell was not land before or is land now, so sea and trail may change
          // freely.
          landKept = landKept && (cellsBefore[x][y] != CellLand || Pole->Cells[x][y] == CellLand);
        }
      }
      check(landKept, "land never turns back into sea within a level");
      if (lifeLost) {
        ++flow.lost;
        check(counts.trail == 0 && counts.land == before.land, "a lost life takes the trail, not the land");
        check(!Player->Cutting && Player->X == 35 && Player->Y == 0, "a lost life starts at the bottom middle");
      }
      if (captured) {
        check(Game->Captured == counts.landCounted, "after a capture the count is the field's");
        // A ball in open sea keeps its sea open.
        bool ballsFree = true;
        for (const TBall* b : Enemies->Balls) {
          // Rounds to the nearest cell, so 10.6 tests column 11. A ball at X = 70 rounds to a
          // column outside the field, hence the range test before the arrays are read.
          const auto x = static_cast<std::int32_t>(std::nearbyint(b->X));
          const auto y = static_cast<std::int32_t>(std::nearbyint(b->Y));
          if (x >= 0 && x < Pole->W && y >= 0 && y < Pole->H && cellsBefore[x][y] == CellSea) {
            ballsFree = ballsFree && Pole->Cells[x][y] == CellSea;
          }
        }
        check(ballsFree, "no sea is captured under a ball");
      } else {
        check(Game->Captured == capturedBefore, "no capture, no change of the count");
      }
      // A capture or a lost life removes the trail, and that drop must count as 0 rather than as a
      // negative score.
      const std::int32_t newTrail = counts.trail > before.trail ? counts.trail - before.trail : 0;
      check(newTrail <= 1, "at most one trail cell a frame");
      // A capture pays the whole count, not the gain: going from 400 to 650 cells adds 650.
      check(Game->Score - scoreBefore ==
                newTrail + (captured ? Game->Captured : 0) + (levelWon ? 100 : 0),
            "the score grows by one a trail cell, the land at a capture, 100 a level");
    }
    if (levelWon) {
      check(Game->Percent() >= 100 && Game->Level == levelBefore + 1, "a level is won at 100 %");
      // Raised before CheckState, which expects the level to be 1 + flow.won already in the frame
      // that wins.
      ++flow.won;
      ++won;
    }
    // Uses the value from before the frame, which leaves the game one frame to notice a target
    // reached by the last capture.
    if (percentReached) {
      check(Game->State != StatePlay, "a level at its target ends in the next frame");
    }
    CheckState(check, counts, flow);
    lost += lifeLost;
    captures += captured;
    if (Game->Level > highestLevel) highestLevel = Game->Level;
    if (flow.balls > mostBalls) mostBalls = flow.balls;
    float ballsAfter = 0;
    for (const TBall* b : Enemies->Balls) ballsAfter += b->X + 1000 * b->Y;
    const bool moved = Player->X + 1000 * Player->Y != playerBefore || ballsAfter != ballsBefore ||
                       Game->State != stateBefore || counts.trail != before.trail;
    if (moved) {
      still = 0;
    } else if (++still > kStuckTicks) {
      check.Fail("nothing has moved for " + std::to_string(kStuckTicks) + " frames: the game is stuck");
    }
    // Frames since the last capture, loss or win. Unlike `still` it has no limit and only feeds
    // the report.
    quiet = lifeLost || captured || levelWon ? 0 : quiet + 1;
    if (quiet > longestQuiet) longestQuiet = quiet;
    if (still > longestStill) longestStill = still;
  }
  const double seconds = soak::SecondsSince(start);
  soak::Report("Kelvo2004", options, check, seconds,
               std::to_string(games) + " games, " + std::to_string(won) + " levels won (highest " +
                   std::to_string(highestLevel) + "), " + std::to_string(lost) + " lives lost, " +
                   std::to_string(captures) + " captures, up to " + std::to_string(mostBalls) +
                   " balls, " + std::to_string(clock.ticks / 1000) + " s of game time, longest stretch without a capture or a loss " +
                   std::to_string(longestQuiet) + " frames, longest still " +
                   std::to_string(longestStill) + " frames");
  // Puts the device context and the rendering context back before the window is destroyed, so that
  // its clean-up finds them as the game left them.
  hDC = dc;
  wglMakeCurrent(hDC, hRC);
  DestroyWindow(hWnd);
  // `clock` is local to main, so the platform must drop its pointer before main returns.
  platform::SetTimeSource(nullptr);
  return 0;
}
