// main.cpp -- make_pictures DIR: writes Kelvo2004's six pictures into DIR
#include <cstdio>

#include "pictures.h"

// Encodes each picture as BMP bytes and writes it into DIR, which must already exist because only
// files are created. The first failed write ends the run.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures DIR\n");
    return 2;
  }
  for (const pictures::PictureFile& file : pictures::AllPictures()) {
    const std::string path = std::string(argv[1]) + "/" + file.name;
    if (!pictures::WriteFile(path, pictures::EncodeBmp(file.picture, file.shownUpsideDown))) {
      std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
