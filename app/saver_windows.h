// The saver's windows: one main window (TForm1 with its own scene, molecule, look,
// animation and timers) per monitor in run mode and under -root, one view otherwise.
//
// The first form is made at once, before the mode is known, as the form library makes the
// main window; it alone reads and puts back the system's saver flag, and its timers carry
// the screen-saver component's cursor poll. Open() adds a form for every further monitor.
// All forms share the one platform clock and are driven by the one message loop; closing
// any window ends the loop, and the close check closes them all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"

namespace gd {

class TScreenSaver;

class SaverWindows {
 public:
  SaverWindows(Platform& platform, RandomSource& random);
  ~SaverWindows();
  SaverWindows(const SaverWindows&) = delete;
  SaverWindows& operator=(const SaverWindows&) = delete;

  TForm1& Primary() { return *views_.front().form; }

  // Makes and shows the windows the mode asks for, after the primary form's FormCreate.
  // False, with the reason in `error`, when the first window cannot be made; a further
  // monitor whose window cannot be made is logged and left out.
  bool Open(TScreenSaver& saver, std::string& error);

  // The forms in monitor order, for the message loop.
  const std::vector<TForm1*>& Forms() const { return forms_; }

 private:
  struct View {
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Window> window;
  };

  bool Show(View& view, TScreenSaver& saver, WindowOptions options, std::string& error);

  Platform& platform_;
  RandomSource& random_;
  std::vector<View> views_;
  std::vector<TForm1*> forms_;
};

}  // namespace gd
