// files.h -- reading files by their ANSI (Windows-1251) names
//
// Names are bytes of the ANSI code page, relative names resolve against the current
// directory; on disk they are UTF-8, so F8 E0 F0 E8 EA ".bmp" opens "шарик.bmp". Only
// what the texture loader needs is offered: open an existing file for reading, its
// size, a position, plain reads, close.
#pragma once

#include "wintypes.h"

struct FileObject;
using HANDLE = FileObject*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// GetLastError codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;  // also for a directory
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_READ_FAULT = 30;

// Called by the texture loader. Only GENERIC_READ with OPEN_EXISTING is supported;
// INVALID_HANDLE_VALUE and GetLastError's code when the file cannot be opened.
HANDLE CreateFileA(const char* fileName, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
// The low 32 bits of the size (the high half through `high` when it is not null).
DWORD GetFileSize(HANDLE file, DWORD* high);
// Moves to `distance` bytes from the start (FILE_BEGIN only); the new position.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// Reads up to `count` bytes; *read is less than count only at the end of the file.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL CloseHandle(HANDLE file);
// The code of the last failed call on this thread.
DWORD GetLastError();
