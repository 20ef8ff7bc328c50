// varez.cpp -- Kelvo2004's shared globals, its random source and the texture loader
#include "varez.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/msgbox.h"

namespace kelvo2004 {

std::int32_t WinWidth = 800;
std::int32_t WinHeight = 600;
std::int32_t ColorBits = 32;
bool FullScreen = false;
bool Done = false;
float ViewWidth = 20.0f, ViewHeight = 20.0f;
float ViewLeft = -10.0f, ViewRight = 10.0f;
float ViewBottom = -10.0f, ViewTop = 10.0f;

std::int64_t CountsPerSecond = 0;
std::int32_t CountsPerMs = 0;
std::uint8_t Keys[256] = {};
bool Active = false;
GLuint FontBase = 0;
HWND hWnd = nullptr;
HDC hDC = nullptr;
HGLRC hRC = nullptr;
float CellWidth = 0, CellHeight = 0;

void ResetVarez() {
  FullScreen = false;
  Done = false;
  CountsPerSecond = 0;
  CountsPerMs = 0;
  std::memset(Keys, 0, sizeof Keys);
  Active = false;
  FontBase = 0;
  hWnd = nullptr;
  hDC = nullptr;
  hRC = nullptr;
  CellWidth = CellHeight = 0;
}

platform::RandomSource& GameRandom() {
  static platform::RandomSource source(0);
  return source;
}

std::int32_t Random(std::int32_t n) { return GameRandom().Random(n); }

namespace {

// The part of the file header and info header that is read as one block.
constexpr std::size_t kHeaderBlock = 52;

struct BmpLayout {
  std::uint32_t offset, width, height, rowBytes;
  std::uint64_t end;  // one past the last pixel byte
};

std::uint32_t Word(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }

// Only the low halves of offset, width and height are used: every file is read as an
// uncompressed 24-bit bottom-up picture.
BmpLayout Layout(const std::uint8_t* header) {
  BmpLayout l{};
  l.offset = Word(header + 10);
  l.width = Word(header + 18);
  l.height = Word(header + 22);
  const std::uint32_t filler = (4 - (3 * l.width) % 4) % 4;
  l.rowBytes = 3 * l.width + filler;
  l.end = std::uint64_t{l.offset} + std::uint64_t{l.height} * l.rowBytes;
  return l;
}

const char* ErrorReason(int code) {
  switch (code) {
    case kErrorFileNotFound: return "file not found";
    case 3: return "path not found";
    case 5: return "file access denied";
    case kErrorReadPastEnd: return "read beyond end of file";
    default: return "file error";
  }
}

}  // namespace

int DecodeBmp(std::span<const std::uint8_t> file, TexturePicture& picture) {
  if (file.size() < kHeaderBlock) return kErrorReadPastEnd;
  const BmpLayout l = Layout(file.data());
  // A header may promise more than the file holds; refuse before reserving anything.
  if (l.end > file.size()) return kErrorReadPastEnd;
  picture.Width = static_cast<std::int32_t>(l.width);
  picture.Height = static_cast<std::int32_t>(l.height);
  picture.Texels.assign(std::size_t{l.width} * l.height * 4, 0);
  for (std::uint32_t k = 0; k < l.height; ++k) {
    // The first row stored is the picture's bottom row: it becomes the last buffer row.
    const std::uint8_t* in = file.data() + l.offset + std::size_t{k} * l.rowBytes;
    std::uint8_t* out = picture.Texels.data() + std::size_t{l.height - 1 - k} * l.width * 4;
    for (std::uint32_t c = 0; c < l.width; ++c, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = (in[0] == 255 && in[1] == 255 && in[2] == 255) ? 255 : 0;
    }
  }
  return 0;
}

int ReadBmpFile(const char* fileName, TexturePicture& picture) {
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  int result = kErrorReadPastEnd;
  std::uint8_t header[kHeaderBlock];
  DWORD read = 0;
  DWORD high = 0;
  const std::uint64_t size = GetFileSize(file, &high) | (std::uint64_t{high} << 32);
  if (ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header) {
    const BmpLayout l = Layout(header);
    if (l.end <= size) {
      // Header and pixels are read again as one span, the header block included.
      std::vector<std::uint8_t> bytes(std::max<std::uint64_t>(l.end, kHeaderBlock));
      if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
          ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
          read == bytes.size()) {
        result = DecodeBmp(bytes, picture);
      }
    }
  }
  CloseHandle(file);
  return result;
}

void LoadTexture(const char* fileName, GLuint& texture) {
  TexturePicture picture;
  if (int code = ReadBmpFile(fileName, picture)) {
    RunError(code, __builtin_return_address(0), fileName);
  }
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // Scales pictures of any size to powers of two; an empty one leaves the texture empty.
  if (picture.Width > 0 && picture.Height > 0) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, picture.Width, picture.Height, GL_RGBA,
                      GL_UNSIGNED_BYTE, picture.Texels.data());
  }
}

void RunError(int code, const void* address, const char* detail) {
  char text[512];
  std::snprintf(text, sizeof text, "Runtime error %d at %p (%s: %s)", code, address,
                detail ? detail : "", ErrorReason(code));
  MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
  // As the run-time library's halt: the process ends here with the code, and every
  // window it had goes with it.
  std::_Exit(code);
}

}  // namespace kelvo2004
