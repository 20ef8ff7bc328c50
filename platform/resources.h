// resources.h -- named resources compiled into the program
//
// The build embeds files as resources (trilogy_embed_resource in CMake); the generated
// code registers them before main runs. Lookups compare name and type exactly.
#pragma once

#include <cstddef>

#include "wintypes.h"

struct ResourceObject;
using HRSRC = ResourceObject*;
using HGLOBAL = const void*;

// Null when the program holds no resource of that name and type.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

namespace platform {

// Called by the generated registration code, and by tests that need a resource.
// The bytes are not copied and must outlive the program's use of them.
void RegisterResource(const char* name, const char* type, const unsigned char* data,
                      std::size_t size);
// Removes a registration made by a test.
void UnregisterResource(const char* name, const char* type);

}  // namespace platform
