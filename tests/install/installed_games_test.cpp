// installed_games_test.cpp -- every game installed below the test prefixes started as the
// desktop starts it: the Exec line of its entry looked up on a PATH that holds the
// installed bin/ and games/ (as a Debian user's PATH holds /usr/games), from a directory of
// no importance, its window found by the entry's StartupWMClass, ended with Escape
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "x11_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

struct DesktopEntry {
  fs::path file;
  std::map<std::string, std::string> keys;  // of the [Desktop Entry] group
};

DesktopEntry ReadEntry(const fs::path& file) {
  DesktopEntry entry{file, {}};
  std::ifstream in(file);
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
    } else if (inGroup && !line.empty() && line[0] != '#') {
      const auto eq = line.find('=');
      if (eq != std::string::npos) entry.keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return entry;
}

// The Exec line's words without the field codes (%f, %U ...); our entries quote nothing.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::vector<std::string> words;
  std::istringstream in(exec);
  for (std::string w; in >> w;) {
    if (!(w.size() == 2 && w[0] == '%')) words.push_back(w);
  }
  return words;
}

// What the desktop does with a bare command: the first match on PATH.
std::string OnPath(const std::string& path, const std::string& command) {
  if (command.find('/') != std::string::npos) return command;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / command;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Each prefix with the directory its games go to.
struct Layout {
  const char* prefix;
  const char* games;
};
const Layout kLayouts[] = {{OWN_PREFIX, "bin"}, {SYSTEM_PREFIX, "games"}};

// Starts every game of one installed prefix as its desktop entry does and ends it.
void StartEachGame(X11Session& x, const Layout& layout) {
  const fs::path prefix = layout.prefix;
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(prefix / "share/applications")) files.push_back(f.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no desktop entries below " << prefix;

  const char* inherited = std::getenv("PATH");
  const std::string path = (prefix / "bin").string() + ":" + (prefix / "games").string() + ":" +
                           (inherited ? inherited : "/usr/bin:/bin");
  char pattern[] = "/tmp/installed-games-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path elsewhere = fs::path(pattern) / "some dir";
  fs::create_directory(elsewhere);

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const DesktopEntry entry = ReadEntry(file);
    std::vector<std::string> words = ExecWords(entry.keys.count("Exec") ? entry.keys.at("Exec") : "");
    ASSERT_FALSE(words.empty()) << "no Exec line";
    const std::string program = OnPath(path, words[0]);
    ASSERT_EQ(fs::path(program).parent_path(), prefix / layout.games)
        << "Exec does not name an installed command";
    ASSERT_TRUE(entry.keys.count("StartupWMClass")) << "no StartupWMClass to find the window by";

    GameProcess game(program, {words.begin() + 1, words.end()},
                     {{"PATH", path}, {"SDL_AUDIODRIVER", "dummy"}}, elsewhere.string());
    // A game that cannot start (missing data, say) ends at once: stop waiting then.
    std::optional<unsigned long> window;
    e2e::WaitUntil(
        [&] {
          window = x.FindWindow(entry.keys.at("StartupWMClass"), milliseconds(0));
          return window || !game.Running();
        },
        milliseconds(20000));
    ASSERT_TRUE(window) << "no window of class " << entry.keys.at("StartupWMClass")
                        << "; stderr:\n" << game.Stderr();
    x.Focus(*window);
    x.Tap("Escape");
    auto code = game.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after Escape";
    EXPECT_EQ(*code, 0) << game.Stderr();
  }
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "a game wrote into its working directory";
  fs::remove_all(pattern);
}

TEST(InstalledGames, EachStartsFromItsDesktopEntryAndEndsWithEscape) {
  X11Session x;
  ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.prefix);
    StartEachGame(x, layout);
  }
}

}  // namespace
