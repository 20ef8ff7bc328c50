// x11_session.cpp -- drive a game through the X server: XTest keys, window captures
#include "x11_session.h"

#include "png/png_writer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a game as a child process and plays it from outside through the X server, so tests need
// nothing from the game's own code. GameProcess starts the program with an adjusted environment
// and keeps its standard error in a file, while X11Session finds its window, sends keys and
// window-manager messages, and reads pixels back as an Image. X changes show up late, so most
// waiting goes through WaitUntil, which polls a condition until a deadline. Keys reach whatever
// window has the focus, so Focus comes before them. PrivateXServer, Outsider and FrameCounter
// prepare special surroundings for a GameProcess.
extern char** environ;

namespace e2e {

namespace {

std::string XSocket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
std::string XLock(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

}  // namespace

// Counts up from firstNumber until neither socket nor lock file exists: if 150 has a leftover
// lock, the server becomes :151. ok_ turns true only when the new server's socket appears within
// ten seconds.
PrivateXServer::PrivateXServer(int firstNumber) : number_(firstNumber) {
  while (access(XSocket(number_).c_str(), F_OK) == 0 || access(XLock(number_).c_str(), F_OK) == 0) {
    ++number_;
  }
  display_ = ":" + std::to_string(number_);
  // With -noreset the server keeps its state when its last client disconnects. The 24-bit screen
  // fits the channel shifts in X11Session::Capture.
  server_.emplace("/usr/bin/Xvfb",
                  std::vector<std::string>{display_, "-nolisten", "tcp", "-noreset", "-screen", "0",
                                           "1024x768x24"});
  ok_ = WaitUntil([&] { return access(XSocket(number_).c_str(), F_OK) == 0; }, milliseconds(10000));
}

PrivateXServer::~PrivateXServer() { Kill(); }

// May be called repeatedly: server_ is empty after the first call, so the destructor does nothing
// after an explicit Kill.
void PrivateXServer::Kill() {
  if (!server_) return;
  if (server_->Running()) kill(server_->pid(), SIGKILL);
  server_->WaitExit(milliseconds(10000));
  server_.reset();
  // SIGKILL gives the server no chance to remove its own files. Left behind, they would make the
  // constructor pass over this number next time.
  unlink(XSocket(number_).c_str());
  unlink(XLock(number_).c_str());
}

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
const std::string kOutsiderId = "65534";

// The first folder from `dir` up that others may not pass through, or "".
std::string ClosedToOthers(const std::filesystem::path& dir) {
  // Root is its own parent, so the loop ends by comparing with root_path, after root's own mode
  // has been checked. A folder that cannot be examined counts as closed.
  for (std::filesystem::path p = dir;; p = p.parent_path()) {
    struct stat st {};
    // Passing through a folder needs only its execute bit: 0711 is open enough, 0700 is not.
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return p.string();
    if (p == p.root_path()) return "";
  }
}

}  // namespace

// Nothing can be escaped inside single quotes, so each quote in the text closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outsider::Outsider() {
  if (geteuid() != 0) return;
  if (access(kSetpriv, X_OK) != 0) {
    problem_ = std::string("root enters every folder, so this needs another user through ") +
               kSetpriv + " (util-linux), which is missing";
    return;
  }
  // mkdtemp writes the final name over the X characters in place, so the pattern must be a
  // modifiable string.
  std::string pattern = std::filesystem::temp_directory_path() / "e2e-outsider-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "cannot make a folder for user " + kOutsiderId + "'s copies: " + std::strerror(errno);
    return;
  }
  // Set before the checks below, so that the destructor removes the folder even when one of them
  // reports a problem.
  dir_ = pattern;
  // mkdtemp makes the folder with mode 0700. It has to be opened before ClosedToOthers, which
  // begins with this very folder.
  chmod(dir_.c_str(), 0755);
  if (const std::string closed = ClosedToOthers(dir_); !closed.empty()) {
    problem_ = "user " + kOutsiderId + " cannot reach its copies in " + dir_ + ": " + closed +
               " is closed to others (set TMPDIR to an open folder)";
    return;
  }
  // The sanitizer reads its suppressions at start and stops when it cannot.
  if (const char* options = std::getenv("LSAN_OPTIONS")) {
    // Walks the colon-separated options and compares the key only where an option begins, so
    // print_suppressions= is not mistaken for it. In print_suppressions=0:suppressions=/a/b.supp
    // the second option starts at 21 and its path at 34; the path is replaced by that of a
    // readable copy, ending in 0/b.supp.
    std::string text = options;
    const std::string key = "suppressions=";
    for (std::size_t at = 0;;) {
      // The last option has no colon after it; find then gives npos, which min cuts down to the
      // length of the text.
      const std::size_t end = std::min(text.find(':', at), text.size());
      if (text.compare(at, key.size(), key) == 0) {
        const std::size_t begin = at + key.size();
        text.replace(begin, end - begin, Readable(text.substr(begin, end - begin)));
        break;
      }
      if (end == text.size()) break;
      at = end + 1;
    }
    env_["LSAN_OPTIONS"] = text;
  }
}

Outsider::~Outsider() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string Outsider::who() const {
  return dir_.empty() ? "this user itself (uid " + std::to_string(geteuid()) + ")"
                      : "user " + kOutsiderId + " through setpriv";
}

// Copies the file to where the other user can read it and returns the copy's path. If copying
// fails, it returns the original path and records the reason, unless an earlier problem is already
// recorded.
std::string Outsider::Readable(const std::string& path) {
  namespace fs = std::filesystem;
  if (dir_.empty()) return path;
  // A folder per copy: two files of one name stay apart.
  fs::path folder = fs::path(dir_) / std::to_string(std::distance(fs::directory_iterator(dir_),
                                                                  fs::directory_iterator()));
  std::error_code error;
  fs::create_directory(folder, error);
  fs::permissions(folder, fs::perms(0755), error);
  const fs::path copy = folder / fs::path(path).filename();
  fs::copy_file(path, copy, error);
  if (error) {
    if (problem_.empty()) problem_ = "cannot copy " + path + " for user " + kOutsiderId + ": " + error.message();
    return path;
  }
  // Adds for others what the copy needs: 0600 becomes 0604, and a program with 0750 becomes 0755.
  fs::perms mode = fs::status(path).permissions() | fs::perms::others_read;
  if ((mode & fs::perms::owner_exec) != fs::perms::none) mode |= fs::perms::others_exec;
  fs::permissions(copy, mode, error);
  return copy.string();
}

// Returns shell text, not an argument list, hence the quoting. setpriv replaces itself with the
// program, so after an exec in the script the process id is still the one GameProcess waits for
// and kills.
std::string Outsider::Command(const std::string& program) {
  const std::string path = ShellQuote(Readable(program));
  if (dir_.empty()) return path;
  return std::string(kSetpriv) + " --reuid=" + kOutsiderId + " --regid=" + kOutsiderId +
         " --clear-groups " + path;
}

// Checks every 20 ms and once more after the deadline, so done runs at least once even with a zero
// timeout. Callers rely on what the last call of done stored in their captured variables. A slow
// done can overrun the timeout, as it is not interrupted.
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return done();
}

// mkstemp leaves an empty file, which Frames reads as zero until a count has been written.
FrameCounter::FrameCounter() {
  char name[] = "/tmp/e2e-frames-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  file_ = name;
}

FrameCounter::~FrameCounter() { std::remove(file_.c_str()); }

std::map<std::string, std::optional<std::string>> FrameCounter::env() const {
  // The counter is preloaded ahead of the game's sanitizer runtime, which then must not
  // insist on coming first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // GameProcess replaces variables of the same name, so the inherited options are carried along:
  // detect_leaks=0 becomes detect_leaks=0:verify_asan_link_order=0.
  std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  return {{"LD_PRELOAD", SWAP_COUNTER}, {"SWAP_COUNTER_FILE", file_}, {"ASAN_OPTIONS", options}};
}

std::uint64_t FrameCounter::Frames() const {
  std::uint64_t n = 0;
  std::ifstream in(file_, std::ios::binary);
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  // A file shorter than eight bytes sets the stream's fail state, and the partly filled n is
  // dropped for 0.
  return in ? n : 0;
}

double FrameCounter::Rate(milliseconds span) const {
  const std::uint64_t before = Frames();
  const auto start = Clock::now();
  std::this_thread::sleep_for(span);
  const std::uint64_t after = Frames();
  // Divides by the time measured, not by span, because a sleep may last longer than asked: 75
  // frames in 1.25 s are 60 per second, even if span was one second.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(after - before) / seconds;
}

// Returns the whole line holding a marker, or an empty string. Markers are tried in list order, so
// an AddressSanitizer error wins over a runtime error printed before it.
std::string SanitizerReport(const std::string& stderrText) {
  for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    const auto at = stderrText.find(marker);
    if (at == std::string::npos) continue;
    const auto begin = stderrText.rfind('\n', at);
    const auto end = stderrText.find('\n', at);
    // When the marker is on the first line, begin is npos and the unsigned arithmetic wraps: end -
    // npos - 1 equals end, the length of that line.
    return stderrText.substr(begin == std::string::npos ? 0 : begin + 1,
                             end == std::string::npos ? std::string::npos : end - begin - 1);
  }
  return "";
}

GameProcess::GameProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env,
                         const std::string& workDir) {
  // A file, unlike a pipe, never fills up and blocks the game, and it can still be read after the
  // game has ended.
  char pattern[] = "/tmp/e2e-stderr-XXXXXX";
  int fd = mkstemp(pattern);
  stderrPath_ = pattern;

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Laid over the inherited environment: a value adds or replaces a variable, nullopt removes it.
  // That is how a test takes DISPLAY away.
  for (const auto& [k, v] : env) {
    if (v) {
      vars[k] = *v;
    } else {
      vars.erase(k);
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  // These pointers lead into envStrings, so they are taken only once that vector is complete;
  // growing it could move the strings. argv is built the same way, and both lists must end with a
  // null pointer.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard error goes to the file; standard input reads as empty, and standard output stays
  // shared with the test.
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string cwd = workDir;
  // Changes the directory in the child only, before the program is looked up, so a relative path
  // is resolved from workDir.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    // Marks a program that never started: Running is then false and WaitExit returns nullopt at
    // once.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
}

// Running collects a child that has already ended, so the signal goes only to one still
// uncollected. The waitpid after it keeps a killed child from staying a zombie.
GameProcess::~GameProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(stderrPath_.c_str());
}

bool GameProcess::Running() {
  // waitpid hands out an exit status only once, so it is kept in status_ and not asked for again.
  // The pid_ test matters too: waitpid with -1 would collect any child, even that of another
  // GameProcess.
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // One number tells both endings apart: exit codes are 0 or more, signals negative, so SIGSEGV
  // gives -11.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return false;
}

// nullopt means that the program is still running at the deadline, or never started.
std::optional<int> GameProcess::WaitExit(milliseconds timeout) {
  WaitUntil([this] { return !Running(); }, timeout);
  return status_;
}

std::string GameProcess::Stderr() const {
  std::ifstream in(stderrPath_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Image::SavePpm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
  return true;
}

bool Image::SavePng(const std::string& path) const {
  std::string error;
  return trilogy::png::Write(path, width, height, 3, rgb, error);
}

// Counts pixels in a half-open rectangle, clipped to the image, so an empty image gives 0. Each
// channel may be off by one, as rounding varies: 0.9 of 255 is 229.5, which may be drawn as 0xE5
// or 0xE6.
int CountColour(const Image& img, std::uint32_t rgb, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      std::uint32_t p = img.At(x, y);
      bool near = true;
      for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
        near = near && std::abs(a - b) <= 1;
      }
      n += near;
    }
  }
  return n;
}

// A null name makes Xlib use DISPLAY. If opening fails, display_ is null and the other methods
// must not be called, so tests check ok() first.
X11Session::X11Session(const char* display) { display_ = XOpenDisplay(display); }

X11Session::~X11Session() {
  if (display_) XCloseDisplay(display_);
}

namespace {

// Xlib's default handler ends the process on an error such as BadWindow, which a window vanishing
// between two requests is enough to cause. The handler applies to the whole process, so each user
// puts the old one back.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

namespace {

// The first viewable window of class `wmClass` among `parent`'s children, or among
// their children (a window manager puts each top-level window into a frame of its own).
std::optional<unsigned long> FindByClass(Display* display, Window parent, const std::string& wmClass,
                                         int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &n)) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      XWindowAttributes attrs{};
      // A window of the right class that is not yet mapped is passed over; the caller's polling
      // finds it once it can be seen.
      if (hint.res_class && wmClass == hint.res_class &&
          XGetWindowAttributes(display, children[i], &attrs) && attrs.map_state == IsViewable) {
        found = children[i];
      }
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
  }
  // Goes deeper only after all windows of this level have failed, so an outer match wins over a
  // nested one.
  for (unsigned i = 0; i < n && !found && depth > 1; ++i) {
    found = FindByClass(display, children[i], wmClass, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

std::optional<unsigned long> X11Session::FindWindow(const std::string& wmClass,
                                                    milliseconds timeout) {
  std::optional<unsigned long> found;
  auto* old = XSetErrorHandler(IgnoreErrors);
  WaitUntil(
      [&] {
        // Depth 2 covers the root's children and, below a window manager's frames, their children.
        found = FindByClass(display_, DefaultRootWindow(display_), wmClass, 2);
        return found.has_value();
      },
      timeout);
  XSetErrorHandler(old);
  return found;
}

// _NET_WM_NAME, the UTF-8 title some windows (message boxes) carry without WM_NAME.
std::string X11Session::NetWmName(unsigned long window) {
  auto* old = XSetErrorHandler(IgnoreErrors);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string result;
  // The length 1024 counts 32-bit units, so up to 4096 bytes are read, while items counts bytes
  // for this 8-bit text.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                         False, XInternAtom(display_, "UTF8_STRING", False), &type, &format, &items,
                         &after, &data) == Success &&
      data) {
    result.assign(reinterpret_cast<char*>(data), items);
  }
  if (data) XFree(data);
  XSetErrorHandler(old);
  return result;
}

// Compares both kinds of title, and looks only at the root's direct children, where FindWindow
// goes one level further.
std::optional<unsigned long> X11Session::FindWindowByName(const std::string& name,
                                                          milliseconds timeout) {
  std::optional<unsigned long> found;
  WaitUntil(
      [&] {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return false;
        for (unsigned i = 0; i < n && !found; ++i) {
          if (WindowName(children[i]) == name || NetWmName(children[i]) == name) found = children[i];
        }
        if (children) XFree(children);
        return found.has_value();
      },
      timeout);
  return found;
}

bool X11Session::WindowExists(unsigned long window) {
  auto* old = XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attrs{};
  bool exists = XGetWindowAttributes(display_, window, &attrs) != 0;
  XSetErrorHandler(old);
  return exists;
}

std::string X11Session::WindowName(unsigned long window) {
  auto* old = XSetErrorHandler(IgnoreErrors);
  char* name = nullptr;
  std::string result;
  if (XFetchName(display_, window, &name) && name) {
    result = name;
    XFree(name);
  }
  XSetErrorHandler(old);
  return result;
}

// Returns the last title read, accepted or not, so the caller must test it again and can show it
// in a failure message.
std::string X11Session::WaitForName(unsigned long window,
                                    const std::function<bool(const std::string&)>& accept,
                                    milliseconds timeout) {
  std::string name;
  WaitUntil(
      [&] {
        name = WindowName(window);
        return accept(name);
      },
      timeout);
  return name;
}

// The window must be viewable, or X answers BadMatch. XSync waits until the server has handled the
// request, so keys sent next already go to this window.
void X11Session::Focus(unsigned long window) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

std::optional<X11Session::Geometry> X11Session::WindowGeometry(unsigned long window) {
  auto* old = XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attrs{};
  std::optional<Geometry> g;
  Window child = 0;
  int x = 0, y = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own origin gives its place on the screen.
  if (XGetWindowAttributes(display_, window, &attrs) &&
      XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    g = Geometry{x, y, attrs.width, attrs.height};
  }
  XSetErrorHandler(old);
  return g;
}

bool X11Session::Viewable(unsigned long window) {
  auto* old = XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attrs{};
  bool viewable = XGetWindowAttributes(display_, window, &attrs) && attrs.map_state == IsViewable;
  XSetErrorHandler(old);
  return viewable;
}

// This is a request to the window manager, which does the minimising; Unmap hides a window without
// one.
void X11Session::Minimise(unsigned long window) {
  XIconifyWindow(display_, window, DefaultScreen(display_));
  XSync(display_, False);
}

void X11Session::Restore(unsigned long window) {
  XMapRaised(display_, window);
  XSync(display_, False);
}

// A window manager following the EWMH convention sets this property on the root window, so its
// presence shows that one is running.
bool X11Session::WaitForWindowManager(milliseconds timeout) {
  Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  return WaitUntil(
      [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &after,
                                        &data) == Success &&
                     items > 0;
        if (data) XFree(data);
        return found;
      },
      timeout);
}

void X11Session::Unfocus() {
  // With the focus on None the server discards key events until a new focus is set.
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);
  XSync(display_, False);
}

void X11Session::Unmap(unsigned long window) {
  XUnmapWindow(display_, window);
  XSync(display_, False);
}

void X11Session::Map(unsigned long window) {
  XMapWindow(display_, window);
  XSync(display_, False);
}

void X11Session::Resize(unsigned long window, unsigned width, unsigned height) {
  XResizeWindow(display_, window, width, height);
  XSync(display_, False);
}

// Sends the window manager's ping and waits for the program to send it back, which it does only
// while it still handles events.
bool X11Session::Ping(unsigned long window, milliseconds timeout) {
  const Window root = DefaultRootWindow(display_);
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  // The answer goes to the root window, to whoever listens for substructure events there.
  XSelectInput(display_, root, SubstructureNotifyMask);
  static long serial = 1000;
  // Each ping has its own stamp, the first being 1001, so a late answer to an earlier ping is not
  // taken for this one.
  const long stamp = ++serial;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping);
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display_, window, False, NoEventMask, &e);
  XSync(display_, False);
  bool answered = false;
  WaitUntil(
      [&] {
        XEvent r{};
        // Takes queued messages off one by one, dropping those that do not match, until the answer
        // is found or the queue is empty.
        while (!answered && XCheckTypedWindowEvent(display_, root, ClientMessage, &r)) {
          answered = r.xclient.message_type == protocols &&
                     static_cast<Atom>(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == stamp;
        }
        return answered;
      },
      timeout);
  // Stops the root's events again, which would otherwise pile up unread in this connection's
  // queue.
  XSelectInput(display_, root, NoEventMask);
  return answered;
}

// Asks as a window manager's close button does; the program itself decides to end, so its normal
// shutdown and exit code can be tested.
void X11Session::Close(unsigned long window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &e);
  XSync(display_, False);
}

// The server treats this like a real key press: it goes to the focused window, and the key stays
// down until KeyUp, even if the focus moves meanwhile.
void X11Session::KeyDown(const char* keysym) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XSync(display_, False);
}

void X11Session::KeyUp(const char* keysym) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void X11Session::Tap(const char* keysym, milliseconds hold) {
  KeyDown(keysym);
  std::this_thread::sleep_for(hold);
  KeyUp(keysym);
}

// Returns an empty image when the window cannot be read. Colour counts on it are 0, so a polling
// caller simply tries again.
Image X11Session::Capture(unsigned long window) {
  Image image;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(display_, window, &attrs)) return image;
  // A window that a window manager is just mapping or framing cannot be read: no image.
  auto* old = XSetErrorHandler(IgnoreErrors);
  XImage* x = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attrs.width),
                        static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  // Makes sure any error from the request arrives while IgnoreErrors is still installed.
  XSync(display_, False);
  XSetErrorHandler(old);
  if (!x) return image;
  image.width = attrs.width;
  image.height = attrs.height;
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int xx = 0; xx < image.width; ++xx) {
      unsigned long p = XGetPixel(x, xx, y);
      // Rows are stored from the top without padding, three bytes a pixel: at width 800, pixel (2,
      // 1) starts at (800 + 2) * 3 = 2406.
      std::uint8_t* d = &image.rgb[(static_cast<std::size_t>(y) * image.width + xx) * 3];
      // The shifts expect red, green and blue in the masks 0xFF0000, 0xFF00 and 0xFF, so 0x33E633
      // is stored as 0x33, 0xE6, 0x33.
      d[0] = static_cast<std::uint8_t>((p & x->red_mask) >> 16);
      d[1] = static_cast<std::uint8_t>((p & x->green_mask) >> 8);
      d[2] = static_cast<std::uint8_t>(p & x->blue_mask);
    }
  }
  XDestroyImage(x);
  return image;
}

void X11Session::Sync() { XSync(display_, False); }

}  // namespace e2e
