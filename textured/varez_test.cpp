// varez_test.cpp -- the BMP loader: rows, filler, the white key, offsets and every failure
#include "varez.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "pictures.h"
#include "platform/msgbox.h"
#include "test_game.h"

namespace kelvo2004 {
namespace {

using testing::BmpBytes;
using testing::Rgb;
using testing::WriteBytes;

// Tests the picture loader from the inside out: DecodeBmp on bytes in memory, ReadBmpFile on files
// in a temporary folder, then LoadTexture's fatal exit in child processes. Most inputs come from
// BmpBytes with Distinct as the pixel function, and Texel fetches the decoded colour to compare
// with the same function. The last test turns to the pictures the build paints and checks their
// white areas and exact bytes.
Rgb Texel(const TexturePicture& p, int row, int column, std::uint8_t* alpha = nullptr) {
  const std::uint8_t* t = &p.Texels[(static_cast<std::size_t>(row) * p.Width + column) * 4];
  if (alpha) *alpha = t[3];
  return Rgb{t[0], t[1], t[2]};
}

// Every pixel its own colour, so that a row, column or byte out of place shows.
Rgb Distinct(int x, int y) {
  // At the sizes used here red stays in 10 to 16, green in 100 to 102 and blue in 30 to 50, so
  // swapped channels show as well; (2, 1) gives 12, 101, 39.
  return Rgb{static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(100 + y),
             static_cast<std::uint8_t>(30 + x + 7 * y)};
}

TEST(DecodeBmp, RowsColumnsAndFillerBytesOfOddAndEvenWidths) {
  // These widths cover each possible filler: 1, 2, 3, 0, 1 and 3 bytes in turn.
  for (int width : {1, 2, 3, 4, 5, 7}) {
    const int height = 3;
    TexturePicture p;
    // Filler bytes are 0xAB: read as pixels they would show up in the next row.
    ASSERT_EQ(DecodeBmp(BmpBytes(width, height, Distinct), p), 0) << width;
    ASSERT_EQ(p.Width, width);
    ASSERT_EQ(p.Height, height);
    ASSERT_EQ(p.Texels.size(), static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(Texel(p, y, x), Distinct(x, y)) << "width " << width << " at " << x << "," << y;
  }
}

TEST(DecodeBmp, TheFirstStoredRowIsTheLastBufferRow) {
  // Red top row, blue bottom row: buffer row 0 holds the top, the file stores it last.
  auto bytes = BmpBytes(2, 2, [](int, int y) { return y == 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
  EXPECT_EQ(bytes[54 + 0], 255) << "the file's first row is the blue bottom row (b, g, r)";
  TexturePicture p;
  ASSERT_EQ(DecodeBmp(bytes, p), 0);
  EXPECT_EQ(Texel(p, 0, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(Texel(p, 1, 0), (Rgb{0, 0, 255}));
}

TEST(DecodeBmp, OnlyPureWhiteIsSeeThrough) {
  // Three of the colours miss white by one step in a single channel, so a key test that skips a
  // channel or allows a tolerance fails.
  const Rgb colours[] = {{255, 255, 255}, {255, 255, 254}, {254, 255, 255}, {255, 254, 255}, {0, 0, 0}};
  auto bytes = BmpBytes(5, 1, [&](int x, int) { return colours[x]; });
  TexturePicture p;
  ASSERT_EQ(DecodeBmp(bytes, p), 0);
  for (int x = 0; x < 5; ++x) {
    std::uint8_t alpha = 0;
    EXPECT_EQ(Texel(p, 0, x, &alpha), colours[x]);
    EXPECT_EQ(alpha, x == 0 ? 255 : 0) << colours[x];
  }
}

TEST(DecodeBmp, PixelsAreReadFromTheStatedOffset) {
  // The gap after byte 54 holds 0xAB, so a decoder that assumed 54 would return 171 in place of
  // the expected colours. The palette sizes follow from four bytes an entry: 54 + 16 * 4 = 118 and
  // 54 + 256 * 4 = 1078.
  for (std::uint32_t offset : {54u, 118u, 1078u, 60u}) {  // none, 16 and 256 palette entries, odd
    TexturePicture p;
    ASSERT_EQ(DecodeBmp(BmpBytes(3, 2, Distinct, offset), p), 0) << offset;
    EXPECT_EQ(Texel(p, 0, 0), Distinct(0, 0)) << offset;
    EXPECT_EQ(Texel(p, 1, 2), Distinct(2, 1)) << offset;
  }
}

TEST(DecodeBmp, ShortFilesAreRefusedBeforeAnythingIsReserved) {
  auto whole = BmpBytes(3, 2, Distinct);  // 54 + 2 rows of 12 bytes
  auto huge = BmpBytes(1, 1, Distinct);
  huge.resize(200);
  // Offsets 18 and 22 are the low halves of width and height, the parts the decoder reads.
  huge[18] = huge[19] = huge[22] = huge[23] = 0xFF;  // 65535 x 65535 promised in 200 bytes
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {"empty", {}, kErrorReadPastEnd},
      {"shorter than the header block", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 51), 100},
      {"no pixels, but their offset lies past the end",
       [] {
         auto b = BmpBytes(0, 0, Distinct);
         // Exactly 52 bytes pass the header check, so it is the second check that refuses: the
         // pixels would end at 54, beyond the 52 present.
         b.resize(52);
         return b;
       }(),
       100},
      {"last filler byte missing", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), 100},
      {"gigabytes promised", huge, 100},
      {"zero width", BmpBytes(0, 5, Distinct), 0},
      {"zero height", BmpBytes(5, 0, Distinct), 0},
  };
  for (const auto& c : cases) {
    TexturePicture p;
    EXPECT_EQ(DecodeBmp(c.bytes, p), c.code) << c.what;
    if (c.code != 0) {
      // Capacity rather than size, because a buffer reserved and then emptied would still have
      // size 0.
      EXPECT_EQ(p.Texels.capacity(), 0u) << c.what;
    } else {
      EXPECT_TRUE(p.Texels.empty()) << c.what;
    }
  }
}

class LoaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_ = cwd;
    // ReadBmpFile looks names up in the current directory, so the tests can use bare file names.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the folder before it is deleted.
    EXPECT_EQ(chdir(old_.c_str()), 0);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, old_;
};

TEST_F(LoaderFiles, ReadsByTheWindows1251NameAndGivesTheFailureCodes) {
  // Written under its UTF-8 name and opened below by its Windows-1251 bytes, so the first case
  // passes only if the name is converted on the way.
  WriteBytes("шарик.bmp", BmpBytes(3, 2, Distinct));
  auto whole = BmpBytes(3, 2, Distinct);
  // Leaves 73 of 78 bytes: the header reads whole and the size check refuses. The 20 bytes of
  // tiny.bmp fail earlier, at the header read.
  WriteBytes("cut.bmp", std::vector<std::uint8_t>(whole.begin(), whole.end() - 5));
  WriteBytes("tiny.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20));
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"\xF8\xE0\xF0\xE8\xEA.bmp", 0},
      {"fon.bmp", kErrorFileNotFound},
      {"cut.bmp", kErrorReadPastEnd},
      {"tiny.bmp", kErrorReadPastEnd},
  };
  for (const auto& c : cases) {
    TexturePicture p;
    EXPECT_EQ(ReadBmpFile(c.name, p), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(Texel(p, 1, 2), Distinct(2, 1));
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif

// From here on this process may reserve no more than 1 GiB at once (a death test's child
// calls it): above that it ends with code 3, or, without the sanitizer, the request fails.
void CapAllocations() {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves a vast address range for itself, so a limit on address space is
  // no use here and each request is checked by size instead.
  __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, std::size_t size) {
        if (size > (std::size_t{1} << 30)) std::_Exit(3);
      },
      [](const volatile void*) {});
#else
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  // RLIMIT_AS counts everything already mapped, so the present size, the first number in statm, is
  // added; 1 GiB alone could fall below what the process already uses.
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
  const rlimit cap{limit, limit};
  setrlimit(RLIMIT_AS, &cap);
#endif
}

TEST_F(LoaderFiles, AHeaderPromisingGigabytesIsRefusedBeforeAnythingIsReserved) {
  auto huge = BmpBytes(1, 1, Distinct);
  huge.resize(200);
  // A row is 3 * 65535 = 196605 bytes plus 3 of filler, 196608, times 65535 rows.
  huge[18] = huge[19] = huge[22] = huge[23] = 0xFF;  // 65535 x 65535 pixels, 12.9 GB
  WriteBytes("huge.bmp", huge);
  // In this style the child starts the test program afresh and runs this test from its beginning,
  // SetUp included, instead of carrying on from a fork of a process with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the display's threads are running
  // The exit code tells the outcomes apart: 0 for the refusal, 1 for another result, 3 from the
  // allocation hook.
  EXPECT_EXIT(
      {
        CapAllocations();
        TexturePicture p;
        std::_Exit(ReadBmpFile("huge.bmp", p) == kErrorReadPastEnd ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoaderFiles, AFileThatCannotBeReadEndsTheProgramWithTheReport) {
  WriteBytes("short.bmp", BmpBytes(4, 4, Distinct, 54));
  // The whole file is 54 + 4 * 12 = 102 bytes; at 60 the header block is complete but the pixels
  // are not.
  truncate("short.bmp", 60);
  // Takes the box off the screen; the report is matched on standard error, where the box text also
  // goes.
  platform::SetMessageBoxSink([](const std::string&, const std::string&, UINT) {});
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the display's threads are running
  GLuint texture = 0;
  // No rendering context is needed, because the read fails and RunError ends the process before
  // the first OpenGL call.
  EXPECT_EXIT(LoadTexture("fon.bmp", texture), ::testing::ExitedWithCode(2),
              "Error: Runtime error 2 at 0x[0-9a-f]+ \\(fon.bmp: file not found\\)");
  EXPECT_EXIT(LoadTexture("short.bmp", texture), ::testing::ExitedWithCode(100),
              "Error: Runtime error 100 at 0x[0-9a-f]+ \\(short.bmp: read beyond end of file\\)");
  // The sink is global, so it is removed for the tests that follow.
  platform::SetMessageBoxSink(nullptr);
}

// The pictures the build paints: white exactly where the game should see through.
TEST(Pictures, WhiteOnlyAroundTheFigureAndTheBall) {
  const struct {
    const char* name;
    bool keyed;
  } files[] = {{"navy.bmp", false}, {"green.bmp", false}, {"black.bmp", false},
               {"fon.bmp", false},  {"man.bmp", true},    {"\xF8\xE0\xF0\xE8\xEA.bmp", true}};
  for (const auto& f : files) {
    TexturePicture p;
    ASSERT_EQ(ReadBmpFile((std::string(KELVO2004_PICTURE_DIR) + "/" + f.name).c_str(), p), 0) << f.name;
    int keyed = 0;
    // Alpha is the fourth byte of each texel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < p.Texels.size(); i += 4) keyed += p.Texels[i] == 255;
    const int total = p.Width * p.Height;
    if (!f.keyed) {
      EXPECT_EQ(keyed, 0) << f.name;
      continue;
    }
    std::uint8_t alpha = 0;
    Texel(p, 0, 0, &alpha);
    EXPECT_EQ(alpha, 255) << f.name << ": the corner is see-through";
    Texel(p, p.Height / 2, p.Width / 2, &alpha);
    EXPECT_EQ(alpha, 0) << f.name << ": the middle is drawn";
    // Bounds on both sides catch a picture that is nearly all white or has hardly any: 10 x 10
    // pixels would need 21 to 79 white ones.
    EXPECT_GT(keyed, total / 5) << f.name;
    EXPECT_LT(keyed, total * 4 / 5) << f.name;
  }
  // Painted again in this process, every picture has the bytes the build wrote.
  for (const auto& file : pictures::AllPictures()) {
    std::ifstream in(std::string(KELVO2004_PICTURE_DIR) + "/" + file.name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, pictures::EncodeBmp(file.picture, file.shownUpsideDown)) << file.name;
  }
}

}  // namespace
}  // namespace kelvo2004
