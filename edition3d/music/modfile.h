// modfile.h -- the file layer the loader reads through: a callback table and resources
#pragma once

#include <cstdint>

namespace prismat {

using FileOpenFn = void* (*)(const char* name);
using FileCloseFn = void (*)(void* handle);
using FileReadFn = std::uint32_t (*)(void* buffer, std::uint32_t count, void* handle);
using FileSeekFn = void (*)(void* handle, std::int32_t offset, std::uint8_t origin);
using FileTellFn = std::uint32_t (*)(void* handle);

struct FileCallbacks {
  FileOpenFn open;
  FileCloseFn close;
  FileReadFn read;
  FileSeekFn seek;
  FileTellFn tell;
};

// Seek origins.
constexpr std::uint8_t kSeekSet = 0;
constexpr std::uint8_t kSeekCurrent = 1;
constexpr std::uint8_t kSeekEnd = 2;

// Stores all five, or clears the table when any is missing.
void SetFileCallbacks(FileOpenFn open, FileCloseFn close, FileReadFn read, FileSeekFn seek,
                      FileTellFn tell);
const FileCallbacks& CurrentFileCallbacks();

// The type under which ResourceOpen looks resources up; MusicLoad stores it before
// loading. The text is not copied.
void SetResourceType(const char* type);

// A resource of the program served as an in-memory file.
struct ResourceFile {
  std::uint32_t length;
  std::uint32_t position;  // always 0..length
  const std::uint8_t* data;  // not owned
};

// A missing resource gives an empty file; null only when memory runs out.
void* ResourceOpen(const char* name);
void ResourceClose(void* file);
std::uint32_t ResourceRead(void* buffer, std::uint32_t count, void* file);
void ResourceSeek(void* file, std::int32_t offset, std::uint8_t origin);
std::uint32_t ResourceTell(void* file);

// The loader's handle; owns the handle the open callback returned.
struct ModuleFile {
  void* handle;
};

// Null when no callback table is installed or the open callback fails.
ModuleFile* ModuleFileOpen(const char* name);
void ModuleFileClose(ModuleFile* file);
std::uint32_t ModuleFileRead(void* buffer, std::uint32_t count, ModuleFile* file);
void ModuleFileSeek(ModuleFile* file, std::int32_t offset, std::uint8_t origin);
std::uint32_t ModuleFileTell(ModuleFile* file);

}  // namespace prismat
