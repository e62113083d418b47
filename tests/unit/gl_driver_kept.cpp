// The GL driver stays loaded for the whole test run. Mesa loads its driver (and what that
// needs) when a display first uses GLX and unloads it when the display closes; memory the
// driver still holds in its own globals then looks leaked to LeakSanitizer, which checks at
// exit, and the reports name no module a suppression could match ("<unknown module>").
// Once kept, that memory stays reachable and the driver's own reports carry its name, so a
// sanitizer run's verdict is the same whichever libraries the machine has. Only the
// AddressSanitizer build needs it.
#if defined(__SANITIZE_ADDRESS__)
#define GD_KEEP_GL_DRIVER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GD_KEEP_GL_DRIVER 1
#endif
#endif
#if defined(__linux__) && defined(GD_KEEP_GL_DRIVER)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>

namespace gd::test {
namespace {

std::set<std::string> LoadedObjects() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// Loads the driver of the display's first screen, then marks everything that came with it
// never to be unloaded. Without a display no test makes a GL context: nothing to keep.
class KeepGlDriver : public ::testing::Environment {
 public:
  void SetUp() override {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const std::set<std::string> before = LoadedObjects();
    int attributes[] = {GLX_RGBA, None};
    if (XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes))
      XFree(visual);
    for (const std::string& name : LoadedObjects())
      if (before.count(name) == 0) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    XCloseDisplay(display);
  }
};

[[maybe_unused]] ::testing::Environment* const g_keep_gl_driver =
    ::testing::AddGlobalTestEnvironment(new KeepGlDriver);

}  // namespace
}  // namespace gd::test
#endif
