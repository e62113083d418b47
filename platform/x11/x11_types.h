// Xlib and GLX types named without their headers, whose macros (None, Bool, Status...)
// must not reach code that includes the platform's headers.
#pragma once

struct _XDisplay;
union _XEvent;
struct __GLXcontextRec;

namespace gd::x11 {

using Display = ::_XDisplay;
using XEvent = ::_XEvent;
using GLXContextRec = ::__GLXcontextRec;
using XId = unsigned long;  // Window, Atom, Cursor, Colormap
using XWindowId = XId;

}  // namespace gd::x11
