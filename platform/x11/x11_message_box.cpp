/*
 * Wraps a message into lines, measures them, and shows them with an OK button in a window that
 * lives for one ShowMessageBox call. The MessageWindow constructor does the layout, creates the
 * window and maps it; Run then pulls this window's events from the queue and passes them to
 * Handle, which draws, grabs the keyboard or sets done_. The layout is computed once and shared by
 * the size hints and Draw. The destructor gives the keyboard and the window back.
 */
#include "platform/x11/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/posix/fd_wait.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_monitors.h"

namespace gd::x11 {
namespace {

constexpr std::size_t kMaxLineChars = 72;
constexpr int kPadding = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMinWidth = 260;

struct Layout {
  int width = 0, height = 0;
  int line_height = 0, ascent = 0;
  int button_x = 0, button_y = 0;
};

int TextWidth(XFontStruct* font, const std::string& text) {
  return font != nullptr ? XTextWidth(font, text.data(), static_cast<int>(text.size()))
                         : static_cast<int>(text.size()) * 6;
}

// Without a font, lines of 10 and 50 bytes give a text width of 50 * 6 = 300 and a line height of
// 10 + 3 + 2 = 15, so the box is 332 wide and 104 high, with the button at x 126, y 62.
Layout MakeLayout(XFontStruct* font, const std::vector<std::string>& lines) {
  Layout layout;
  layout.ascent = font != nullptr ? font->ascent : 10;
  layout.line_height = layout.ascent + (font != nullptr ? font->descent : 3) + 2;
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, TextWidth(font, line));
  layout.width = std::max(kMinWidth, text_width + 2 * kPadding);
  const int text_height = static_cast<int>(lines.size()) * layout.line_height;
  layout.button_x = (layout.width - kButtonWidth) / 2;
  layout.button_y = kPadding + text_height + kPadding;
  layout.height = layout.button_y + kButtonHeight + kPadding;
  return layout;
}

class MessageWindow {
 public:
  MessageWindow(Display* display, const std::string& message, const std::string& title)
      : display_(display), lines_(WrapText(message, kMaxLineChars)) {
    // XLoadQueryFont gives null when the server lacks the font; MakeLayout and TextWidth then use
    // fixed figures and the GC keeps its default font.
    font_ = XLoadQueryFont(display_, "fixed");
    layout_ = MakeLayout(font_, lines_);
    const int screen = DefaultScreen(display_);
    // Centred on the primary monitor, not across the seam of two.
    const Monitor primary = QueryMonitors(display_).front();
    const int x = primary.x + std::max(0, (primary.width - layout_.width) / 2);
    const int y = primary.y + std::max(0, (primary.height - layout_.height) / 2);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, layout_.width,
                                  layout_.height, 1, BlackPixel(display_, screen),
                                  WhitePixel(display_, screen));
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (font_ != nullptr) XSetFont(display_, gc_, font_->fid);
    SetProperties(title, x, y);
    // Selected before mapping: the first MapNotify and Expose could be missed otherwise, and the
    // keyboard grab and the drawing depend on them.
    XSelectInput(display_, window_,
                 ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapRaised(display_, window_);
  }

  ~MessageWindow() {
    XUngrabKeyboard(display_, CurrentTime);
    {
      // After a DestroyNotify the window is already gone and this request raises BadWindow.
      ErrorTrap trap(display_);
      XDestroyWindow(display_, window_);
    }
    XFreeGC(display_, gc_);
    if (font_ != nullptr) XFreeFont(display_, font_);
    XFlush(display_);
  }

  // Runs until the user answers, the window dies, `wake_fd` is readable or time runs out.
  void Run(double timeout_seconds, int wake_fd) {
    const double deadline = posix::MonotonicSeconds() + timeout_seconds;
    bool grabbed = false;
    while (!done_) {
      XEvent event;
      while (!done_ && XCheckIfEvent(display_, &event, IsOurs, reinterpret_cast<XPointer>(this)))
        Handle(event, grabbed);
      if (done_) break;
      const double remaining = deadline - posix::MonotonicSeconds();
      // The wait is cut to 0.1 seconds so that a refused keyboard grab is soon tried again; only
      // wake_fd or the deadline ends the loop here, while X input just starts another round.
      if (remaining <= 0 || WaitForInput(std::min(remaining, 0.1), wake_fd)) break;
      if (mapped_ && !grabbed) grabbed = TryGrabKeyboard();
    }
  }

 private:
  static Bool IsOurs(Display*, XEvent* event, XPointer self) {
    // Xlib runs this predicate from inside XCheckIfEvent, so it must not call Xlib itself.
    return event->xany.window == reinterpret_cast<MessageWindow*>(self)->window_;
  }

  void SetProperties(const std::string& title, int x, int y) {
    XStoreName(display_, window_, title.c_str());
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    // Equal minimum and maximum ask the window manager for a fixed size, as the layout is not
    // computed again.
    hints.min_width = hints.max_width = layout_.width;
    hints.min_height = hints.max_height = layout_.height;
    XSetWMNormalHints(display_, window_, &hints);
    // With this protocol a close request comes as a ClientMessage; without it a window manager may
    // cut the whole X connection.
    delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_atom_, 1);
    Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  }

  void Handle(const XEvent& event, bool& grabbed) {
    switch (event.type) {
      case MapNotify:
        mapped_ = true;
        grabbed = TryGrabKeyboard();
        break;
      case Expose:
        // The count tells how many Expose events still follow; Draw repaints everything, so the
        // last one is enough.
        if (event.xexpose.count == 0) Draw();
        break;
      case KeyPress:
      case ButtonPress:
      case DestroyNotify: done_ = true; break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == delete_atom_) done_ = true;
        break;
      default: break;
    }
  }

  // Keys reach the box even over a full-screen window that holds the keyboard.
  bool TryGrabKeyboard() {
    return XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
           GrabSuccess;
  }

  void Draw() {
    XClearWindow(display_, window_);
    int y = kPadding + layout_.ascent;
    for (const std::string& line : lines_) {
      XDrawString(display_, window_, gc_, kPadding, y, line.data(), static_cast<int>(line.size()));
      y += layout_.line_height;
    }
    XDrawRectangle(display_, window_, gc_, layout_.button_x, layout_.button_y, kButtonWidth,
                   kButtonHeight);
    const std::string ok = "OK";
    const int ok_x = layout_.button_x + (kButtonWidth - TextWidth(font_, ok)) / 2;
    // With an ascent of 10 the baseline falls (26 + 10) / 2 - 1 = 17 pixels below the button's
    // top, which about centres the letters.
    const int ok_y = layout_.button_y + (kButtonHeight + layout_.ascent) / 2 - 1;
    XDrawString(display_, window_, gc_, ok_x, ok_y, ok.data(), static_cast<int>(ok.size()));
    XFlush(display_);
  }

  // True when `wake_fd` became readable.
  bool WaitForInput(double seconds, int wake_fd) {
    XFlush(display_);
    const int ready = posix::WaitReadable({wake_fd, ConnectionNumber(display_)}, seconds);
    // wake_fd is -1 when there is none, so a negative result must not be taken for a match.
    return ready >= 0 && ready == wake_fd;
  }

  Display* display_;
  std::vector<std::string> lines_;
  XFontStruct* font_ = nullptr;
  Layout layout_;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  Atom delete_atom_ = 0;
  bool mapped_ = false;
  bool done_ = false;
};

}  // namespace

void ShowMessageBox(Display* display, const std::string& message,
                    const MessageBoxOptions& options) {
  MessageWindow window(display, message, options.title);
  window.Run(options.timeout_seconds, options.wake_fd);
}

std::vector<std::string> WrapText(std::string_view text, std::size_t max_chars) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= gives an empty text one empty line, and "a\n" the lines "a" and "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    do {
      std::size_t cut = paragraph.size();
      if (cut > max_chars) {
        // A space right at max_chars still counts: with 5, "hello world" gives "hello" and
        // "world". A space at 0 would only yield an empty line, so such a piece is cut hard at
        // max_chars, which must be above 0 for the loop to end.
        const std::size_t space = paragraph.rfind(' ', max_chars);
        cut = space != std::string_view::npos && space > 0 ? space : max_chars;
      }
      lines.emplace_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut);
      if (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    } while (!paragraph.empty());
    start = end + 1;
  }
  return lines;
}

}  // namespace gd::x11
