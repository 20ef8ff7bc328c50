// fixture.cpp -- one frame of what the editions draw, for the desktop and the web GL alike
#include "tests/webgl/fixture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"

namespace webgl_fixture {

namespace {

GLuint courier16 = 0, courier32 = 0, arial = 0;
GLuint texture = 0;

// Kelvo's layout for its client area (its 800 x 570 window less the frame), computed as
// the game computes it.
constexpr int kKelvoWidth = 792, kKelvoHeight = 542;
struct KelvoLayout {
  int pointSize;
  float cellW, cellH, fieldX, fieldY;
};
KelvoLayout Kelvo() {
  KelvoLayout k{};
  k.pointSize = static_cast<int>(std::nearbyint(kKelvoHeight / 70.0));
  k.cellH = static_cast<float>(k.pointSize * 2.0 / kKelvoHeight);
  k.cellW = static_cast<float>(static_cast<double>(kKelvoHeight) * k.cellH / kKelvoWidth);
  k.fieldX = static_cast<float>(-80.0 * k.cellW / 2 - k.cellW);
  k.fieldY = static_cast<float>(45.0 * k.cellH / 2 + k.cellH - 0.1);
  return k;
}

void PixelOrtho() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

HFONT Font(int height, int width, DWORD charset, const char* face) {
  return CreateFontA(height, width, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

void Print(GLuint base, const char* text) {
  glPushAttrib(GL_LIST_BIT);
  glListBase(base);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

// Kelvo's field, rhomb and cutter: 8-pixel square points over a corner of the grid.
void DrawKelvo() {
  const KelvoLayout k = Kelvo();
  glViewport(0, 0, kKelvoWidth, kKelvoHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(k.fieldX, k.fieldY, 0);
  glPointSize(static_cast<GLfloat>(k.pointSize));
  glBegin(GL_POINTS);
  for (int x = 1; x <= 30; ++x) {
    for (int y = 1; y <= 20; ++y) {
      const int v = (x * 7 + y * 3) % 5;
      glColor3f(v * 0.25f, (x % 3) * 0.5f, (y % 2) ? 1.0f : 0.2f);
      glVertex2f(static_cast<float>(x) * k.cellW, static_cast<float>(-y) * k.cellH);
    }
  }
  glEnd();
  // A rhomb part way between cells, as they move by 0.02 a tick.
  const float rx = 12 * k.cellW + 0.0137f, ry = -9 * k.cellH - 0.0093f;
  glColor3f(1, 0.5f, 0);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(rx - k.cellW, ry);
  glVertex2f(rx, ry + k.cellH);
  glVertex2f(rx + k.cellW, ry);
  glVertex2f(rx, ry - k.cellH);
  glEnd();
  glColor3f(1, 1, 1);
  glBegin(GL_POINTS);
  glVertex2f(20 * k.cellW, -15 * k.cellH);
  glEnd();
  glTranslatef(-k.fieldX, -k.fieldY, 0);
  glViewport(0, 0, kWidth, kHeight);
}

// Square points of sizes 1 to 6 at every quarter and eighth of a pixel.
void DrawPoints() {
  PixelOrtho();
  const float frac[8] = {0, 0.25f, 0.5f, 0.75f, 0.125f, 0.375f, 0.625f, 0.875f};
  glBegin(GL_POINTS);
  glEnd();
  for (int size = 1; size <= 6; ++size) {
    glPointSize(static_cast<GLfloat>(size));
    glBegin(GL_POINTS);
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 4; ++j) {
        glColor3f(size / 6.0f, i / 8.0f, 1.0f - j / 4.0f);
        glVertex2f(360.0f + 12 * (i * 4 + j) + frac[i], 405.0f + 15 * (size - 1) + frac[(i + j * 3) % 8]);
      }
    }
    glEnd();
  }
  glPointSize(1);
}

// Two-pixel lines as prismat draws its enemies and player: strips, smooth colour.
void DrawLines() {
  PixelOrtho();
  glLineWidth(2);
  glShadeModel(GL_SMOOTH);
  for (int e = 0; e < 3; ++e) {
    const float cx = 380.0f + e * 37.3f, cy = 320.0f + e * 5.7f, r = 14.0f + e * 3;
    glColor3f(1.0f, 0.3f, 0.3f);
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k <= 16; ++k) {
      const float a = static_cast<float>(k) / 16.0f * 2.0f * 3.14159265f;
      glVertex2f(cx + r * std::sin(a), cy + r * std::cos(a));
    }
    glEnd();
  }
  glBegin(GL_LINE_STRIP);  // the player's Z
  glColor3f(0.2f, 0.9f, 0.2f);
  glVertex2f(500.5f, 380.2f);
  glVertex2f(540.5f, 380.2f);
  glVertex2f(500.5f, 340.7f);
  glVertex2f(540.5f, 340.7f);
  glEnd();
  // A fan of segments from one centre, each end its own colour.
  glBegin(GL_LINES);
  for (int k = 0; k < 24; ++k) {
    const float a = static_cast<float>(k) / 24.0f * 2.0f * 3.14159265f;
    glColor3f(1, 1, 0);
    glVertex2f(680.3f, 325.6f);
    glColor3f(0, k / 24.0f, 1);
    glVertex2f(680.3f + 60 * std::cos(a), 325.6f + 60 * std::sin(a));
  }
  glEnd();
  glLineWidth(1);
}

// prismat's field: smooth quads whose corners are shaded cells, some above 1, in the
// unit square y down on a viewport of their own, with the head-up bar.
void DrawSmoothField() {
  glViewport(10, 10, 380, 240);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(2, -2, 1);
  glTranslatef(-0.5f, -0.5f, 0);
  glShadeModel(GL_SMOOTH);
  const int cols = 20, rows = 12;
  const float cw = 0.9f / cols, ch = 0.85f / rows, off = 0.05f;
  auto shade = [](int x, int y) { return 0.4f + 0.9f * std::fabs(std::sin(x * 0.7f + y * 1.3f)); };
  glBegin(GL_QUADS);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const float base[3] = {(x + y) % 3 == 0 ? 1.0f : 0.2f, (x % 4) * 0.25f, 0.6f};
      const int corners[4][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
      for (const auto& c : corners) {
        const float s = shade(c[0], c[1]);
        const GLfloat colour[3] = {base[0] * s, base[1] * s, base[2] * s};
        glColor3fv(colour);
        glVertex3f(off + c[0] * cw, off + c[1] * ch, 0.0f);
      }
    }
  }
  glEnd();
  glBegin(GL_QUADS);  // the head-up bar, each corner its own grey
  glColor3f(0.2f, 0.2f, 0.2f);
  glVertex2f(0.0f, 0.93f);
  glColor3f(0.45f, 0.45f, 0.45f);
  glVertex2f(1.0f, 0.93f);
  glColor3f(0.35f, 0.35f, 0.35f);
  glVertex2f(1.0f, 0.98f);
  glColor3f(0.13f, 0.13f, 0.13f);
  glVertex2f(0.0f, 0.98f);
  glEnd();
  glViewport(0, 0, kWidth, kHeight);
}

// Flat shading (each primitive in its provoking vertex's colour), depth, culling and
// the light the first Kelvo2004 frame is drawn with.
void DrawFlat() {
  PixelOrtho();
  glShadeModel(GL_FLAT);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    const float x = 410.0f + i * 45, y = 140;
    glColor3f(1, 0, 0);
    glVertex2f(x, y);
    glColor3f(0, 1, 0);
    glVertex2f(x + 40, y);
    glColor3f(0, 0, 1);
    glVertex2f(x + 40, y + 40);
    glColor3f(i * 0.3f, 0.5f, 0.9f - i * 0.2f);  // the provoking vertex
    glVertex2f(x, y + 40);
  }
  glEnd();
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 8; ++i) {
    glColor3f(i / 8.0f, 1 - i / 8.0f, 0.5f);
    glVertex2f(600.0f + (i / 2) * 30, 140.0f + (i % 2) * 40);
  }
  glEnd();
  glBegin(GL_TRIANGLE_FAN);
  glColor3f(0.9f, 0.9f, 0.1f);
  glVertex2f(450, 215);
  for (int i = 0; i <= 5; ++i) {
    glColor3f(i / 5.0f, 0.2f, 1 - i / 5.0f);
    glVertex2f(450 + 30 * std::cos(i * 0.6f), 215 + 30 * std::sin(i * 0.6f));
  }
  glEnd();
  glBegin(GL_POLYGON);  // a polygon takes its first vertex's colour
  glColor3f(0.1f, 0.8f, 0.8f);
  glVertex2f(520, 190);
  glColor3f(1, 0, 1);
  glVertex2f(570, 190);
  glVertex2f(580, 220);
  glVertex2f(545, 245);
  glVertex2f(510, 220);
  glEnd();

  // Depth: the far quad drawn last stays behind; a back face is culled.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glBegin(GL_QUADS);
  glColor3f(0.9f, 0.6f, 0.1f);
  glVertex3f(610, 200, 0.5f);
  glVertex3f(670, 200, 0.5f);
  glVertex3f(670, 240, 0.5f);
  glVertex3f(610, 240, 0.5f);
  glColor3f(0.1f, 0.3f, 0.9f);
  glVertex3f(640, 190, -0.5f);
  glVertex3f(700, 190, -0.5f);
  glVertex3f(700, 230, -0.5f);
  glVertex3f(640, 230, -0.5f);
  glEnd();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  glVertex2f(710, 190);  // clockwise: culled
  glVertex2f(710, 240);
  glVertex2f(780, 240);
  glVertex2f(780, 190);
  glColor3f(0.3f, 0.7f, 0.3f);
  glVertex2f(720, 200);  // counter-clockwise: drawn
  glVertex2f(770, 200);
  glVertex2f(770, 230);
  glVertex2f(720, 230);
  glEnd();
  glDisable(GL_CULL_FACE);
  // Lit with the defaults: 0.2 of the colour from the scene's ambient, all of it from
  // light 0 straight on.
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_QUADS);
  glColor3f(0.5f, 0.4f, 0.9f);
  glVertex2f(410, 190);
  glVertex2f(500, 190);
  glVertex2f(500, 200);
  glVertex2f(410, 200);
  glEnd();
  glDisable(GL_LIGHT0);
  glBegin(GL_QUADS);
  glVertex2f(410, 205);
  glVertex2f(440, 205);
  glVertex2f(440, 212);
  glVertex2f(410, 212);
  glEnd();
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glShadeModel(GL_SMOOTH);

  // Edges through pixel centres: which side takes them is the rasteriser's rule.
  glColor3f(0.8f, 0.2f, 0.6f);
  glBegin(GL_QUADS);
  glVertex2f(705.5f, 142.5f);
  glVertex2f(725.5f, 142.5f);
  glVertex2f(725.5f, 160.5f);
  glVertex2f(705.5f, 160.5f);
  glEnd();
  glColor3f(0.2f, 0.8f, 0.6f);
  glBegin(GL_TRIANGLES);
  glVertex2f(730.5f, 142.5f);  // counter-clockwise
  glVertex2f(790.5f, 142.5f);
  glVertex2f(730.5f, 182.5f);
  glColor3f(0.9f, 0.9f, 0.3f);
  glVertex2f(760.5f, 165.5f);  // clockwise
  glVertex2f(760.5f, 182.5f);
  glVertex2f(790.5f, 182.5f);
  glEnd();
  glBegin(GL_TRIANGLE_FAN);  // a fan of one colour whose inner edges pass centres
  glVertex2f(715.5f, 170.5f);
  for (int i = 0; i <= 4; ++i) {
    glVertex2f(715.5f + 10 * std::cos(i * 1.2f), 170.5f + 10 * std::sin(i * 1.2f));
  }
  glVertex2f(725.5f, 170.5f);
  glEnd();
}

// Kelvo2004's textures: mipmapped pictures, keyed blending, magnified and minified.
void DrawTextures() {
  PixelOrtho();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
  glColor3f(1, 1, 1);
  auto quad = [](float x, float y, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(1, 0);
    glVertex2f(x + w, y);
    glTexCoord2f(1, 1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1);
    glVertex2f(x, y + h);
    glEnd();
  };
  quad(410, 15, 150, 110);     // magnified
  for (int i = 0; i < 6; ++i) quad(580.0f + i * 33, 15, 30, 30);  // minified
  for (int i = 0; i < 12; ++i) quad(580.0f + i * 16.5f, 60, 15.5f, 15.5f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  quad(580, 85, 200, 40);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

// Text as the three programs print it.
void DrawText() {
  // Kelvo and Kelvo2004: the window in pixels, whole and fractional raster positions.
  PixelOrtho();
  glColor3f(1, 1, 1);
  glRasterPos2i(40, 530);
  Print(arial - 32, "L I F E :  3   S C O R E :  120");
  glColor3f(0, 1, 0.5f);
  glRasterPos2f(5, static_cast<float>(5 * 1.2) + 495);
  Print(arial - 32, "Level :1  % :42");
  // An attribute group restores the list base and the switches (blending stays off).
  glListBase(courier16);
  glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT);
  glListBase(arial - 32);
  glEnable(GL_BLEND);
  glPopAttrib();
  glColor3f(1, 0.3f, 0.3f);
  glRasterPos2i(250, 500);
  glCallLists(5, GL_UNSIGNED_BYTE, "\x2A\x2B\x2C\x2D\x2E");  // through the restored base
  glListBase(arial - 32);
  glCallLists(6, GL_UNSIGNED_BYTE, "Again!");
  // prismat: the unit square y down over the window, both sizes, Cyrillic too.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glScalef(2, -2, 1);
  glTranslatef(-0.5f, -0.5f, 0);
  glColor3f(1, 1, 0.5f);
  glRasterPos2f(0.45f, 0.07f);
  Print(courier32, "Ringfall | PRISMAT");
  glColor3f(0.7f, 0.7f, 1);
  glRasterPos2f(0.45f, 0.115f);
  Print(courier16, "\xC8\xE3\xF0\xE0\xF2\xFC 1234567890 {}[]");
}

}  // namespace

const std::vector<Region>& Regions() {
  static const std::vector<Region> regions = {
      {"kelvo field", 60, 262, 270, 178, Match::Exact},
      {"points 1..6", 350, 395, 445, 95, Match::Exact},
      {"wide lines", 350, 255, 445, 135, Match::Close},
      {"smooth quads", 10, 10, 380, 240, Match::Close},
      {"flat, depth, cull, light", 405, 135, 295, 115, Match::Exact},
      {"edges through centres", 700, 138, 95, 50, Match::Exact},
      {"textures", 405, 10, 390, 120, Match::Close},
      {"text", 0, 492, 800, 78, Match::Exact},
  };
  return regions;
}

bool Setup(HDC dc) {
  courier16 = glGenLists(255);
  courier32 = glGenLists(255);
  arial = glGenLists(96);
  HFONT small = Font(-16, 0, RUSSIAN_CHARSET, "Courier New");
  HFONT large = Font(-32, 0, RUSSIAN_CHARSET, "Courier New");
  HFONT western = Font(24, 10, ANSI_CHARSET, "arial");
  if (!small || !large || !western) return false;
  SelectObject(dc, small);
  bool ok = wglUseFontBitmapsA(dc, 0, 255, courier16);
  SelectObject(dc, large);
  ok = ok && wglUseFontBitmapsA(dc, 0, 255, courier32);
  SelectObject(dc, western);
  ok = ok && wglUseFontBitmapsA(dc, 32, 96, arial);
  SelectObject(dc, nullptr);
  // A 64 x 64 picture: rings and stripes, with white keyed transparent.
  std::vector<std::uint8_t> texels(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = &texels[static_cast<std::size_t>(y * 64 + x) * 4];
      const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
      const bool white = d < 80 || (x / 8 + y / 8) % 5 == 0;
      p[0] = white ? 255 : static_cast<std::uint8_t>((x * 4) ^ (d & 0x3F));
      p[1] = white ? 255 : static_cast<std::uint8_t>(y * 4);
      p[2] = white ? 255 : static_cast<std::uint8_t>((d / 7) & 0xFF);
      p[3] = white ? 255 : 0;
    }
  }
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  ok = ok && gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE,
                               texels.data()) == 0;
  return ok;
}

void Draw() {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.1f, 0.0f, 0.2f, 0.1f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawKelvo();
  DrawPoints();
  DrawLines();
  DrawSmoothField();
  DrawFlat();
  DrawTextures();
  DrawText();
  glFinish();
}

std::vector<std::uint8_t> ReadFrame() {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

std::vector<RegionResult> Compare(const std::vector<std::uint8_t>& a,
                                  const std::vector<std::uint8_t>& b) {
  auto at = [](const std::vector<std::uint8_t>& f, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return std::array<int, 3>{f[i], f[i + 1], f[i + 2]};
  };
  // Whether colour k is one of frame f's around (x, y).
  auto near = [&](const std::vector<std::uint8_t>& f, int x, int y, const std::array<int, 3>& k) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && nx < kWidth && ny >= 0 && ny < kHeight && at(f, nx, ny) == k) return true;
      }
    }
    return false;
  };
  std::vector<RegionResult> results;
  for (const Region& r : Regions()) {
    RegionResult res{r.name, r.match};
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        const auto pa = at(a, x, y), pb = at(b, x, y);
        int delta = 0;
        for (int k = 0; k < 3; ++k) delta = std::max(delta, std::abs(pa[k] - pb[k]));
        ++res.pixels;
        sum += delta;
        if (!delta) continue;
        ++res.differing;
        res.far += delta > kCloseDelta;
        res.maxDelta = std::max(res.maxDelta, delta);
        if (!near(a, x, y, pb) || !near(b, x, y, pa)) ++res.unexplained;
      }
    }
    res.meanDelta = sum / res.pixels;
    switch (r.match) {
      case Match::Exact: res.pass = res.differing == 0; break;
      case Match::Edges: res.pass = res.unexplained == 0; break;
      case Match::Close:
        res.pass = res.far <= kCloseFarShare * res.pixels && res.meanDelta <= kCloseMeanDelta;
        break;
    }
    results.push_back(res);
  }
  return results;
}

}  // namespace webgl_fixture
