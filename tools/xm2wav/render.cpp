// render.cpp -- loads the module through stdio callbacks and writes the mixer's blocks
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "music/loader.h"
#include "music/mixer.h"
#include "music/engine.h"
#include "music/modfile.h"
#include "trilogy_version.h"
#include "xm2wav/xm2wav.h"

namespace prismat::xm2wav {

namespace {

void* StdioOpen(const char* name) { return std::fopen(name, "rb"); }
void StdioClose(void* f) { std::fclose(static_cast<std::FILE*>(f)); }
uint32_t StdioRead(void* buffer, uint32_t count, void* f) {
  return uint32_t(std::fread(buffer, 1, count, static_cast<std::FILE*>(f)));
}
void StdioSeek(void* f, int32_t offset, uint8_t origin) {
  const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  std::fseek(static_cast<std::FILE*>(f), offset, whence);
}
uint32_t StdioTell(void* f) {
  const long at = std::ftell(static_cast<std::FILE*>(f));
  return at < 0 ? 0 : uint32_t(at);
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

void WavHeader(uint8_t (&h)[44], uint64_t frames) {
  const uint32_t dataBytes = uint32_t(frames * 4);
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, kMixRate);
  Put32(h + 28, kMixRate * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

// The mixer's buffers and the song, released in the order the mixer expects.
struct Session {
  MusicSong* song = nullptr;
  ~Session() {
    if (song != nullptr) {
      SongFree(song);
    } else {
      ReleaseMixer();
    }
  }
};

// Where the WAV goes. A regular file (new or old, named directly or through links) is
// written under a temporary name beside it and renamed over it only when complete, so a
// failure leaves no partial file. A character device or a FIFO is written in place:
// replacing it would destroy the node, and its reader wants the bytes.
struct OutputFile {
  std::FILE* file = nullptr;
  std::string temporary;  // set while a temporary file exists
  std::string target;     // the name the temporary file is renamed to
  bool toStdout = false;
  bool inPlace = false;
  bool restorePipe = false;  // SIGPIPE was ignored for a FIFO and is to be restored
  struct sigaction pipeAction {};
  ~OutputFile() {
    if (!toStdout && file != nullptr) std::fclose(file);
    if (!temporary.empty()) std::remove(temporary.c_str());
    if (restorePipe) sigaction(SIGPIPE, &pipeAction, nullptr);
  }
};

// The longest chain of links followed, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// Follows the last component of path through symbolic links, relative targets against
// the link's folder, to the name that is to be replaced or created. Only the last
// component matters: the rename replaces an entry of its folder, and the folders on the
// way are resolved by the kernel. On success st holds the lstat of the name, or
// exists is false when nothing has that name yet.
bool ResolveLinks(const std::string& path, std::string& target, struct stat& st, bool& exists,
                  int& err) {
  target = path;
  for (int links = 0;; ++links) {
    if (lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        err = errno;
        return false;
      }
      exists = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return true;
    }
    if (links == kMaxLinks) {
      err = ELOOP;
      return false;
    }
    std::vector<char> buffer(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n;
    while ((n = readlink(target.c_str(), buffer.data(), buffer.size())) >= ssize_t(buffer.size()))
      buffer.resize(buffer.size() * 2);
    if (n < 0) {
      err = errno;
      return false;
    }
    const std::string link(buffer.data(), size_t(n));
    const size_t slash = target.rfind('/');
    target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
}

bool OpenOutput(const std::string& path, OutputFile& out, std::string& error) {
  if (path == "-") {
    out.file = stdout;
    out.toStdout = true;
    return true;
  }
  const auto fail = [&](int err, const std::string& via = {}) {
    error = "cannot write " + path + (via.empty() || via == path ? "" : " (a link to " + via + ")") +
            ": " + std::strerror(err);
    return false;
  };

  // The kernel follows the links first, so that /dev/stdout and the other links of
  // /proc/self/fd reach what they stand for.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      struct stat opened;
      if (fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
        close(fd);
        error = "cannot write " + path + ": it changed while being opened";
        return false;
      }
      out.file = fdopen(fd, "wb");
      if (out.file == nullptr) {
        const int err = errno;
        close(fd);
        return fail(err);
      }
      out.inPlace = true;
      if (S_ISFIFO(opened.st_mode)) {
        // A reader that goes away is a failed write to report, not a silent death.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        out.restorePipe = sigaction(SIGPIPE, &ignore, &out.pipeAction) == 0;
      }
      return true;
    }
    if (!S_ISREG(st.st_mode)) {
      error = "cannot write " + path + ": not a regular file, character device or FIFO";
      return false;
    }
  } else if (errno != ENOENT) {
    return fail(errno);
  }

  std::string target;
  bool exists = false;
  int err = 0;
  if (!ResolveLinks(path, target, st, exists, err)) return fail(err);
  if (exists && !S_ISREG(st.st_mode)) {  // replaced since the stat above
    error = "cannot write " + path + ": it changed while being opened";
    return false;
  }
  std::string name = target + ".XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return fail(errno, target);
  out.temporary = buffer.data();
  out.target = target;
  out.file = fdopen(fd, "wb");
  if (out.file == nullptr) {
    err = errno;
    close(fd);
    return fail(err, target);
  }
  // mkstemp makes the file private. A file being replaced keeps its owner where that is
  // allowed (root's rewrite of a user's file) and its permissions; a new WAV is an
  // ordinary file under the umask.
  mode_t mode;
  if (exists) {
    if (st.st_uid != geteuid() || st.st_gid != getegid())
      (void)fchown(fd, st.st_uid, st.st_gid);  // not allowed for others' files: theirs now
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) return fail(errno, target);
  return true;
}

bool FinishOutput(const std::string& path, OutputFile& out, std::string& error) {
  if (out.toStdout) {
    if (std::fflush(out.file) != 0) {
      error = std::string("cannot write to standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  std::FILE* f = out.file;
  out.file = nullptr;
  if (std::fclose(f) != 0 ||
      (!out.inPlace && std::rename(out.temporary.c_str(), out.target.c_str()) != 0)) {
    error = "cannot write " + path +
            (out.target.empty() || out.target == path ? "" : " (a link to " + out.target + ")") +
            ": " + std::strerror(errno);
    return false;
  }
  out.temporary.clear();
  return true;
}

}  // namespace

bool Render(const Options& options, std::string& error) {
  // Opened here first only to tell a missing file apart from a malformed one.
  if (std::FILE* probe = std::fopen(options.input.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "cannot read " + options.input + ": " + std::strerror(errno);
    return false;
  }
  SetFileCallbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell);
  Session session;
  session.song = SongLoad(options.input.c_str());
  if (session.song == nullptr) {
    error = options.input + " is not an XM module the player can load";
    return false;
  }
  ResetVoices(session.song);
  SongReset(session.song);
  Mixer.currentSong = session.song;
  Mixer.fillIndex = 0;
  if (!AllocateBlockInfo() || !AllocateRing() || !AllocateAccumulation()) {
    error = "out of memory";
    return false;
  }

  OutputFile out;
  if (!OpenOutput(options.output, out, error)) return false;
  uint8_t header[44];
  WavHeader(header, options.frames);
  bool ok = std::fwrite(header, 1, sizeof header, out.file) == sizeof header;

  std::vector<uint8_t> bytes;
  for (uint64_t done = 0; ok && done < options.frames;) {
    const int32_t block = Mixer.fillIndex;
    FillBlock();
    const int16_t* pcm = Mixer.ring + size_t(block) * kBlockFrames * 2;
    const size_t frames = size_t(std::min<uint64_t>(kBlockFrames, options.frames - done));
    if constexpr (std::endian::native == std::endian::little) {
      ok = std::fwrite(pcm, 4, frames, out.file) == frames;
    } else {
      bytes.resize(frames * 4);
      for (size_t i = 0; i < frames * 2; ++i) Put16(&bytes[i * 2], uint16_t(pcm[i]));
      ok = std::fwrite(bytes.data(), 4, frames, out.file) == frames;
    }
    done += frames;
  }
  if (!ok) {
    error = (out.toStdout ? std::string("cannot write to standard output")
                          : "cannot write " + options.output) +
            ": " + std::strerror(errno);
    return false;
  }
  return FinishOutput(options.output, out, error);
}

int Main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "xm2wav: %s\n", error.c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("xm2wav (trilogy) " TRILOGY_VERSION "\n", stdout);
    return 0;
  }
  if (!Render(options, error)) {
    std::fprintf(stderr, "xm2wav: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace prismat::xm2wav
