// files_test.cpp -- ANSI-named files: the Cyrillic name on disk, reads, sizes, failures
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs the file calls on real files in a temporary directory that each test creates for itself and
// removes afterwards. Write stores a file under its UTF-8 name, and OpenForReading asks for one by
// its ANSI name with the access and creation values that CreateFileA accepts. The tests cover a
// Cyrillic name, a relative name and the codes left by failures.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/files-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& utf8Name, const std::string& bytes) {
    std::string path = dir_ + "/" + utf8Name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

HANDLE OpenForReading(const std::string& ansiName) {
  return CreateFileA(ansiName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(FilesTest, CyrillicAnsiNameOpensTheUtf8NameAndReadsItsBytes) {
  Write("шарик.bmp", "ball bytes");
  HANDLE f = OpenForReading(dir_ + "/\xF8\xE0\xF0\xE8\xEA.bmp");
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << "last error " << GetLastError();
  // A nonzero start value shows that GetFileSize really writes the high half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(f, &high), 10u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(f, 5, nullptr, FILE_BEGIN), 5u);
  char buffer[16] = {};
  DWORD read = 0;
  // From position 5 only five of the ten bytes remain, although 16 are asked for.
  ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "bytes") << "a short read at the end of the file";
  ASSERT_TRUE(ReadFile(f, buffer, 4, &read, nullptr));
  EXPECT_EQ(read, 0u) << "nothing is left to read";
  EXPECT_TRUE(CloseHandle(f));
}

TEST_F(FilesTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
  Write("navy.bmp", "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  HANDLE f = OpenForReading("navy.bmp");
  // Goes back before the handle is checked, because a failed ASSERT returns at once and would
  // leave later tests in the temporary directory.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(f, nullptr), 1u);
  CloseHandle(f);
}

TEST_F(FilesTest, FailuresGiveTheSystemCodes) {
  Write("plain", "x");
  ASSERT_EQ(mkdir((dir_ + "/folder.bmp").c_str(), 0755), 0);
  const struct {
    std::string name;
    DWORD code;
  } cases[] = {
      {dir_ + "/missing.bmp", ERROR_FILE_NOT_FOUND},
      {dir_ + "/plain/below.bmp", ERROR_PATH_NOT_FOUND},  // a file used as a folder
      {dir_ + "/folder.bmp", ERROR_ACCESS_DENIED},         // a folder is not a file
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenForReading(c.name), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.code) << c.name;
  }
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
