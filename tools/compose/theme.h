// theme.h -- prismat's title music
#pragma once

#include "xm/xm_writer.h"

namespace prismat::compose {

// The whole module: eight channels, six synthesised instruments, eight patterns.
XmModule ComposeTheme();

}  // namespace prismat::compose
