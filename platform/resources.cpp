// resources.cpp -- the table of resources compiled into the program
#include "resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

struct ResourceObject {
  const unsigned char* data;
  std::size_t size;
};

namespace {

struct Registry {
  std::mutex lock;
  // Map nodes never move, so an HRSRC stays valid until its entry is removed.
  std::map<std::pair<std::string, std::string>, ResourceObject> entries;
};

// Function-local so that registrations from other files' static initialisers find it
// constructed whatever the order of initialisation.
Registry& Resources() {
  static Registry registry;
  return registry;
}

}  // namespace

HRSRC FindResourceA(HMODULE, const char* name, const char* type) {
  if (name == nullptr || type == nullptr) return nullptr;
  Registry& r = Resources();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.entries.find({name, type});
  return it == r.entries.end() ? nullptr : &it->second;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? nullptr : resource->data;
}

const void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? 0 : static_cast<DWORD>(resource->size);
}

namespace platform {

void RegisterResource(const char* name, const char* type, const unsigned char* data,
                      std::size_t size) {
  if (name == nullptr || type == nullptr || (data == nullptr && size != 0)) return;
  // Sizes are reported as 32-bit counts; a larger resource would be misreported.
  if (size > 0xFFFFFFFFu) return;
  Registry& r = Resources();
  std::lock_guard<std::mutex> hold(r.lock);
  r.entries.insert_or_assign({name, type}, ResourceObject{data, size});
}

void UnregisterResource(const char* name, const char* type) {
  if (name == nullptr || type == nullptr) return;
  Registry& r = Resources();
  std::lock_guard<std::mutex> hold(r.lock);
  r.entries.erase({name, type});
}

}  // namespace platform
