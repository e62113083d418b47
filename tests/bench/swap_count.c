/* Counts a GL program's frames without changing it: preloaded (LD_PRELOAD), it wraps
 * glXSwapBuffers and eglSwapBuffers and adds one to a 64-bit counter in the file named by
 * GD_SWAP_COUNTER, mapped into memory, so counting costs no system call. The second 64-bit word
 * receives the CLOCK_MONOTONIC time of the first swap in nanoseconds; the third sums by how
 * much the gaps between swaps exceeded 50 ms, so a clock that advances at most 50 ms a frame
 * (the saver's) stands at the time since the first swap less that sum. glimmerdrift_measure
 * reads them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { kWords = 3 };
static const uint64_t kLongestStepNs = 50000000u;

typedef void (*SwapFn)(void* display, unsigned long drawable);
typedef unsigned (*EglSwapFn)(void* display, void* surface);

static volatile uint64_t* counter;
static uint64_t last_swap_ns;
static SwapFn next_swap;
static EglSwapFn next_egl_swap;

__attribute__((constructor)) static void MapCounter(void) {
  const char* path = getenv("GD_SWAP_COUNTER");
  if (path == NULL) return;
  const int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* p = mmap(NULL, kWords * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p != MAP_FAILED) counter = p;
}

static void Count(void) {
  if (counter == NULL) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_ns = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
  if (__atomic_add_fetch(counter, 1, __ATOMIC_RELAXED) == 1)
    counter[1] = now_ns;
  else if (now_ns - last_swap_ns > kLongestStepNs)
    counter[2] += now_ns - last_swap_ns - kLongestStepNs;
  last_swap_ns = now_ns;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  if (next_swap == NULL) next_swap = (SwapFn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  Count();
  if (next_swap != NULL) next_swap(display, drawable);
}

unsigned eglSwapBuffers(void* display, void* surface) {
  if (next_egl_swap == NULL) next_egl_swap = (EglSwapFn)dlsym(RTLD_NEXT, "eglSwapBuffers");
  Count();
  return next_egl_swap != NULL ? next_egl_swap(display, surface) : 0;
}
