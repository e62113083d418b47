// The saver's windows: one main window (TForm1 with its own scene, molecule, look,
// animation and timers) per monitor in run mode and under -root, one view otherwise.
//
// The first form is made at once, before the mode is known, as the form library makes the
// main window; it alone reads and puts back the system's saver flag, and its timers carry
// the screen-saver component's cursor poll. Open() adds a form for every further monitor.
// All forms share the one platform clock and are driven by the one message loop; closing
// any window ends the loop, and the close check closes them all.
//
// Where monitors come and go while the saver runs (Wayland outputs), a monitor plugged in
// gets its own form and window and one unplugged loses them; the primary form alone is
// kept, without a window, since it holds the saver flag and the cursor poll, and the next
// monitor to come takes it. A monitor given a new scale gets its overlays redrawn to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"

namespace gd {

class TScreenSaver;

class SaverWindows final : private MonitorEvents {
 public:
  SaverWindows(Platform& platform, RandomSource& random);
  ~SaverWindows() override;
  SaverWindows(const SaverWindows&) = delete;
  SaverWindows& operator=(const SaverWindows&) = delete;

  TForm1& Primary() { return *views_.front().form; }

  // Makes and shows the windows the mode asks for, after the primary form's FormCreate.
  // False, with the reason in `error`, when the first window cannot be made; a further
  // monitor whose window cannot be made is logged and left out.
  bool Open(TScreenSaver& saver, std::string& error);

  // The forms in monitor order, for the message loop.
  const std::vector<TForm1*>& Forms() const { return forms_; }

  // Makes and drops the windows of the monitors that came or went since the last call;
  // the message loop calls it between rounds of messages.
  void FollowMonitors();

 private:
  struct View {
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Window> window;
  };
  struct MonitorChange {
    enum Kind { kAdded, kRemoved, kChanged } kind;
    Monitor monitor;
  };

  void OnMonitorAdded(const Monitor& monitor) override;
  void OnMonitorRemoved(const Monitor& monitor) override;
  void OnMonitorChanged(const Monitor& monitor) override;
  // A form and window for one more monitor; false with the reason when its window cannot
  // be made (the form is then dropped again).
  bool AddMonitor(const Monitor& monitor, std::string& error);
  void DropMonitor(const Monitor& monitor);
  // The view covering `monitor` (by its id), or null.
  View* ViewOf(const Monitor& monitor);
  // Overlays at the monitor's new resolution, the counter in its new corner.
  void FollowChange(const Monitor& monitor);
  bool Show(View& view, TScreenSaver& saver, WindowOptions options, std::string& error,
            bool form_show = true);

  Platform& platform_;
  RandomSource& random_;
  TScreenSaver* saver_ = nullptr;
  std::vector<View> views_;
  std::vector<TForm1*> forms_;
  std::vector<MonitorChange> changes_;
  int next_monitor_index_ = 0;  // tags the log; never reused
  bool primary_shown_ = false;
};

}  // namespace gd
