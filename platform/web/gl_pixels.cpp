// gl_pixels.cpp -- textures, gluBuild2DMipmaps, pixel store, reading pixels, queries
//
// Texture images are made at once, also while a list is compiled: the programs compile
// only bitmaps into lists.
#include <GL/gl.h>
#include <GL/glu.h>
#include <webgl/webgl1.h>

#include <algorithm>
#include <cstring>

#include "platform/web/gl_internal.h"
#include "platform/web/mipmap.h"
#include "platform/web/renderer.h"

using platform::web::Context;
using platform::web::Current;
using platform::web::Record;

namespace platform::web {

namespace {

// Components per pixel of a client format of bytes; 0 for one we do not read.
int Components(GLenum format) {
  // The result doubles as bytes per pixel, and the callers turn 0 into GL_INVALID_ENUM. A format
  // added here also needs its case in Unpack and in the loop of glReadPixels.
  switch (format) {
    case GL_RGBA: case GL_BGRA: return 4;
    case GL_RGB: case GL_BGR: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE: case GL_ALPHA: case GL_RED: case GL_GREEN: case GL_BLUE: return 1;
    default: return 0;
  }
}

// The base format WebGL keeps for an internal format of OpenGL 1.1; 0 for none.
GLenum BaseFormat(GLint internal) {
  // WebGL 1 takes no sized formats here, so GL_RGB4 and its like fall to their base and are
  // uploaded as bytes. The bare numbers 1 to 4 are component counts, which OpenGL 1.1 accepts as
  // internal formats.
  switch (internal) {
    case 1: case GL_LUMINANCE: case GL_LUMINANCE4: case GL_LUMINANCE8: return GL_LUMINANCE;
    case 2: case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8: return GL_LUMINANCE_ALPHA;
    case 3: case GL_RGB: case GL_RGB4: case GL_RGB5: case GL_RGB8: case GL_R3_G3_B2:
      return GL_RGB;
    case 4: case GL_RGBA: case GL_RGBA2: case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA8:
      return GL_RGBA;
    case GL_ALPHA: case GL_ALPHA4: case GL_ALPHA8: return GL_ALPHA;
    default: return 0;
  }
}

// Client pixels (unpacked as the pixel store says) as RGBA bytes, rows bottom-up.
Image Unpack(const Context& c, int width, int height, GLenum format, const void* data) {
  // The image starts zeroed and null data returns it so: glTexImage2D without pixels makes a
  // texture of zeros.
  Image img{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
  const int n = Components(format);
  if (!data || n == 0) return img;
  const int rowPixels = c.store.unpackRowLength > 0 ? c.store.unpackRowLength : width;
  const int align = std::max(1, c.store.unpackAlignment);
  // Rows are padded to the alignment: 3 RGB pixels take 9 bytes, rounded up to 12 at alignment 4.
  // A row length in the pixel store replaces the width, which lets a caller cut a small image out
  // of a wider one.
  const int rowBytes = (rowPixels * n + align - 1) / align * align;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes + std::ptrdiff_t(y + c.store.unpackSkipRows) * rowBytes +
                              std::ptrdiff_t(c.store.unpackSkipPixels) * n;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + std::ptrdiff_t(x) * n;
      std::uint8_t* q = &img.rgba[(std::size_t(y) * width + x) * 4];
      // Opaque by default, for the formats that carry no alpha. Colour channels a format lacks
      // stay 0: a GL_RED pixel of 200 becomes (200, 0, 0, 255), a GL_ALPHA one (0, 0, 0, 200).
      q[3] = 255;
      switch (format) {
        case GL_RGBA: q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = p[3]; break;
        case GL_BGRA: q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3]; break;
        case GL_RGB: q[0] = p[0], q[1] = p[1], q[2] = p[2]; break;
        case GL_BGR: q[0] = p[2], q[1] = p[1], q[2] = p[0]; break;
        case GL_LUMINANCE_ALPHA: q[0] = q[1] = q[2] = p[0], q[3] = p[1]; break;
        case GL_LUMINANCE: q[0] = q[1] = q[2] = p[0]; break;
        case GL_ALPHA: q[3] = p[0]; break;
        case GL_RED: q[0] = p[0]; break;
        case GL_GREEN: q[1] = p[0]; break;
        case GL_BLUE: q[2] = p[0]; break;
        default: break;
      }
    }
  }
  return img;
}

// RGBA bytes as the texels of a WebGL base format.
std::vector<std::uint8_t> Pack(const Image& img, GLenum base) {
  std::vector<std::uint8_t> out;
  const std::size_t count = std::size_t(img.width) * img.height;
  out.reserve(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &img.rgba[i * 4];
    switch (base) {
      case GL_RGBA: out.insert(out.end(), p, p + 4); break;
      case GL_RGB: out.insert(out.end(), p, p + 3); break;
      case GL_LUMINANCE_ALPHA: out.push_back(p[0]), out.push_back(p[3]); break;
      // Luminance is taken from red, as OpenGL converts RGBA texels: (90, 20, 30, 255) is kept as
      // 90.
      case GL_LUMINANCE: out.push_back(p[0]); break;
      case GL_ALPHA: out.push_back(p[3]); break;
      default: break;
    }
  }
  return out;
}

// The bound texture, its WebGL texture made and bound for a change.
Context::TextureInfo& BindForChange(Context& c) {
  // Triangles already queued must be drawn with the old texels and parameters, so they go out
  // before the texture is touched.
  c.renderer->Flush();
  // Indexing makes the entry if it is missing, as for texture 0, which a program may change
  // without generating it. The WebGL texture is made on the first change, not in glGenTextures.
  Context::TextureInfo& t = c.textures[c.s.texture];
  if (!t.webgl) {
    emscripten_glGenTextures(1, &t.webgl);
    emscripten_glBindTexture(GL_TEXTURE_2D, t.webgl);
    // OpenGL's default minification filter is WebGL's too; its wrap is REPEAT as well.
  }
  emscripten_glBindTexture(GL_TEXTURE_2D, t.webgl);
  // The binding was altered outside the renderer, so it is told; otherwise it could go on assuming
  // that the texture it bound last is still bound.
  c.renderer->TextureBindingChanged();
  return t;
}

void Upload(Context& c, int level, GLenum base, const Image& img) {
  Context::TextureInfo& t = BindForChange(c);
  const std::vector<std::uint8_t> texels = Pack(img, base);
  // WebGL 1 wants the internal format and the format to be equal, hence base twice. An image of no
  // area passes null.
  emscripten_glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(base), img.width, img.height,
                          0, base, GL_UNSIGNED_BYTE, texels.empty() ? nullptr : texels.data());
  if (level == 0) {
    t.width = img.width, t.height = img.height, t.format = base;
    // The levels are a bit set: uploading 0, 1 and 2 in turn gives 1, 3 and 7. Level 0 starts the
    // set anew, so it has to be uploaded before the others.
    t.levels = 1;
  } else if (level < 32) {
    t.levels |= 1u << level;
  }
}

int MaxTextureSize() {
  GLint size = 0;
  emscripten_glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size > 0 ? size : 2048;
}

void SetTexParameter(Context& c, GLenum pname, GLint value) {
  if (pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) {
    // WebGL has no border texels: clamping takes the edge's.
    if (value == GL_CLAMP) value = GL_CLAMP_TO_EDGE;
  } else if (pname != GL_TEXTURE_MIN_FILTER && pname != GL_TEXTURE_MAG_FILTER) {
    return;  // priority, border colour: nothing WebGL has
  }
  Context::TextureInfo& t = BindForChange(c);
  // Kept beside the texture because the filter decides completeness: with a mipmapped minification
  // filter level 0 alone is not enough in general, with GL_NEAREST or GL_LINEAR it is.
  if (pname == GL_TEXTURE_MIN_FILTER) t.minFilter = static_cast<GLenum>(value);
  emscripten_glTexParameteri(GL_TEXTURE_2D, pname, value);
}

// The values of a state query, as doubles; false for a name we do not keep.
bool Query(Context& c, GLenum pname, std::vector<double>& v) {
  // Double holds 32-bit integers and floats exactly, so one table serves the four glGet calls. The
  // length of v is the number of values Get writes, so the caller's array needs that much room: 16
  // for a matrix, 4 for the viewport, 2 for the depth range.
  const AttribState& s = c.s;
  auto four = [&](const auto& a) { v.assign(a.begin(), a.end()); };
  switch (pname) {
    case GL_VIEWPORT: four(s.viewport); return true;
    case GL_SCISSOR_BOX: four(s.scissor); return true;
    case GL_LIST_BASE: v = {double(s.listBase)}; return true;
    case GL_LIST_INDEX: v = {double(c.compilingName)}; return true;
    case GL_LIST_MODE: v = {double(c.compiling ? c.compileMode : 0)}; return true;
    case GL_MATRIX_MODE: v = {double(c.matrixMode)}; return true;
    case GL_SHADE_MODEL: v = {double(s.shadeModel)}; return true;
    case GL_TEXTURE_BINDING_2D: v = {double(s.texture)}; return true;
    case GL_BLEND_SRC: v = {double(s.blendSrc)}; return true;
    case GL_BLEND_DST: v = {double(s.blendDst)}; return true;
    case GL_DEPTH_FUNC: v = {double(s.depthFunc)}; return true;
    case GL_CULL_FACE_MODE: v = {double(s.cullMode)}; return true;
    case GL_FRONT_FACE: v = {double(s.frontFace)}; return true;
    case GL_PERSPECTIVE_CORRECTION_HINT: v = {double(s.perspectiveHint)}; return true;
    case GL_READ_BUFFER: v = {double(s.readBuffer)}; return true;
    case GL_DRAW_BUFFER: v = {double(s.drawBuffer)}; return true;
    case GL_MODELVIEW_STACK_DEPTH: v = {double(c.modelview.size())}; return true;
    case GL_PROJECTION_STACK_DEPTH: v = {double(c.projection.size())}; return true;
    case GL_TEXTURE_STACK_DEPTH: v = {double(c.textureMatrix.size())}; return true;
    case GL_MAX_MODELVIEW_STACK_DEPTH: case GL_MAX_PROJECTION_STACK_DEPTH: v = {32}; return true;
    case GL_ATTRIB_STACK_DEPTH: v = {double(c.attribStack.size())}; return true;
    // This and the nesting limit below repeat what glPushAttrib and CallList enforce; a change
    // there has to be made here too.
    case GL_MAX_ATTRIB_STACK_DEPTH: v = {16}; return true;
    case GL_MAX_LIST_NESTING: v = {64}; return true;
    case GL_MAX_TEXTURE_SIZE: v = {double(MaxTextureSize())}; return true;
    case GL_PACK_ALIGNMENT: v = {double(c.store.packAlignment)}; return true;
    case GL_UNPACK_ALIGNMENT: v = {double(c.store.unpackAlignment)}; return true;
    case GL_POINT_SIZE: v = {s.pointSize}; return true;
    case GL_LINE_WIDTH: v = {s.lineWidth}; return true;
    case GL_DEPTH_CLEAR_VALUE: v = {s.clearDepth}; return true;
    case GL_DEPTH_RANGE: v = {s.depthNear, s.depthFar}; return true;
    case GL_CURRENT_COLOR: four(s.colour); return true;
    case GL_CURRENT_TEXTURE_COORDS: four(s.texCoord); return true;
    case GL_CURRENT_RASTER_POSITION: four(s.rasterPos); return true;
    case GL_CURRENT_RASTER_COLOR: four(s.rasterColour); return true;
    case GL_CURRENT_RASTER_POSITION_VALID: v = {double(s.rasterValid)}; return true;
    case GL_COLOR_CLEAR_VALUE: four(s.clearColour); return true;
    case GL_MODELVIEW_MATRIX: four(c.modelview.back()); return true;
    case GL_PROJECTION_MATRIX: four(c.projection.back()); return true;
    case GL_TEXTURE_MATRIX: four(c.textureMatrix.back()); return true;
    case GL_DOUBLEBUFFER: v = {1}; return true;
    case GL_RED_BITS: case GL_GREEN_BITS: case GL_BLUE_BITS: case GL_ALPHA_BITS:
    case GL_DEPTH_BITS: case GL_STENCIL_BITS: case GL_MAX_VIEWPORT_DIMS: {
      // These depend on what WebGL was given, so WebGL is asked. Two slots are passed because
      // GL_MAX_VIEWPORT_DIMS writes a width and a height and would overrun a single one.
      GLint w[2] = {0, 0};
      emscripten_glGetIntegerv(pname, w);
      v = pname == GL_MAX_VIEWPORT_DIMS ? std::vector<double>{double(w[0]), double(w[1])}
                                        : std::vector<double>{double(w[0])};
      return true;
    }
    default: return false;
  }
}

// Colours read as integers span the integer range, as OpenGL maps them.
bool IsColour(GLenum pname) {
  return pname == GL_CURRENT_COLOR || pname == GL_CURRENT_RASTER_COLOR ||
         pname == GL_COLOR_CLEAR_VALUE;
}

template <typename T, typename F>
void Get(GLenum pname, T* out, F convert) {
  // The query fills doubles and convert turns each into the caller's type; it gets the name too,
  // since colours scale differently. Without a context or an array nothing is written.
  Context* c = Current();
  if (!c || !out) return;
  std::vector<double> v;
  if (!Query(*c, pname, v)) {
    // An enable switch reads as a boolean.
    GLboolean on = glIsEnabled(pname);
    if (c->error == GL_INVALID_ENUM) return;
    v = {double(on)};
  }
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = convert(v[i], pname);
}

}  // namespace

}  // namespace platform::web

extern "C" {

void glGenTextures(GLsizei n, GLuint* textures) {
  Context* c = Current();
  if (!c) return;
  if (n < 0) return c->SetError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < n; ++i) {
    while (c->textures.count(c->nextTexture)) ++c->nextTexture;
    // Names the program bound without generating them are stepped over: if it already uses 1 and
    // 2, the first name handed out is 3.
    textures[i] = c->nextTexture;
    c->textures[c->nextTexture++];
  }
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  Context* c = Current();
  if (!c) return;
  // Queued triangles may still use a texture that is about to go, so they are drawn first.
  c->renderer->Flush();
  for (GLsizei i = 0; i < n; ++i) {
    // Texture 0 is the default one and cannot be deleted; unknown names are passed over too,
    // without an error.
    if (textures[i] == 0) continue;
    auto it = c->textures.find(textures[i]);
    if (it == c->textures.end()) continue;
    if (it->second.webgl) emscripten_glDeleteTextures(1, &it->second.webgl);
    c->textures.erase(it);
    // Deleting the bound texture falls back to texture 0; keeping the name would let the next
    // BindForChange create it again.
    if (c->s.texture == textures[i]) c->s.texture = 0;
  }
  c->renderer->TextureBindingChanged();
}

GLboolean glIsTexture(GLuint texture) {
  Context* c = Current();
  // Texture 0 can have an entry, made by glBindTexture or BindForChange, yet OpenGL does not count
  // it as a texture name.
  return c && texture != 0 && c->textures.count(texture) ? GL_TRUE : GL_FALSE;
}

void glBindTexture(GLenum target, GLuint texture) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glBindTexture(target, texture); })) return;
  // The check follows Record, so a wrong target compiled into a list raises its error when the
  // list is replayed.
  if (target != GL_TEXTURE_2D) return c->SetError(GL_INVALID_ENUM);
  c->s.texture = texture;
  c->textures[texture];  // binding an unused name makes the texture
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glTexParameteri(target, pname, param); })) return;
  if (target != GL_TEXTURE_2D) return c->SetError(GL_INVALID_ENUM);
  platform::web::SetTexParameter(*c, pname, param);
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  glTexParameteri(target, pname, static_cast<GLint>(param));
}

void glTexEnvi(GLenum target, GLenum pname, GLint param) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glTexEnvi(target, pname, param); })) return;
  if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return c->SetError(GL_INVALID_ENUM);
  // The mode belongs to the context, not to the bound texture, and glPopAttrib restores it with
  // GL_TEXTURE_BIT.
  c->s.texEnvMode = static_cast<GLenum>(param);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  glTexEnvi(target, pname, static_cast<GLint>(param));
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  Context* c = Current();
  if (!c) return;
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE) return c->SetError(GL_INVALID_ENUM);
  const GLenum base = platform::web::BaseFormat(internalFormat);
  if (!base || !platform::web::Components(format)) return c->SetError(GL_INVALID_ENUM);
  // Negative sizes must stop here, as Unpack would turn them into huge vector lengths. Zero passes
  // and gives an empty level.
  if (width < 0 || height < 0 || level < 0 || border != 0) return c->SetError(GL_INVALID_VALUE);
  // Going through RGBA lets client and internal formats differ: BGR pixels stored as GL_RGBA get
  // alpha 255, and RGBA pixels stored as GL_LUMINANCE keep their red.
  platform::web::Upload(*c, level, base, platform::web::Unpack(*c, width, height, format, pixels));
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const GLvoid* pixels) {
  Context* c = Current();
  if (!c) return;
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || !platform::web::Components(format)) {
    return c->SetError(GL_INVALID_ENUM);
  }
  // Bound first, since its format tells how to pack: WebGL refuses an update in another format
  // than the level was made with. A GL_RGB texture updated with BGRA pixels gets three bytes per
  // texel.
  Context::TextureInfo& t = platform::web::BindForChange(*c);
  const auto texels =
      platform::web::Pack(platform::web::Unpack(*c, width, height, format, pixels), t.format);
  emscripten_glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, t.format,
                             GL_UNSIGNED_BYTE, texels.data());
}

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
  Context* c = Current();
  if (!c) return GLU_INVALID_OPERATION;
  if (width < 1 || height < 1) return GLU_INVALID_VALUE;
  const GLenum base = platform::web::BaseFormat(internalFormat);
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || !base ||
      !platform::web::Components(format)) {
    return GLU_INVALID_ENUM;
  }
  const auto levels = platform::web::MipmapLevels(
      platform::web::Unpack(*c, width, height, format, data), platform::web::MaxTextureSize());
  // The order must stay upward from level 0, because Upload resets the set of defined levels
  // there.
  for (std::size_t l = 0; l < levels.size(); ++l) {
    platform::web::Upload(*c, static_cast<int>(l), base, levels[l]);
  }
  return 0;
}

void glPixelStorei(GLenum pname, GLint param) {
  Context* c = Current();
  if (!c) return;
  // The pixel store is client state, so nothing is recorded: a setting made while a list is
  // compiled acts at once, on the next bitmap unpacked.
  switch (pname) {
    case GL_PACK_ALIGNMENT:
    case GL_UNPACK_ALIGNMENT:
      // Refusing other values also keeps the divisor in the row rounding of glReadPixels above
      // zero.
      if (param != 1 && param != 2 && param != 4 && param != 8) return c->SetError(GL_INVALID_VALUE);
      (pname == GL_PACK_ALIGNMENT ? c->store.packAlignment : c->store.unpackAlignment) = param;
      break;
    case GL_UNPACK_ROW_LENGTH: c->store.unpackRowLength = param; break;
    case GL_UNPACK_SKIP_ROWS: c->store.unpackSkipRows = param; break;
    case GL_UNPACK_SKIP_PIXELS: c->store.unpackSkipPixels = param; break;
    case GL_UNPACK_LSB_FIRST: c->store.unpackLsbFirst = param != 0; break;
    default: break;  // swap bytes and the pack offsets: bytes need none here
  }
}

// The pixel store is all the client state there is here: every mask saves it.
void glPushClientAttrib(GLbitfield) {
  Context* c = Current();
  if (!c) return;
  if (c->clientStack.size() >= 16) return c->SetError(GL_STACK_OVERFLOW);
  c->clientStack.push_back(c->store);
}

void glPopClientAttrib() {
  Context* c = Current();
  if (!c) return;
  if (c->clientStack.empty()) return c->SetError(GL_STACK_UNDERFLOW);
  c->store = c->clientStack.back();
  c->clientStack.pop_back();
}

void glPixelStoref(GLenum pname, GLfloat param) { glPixelStorei(pname, static_cast<GLint>(param)); }

void glReadBuffer(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glReadBuffer(mode); })) return;
  // Both buffers read the canvas: it keeps its pixels after a swap.
  c->s.readBuffer = mode;
}

void glDrawBuffer(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glDrawBuffer(mode); })) return;
  c->s.drawBuffer = mode;
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid* pixels) {
  Context* c = Current();
  if (!c) return;
  const int n = platform::web::Components(format);
  // Components gives GL_LUMINANCE_ALPHA two bytes, but the loop below has no case for it, so it is
  // refused here and not left unwritten.
  if (type != GL_UNSIGNED_BYTE || n == 0 || format == GL_LUMINANCE_ALPHA) {
    return c->SetError(GL_INVALID_ENUM);
  }
  if (width < 0 || height < 0) return c->SetError(GL_INVALID_VALUE);
  // Drawing still queued has to reach the canvas before it is read.
  c->renderer->Flush();
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  // Rows of RGBA are a multiple of 4 bytes, so at alignment 4 they arrive without gaps. WebGL
  // guarantees RGBA bytes for reading, so the other formats are picked out of them afterwards.
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
  emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const int align = c->store.packAlignment;
  // Five BGR pixels take 15 bytes, so at alignment 4 rows start 16 apart and the padding byte is
  // not written.
  const int rowBytes = (width * n + align - 1) / align * align;
  auto* out = static_cast<std::uint8_t*>(pixels);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const std::uint8_t* p = &rgba[(std::size_t(j) * width + i) * 4];
      std::uint8_t* q = out + std::ptrdiff_t(j) * rowBytes + std::ptrdiff_t(i) * n;
      switch (format) {
        case GL_RGBA: std::memcpy(q, p, 4); break;
        case GL_BGRA: q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3]; break;
        case GL_RGB: std::memcpy(q, p, 3); break;
        case GL_BGR: q[0] = p[2], q[1] = p[1], q[2] = p[0]; break;
        case GL_RED: case GL_LUMINANCE: q[0] = p[0]; break;
        case GL_GREEN: q[0] = p[1]; break;
        case GL_BLUE: q[0] = p[2]; break;
        case GL_ALPHA: q[0] = p[3]; break;
        default: break;
      }
    }
  }
}

void glFlush() {
  Context* c = Current();
  if (!c) return;
  // The renderer's queue goes to WebGL before WebGL itself is flushed; the other way round, queued
  // triangles would stay behind.
  c->renderer->Flush();
  emscripten_glFlush();
}

void glFinish() {
  Context* c = Current();
  if (!c) return;
  c->renderer->Flush();
  emscripten_glFinish();
}

void glGetIntegerv(GLenum pname, GLint* params) {
  platform::web::Get(pname, params, [](double v, GLenum p) {
    // A component of 1.0 reads as 2147483647 and 0.5 as 1073741823, the fraction being cut off.
    if (platform::web::IsColour(p)) return static_cast<GLint>(v * 2147483647.0);
    return static_cast<GLint>(v);
  });
}

void glGetFloatv(GLenum pname, GLfloat* params) {
  platform::web::Get(pname, params, [](double v, GLenum) { return static_cast<GLfloat>(v); });
}

void glGetDoublev(GLenum pname, GLdouble* params) {
  platform::web::Get(pname, params, [](double v, GLenum) { return v; });
}

void glGetBooleanv(GLenum pname, GLboolean* params) {
  // Non-zero reads as GL_TRUE, so a stack depth of 3 does too.
  platform::web::Get(pname, params,
                     [](double v, GLenum) { return static_cast<GLboolean>(v != 0 ? GL_TRUE : GL_FALSE); });
}

const GLubyte* glGetString(GLenum name) {
  // The strings are literals, so their pointers stay valid as long as the program runs, and no
  // current context is needed. An unknown name gives null and sets no error.
  switch (name) {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>("trilogy");
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>("OpenGL 1.1 over WebGL");
    case GL_VERSION: return reinterpret_cast<const GLubyte*>("1.1");
    case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>("");
    default: return nullptr;
  }
}

}  // extern "C"
