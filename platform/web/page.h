// page.h -- the page's side of the web backend (library.js), as the C++ side calls it
#pragma once

#include <cstdint>

extern "C" {

// Sizes the canvas "#canvas" to the client area and starts taking keys and focus
// changes from the page; 0 when the page has no canvas.
int trilogy_page_open(int width, int height);
// The canvas width (vertical 0) or height (1).
int trilogy_page_size(int vertical);
void trilogy_page_title(const char* utf8);
// 0 none, 1 arrow, 2 crosshair.
void trilogy_page_cursor(int kind);
void trilogy_page_message(const char* utf8Caption, const char* utf8Text);
// Counts a finished frame for the page.
void trilogy_frame_presented();
// Gives the browser its turn; the program goes on after ms milliseconds (0: as soon as
// the browser has done what waits), or earlier when a key or a focus change comes in.
void trilogy_hand_back(int ms);

int trilogy_audio_open();
void trilogy_audio_write(const void* data, std::uint32_t bytes, std::uint32_t loops);
std::uint32_t trilogy_audio_position();
int trilogy_audio_playing();
void trilogy_audio_reset();
void trilogy_audio_close();

// Called by the page.
void trilogy_web_key(int vk, int down, int repeat, int alt);
void trilogy_web_activate(int active);

}  // extern "C"
