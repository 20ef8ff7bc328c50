// fontbake -- renders the fonts of a request list into a C++ table for the web edition
//
//   fontbake LIST OUT.cpp
//
// Each line of LIST (after '#' comments) is one CreateFontA request:
// face | height | width | weight | italic | charset. The glyphs of codes 0..255 come
// from the desktop's own font service, so the web draws the bitmaps the desktop draws.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/font_raster.h"

namespace {

struct Request {
  std::string face;
  int height = 0, width = 0, weight = 0;
  bool italic = false;
  unsigned charSet = 0;
};

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  const auto b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool Parse(const std::string& line, Request* r) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '|');) fields.push_back(Trim(f));
  if (fields.size() != 6 || fields[0].empty()) return false;
  try {
    r->face = fields[0];
    r->height = std::stoi(fields[1]);
    r->width = std::stoi(fields[2]);
    r->weight = std::stoi(fields[3]);
    r->italic = std::stoi(fields[4]) != 0;
    r->charSet = static_cast<unsigned>(std::stoul(fields[5]));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// A C string literal of s.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

constexpr unsigned kFirst = 0, kCount = 256;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontbake LIST OUT.cpp\n";
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "fontbake: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Request> requests;
  int lineNo = 0;
  for (std::string line; std::getline(list, line);) {
    ++lineNo;
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    Request r;
    if (!Parse(line, &r)) {
      std::cerr << argv[1] << ":" << lineNo << ": not face|height|width|weight|italic|charset\n";
      return 1;
    }
    requests.push_back(r);
  }

  std::ostringstream out;
  out << "// Written by tools/fontbake from " << "fonts.list" << "; do not edit.\n"
      << "#include \"platform/web/baked_fonts.h\"\n\nnamespace platform::web {\n\nnamespace {\n\n";
  std::vector<std::string> files;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const Request& r = requests[k];
    HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, r.italic, FALSE, FALSE, r.charSet,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                             r.face.c_str());
    std::vector<platform::GlyphBitmap> glyphs;
    if (!font || !platform::RasterizeGlyphs(font, kFirst, kCount, &glyphs)) {
      std::cerr << "fontbake: no face for \"" << r.face << "\"\n";
      return 1;
    }
    files.push_back(platform::FontFilePath(font));
    DeleteObject(font);
    std::vector<unsigned> offsets;
    out << "const unsigned char kBits" << k << "[] = {";
    unsigned offset = 0, column = 0;
    for (const auto& g : glyphs) {
      offsets.push_back(offset);
      for (unsigned char b : g.rows) {
        out << (column++ % 24 ? " " : "\n    ") << static_cast<int>(b) << ",";
        ++offset;
      }
    }
    if (offset == 0) out << "0";
    out << "};\n\nconst BakedGlyph kGlyphs" << k << "[] = {\n";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const auto& g = glyphs[i];
      // Origins and advances are whole pixels.
      out << "    {" << g.width << ", " << g.height << ", " << g.xorig << ", " << g.yorig << ", "
          << g.xmove << ", " << offsets[i] << "},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\nconst BakedFont kBakedFonts[] = {\n";
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const Request& r = requests[k];
    out << "    {" << Quoted(r.face) << ", " << r.height << ", " << r.width << ", " << r.weight
        << ", " << (r.italic ? "true" : "false") << ", " << r.charSet << ", " << Quoted(files[k])
        << ", " << kFirst << ", " << kCount << ", kGlyphs" << k << ", kBits" << k << "},\n";
  }
  if (requests.empty()) out << "    {}\n";
  out << "};\n\nconst std::size_t kBakedFontCount = " << requests.size()
      << ";\n\n}  // namespace platform::web\n";

  const std::string text = out.str();
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::cerr << "fontbake: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
