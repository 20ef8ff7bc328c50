// _ogl.h -- Kelvo's OpenGL context and the frame: field, rhombs, cutter, HUD, bonuses
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace kelvo {

// DC, pixel format, RC made current, clear colour, viewport.
void SetUpContext(HWND window);
void ReleaseContext(HWND window);
void ChooseFormat(HDC dc);
// Viewport over WinWidth x WinHeight; the projection stays the identity (view units
// -1..+1 across the client area).
void ResizeView();

// One whole frame: RenderScene, the bonus tick, the buffer swap.
void DrawScene();
// The frame's drawing, steps before the bonus tick: the field translated by (FieldX,
// FieldY) with rhombs and cutter on it, then the HUD, help line and message (which
// counts its MessageTimer down). Tests read it back before any swap.
void RenderScene();
// Once per frame: counts down to the next bonus, ends SPEED and SLOW, grants a new one.
void BonusTick();

// The HUD's time: minutes " : " seconds of Cutter.Time, without leading zeros.
std::string TimeText(std::int32_t ticks);

}  // namespace kelvo
