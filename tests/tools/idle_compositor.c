// A stand-in compositor for the idle watcher's tests: it offers a seat and the idle
// notification protocols (ext_idle_notifier_v1, org_kde_kwin_idle or both), and nothing
// else. No Debian 12 compositor offers ext_idle_notifier_v1 yet.
//
//   glimmerdrift_idle_compositor SOCKET [ext] [kde]
//
// Each notification fires after its timeout of no "input"; SIGUSR1 stands for input: idle
// notifications are told the user is back, and every timeout starts again. Each request
// is printed on stdout ("ext notification 3000 ms"), as are the events sent.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"
#include "idle-server-protocol.h"

// One idle notification a client has asked for, of either protocol. AddNotification creates the
// record and links it into `notifications`, Fire marks it idle when its timer runs out, Input
// clears the mark and restarts the timer, and ForgetNotification frees it along with its resource.
// All of this runs as callbacks of the display's single event loop, so the list needs no lock.
struct notification {
  struct wl_resource* resource;
  struct wl_event_source* timer;
  uint32_t timeout_ms;
  int kde;  // org_kde_kwin_idle_timeout, else ext_idle_notification_v1
  // Set from Fire until the next Input, so that "resumed" only goes to a client that was told
  // "idle" before.
  int idle;
  struct wl_list link;
};

static struct wl_display* display;
static struct wl_list notifications;

// The timer is one-shot: after this call it stays unarmed until Input sets it again, which gives
// one idle event per idle period.
static int Fire(void* data) {
  struct notification* n = data;
  n->idle = 1;
  if (n->kde)
    org_kde_kwin_idle_timeout_send_idle(n->resource);
  else
    ext_idle_notification_v1_send_idled(n->resource);
  printf("idled %u ms\n", n->timeout_ms);
  // Output to a pipe is buffered in blocks, so without the flush a waiting test would not see the
  // line until much later.
  fflush(stdout);
  return 0;
}

// The event loop calls this as an ordinary callback, not in signal context, so it may walk the
// list and send events.
static int Input(int signal_number, void* data) {
  (void)signal_number, (void)data;
  struct notification* n;
  wl_list_for_each(n, &notifications, link) {
    if (n->idle) {
      if (n->kde)
        org_kde_kwin_idle_timeout_send_resumed(n->resource);
      else
        ext_idle_notification_v1_send_resumed(n->resource);
    }
    n->idle = 0;
    // Restarts the full timeout even if it had not run out: with 3000 ms and input after 2000 ms,
    // the idle event comes at 5000 ms and no "resumed" is sent.
    wl_event_source_timer_update(n->timer, (int)n->timeout_ms);
  }
  return 0;
}

// Handles the destroy and release requests. For a notification, destroying the resource also runs
// ForgetNotification.
static void DestroyResource(struct wl_client* client, struct wl_resource* resource) {
  (void)client;
  wl_resource_destroy(resource);
}

// Called whenever the resource goes, be it by the client's request or because the client
// disconnected. The timer must be removed before the free, as it holds `n` as its data.
static void ForgetNotification(struct wl_resource* resource) {
  struct notification* n = wl_resource_get_user_data(resource);
  wl_event_source_remove(n->timer);
  wl_list_remove(&n->link);
  free(n);
}

static void AddNotification(struct wl_client* client, struct wl_resource* parent, uint32_t id,
                            uint32_t timeout_ms, int kde) {
  struct notification* n = calloc(1, sizeof *n);
  const struct wl_interface* interface =
      kde ? &org_kde_kwin_idle_timeout_interface : &ext_idle_notification_v1_interface;
  n->resource = wl_resource_create(client, interface, wl_resource_get_version(parent), id);
  n->timeout_ms = timeout_ms;
  n->kde = kde;
  n->timer = wl_event_loop_add_timer(wl_display_get_event_loop(display), Fire, n);
  wl_event_source_timer_update(n->timer, (int)timeout_ms);
  wl_list_insert(&notifications, &n->link);
  printf("%s notification %u ms\n", kde ? "kde" : "ext", timeout_ms);
  fflush(stdout);
  // Static because libwayland keeps the pointer to the table rather than copying it.
  static const struct ext_idle_notification_v1_interface ext_requests = {DestroyResource};
  static const struct org_kde_kwin_idle_timeout_interface kde_requests = {DestroyResource, NULL};
  // Makes `n` the resource's user data, which ForgetNotification reads back. The cast gives both
  // arms of the conditional a common type.
  wl_resource_set_implementation(n->resource, kde ? (const void*)&kde_requests : &ext_requests, n,
                                 ForgetNotification);
}

static void ExtGetNotification(struct wl_client* client, struct wl_resource* resource, uint32_t id,
                               uint32_t timeout, struct wl_resource* seat) {
  (void)seat;
  AddNotification(client, resource, id, timeout, 0);
}

// The KDE request passes the seat before the timeout, the ext one after it.
static void KdeGetTimeout(struct wl_client* client, struct wl_resource* resource, uint32_t id,
                          struct wl_resource* seat, uint32_t timeout) {
  (void)seat;
  AddNotification(client, resource, id, timeout, 1);
}

static void BindExt(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
  (void)data;
  static const struct ext_idle_notifier_v1_interface requests = {DestroyResource,
                                                                 ExtGetNotification};
  struct wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, (int)version, id);
  wl_resource_set_implementation(r, &requests, NULL, NULL);
}

static void BindKde(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
  (void)data;
  static const struct org_kde_kwin_idle_interface requests = {KdeGetTimeout};
  struct wl_resource* r = wl_resource_create(client, &org_kde_kwin_idle_interface, (int)version, id);
  wl_resource_set_implementation(r, &requests, NULL, NULL);
}

static void BindSeat(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
  (void)data;
  struct wl_resource* r = wl_resource_create(client, &wl_seat_interface, (int)version, id);
  wl_resource_set_implementation(r, NULL, NULL, NULL);  // the watcher asks nothing of it
}

// Only makes wl_display_run return; the cleanup is left to main.
static int Quit(int signal_number, void* data) {
  (void)signal_number, (void)data;
  wl_display_terminate(display);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: glimmerdrift_idle_compositor SOCKET [ext] [kde]\n");
    return 2;
  }
  // Must precede the first client request, since AddNotification inserts into this list.
  wl_list_init(&notifications);
  display = wl_display_create();
  if (wl_display_add_socket(display, argv[1]) != 0) {
    fprintf(stderr, "idle_compositor: cannot listen on %s\n", argv[1]);
    return 1;
  }
  wl_global_create(display, &wl_seat_interface, 1, NULL, BindSeat);
  // Other words are ignored, and with neither protocol named only the seat is offered.
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "ext") == 0)
      wl_global_create(display, &ext_idle_notifier_v1_interface, 1, NULL, BindExt);
    else if (strcmp(argv[i], "kde") == 0)
      wl_global_create(display, &org_kde_kwin_idle_interface, 1, NULL, BindKde);
  }
  struct wl_event_loop* loop = wl_display_get_event_loop(display);
  // Until this is in place SIGUSR1 would end the process by default, so it has to come before
  // "ready".
  wl_event_loop_add_signal(loop, SIGUSR1, Input, NULL);
  wl_event_loop_add_signal(loop, SIGTERM, Quit, NULL);
  wl_event_loop_add_signal(loop, SIGINT, Quit, NULL);
  printf("ready\n");
  fflush(stdout);
  wl_display_run(display);
  // Clients go first: destroying their resources removes timers from the event loop, which goes
  // with the display.
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  return 0;
}
