/*
 * Builds an off-screen framebuffer from two renderbuffers, colour and depth, with functions
 * fetched by name at run time. Create loads them all before it makes an object, then allocates,
 * attaches and checks. It keeps only the functions that Bind and Release need later. The class has
 * no destructor, so the owner must call Release while the context is current.
 */
#include "platform/gl_framebuffer.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace gd {
namespace {

constexpr unsigned kFramebuffer = 0x8D40;       // GL_FRAMEBUFFER
constexpr unsigned kRenderbuffer = 0x8D41;      // GL_RENDERBUFFER
constexpr unsigned kColourAttachment = 0x8CE0;  // GL_COLOR_ATTACHMENT0
constexpr unsigned kDepthAttachment = 0x8D00;   // GL_DEPTH_ATTACHMENT
constexpr unsigned kRgba8 = 0x8058;             // GL_RGBA8
constexpr unsigned kDepth24 = 0x81A6;           // GL_DEPTH_COMPONENT24
constexpr unsigned kComplete = 0x8CD5;          // GL_FRAMEBUFFER_COMPLETE

using GenFn = void(GD_GL_CALL*)(int count, unsigned* names);
using StorageFn = void(GD_GL_CALL*)(unsigned target, unsigned format, int width, int height);
using AttachFn = void(GD_GL_CALL*)(unsigned target, unsigned attachment, unsigned rb_target,
                                   unsigned renderbuffer);
using StatusFn = unsigned(GD_GL_CALL*)(unsigned target);

// Sixteen bytes hold "0x", the eight digits of a 32-bit value and the closing zero.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The core name, else the extension's.
template <class Fn>
Fn Load(GlFramebuffer::Loader load, std::string_view name) {
  // The loader wants a zero-terminated name, which a string_view does not promise, hence the copy.
  std::string full(name);
  GlFramebuffer::Proc proc = load(full.c_str());
  if (proc == nullptr) proc = load((full + "EXT").c_str());
  return reinterpret_cast<Fn>(proc);
}

}  // namespace

bool GlFramebuffer::Create(int width, int height, Loader load, std::string& error) {
  const auto gen_framebuffers = Load<GenFn>(load, "glGenFramebuffers");
  const auto gen_renderbuffers = Load<GenFn>(load, "glGenRenderbuffers");
  const auto bind_renderbuffer = Load<BindFn>(load, "glBindRenderbuffer");
  const auto storage = Load<StorageFn>(load, "glRenderbufferStorage");
  const auto attach = Load<AttachFn>(load, "glFramebufferRenderbuffer");
  const auto status = Load<StatusFn>(load, "glCheckFramebufferStatus");
  bind_framebuffer_ = Load<BindFn>(load, "glBindFramebuffer");
  delete_framebuffers_ = Load<DeleteFn>(load, "glDeleteFramebuffers");
  delete_renderbuffers_ = Load<DeleteFn>(load, "glDeleteRenderbuffers");
  // Nothing has been generated yet, so this way out has no objects to free. The names stay 0, and
  // a later Release then skips the delete functions, which may be null.
  if (!gen_framebuffers || !gen_renderbuffers || !bind_renderbuffer || !storage || !attach ||
      !status || !bind_framebuffer_ || !delete_framebuffers_ || !delete_renderbuffers_) {
    error = "the OpenGL driver offers no framebuffer objects";
    return false;
  }
  // Storage goes to whichever renderbuffer is bound, so each one is bound and sized before the
  // next takes its place. The names are overwritten, so an earlier framebuffer must be released
  // before a second Create.
  gen_renderbuffers(1, &colour_);
  bind_renderbuffer(kRenderbuffer, colour_);
  storage(kRenderbuffer, kRgba8, width, height);
  gen_renderbuffers(1, &depth_);
  bind_renderbuffer(kRenderbuffer, depth_);
  storage(kRenderbuffer, kDepth24, width, height);
  gen_framebuffers(1, &framebuffer_);
  bind_framebuffer_(kFramebuffer, framebuffer_);
  attach(kFramebuffer, kColourAttachment, kRenderbuffer, colour_);
  attach(kFramebuffer, kDepthAttachment, kRenderbuffer, depth_);
  // A driver may accept each call above and still refuse the combination; only this check, made
  // with both buffers attached, tells whether drawing will work.
  const unsigned result = status(kFramebuffer);
  if (result != kComplete) {
    error = "the OpenGL driver cannot draw into a framebuffer of " + std::to_string(width) + "x" +
            std::to_string(height) + " (status " + Hex(result) + ")";
    // Frees all three objects and binds framebuffer 0 again, so a failed Create does not leave the
    // context on an incomplete one.
    Release();
    return false;
  }
  return true;
}

void GlFramebuffer::Bind() const {
  if (framebuffer_ != 0) bind_framebuffer_(kFramebuffer, framebuffer_);
}

void GlFramebuffer::Release() {
  if (bind_framebuffer_ != nullptr) bind_framebuffer_(kFramebuffer, 0);
  if (framebuffer_ != 0) delete_framebuffers_(1, &framebuffer_);
  const unsigned buffers[] = {colour_, depth_};
  // OpenGL ignores a name of 0 in this call, so both can be passed even if just one was made.
  if (colour_ != 0 || depth_ != 0) delete_renderbuffers_(2, buffers);
  // Zero names turn Bind into a no-op and keep a second Release from deleting again.
  framebuffer_ = colour_ = depth_ = 0;
}

}  // namespace gd
