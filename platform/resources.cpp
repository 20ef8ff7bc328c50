// resources.cpp -- the table of resources compiled into the program
#include "resources.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

struct ResourceObject {
  const unsigned char* data;
  std::size_t size;
};

namespace {

using Key = std::pair<std::string, std::string>;  // name, type
using KeyView = std::pair<std::string_view, std::string_view>;

// Lookups compare views of the caller's texts, so that finding a resource never
// allocates and so cannot fail for want of memory.
struct KeyLess {
  using is_transparent = void;
  static KeyView View(const Key& key) { return {key.first, key.second}; }
  static KeyView View(const KeyView& key) { return key; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return View(a) < View(b);
  }
};

struct Registry {
  std::mutex lock;
  // Map nodes never move, so an HRSRC stays valid until its entry is removed.
  std::map<Key, ResourceObject, KeyLess> entries;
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
  auto it = r.entries.find(KeyView{name, type});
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
