// What the window shows, written as an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <string>

// The first window SDL knows (the library's own, or the game's), 0 when none.
uint32_t FirstWindow();
// Whether the window's surface holds anything but black (a picture was shown).
bool WindowShowsPicture(uint32_t window);
// False, with a message, when the window has no surface or the file cannot
// be written.
bool WriteWindowPng(uint32_t window, const std::string& path, std::string* error);
