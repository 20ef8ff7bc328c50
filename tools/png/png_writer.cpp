// png_writer.cpp -- PNG encoding: adaptive row filters, zlib deflate, CRC-checked chunks
#include "png/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trilogy::png {

namespace {

// Turns raw pixels into a complete PNG byte stream and, through Write, into a file. Encode checks
// its arguments, has FilterRows replace each row by differences from a prediction, deflates all
// rows as one zlib stream and frames the result with Chunk, whose numbers go out high byte first.
// An empty vector from Encode means failure, which Write turns into a message before it touches
// the disk.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
           const std::vector<std::uint8_t>& data) {
  Put32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the four type letters and the data but not the length, which is why start is
  // taken only after the length has been appended.
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  Put32(out, std::uint32_t(crc));
}

// Returns whichever neighbour lies nearest to a + b - c, with ties going to a, then b; a decoder
// must break ties in the same order. For a = 10, b = 20, c = 12 the estimate is 18, the distances
// are 8, 2 and 6, and b wins.
std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

// Each row with the filter whose output bytes, read as signed, sum smallest: the usual
// heuristic, which makes flat areas and gradients compress well.
std::vector<std::uint8_t> FilterRows(int width, int height, int channels,
                                     const std::vector<std::uint8_t>& pixels) {
  const std::size_t stride = std::size_t(width) * channels;
  std::vector<std::uint8_t> out;
  out.reserve((stride + 1) * height);
  std::vector<std::uint8_t> candidate(stride), best(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &pixels[y * stride];
    const std::uint8_t* above = y > 0 ? row - stride : nullptr;
    long bestCost = -1;
    std::uint8_t bestType = 0;
    for (std::uint8_t type = 0; type <= 4; ++type) {
      if (type == 3) continue;  // Average rarely wins over Paeth here
      long cost = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        // The left neighbour is a whole pixel back, so red is predicted from red. Neighbours
        // outside the picture count as 0.
        const int a = i >= std::size_t(channels) ? row[i - channels] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= std::size_t(channels) ? above[i - channels] : 0;
        const int predictor = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : Paeth(a, b, c);
        // The difference wraps modulo 256: a byte of 3 predicted as 5 is stored as 254, which the
        // cost below reads as -2 and counts as 2.
        candidate[i] = std::uint8_t(row[i] - predictor);
        cost += std::abs(int(std::int8_t(candidate[i])));
      }
      // The strict comparison keeps the lower filter type on a tie. After the swap, candidate
      // holds stale bytes, which the next type overwrites in full.
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestType = type;
        best.swap(candidate);
      }
    }
    out.push_back(bestType);
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> Encode(int width, int height, int channels,
                                 const std::vector<std::uint8_t>& pixels) {
  if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24) ||
      (channels != 3 && channels != 4) ||
      pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(channels)) {
    return {};
  }
  const std::vector<std::uint8_t> filtered = FilterRows(width, height, channels, pixels);
  // This starts as the worst-case size, so the buffer cannot be too small; compress2 then replaces
  // it with the size really used.
  uLongf packedSize = compressBound(uLong(filtered.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 9) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, std::uint32_t(width));
  Put32(header, std::uint32_t(height));
  header.push_back(8);                         // bits per channel
  header.push_back(channels == 4 ? 6 : 2);     // colour type: RGBA or RGB
  header.insert(header.end(), {0, 0, 0});      // deflate, adaptive filters, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

bool Write(const std::string& path, int width, int height, int channels,
           const std::vector<std::uint8_t>& pixels, std::string& error) {
  const std::vector<std::uint8_t> bytes = Encode(width, height, channels, pixels);
  if (bytes.empty()) {
    error = "cannot encode a " + std::to_string(width) + " x " + std::to_string(height) +
            " picture with " + std::to_string(channels) + " channels";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and closing can itself fail when buffered bytes
  // are flushed. Either way the partial file is removed.
  if (std::fclose(f) != 0 || !written) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace trilogy::png
