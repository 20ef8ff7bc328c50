// modfile_test.cpp -- the callback table and the resource-backed file
#include "music/modfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/resources.h"

namespace prismat {
namespace {

// Checks the resource-backed file first on its own and then through the callback table. Each byte
// equals its index, so a value read back tells which offset it came from. The fixture registers
// these bytes as a resource and opens them afresh for each of its tests; the plain tests register
// what they need themselves. The resource type and the callback table are global, so tests set the
// type they depend on.
const unsigned char kBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterResource("modfile-test", "ZZZ", kBytes, sizeof kBytes);
    SetResourceType("ZZZ");
    // Opened last, because the lookup happens inside ResourceOpen and needs both the resource and
    // the type in place.
    file = static_cast<ResourceFile*>(ResourceOpen("modfile-test"));
  }
  void TearDown() override {
    ResourceClose(file);
    platform::UnregisterResource("modfile-test", "ZZZ");
  }
  ResourceFile* file = nullptr;
};

TEST_F(ResourceFileTest, ShortReadAtTheEndDeliversWhatIsLeft) {
  ASSERT_EQ(file->length, 16u);
  ResourceSeek(file, 12, kSeekSet);
  unsigned char buffer[10];
  // 0xEE occurs nowhere in kBytes, so an overwritten byte past the delivered four would show.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(ResourceRead(buffer, 10, file), 4u);
  EXPECT_EQ(std::memcmp(buffer, kBytes + 12, 4), 0);
  EXPECT_EQ(buffer[4], 0xEE) << "nothing written past the delivered bytes";
  EXPECT_EQ(ResourceTell(file), 16u);
  // At the end nothing remains, so a further read gives 0 rather than an error.
  EXPECT_EQ(ResourceRead(buffer, 10, file), 0u);
  // A count that would wrap position + count past 2^32 still stops at the end.
  ResourceSeek(file, 8, kSeekSet);
  // The sum 8 + 0xFFFFFFFF would wrap to 7; the subtraction leaves 16 - 8 = 8 bytes, which fit the
  // ten-byte buffer.
  EXPECT_EQ(ResourceRead(buffer, 0xFFFFFFFFu, file), 8u);
}

TEST_F(ResourceFileTest, SeekLandsInsideTheFile) {
  struct Case {
    std::uint32_t from;
    std::int32_t offset;
    std::uint8_t origin;
    std::uint32_t expected;
    const char* why;
  };
  const Case cases[] = {
      {5, 3, kSeekSet, 3, "from the start"},
      {5, 0, kSeekEnd, 16, "origin 2, offset 0: the end"},
      {5, -4, kSeekEnd, 12, "back from the end"},
      {5, 40, kSeekSet, 16, "beyond the end: clamped to the end"},
      {10, -3, kSeekCurrent, 7, "back from the current position"},
      {2, -3, kSeekCurrent, 16, "before the start: lands at the end"},
      {6, 5, 3, 6, "unknown origin: unchanged"},
      {6, 20, kSeekEnd, 16, "past the end from the end"},
  };
  for (const Case& c : cases) {
    // An absolute seek sets the starting point, so no case depends on where the previous one
    // ended.
    ResourceSeek(file, static_cast<std::int32_t>(c.from), kSeekSet);
    ResourceSeek(file, c.offset, c.origin);
    EXPECT_EQ(ResourceTell(file), c.expected) << c.why;
  }
}

TEST(ResourceFile, MissingResourceIsAnEmptyFile) {
  // Without a type ResourceOpen returns an empty file before any lookup, and the missing name
  // would go untested.
  SetResourceType("ZZZ");
  auto* file = static_cast<ResourceFile*>(ResourceOpen("no-such-resource"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->length, 0u);
  unsigned char buffer[4];
  EXPECT_EQ(ResourceRead(buffer, 4, file), 0u);
  // Clamping to length 0 keeps the position at 0 wherever the seek aims.
  ResourceSeek(file, 3, kSeekSet);
  EXPECT_EQ(ResourceTell(file), 0u);
  ResourceClose(file);
}

TEST(ResourceFile, LooksUpTheStoredType) {
  // Only four of the sixteen bytes are registered, so the length checked below must come from the
  // resource itself.
  platform::RegisterResource("typed", "AAA", kBytes, 4);
  SetResourceType("ZZZ");
  auto* wrong = static_cast<ResourceFile*>(ResourceOpen("typed"));
  EXPECT_EQ(wrong->length, 0u);
  ResourceClose(wrong);
  SetResourceType("AAA");
  auto* right = static_cast<ResourceFile*>(ResourceOpen("typed"));
  EXPECT_EQ(right->length, 4u);
  ResourceClose(right);
  platform::UnregisterResource("typed", "AAA");
}

// Stands in for an open callback that fails, which ResourceOpen does only when memory runs out.
void* FailingOpen(const char*) { return nullptr; }

TEST(ModuleFile, NeedsACompleteCallbackTable) {
  SetResourceType("ZZZ");
  SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, nullptr, ResourceTell);
  EXPECT_EQ(CurrentFileCallbacks().open, nullptr) << "one missing callback clears all five";
  EXPECT_EQ(ModuleFileOpen("anything"), nullptr);

  // The table is complete here, so the null result comes from the open callback and not from the
  // check for an installed table.
  SetFileCallbacks(FailingOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
  EXPECT_EQ(ModuleFileOpen("anything"), nullptr) << "a failed open gives no file";

  SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
  platform::RegisterResource("module-file", "ZZZ", kBytes, sizeof kBytes);
  ModuleFile* file = ModuleFileOpen("module-file");
  ASSERT_NE(file, nullptr);
  unsigned char buffer[4];
  // Starting at offset 2, a read of four bytes delivers 2 to 5 and leaves the position at 6, which
  // shows that seek, read and tell share one handle.
  ModuleFileSeek(file, 2, kSeekSet);
  EXPECT_EQ(ModuleFileRead(buffer, 4, file), 4u);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(ModuleFileTell(file), 6u);
  ModuleFileClose(file);
  platform::UnregisterResource("module-file", "ZZZ");

  // A missing file is harmless in every operation.
  EXPECT_EQ(ModuleFileRead(buffer, 4, nullptr), 0u);
  EXPECT_EQ(ModuleFileTell(nullptr), 0u);
  ModuleFileSeek(nullptr, 1, kSeekSet);
  ModuleFileClose(nullptr);
}

}  // namespace
}  // namespace prismat
