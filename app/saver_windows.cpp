#include "app/saver_windows.h"

#include "app/screen_saver.h"
#include "platform/log.h"

namespace gd {
namespace {

// "WxH", and "+X+Y" for a window covering a monitor.
std::string Geometry(const Window& window, const WindowOptions& options) {
  std::string text =
      std::to_string(window.ClientWidth()) + "x" + std::to_string(window.ClientHeight());
  if (options.kind == WindowKind::kFullScreen && options.monitor.width > 0)
    text += "+" + std::to_string(options.monitor.x) + "+" + std::to_string(options.monitor.y);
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
  for (View& view : views_) view.window.reset();
}

bool SaverWindows::Open(TScreenSaver& saver, std::string& error) {
  const WindowOptions options = saver.MainWindowOptions();
  if (!saver.CoversEveryMonitor()) {
    const std::vector<Monitor> monitors = platform_.Monitors();
    ScaleOverlays(Primary(), monitors.front().dpi);
    return Show(views_.front(), saver, options, error);
  }
  const std::vector<Monitor> monitors = platform_.Monitors();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i > 0) {
      views_.push_back({std::make_unique<TForm1>(platform_, random_), nullptr});
      TForm1& form = *views_.back().form;
      form.OwnsSaverFlag = false;
      form.AttachScreenSaver(&saver);
      // The run's options hold for every monitor.
      form.CommandLineOptions = Primary().CommandLineOptions;
      form.MoleculeFilesOption = Primary().MoleculeFilesOption;
      form.FirstMolecule = Primary().FirstMolecule;
      form.FixedLook = Primary().FixedLook;
      form.Guard([&] { form.FormCreate(); });
    }
    View& view = views_.back();
    view.form->MonitorIndex = static_cast<int>(i);
    view.form->MonitorArea = monitors[i];
    ScaleOverlays(*view.form, monitors[i].dpi);
    WindowOptions on_monitor = options;
    on_monitor.monitor = monitors[i];
    std::string reason;
    if (!Show(view, saver, on_monitor, reason)) {
      if (i == 0) {
        error = reason;
        return false;
      }
      log::Line("error: no window on monitor " + std::to_string(i) + ": " + reason);
      views_.pop_back();
      continue;
    }
    if (i > 0) forms_.push_back(view.form.get());
  }
  return true;
}

bool SaverWindows::Show(View& view, TScreenSaver& saver, WindowOptions options,
                        std::string& error) {
  TForm1& form = *view.form;
  view.window = platform_.CreateWindow(options, form);
  if (!view.window) {
    error = platform_.LastError();
    return false;
  }
  form.AttachWindow(view.window.get());
  form.Guard([&] { form.FormShow(); });
  view.window->Show();
  saver.WindowShown(*view.window);
  log::Line("window: shown " + Geometry(*view.window, options));
  return true;
}

}  // namespace gd
