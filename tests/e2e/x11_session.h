// x11_session.h -- drive a game as a player would: its window, keys and screen, via X
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A game started as a user starts it; standard error goes to a file we can read.
class GameProcess {
 public:
  // `env` entries are set (a value of nullopt removes the variable) on top of ours.
  GameProcess(const std::string& path, const std::vector<std::string>& args,
              const std::map<std::string, std::optional<std::string>>& env = {},
              const std::string& workDir = "");
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // The exit code, or nullopt if it did not end in time (or died from a signal: -signal).
  std::optional<int> WaitExit(milliseconds timeout);
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stderrPath_;
};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  bool SavePpm(const std::string& path) const;
  // A small file, fit to be copied into the documentation.
  bool SavePng(const std::string& path) const;
  // Both, as stem.ppm (for reading pixel by pixel) and stem.png (for docs/).
  bool SaveShot(const std::string& stem) const { return SavePpm(stem + ".ppm") && SavePng(stem + ".png"); }
};

// Pixels of one colour (within 1 per channel) inside a rectangle of the capture.
int CountColour(const Image& img, std::uint32_t rgb, int x0, int y0, int x1, int y1);

// The connection to the display named by DISPLAY, or to `display`.
class X11Session {
 public:
  explicit X11Session(const char* display = nullptr);
  ~X11Session();
  bool ok() const { return display_ != nullptr; }

  // A top-level window whose WM_CLASS class is `wmClass`, waited for up to `timeout`.
  std::optional<unsigned long> FindWindow(const std::string& wmClass, milliseconds timeout);
  // A top-level window whose title is `name` (viewable or not), waited for.
  std::optional<unsigned long> FindWindowByName(const std::string& name, milliseconds timeout);
  std::string NetWmName(unsigned long window);
  bool WindowExists(unsigned long window);
  std::string WindowName(unsigned long window);
  // Waits until the caption satisfies `accept`; returns the last caption seen.
  std::string WaitForName(unsigned long window, const std::function<bool(const std::string&)>& accept,
                          milliseconds timeout);
  void Focus(unsigned long window);
  // Where the window's area lies on the screen (root coordinates) and its size.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Geometry> WindowGeometry(unsigned long window);
  bool Viewable(unsigned long window);
  // What the minimise button does (needs a window manager), and the way back.
  void Minimise(unsigned long window);
  void Restore(unsigned long window);
  // True once a window manager has announced itself on the root window.
  bool WaitForWindowManager(milliseconds timeout);
  // Focus to nobody, as when the user clicks another program.
  void Unfocus();
  // What a window manager does to minimise and restore: unmap, map again.
  void Unmap(unsigned long window);
  void Map(unsigned long window);
  void Resize(unsigned long window, unsigned width, unsigned height);
  // The window manager's _NET_WM_PING: true when the program answers within `timeout`,
  // which it does only while its event loop runs.
  bool Ping(unsigned long window, milliseconds timeout);
  // What a window manager does on the close box: WM_DELETE_WINDOW.
  void Close(unsigned long window);
  void KeyDown(const char* keysym);
  void KeyUp(const char* keysym);
  void Tap(const char* keysym, milliseconds hold = milliseconds(80));
  Image Capture(unsigned long window);
  void Sync();

 private:
  ::_XDisplay* display_ = nullptr;
};

// The first line of an AddressSanitizer, LeakSanitizer or UBSan report in a program's
// standard error, or an empty string.
std::string SanitizerReport(const std::string& stderrText);

// A user that a closed folder keeps out, for the cases of a folder a program cannot read
// or write. Root reads and writes every folder, so as root it is user 65534 through
// setpriv, and that user cannot read inside a private home: the programs it runs, the
// files they read and the sanitizer's suppression file are copied into a folder of its
// own that everyone can read. Any other user is kept out itself and runs them in place.
class Outsider {
 public:
  Outsider();
  ~Outsider();  // the copies go
  Outsider(const Outsider&) = delete;
  Outsider& operator=(const Outsider&) = delete;

  // Why programs cannot run as that user; empty when they can.
  const std::string& problem() const { return problem_; }
  // Who runs them, for the test's output.
  std::string who() const;
  // A path to the bytes of `path` that the user can read: a copy, as root.
  std::string Readable(const std::string& path);
  // Words for sh -c that run `program` (a copy of it, as root) as the user.
  std::string Command(const std::string& program);
  // The environment to start them with (LSAN_OPTIONS naming the readable suppressions).
  const std::map<std::string, std::optional<std::string>>& env() const { return env_; }

 private:
  std::string dir_;  // the copies; empty when not root
  std::string problem_;
  std::map<std::string, std::optional<std::string>> env_;
};

// `text` quoted for sh.
std::string ShellQuote(const std::string& text);

// Sleeps in small steps until `done` holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout);

// Counts the frames a game shows: start the game with env(), read Frames() while it runs.
class FrameCounter {
 public:
  FrameCounter();
  ~FrameCounter();
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  std::map<std::string, std::optional<std::string>> env() const;
  std::uint64_t Frames() const;
  // Frames shown per second over `span`.
  double Rate(milliseconds span) const;

 private:
  std::string file_;
};

// An X server of the test's own, on the first free display number from `firstNumber`,
// for tests that take the server away from a running game.
class PrivateXServer {
 public:
  explicit PrivateXServer(int firstNumber);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool ok() const { return ok_; }  // its socket appeared in time
  const std::string& display() const { return display_; }
  // SIGKILL, as a crashing server goes, then the socket and lock files it leaves behind.
  void Kill();

 private:
  int number_ = 0;
  std::string display_;
  std::optional<GameProcess> server_;
  bool ok_ = false;
};

}  // namespace e2e
