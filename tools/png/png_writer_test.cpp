// png_writer_test.cpp -- written files decoded by a reader of our own: chunk CRCs, the
// zlib stream, every row filter undone, pixels back as given
#include "png/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace trilogy::png {
namespace {

// Checks the encoder by reading its output back. Decode walks the chunks, verifies each CRC,
// inflates the collected image data and undoes the row filters, so its result can be compared byte
// for byte with what Pattern produced. The tests cover the round trip, the compressed size,
// refused arguments and what Write leaves on disk.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> pixels;
};

// The decoder PNG's own definition implies, in its plainest form.
::testing::AssertionResult Decode(const std::vector<std::uint8_t>& png, Decoded& out) {
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) {
    return ::testing::AssertionFailure() << "no PNG signature";
  }
  std::vector<std::uint8_t> idat;
  std::vector<std::string> order;
  for (std::size_t at = 8; at < png.size();) {
    // Twelve bytes is the smallest possible chunk: length, type and CRC take four each, around
    // empty data.
    if (at + 12 > png.size()) return ::testing::AssertionFailure() << "cut chunk";
    const std::uint32_t length = Get32(png, at);
    if (at + 12 + length > png.size()) return ::testing::AssertionFailure() << "chunk past end";
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    // The sum starts at the type, four bytes past the length field, and so runs over 4 + length
    // bytes.
    const uLong crc = crc32(0L, &png[at + 4], uInt(4 + length));
    if (crc != Get32(png, at + 8 + length)) return ::testing::AssertionFailure() << "bad CRC in " << type;
    const auto data = png.begin() + at + 8;
    if (type == "IHDR") {
      const std::vector<std::uint8_t> h(data, data + length);
      out.width = int(Get32(h, 0));
      out.height = int(Get32(h, 4));
      if (h[8] != 8 || (h[9] != 2 && h[9] != 6) || h[10] || h[11] || h[12]) {
        return ::testing::AssertionFailure() << "unexpected header fields";
      }
      out.channels = h[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // The data of all IDAT chunks together form one zlib stream, so inflating has to wait until
      // the walk is over.
      idat.insert(idat.end(), data, data + length);
    }
    order.push_back(type);
    at += 12 + length;
  }
  if (order.empty() || order.front() != "IHDR" || order.back() != "IEND") {
    return ::testing::AssertionFailure() << "chunks not IHDR ... IEND";
  }
  const std::size_t stride = std::size_t(out.width) * out.channels;
  // Each row is preceded by its filter byte. A 7 x 5 RGB picture has a stride of 21 and must
  // inflate to 5 * 22 = 110 bytes, no more and no fewer.
  std::vector<std::uint8_t> raw((stride + 1) * out.height);
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())) != Z_OK ||
      rawSize != raw.size()) {
    return ::testing::AssertionFailure() << "the image data does not inflate to its size";
  }
  out.pixels.assign(stride * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t type = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &out.pixels[y * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      // Predictions use bytes already restored in out.pixels, not the filtered input, so rows must
      // be undone from the top and bytes from the left.
      const int a = i >= std::size_t(out.channels) ? row[i - out.channels] : 0;
      const int b = y > 0 ? row[i - stride] : 0;
      const int c = y > 0 && i >= std::size_t(out.channels) ? row[i - stride - out.channels] : 0;
      int predictor = 0;
      switch (type) {
        case 0: break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        // The sum is taken as int before halving, so it does not wrap at 256. The encoder does not
        // choose this type, but it is a valid PNG filter.
        case 3: predictor = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return ::testing::AssertionFailure() << "filter type " << int(type);
      }
      // Addition modulo 256 reverses the encoder's wrapped subtraction: a stored 254 with
      // predictor 5 gives 259, which becomes 3.
      row[i] = std::uint8_t(in[i] + predictor);
    }
  }
  return ::testing::AssertionSuccess();
}

// The generator restarts from the same state on each call, so equal arguments give equal bytes and
// a failing case can be repeated.
std::vector<std::uint8_t> Pattern(int width, int height, int channels, int kind) {
  std::vector<std::uint8_t> p(std::size_t(width) * height * channels);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int x = int(i / channels) % width, y = int(i / channels) / width;
    state = state * 134775813u + 1;
    switch (kind) {
      case 0: p[i] = std::uint8_t(state >> 24); break;          // noise: no filter helps
      // The ramp wraps too: at x = 100, y = 0, channel 0 the value 300 is stored as 44.
      case 1: p[i] = std::uint8_t(x * 3 + y * 5 + i % channels); break;  // gradient
      default: p[i] = std::uint8_t(y < height / 2 ? 200 : 17); break;    // flat halves
    }
  }
  return p;
}

TEST(PngWriter, DecodesBackToThePixelsGiven) {
  struct Case {
    int width, height, channels, kind;
  };
  // The 1 x 1 cases have no neighbours at all, the odd widths give strides that are not powers of
  // two, and a width of 300 needs a second byte in the header.
  for (const Case c : {Case{1, 1, 3, 0}, Case{1, 1, 4, 1}, Case{7, 5, 3, 0}, Case{64, 48, 4, 0},
                       Case{64, 48, 4, 1}, Case{33, 80, 3, 2}, Case{300, 3, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.channels
                                    << " kind " << c.kind);
    const auto pixels = Pattern(c.width, c.height, c.channels, c.kind);
    Decoded d;
    // ASSERT rather than EXPECT, because after a failed decode the fields of d may be only partly
    // filled.
    ASSERT_TRUE(Decode(Encode(c.width, c.height, c.channels, pixels), d));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(PngWriter, SmoothPicturesCompress) {
  const auto pixels = Pattern(256, 256, 4, 1);
  // The limit is 262144 / 20 = 13107 bytes. It is reachable because the gradient's left
  // differences are the same 3 for every pixel after the first in a row.
  EXPECT_LT(Encode(256, 256, 4, pixels).size(), pixels.size() / 20);
}

TEST(PngWriter, RefusesWhatItCannotEncode) {
  // Six bytes would suit a 2 x 1 RGB picture; 2 x 2 needs twelve and 1 x 1 needs three.
  const std::vector<std::uint8_t> six(6, 0);
  EXPECT_TRUE(Encode(0, 2, 3, {}).empty());
  EXPECT_TRUE(Encode(2, 1, 2, {0, 0, 0, 0}).empty()) << "two channels";
  EXPECT_TRUE(Encode(2, 2, 3, six).empty()) << "fewer bytes than pixels";
  EXPECT_TRUE(Encode(1, 1, 3, six).empty()) << "more bytes than pixels";
}

TEST(PngWriter, WriteLeavesAFileOnlyWhenItSucceeds) {
  char dir[] = "/tmp/png-test-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so dir has to be a writable array.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string good = std::string(dir) + "/a.png", bad = std::string(dir) + "/b.png";
  std::string error;
  const auto pixels = Pattern(9, 4, 3, 1);
  ASSERT_TRUE(Write(good, 9, 4, 3, pixels, error)) << error;
  std::ifstream in(good, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, Encode(9, 4, 3, pixels));

  // Five rows would need 135 bytes but pixels holds 108, so encoding is refused before a file is
  // opened.
  EXPECT_FALSE(Write(bad, 9, 5, 3, pixels, error));
  EXPECT_NE(error.find("cannot encode"), std::string::npos) << error;
  EXPECT_NE(access(bad.c_str(), F_OK), 0);
  // Here the picture encodes and opening the file fails instead, which takes the other error path.
  EXPECT_FALSE(Write(std::string(dir) + "/no/such/dir.png", 9, 4, 3, pixels, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

  std::remove(good.c_str());
  // rmdir removes only an empty directory, so the file has to go first.
  rmdir(dir);
}

}  // namespace
}  // namespace trilogy::png
