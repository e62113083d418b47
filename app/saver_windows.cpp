/*
 * Opens a window on one monitor or on each of them, and keeps forms and windows matched to the
 * monitors afterwards. views_ owns each form with its window, while forms_ lends the bare form
 * pointers to the message loop, so the two must change together. Open picks the single-window or
 * the per-monitor path, and both end in Show. Later monitor events only queue up until
 * FollowMonitors applies them through AddMonitor, DropMonitor and FollowChange, which rely on the
 * saver_ that Open stored.
 */
#include "app/saver_windows.h"

#include "app/screen_saver.h"
#include "platform/log.h"

namespace gd {
namespace {

// "WxH", and "+X+Y" for a window covering a monitor.
std::string Geometry(const Window& window, const WindowOptions& options) {
  std::string text = std::to_string(window.ClientWidth());
  text.append("x").append(std::to_string(window.ClientHeight()));
  // A monitor 1920 wide at x 1920, y 0 gives "1920x1080+1920+0" when the client area fills it; a
  // negative x keeps its sign, as in "+-1920+0".
  if (options.kind == WindowKind::kFullScreen && options.monitor.width > 0)
    text.append("+")
        .append(std::to_string(options.monitor.x))
        .append("+")
        .append(std::to_string(options.monitor.y));
  return text;
}

void ScaleOverlays(TForm1& form, int dpi) {
  form.SetOverlayScale(OverlayScaleForDpi(dpi));
  log::Line("overlay: scale " + std::to_string(form.OverlayScale) + " at " + std::to_string(dpi) +
            " dpi" +
            (form.MonitorIndex >= 0 ? " monitor " + std::to_string(form.MonitorIndex) : ""));
}

}  // namespace

SaverWindows::SaverWindows(Platform& platform, RandomSource& random)
    : platform_(platform), random_(random) {
  views_.push_back({std::make_unique<TForm1>(platform, random), nullptr});
  forms_.push_back(views_.front().form.get());
}

// The windows go before their forms: a closing window still calls its form.
SaverWindows::~SaverWindows() {
  // saver_ is set only on the per-monitor path, so a single-window run has no watch to end.
  if (saver_ != nullptr) platform_.WatchMonitors(nullptr);
  for (View& view : views_) view.window.reset();
}

bool SaverWindows::Open(TScreenSaver& saver, std::string& error) {
  const WindowOptions options = saver.MainWindowOptions();
  if (!saver.CoversEveryMonitor()) {
    const std::vector<Monitor> monitors = platform_.Monitors();
    ScaleOverlays(Primary(), monitors.front().dpi);
    return Show(views_.front(), saver, options, error);
  }
  saver_ = &saver;
  const std::vector<Monitor> monitors = platform_.Monitors();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    std::string reason;
    if (AddMonitor(monitors[i], reason)) continue;
    if (i == 0) {
      error = reason;
      return false;
    }
    log::Line("error: no window on monitor " + std::to_string(i) + ": " + reason);
  }
  // Registered only after the first window is up, so a failed Open leaves no watch behind.
  platform_.WatchMonitors(this);
  return true;
}

bool SaverWindows::AddMonitor(const Monitor& monitor, std::string& error) {
  // True for the first monitor Open adds, and again after DropMonitor has taken the primary's
  // window.
  const bool primary_free = views_.front().window == nullptr;
  if (!primary_free) {
    views_.push_back({std::make_unique<TForm1>(platform_, random_), nullptr});
    TForm1& form = *views_.back().form;
    // Set before FormCreate, like the options below, as main() does for the primary form.
    form.OwnsSaverFlag = false;
    form.AttachScreenSaver(saver_);
    // The run's options hold for every monitor.
    form.CommandLineOptions = Primary().CommandLineOptions;
    form.MoleculeFilesOption = Primary().MoleculeFilesOption;
    form.FirstMolecule = Primary().FirstMolecule;
    form.FixedLook = Primary().FixedLook;
    form.Guard([&] { form.FormCreate(); });
  }
  View& view = primary_free ? views_.front() : views_.back();
  // The number is used up even if Show then fails. With monitors 0 and 1 open, unplugging 1 and
  // plugging it in again gives 2.
  view.form->MonitorIndex = next_monitor_index_++;
  view.form->MonitorArea = monitor;
  ScaleOverlays(*view.form, monitor.dpi);
  WindowOptions on_monitor = saver_->MainWindowOptions();
  on_monitor.monitor = monitor;
  // The primary taking a new monitor is not shown again: it would read the saver flag it
  // switched off itself.
  if (!Show(view, *saver_, on_monitor, error, !(primary_free && primary_shown_))) {
    if (!primary_free) views_.pop_back();
    return false;
  }
  if (primary_free) primary_shown_ = true;
  // The primary has been in forms_ since the constructor; adding it again would make the loop step
  // and draw it twice a round.
  if (!primary_free) forms_.push_back(view.form.get());
  return true;
}

void SaverWindows::OnMonitorAdded(const Monitor& monitor) {
  // Only noted here, since changing views_ or forms_ inside a callback could free a form its
  // caller is still using.
  changes_.push_back({MonitorChange::kAdded, monitor});
}

void SaverWindows::OnMonitorRemoved(const Monitor& monitor) {
  changes_.push_back({MonitorChange::kRemoved, monitor});
}

void SaverWindows::OnMonitorChanged(const Monitor& monitor) {
  changes_.push_back({MonitorChange::kChanged, monitor});
}

void SaverWindows::FollowMonitors() {
  if (changes_.empty()) return;
  // The queue is emptied first, so an event arriving during the work below waits for the next
  // call.
  const std::vector<MonitorChange> changes = std::move(changes_);
  changes_.clear();
  // Arrival order matters: if the primary's monitor goes and another comes in one batch, the
  // removal frees the primary and the addition reuses it instead of making a new form.
  for (const MonitorChange& change : changes) {
    std::string error;
    switch (change.kind) {
      case MonitorChange::kRemoved: DropMonitor(change.monitor); break;
      case MonitorChange::kChanged: FollowChange(change.monitor); break;
      case MonitorChange::kAdded:
        if (!AddMonitor(change.monitor, error))
          log::Line("error: no window on the monitor plugged in: " + error);
        break;
    }
  }
}

SaverWindows::View* SaverWindows::ViewOf(const Monitor& monitor) {
  for (View& view : views_)
    if (view.window != nullptr && monitor.id != 0 && view.form->MonitorArea.id == monitor.id)
      return &view;
  return nullptr;
}

void SaverWindows::FollowChange(const Monitor& monitor) {
  View* view = ViewOf(monitor);
  if (view == nullptr) return;
  TForm1& form = *view->form;
  form.MonitorArea = monitor;
  if (OverlayScaleForDpi(monitor.dpi) != form.OverlayScale) ScaleOverlays(form, monitor.dpi);
  const Window& window = *view->window;
  form.OnResize(window.ClientWidth(), window.ClientHeight(), window.ClientWidth());
}

void SaverWindows::DropMonitor(const Monitor& monitor) {
  View* view = ViewOf(monitor);
  if (view == nullptr) return;
  log::Line("window: dropped with monitor " + std::to_string(view->form->MonitorIndex));
  // Told while the window still exists, because it is passed by reference.
  saver_->WindowGone(*view->window);
  if (view == &views_.front()) {
    // The primary form holds the saver flag and the cursor poll: it stays, undrawn.
    view->form->DetachWindow();
    view->window.reset();
    return;
  }
  view->form->OnClose();
  view->window.reset();
  // The borrowed pointer goes before the erase below destroys the form. The other pointers stay
  // good when views_ shifts, since each form has its own allocation.
  std::erase(forms_, view->form.get());
  views_.erase(views_.begin() + (view - views_.data()));
}

bool SaverWindows::Show(View& view, TScreenSaver& saver, WindowOptions options, std::string& error,
                        bool form_show) {
  TForm1& form = *view.form;
  // The window reports its events to the form, so the form must outlive it.
  view.window = platform_.CreateWindow(options, form);
  if (!view.window) {
    error = platform_.LastError();
    return false;
  }
  form.AttachWindow(view.window.get());
  if (form_show) form.Guard([&] { form.FormShow(); });
  view.window->Show();
  saver.WindowShown(*view.window);
  log::Line("window: shown " + Geometry(*view.window, options));
  return true;
}

}  // namespace gd
