// gl_lists.cpp -- display lists, bitmaps at the raster position, attribute groups
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/web/gl_internal.h"
#include "platform/web/renderer.h"

using platform::web::Context;
using platform::web::Current;
using platform::web::Record;

namespace platform::web {

namespace {

// Bounds recursion: a list that calls itself stops after 64 nested calls instead of exhausting the
// stack.
constexpr int kMaxListNesting = 64;
constexpr std::size_t kMaxAttribStack = 16;

void CallList(Context& c, GLuint name) {
  // An unknown name, or a call nested past the limit, is ignored without an error. Looking up with
  // find, not [], keeps a missing list from being created by the call.
  auto it = c.lists.find(name);
  if (it == c.lists.end() || c.callDepth >= kMaxListNesting) return;
  ++c.callDepth;
  const DisplayList& list = it->second;
  for (std::size_t i = 0; i < list.size(); ++i) list[i]();
  --c.callDepth;
}

void RasterPos(float x, float y, float z, float w) {
  Context* c = Current();
  if (!c) return;
  // Recorded with the untransformed coordinates: on replay the lambda enters this function again
  // and uses the matrices, viewport and colour of that moment.
  if (Record(*c, [=] { RasterPos(x, y, z, w); })) return;
  const auto clip = Transform(c->Mvp(), x, y, z, w);
  // The test is made in clip space, before any division by w. Clip (0.5, 0, 0, 1) is inside, (1.2,
  // 0, 0, 1) is outside. A negative w fails, because -w <= x <= w then has no solution.
  const bool inside = -clip[3] <= clip[0] && clip[0] <= clip[3] && -clip[3] <= clip[1] &&
                      clip[1] <= clip[3] && -clip[3] <= clip[2] && clip[2] <= clip[3];
  c->s.rasterValid = inside;
  // The old coordinates and colour stay in place but marked invalid; DrawBitmap then neither draws
  // nor advances until a valid position is set.
  if (!inside) return;
  const auto win = ToWindow(*c, clip);
  c->s.rasterPos = {win[0], win[1], win[2], clip[3]};
  // The colour is latched here, so a colour set after the raster position does not alter the text
  // drawn from it.
  c->s.rasterColour = VertexColour(*c);
}

// Restores the groups of `mask` from `from`.
void Restore(AttribState& s, const AttribState& from, GLbitfield mask) {
  // Some switches belong to two groups, as blend does to GL_ENABLE_BIT and GL_COLOR_BUFFER_BIT.
  // Both copy from the same snapshot, so the order of these blocks does not matter. A new field of
  // AttribState needs a line in each group that owns it, or glPopAttrib leaves it changed.
  if (mask & GL_CURRENT_BIT) {
    s.colour = from.colour;
    s.texCoord = from.texCoord;
    s.normal = from.normal;
    s.rasterPos = from.rasterPos;
    s.rasterColour = from.rasterColour;
    s.rasterValid = from.rasterValid;
  }
  if (mask & GL_ENABLE_BIT) {
    s.texture2d = from.texture2d, s.blend = from.blend, s.depthTest = from.depthTest;
    s.cullFace = from.cullFace, s.lighting = from.lighting, s.light0 = from.light0;
    s.colourMaterial = from.colourMaterial, s.scissorTest = from.scissorTest;
    s.dither = from.dither, s.alphaTest = from.alphaTest, s.normalize = from.normalize;
    s.pointSmooth = from.pointSmooth, s.lineSmooth = from.lineSmooth;
    s.polygonSmooth = from.polygonSmooth, s.fog = from.fog;
  }
  if (mask & GL_COLOR_BUFFER_BIT) {
    s.blend = from.blend, s.blendSrc = from.blendSrc, s.blendDst = from.blendDst;
    s.clearColour = from.clearColour, s.colourMask = from.colourMask;
    s.dither = from.dither, s.alphaTest = from.alphaTest, s.drawBuffer = from.drawBuffer;
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    s.depthTest = from.depthTest, s.depthFunc = from.depthFunc;
    s.clearDepth = from.clearDepth, s.depthMask = from.depthMask;
  }
  if (mask & GL_LIGHTING_BIT) {
    s.shadeModel = from.shadeModel, s.lighting = from.lighting, s.light0 = from.light0;
    s.colourMaterial = from.colourMaterial;
  }
  if (mask & GL_POINT_BIT) s.pointSize = from.pointSize, s.pointSmooth = from.pointSmooth;
  if (mask & GL_LINE_BIT) s.lineWidth = from.lineWidth, s.lineSmooth = from.lineSmooth;
  if (mask & GL_POLYGON_BIT) {
    s.cullFace = from.cullFace, s.cullMode = from.cullMode, s.frontFace = from.frontFace;
    s.polygonSmooth = from.polygonSmooth;
  }
  if (mask & GL_TEXTURE_BIT) {
    s.texture = from.texture, s.texEnvMode = from.texEnvMode, s.texture2d = from.texture2d;
  }
  if (mask & GL_VIEWPORT_BIT) {
    s.viewport = from.viewport, s.depthNear = from.depthNear, s.depthFar = from.depthFar;
  }
  if (mask & GL_SCISSOR_BIT) s.scissor = from.scissor, s.scissorTest = from.scissorTest;
  if (mask & GL_HINT_BIT) s.perspectiveHint = from.perspectiveHint;
  if (mask & GL_LIST_BIT) s.listBase = from.listBase;
  // The other half of this group, the matrix mode, lies in Context and not in AttribState, so
  // glPopAttrib restores it.
  if (mask & GL_TRANSFORM_BIT) s.normalize = from.normalize;
  if (mask & GL_FOG_BIT) s.fog = from.fog;
  if (mask & GL_PIXEL_MODE_BIT) s.readBuffer = from.readBuffer;
}

}  // namespace

Bitmap StoreBitmap(Context& c, GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                   GLfloat xmove, GLfloat ymove, const GLubyte* bits) {
  Bitmap b;
  b.xorig = xorig, b.yorig = yorig, b.xmove = xmove, b.ymove = ymove;
  // An empty bitmap keeps page -1 and its move, so DrawBitmap draws nothing yet still advances the
  // raster position, as a space in a font does.
  if (width <= 0 || height <= 0 || !bits) return b;
  // Unpacked as the pixel store says, into one byte per bit.
  const int rowPixels = c.store.unpackRowLength > 0 ? c.store.unpackRowLength : width;
  const int align = std::max(1, c.store.unpackAlignment);
  // Bits are rounded up to bytes, then bytes to the alignment: 10 pixels at alignment 4 take (10 +
  // 7) / 8 = 2 bytes, padded to 4.
  const int rowBytes = ((rowPixels + 7) / 8 + align - 1) / align * align;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int j = 0; j < height; ++j) {
    const GLubyte* row = bits + static_cast<std::ptrdiff_t>(j + c.store.unpackSkipRows) * rowBytes;
    for (int i = 0; i < width; ++i) {
      const int k = i + c.store.unpackSkipPixels;
      // Bits run from the high end of a byte unless LSB first is set: pixel 10 lies in byte 1, at
      // bit 7 - 2 = 5, or at bit 2 with LSB first.
      const int bit = c.store.unpackLsbFirst ? (k & 7) : 7 - (k & 7);
      bytes[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)] =
          (row[k >> 3] >> bit) & 1 ? 255 : 0;
    }
  }
  b.page = c.renderer->AtlasPlace(width, height, &b.u, &b.v);
  // A negative page means the bits were not placed. The move is already set, so this glyph is not
  // drawn but what follows it keeps its place.
  if (b.page < 0) return b;
  b.width = width, b.height = height;
  c.renderer->AtlasUpload(b.page, b.u, b.v, width, height, bytes.data());
  return b;
}

// A bitmap's fragments take the raster colour; texturing does not reach them here (the
// programs switch it off before text).
void DrawBitmap(Context& c, const Bitmap& b) {
  AttribState& s = c.s;
  if (!s.rasterValid) return;
  if (b.page >= 0) {
    // Whole pixels from the raster position, with the small allowance that keeps a
    // position computed a hair below an integer on that integer.
    constexpr float kEpsilon = 0.0001f;
    // With an xorig of 0, a position of 9.99995 becomes 10.00005 and floors to 10 where it would
    // have fallen to 9; 10.5 with an xorig of 1 gives 9.
    const float x0 = std::floor(s.rasterPos[0] + kEpsilon - b.xorig);
    const float y0 = std::floor(s.rasterPos[1] + kEpsilon - b.yorig);
    const float x1 = x0 + static_cast<float>(b.width), y1 = y0 + static_cast<float>(b.height);
    constexpr auto kSize = static_cast<float>(Renderer::kAtlasSize);
    const float u0 = static_cast<float>(b.u) / kSize, v0 = static_cast<float>(b.v) / kSize;
    const float u1 = static_cast<float>(b.u + b.width) / kSize;
    const float v1 = static_cast<float>(b.v + b.height) / kSize;
    DrawVertex q[4] = {FromWindow(c, x0, y0, s.rasterPos[2]), FromWindow(c, x1, y0, s.rasterPos[2]),
                       FromWindow(c, x1, y1, s.rasterPos[2]), FromWindow(c, x0, y1, s.rasterPos[2])};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
      q[i].r = s.rasterColour[0], q[i].g = s.rasterColour[1];
      q[i].b = s.rasterColour[2], q[i].a = s.rasterColour[3];
      q[i].s = us[i], q[i].t = vs[i];
    }
    const DrawVertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    // The bitmap's settings go into a copy of the draw state, so the context's own switches are
    // untouched.
    GpuState g = DrawStateFor(c);
    g.shading = Shading::Bitmap;
    g.cullFace = false;  // a bitmap has no face
    g.texture = c.renderer->AtlasTexture(b.page);
    c.renderer->Triangles(g, tri, 6);
  }
  // The move is added unrounded, also when nothing was drawn, so fractions add up: from 10, two
  // moves of 6.5 give 16.5 and then 23.
  s.rasterPos[0] += b.xmove;
  s.rasterPos[1] += b.ymove;
}

}  // namespace platform::web

extern "C" {

GLuint glGenLists(GLsizei range) {
  Context* c = Current();
  if (!c) return 0;
  if (range < 0) {
    c->SetError(GL_INVALID_VALUE);
    return 0;
  }
  if (range == 0 || c->compiling) return 0;
  // New names follow the highest one in use, which makes the block contiguous without a search:
  // with lists 1 to 5 and 9 present, it starts at 10.
  const GLuint first = c->lists.empty() ? 1 : c->lists.rbegin()->first + 1;
  // Indexing alone inserts an empty list, which reserves the name for glIsList and for later
  // calls.
  for (GLsizei i = 0; i < range; ++i) c->lists[first + static_cast<GLuint>(i)];
  return first;
}

GLboolean glIsList(GLuint list) {
  Context* c = Current();
  return c && c->lists.count(list) ? GL_TRUE : GL_FALSE;
}

void glDeleteLists(GLuint list, GLsizei range) {
  Context* c = Current();
  if (!c) return;
  if (range < 0) return c->SetError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < range; ++i) c->lists.erase(list + static_cast<GLuint>(i));
}

void glNewList(GLuint list, GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (list == 0) return c->SetError(GL_INVALID_VALUE);
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return c->SetError(GL_INVALID_ENUM);
  if (c->compiling || c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  // The list under construction is kept apart from lists, so an older list of the same name stays
  // callable until glEndList replaces it.
  c->compiling = std::make_unique<platform::web::DisplayList>();
  c->compilingName = list;
  c->compileMode = mode;
}

void glEndList() {
  Context* c = Current();
  if (!c) return;
  if (!c->compiling) return c->SetError(GL_INVALID_OPERATION);
  c->lists[c->compilingName] = std::move(*c->compiling);
  c->compiling.reset();
  c->compilingName = 0;
}

void glCallList(GLuint list) {
  Context* c = Current();
  if (!c) return;
  // Records the name, not the contents: if list 5 calls list 3 and list 3 is compiled anew, list 5
  // replays the new one.
  if (Record(*c, [=] { glCallList(list); })) return;
  platform::web::CallList(*c, list);
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
  Context* c = Current();
  if (!c) return;
  if (n < 0) return c->SetError(GL_INVALID_VALUE);
  // The caller's array is read now, since a recorded call may run after that memory has changed or
  // gone.
  std::vector<GLuint> names(static_cast<std::size_t>(n));
  for (GLsizei i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    switch (type) {
      case GL_UNSIGNED_BYTE: names[k] = static_cast<const GLubyte*>(lists)[k]; break;
      // Signed offsets wrap: -1 becomes 4294967295, and adding a base of 100 wraps round to list
      // 99.
      case GL_BYTE: names[k] = static_cast<GLuint>(static_cast<const GLbyte*>(lists)[k]); break;
      case GL_UNSIGNED_SHORT: names[k] = static_cast<const GLushort*>(lists)[k]; break;
      case GL_SHORT: names[k] = static_cast<GLuint>(static_cast<const GLshort*>(lists)[k]); break;
      case GL_UNSIGNED_INT: names[k] = static_cast<const GLuint*>(lists)[k]; break;
      case GL_INT: names[k] = static_cast<GLuint>(static_cast<const GLint*>(lists)[k]); break;
      case GL_FLOAT: names[k] = static_cast<GLuint>(static_cast<const GLfloat*>(lists)[k]); break;
      default: return c->SetError(GL_INVALID_ENUM);
    }
  }
  auto call = [names] {
    Context* cc = Current();
    if (!cc) return;
    // The base is added on replay: base 1000 and byte 65 call list 1065. It is read again for each
    // name, so a called list that sets the base shifts the names after it.
    for (GLuint name : names) platform::web::CallList(*cc, cc->s.listBase + name);
  };
  if (Record(*c, call)) return;
  call();
}

void glListBase(GLuint base) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glListBase(base); })) return;
  c->s.listBase = base;
}

void glRasterPos2f(GLfloat x, GLfloat y) { platform::web::RasterPos(x, y, 0, 1); }
void glRasterPos2i(GLint x, GLint y) {
  platform::web::RasterPos(static_cast<float>(x), static_cast<float>(y), 0, 1);
}
void glRasterPos2d(GLdouble x, GLdouble y) {
  platform::web::RasterPos(static_cast<float>(x), static_cast<float>(y), 0, 1);
}
void glRasterPos3f(GLfloat x, GLfloat y, GLfloat z) { platform::web::RasterPos(x, y, z, 1); }

void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
              GLfloat ymove, const GLubyte* bitmap) {
  Context* c = Current();
  if (!c) return;
  if (width < 0 || height < 0) return c->SetError(GL_INVALID_VALUE);
  if (c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  // The bits go to the atlas once, when the list is compiled; each call draws them.
  const platform::web::Bitmap b =
      platform::web::StoreBitmap(*c, width, height, xorig, yorig, xmove, ymove, bitmap);
  auto draw = [b] {
    if (Context* cc = Current()) platform::web::DrawBitmap(*cc, b);
  };
  if (Record(*c, draw)) return;
  draw();
}

void glPushAttrib(GLbitfield mask) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glPushAttrib(mask); })) return;
  auto& stack = c->attribStack;
  if (stack.size() >= platform::web::kMaxAttribStack) return c->SetError(GL_STACK_OVERFLOW);
  // The whole state is copied whatever the mask; the mask matters at glPopAttrib, which picks the
  // groups to bring back.
  stack.push_back({mask, c->s, c->matrixMode});
}

void glPopAttrib() {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [] { glPopAttrib(); })) return;
  auto& stack = c->attribStack;
  if (stack.empty()) return c->SetError(GL_STACK_UNDERFLOW);
  // Taken by value, since pop_back destroys the entry a reference would point to.
  const Context::SavedAttribs saved = stack.back();
  stack.pop_back();
  platform::web::Restore(c->s, saved.state, saved.mask);
  if (saved.mask & GL_TRANSFORM_BIT) c->matrixMode = saved.matrixMode;
}

}  // extern "C"
