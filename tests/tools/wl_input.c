// Input for the Wayland tests: a virtual keyboard and a virtual pointer on a wlroots
// compositor, driven by commands read from standard input, one a line. (Debian 12 has no
// such tool; wtype's keyboard lives only as long as one command.)
//
//   glimmerdrift_wl_input DEVICE...     keyboard, pointer or both
//
//   key NAME...    each key pressed and released (an X keysym name: a, Left, Return)
//   press NAME     a key pressed and held (Shift_L, Control_L: a modifier while held)
//   release NAME   a held key let go
//   move DX DY     a relative motion
//   click N        button N (1 left, 2 middle, 3 right) pressed and released
//   wheel N        N notches of the wheel (positive: towards the user)
//   end            the devices go and the tool ends, as at the end of the input
//
// The devices come when the tool starts ("ready" on standard output once the compositor
// has them) and stay until the end, so a program started in between finds them on its
// seat from its first moment. Each command is sent whole before the next is
// read; a command it does not know ends the tool with 2.
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* keyboard_manager;
static struct zwlr_virtual_pointer_manager_v1* pointer_manager;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct zwlr_virtual_pointer_v1* pointer;
static struct xkb_keymap* keymap;
static struct xkb_state* key_state;  // what the held keys make of the modifiers

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && seat == NULL)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    keyboard_manager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    pointer_manager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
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

static int Fail(const char* message) {
  fprintf(stderr, "glimmerdrift_wl_input: %s\n", message);
  return 1;
}

// The keyboard gets the default (US) keymap; false when it cannot be made or handed over.
static int MakeKeyboard(void) {
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == NULL) return 0;
  keymap = xkb_keymap_new_from_names(context, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  if (keymap == NULL) return 0;
  key_state = xkb_state_new(keymap);
  if (key_state == NULL) return 0;
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == NULL) return 0;
  const size_t size = strlen(text) + 1;
  const int fd = memfd_create("glimmerdrift-keymap", MFD_CLOEXEC);
  const int written = fd >= 0 && write(fd, text, size) == (ssize_t)size;
  free(text);
  if (!written) return 0;
  keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  return 1;
}

// The evdev code of the first key whose unshifted symbol is `name`, or -1.
static int KeyCode(const char* name) {
  const xkb_keysym_t wanted = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (wanted == XKB_KEY_NoSymbol) return -1;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    const xkb_keysym_t* symbols = NULL;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &symbols);
    if (count > 0 && symbols[0] == wanted) return (int)code - 8;
  }
  return -1;
}

// One key's state change; false when the name is no key or there is no keyboard. A
// virtual keyboard states its modifiers itself, so a held Shift is sent as one.
static int SendKey(const char* name, int pressed) {
  const int code = keyboard != NULL ? KeyCode(name) : -1;
  if (code < 0) return 0;
  zwp_virtual_keyboard_v1_key(
      keyboard, Millis(), (uint32_t)code,
      pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  if (xkb_state_update_key(key_state, (xkb_keycode_t)code + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP) &
      XKB_STATE_MODS_EFFECTIVE)
    zwp_virtual_keyboard_v1_modifiers(
        keyboard, xkb_state_serialize_mods(key_state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(key_state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(key_state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(key_state, XKB_STATE_LAYOUT_EFFECTIVE));
  return 1;
}

// Carries out one command line: 1 done, 0 not a command, -1 the end.
static int Run(char* line) {
  static const uint32_t kButtons[] = {0, BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
  const char* words[16];
  int count = 0;
  for (char* word = strtok(line, " \t\n"); word != NULL && count < 16; word = strtok(NULL, " \t\n"))
    words[count++] = word;
  if (count == 0) return 1;  // a blank line
  const char* action = words[0];
  if (strcmp(action, "end") == 0 && count == 1) return -1;
  if (strcmp(action, "key") == 0 && count >= 2) {
    for (int i = 1; i < count; ++i)
      if (!SendKey(words[i], 1) || !SendKey(words[i], 0)) return 0;
    return 1;
  }
  if (strcmp(action, "press") == 0 && count == 2) return SendKey(words[1], 1);
  if (strcmp(action, "release") == 0 && count == 2) return SendKey(words[1], 0);
  if (pointer == NULL) return 0;
  if (strcmp(action, "move") == 0 && count == 3) {
    zwlr_virtual_pointer_v1_motion(pointer, Millis(), wl_fixed_from_int(atoi(words[1])),
                                   wl_fixed_from_int(atoi(words[2])));
  } else if (strcmp(action, "click") == 0 && count == 2 && atoi(words[1]) >= 1 &&
             atoi(words[1]) <= 3) {
    const uint32_t button = kButtons[atoi(words[1])];
    zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_RELEASED);
  } else if (strcmp(action, "wheel") == 0 && count == 2) {
    const int notches = atoi(words[1]);
    zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer, Millis(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15 * notches), notches);
  } else {
    return 0;
  }
  zwlr_virtual_pointer_v1_frame(pointer);
  return 1;
}

int main(int argc, char** argv) {
  int want_keyboard = 0, want_pointer = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "keyboard") == 0)
      want_keyboard = 1;
    else if (strcmp(argv[i], "pointer") == 0)
      want_pointer = 1;
    else
      want_keyboard = want_pointer = -1;
  }
  if (want_keyboard + want_pointer <= 0) {
    fputs("usage: glimmerdrift_wl_input keyboard|pointer... <commands\n", stderr);
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) return Fail("no Wayland compositor");
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, NULL);
  wl_display_roundtrip(display);
  if (seat == NULL) return Fail("the compositor has no seat");
  if (want_keyboard && keyboard_manager == NULL)
    return Fail("the compositor has no virtual keyboards");
  if (want_pointer && pointer_manager == NULL)
    return Fail("the compositor has no virtual pointers");
  if (want_keyboard && !MakeKeyboard()) return Fail("no keymap for the keyboard");
  if (want_pointer)
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the devices");
  puts("ready");
  fflush(stdout);

  char line[256], words[256];
  int status = 0;
  while (status == 0 && fgets(line, sizeof line, stdin) != NULL) {
    memcpy(words, line, sizeof line);
    const int done = Run(words);
    if (done < 0) break;
    if (done == 0) {
      fprintf(stderr, "glimmerdrift_wl_input: not a command: %s", line);
      status = 2;
    }
    if (wl_display_roundtrip(display) < 0) status = Fail("the compositor is gone");
  }
  if (keyboard != NULL) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (pointer != NULL) zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  xkb_keymap_unref(keymap);
  return status;
}
