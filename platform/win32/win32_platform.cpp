// The Windows application object: the thread's message queue, the clock, the screen, the
// single-instance mutex, the screen-saver flag and the error box.
#include "platform/win32/win32_platform.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_monitors.h"

namespace gd {
namespace {

// How often a child window looks whether its host still exists.
constexpr double kHostCheckSeconds = 0.25;
constexpr DWORD kHostCheckMs = 250;

}  // namespace

Win32Platform::Win32Platform() {
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
    counter_frequency_ = static_cast<double>(frequency.QuadPart);
  timeBeginPeriod(1);  // Sleep(ms) to the millisecond, not to the 15.6 ms tick
}

Win32Platform::~Win32Platform() {
  timeEndPeriod(1);
}

std::unique_ptr<Window> Win32Platform::CreateWindow(const WindowOptions& options,
                                                    WindowEvents& events) {
  if (options.kind == WindowKind::kChild && !IsWindow(options.parent)) {
    last_error_ = "window " + std::to_string(options.parent) + " does not exist";
    return nullptr;
  }
  auto window = std::make_unique<Win32Window>(*this, options, events);
  std::string error;
  if (!window->Create(error)) {
    last_error_ = error;
    return nullptr;
  }
  return window;
}

bool Win32Platform::IsWindow(NativeWindow handle) {
  return handle != 0 && ::IsWindow(reinterpret_cast<HWND>(handle));
}

void Win32Platform::RemoveWindow(Win32Window* window) {
  std::erase(windows_, window);
}

bool Win32Platform::ProcessMessages() {
  MSG msg;
  while (!quit_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      CloseAllWindows();  // a request to end, as a signal is elsewhere
      quit_ = true;
      break;
    }
    bool handled = false;
    for (std::size_t i = 0; i < windows_.size() && !handled; ++i)
      handled = windows_[i]->HandleDialogMessage(msg);
    if (handled) continue;
    TranslateMessage(&msg);  // makes WM_CHAR of the keys that yield a character
    DispatchMessageA(&msg);
  }
  if (quit_) CloseRequestedWindows();
  if (!quit_ && WatchesHosts() && Now() >= next_host_check_) {
    next_host_check_ = Now() + kHostCheckSeconds;
    WatchHosts();
  }
  return !quit_;
}

void Win32Platform::WaitForMessages(double seconds) {
  double ms = std::ceil(std::clamp(seconds, 0.0, 86400.0) * 1000);
  if (WatchesHosts()) ms = std::min(ms, static_cast<double>(kHostCheckMs));
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Platform::Sleep(int milliseconds) {
  ::Sleep(static_cast<DWORD>(std::max(0, milliseconds)));
}

double Win32Platform::Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / counter_frequency_;
}

bool Win32Platform::WatchesHosts() const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [](const Win32Window* w) { return w->WatchesHost() && !w->IsClosed(); });
}

void Win32Platform::WatchHosts() {
  // By index: closing a window runs its owner's code, which may make or drop windows.
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i]->WatchesHost()) windows_[i]->CheckHost();
}

// The loop stops at the first window's close; the others asked with it close as well.
void Win32Platform::CloseRequestedWindows() {
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i]->CloseRequested()) windows_[i]->CloseNow();
}

void Win32Platform::CloseAllWindows() {
  for (std::size_t i = 0; i < windows_.size(); ++i) windows_[i]->CloseNow();
}

int Win32Platform::ScreenWidth() {
  return GetSystemMetrics(SM_CXSCREEN);
}
int Win32Platform::ScreenHeight() {
  return GetSystemMetrics(SM_CYSCREEN);
}

ScreenPoint Win32Platform::CursorPos() {
  // Where the position cannot be read (another desktop is active), the last one stands:
  // a made-up jump would look like a movement of the mouse.
  POINT p;
  if (GetCursorPos(&p)) last_cursor_ = {p.x, p.y};
  return last_cursor_;
}

void Win32Platform::ShowCursor(bool show) {
  ::ShowCursor(show ? TRUE : FALSE);
}

bool Win32Platform::AcquireInstanceLock(const std::string& name) {
  SetLastError(ERROR_SUCCESS);
  const HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return false;
  if (error != ERROR_SUCCESS) {  // ERROR_ALREADY_EXISTS: another instance holds it
    CloseHandle(mutex);
    return false;
  }
  // The handle stays open on purpose: the system releases the lock when the process ends.
  return true;
}

std::optional<bool> Win32Platform::GetScreenSaverActive() {
  BOOL active = FALSE;
  if (!SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return std::nullopt;
  return active != FALSE;
}

bool Win32Platform::SetScreenSaverActive(bool active) {
  const bool written = SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE,
                                             nullptr, SPIF_UPDATEINIFILE) != FALSE;
  // Reading it back makes sure the change has reached the system before the process may
  // end (Wine queues it for the X server otherwise); on Windows it costs nothing.
  BOOL now = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &now, 0);
  return written;
}

void Win32Platform::ShowError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  const char* no_dialogs = std::getenv("GLIMMERDRIFT_NO_DIALOGS");
  if (no_dialogs != nullptr && std::strcmp(no_dialogs, "1") == 0) return;
  // Topmost, or it would open unseen behind the full-screen saver.
  MessageBoxOnPrimary(message.c_str(), "Glimmerdrift", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

bool Win32Platform::OpenFolder(const std::string& folder, std::string& error) {
  const std::wstring path = Utf8ToWide(folder);
  // ShellExecute's codes up to 32 are errors.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return true;
  error = "the shell answered error " + std::to_string(result);
  return false;
}

void Win32Platform::Beep() {
  MessageBeep(0);
}

std::unique_ptr<Platform> CreateSystemPlatform(Backend) {
  return std::make_unique<Win32Platform>();
}

}  // namespace gd

namespace gd {

char Win32Platform::DecimalSeparator() {
  char buffer[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) < 2) return '.';
  return buffer[1] == '\0' ? buffer[0] : '.';
}

}  // namespace gd
