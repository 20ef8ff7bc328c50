// modfile.cpp -- the file callback table and the resource-backed in-memory file
#include "music/modfile.h"

#include <cstring>

#include "music/memory.h"
#include "platform/resources.h"

namespace prismat {

namespace {

// Gives the module loader one file interface whose source can be swapped. The ModuleFile functions
// forward to the installed callback table; the Resource functions are one set that fits it,
// serving a program resource straight from memory. An open callback's result is wrapped in a
// ModuleFile, and later calls pass that handle back through whichever table is current then. The
// table must therefore stay the same from open to close, and the resource type must be set before
// a resource is opened.
FileCallbacks Callbacks{};
const char* ResourceType = nullptr;

}  // namespace

void SetFileCallbacks(FileOpenFn open, FileCloseFn close, FileReadFn read, FileSeekFn seek,
                      FileTellFn tell) {
  if (open && close && read && seek && tell) {
    Callbacks = FileCallbacks{open, close, read, seek, tell};
  } else {
    Callbacks = FileCallbacks{};
  }
}

const FileCallbacks& CurrentFileCallbacks() { return Callbacks; }

void SetResourceType(const char* type) { ResourceType = type; }

void* ResourceOpen(const char* name) {
  auto* file = NewZeroed<ResourceFile>();
  if (file == nullptr) return nullptr;  // out of memory: the open fails
  // The zeroed struct is already a valid empty file: length and position are 0, so reads deliver
  // nothing and seeks stay at 0.
  if (name == nullptr || ResourceType == nullptr) return file;
  HRSRC found = FindResourceA(nullptr, name, ResourceType);
  if (found == nullptr) return file;
  const void* locked = LockResource(LoadResource(nullptr, found));
  if (locked == nullptr) return file;
  file->data = static_cast<const std::uint8_t*>(locked);
  // Set only once data is non-null, so a non-zero length implies bytes to read.
  file->length = SizeofResource(nullptr, found);
  return file;
}

// Frees only the bookkeeping struct; the resource bytes are not owned.
void ResourceClose(void* file) { delete static_cast<ResourceFile*>(file); }

std::uint32_t ResourceRead(void* buffer, std::uint32_t count, void* handle) {
  auto* file = static_cast<ResourceFile*>(handle);
  if (file == nullptr || buffer == nullptr) return 0;
  // Compared as a subtraction so that position + count cannot wrap past length.
  if (count >= file->length - file->position) count = file->length - file->position;
  // An empty file has null data, which must not reach memcpy even for zero bytes.
  if (count > 0) std::memcpy(buffer, file->data + file->position, count);
  file->position += count;
  return count;
}

void ResourceSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
  auto* file = static_cast<ResourceFile*>(handle);
  if (file == nullptr) return;
  // Unsigned arithmetic: a position before the start wraps to a huge value and so
  // lands at length below.
  const auto delta = static_cast<std::uint32_t>(offset);
  switch (origin) {
    case kSeekSet: file->position = delta; break;
    case kSeekCurrent: file->position += delta; break;
    // With length 16 and offset -4, the unsigned sum wraps round to 12.
    case kSeekEnd: file->position = file->length + delta; break;
    default: break;
  }
  // Restores position <= length, which the subtraction in ResourceRead relies on.
  if (file->position > file->length) file->position = file->length;
}

std::uint32_t ResourceTell(void* handle) {
  auto* file = static_cast<ResourceFile*>(handle);
  return file == nullptr ? 0 : file->position;
}

ModuleFile* ModuleFileOpen(const char* name) {
  if (Callbacks.open == nullptr) return nullptr;
  auto* file = NewZeroed<ModuleFile>();
  if (file == nullptr) return nullptr;
  file->handle = Callbacks.open(name);
  // A failed open must not leave a wrapper behind, so callers need only test for null.
  if (file->handle == nullptr) {
    delete file;
    return nullptr;
  }
  return file;
}

void ModuleFileClose(ModuleFile* file) {
  if (file == nullptr) return;
  if (Callbacks.close != nullptr) Callbacks.close(file->handle);
  delete file;
}

std::uint32_t ModuleFileRead(void* buffer, std::uint32_t count, ModuleFile* file) {
  if (file == nullptr || Callbacks.read == nullptr) return 0;
  const std::uint32_t delivered = Callbacks.read(buffer, count, file->handle);
  // A callback that claims more than was asked would make callers read garbage.
  return delivered > count ? count : delivered;
}

void ModuleFileSeek(ModuleFile* file, std::int32_t offset, std::uint8_t origin) {
  if (file == nullptr || Callbacks.seek == nullptr) return;
  Callbacks.seek(file->handle, offset, origin);
}

std::uint32_t ModuleFileTell(ModuleFile* file) {
  if (file == nullptr || Callbacks.tell == nullptr) return 0;
  return Callbacks.tell(file->handle);
}

}  // namespace prismat
