// renderer.cpp -- batches of triangles drawn through WebGL 1
#include "platform/web/renderer.h"

#include <webgl/webgl1.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform::web {

namespace {

// Collects triangles that share one GpuState and sends them to WebGL as a single draw call.
// Triangles appends to the batch and Flush draws it, going through Apply, which compares the
// wanted state with a record of what WebGL last received and issues just the differences. Init has
// to succeed before anything is drawn, and the owning WebGL context must be current for every call
// that reaches GL. Bitmaps live in atlas pages: AtlasPlace reserves a rectangle and AtlasUpload
// fills it. Code that binds textures elsewhere must invalidate the record, or the next batch may
// sample the wrong one.
constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_colour;
attribute vec2 a_texCoord;
varying vec4 v_colour;
varying vec2 v_texCoord;
void main() {
  gl_Position = a_position;
  v_colour = a_colour;
  v_texCoord = a_texCoord;
}
)";

constexpr const char* kFragmentHead = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec4 v_colour;
varying vec2 v_texCoord;
)";

// One program per Shading, in its order.
constexpr const char* kFragmentBodies[] = {
    "void main() { gl_FragColor = v_colour; }",
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * v_colour; }",
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }",
    "void main() { vec4 t = texture2D(u_texture, v_texCoord);"
    " gl_FragColor = vec4(mix(v_colour.rgb, t.rgb, t.a), v_colour.a); }",
    // A bitmap's clear bits leave the framebuffer alone.
    "void main() { if (texture2D(u_texture, v_texCoord).r < 0.5) discard;"
    " gl_FragColor = v_colour; }",
};

// Returns 0 after printing the compiler's log, so callers can test the name itself.
GLuint CompileShader(GLenum type, const char* source) {
  GLuint shader = emscripten_glCreateShader(type);
  emscripten_glShaderSource(shader, 1, &source, nullptr);
  emscripten_glCompileShader(shader);
  GLint ok = 0;
  emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "GL: shader does not compile: %s\n", log);
    emscripten_glDeleteShader(shader);
    return 0;
  }
  return shader;
}

void Toggle(GLenum cap, bool on) {
  if (on) {
    emscripten_glEnable(cap);
  } else {
    emscripten_glDisable(cap);
  }
}

}  // namespace

bool Renderer::Init() {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  if (!vs) return false;
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    std::string source = std::string(kFragmentHead) + kFragmentBodies[i];
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, source.c_str());
    if (!fs) return false;
    GLuint p = emscripten_glCreateProgram();
    emscripten_glAttachShader(p, vs);
    emscripten_glAttachShader(p, fs);
    // Fixed locations, set before linking because they take effect only then, let one vertex
    // layout serve all the programs.
    emscripten_glBindAttribLocation(p, 0, "a_position");
    emscripten_glBindAttribLocation(p, 1, "a_colour");
    emscripten_glBindAttribLocation(p, 2, "a_texCoord");
    emscripten_glLinkProgram(p);
    // The shader is only marked for deletion here; GL keeps it while the program has it attached.
    emscripten_glDeleteShader(fs);
    GLint ok = 0;
    emscripten_glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    programs_[i] = p;
    // The plain colour program never reads the sampler, so its location may be -1; Apply sets no
    // sampler for that shading.
    textureUniform_[i] = emscripten_glGetUniformLocation(p, "u_texture");
  }
  emscripten_glDeleteShader(vs);
  emscripten_glGenBuffers(1, &buffer_);
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
  emscripten_glEnableVertexAttribArray(0);
  emscripten_glEnableVertexAttribArray(1);
  emscripten_glEnableVertexAttribArray(2);
  // The pointers remember the buffer bound at this moment. Since every batch reuses that buffer
  // and layout, they are set once and Flush need not repeat them.
  emscripten_glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<void*>(offsetof(DrawVertex, x)));
  emscripten_glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<void*>(offsetof(DrawVertex, r)));
  emscripten_glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<void*>(offsetof(DrawVertex, s)));
  // The desktop's rasteriser does not dither; WebGL's would, by default.
  emscripten_glDisable(GL_DITHER);
  // Atlas rows are one byte per texel and tightly packed. With the default alignment of 4, a
  // bitmap 5 wide would be read as 8 bytes per row and come out skewed.
  emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return true;
}

// Deletes names in whichever context is current, so the owner must make this renderer's context
// current first. Zero names are skipped, which covers an Init that stopped early.
Renderer::~Renderer() {
  for (GLuint p : programs_) {
    if (p) emscripten_glDeleteProgram(p);
  }
  if (buffer_) emscripten_glDeleteBuffers(1, &buffer_);
  for (const Page& page : atlas_) emscripten_glDeleteTextures(1, &page.texture);
}

// Vertices are copied, so the caller's array may be reused at once. A different state draws the
// old batch first, which keeps the drawing order.
void Renderer::Triangles(const GpuState& state, const DrawVertex* vertices, std::size_t count) {
  if (count == 0) return;
  if (!batch_.empty() && !(state == batchState_)) Flush();
  batchState_ = state;
  batch_.insert(batch_.end(), vertices, vertices + count);
}

// While appliedValid_ is false the record can't be relied on, so every setting is sent again.
void Renderer::Apply(const GpuState& s) {
  const GpuState& a = applied_;
  const bool all = !appliedValid_;
  if (all || s.blend != a.blend) Toggle(GL_BLEND, s.blend);
  if (all || s.blendSrc != a.blendSrc || s.blendDst != a.blendDst) {
    emscripten_glBlendFunc(s.blendSrc, s.blendDst);
  }
  if (all || s.depthTest != a.depthTest) Toggle(GL_DEPTH_TEST, s.depthTest);
  if (all || s.depthFunc != a.depthFunc) emscripten_glDepthFunc(s.depthFunc);
  if (all || s.depthMask != a.depthMask) emscripten_glDepthMask(s.depthMask);
  if (all || s.cullFace != a.cullFace) Toggle(GL_CULL_FACE, s.cullFace);
  if (all || s.cullMode != a.cullMode) emscripten_glCullFace(s.cullMode);
  if (all || s.frontFace != a.frontFace) emscripten_glFrontFace(s.frontFace);
  if (all || s.scissorTest != a.scissorTest) Toggle(GL_SCISSOR_TEST, s.scissorTest);
  if (all || s.scissor != a.scissor) {
    emscripten_glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  }
  if (all || s.colourMask != a.colourMask) {
    emscripten_glColorMask(s.colourMask[0], s.colourMask[1], s.colourMask[2], s.colourMask[3]);
  }
  if (all || s.viewport != a.viewport) {
    emscripten_glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  }
  if (all || s.depthNear != a.depthNear || s.depthFar != a.depthFar) {
    emscripten_glDepthRangef(s.depthNear, s.depthFar);
  }
  const auto program = static_cast<std::size_t>(s.shading);
  if (all || s.shading != a.shading) emscripten_glUseProgram(programs_[program]);
  // A colour batch records its texture without binding it. If texture 7 is bound and a colour
  // batch carries 9, a following textured batch with 9 sees no difference, so the change of
  // shading must force the bind.
  if (s.shading != Shading::Colour && (all || s.texture != a.texture || a.shading == Shading::Colour)) {
    emscripten_glBindTexture(GL_TEXTURE_2D, s.texture);
    emscripten_glUniform1i(textureUniform_[program], 0);
  }
  applied_ = s;
  appliedValid_ = true;
}

void Renderer::Flush() {
  if (batch_.empty()) return;
  Apply(batchState_);
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // Replaces the buffer's whole contents; draws already issued keep the data they were given.
  emscripten_glBufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(batch_.size() * sizeof(DrawVertex)),
                          batch_.data(), GL_STREAM_DRAW);
  emscripten_glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  batch_.clear();
}

void Renderer::Clear(const GpuState& state, GLbitfield mask, const std::array<float, 4>& colour,
                     float depth) {
  // Queued triangles must land before the clear, or they would appear on top of it.
  Flush();
  Apply(state);
  emscripten_glClearColor(colour[0], colour[1], colour[2], colour[3]);
  emscripten_glClearDepthf(depth);
  // An unsupported bit, such as the accumulation buffer's, would make glClear fail with an error
  // and clear nothing.
  emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

// Returns the page index and writes the texel position to u and v, or returns -1 when the bitmap
// exceeds a page. Pages are only ever appended, so an index stays valid for the renderer's life.
int Renderer::AtlasPlace(int width, int height, int* u, int* v) {
  // Shelves, left to right, bottom to top; a new page when the last one is full.
  if (width > kAtlasSize || height > kAtlasSize) return -1;
  // The first pass tries the newest page and the second a fresh one, where anything that passed
  // the size check fits.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!atlas_.empty()) {
      Page& p = atlas_.back();
      // After a bitmap 300 wide and 20 high, another 300 wide would end at 600, past 512, so it
      // starts a new shelf at y = 20.
      if (p.x + width > kAtlasSize) {
        p.shelfY += p.shelfHeight;
        p.shelfHeight = 0;
        p.x = 0;
      }
      if (p.shelfY + height <= kAtlasSize) {
        *u = p.x;
        *v = p.shelfY;
        p.x += width;
        // The open shelf is the topmost one, so it can still grow for a taller bitmap without
        // overlapping anything.
        if (height > p.shelfHeight) p.shelfHeight = height;
        return static_cast<int>(atlas_.size()) - 1;
      }
    }
    Flush();
    Page page;
    emscripten_glGenTextures(1, &page.texture);
    emscripten_glBindTexture(GL_TEXTURE_2D, page.texture);
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, kAtlasSize, kAtlasSize, 0,
                            GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    // Nearest filtering keeps texels at exactly 0 or 1 for the shader's 0.5 test, and needs no
    // mipmaps, which the default minifying filter would.
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas_.push_back(page);
    appliedValid_ = false;  // the texture binding changed behind the applied state
  }
  return -1;
}

void Renderer::AtlasUpload(int page, int u, int v, int width, int height,
                           const std::uint8_t* bytes) {
  if (width <= 0 || height <= 0) return;
  // Triangles already queued may sample this page, so they are drawn before its texels change.
  Flush();
  emscripten_glBindTexture(GL_TEXTURE_2D, atlas_[page].texture);
  emscripten_glTexSubImage2D(GL_TEXTURE_2D, 0, u, v, width, height, GL_LUMINANCE,
                             GL_UNSIGNED_BYTE, bytes);
  // The page is now bound instead of the recorded texture, so the next Apply has to bind again.
  appliedValid_ = false;
}

}  // namespace platform::web
