// prismat_e2e_test.cpp -- prismat started and played as a user would, under Xvfb
#include <gtest/gtest.h>

#include <regex>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

// Started by tests/with-xvfb; audio is kept away from any real device.
const std::map<std::string, std::optional<std::string>> kQuietEnv = {
    {"SDL_AUDIODRIVER", "dummy"}};

bool IsFpsCaption(const std::string& caption, int* fps) {
  static const std::regex pattern(R"(^Ringfall   \[(\d+) FPS\]$)");
  std::smatch m;
  if (!std::regex_match(caption, m, pattern)) return false;
  *fps = std::stoi(m[1]);
  return true;
}

class PrismatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    game = std::make_unique<GameProcess>(PRISMAT_BINARY, std::vector<std::string>{}, kQuietEnv);
    auto w = x.FindWindow("OpenGL", milliseconds(20000));
    ASSERT_TRUE(w) << "no window of class OpenGL appeared; stderr:\n" << game->Stderr();
    window = *w;
  }

  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_F(PrismatWindow, CaptionCountsFramesThenEscapeEndsWithZero) {
  std::string first = x.WindowName(window);
  int fps = 0;
  // The first caption update comes 500 ms after the window opens.
  EXPECT_TRUE(first == "Ringfall" || IsFpsCaption(first, &fps)) << "caption: " << first;

  std::string caption =
      x.WaitForName(window, [&](const std::string& c) { return IsFpsCaption(c, &fps) && fps > 0; },
                    milliseconds(10000));
  ASSERT_TRUE(IsFpsCaption(caption, &fps)) << "caption: " << caption;
  EXPECT_GT(fps, 0);
  EXPECT_EQ(fps % 2, 0) << "twice the frames of half a second, got " << fps;
  RecordProperty("fps", fps);
  std::printf("caption under Xvfb: %s\n", caption.c_str());

  x.Focus(window);
  x.Tap("Escape");
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after Escape";
  EXPECT_EQ(*code, 0) << game->Stderr();
  EXPECT_FALSE(x.WindowExists(window));
}

TEST_F(PrismatWindow, ClosingTheWindowEndsWithZero) {
  x.Close(window);
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after its window was closed";
  EXPECT_EQ(*code, 0) << game->Stderr();
}

TEST(PrismatWithoutDisplay, ReportsOnStandardErrorAndExits) {
  auto env = kQuietEnv;
  env["DISPLAY"] = std::nullopt;
  env["WAYLAND_DISPLAY"] = std::nullopt;
  env["SDL_VIDEODRIVER"] = std::nullopt;
  GameProcess game(PRISMAT_BINARY, {}, env);
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "prismat hung without a display";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(game.Stderr().find("Error: Unable to create window!"), std::string::npos)
      << game.Stderr();
}

}  // namespace
