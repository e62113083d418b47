// Keys and a pointer for the KWin tests: KWin offers no virtual keyboard to clients, but
// its own fake input (let in without asking where KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
//
//   glimmerdrift_kwin_input ACTION...
//     key CODE     evdev key CODE (30 is A) pressed and released
//     to X Y       the pointer to X,Y of the layout
//     click N      button N (1 left, 2 middle, 3 right) pressed and released
//     sleep MS     a pause
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* input;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener kRegistry = {Global, GlobalRemove};

static int Usage(void) {
  fputs("usage: glimmerdrift_kwin_input [key CODE | to X Y | click N | sleep MS]...\n", stderr);
  return 2;
}

int main(int argc, char** argv) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fputs("glimmerdrift_kwin_input: no Wayland compositor\n", stderr);
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, NULL);
  wl_display_roundtrip(display);
  if (input == NULL) {
    fputs("glimmerdrift_kwin_input: the compositor has no fake input (version 4)\n", stderr);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(input, "glimmerdrift tests", "typing for the tests");
  static const uint32_t kButtons[] = {0, BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
  for (int i = 1; i < argc; ++i) {
    const char* action = argv[i];
    if (strcmp(action, "key") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      const uint32_t code = (uint32_t)atoi(argv[++i]);
      org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
      org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (strcmp(action, "to") == 0 && i + 2 < argc) {
      org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(atoi(argv[i + 1])),
                                                      wl_fixed_from_int(atoi(argv[i + 2])));
      i += 2;
    } else if (strcmp(action, "click") == 0 && i + 1 < argc && atoi(argv[i + 1]) >= 1 &&
               atoi(argv[i + 1]) <= 3) {
      const uint32_t button = kButtons[atoi(argv[++i])];
      org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_PRESSED);
      org_kde_kwin_fake_input_button(input, button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (strcmp(action, "sleep") == 0 && i + 1 < argc) {
      const long ms = atol(argv[++i]);
      const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
      nanosleep(&pause, NULL);
      continue;
    } else {
      return Usage();
    }
    wl_display_roundtrip(display);
  }
  org_kde_kwin_fake_input_destroy(input);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
