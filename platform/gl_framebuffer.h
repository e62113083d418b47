// A framebuffer object of a fixed size (8-bit RGBA colour, 24-bit depth) for a context
// without a visible window. Its functions come from the context's own loader (OpenGL 3.0,
// or the EXT extension before it), so the one code serves EGL, GLX and WGL.
#pragma once

#include <string>

#ifdef _WIN32
#define GD_GL_CALL __stdcall
#else
#define GD_GL_CALL
#endif

namespace gd {

class GlFramebuffer {
 public:
  using Proc = void (*)();
  using Loader = Proc (*)(const char* name);

  // Needs the context current; leaves the framebuffer bound for drawing and reading. False,
  // with the reason in `error`, when the context offers no framebuffer object of that size.
  bool Create(int width, int height, Loader load, std::string& error);
  // Binds it (after the context was made current again).
  void Bind() const;
  // Needs the context current.
  void Release();

 private:
  using BindFn = void(GD_GL_CALL*)(unsigned target, unsigned name);
  using DeleteFn = void(GD_GL_CALL*)(int count, const unsigned* names);

  unsigned framebuffer_ = 0;
  unsigned colour_ = 0, depth_ = 0;
  BindFn bind_framebuffer_ = nullptr;
  DeleteFn delete_framebuffers_ = nullptr;
  DeleteFn delete_renderbuffers_ = nullptr;
};

}  // namespace gd
