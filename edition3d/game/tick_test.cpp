// tick_test.cpp -- the game tick and area capture, as small fields drawn as text
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"

namespace prismat {
namespace {

// '#' wall, '.' open, '*' trail laid by the player (id 1). The patch is drawn with its
// top-left cell at (left, top); every cell outside it is wall.
struct Patch {
  std::int32_t left = 0, top = 0;
  std::vector<std::string> rows;
};

// Serves both as a starting object and as an expected one. In the expected role kind is not
// compared, just position and direction.
struct Obj {
  std::int32_t x, y, dx, dy;
  std::uint8_t kind = EnemyKind;
};
constexpr std::uint8_t P = PlayerKind;

// Starts from solid wall, so whatever the patch does not cover is already captured ground. The
// patch must fit inside the field, because the index is computed without a range check.
void Draw(GameState& g, const Patch& patch) {
  g.Cells.fill(WallCell);
  for (std::size_t r = 0; r < patch.rows.size(); ++r) {
    for (std::size_t c = 0; c < patch.rows[r].size(); ++c) {
      const std::int32_t x = patch.left + static_cast<std::int32_t>(c);
      const std::int32_t y = patch.top + static_cast<std::int32_t>(r);
      Cell cell = WallCell;
      switch (patch.rows[r][c]) {
        case '.': cell = OpenCell; break;
        // Owner 1 matches the id of the player, which these cases add as their first object.
        case '*': cell = TrailCell; cell.Owner = 1; break;
        default: break;
      }
      g.Cells[x + FieldWidth * y] = cell;
    }
  }
}

// Goes through ClassifyCell, so it sees cells as the game rules do. It covers just the patch area
// and does not show a trail's owner; any class other than wall, open or trail appears as '?' and
// cannot match an expected row.
std::vector<std::string> Read(const GameState& g, const Patch& patch) {
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < patch.rows.size(); ++r) {
    std::string row;
    for (std::size_t c = 0; c < patch.rows[r].size(); ++c) {
      switch (ClassifyCell(g, patch.left + static_cast<std::int32_t>(c),
                           patch.top + static_cast<std::int32_t>(r))) {
        case CellClass::Wall: row += '#'; break;
        case CellClass::Open: row += '.'; break;
        case CellClass::Trail: row += '*'; break;
        default: row += '?'; break;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Show(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += "\n  " + r;
  return s;
}

// One scenario. inputs and results run in parallel, so they need the same length; after and
// expected describe the state once the last tick is done.
struct TickCase {
  const char* name;
  Patch before;
  std::vector<Obj> objects;          // array order: the player, when there is one, first
  std::vector<std::int32_t> inputs;  // one tick each
  std::vector<std::int32_t> results;
  std::vector<std::string> after;
  std::vector<Obj> expected;  // positions and directions after the last tick
};

// Worked example, the straight wall: the enemy at (4, 1) moving (1, 1) looks at (5, 2), which is
// wall. Its neighbour (5, 1) blocks, so DX turns to -1; (4, 2) is open, so DY stays, and it moves
// in the same tick to (3, 2). At the outer corner, (4, 3) blocks but neither straight neighbour of
// (3, 2) does: x advances to 4, y is then stopped by the corner, and the next tick goes diagonally
// to (5, 3).
std::vector<TickCase> Cases() {
  // Since everything around a patch is wall, a capture here lifts the share far above the target
  // of 0.5, which is why each capturing case returns 1. When an enemy hits the trail in the
  // closing tick, the trail has already turned to wall by the time the loss is handled, so
  // reopening the trail finds nothing, the wall stays and the result is -1.
  return {
      {"enemy bounces off a straight wall on its right",
       {0, 0, {"######", "#....#", "#....#", "#....#", "######"}},
       {{4, 1, 1, 1}}, {-1}, {0},
       {"######", "#....#", "#....#", "#....#", "######"},
       {{3, 2, -1, 1}}},
      {"enemy in an inner corner reverses both axes",
       {0, 0, {"######", "#....#", "#....#", "#....#", "######"}},
       {{4, 3, 1, 1}}, {-1}, {0},
       {"######", "#....#", "#....#", "#....#", "######"},
       {{3, 2, -1, -1}}},
      {"enemy at an outer corner slides along x, then goes on diagonally",
       {0, 0, {"#######", "#.....#", "#.....#", "#...#.#", "#.....#", "#######"}},
       {{3, 2, 1, 1}}, {-1, -1}, {0, 0},
       {"#######", "#.....#", "#.....#", "#...#.#", "#.....#", "#######"},
       {{5, 3, 1, 1}}},
      {"enemy runs into the trail: a life is lost and the trail is open again",
       {0, 0, {"#######", "#.....#", "#.....#", "#.***.#", "#.....#", "#######"}},
       {{5, 3, 0, 1, P}, {3, 2, 1, 1}}, {-1}, {-1},
       {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
       {{5, 4, 0, 1, P}, {4, 1, 1, -1}}},
      {"enemy hits the trail in the tick the player closes it: wall, no capture",
       {0, 0, {"######", "#....#", "#.*..#", "#.*..#", "######"}},
       {{2, 1, 0, -1, P}, {3, 3, -1, -1}}, {-1}, {-1},
       {"######", "#.#..#", "#.#..#", "#.#..#", "######"},
       {{2, 0, 0, 0, P}, {4, 2, 1, -1}}},
      {"enemy entering the player's cell costs nothing",
       {0, 0, {"######", "#....#", "#*...#", "#....#", "######"}},
       {{2, 2, 1, 0, P}, {3, 3, -1, -1}}, {-1}, {0},
       {"######", "#....#", "#**..#", "#....#", "######"},
       {{3, 2, 1, 0, P}, {2, 2, -1, -1}}},
      {"player leaves the bottom border and keeps going up, laying trail",
       {32, 35, {"#######", "#.....#", "#.....#", "#.....#", "#######"}},
       {{35, 39, 0, 0, P}}, {1, -1, 0}, {0, 0, 0},
       {"#######", "#.....#", "#..*..#", "#..*..#", "#######"},
       {{35, 36, 0, -1, P}}},
      {"on wall the player moves one cell per press and never leaves the field",
       {32, 37, {"#######", "#######", "#######"}},
       {{35, 39, 0, 0, P}}, {4, -1, 3, 2, 4, 4}, {0, 0, 0, 0, 0, 0},
       {"#######", "#######", "#######"},
       {{37, 39, 0, 0, P}}},
      {"pressing right at x = 69 cancels the step",
       {64, 18, {"######", "######", "######"}},
       {{69, 19, 0, 0, P}}, {4}, {0},
       {"######", "######", "######"},
       {{69, 19, 0, 0, P}}},
      {"reversing in the open runs into the trail",
       {0, 0, {"#####", "#...#", "#...#", "#.*.#", "#####"}},
       {{2, 2, 0, -1, P}}, {2}, {-1},
       {"#####", "#...#", "#...#", "#...#", "#####"},
       {{2, 3, 0, 1, P}}},
      {"space stops the player in the open; standing on the trail is safe",
       {0, 0, {"#####", "#...#", "#...#", "#.*.#", "#####"}},
       {{2, 2, 0, -1, P}}, {5, -1}, {0, 0},
       {"#####", "#...#", "#.*.#", "#.*.#", "#####"},
       {{2, 2, 0, 0, P}}},
      {"closing the trail captures only the side without enemies",
       {0, 0, {"#######", "#.....#", "#..*..#", "#..*..#", "#######"}},
       {{3, 1, 0, -1, P}, {5, 2, 1, 1}, {4, 1, 1, 1}}, {-1}, {1},
       {"#######", "####..#", "####..#", "####..#", "#######"},
       {{3, 0, 0, 0, P}, {4, 3, -1, 1}, {5, 2, 1, 1}}},
      {"regions touching at a corner are two: the enemy keeps the lower one",
       {0, 0, {"######", "#..#.#", "#..###", "###..#", "###..#", "######"}},
       {{4, 1, 0, -1, P}, {3, 3, 1, 1}}, {-1}, {1},
       {"######", "######", "######", "###..#", "###..#", "######"},
       {{4, 0, 0, 0, P}, {4, 4, 1, 1}}},
      {"regions touching at a corner are two: the enemy keeps the upper one",
       {0, 0, {"######", "#..#.#", "#..###", "###..#", "###..#", "######"}},
       {{4, 1, 0, -1, P}, {1, 1, 1, 1}}, {-1}, {1},
       {"######", "#..###", "#..###", "######", "######", "######"},
       {{4, 0, 0, 0, P}, {2, 2, 1, 1}}},
      {"a region is followed down and then left from its first cell",
       {0, 0, {"######", "#.##.#", "##...#", "######"}},
       {{1, 1, 0, -1, P}, {3, 2, -1, -1}}, {-1}, {1},
       {"######", "####.#", "##...#", "######"},
       {{1, 0, 0, 0, P}, {2, 2, -1, 1}}},
      {"an enemy on the trail cell that just became wall protects nothing",
       {0, 0, {"#####", "#...#", "#...#", "#...#", "#####"}},
       {{2, 1, 0, -1, P}, {1, 2, 1, -1}}, {-1}, {1},
       {"#####", "#####", "#####", "#####", "#####"},
       {{2, 0, 0, 0, P}, {2, 1, 1, -1}}},
  };
}

TEST(GameTick, SmallFields) {
  for (const TickCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto g = std::make_unique<GameState>();
    // Set by hand because these fields skip SetupLevel. 0.25 acts as a marker value: if it is
    // still there at the end, no tick recomputed the share.
    g->Target = 0.5f;
    g->Captured = 0.25f;
    Draw(*g, c.before);
    // The order matters: GameTick walks the objects from the last to the first, so a player added
    // first moves after every enemy.
    for (const Obj& o : c.objects) AddObject(*g, o.x, o.y, o.dx, o.dy, o.kind);

    for (std::size_t t = 0; t < c.inputs.size(); ++t) {
      // A copy, because GameTick overwrites its argument with -1 to mark the key press as used.
      std::int32_t input = c.inputs[t];
      EXPECT_EQ(GameTick(*g, input), c.results[t]) << "tick " << t;
      EXPECT_EQ(input, -1) << "InputState after tick " << t;
    }
    const auto after = Read(*g, c.before);
    EXPECT_EQ(after, c.after) << "expected" << Show(c.after) << "\ngot" << Show(after);
    // Stops the test here on a size mismatch, so the loop below cannot index past the end of
    // Objects.
    ASSERT_EQ(g->Objects.size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      const Obj& e = c.expected[k];
      const GameObject& o = g->Objects[k];
      EXPECT_TRUE(o.X == e.x && o.Y == e.y && o.DX == e.dx && o.DY == e.dy)
          << "object " << k << ": expected (" << e.x << ", " << e.y << ") moving (" << e.dx
          << ", " << e.dy << "), got (" << o.X << ", " << o.Y << ") moving (" << o.DX << ", "
          << o.DY << ")";
    }
    if (c.results.back() == 1) {
      EXPECT_EQ(g->Captured, CapturedShare(*g));
    } else {
      EXPECT_EQ(g->Captured, 0.25f) << "the share is recomputed only after a capture";
    }
  }
}

TEST(GameTick, InputTurnsThePlayerOrKeepsItsDirection) {
  struct Case {
    std::int32_t input;
    std::int32_t dx, dy;
  };
  // Inputs 1 to 4 set a direction and 5 stops; anything else, such as 0, 6 or -5, must leave the
  // starting direction (1, 0) alone, so the player ends at (11, 10).
  const Case cases[] = {{1, 0, -1}, {2, 0, 1}, {3, -1, 0}, {4, 1, 0}, {5, 0, 0},
                        {0, 1, 0},  {-1, 1, 0}, {6, 1, 0}, {-5, 1, 0}};
  for (const Case& c : cases) {
    auto g = std::make_unique<GameState>();
    SetupLevel(*g, 0, 1);
    // Replaces the player placed by SetupLevel. The members are id, x, y, dx, dy and kind.
    g->Objects[0] = {1, 10, 10, 1, 0, PlayerKind};  // in the open, moving right
    std::int32_t input = c.input;
    // Input 5 must give 0 as well: the player then stands on trail it has just laid, but with no
    // direction, so this does not count as running into the trail.
    EXPECT_EQ(GameTick(*g, input), 0);
    const GameObject& p = g->Objects[0];
    EXPECT_TRUE(p.DX == c.dx && p.DY == c.dy && p.X == 10 + c.dx && p.Y == 10 + c.dy)
        << "input " << c.input << ": expected moving (" << c.dx << ", " << c.dy << "), got ("
        << p.DX << ", " << p.DY << ") at (" << p.X << ", " << p.Y << ")";
    EXPECT_EQ(input, -1);
    // The cell it left is trail, laid by the player's id.
    EXPECT_EQ(g->Cells[10 + 70 * 10].Kind, TrailCell.Kind);
    // The owner comes from the player's Id, which was set to 1 above.
    EXPECT_EQ(g->Cells[10 + 70 * 10].Owner, 1);
  }
}

TEST(GameTick, FirstTrailOfANewGameCapturesEverything) {
  auto g = std::make_unique<GameState>();
  SetupLevel(*g, -1, -2);
  std::int32_t input = 1;  // up, once; the player keeps going on its own
  int ticks = 0, result = 0;
  // GameTick resets input to -1 after the first pass, so the later ticks continue upward without a
  // new press. The limit of 100 ends the loop if the trail never closes.
  while (result == 0 && ticks < 100) {
    result = GameTick(*g, input);
    ++ticks;
  }
  EXPECT_EQ(result, 1);
  // The first tick steps off the border and the following ones turn rows 38 to 1 into trail; the
  // 39th lays row 1 and closes the trail against row 0.
  EXPECT_EQ(ticks, 39) << "one cell per tick from row 39 to row 0";
  // The trail splits the interior in two, and with no enemy on either side both halves are
  // captured.
  EXPECT_EQ(g->Captured, 1.0f);
  const GameObject& p = g->Objects[0];
  EXPECT_TRUE(p.X == 35 && p.Y == 0 && p.DX == 0 && p.DY == 0);
  for (int i = 0; i < FieldCells; ++i) ASSERT_EQ(ClassifyIndex(*g, i), CellClass::Wall) << i;
}

TEST(GameTick, HalfTheInteriorWinsExactly) {
  // Rows 1..18 captured, the player closes a trail along row 19 at its left end, an
  // enemy keeps the lower part. Optionally a one-cell pocket with an enemy stays open.
  struct Case {
    // With the pocket, one interior cell stays open, which leaves the share just short of the
    // target.
    bool pocket;
    std::int32_t result;
    float captured;
  };
  // The interior has 68 * 38 = 2584 cells. Rows 1 to 18 give 18 * 68 = 1224 and row 19 adds 68, so
  // 1292 are wall, exactly half. The pocket leaves 1291. GameTick compares with >=, so an exact
  // half wins.
  const Case cases[] = {{false, 1, 0.5f}, {true, 0, 1291.0f / 2584.0f}};
  for (const Case& c : cases) {
    auto g = std::make_unique<GameState>();
    SetupLevel(*g, 0, 1);
    for (int y = 1; y <= 18; ++y) {
      for (int x = 1; x <= 68; ++x) g->Cells[x + 70 * y] = WallCell;
    }
    // Starts at x = 2 because the player stands on (1, 19), which is still open. That cell joins
    // the trail during the tick, just before the step left onto the border closes it.
    for (int x = 2; x <= 68; ++x) g->Cells[x + 70 * 19] = Cell{TrailCell.Kind, 1};
    g->Objects[0] = {1, 1, 19, -1, 0, PlayerKind};
    AddObject(*g, 30, 30, 1, 1, EnemyKind);
    if (c.pocket) {
      g->Cells[68 + 70 * 1] = OpenCell;
      // Both its direction components reverse, but all the neighbours it could enter are wall, so
      // it stays at (68, 1). It still marks its cell, and that mark keeps the pocket open.
      AddObject(*g, 68, 1, 1, 1, EnemyKind);  // boxed in: it cannot move
    }
    std::int32_t input = -1;
    EXPECT_EQ(GameTick(*g, input), c.result) << "pocket " << c.pocket;
    EXPECT_EQ(g->Captured, c.captured) << "pocket " << c.pocket;
    // The last object is the pocket enemy, still at 68, or else the lower enemy, which has moved
    // one step from 30 to 31.
    EXPECT_EQ(g->Objects.back().X, c.pocket ? 68 : 31);
  }
}

TEST(GameTick, SecondTrailIsJudgedOnlyByThisTicksMarks) {
  // A corridor along row 37, walled off from the big open area above, where a second
  // enemy roams. The player crosses the corridor twice with a one-cell trail; the
  // corridor enemy slides along it, one cell per tick, passing through the part the
  // second trail cuts off before it turns back. Neither enemy can reach a trail.
  std::vector<std::string> field(FieldHeight, std::string(FieldWidth, '#'));
  // Rows 1 to 35 form the big area. Rows 36 and 38 stay wall, which gives the player a place to
  // walk on both sides of the corridor.
  for (int y = 1; y <= 35; ++y) field[y].replace(1, 68, 68, '.');
  field[37].replace(1, 68, 68, '.');
  const Patch whole{0, 0, field};

  auto g = std::make_unique<GameState>();
  g->Target = 0.5f;
  Draw(*g, whole);
  AddObject(*g, 35, 39, 0, 0, P);
  // With wall above and below, the diagonal step is blocked every tick: DY flips, y stays at 37
  // and x advances by one.
  AddObject(*g, 50, 37, 1, 1, EnemyKind);  // in the corridor
  AddObject(*g, 30, 10, 1, 1, EnemyKind);  // in the big area

  // Counts walls in the expected text, so the expected share does not depend on CapturedShare. The
  // border is drawn as '#' too and has to be subtracted.
  auto share = [](const std::vector<std::string>& rows) {
    std::int32_t walls = 0;
    for (const std::string& r : rows) {
      walls += static_cast<std::int32_t>(std::count(r.begin(), r.end(), '#'));
    }
    return static_cast<float>(walls - BorderCells) / static_cast<float>(InteriorCells);
  };
  auto run = [&](const std::vector<std::int32_t>& inputs) {
    for (std::int32_t in : inputs) {
      std::int32_t input = in;
      // The result is 0 even when a trail closes, because the share stays well below the target of
      // 0.5. A failed ASSERT leaves just this lambda, not the whole test.
      ASSERT_EQ(GameTick(*g, input), 0) << "input " << in;
    }
  };

  // Up onto the wall row 38, up into the corridor, then the trail (35, 37) closes.
  run({1, 1, -1});
  // Three ticks: the player steps to row 38 and stops on the wall, steps into the corridor, and
  // then turns (35, 37) into trail and closes it by moving on to row 36.
  std::vector<std::string> first = field;
  first[37].replace(1, 35, 35, '#');  // the enemy is at x = 53: the left part goes
  auto got = Read(*g, whole);
  EXPECT_EQ(got[37], first[37]);
  EXPECT_TRUE(got == first) << "first capture: the rest of the field changed";
  EXPECT_EQ(g->Captured, share(first));
  EXPECT_EQ(g->Objects[1].X, 53);

  // Along the wall row 36 to x = 60, down into the corridor, the trail (60, 37) closes.
  // The enemy went up to x = 68 meanwhile and is back at x = 56.
  std::vector<std::int32_t> inputs(25, 4);
  // The 25 presses to the right are needed one by one, since each arrival on wall stops the
  // player; they lead from x = 35 to x = 60.
  inputs.push_back(2);
  inputs.push_back(-1);
  run(inputs);
  std::vector<std::string> second = first;
  // Cell 60 is the trail and 61 to 68 the part behind it. The enemy was there in earlier ticks,
  // but marks are cleared at the start of each tick, so its old positions do not protect that
  // part.
  second[37].replace(60, 9, 9, '#');
  got = Read(*g, whole);
  EXPECT_EQ(got[37], second[37]);
  EXPECT_TRUE(got == second) << "second capture: the rest of the field changed";
  EXPECT_EQ(g->Captured, share(second));
  EXPECT_EQ(g->Captured, 180.0f / 2584.0f) << "rows 36 and 38, 35 + 9 corridor cells";
  const GameObject& p = g->Objects[0];
  EXPECT_TRUE(p.X == 60 && p.Y == 38) << "player at (" << p.X << ", " << p.Y << ")";
  // These 27 ticks take the enemy 15 steps from 53 to 68. The tick that turns it around already
  // moves it to 67, so the remaining 12 ticks end at 56.
  EXPECT_EQ(g->Objects[1].X, 56);
  EXPECT_EQ(g->Objects[1].Y, 37);
}

TEST(CaptureRegions, OpenFieldWithoutEnemyBecomesWall) {
  auto g = std::make_unique<GameState>();
  SetupLevel(*g, 0, 1);
  // CaptureRegions is called directly here, without a tick. It goes by the marks and not by the
  // object list, so a mark set by hand at (40, 20) stands in for an enemy.
  EXPECT_EQ(CapturedShare(*g), 0.0f);
  // An enemy mark keeps the field; it is the same field with the mark cleared.
  g->Marks[40 + 70 * 20].Flags = EnemyHere;
  CaptureRegions(*g);
  EXPECT_EQ(CapturedShare(*g), 0.0f);
  // GameTick normally clears the marks; without that, the old one would go on protecting the
  // field.
  g->Marks.fill(Mark{});
  CaptureRegions(*g);
  EXPECT_EQ(CapturedShare(*g), 1.0f);
}

}  // namespace
}  // namespace prismat
