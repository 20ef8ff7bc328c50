// kelvo_hostile_e2e_test.cpp -- Kelvo2004 and Kelvo in odd surroundings: no display, their X
// server going away, the window minimised, squeezed and blown up, focus lost mid-cut, a
// current directory they cannot read, and for Kelvo2004 missing, cut and lying pictures.
// Each time the game carries on, or ends with a message; never a crash, never a hang.
// Neither game plays sound, so a missing sound device does not concern them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "x11_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

struct Game {
  const char* name;
  const char* binary;
  const char* windowClass;
  const char* workDir;  // where it is started: Kelvo2004 reads its pictures from there
};

const Game kGames[] = {
    {"Kelvo2004", KELVO2004_BINARY, "large seld", KELVO2004_DIR},
    {"Kelvo", KELVO_BINARY, "KELVO", ""},
};
void PrintTo(const Game& game, std::ostream* os) { *os << game.name; }

// The game's loop still runs: it answers the window manager's ping, and its picture
// changes (the balls, rhombs and the ticking clock never all stand still for 10 s).
void ExpectAnswering(X11Session& x, unsigned long window, const std::string& when) {
  EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer " << when;
  const e2e::Image first = x.Capture(window);
  EXPECT_TRUE(e2e::WaitUntil([&] { return x.Capture(window).rgb != first.rgb; }, milliseconds(10000)))
      << "the window no longer redraws " << when;
}

void EscapeEndsWithZero(X11Session& x, unsigned long window, GameProcess& game) {
  x.Focus(window);
  x.Tap("Escape");
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "still running after Escape";
  EXPECT_EQ(*code, 0) << game.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(game.Stderr()), "");
}

std::string TempDir(const char* stem) {
  std::string pattern = fs::temp_directory_path() / (std::string(stem) + "-XXXXXX");
  return mkdtemp(pattern.data()) ? pattern : "";
}

class KelvoHostile : public ::testing::TestWithParam<Game> {
 protected:
  void Start(const std::string& path, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    game = std::make_unique<GameProcess>(path, args, std::map<std::string, std::optional<std::string>>{},
                                         GetParam().workDir);
    auto w = x.FindWindow(GetParam().windowClass, milliseconds(20000));
    ASSERT_TRUE(w) << "no window; stderr:\n" << game->Stderr();
    window = *w;
    x.Focus(window);
    std::this_thread::sleep_for(milliseconds(500));  // Kelvo2004 calibrates its timer first
  }
  void Start() { Start(GetParam().binary); }

  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_P(KelvoHostile, WithoutADisplaySaysSoAndEnds) {
  GameProcess g(GetParam().binary, {}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                GetParam().workDir);
  auto code = g.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "hangs without a display";
  EXPECT_EQ(*code, 1) << g.Stderr();
  EXPECT_NE(g.Stderr().find(std::string(GetParam().name) + ": no window could be opened"),
            std::string::npos)
      << g.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(g.Stderr()), "");
}

TEST_P(KelvoHostile, MinimisedAndRestoredCarriesOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  x.Unmap(window);
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_TRUE(game->Running());
  EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer while minimised";
  x.Map(window);
  x.Focus(window);  // as the user who restores it: Kelvo2004 plays only while it is active
  ExpectAnswering(x, window, "after restoring");
  EscapeEndsWithZero(x, window, *game);
}

TEST_P(KelvoHostile, ResizedToOnePixelAndToFarBeyondTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // One pixel shows no change and a window beyond the screen cannot be captured whole:
  // there the ping says the loop runs, and the picture is watched back at the first size.
  const auto first = x.WindowGeometry(window);
  ASSERT_TRUE(first);
  for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{4000u, 3000u}}) {
    x.Resize(window, w, h);
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer at " << w << " x " << h;
  }
  x.Resize(window, first->width, first->height);
  std::this_thread::sleep_for(milliseconds(1500));
  x.Focus(window);
  ExpectAnswering(x, window, "back at the first size");
  EscapeEndsWithZero(x, window, *game);
}

// Up from the bottom border is into the sea in both games: a cut under way when the focus
// goes, the key released elsewhere. Kelvo's timer runs on and the cut goes on by itself;
// Kelvo2004 stands still while it is not the active program and goes on when it is again.
TEST_P(KelvoHostile, FocusLostAndRegainedMidCut) {
  ASSERT_NO_FATAL_FAILURE(Start());
  x.KeyDown("Up");
  std::this_thread::sleep_for(milliseconds(300));
  x.Unfocus();
  x.KeyUp("Up");
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_TRUE(game->Running());
  EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer without the focus";
  x.Focus(window);
  ExpectAnswering(x, window, "after the focus came back");
  EscapeEndsWithZero(x, window, *game);
}

// Its own X server, killed in the middle of a cut: the game must end by itself, soon,
// saying why, and not from a signal.
TEST_P(KelvoHostile, XServerGoneEndsWithAMessage) {
  e2e::PrivateXServer server(160);
  ASSERT_TRUE(server.ok()) << "no X server of our own";
  const std::string display = server.display();
  std::optional<X11Session> own;
  ASSERT_TRUE(e2e::WaitUntil([&] { own.emplace(display.c_str()); return own->ok(); }, milliseconds(10000)));
  GameProcess g(GetParam().binary, {}, {{"DISPLAY", display}}, GetParam().workDir);
  auto w = own->FindWindow(GetParam().windowClass, milliseconds(20000));
  ASSERT_TRUE(w) << g.Stderr();
  own->Focus(*w);
  std::this_thread::sleep_for(milliseconds(1500));
  own->KeyDown("Up");
  std::this_thread::sleep_for(milliseconds(300));
  own.reset();
  server.Kill();
  auto code = g.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << GetParam().name << " hangs without its X server";
  EXPECT_GT(*code, 0) << "ended by signal " << -*code << ":\n" << g.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(g.Stderr()), "") << g.Stderr();
  EXPECT_NE(g.Stderr().find(display), std::string::npos) << "no word about the lost display:\n" << g.Stderr();
  std::printf("%s without its X server: exit %d, stderr:\n%s\n", GetParam().name, *code, g.Stderr().c_str());
}

INSTANTIATE_TEST_SUITE_P(Games, KelvoHostile, ::testing::ValuesIn(kGames),
                         [](const auto& row) { return std::string(row.param.name); });

// Kelvo reads no files: a current directory removed under it, or closed to it (mode 000,
// as a user the mode applies to: see e2e::Outsider), changes nothing.
TEST(KelvoHostileDirectory, UnreadableCurrentDirectoryChangesNothing) {
  X11Session x;
  ASSERT_TRUE(x.ok());
  const std::string base = TempDir("kelvo-cwd");
  ASSERT_FALSE(base.empty());
  fs::create_directories(base + "/closed");
  chmod(base.c_str(), 0755);
  e2e::Outsider outsider;
  ASSERT_EQ(outsider.problem(), "");
  struct Case {
    const char* name;
    std::string script;
    std::map<std::string, std::optional<std::string>> env;
  };
  const std::vector<Case> cases = {
      {"removed", "mkdir " + base + "/gone && cd " + base + "/gone && rmdir " + base + "/gone && exec " +
                      e2e::ShellQuote(KELVO_BINARY), {}},
      {"mode 000", "cd " + base + "/closed && chmod 000 . && exec " + outsider.Command(KELVO_BINARY),
       outsider.env()},
  };
  std::printf("mode 000 as %s\n", outsider.who().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameProcess game("/bin/sh", {"-c", c.script}, c.env);
    auto w = x.FindWindow("KELVO", milliseconds(20000));
    ASSERT_TRUE(w) << game.Stderr();
    x.Focus(*w);
    ExpectAnswering(x, *w, "in a current directory it cannot read");
    EscapeEndsWithZero(x, *w, game);
  }
  chmod((base + "/closed").c_str(), 0700);
  fs::remove_all(base);
}

// Kelvo2004 without usable pictures: the "Error" box names the code and the file, the
// process ends with that code and leaves no game window. The box waits for the user.
struct PictureCase {
  const char* name;
  std::string script;  // run in a folder holding a copy of the pictures
  int code;
  const char* file;
  std::map<std::string, std::optional<std::string>> env = {};
};

void ExpectRunError(const PictureCase& c) {
  SCOPED_TRACE(c.name);
  X11Session x;
  ASSERT_TRUE(x.ok());
  const std::string dir = TempDir("kelvo2004-pictures");
  ASSERT_FALSE(dir.empty());
  chmod(dir.c_str(), 0755);
  for (const auto& entry : fs::directory_iterator(KELVO2004_DIR)) {
    if (entry.path().extension() == ".bmp") fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
  }
  GameProcess game("/bin/sh", {"-c", c.script}, c.env, dir);
  auto box = x.FindWindowByName("Error", milliseconds(20000));
  if (box) x.Close(*box);
  auto code = game.WaitExit(milliseconds(10000));
  chmod(dir.c_str(), 0755);
  fs::remove_all(dir);
  ASSERT_TRUE(code) << "still running; stderr:\n" << game.Stderr();
  EXPECT_TRUE(box) << "no message box titled \"Error\"";
  EXPECT_EQ(*code, c.code) << game.Stderr();
  EXPECT_NE(game.Stderr().find("Error: Runtime error " + std::to_string(c.code) + " at 0x"), std::string::npos)
      << game.Stderr();
  EXPECT_NE(game.Stderr().find(c.file), std::string::npos) << game.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(game.Stderr()), "");
  EXPECT_FALSE(x.FindWindow("large seld", milliseconds(300))) << "a game window is left";
}

TEST(Kelvo2004HostilePictures, MissingCutAndLyingPicturesEndWithTheErrorReport) {
  const std::string game = KELVO2004_BINARY;
  // Byte 18 on: width, byte 22 on: height, two bytes each, little-endian.
  const std::string huge = "printf '\\377\\377\\000\\000\\377\\377' | dd of=green.bmp bs=1 seek=18 "
                           "conv=notrunc status=none && exec " + game;
  const PictureCase cases[] = {
      {"man.bmp missing", "rm man.bmp && exec " + game, 2, "man.bmp"},
      {"navy.bmp cut inside its pixels", "head -c 5000 navy.bmp > cut && mv cut navy.bmp && exec " + game,
       100, "navy.bmp"},
      {"black.bmp cut inside its header", "head -c 20 black.bmp > cut && mv cut black.bmp && exec " + game,
       100, "black.bmp"},
      {"green.bmp promising 65535 x 65535 pixels", huge, 100, "green.bmp"},
      {"fon.bmp an empty file", ": > fon.bmp && exec " + game, 100, "fon.bmp"},
      {"navy.bmp a directory", "rm navy.bmp && mkdir navy.bmp && exec " + game, 5, "navy.bmp"},
  };
  for (const PictureCase& c : cases) ExpectRunError(c);
}

// The current directory removed under it, or closed to it: the first picture cannot be
// read, and the report says why.
TEST(Kelvo2004HostilePictures, UnreadableCurrentDirectoryEndsWithTheErrorReport) {
  e2e::Outsider outsider;
  ASSERT_EQ(outsider.problem(), "");
  const std::vector<PictureCase> cases = {
      {"removed", "mkdir gone && cd gone && rmdir ../gone && exec " + e2e::ShellQuote(KELVO2004_BINARY), 2,
       "navy.bmp"},
      {"mode 000", "chmod 000 . && exec " + outsider.Command(KELVO2004_BINARY), 5, "navy.bmp",
       outsider.env()},
  };
  std::printf("mode 000 as %s\n", outsider.who().c_str());
  for (const PictureCase& c : cases) ExpectRunError(c);
}

}  // namespace
