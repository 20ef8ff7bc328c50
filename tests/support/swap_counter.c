// swap_counter.c -- preloaded into a game by bench/idle-cpu and the e2e tests: counts the
// frames it shows (SDL_GL_SwapWindow calls) in a file that is read while the game runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

__attribute__((constructor)) static void OpenCounter(void) {
  const char* path = getenv("SWAP_COUNTER_FILE");
  if (!path) return;
  int fd = open(path, O_RDWR | O_CREAT, 0644);
  if (fd < 0) return;
  if (ftruncate(fd, sizeof(uint64_t)) == 0) {
    void* p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) counter = p;
  }
  close(fd);
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");  // as POSIX advises
  if (counter) __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
  real(window);
}
