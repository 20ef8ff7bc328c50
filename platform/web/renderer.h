// renderer.h -- batches of triangles drawn through WebGL (not for games)
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <vector>

#include "platform/web/gl_internal.h"

namespace platform::web {

// The fixed-function state WebGL needs for a batch; a batch lasts while it stays equal.
struct GpuState {
  Shading shading = Shading::Colour;
  GLuint texture = 0;  // the texture, or the atlas page's texture for bitmaps
  bool blend = false;
  GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
  bool depthTest = false;
  GLenum depthFunc = GL_LESS;
  bool depthMask = true;
  bool cullFace = false;
  GLenum cullMode = GL_BACK, frontFace = GL_CCW;
  bool scissorTest = false;
  std::array<int, 4> scissor{0, 0, 0, 0};
  std::array<bool, 4> colourMask{true, true, true, true};
  std::array<int, 4> viewport{0, 0, 0, 0};
  float depthNear = 0, depthFar = 1;
  bool operator==(const GpuState&) const = default;
};

class Renderer {
 public:
  // Compiles the programs and makes the buffers in the current WebGL context.
  bool Init();
  ~Renderer();

  // Adds triangles (three vertices each) drawn with `state`.
  void Triangles(const GpuState& state, const DrawVertex* vertices, std::size_t count);
  // Draws what is batched.
  void Flush();
  // Clears with the masks and state of `state` (scissor, colour and depth masks).
  void Clear(const GpuState& state, GLbitfield mask, const std::array<float, 4>& colour,
             float depth);

  // Bitmap atlas: a place for a width x height bitmap, its bits as bytes 0 or 255.
  int AtlasPlace(int width, int height, int* u, int* v);
  void AtlasUpload(int page, int u, int v, int width, int height, const std::uint8_t* bytes);
  GLuint AtlasTexture(int page) const { return atlas_[page].texture; }
  static constexpr int kAtlasSize = 512;
  // Textures were bound or changed in WebGL outside the batches.
  void TextureBindingChanged() { appliedValid_ = false; }

 private:
  void Apply(const GpuState& state);
  struct Page {
    GLuint texture = 0;
    int shelfY = 0, shelfHeight = 0, x = 0;
  };
  std::array<GLuint, 5> programs_{};
  std::array<int, 5> textureUniform_{};
  GLuint buffer_ = 0;
  std::vector<DrawVertex> batch_;
  GpuState batchState_;
  GpuState applied_;
  bool appliedValid_ = false;
  std::vector<Page> atlas_;
};

}  // namespace platform::web
