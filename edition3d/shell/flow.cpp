// flow.cpp -- what each frame shows
#include "shell/flow.h"

#include <GL/gl.h>

namespace prismat {

void DrawFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

}  // namespace prismat
