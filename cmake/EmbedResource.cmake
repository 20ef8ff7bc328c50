# EmbedResource.cmake -- compiles a file made at build time into a program as a resource
#
#   trilogy_embed_resource(<target> <name> <type> <file> [DEPENDS <target or file>...])
#
# Generates a C++ file that holds the bytes of <file> and registers them under
# (<name>, <type>) with platform::RegisterResource before main runs, and adds it to
# <target>, which must be an executable (or a shared or object library): a static
# library would let the linker drop the unreferenced registration. The file is a
# dependency of the generated code, so a rebuilt file is embedded again. A relative
# <file> is taken from the current source directory. DEPENDS adds what makes the file
# when that lives in another directory (a custom target, for instance).
#
# The same file runs as a script (cmake -P) to do the generation at build time.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_OUTPUT)
  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    set(body "  0")  # an array cannot be empty; the registered size stays 0
  else()
    # Sixteen bytes a line: break the digits first, then turn each pair into a literal.
    string(REGEX REPLACE "(................................)" "\\1\n  " body "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${body}")
    set(body "  ${body}")
  endif()
  file(WRITE "${EMBED_OUTPUT}"
"// Generated from ${EMBED_INPUT} by EmbedResource.cmake; do not edit.
#include <cstddef>

namespace platform {
void RegisterResource(const char* name, const char* type, const unsigned char* data,
                      std::size_t size);
}  // namespace platform

namespace {

alignas(16) const unsigned char kData[] = {
${body}
};

struct Registration {
  Registration() { platform::RegisterResource(\"${EMBED_NAME}\", \"${EMBED_TYPE}\", kData, ${size}); }
} registration;

}  // namespace
")
  return()
endif()

function(trilogy_embed_resource target name type file)
  cmake_parse_arguments(PARSE_ARGV 4 EMBED "" "" "DEPENDS")
  if(EMBED_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "trilogy_embed_resource: unexpected arguments ${EMBED_UNPARSED_ARGUMENTS}")
  endif()
  foreach(text IN ITEMS "${name}" "${type}")
    if(NOT text MATCHES "^[A-Za-z0-9_.-]+$")
      message(FATAL_ERROR "trilogy_embed_resource: \"${text}\" is not a plain resource name")
    endif()
  endforeach()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY" OR kind STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "trilogy_embed_resource: ${target} is a ${kind}; the registration "
                        "would never be linked in")
  endif()

  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${target}_${name}_${type}" stem)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${input} -DEMBED_OUTPUT=${output}
            -DEMBED_NAME=${name} -DEMBED_TYPE=${type} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${input}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" ${EMBED_DEPENDS}
    COMMENT "Embedding ${input} as resource ${name} of type ${type}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
