// One wl_output of the compositor, as a Monitor: its place in the compositor's layout, its
// size in its own pixels, and its resolution as 96 dpi times its scale. The scale is the
// fractional one where xdg-output tells a logical size that agrees with wl_output's whole
// scale (pixels / logical size: 1.5 for a 2560-pixel output 1707 wide in the layout, told
// as scale 2), else wl_output's whole one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/monitor.h"

struct wl_output;
struct wl_output_listener;
struct zxdg_output_v1;
struct zxdg_output_v1_listener;
struct zxdg_output_manager_v1;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;
struct zwlr_output_power_v1_listener;

namespace gd::wayland {

// What the compositor said of an output, free of the protocol: pure and testable.
struct OutputInfo {
  int x = 0, y = 0;                           // in the layout
  int mode_width = 0, mode_height = 0;        // the current mode, before the transform
  int transform = 0;                          // wl_output_transform: odd values turn it upright
  int scale = 1;                              // wl_output.scale
  int logical_width = 0, logical_height = 0;  // xdg-output's size in the layout; 0: unknown
};

// The size the output shows, in its pixels (the mode turned by the transform).
int PixelWidth(const OutputInfo& info);
int PixelHeight(const OutputInfo& info);
// Output pixels per layout unit: fractional where the logical size tells it and agrees
// with wl_output's whole scale, else that whole scale.
double ScaleOf(const OutputInfo& info);
// 96 times that scale.
int DpiOf(const OutputInfo& info);
// The output's size in layout units: what a surface covering it measures.
int SurfaceWidth(const OutputInfo& info);
int SurfaceHeight(const OutputInfo& info);
// The whole buffer scale at which a surface of width x height covers the output's pixels
// exactly, where there is one, else wl_output's scale. A compositor's configure may count
// in another scale than the output's own: mutter sizes a window by the scale of the monitor
// it places it on first (400x300 for an unscaled 800x600 output beside a scale-2 one).
int CoveringScale(const OutputInfo& info, int width, int height);
Monitor MonitorOf(const OutputInfo& info, std::uint32_t id, bool primary);
// One wl_output.mode event (`flags` wl_output_mode's): a monitor lists every mode it can
// show, and only the current one is its size.
void TakeMode(OutputInfo& info, std::uint32_t flags, int width, int height);

// A surface's buffer: its size in pixels, the buffer scale it is given, and where a
// viewport shows it, the destination in surface units (0 x 0 where none does).
struct SurfaceBuffer {
  int width = 0, height = 0;
  int scale = 1;
  int view_width = 0, view_height = 0;
  bool operator==(const SurfaceBuffer&) const = default;
};
// The buffer of a width x height surface: at a fractional scale (scale120 > 0, in 120ths)
// the surface's size times that scale, at buffer scale 1, shown through the viewport at the
// surface's own size; else the surface's size times whole_scale.
SurfaceBuffer BufferOf(int width, int height, int scale120, int whole_scale);

class WaylandPlatform;

// The protocol objects of one output; the platform owns it and hears when it is done.
class WaylandOutput {
 public:
  WaylandOutput(WaylandPlatform& platform, wl_output* output, std::uint32_t name);
  ~WaylandOutput();
  WaylandOutput(const WaylandOutput&) = delete;
  WaylandOutput& operator=(const WaylandOutput&) = delete;

  // Asks for the logical position and size (once the manager is known).
  void WatchLogical(zxdg_output_manager_v1* manager);

  wl_output* output() const { return output_; }
  std::uint32_t name() const { return name_; }
  const std::string& connector() const { return connector_; }
  const OutputInfo& info() const { return info_; }
  // Every property has come at least once (with xdg-output, its logical ones too).
  bool ready() const {
    return done_ && info_.mode_width > 0 && (xdg_output_ == nullptr || info_.logical_width > 0);
  }
  bool announced = false;  // told of, in Monitors() or to the platform's MonitorEvents
  Monitor told;            // as it was told of

  // Asks the compositor once whether the output is powered down; the answer comes with the
  // next events. The control is let go as soon as it answers: a compositor lets one client
  // hold it at a time, and the owner's power-off tool must get it.
  void LookAtPower(zwlr_output_power_manager_v1* manager);
  bool powered_down() const { return powered_down_; }

 private:
  static const wl_output_listener kListener;
  static const zxdg_output_v1_listener kLogicalListener;
  static void HandleGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t,
                             int32_t, const char*, const char*, int32_t transform);
  static void HandleMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                         int32_t);
  static void HandleDone(void* data, wl_output*);
  static void HandleScale(void* data, wl_output*, int32_t factor);
  static void HandleName(void* data, wl_output*, const char* name);
  static void HandleDescription(void*, wl_output*, const char*) {}
  static void HandleLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y);
  static void HandleLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height);
  static void HandleLogicalDone(void* data, zxdg_output_v1*);
  static void HandleLogicalName(void* data, zxdg_output_v1*, const char* name);
  static void HandleLogicalDescription(void*, zxdg_output_v1*, const char*) {}
  static const zwlr_output_power_v1_listener kPowerListener;
  static void HandlePowerMode(void* data, zwlr_output_power_v1* power, uint32_t mode);
  static void HandlePowerFailed(void* data, zwlr_output_power_v1* power);

  WaylandPlatform& platform_;
  wl_output* output_;
  zxdg_output_v1* xdg_output_ = nullptr;
  std::uint32_t name_;
  std::string connector_;
  OutputInfo info_;
  bool logical_position_ = false;  // xdg-output's position replaces the geometry's
  bool done_ = false;
  zwlr_output_power_v1* power_ = nullptr;  // asked, not yet answered
  bool powered_down_ = false;
};

}  // namespace gd::wayland
