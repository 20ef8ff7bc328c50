// font.h -- fonts of the system as bitmap display lists
//
// CreateFontA resolves the face through fontconfig as a font mapper would ("Courier New"
// finds Liberation Mono, "arial" Liberation Sans). wglUseFontBitmapsA renders each code
// of the selected font with FreeType as a 1-bit bitmap into one glBitmap display list;
// codes are bytes of Windows-1251 (RUSSIAN_CHARSET) or Windows-1252 (other sets).
#pragma once

#include "wintypes.h"

// height < 0: character height in pixels; height > 0: cell height; 0: a default size.
// width 0 keeps the face's aspect, otherwise the average character width in pixels.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  const char* faceName);
// Selects a font into dc; returns the font selected before (null at first).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// Compiles `count` lists from listBase on, for the codes first..first+count-1 of the
// font selected into dc, in the current rendering context.
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase);

namespace platform {

// The file fontconfig chose for a font; for tests.
const char* FontFilePath(HFONT font);

}  // namespace platform
