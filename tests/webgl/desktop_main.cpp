// desktop_main.cpp -- the fixture drawn by the desktop's OpenGL, compared with the web's
//
//   gl_fixture_desktop OUT.rgba            writes the desktop frame
//   gl_fixture_desktop --compare WEB.rgba  compares the web frame with the desktop's
//
// Frames are raw RGBA, bottom row first; each region is compared as fixture.h says.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/gl_test_window.h"
#include "tests/webgl/fixture.h"

int main(int argc, char** argv) {
  const bool compare = argc == 3 && std::string(argv[1]) == "--compare";
  if (argc != 2 && !compare) {
    std::fprintf(stderr, "usage: gl_fixture_desktop OUT.rgba | --compare WEB.rgba\n");
    return 2;
  }
  testing_support::GlTestWindow win(webgl_fixture::kWidth, webgl_fixture::kHeight);
  if (!win.ok() || !webgl_fixture::Setup(win.dc())) {
    std::fprintf(stderr, "gl_fixture_desktop: no GL window or fonts\n");
    return 1;
  }
  webgl_fixture::Draw();
  const auto frame = webgl_fixture::ReadFrame();
  if (!compare) {
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    return out ? 0 : 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::uint8_t> web((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (web.size() != frame.size()) {
    std::fprintf(stderr, "gl_fixture_desktop: %s has %zu bytes, not %zu\n", argv[2], web.size(),
                 frame.size());
    return 1;
  }
  bool ok = true;
  for (const auto& r : webgl_fixture::Compare(frame, web)) {
    const char* match = r.match == webgl_fixture::Match::Exact   ? "exact"
                        : r.match == webgl_fixture::Match::Edges ? "edges"
                                                                 : "close";
    std::printf("%-25s %s: %6d of %6d pixels differ (%.3f%%), %d by more than %d, %d not a "
                "neighbour's colour, max %3d, mean %.4f  %s\n",
                r.name.c_str(), match, r.differing, r.pixels, 100.0 * r.differing / r.pixels,
                r.far, webgl_fixture::kCloseDelta, r.unexplained, r.maxDelta, r.meanDelta,
                r.pass ? "ok" : "FAIL");
    ok = ok && r.pass;
  }
  return ok ? 0 : 1;
}
