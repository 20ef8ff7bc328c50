// gl.cpp -- OpenGL 1.1 state, matrices and immediate mode over WebGL
#include <GL/gl.h>
#include <webgl/webgl1.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/web/gl_internal.h"
#include "platform/web/renderer.h"

namespace platform::web {

namespace {

// Turns immediate-mode OpenGL 1.1 calls into triangle lists that a Renderer draws through WebGL.
// The gl functions work on the Context that `current` points to, and without one they do nothing.
// State-setting calls first pass through Record, which may store them in a display list, and
// otherwise change the context's state. Between glBegin and glEnd each vertex is transformed, lit
// and kept in clip coordinates. glEnd then has Assemble cut the primitive into triangles, places
// points, lines and untextured one-colour polygons on whole pixels, and hands the result to the
// renderer with a GpuState built from the current state.
Context* current = nullptr;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The ten modes run without a gap from GL_POINTS, which is 0, to GL_POLYGON, and GLenum is
// unsigned, so one comparison covers both ends.
bool IsPrimitive(GLenum mode) { return mode <= GL_POLYGON; }

// The upper 3 x 3 of m inverted and transposed: how normals go to eye space.
std::array<float, 9> NormalMatrix(const Mat4& m) {
  // Matrices are stored by columns, so a, b, c are the first row, d, e, f the second and g, h, i
  // the third.
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
              i = m[10];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A singular matrix has no inverse. The zero matrix returned instead makes the diffuse term in
  // VertexColour zero, which leaves the ambient part.
  if (det == 0) return {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const float k = 1 / det;
  // Rows of the inverse's transpose.
  return {(e * i - f * h) * k, -(d * i - f * g) * k, (d * h - e * g) * k,
          -(b * i - c * h) * k, (a * i - c * g) * k, -(a * h - b * g) * k,
          (b * f - c * e) * k, -(a * f - c * d) * k, (a * e - b * d) * k};
}

// Appends the quad (x0, y0)-(x1, y1) in window coordinates as two triangles.
// Counter-clockwise unless `clockwise`; z at each corner (x0 y0, x1 y0, x1 y1, x0 y1).
void WindowQuad(Context& c, std::vector<DrawVertex>& out, float x0, float y0, float x1, float y1,
                const std::array<float, 4>& z, const DrawVertex& colour, bool clockwise = false) {
  // FromWindow gives w = 1, so colour, depth and texture coordinates vary linearly across the
  // quad, with no perspective.
  DrawVertex q[4] = {FromWindow(c, x0, y0, z[0]), FromWindow(c, x1, y0, z[1]),
                     FromWindow(c, x1, y1, z[2]), FromWindow(c, x0, y1, z[3])};
  for (DrawVertex& v : q) {
    v.r = colour.r, v.g = colour.g, v.b = colour.b, v.a = colour.a;
    v.s = colour.s, v.t = colour.t;
  }
  if (clockwise) {
    // The same two halves with their last two corners swapped: this covers the same pixels but
    // faces the other way for culling.
    out.insert(out.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
  } else {
    out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  }
}

// The form for one depth over the whole quad, used by points and line fragments. It is always
// counter-clockwise.
void WindowQuad(Context& c, std::vector<DrawVertex>& out, float x0, float y0, float x1, float y1,
                float z, const DrawVertex& colour) {
  WindowQuad(c, out, x0, y0, x1, y1, {z, z, z, z}, colour);
}

// The clip volume test before the division by w. A negative w fails it, since no x lies between -w
// and w then.
bool Inside(const DrawVertex& v) {
  return -v.w <= v.x && v.x <= v.w && -v.w <= v.y && v.y <= v.w && -v.w <= v.z && v.z <= v.w;
}

// Window positions snapped to the rasteriser's 1/256 pixel grid, as the desktop's
// snaps them: a point computed a hair beside a pixel edge lands as if on it.
float Snap(float v) { return std::nearbyint(v * 256.0f) / 256.0f; }

// A square point of the rounded size: odd sizes centre on the pixel the point falls in,
// even sizes on the pixel corner nearest to it.
void Point(Context& c, std::vector<DrawVertex>& out, const DrawVertex& v) {
  // A point is kept or dropped by its centre, so a wide one disappears as a whole once its centre
  // leaves the view volume.
  if (!Inside(v)) return;
  auto w = ToWindow(c, {v.x, v.y, v.z, v.w});
  w[0] = Snap(w[0]);
  w[1] = Snap(w[1]);
  // Sizes round to whole pixels but never below one: 0.3 gives 1 and 2.5 gives 3.
  const int size = std::max(1, static_cast<int>(std::lround(c.s.pointSize)));
  int x0, y0;
  if (size % 2) {
    // Size 3 at x = 10.7: floor gives 10, minus 1 is 9, so columns 9, 10 and 11 are covered.
    x0 = static_cast<int>(std::floor(w[0])) - (size - 1) / 2;
    y0 = static_cast<int>(std::floor(w[1])) - (size - 1) / 2;
  } else {
    // Size 2 at x = 10.7: the nearest corner is floor(11.2) = 11, minus 1 is 10, so columns 10 and
    // 11 are covered.
    x0 = static_cast<int>(std::floor(w[0] + 0.5f)) - size / 2;
    y0 = static_cast<int>(std::floor(w[1] + 0.5f)) - size / 2;
  }
  WindowQuad(c, out, static_cast<float>(x0), static_cast<float>(y0),
             static_cast<float>(x0 + size), static_cast<float>(y0 + size), w[2], v);
}

// Whether (a, b) lies inside the diamond of the pixel (column, row).
bool InDiamond(double a, double b, double column, double row) {
  // The comparison is strict, so a point exactly on the diamond's border counts as outside.
  return std::fabs(a - column - 0.5) + std::fabs(b - row - 0.5) < 0.5;
}

// A line segment, fragment by fragment as OpenGL 1.1 rasterises lines: the columns of an
// x-major segment (rows of a y-major one) where it leaves a pixel's diamond, the last
// one left out when the segment ends inside it; in each, a run of `width` fragments
// across whose lowest is where the segment, moved down by (width - 1) / 2, passes. Each
// column is its own quad on whole pixels, so no GPU decides these pixels.
void Segment(Context& c, std::vector<DrawVertex>& out, const DrawVertex& a, const DrawVertex& b,
             const DrawVertex& provoking) {
  // ToWindow divides by w, so both ends must lie in front of the eye. A segment that fails this is
  // not drawn at all.
  if (a.w <= 0 || b.w <= 0) return;
  auto p = ToWindow(c, {a.x, a.y, a.z, a.w});
  auto q = ToWindow(c, {b.x, b.y, b.z, b.w});
  // An exact diagonal counts as x-major.
  const bool xMajor = std::fabs(q[0] - p[0]) >= std::fabs(q[1] - p[1]);
  const int m = xMajor ? 0 : 1, n = 1 - m;  // major and minor axes
  const double a0 = p[m], b0 = p[n], a1 = q[m], b1 = q[n];
  // The major axis has the larger difference, so equal ends here mean the two points coincide.
  // Leaving now also keeps the slope from dividing by zero.
  if (a0 == a1) return;  // no length along its major axis: no fragment
  const int width = static_cast<int>(std::max(1L, std::lround(c.s.lineWidth)));
  // Half of the extra width: 0 for width 1, 0.5 for 2, 1 for 3. Taken off the minor coordinate, it
  // centres the run on the segment.
  const double shift = (width - 1) / 2.0;
  const int dir = a1 > a0 ? 1 : -1;
  const double slope = (b1 - b0) / (a1 - a0);
  auto minorAt = [&](double centre) { return b0 + (centre - a0) * slope; };
  // These are the pixels that hold the two end points. The loop steps from one to the other in
  // direction `dir` and stops after `last`, so it runs once when they are the same.
  const auto first = static_cast<long>(std::floor(a0)), last = static_cast<long>(std::floor(a1));
  const bool flat = c.s.shadeModel == GL_FLAT;
  for (long col = first;; col += dir) {
    const double centre = static_cast<double>(col) + 0.5;
    // The inner columns are drawn without a test; only the first and last need one. From (0.5,
    // 0.5) to (3.5, 0.5), columns 0, 1 and 2 are drawn, and column 3 is not, as the end lies
    // inside its diamond. A segment that goes on from there draws column 3, so joined segments
    // don't hit a pixel twice.
    const bool reaches = dir > 0 ? (a1 >= centre) : (a1 <= centre);
    bool draw = true;
    if (col == first) {
      // A start before or on the pixel's centre line crosses the diamond. One past it counts only
      // if it begins inside: (0.7, 0.5) does, with distance 0.2, while (0.9, 0.9) does not, with
      // 0.8.
      const bool fromBefore = dir > 0 ? (a0 <= centre) : (a0 >= centre);
      draw = fromBefore || InDiamond(a0, b0, static_cast<double>(col), std::floor(b0));
    }
    if (col == last) {
      // Uses the result of the first-column test, because a short segment may start and end in the
      // same column and must pass both.
      draw = draw && reaches && !InDiamond(a1, b1, static_cast<double>(col), std::floor(b1));
    }
    if (draw) {
      // The lowest pixel of the run. With the segment at 5.3 and width 3, floor(5.3 - 1) = 4, so
      // pixels 4, 5 and 6 are filled.
      const double low = std::floor(minorAt(centre) - shift);
      // The centre of an end column can lie beyond the segment's end. Clamping keeps colour, depth
      // and texture coordinates from running past the values at the ends.
      const float t = static_cast<float>(std::clamp((centre - a0) / (a1 - a0), 0.0, 1.0));
      DrawVertex colour = a;
      // Flat shading takes the colour from the provoking vertex. Texture coordinates and depth are
      // interpolated in both shade modes.
      const DrawVertex* src = flat ? &provoking : nullptr;
      colour.r = src ? src->r : a.r + (b.r - a.r) * t;
      colour.g = src ? src->g : a.g + (b.g - a.g) * t;
      colour.b = src ? src->b : a.b + (b.b - a.b) * t;
      colour.a = src ? src->a : a.a + (b.a - a.a) * t;
      colour.s = a.s + (b.s - a.s) * t, colour.t = a.t + (b.t - a.t) * t;
      const float z = p[2] + (q[2] - p[2]) * t;
      const auto c0 = static_cast<float>(col), l0 = static_cast<float>(low);
      if (xMajor) {
        WindowQuad(c, out, c0, l0, c0 + 1, l0 + static_cast<float>(width), z, colour);
      } else {
        // For a y-major segment `col` counts rows and `low` is a column, so the axes change
        // places. The corners still go from low to high, which keeps the quad counter-clockwise.
        WindowQuad(c, out, l0, c0, l0 + static_cast<float>(width), c0 + 1, z, colour);
      }
    }
    if (col == last) break;
  }
}

// A vertex moved onto the 1/256 pixel grid (a GPU with a coarser or finer grid decides
// edges through pixel centres otherwise); clip coordinates keep their w.
DrawVertex Snapped(const Context& c, const DrawVertex& v) {
  // A vertex at or behind the eye has no window position, so it goes on unchanged and the GPU
  // clips its triangle.
  if (v.w <= 0) return v;
  const auto w = ToWindow(c, {v.x, v.y, v.z, v.w});
  DrawVertex s = FromWindow(c, Snap(w[0]), Snap(w[1]), w[2]);
  // FromWindow returns coordinates already divided by w. Multiplying by the old w makes them clip
  // coordinates again, so the GPU still interpolates with perspective. z comes straight from the
  // source, so the depth takes no rounding from the trip through window space.
  s.x *= v.w, s.y *= v.w, s.z = v.z, s.w = v.w;
  s.r = v.r, s.g = v.g, s.b = v.b, s.a = v.a, s.s = v.s, s.t = v.t;
  return s;
}

void Triangle(Context& c, std::vector<DrawVertex>& out, const DrawVertex& a, const DrawVertex& b,
              const DrawVertex& d, const DrawVertex& provoking) {
  out.insert(out.end(), {Snapped(c, a), Snapped(c, b), Snapped(c, d)});
  if (c.s.shadeModel == GL_FLAT) {
    // Giving all three corners the provoking colour makes interpolation constant, and lets
    // RasteriseUniform recognise the triangle as one-colour. Texture coordinates stay per vertex.
    for (std::size_t i = out.size() - 3; i < out.size(); ++i) {
      out[i].r = provoking.r, out[i].g = provoking.g, out[i].b = provoking.b;
      out[i].a = provoking.a;
    }
  }
}

// Splits the primitive into triangles; the provoking vertex of each part is the one
// OpenGL 1.1 names (the last of each triangle, quad and segment, a polygon's first).
void Assemble(Context& c, GLenum mode, const std::vector<DrawVertex>& v,
              std::vector<DrawVertex>& out) {
  const std::size_t n = v.size();
  switch (mode) {
    case GL_POINTS:
      for (const DrawVertex& p : v) Point(c, out, p);
      break;
    case GL_LINES:
      // The bound `i + 1 < n` drops a leftover vertex, so five vertices give two segments. The
      // triangle and quad cases below drop incomplete groups the same way, and an empty list draws
      // nothing.
      for (std::size_t i = 0; i + 1 < n; i += 2) Segment(c, out, v[i], v[i + 1], v[i + 1]);
      break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      for (std::size_t i = 0; i + 1 < n; ++i) Segment(c, out, v[i], v[i + 1], v[i + 1]);
      if (mode == GL_LINE_LOOP && n > 2) Segment(c, out, v[n - 1], v[0], v[0]);
      break;
    case GL_TRIANGLES:
      for (std::size_t i = 0; i + 2 < n; i += 3) Triangle(c, out, v[i], v[i + 1], v[i + 2], v[i + 2]);
      break;
    case GL_TRIANGLE_STRIP:
      for (std::size_t i = 0; i + 2 < n; ++i) {
        // Every other triangle turns back, so all keep the strip's winding.
        if (i % 2) {
          // For i = 1 this gives v2, v1, v3. Only the first two swap, so the provoking vertex
          // stays the newest one.
          Triangle(c, out, v[i + 1], v[i], v[i + 2], v[i + 2]);
        } else {
          Triangle(c, out, v[i], v[i + 1], v[i + 2], v[i + 2]);
        }
      }
      break;
    case GL_TRIANGLE_FAN:
      for (std::size_t i = 1; i + 1 < n; ++i) Triangle(c, out, v[0], v[i], v[i + 1], v[i + 1]);
      break;
    case GL_QUADS:
      for (std::size_t i = 0; i + 3 < n; i += 4) {
        // Both halves share the diagonal from the first to the third vertex and name the fourth as
        // provoking, so a flat quad has one colour.
        Triangle(c, out, v[i], v[i + 1], v[i + 2], v[i + 3]);
        Triangle(c, out, v[i], v[i + 2], v[i + 3], v[i + 3]);
      }
      break;
    case GL_QUAD_STRIP:
      for (std::size_t i = 0; i + 3 < n; i += 2) {
        // Strip vertices come in pairs across the strip, so the outline of a quad runs 0, 1, 3, 2.
        // The split follows the diagonal from 0 to 3.
        Triangle(c, out, v[i], v[i + 1], v[i + 3], v[i + 3]);
        Triangle(c, out, v[i], v[i + 3], v[i + 2], v[i + 3]);
      }
      break;
    case GL_POLYGON:
      // A fan around the first vertex, which covers the right area for the convex polygons that
      // OpenGL asks for.
      for (std::size_t i = 1; i + 1 < n; ++i) Triangle(c, out, v[0], v[i], v[i + 1], v[0]);
      break;
    default:
      break;
  }
}

void Vertex(float x, float y, float z, float w);

void Toggle(GLenum cap, bool on) {
  Context* c = Current();
  if (!c) return;
  // The stored lambda calls Toggle again with the same arguments, so a bad `cap` raises its error
  // when the list runs, not when it is compiled.
  if (Record(*c, [=] { Toggle(cap, on); })) return;
  AttribState& s = c->s;
  switch (cap) {
    case GL_TEXTURE_2D: s.texture2d = on; break;
    case GL_BLEND: s.blend = on; break;
    case GL_DEPTH_TEST: s.depthTest = on; break;
    case GL_CULL_FACE: s.cullFace = on; break;
    case GL_LIGHTING: s.lighting = on; break;
    case GL_LIGHT0: s.light0 = on; break;
    case GL_COLOR_MATERIAL: s.colourMaterial = on; break;
    case GL_SCISSOR_TEST: s.scissorTest = on; break;
    case GL_DITHER: s.dither = on; break;
    case GL_ALPHA_TEST: s.alphaTest = on; break;
    case GL_NORMALIZE: s.normalize = on; break;
    case GL_POINT_SMOOTH: s.pointSmooth = on; break;
    case GL_LINE_SMOOTH: s.lineSmooth = on; break;
    case GL_POLYGON_SMOOTH: s.polygonSmooth = on; break;
    case GL_FOG: s.fog = on; break;
    default: c->SetError(GL_INVALID_ENUM); break;
  }
}

// A colour as the framebuffer's 8-bit value. Primitives of one colour get it exactly:
// the GPU's interpolation of three equal floats may land a hair below a half step.
void Quantise(DrawVertex& v) {
  // For example 0.5 * 255 = 127.5 rounds to 128, and 128 / 255 is stored, which lies in the middle
  // of its 8-bit step rather than on the border between two.
  for (float* k : {&v.r, &v.g, &v.b, &v.a}) *k = std::nearbyint(*k * 255.0f) / 255.0f;
}

// An exact comparison on purpose: the slightest difference means a gradient, which belongs to the
// GPU.
bool SameColour(const DrawVertex& a, const DrawVertex& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Integer division rounded down, and up.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // C++ division truncates towards zero: -7 / 2 is -3 with a remainder, and as the signs differ
  // the result becomes -4. Column bounds left of zero need this.
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
// Rounding up is rounding the negated value down: for 7 and 2, FloorDiv(-7, 2) is -4, so the
// result is 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// A one-colour triangle rasterised here, row by row, as the desktop's rasteriser does:
// vertices on the 1/256 pixel grid, exact edge functions at pixel centres, a centre on an
// edge inside for left and bottom edges. Each row's run is a quad on whole pixels with
// the triangle's winding, so the GPU culls it as it would the triangle. False when the
// triangle leaves the depth range or lies behind the eye (the GPU clips it then).
bool Rasterise(Context& c, std::vector<DrawVertex>& out, const DrawVertex* t) {
  std::array<std::array<float, 3>, 3> w;
  std::array<std::int64_t, 3> X, Y;
  for (int i = 0; i < 3; ++i) {
    // A false return must come before anything is appended to `out`, because the caller then adds
    // the original triangle itself.
    if (t[i].w <= 0 || t[i].z < -t[i].w || t[i].z > t[i].w) return false;
    w[i] = ToWindow(c, {t[i].x, t[i].y, t[i].z, t[i].w});
    // Positions become whole numbers of 1/256 pixel, so 10.5 is 2688. The products below need 64
    // bits: a coordinate of 4096 pixels is already 2^20 units, and two of those multiply to 2^40.
    X[i] = std::llround(static_cast<double>(w[i][0]) * 256);
    Y[i] = std::llround(static_cast<double>(w[i][1]) * 256);
  }
  // Twice the signed area in grid units, positive when the triangle is counter-clockwise in the
  // window, where y points up.
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  // Returning true counts the triangle as done, so it is dropped instead of going to the GPU.
  if (area == 0) return true;  // no pixel centre lies inside a line
  const bool clockwise = area < 0;
  // Edges counter-clockwise: inside is to the left of each.
  const int order[3] = {0, clockwise ? 2 : 1, clockwise ? 1 : 2};
  struct Edge {
    std::int64_t x, y, dx, dy;
    bool inclusive;
  } edges[3];
  for (int e = 0; e < 3; ++e) {
    const int i = order[e], j = order[(e + 1) % 3];
    const std::int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    // Walking counter-clockwise, a left edge goes down and a bottom edge goes right. Two triangles
    // that share an edge walk it in opposite directions, so a centre on it belongs to exactly one
    // of them: no gap and no pixel drawn twice.
    edges[e] = {X[i], Y[i], dx, dy, dy < 0 || (dy == 0 && dx > 0)};
  }
  // The depth plane through the three vertices, in window coordinates.
  const double ax = w[1][0] - w[0][0], ay = w[1][1] - w[0][1], az = w[1][2] - w[0][2];
  const double bx = w[2][0] - w[0][0], by = w[2][1] - w[0][1], bz = w[2][2] - w[0][2];
  const double det = ax * by - ay * bx;
  // The change of depth per pixel in x and y, by Cramer's rule from the two edge vectors that
  // start at vertex 0.
  const double zx = (az * by - ay * bz) / det, zy = (ax * bz - az * bx) / det;
  auto depth = [&](double x, double y) {
    return static_cast<float>(w[0][2] + (x - w[0][0]) * zx + (y - w[0][1]) * zy);
  };
  const auto& vp = c.s.viewport;
  // Rows and columns are limited to the viewport, so a triangle reaching far outside costs no
  // extra loops. Clipping to the view volume would cut it at the same borders.
  const std::int64_t rowLo = std::max<std::int64_t>(
      vp[1], FloorDiv(std::min({Y[0], Y[1], Y[2]}), 256));
  // Rounding up may add a row above the triangle. That does no harm, since the edge tests leave
  // its run empty.
  const std::int64_t rowHi = std::min<std::int64_t>(
      vp[1] + vp[3] - 1, CeilDiv(std::max({Y[0], Y[1], Y[2]}), 256));
  for (std::int64_t row = rowLo; row <= rowHi; ++row) {
    // The row's centre line in 1/256 pixel units; 128 is half a pixel.
    const std::int64_t py = row * 256 + 128;
    // The run starts as the whole viewport width, and each edge may only raise `lo` or lower `hi`.
    // A run that has become empty therefore stays empty.
    std::int64_t lo = vp[0], hi = vp[0] + vp[2] - 1;
    for (const Edge& e : edges) {
      // Inside: dx * (py - y) - dy * (px - x) > 0 (or >= 0), px = 256 col + 128.
      const std::int64_t k = e.dx * (py - e.y) + e.dy * e.x - e.dy * 128;
      const std::int64_t m = 256 * e.dy;  // the condition is k - m * col > 0
      if (m == 0) {
        // A horizontal edge accepts or rejects the row as a whole, whatever the column.
        if (k < 0 || (k == 0 && !e.inclusive)) lo = hi + 1;
      } else if (m > 0) {
        // A rising edge bounds the run on the right. With k = 512 and m = 256 the centre of column
        // 2 lies on the edge; without `inclusive`, CeilDiv gives 2 and the last column is 1.
        hi = std::min(hi, e.inclusive ? FloorDiv(k, m) : CeilDiv(k, m) - 1);
      } else {
        // Dividing by a negative m turns the inequality round, so a falling edge bounds the run on
        // the left. With k = -512 and m = -256 and an inclusive edge, the run starts at column 2,
        // the one the neighbour left out.
        lo = std::max(lo, e.inclusive ? CeilDiv(k, m) : FloorDiv(k, m) + 1);
      }
    }
    if (lo > hi) continue;
    // `hi` is the last column covered, so the quad's right side is at hi + 1.
    const auto x0 = static_cast<float>(lo), x1 = static_cast<float>(hi + 1);
    const auto y0 = static_cast<float>(row), y1 = y0 + 1;
    // The depths are taken at the quad's corners, not at pixel centres. Interpolating between them
    // gives the plane's value at each centre.
    WindowQuad(c, out, x0, y0, x1, y1,
               {depth(x0, y0), depth(x1, y0), depth(x1, y1), depth(x0, y1)}, t[0], clockwise);
  }
  return true;
}

// The one-colour triangles of `v` rasterised here; the others stay for the GPU.
void RasteriseUniform(Context& c, std::vector<DrawVertex>& v) {
  std::vector<DrawVertex> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const DrawVertex* t = &v[i];
    // The order of the tests matters: Rasterise writes to `out` and uses only the first vertex's
    // colour, so it may run only after the colours match. Triangles keep their order, which
    // blending depends on.
    if (!SameColour(t[0], t[1]) || !SameColour(t[0], t[2]) || !Rasterise(c, out, t)) {
      out.insert(out.end(), t, t + 3);
    }
  }
  v.swap(out);
}

void QuantiseUniform(std::vector<DrawVertex>& v) {
  // Triangles with differing corner colours are left unrounded, so gradients keep their full
  // precision.
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const DrawVertex &a = v[i], &b = v[i + 1], &d = v[i + 2];
    if (a.r == b.r && a.r == d.r && a.g == b.g && a.g == d.g && a.b == b.b && a.b == d.b &&
        a.a == b.a && a.a == d.a) {
      Quantise(v[i]), Quantise(v[i + 1]), Quantise(v[i + 2]);
    }
  }
}

}  // namespace

Context::Context() : renderer(std::make_unique<Renderer>()) {}
// Defined here, where Renderer is a complete type, as destroying the member needs.
Context::~Context() = default;

// Hands out the stack itself, so whoever changes its top must also set mvpDirty. glMatrixMode lets
// in just three modes, which leaves modelview for the last return.
std::vector<Mat4>& Context::Stack() {
  if (matrixMode == GL_PROJECTION) return projection;
  if (matrixMode == GL_TEXTURE) return textureMatrix;
  return modelview;
}

// The product is worked out on the first vertex after a matrix change and reused for those that
// follow.
const Mat4& Context::Mvp() {
  if (mvpDirty) {
    mvp = Multiply(projection.back(), modelview.back());
    mvpDirty = false;
  }
  return mvp;
}

Context* Current() { return current; }
// Only the pointer is kept: the context is neither owned nor freed here, so it must outlive its
// time as the current one.
void MakeCurrent(Context* context) { current = context; }

// Element (row, col) sits at col * 4 + row. The result applies b first and then a, which is why
// the gl matrix calls multiply the new matrix on the right.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      r[col * 4 + row] = a[row] * b[col * 4] + a[4 + row] * b[col * 4 + 1] +
                         a[8 + row] * b[col * 4 + 2] + a[12 + row] * b[col * 4 + 3];
    }
  }
  return r;
}

std::array<float, 4> Transform(const Mat4& m, float x, float y, float z, float w) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
          m[2] * x + m[6] * y + m[10] * z + m[14] * w,
          m[3] * x + m[7] * y + m[11] * z + m[15] * w};
}

// Needs a non-zero w. In a viewport of 640 x 480 at the origin, a clip x of 0.5 with w = 1 becomes
// 0.5 * 320 + 320 = 480. The depth goes to the range set by glDepthRange, not always 0 to 1.
std::array<float, 3> ToWindow(const Context& c, const std::array<float, 4>& clip) {
  const float inv = 1.0f / clip[3];
  const auto& vp = c.s.viewport;
  const float hw = static_cast<float>(vp[2]) * 0.5f, hh = static_cast<float>(vp[3]) * 0.5f;
  const auto n = static_cast<float>(c.s.depthNear), f = static_cast<float>(c.s.depthFar);
  return {clip[0] * inv * hw + (static_cast<float>(vp[0]) + hw),
          clip[1] * inv * hh + (static_cast<float>(vp[1]) + hh),
          clip[2] * inv * ((f - n) * 0.5f) + (f + n) * 0.5f};
}

// The inverse of ToWindow for w = 1: x = 480 in a 640 wide viewport gives (480 - 320) / 320 = 0.5.
// A viewport side of zero or an empty depth range would divide by zero, so that coordinate becomes
// 0.
DrawVertex FromWindow(const Context& c, float x, float y, float z) {
  const auto& vp = c.s.viewport;
  const float hw = static_cast<float>(vp[2]) * 0.5f, hh = static_cast<float>(vp[3]) * 0.5f;
  const auto n = static_cast<float>(c.s.depthNear), f = static_cast<float>(c.s.depthFar);
  DrawVertex v{};
  v.x = hw > 0 ? (x - (static_cast<float>(vp[0]) + hw)) / hw : 0;
  v.y = hh > 0 ? (y - (static_cast<float>(vp[1]) + hh)) / hh : 0;
  v.z = f != n ? (z - (f + n) * 0.5f) / ((f - n) * 0.5f) : 0;
  v.w = 1;
  return v;
}

std::array<float, 4> VertexColour(Context& c) {
  const auto& k = c.s.colour;
  if (!c.s.lighting) return {Clamp01(k[0]), Clamp01(k[1]), Clamp01(k[2]), Clamp01(k[3])};
  // The editions light with the defaults only: the scene's ambient 0.2, light 0 white
  // from the viewer's direction, the colour as ambient and diffuse material.
  const std::array<float, 4> ambient =
      c.s.colourMaterial ? k : std::array<float, 4>{0.2f, 0.2f, 0.2f, 1};
  const std::array<float, 4> diffuse =
      c.s.colourMaterial ? k : std::array<float, 4>{0.8f, 0.8f, 0.8f, 1};
  float d = 0;
  if (c.s.light0) {
    const auto nm = NormalMatrix(c.modelview.back());
    const auto& n = c.s.normal;
    // The light shines along the eye's z axis, so the dot product with the normal is just its
    // eye-space z, and x and y are needed only for the length.
    float ez = nm[6] * n[0] + nm[7] * n[1] + nm[8] * n[2];
    if (c.s.normalize) {
      const float ex = nm[0] * n[0] + nm[1] * n[1] + nm[2] * n[2];
      const float ey = nm[3] * n[0] + nm[4] * n[1] + nm[5] * n[2];
      const float len = std::sqrt(ex * ex + ey * ey + ez * ez);
      // A zero normal is left as it is instead of dividing by zero. Without GL_NORMALIZE the
      // length counts: a modelview scale of 2 halves a unit normal, and with it the diffuse light.
      if (len > 0) ez /= len;
    }
    // Faces turned away from the viewer get no diffuse light, not a negative amount.
    d = std::max(0.0f, ez);
  }
  std::array<float, 4> r{};
  // With the default material and a unit normal facing the viewer: 0.2 * 0.2 + 1 * 0.8 = 0.84.
  for (int i = 0; i < 3; ++i) r[i] = Clamp01(0.2f * ambient[i] + d * diffuse[i]);
  r[3] = Clamp01(diffuse[3]);
  return r;
}

// Returns true when the caller must stop, because the call was only stored. In other compile modes
// the call is stored and the caller goes on to run it too. With callDepth above zero nothing is
// stored, so calls run then do not end up in the list being compiled.
bool Record(Context& c, std::function<void()> call) {
  if (!c.compiling || c.callDepth > 0) return false;
  c.compiling->push_back(std::move(call));
  return c.compileMode == GL_COMPILE;
}

GpuState DrawStateFor(Context& c) {
  const AttribState& s = c.s;
  GpuState g;
  if (s.texture2d) {
    auto it = c.textures.find(s.texture);
    // A minifying filter other than the two plain ones reads smaller levels, so the whole chain
    // has to be there.
    const bool mipmapped = s.texture != 0 && it != c.textures.end() &&
                           it->second.minFilter != GL_NEAREST && it->second.minFilter != GL_LINEAR;
    // Bit n of `levels` stands for mipmap level n; without level 0 there is nothing to sample.
    bool complete = it != c.textures.end() && (it->second.levels & 1u);
    if (complete && mipmapped) {
      int w = it->second.width, h = it->second.height;
      // Halves each side, down to 1, until both are 1. An 8 x 4 texture needs 4 x 2, 2 x 1 and 1 x
      // 1, so bits 1, 2 and 3 must be set.
      for (unsigned l = 1; w > 1 || h > 1; ++l) {
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        if (!(it->second.levels & (1u << l))) complete = false;
      }
    }
    // An incomplete texture leaves `texture` and `shading` at their defaults, so the primitive is
    // drawn as if texturing were off, as OpenGL specifies.
    if (complete) {
      g.texture = it->second.webgl;
      g.shading = s.texEnvMode == GL_REPLACE ? Shading::Replace
                  : s.texEnvMode == GL_DECAL ? Shading::Decal
                                             : Shading::Modulate;
    }
  }
  g.blend = s.blend;
  g.blendSrc = s.blendSrc;
  g.blendDst = s.blendDst;
  g.depthTest = s.depthTest;
  g.depthFunc = s.depthFunc;
  g.depthMask = s.depthMask;
  g.cullFace = s.cullFace;
  g.cullMode = s.cullMode;
  g.frontFace = s.frontFace;
  g.scissorTest = s.scissorTest;
  g.scissor = s.scissor;
  g.colourMask = s.colourMask;
  g.viewport = s.viewport;
  g.depthNear = static_cast<float>(s.depthNear);
  g.depthFar = static_cast<float>(s.depthFar);
  return g;
}

}  // namespace platform::web

using platform::web::Context;
using platform::web::Current;
using platform::web::Mat4;
using platform::web::Record;

namespace platform::web {
namespace {

void Vertex(float x, float y, float z, float w) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { Vertex(x, y, z, w); })) return;
  if (!c->inBegin) return;  // outside glBegin/glEnd a vertex does nothing
  // Position, colour and texture coordinates are fixed now, from the state at this moment, so
  // later glColor or glTexCoord calls affect only later vertices.
  const auto clip = Transform(c->Mvp(), x, y, z, w);
  const auto colour = VertexColour(*c);
  auto tc = c->s.texCoord;
  // The texture matrix is mostly the identity, so the comparison saves a product per vertex.
  if (c->textureMatrix.back() != kIdentity) {
    tc = Transform(c->textureMatrix.back(), tc[0], tc[1], tc[2], tc[3]);
  }
  // The division by q happens per vertex, and a q of zero is treated as 1 to avoid dividing by it.
  const float q = tc[3] != 0 ? tc[3] : 1;
  c->vertices.push_back(DrawVertex{clip[0], clip[1], clip[2], clip[3], colour[0], colour[1],
                                   colour[2], colour[3], tc[0] / q, tc[1] / q});
}

void Colour(float r, float g, float b, float a) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { Colour(r, g, b, a); })) return;
  // Stored unclamped; VertexColour clamps the final colour, so lighting works with the values as
  // given.
  c->s.colour = {r, g, b, a};
}

void TexCoord(float s, float t) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { TexCoord(s, t); })) return;
  c->s.texCoord = {s, t, 0, 1};
}

// Applies f to the top of the current matrix stack.
template <typename F>
void ChangeMatrix(F f) {
  Context* c = Current();
  if (!c) return;
  // f is copied into the stored call, so it must hold its matrix or numbers by value. A reference
  // to the caller's data could be gone when the list runs.
  if (Record(*c, [=] { ChangeMatrix(f); })) return;
  if (c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  f(c->Stack().back());
  // Set for texture matrix changes too, which costs one needless product at most.
  c->mvpDirty = true;
}

float ByteColour(GLubyte v) { return static_cast<float>(v) / 255.0f; }

}  // namespace
}  // namespace platform::web

using platform::web::ChangeMatrix;

extern "C" {

void glBegin(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glBegin(mode); })) return;
  if (c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  if (!platform::web::IsPrimitive(mode)) return c->SetError(GL_INVALID_ENUM);
  c->inBegin = true;
  c->primitive = mode;
  // Drops what an earlier primitive may have left, so glEnd sees only vertices given since this
  // call.
  c->vertices.clear();
}

void glEnd() {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glEnd(); })) return;
  if (!c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  c->inBegin = false;
  std::vector<platform::web::DrawVertex>& triangles = c->triangles;
  triangles.clear();
  // Viewport, depth range, shade model, point size and line width are read here, so the values
  // that count are those at glEnd, not at each vertex.
  platform::web::Assemble(*c, c->primitive, c->vertices, triangles);
  platform::web::GpuState state = platform::web::DrawStateFor(*c);
  // Relies on the enum's order: points and the three line modes come before GL_TRIANGLES.
  const bool polygons = c->primitive >= GL_TRIANGLES;
  if (!polygons) state.cullFace = false;  // only polygons have faces to cull
  // Textured colours are multiplied as they come, as the desktop multiplies them.
  if (state.shading == platform::web::Shading::Colour) {
    // Must come before RasteriseUniform, which copies the rounded colour of a triangle into its
    // quads.
    platform::web::QuantiseUniform(triangles);
    // Primitives of one colour each (flat shading, or one colour for all) are placed
    // here pixel by pixel; smooth ones are the GPU's.
    bool oneColour = c->s.shadeModel == GL_FLAT;
    // oneColour turns true only when the index reaches the end without a difference. With no
    // vertices the loop does not run, and there are no triangles to place either.
    for (std::size_t i = 1; !oneColour && i <= c->vertices.size(); ++i) {
      if (i == c->vertices.size()) {
        oneColour = true;
      } else if (!platform::web::SameColour(c->vertices[0], c->vertices[i])) {
        break;
      }
    }
    // Points and lines are left out because Assemble has already put them on whole pixels.
    if (polygons && oneColour) platform::web::RasteriseUniform(*c, triangles);
  }
  c->vertices.clear();
  c->renderer->Triangles(state, triangles.data(), triangles.size());
}

void glVertex2f(GLfloat x, GLfloat y) { platform::web::Vertex(x, y, 0, 1); }
void glVertex2i(GLint x, GLint y) {
  platform::web::Vertex(static_cast<float>(x), static_cast<float>(y), 0, 1);
}
void glVertex2d(GLdouble x, GLdouble y) {
  platform::web::Vertex(static_cast<float>(x), static_cast<float>(y), 0, 1);
}
// The pointer forms read their values at once, so a display list keeps numbers and never the
// caller's pointer.
void glVertex2fv(const GLfloat* v) { platform::web::Vertex(v[0], v[1], 0, 1); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { platform::web::Vertex(x, y, z, 1); }
void glVertex3fv(const GLfloat* v) { platform::web::Vertex(v[0], v[1], v[2], 1); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  platform::web::Vertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1);
}
void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { platform::web::Vertex(x, y, z, w); }

void glColor3f(GLfloat r, GLfloat g, GLfloat b) { platform::web::Colour(r, g, b, 1); }
void glColor3fv(const GLfloat* v) { platform::web::Colour(v[0], v[1], v[2], 1); }
void glColor3d(GLdouble r, GLdouble g, GLdouble b) {
  platform::web::Colour(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { platform::web::Colour(r, g, b, a); }
void glColor4fv(const GLfloat* v) { platform::web::Colour(v[0], v[1], v[2], v[3]); }
// Byte colours map 0 to 0 and 255 to 1. The three-component forms set alpha to 1.
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  using platform::web::ByteColour;
  platform::web::Colour(ByteColour(r), ByteColour(g), ByteColour(b), 1);
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  using platform::web::ByteColour;
  platform::web::Colour(ByteColour(r), ByteColour(g), ByteColour(b), ByteColour(a));
}

void glTexCoord2f(GLfloat s, GLfloat t) { platform::web::TexCoord(s, t); }
void glTexCoord2fv(const GLfloat* v) { platform::web::TexCoord(v[0], v[1]); }

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glNormal3f(x, y, z); })) return;
  // Kept as given; VertexColour brings it to eye space with the modelview matrix in force at each
  // vertex.
  c->s.normal = {x, y, z};
}

void glMatrixMode(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glMatrixMode(mode); })) return;
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
    return c->SetError(GL_INVALID_ENUM);
  }
  c->matrixMode = mode;
}

void glLoadIdentity() {
  ChangeMatrix([](Mat4& m) { m = platform::web::kIdentity; });
}

void glLoadMatrixf(const GLfloat* v) {
  Mat4 n;
  // Copied before ChangeMatrix may store the call, because the caller is free to reuse its array
  // afterwards.
  std::copy(v, v + 16, n.begin());
  ChangeMatrix([n](Mat4& m) { m = n; });
}

void glMultMatrixf(const GLfloat* v) {
  Mat4 n;
  std::copy(v, v + 16, n.begin());
  ChangeMatrix([n](Mat4& m) { m = platform::web::Multiply(m, n); });
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
             GLdouble farVal) {
  Context* c = Current();
  if (!c) return;
  // Equal bounds would divide by zero below, so the current matrix is left alone.
  if (left == right || bottom == top || nearVal == farVal) return c->SetError(GL_INVALID_VALUE);
  const auto l = static_cast<float>(left), r = static_cast<float>(right);
  const auto b = static_cast<float>(bottom), t = static_cast<float>(top);
  const auto n = static_cast<float>(nearVal), f = static_cast<float>(farVal);
  Mat4 o = platform::web::kIdentity;
  // For glOrtho(0, 640, 0, 480, -1, 1), o[0] is 2 / 640 and o[12] is -1, so x = 0 maps to -1 and x
  // = 640 to 1.
  o[0] = 2.0f / (r - l);
  o[12] = -(r + l) / (r - l);
  o[5] = 2.0f / (t - b);
  o[13] = -(t + b) / (t - b);
  o[10] = -2.0f / (f - n);
  o[14] = -(f + n) / (f - n);
  ChangeMatrix([o](Mat4& m) { m = platform::web::Multiply(m, o); });
}

void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
               GLdouble farVal) {
  const auto l = static_cast<float>(left), r = static_cast<float>(right);
  const auto b = static_cast<float>(bottom), t = static_cast<float>(top);
  const auto n = static_cast<float>(nearVal), f = static_cast<float>(farVal);
  // Starts from zeros, not the identity, because o[15] must be 0: w is then just -z, through
  // o[11]. A point on the near plane, z = -n, gets clip z = -n and w = n, which divides to -1.
  Mat4 o{};
  o[0] = 2 * n / (r - l);
  o[5] = 2 * n / (t - b);
  o[8] = (r + l) / (r - l);
  o[9] = (t + b) / (t - b);
  o[10] = -(f + n) / (f - n);
  o[11] = -1;
  o[14] = -2 * f * n / (f - n);
  ChangeMatrix([o](Mat4& m) { m = platform::web::Multiply(m, o); });
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  ChangeMatrix([=](Mat4& m) {
    // Multiplying by a translation changes only the last column, so the full product is not
    // needed. Each m[12 + i] reads its old value before it is replaced.
    for (int i = 0; i < 4; ++i) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
  });
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  ChangeMatrix([=](Mat4& m) {
    // Scaling on the right multiplies whole columns; the translation column stays as it is.
    for (int i = 0; i < 4; ++i) {
      m[i] *= x;
      m[4 + i] *= y;
      m[8 + i] *= z;
    }
  });
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  const float len = std::sqrt(x * x + y * y + z * z);
  // A zero axis names no direction and could not be normalised, so the matrix stays unchanged.
  if (len == 0) return;
  x /= len, y /= len, z /= len;
  const float rad = angle * 3.14159265358979323846f / 180.0f;
  const float s = std::sin(rad), k = std::cos(rad), o = 1 - k;
  // Each line of the initialiser is a column. For 90 degrees about z, s = 1 and k = 0, so the
  // first column is (0, 1, 0): x turns towards y.
  Mat4 r = {x * x * o + k,     y * x * o + z * s, x * z * o - y * s, 0,
            x * y * o - z * s, y * y * o + k,     y * z * o + x * s, 0,
            x * z * o + y * s, y * z * o - x * s, z * z * o + k,     0,
            0,                 0,                 0,                 1};
  ChangeMatrix([r](Mat4& m) { m = platform::web::Multiply(m, r); });
}

void glPushMatrix() {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [] { glPushMatrix(); })) return;
  auto& stack = c->Stack();
  const std::size_t limit = c->matrixMode == GL_TEXTURE ? 10 : 32;
  if (stack.size() >= limit) return c->SetError(GL_STACK_OVERFLOW);
  // The new top equals the old one, so the cached product stays valid and mvpDirty need not be
  // set.
  stack.push_back(stack.back());
}

void glPopMatrix() {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [] { glPopMatrix(); })) return;
  auto& stack = c->Stack();
  // The last matrix must stay, because Stack().back() is used elsewhere without checking for an
  // empty stack.
  if (stack.size() <= 1) return c->SetError(GL_STACK_UNDERFLOW);
  stack.pop_back();
  c->mvpDirty = true;
}

void glEnable(GLenum cap) { platform::web::Toggle(cap, true); }
void glDisable(GLenum cap) { platform::web::Toggle(cap, false); }

// Answers at once even while a list is compiled, since the caller needs the value. The cases
// mirror those in Toggle, so a capability added there needs one here.
GLboolean glIsEnabled(GLenum cap) {
  Context* c = Current();
  if (!c) return GL_FALSE;
  const auto& s = c->s;
  switch (cap) {
    case GL_TEXTURE_2D: return s.texture2d;
    case GL_BLEND: return s.blend;
    case GL_DEPTH_TEST: return s.depthTest;
    case GL_CULL_FACE: return s.cullFace;
    case GL_LIGHTING: return s.lighting;
    case GL_LIGHT0: return s.light0;
    case GL_COLOR_MATERIAL: return s.colourMaterial;
    case GL_SCISSOR_TEST: return s.scissorTest;
    case GL_DITHER: return s.dither;
    case GL_ALPHA_TEST: return s.alphaTest;
    case GL_NORMALIZE: return s.normalize;
    case GL_POINT_SMOOTH: return s.pointSmooth;
    case GL_LINE_SMOOTH: return s.lineSmooth;
    case GL_POLYGON_SMOOTH: return s.polygonSmooth;
    case GL_FOG: return s.fog;
    default: c->SetError(GL_INVALID_ENUM); return GL_FALSE;
  }
}

void glShadeModel(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glShadeModel(mode); })) return;
  if (mode != GL_FLAT && mode != GL_SMOOTH) return c->SetError(GL_INVALID_ENUM);
  c->s.shadeModel = mode;
}

void glPointSize(GLfloat size) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glPointSize(size); })) return;
  if (size <= 0) return c->SetError(GL_INVALID_VALUE);
  // Kept as a fraction; Point rounds it when the primitive is assembled.
  c->s.pointSize = size;
}

void glLineWidth(GLfloat width) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glLineWidth(width); })) return;
  if (width <= 0) return c->SetError(GL_INVALID_VALUE);
  c->s.lineWidth = width;
}

void glBlendFunc(GLenum src, GLenum dst) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glBlendFunc(src, dst); })) return;
  c->s.blendSrc = src;
  c->s.blendDst = dst;
}

void glDepthFunc(GLenum func) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glDepthFunc(func); })) return;
  // The eight comparison functions have consecutive values from GL_NEVER to GL_ALWAYS, so a range
  // check is enough.
  if (func < GL_NEVER || func > GL_ALWAYS) return c->SetError(GL_INVALID_ENUM);
  c->s.depthFunc = func;
}

void glDepthMask(GLboolean flag) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glDepthMask(flag); })) return;
  c->s.depthMask = flag != GL_FALSE;
}

void glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glColorMask(r, g, b, a); })) return;
  c->s.colourMask = {r != GL_FALSE, g != GL_FALSE, b != GL_FALSE, a != GL_FALSE};
}

void glDepthRange(GLclampd nearVal, GLclampd farVal) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glDepthRange(nearVal, farVal); })) return;
  // Near may be greater than far, which reverses the depth; ToWindow and FromWindow work with
  // either order.
  c->s.depthNear = std::clamp(nearVal, 0.0, 1.0);
  c->s.depthFar = std::clamp(farVal, 0.0, 1.0);
}

void glCullFace(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glCullFace(mode); })) return;
  c->s.cullMode = mode;
}

void glFrontFace(GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glFrontFace(mode); })) return;
  c->s.frontFace = mode;
}

void glHint(GLenum target, GLenum mode) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glHint(target, mode); })) return;
  // Other hint targets are accepted without effect or error.
  if (target == GL_PERSPECTIVE_CORRECTION_HINT) c->s.perspectiveHint = mode;
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glViewport(x, y, width, height); })) return;
  // Zero sizes are allowed; FromWindow guards its divisions against them.
  if (width < 0 || height < 0) return c->SetError(GL_INVALID_VALUE);
  c->s.viewport = {x, y, width, height};
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glScissor(x, y, width, height); })) return;
  if (width < 0 || height < 0) return c->SetError(GL_INVALID_VALUE);
  c->s.scissor = {x, y, width, height};
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glClearColor(r, g, b, a); })) return;
  using platform::web::Clamp01;
  c->s.clearColour = {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a)};
}

void glClearDepth(GLclampd depth) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glClearDepth(depth); })) return;
  c->s.clearDepth = std::clamp(depth, 0.0, 1.0);
}

void glClear(GLbitfield mask) {
  Context* c = Current();
  if (!c) return;
  if (Record(*c, [=] { glClear(mask); })) return;
  if (c->inBegin) return c->SetError(GL_INVALID_OPERATION);
  // The draw state goes along because in OpenGL the scissor box and the write masks also limit a
  // clear.
  c->renderer->Clear(platform::web::DrawStateFor(*c), mask, c->s.clearColour,
                     static_cast<float>(c->s.clearDepth));
}

GLenum glGetError() {
  Context* c = Current();
  if (!c) return GL_NO_ERROR;
  // An error raised by this layer is reported and reset first. WebGL is asked only when there is
  // none, so its own error waits for a later call.
  GLenum e = c->error;
  c->error = GL_NO_ERROR;
  return e != GL_NO_ERROR ? e : emscripten_glGetError();
}

}  // extern "C"
