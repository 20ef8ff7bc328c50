// render.cpp -- loads the module through stdio callbacks and writes the mixer's blocks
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
#include "music/output.h"
#include "xm2wav/xm2wav.h"

namespace prismat {

namespace {

void ReleaseMixer() {
  FreeAccumulation();
  FreeRing();
  Mixer.currentSong = nullptr;
  FreeBlockInfo();
  Mixer.fillIndex = 0;
}

}  // namespace

// xm2wav links the player's core without its sound output: with no device and no player
// thread, stopping a song (SongFree does it first) only releases the mixer's buffers.
bool SongStop(MusicSong* song) {
  if (song == nullptr) return false;
  ReleaseMixer();
  return true;
}

}  // namespace prismat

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

// The output file is written under a temporary name and renamed only when complete.
struct OutputFile {
  std::FILE* file = nullptr;
  std::string temporary;
  bool toStdout = false;
  ~OutputFile() {
    if (!toStdout && file != nullptr) std::fclose(file);
    if (!temporary.empty()) std::remove(temporary.c_str());
  }
};

bool OpenOutput(const std::string& path, OutputFile& out, std::string& error) {
  if (path == "-") {
    out.file = stdout;
    out.toStdout = true;
    return true;
  }
  std::string name = path + ".XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  out.temporary = buffer.data();
  out.file = fdopen(fd, "wb");
  if (out.file == nullptr) {
    close(fd);
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; a rendered WAV is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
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
  if (std::fclose(f) != 0 || std::rename(out.temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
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
  if (!Render(options, error)) {
    std::fprintf(stderr, "xm2wav: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace prismat::xm2wav
