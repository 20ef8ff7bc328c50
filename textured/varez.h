// varez.h -- Kelvo2004's shared globals, its random source and the texture loader
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/glcontext.h"
#include "platform/random.h"
#include "platform/window.h"

namespace kelvo2004 {

// Fixed at start; of these only FullScreen and Done are ever written.
extern std::int32_t WinWidth;   // 800: logical screen width, the text frame
extern std::int32_t WinHeight;  // 600
extern std::int32_t ColorBits;  // 32: colour bits asked of the pixel format
extern bool FullScreen;         // the /fullscreen switch
extern bool Done;               // ends the message loop
extern float ViewWidth, ViewHeight;  // 20 x 20: world extent of the view
extern float ViewLeft, ViewRight;    // -10, 10
extern float ViewBottom, ViewTop;    // -10, 10

// Plain variables, zero at start.
extern std::int64_t CountsPerSecond;  // performance counter rate
extern std::int32_t CountsPerMs;
extern std::uint8_t Keys[256];  // 1 while the key with this virtual-key code is down
extern bool Active;             // the application is in the foreground
extern GLuint FontBase;         // first of the 96 glyph lists
extern HWND hWnd;
extern HDC hDC;
extern HGLRC hRC;
extern float CellWidth, CellHeight;  // world size of a field cell

// Back to the values at program start (the random state is left alone); for tests.
void ResetVarez();

// The program's one random source, seeded by CreateGame.
platform::RandomSource& GameRandom();
std::int32_t Random(std::int32_t n);  // 0..n-1

// Run-time error codes of the file layer.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorReadPastEnd = 100;

// A picture as the texture gets it: rows top first, 4 bytes a texel (r, g, b, a), alpha
// 255 exactly where the file holds pure white.
struct TexturePicture {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Texels;
};

// The whole file in memory: 0, or kErrorReadPastEnd when it ends before its header or
// its pixels. Nothing is reserved before the size has been checked.
int DecodeBmp(std::span<const std::uint8_t> file, TexturePicture& picture);
// Reads a file named in Windows-1251 from the current directory: 0, the system's code
// when it cannot be opened (2 for a missing file), or kErrorReadPastEnd.
int ReadBmpFile(const char* fileName, TexturePicture& picture);
// Makes a mipmapped RGBA texture of the picture and leaves it bound; needs a current
// rendering context. A file that cannot be read ends the program (RunError).
void LoadTexture(const char* fileName, GLuint& texture);
// The fatal report: a box titled "Error" (also on standard error) naming the code and
// the address of the code that failed; then the process ends with the code.
[[noreturn]] void RunError(int code, const void* address, const char* detail);

}  // namespace kelvo2004
