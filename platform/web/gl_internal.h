// gl_internal.h -- the state of one OpenGL 1.1 context drawn through WebGL (not for games)
//
// The editions speak OpenGL 1.1: immediate mode, matrix stacks, display lists, glBitmap.
// WebGL has none of these, so each context keeps that state here and turns every
// primitive into triangles with clip coordinates computed on the CPU, in float, in the
// order a GL 1.1 pipeline uses. Points, wide lines and bitmaps become quads whose pixels
// are chosen here, so they cover the same pixels as on the desktop whatever the GPU's
// rasteriser; flat shading gives every vertex of a primitive its provoking colour.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::web {

using Mat4 = std::array<float, 16>;  // column-major, as GL keeps matrices

constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One vertex as WebGL receives it.
struct DrawVertex {
  float x, y, z, w;  // clip coordinates
  float r, g, b, a;  // clamped colour
  float s, t;        // texture (or bitmap atlas) coordinates
};

// How fragments get their colour.
enum class Shading : std::uint8_t { Colour, Modulate, Replace, Decal, Bitmap };

// The parts of the state that attribute groups save and restore.
struct AttribState {
  // GL_CURRENT_BIT
  std::array<float, 4> colour{1, 1, 1, 1};
  std::array<float, 4> texCoord{0, 0, 0, 1};
  std::array<float, 3> normal{0, 0, 1};
  std::array<float, 4> rasterPos{0, 0, 0, 1};  // window coordinates, z in 0..1
  std::array<float, 4> rasterColour{1, 1, 1, 1};
  bool rasterValid = true;
  // GL_ENABLE_BIT (and the groups each switch belongs to)
  bool texture2d = false, blend = false, depthTest = false, cullFace = false;
  bool lighting = false, light0 = false, colourMaterial = false, scissorTest = false;
  bool dither = true, alphaTest = false, normalize = false, pointSmooth = false;
  bool lineSmooth = false, polygonSmooth = false, fog = false;
  // GL_COLOR_BUFFER_BIT
  GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
  std::array<float, 4> clearColour{0, 0, 0, 0};
  std::array<bool, 4> colourMask{true, true, true, true};
  GLenum drawBuffer = GL_BACK;
  // GL_DEPTH_BUFFER_BIT
  GLenum depthFunc = GL_LESS;
  double clearDepth = 1.0;
  bool depthMask = true;
  // GL_LIGHTING_BIT
  GLenum shadeModel = GL_SMOOTH;
  // GL_POINT_BIT, GL_LINE_BIT
  float pointSize = 1, lineWidth = 1;
  // GL_POLYGON_BIT
  GLenum cullMode = GL_BACK, frontFace = GL_CCW;
  // GL_TEXTURE_BIT
  GLuint texture = 0;
  GLenum texEnvMode = GL_MODULATE;
  // GL_VIEWPORT_BIT
  std::array<int, 4> viewport{0, 0, 0, 0};
  double depthNear = 0, depthFar = 1;
  // GL_SCISSOR_BIT
  std::array<int, 4> scissor{0, 0, 0, 0};
  // GL_HINT_BIT
  GLenum perspectiveHint = GL_DONT_CARE;
  // GL_LIST_BIT
  GLuint listBase = 0;
  // GL_PIXEL_MODE_BIT
  GLenum readBuffer = GL_BACK;
};

// A bitmap kept in the atlas: where its bits lie and how it moves the raster position.
struct Bitmap {
  int width = 0, height = 0;
  float xorig = 0, yorig = 0, xmove = 0, ymove = 0;
  int page = -1, u = 0, v = 0;  // atlas page and texel of its lower left bit
};

// One compiled display list: the calls it holds, replayed in order.
using DisplayList = std::vector<std::function<void()>>;

class Renderer;

struct Context {
  Context();
  ~Context();

  AttribState s;
  struct SavedAttribs {
    GLbitfield mask;
    AttribState state;
    GLenum matrixMode;  // of GL_TRANSFORM_BIT
  };
  std::vector<SavedAttribs> attribStack;

  GLenum matrixMode = GL_MODELVIEW;
  std::vector<Mat4> modelview{kIdentity}, projection{kIdentity}, textureMatrix{kIdentity};
  Mat4 mvp = kIdentity;  // projection * modelview
  bool mvpDirty = false;

  // Between glBegin and glEnd: the primitive and its vertices so far.
  bool inBegin = false;
  GLenum primitive = GL_POINTS;
  std::vector<DrawVertex> vertices;
  std::vector<DrawVertex> triangles;  // what glEnd makes of them, kept to spare allocations

  // Display lists. Names handed out by glGenLists hold an empty list until compiled.
  std::map<GLuint, DisplayList> lists;
  GLuint compilingName = 0;
  GLenum compileMode = GL_COMPILE;
  std::unique_ptr<DisplayList> compiling;
  int callDepth = 0;

  // Pixel store, and what glPushClientAttrib saved of it.
  struct PixelStore {
    int packAlignment = 4, unpackAlignment = 4, unpackRowLength = 0, unpackSkipRows = 0,
        unpackSkipPixels = 0;
    bool unpackLsbFirst = false;
  } store;
  std::vector<PixelStore> clientStack;

  // What each texture holds, to know when texturing applies: GL draws with an
  // incomplete texture as without one, WebGL samples black.
  struct TextureInfo {
    GLuint webgl = 0;           // the WebGL texture, made when first bound
    int width = 0, height = 0;  // level 0
    unsigned levels = 0;        // bit l: level l defined
    GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLenum format = GL_RGBA;    // base format of its texels in WebGL
  };
  GLuint nextTexture = 1;
  std::map<GLuint, TextureInfo> textures;

  GLenum error = GL_NO_ERROR;
  std::unique_ptr<Renderer> renderer;

  void SetError(GLenum e) {
    if (error == GL_NO_ERROR) error = e;
  }
  std::vector<Mat4>& Stack();
  const Mat4& Mvp();
};

// The current context of this thread of the page, or null.
Context* Current();
void MakeCurrent(Context* context);

// Matrix helpers, in float as a GL pipeline computes.
Mat4 Multiply(const Mat4& a, const Mat4& b);
std::array<float, 4> Transform(const Mat4& m, float x, float y, float z, float w);
// Clip coordinates to window coordinates through the viewport and depth range.
std::array<float, 3> ToWindow(const Context& c, const std::array<float, 4>& clip);
// Window coordinates back to clip coordinates with w = 1.
DrawVertex FromWindow(const Context& c, float x, float y, float z);

// The colour a vertex gets from the current colour: lit when lighting is on, clamped.
std::array<float, 4> VertexColour(Context& c);

// True while a list is being compiled and this call must only be recorded; records it.
// Calls made while a list is replayed are never recorded again.
bool Record(Context& c, std::function<void()> call);

// The state a batch of triangles, points or lines is drawn with.
struct GpuState;
GpuState DrawStateFor(Context& c);

// Bitmaps: stored in the atlas at compile time, drawn at the raster position.
Bitmap StoreBitmap(Context& c, GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                   GLfloat xmove, GLfloat ymove, const GLubyte* bits);
void DrawBitmap(Context& c, const Bitmap& bitmap);

}  // namespace platform::web
