// One Win32 window with a legacy WGL context, and its window procedure.
#include <GL/gl.h>  // brings <windows.h> itself

#include <algorithm>
#include <exception>

#include "platform/win32/win32_platform.h"

namespace gd {
namespace {

constexpr char kWindowClass[] = "GlimmerdriftWindow";
constexpr char kViewClass[] = "GlimmerdriftView";
constexpr DWORD kClipStyles = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// The static runs the registration once and keeps its answer, so the first call's procedure counts
// and a failure stays a failure.
bool RegisterWindowClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;  // one DC for the context's whole life
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Shift and Ctrl as they are now, Alt from the message's context bit.
ShiftState KeyShiftState(LPARAM lparam) {
  // GetKeyState returns a signed 16-bit value whose top bit means "down", hence the test for a
  // negative one. Bit 29 of lparam is Alt, as in 0x20000000.
  return {GetKeyState(VK_SHIFT) < 0, ((lparam >> 29) & 1) != 0, GetKeyState(VK_CONTROL) < 0};
}

ShiftState MouseShiftState(WPARAM key_flags) {
  return {(key_flags & MK_SHIFT) != 0, GetKeyState(VK_MENU) < 0, (key_flags & MK_CONTROL) != 0};
}

// Client coordinates are signed 16-bit: left of or above the window they are negative.
int LowSigned(LPARAM lparam) {
  // The cast to short restores the sign that LOWORD loses: 0xFFFB is 65531 as a word and -5 as a
  // coordinate.
  return static_cast<short>(LOWORD(lparam));
}
int HighSigned(LPARAM lparam) {
  return static_cast<short>(HIWORD(lparam));
}

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

// The CW_USEDEFAULT position survives for kNormal alone; the other kinds set x and y themselves.
struct Placement {
  DWORD style = 0, ex_style = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = 0, height = 0;
  HWND parent = nullptr;
};

// Sizes come back as outer window sizes. The result is empty just when a kChild's host has no
// window rectangle.
std::optional<Placement> PlacementFor(const WindowOptions& options) {
  Placement p;
  switch (options.kind) {
    case WindowKind::kNormal: {
      p.style = WS_OVERLAPPEDWINDOW | kClipStyles;
      RECT r{0, 0, options.width, options.height};
      // The options give the client size, and this grows the rectangle by the frame: with 8-pixel
      // side borders, 0..800 becomes -8..808 and Width gives 816.
      AdjustWindowRectEx(&r, p.style, FALSE, p.ex_style);
      p.width = Width(r);
      p.height = Height(r);
      break;
    }
    case WindowKind::kFullScreen:
      p.style = WS_POPUP | kClipStyles;
      p.ex_style = WS_EX_TOPMOST;
      if (options.monitor.width > 0) {
        p.x = options.monitor.x;
        p.y = options.monitor.y;
        p.width = options.monitor.width;
        p.height = options.monitor.height;
      } else {
        p.x = p.y = 0;
        p.width = GetSystemMetrics(SM_CXSCREEN);
        p.height = GetSystemMetrics(SM_CYSCREEN);
      }
      break;
    case WindowKind::kDialog:
      p.style = WS_POPUP | kClipStyles;
      p.ex_style = WS_EX_CONTROLPARENT;  // Tab walks into the child controls
      p.width = options.width;
      p.height = options.height;
      p.x = (GetSystemMetrics(SM_CXSCREEN) - p.width) / 2;  // the primary monitor
      p.y = (GetSystemMetrics(SM_CYSCREEN) - p.height) / 2;
      break;
    case WindowKind::kChild: {
      p.style = WS_CHILD | kClipStyles;
      // A busy host must not stall us with notifications on creation and destruction.
      p.ex_style = WS_EX_NOPARENTNOTIFY;
      p.parent = reinterpret_cast<HWND>(options.parent);
      RECT host;
      // Fails when the host handle no longer names a window. Just the size is used, since a
      // child's position counts from its parent's client corner.
      if (!GetWindowRect(p.parent, &host)) return std::nullopt;
      p.x = p.y = 0;
      p.width = Width(host);
      p.height = Height(host);
      break;
    }
  }
  return p;
}

// The program is per-monitor DPI aware (its manifest), so the full-screen saver draws at
// each monitor's real resolution. The dialog's geometry is in fixed pixels: it is made
// DPI-unaware instead, so Windows scales it as a whole on a high-DPI monitor. Child
// controls take their parent's awareness. Nothing happens on systems before Windows 10.
class DpiUnawareScope {
 public:
  DpiUnawareScope() {
    if (set_ != nullptr) previous_ = set_(kUnaware);
  }
  ~DpiUnawareScope() {
    if (set_ != nullptr && previous_ != nullptr) set_(previous_);
  }
  DpiUnawareScope(const DpiUnawareScope&) = delete;
  DpiUnawareScope& operator=(const DpiUnawareScope&) = delete;

 private:
  using SetContext = HANDLE(WINAPI*)(HANDLE);
  static inline const HANDLE kUnaware = reinterpret_cast<HANDLE>(-1);
  SetContext set_ = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
  HANDLE previous_ = nullptr;
};

}  // namespace

template <typename Event>
void Win32Window::Notify(Event&& event) {
  try {
    event();
  } catch (const std::exception& e) {
    platform_.ShowError(e.what());
  } catch (...) {
    platform_.ShowError("unknown error");
  }
}

Win32Window::Win32Window(Win32Platform& platform, const WindowOptions& options,
                         WindowEvents& events)
    : platform_(platform),
      options_(options),
      events_(events),
      cursor_hidden_(options.kind == WindowKind::kChild) {
  platform_.AddWindow(this);
}

Win32Window::~Win32Window() {
  // Set first, because DestroyWindow sends WM_DESTROY straight into HandleMessage: with the flag
  // up, FinishClosing is skipped and the owner gets no OnClose. The context goes before its
  // window, the font after the controls that use it.
  destroying_ = true;
  ReleaseContext();
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (control_font_ != nullptr) DeleteObject(control_font_);
  platform_.RemoveWindow(this);
}

// Needs the window from Create; false before that or when the control cannot be made. Clicks
// return the id in 16 bits of WM_COMMAND, so it must fit there: 65537 would arrive as 1.
bool Win32Window::AddControl(const ControlOptions& options) {
  if (hwnd_ == nullptr) return false;
  DWORD style = WS_CHILD | WS_VISIBLE;
  const wchar_t* window_class = L"BUTTON";
  if (options.kind == ControlOptions::kLabel) {
    window_class = L"STATIC";
    style |= SS_LEFT | SS_NOPREFIX | (options.path_ellipsis ? SS_PATHELLIPSIS : 0);
  } else if (options.kind == ControlOptions::kCheckBox) {
    style |= WS_TABSTOP | BS_AUTOCHECKBOX;
  } else {
    style |= WS_TABSTOP | (options.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  }
  // Wide, so that a folder's name shows whatever its letters.
  HWND control = CreateWindowExW(0, window_class, Utf8ToWide(options.caption).c_str(), style,
                                 options.x, options.y, options.width, options.height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(options.id)),
                                 GetModuleHandleA(nullptr), nullptr);
  if (control == nullptr) return false;
  // One font serves all the controls and is deleted in the destructor. Its height is 8 * 96 / 72 =
  // 10.67, rounded to 11; the minus sign asks for character height without internal leading.
  if (control_font_ == nullptr) {
    // The dialog font: "MS Sans Serif", 8 points at 96 dots per inch.
    control_font_ = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  }
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
  if (options.kind == ControlOptions::kCheckBox)
    SendMessageA(control, BM_SETCHECK, options.checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (options.light_on_dark) light_on_dark_.push_back(control);
  has_controls_ = true;
  if (view_ != nullptr)  // the controls lie over the view
    SetWindowPos(view_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void Win32Window::RemoveControl(int id) {
  if (hwnd_ == nullptr) return;
  if (HWND control = GetDlgItem(hwnd_, id)) {
    // The handle leaves the list before the control dies, since Windows may give the same value to
    // a later window.
    std::erase(light_on_dark_, control);
    DestroyWindow(control);
  }
}

bool Win32Window::ControlChecked(int id) const {
  HWND control = hwnd_ != nullptr ? GetDlgItem(hwnd_, id) : nullptr;
  return control != nullptr && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Window::SetControlChecked(int id, bool checked) {
  if (HWND control = hwnd_ != nullptr ? GetDlgItem(hwnd_, id) : nullptr)
    SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Window::FocusControl(int id) {
  if (HWND control = hwnd_ != nullptr ? GetDlgItem(hwnd_, id) : nullptr) SetFocus(control);
}

// To be asked before a message is dispatched: true means IsDialogMessageA has already handled it.
// Without controls the answer is false, so Tab, Enter and the arrows stay plain key messages.
bool Win32Window::HandleDialogMessage(MSG& msg) {
  return has_controls_ && hwnd_ != nullptr && !closed_ && IsDialogMessageA(hwnd_, &msg);
}

// Makes the window, for a dialog its view, then the GL context, in that order because each needs
// the one before. On false `error` says why, and whatever was made so far stays until the
// destructor.
bool Win32Window::Create(std::string& error) {
  if (!RegisterWindowClass(&Win32Window::WindowProc)) {
    error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  std::optional<DpiUnawareScope> dpi_unaware;
  // Switched before PlacementFor, so the screen size it centres on is in the dialog's own scaled
  // pixels, and kept until return, so the view is made in the same mode.
  if (options_.kind == WindowKind::kDialog) dpi_unaware.emplace();
  const std::optional<Placement> p = PlacementFor(options_);
  if (!p) {
    error = "window " + std::to_string(options_.parent) + " does not exist";
    return false;
  }
  // The return value is not needed: WindowProc stores hwnd_ on WM_NCCREATE from the `this` passed
  // last, and WM_NCDESTROY clears it again if creation fails after that.
  CreateWindowExA(p->ex_style, kWindowClass, options_.title.c_str(), p->style, p->x, p->y, p->width,
                  p->height, p->parent, nullptr, GetModuleHandleA(nullptr), this);
  if (hwnd_ == nullptr) {
    error = "cannot create a window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (options_.kind == WindowKind::kDialog && !CreateView(error)) return false;
  return CreateContext(error);
}

// A dialog draws GL into a child filling its client area, beneath the child controls:
// GL drawn into the dialog itself would cover them (Wine shows no controls over it).
bool Win32Window::CreateView(std::string& error) {
  static const bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &Win32Window::ViewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  RECT r;
  GetClientRect(hwnd_, &r);
  if (registered)
    view_ =
        CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, Width(r),
                        Height(r), hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (view_ == nullptr) {
    error = "cannot create the dialog's view (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  SetWindowLongPtrA(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

// The view's input and paints are the dialog's: same client coordinates.
LRESULT CALLBACK Win32Window::ViewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* owner = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (owner != nullptr && !owner->closed_) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        owner->Notify([owner] { owner->events_.OnPaint(); });
        return 0;
      }
      case WM_ERASEBKGND: return 1;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: try { return owner->HandleMessage(message, wparam, lparam);
        } catch (...) {
          return 0;
        }
      default: break;
    }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool Win32Window::CreateContext(std::string& error) {
  // The view, where there is one, is the drawing surface; ReleaseContext must name the same window
  // when it gives the DC back.
  hdc_ = GetDC(view_ != nullptr ? view_ : hwnd_);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  // ChoosePixelFormat returns the nearest match, so the bits asked for above are wishes. A missing
  // DC becomes format 0 and shares the failure path. The format must be set before
  // wglCreateContext.
  const int format = hdc_ != nullptr ? ChoosePixelFormat(hdc_, &pfd) : 0;
  if (format == 0 || !SetPixelFormat(hdc_, format, &pfd)) {
    error = "no OpenGL pixel format for the window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  context_ = wglCreateContext(hdc_);
  if (context_ == nullptr) {
    error = "cannot create an OpenGL context (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// Called from WM_DESTROY and from the destructor; the null checks and resets make a second call do
// nothing.
void Win32Window::ReleaseContext() {
  if (context_ != nullptr) {
    if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
    context_ = nullptr;
  }
  if (hdc_ != nullptr) {
    ReleaseDC(view_ != nullptr ? view_ : hwnd_, hdc_);
    hdc_ = nullptr;
  }
}

// shown_ goes up after ShowWindow, so the WM_SIZE messages of creation and showing report nothing,
// and the explicit report then gives the owner its first size. UpdateWindow sends a due WM_PAINT
// at once instead of leaving it to the queue.
void Win32Window::Show() {
  if (hwnd_ == nullptr || closed_) return;
  ShowWindow(hwnd_, SW_SHOW);
  if (options_.kind == WindowKind::kFullScreen || options_.kind == WindowKind::kDialog)
    SetForegroundWindow(hwnd_);
  shown_ = true;
  ReportSizeIfChanged();  // before the first paint, so the owner knows its viewport
  UpdateWindow(hwnd_);
}

// Posts WM_CLOSE so that OnClose does not run inside the caller. If the post fails, for example on
// a full queue, closing happens right here.
void Win32Window::Close() {
  if (hwnd_ == nullptr || closed_) return;
  close_requested_ = true;
  if (!PostMessageA(hwnd_, WM_CLOSE, 0, 0)) CloseNow();
}

// OnClose runs first, with the window still there. DestroyWindow then sends WM_DESTROY, where
// FinishClosing returns false because closed_ is set.
void Win32Window::CloseNow() {
  if (FinishClosing() && hwnd_ != nullptr) DestroyWindow(hwnd_);
}

// Lets OnClose and Quit happen once, whichever comes first: WM_CLOSE, the end of the session, a
// lost host or WM_DESTROY. The flag goes up before the event, so a nested close returns false.
bool Win32Window::FinishClosing() {
  if (closed_) return false;
  closed_ = true;
  Notify([this] { events_.OnClose(); });
  platform_.Quit();
  return true;
}

int Win32Window::ClientWidth() const {
  RECT r;
  return hwnd_ != nullptr && GetClientRect(hwnd_, &r) ? Width(r) : last_width_;
}

int Win32Window::ClientHeight() const {
  RECT r;
  return hwnd_ != nullptr && GetClientRect(hwnd_, &r) ? Height(r) : last_height_;
}

void Win32Window::MakeCurrent() {
  if (hdc_ != nullptr && context_ != nullptr) wglMakeCurrent(hdc_, context_);
}

void Win32Window::SwapBuffers() {
  if (hdc_ != nullptr) ::SwapBuffers(hdc_);
}

double Win32Window::RefreshRate() {
  // 0 and 1 stand for the hardware's default rate, which the system does not tell.
  const int hz = hdc_ != nullptr ? GetDeviceCaps(hdc_, VREFRESH) : 0;
  return hz > 1 ? hz : 0;
}

bool Win32Window::SetSwapInterval(int interval) {
  if (hdc_ == nullptr) return false;
  // wglGetProcAddress needs a current context, and its pointers may differ between contexts, so
  // the function is looked up on each call. Null means the driver does not offer it.
  MakeCurrent();
  using Fn = BOOL(WINAPI*)(int);
  const auto fn =
      reinterpret_cast<Fn>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  return fn != nullptr && fn(interval) != FALSE;
}

std::string Win32Window::RendererName() {
  if (context_ == nullptr) return "";
  MakeCurrent();
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? name : "";
}

// Closes the window when its host has gone, else copies the host's size. A host going from 152x112
// to 200x150 leads through SetWindowPos and WM_SIZE to ReportSizeIfChanged. The child has no
// border, so its client size can be compared with the host's outer size.
void Win32Window::CheckHost() {
  if (closed_) return;
  RECT host;
  if (!::IsWindow(reinterpret_cast<HWND>(options_.parent)) ||
      !GetWindowRect(reinterpret_cast<HWND>(options_.parent), &host) || hwnd_ == nullptr) {
    CloseNow();
    return;
  }
  if (Width(host) != ClientWidth() || Height(host) != ClientHeight())
    SetWindowPos(hwnd_, nullptr, 0, 0, Width(host), Height(host), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Comparing with the last report lets repeated WM_SIZE messages pass unreported. The new size is
// stored before the event, so a size message arriving inside OnResize is compared with it.
void Win32Window::ReportSizeIfChanged() {
  RECT client, outer;
  if (!shown_ || hwnd_ == nullptr || !GetClientRect(hwnd_, &client)) return;
  if (Width(client) == reported_width_ && Height(client) == reported_height_) return;
  reported_width_ = Width(client);
  reported_height_ = Height(client);
  const int outer_width = GetWindowRect(hwnd_, &outer) ? Width(outer) : reported_width_;
  Notify([&] { events_.OnResize(reported_width_, reported_height_, outer_width); });
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // lpCreateParams is the `this` given to CreateWindowExA. Messages before WM_NCCREATE, such as
  // WM_GETMINMAXINFO, find no pointer and get default handling.
  if (message == WM_NCCREATE) {
    auto* created =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  try {
    return window->HandleMessage(message, wparam, lparam);
  } catch (...) {  // nothing may unwind through the system's frames
    return 0;
  }
}

LRESULT Win32Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_CLOSE: CloseNow(); return 0;
    case WM_DESTROY:
      // The size is saved while the window can still be asked; ClientWidth and ClientHeight fall
      // back on it later. FinishClosing comes before ReleaseContext so that OnClose still has its
      // GL context.
      last_width_ = ClientWidth();
      last_height_ = ClientHeight();
      if (!destroying_) FinishClosing();  // destroyed with its host
      ReleaseContext();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) ReportSizeIfChanged();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the area as painted; without it Windows would send WM_PAINT again and
      // again. It ends before OnPaint, so a repaint asked for there is not lost.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      Notify([this] { events_.OnPaint(); });
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // GL paints every pixel; a brush would only flicker
    case WM_COMMAND:
      // BN_CLICKED is 0, and so is this word when IsDialogMessageA turns Escape into a command:
      // the owner gets a click on IDCANCEL, 2, even if no control has that id.
      if (HIWORD(wparam) == BN_CLICKED) {
        const int id = LOWORD(wparam);
        Notify([&] { events_.OnControlClick(id); });
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const HWND control = reinterpret_cast<HWND>(lparam);
      if (std::find(light_on_dark_.begin(), light_on_dark_.end(), control) !=
          light_on_dark_.end()) {
        const HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
      }
      break;
    }
    case WM_SETCURSOR:
      if (cursor_hidden_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;  // Alt, F10, Alt+letter: no menu, no beep
      break;
    case WM_ENDSESSION:
      // wparam is zero when the end of the session was called off; the window then stays open.
      if (wparam) CloseNow();  // logging off: the owner still puts its state back
      return 0;
    default:
      if (options_.kind != WindowKind::kChild && options_.watch_input &&
          HandleInput(message, wparam, lparam))
        return 0;
      break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool Win32Window::HandleInput(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The owner sees Alt+F4 too. Where the return below is false, DefWindowProcA then turns the
      // key into WM_CLOSE.
      Notify([&] { events_.OnKeyDown(static_cast<std::uint16_t>(wparam), KeyShiftState(lparam)); });
      // Alt+F4 still closes a framed window; the full-screen saver closes only on its terms.
      return !(message == WM_SYSKEYDOWN && wparam == VK_F4 &&
               (options_.kind == WindowKind::kNormal || options_.kind == WindowKind::kDialog));
    case WM_CHAR: Notify([&] { events_.OnKeyPress(static_cast<char>(wparam)); }); return true;
    case WM_SYSCHAR: return true;
    case WM_MOUSEMOVE:
      Notify([&] {
        events_.OnMouseMove(LowSigned(lparam), HighSigned(lparam), MouseShiftState(wparam));
      });
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2;
      Notify([&] {
        events_.OnMouseDown(button, LowSigned(lparam), HighSigned(lparam), MouseShiftState(wparam));
      });
      return true;
    }
    case WM_MOUSEWHEEL:
      Notify([&] {
        // One wheel notch is 120, positive when turned away from the user. With wparam 0x00780004
        // the delta is 120 and the low word is MK_SHIFT.
        events_.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wparam),
                             MouseShiftState(GET_KEYSTATE_WPARAM(wparam)));
      });
      return true;
    default: return false;
  }
}

}  // namespace gd
