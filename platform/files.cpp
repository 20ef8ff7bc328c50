// files.cpp -- ANSI-named files over POSIX descriptors
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "codepage.h"

// Opens, measures, positions, reads and closes regular files through POSIX calls and reports
// errors as Windows codes. CreateFileA converts the name to UTF-8 and returns a heap-allocated
// FileObject, which owns the descriptor until CloseHandle releases both. A failing call leaves its
// code in a per-thread variable for GetLastError; of the successful calls, only opening and
// reading reset it.
struct FileObject {
  int fd;
};

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

BOOL Fail(DWORD code) {
  lastError = code;
  return FALSE;
}

DWORD CodeOfErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_READ_FAULT;
  }
}

bool Valid(HANDLE file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD access, DWORD, void*, DWORD creation, DWORD,
                   HANDLE) {
  // An empty name would make open report ENOENT, that is, file not found; the check gives path not
  // found instead.
  if (!fileName || *fileName == '\0') {
    lastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  if (access != GENERIC_READ || creation != OPEN_EXISTING) {
    lastError = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
  }
  std::string path = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, fileName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    lastError = CodeOfErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  // A directory opens on POSIX; as a file it is refused.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    lastError = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
  }
  lastError = ERROR_SUCCESS;
  return new FileObject{fd};
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
  struct stat st {};
  if (!Valid(file) || fstat(file->fd, &st) != 0) {
    lastError = ERROR_INVALID_HANDLE;
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // A file of 4294967301 bytes stores 1 here and returns 5.
  if (high) *high = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  if (!Valid(file) || method != FILE_BEGIN) {
    lastError = ERROR_INVALID_HANDLE;
    return INVALID_SET_FILE_POINTER;
  }
  // The cast to unsigned keeps a negative low half from sign-extending over the high half: -1 with
  // a high half of 0 means offset 4294967295.
  std::int64_t offset = static_cast<std::uint32_t>(distance);
  if (distanceHigh) offset |= static_cast<std::int64_t>(*distanceHigh) << 32;
  off_t at = lseek(file->fd, static_cast<off_t>(offset), SEEK_SET);
  if (at < 0) {
    lastError = CodeOfErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::int64_t>(at) >> 32);
  return static_cast<DWORD>(at);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void*) {
  // Cleared before the handle check, so that a refused call leaves no old count behind.
  if (read) *read = 0;
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  auto* out = static_cast<unsigned char*>(buffer);
  DWORD done = 0;
  // A single read may deliver fewer bytes than asked for, so the loop runs until count is reached
  // or the file ends. An interrupted read is repeated; after another error *read still tells how
  // many bytes arrived.
  while (done < count) {
    ssize_t n = ::read(file->fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      return Fail(CodeOfErrno(errno));
    }
    if (n == 0) break;  // end of file
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  lastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL CloseHandle(HANDLE file) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  close(file->fd);
  delete file;
  return TRUE;
}

DWORD GetLastError() { return lastError; }
