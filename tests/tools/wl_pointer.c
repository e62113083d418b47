// A pointer for the Wayland tests: a virtual pointer device on a wlroots compositor, moved,
// clicked and scrolled as the command line says. (Debian 12 has no such tool.)
//
//   glimmerdrift_wl_pointer ACTION...
//     move DX DY   a relative motion
//     click N      button N (1 left, 2 middle, 3 right) pressed and released
//     wheel N      N notches of the wheel (positive: towards the user)
//     sleep MS     a pause, the device staying
//
// The device comes when the tool starts and goes when it ends.
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && seat == NULL)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener kRegistry = {Global, GlobalRemove};

static uint32_t Millis(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static int Usage(void) {
  fputs("usage: glimmerdrift_wl_pointer [move DX DY | click N | wheel N | sleep MS]...\n", stderr);
  return 2;
}

int main(int argc, char** argv) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fputs("glimmerdrift_wl_pointer: no Wayland compositor\n", stderr);
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, NULL);
  wl_display_roundtrip(display);
  if (manager == NULL) {
    fputs("glimmerdrift_wl_pointer: the compositor has no virtual pointers\n", stderr);
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  static const uint32_t kButtons[] = {0, BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
  for (int i = 1; i < argc; ++i) {
    const char* action = argv[i];
    if (strcmp(action, "move") == 0 && i + 2 < argc) {
      zwlr_virtual_pointer_v1_motion(pointer, Millis(), wl_fixed_from_int(atoi(argv[i + 1])),
                                     wl_fixed_from_int(atoi(argv[i + 2])));
      i += 2;
    } else if (strcmp(action, "click") == 0 && i + 1 < argc && atoi(argv[i + 1]) >= 1 &&
               atoi(argv[i + 1]) <= 3) {
      const uint32_t button = kButtons[atoi(argv[++i])];
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (strcmp(action, "wheel") == 0 && i + 1 < argc) {
      const int notches = atoi(argv[++i]);
      zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
      zwlr_virtual_pointer_v1_axis_discrete(pointer, Millis(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                            wl_fixed_from_int(15 * notches), notches);
    } else if (strcmp(action, "sleep") == 0 && i + 1 < argc) {
      const long ms = atol(argv[++i]);
      wl_display_roundtrip(display);
      const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
      nanosleep(&pause, NULL);
      continue;
    } else {
      return Usage();
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
