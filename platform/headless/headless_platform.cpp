/*
 * Stands in for a windowing system without showing anything: events come from a queue, time is a
 * number, and system calls answer from preset fields and record what was asked. Windows enter
 * windows_ when constructed and leave it when destroyed, while their caller owns them.
 * ProcessMessages runs the queued events first, then delivers closes.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>

namespace gd {

std::unique_ptr<Window> HeadlessPlatform::CreateWindow(const WindowOptions& options,
                                                       WindowEvents& events) {
  // A child window needs a parent listed in host_windows; other kinds are created without this
  // check.
  if (options.kind == WindowKind::kChild && !IsWindow(options.parent)) {
    last_error = "window " + std::to_string(options.parent) + " does not exist";
    return nullptr;
  }
  auto window = std::make_unique<HeadlessWindow>(*this, options, events);
  last_window = window.get();
  return window;
}

bool HeadlessPlatform::IsWindow(NativeWindow handle) {
  return std::find(host_windows.begin(), host_windows.end(), handle) != host_windows.end();
}

bool HeadlessPlatform::ProcessMessages() {
  // Without a last_window the events stay queued for a later call. Each is taken off the queue
  // before it runs, so an event may post another, which then runs in this same loop.
  while (!queue_.empty() && last_window != nullptr) {
    Posted posted = std::move(queue_.front());
    queue_.pop_front();
    HeadlessWindow* target = posted.window != nullptr ? posted.window : last_window;
    // The target may have been destroyed since the event was posted. Its pointer is only compared
    // with the live windows, and the event is dropped if it is not among them.
    if (std::find(windows_.begin(), windows_.end(), target) != windows_.end())
      posted.event(target->events_ref());
  }
  for (HeadlessWindow* w : std::vector<HeadlessWindow*>(windows_)) w->DeliverClose();
  return !quit_;
}

void HeadlessPlatform::PostTo(Window& window, std::function<void(WindowEvents&)> event) {
  queue_.push_back({static_cast<HeadlessWindow*>(&window), std::move(event)});
}

std::vector<Monitor> HeadlessPlatform::Monitors() {
  if (!monitors.empty()) return monitors;
  return {Monitor{0, 0, screen_width, screen_height, 96, true}};
}

void HeadlessPlatform::WaitForMessages(double seconds) {
  // No real waiting: with an empty queue, a wait of 0.5 moves the clock on by 0.5 and returns at
  // once. With events pending, no time passes.
  if (queue_.empty()) now += seconds;
}

bool HeadlessPlatform::AcquireInstanceLock(const std::string& name) {
  if (std::find(locks_held_elsewhere.begin(), locks_held_elsewhere.end(), name) !=
      locks_held_elsewhere.end())
    return false;
  locks.push_back(name);
  return true;
}

bool HeadlessPlatform::SetScreenSaverActive(bool active) {
  if (!saver_flag_writable) return false;
  saver_flag_writes.push_back(active);
  saver_active = active;
  return true;
}

std::optional<bool> HeadlessPlatform::VerifyPassword(NativeWindow) {
  ++password_checks;
  return password_answer;
}

bool HeadlessPlatform::OpenFolder(const std::string& folder, std::string& error) {
  if (!open_folder_error.empty()) {
    error = open_folder_error;
    return false;
  }
  opened_folders.push_back(folder);
  return true;
}

HeadlessWindow::HeadlessWindow(HeadlessPlatform& platform, const WindowOptions& opts,
                               WindowEvents& events)
    : options(opts),
      platform_(platform),
      events_(events),
      handle_(0x1000 + platform.windows_.size()) {
  const bool full = opts.kind == WindowKind::kFullScreen;
  const bool on_monitor = full && opts.monitor.width > 0;
  // A full-screen window takes the size of its monitor if that has a width, else of the platform's
  // screen; other kinds take the size asked for.
  width_ = on_monitor ? opts.monitor.width : full ? platform.screen_width : opts.width;
  height_ = on_monitor ? opts.monitor.height : full ? platform.screen_height : opts.height;
  platform_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
  std::erase(platform_.windows_, this);
  if (platform_.last_window == this) platform_.last_window = nullptr;
}

bool HeadlessWindow::SetSwapInterval(int interval) {
  if (!platform_.swap_control) return false;
  swap_interval = interval;
  return true;
}

void HeadlessWindow::Show() {
  shown = true;
  events_.OnResize(width_, height_, width_);
}

void HeadlessWindow::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  // Before Show the new size is only stored, and Show then reports it, so OnResize first arrives
  // once the window is shown.
  if (shown) events_.OnResize(width_, height_, width_);
}

void HeadlessWindow::DeliverClose() {
  if (!close_requested_ || closed_) return;
  // Set before OnClose, so a nested ProcessMessages inside the handler cannot deliver the close
  // twice.
  closed_ = true;
  events_.OnClose();
  platform_.Quit();
}

}  // namespace gd
