/*
 * Gathers what the compositor says of one output and derives its pixel size, scale and dpi with
 * functions that touch no protocol object. Property events only store their values; a done event
 * then hands the whole set to the platform, so a half-sent change is not reported. The power state
 * takes a separate path: a short-lived control is opened to ask, and its answer, or its failure,
 * destroys it again.
 */
#include "platform/wayland/wayland_output.h"

#include <wayland-client.h>

#include <cmath>

#include "platform/log.h"
#include "platform/wayland/wayland_platform.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace gd::wayland {

namespace {

constexpr int kBaseDpi = 96;

bool TurnedUpright(int transform) {
  return (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
}

}  // namespace

// A 1920x1080 mode turned by 90 degrees (transform 1) is 1080 wide and 1920 high.
int PixelWidth(const OutputInfo& info) {
  return TurnedUpright(info.transform) ? info.mode_height : info.mode_width;
}

int PixelHeight(const OutputInfo& info) {
  return TurnedUpright(info.transform) ? info.mode_width : info.mode_height;
}

// A compositor scaling by a fraction rounds it up for wl_output.scale (1.5 is told as 2);
// a logical size that says otherwise is the output's pixels under another name (mutter
// gives a scale-2 monitor's pixel size as its logical size).
double ScaleOf(const OutputInfo& info) {
  const int whole = info.scale > 0 ? info.scale : 1;
  // Without both sizes there is nothing to compare, and a logical width of 0 must not be divided
  // by.
  if (info.logical_width <= 0 || PixelWidth(info) <= 0) return whole;
  const double fraction = static_cast<double>(PixelWidth(info)) / info.logical_width;
  constexpr double kSlack = 0.01;
  // The fraction counts only if rounding it up gives the whole scale, with a little slack for
  // rounded sizes. 2560 / 1707 is about 1.4997, between 1.01 and 2.01 for scale 2, and is taken;
  // 3840 / 3840 is 1, below 1.01, and scale 2 stays.
  return fraction > whole - 1 + kSlack && fraction < whole + kSlack ? fraction : whole;
}

// The rounding hides the error of a rounded logical size: 96 x 1.4997 is 143.97, given as 144.
int DpiOf(const OutputInfo& info) {
  return static_cast<int>(std::lround(kBaseDpi * ScaleOf(info)));
}

// Where the fraction is taken this comes back to the logical width; at a whole scale of 2, 3840
// pixels give 1920.
int SurfaceWidth(const OutputInfo& info) {
  return static_cast<int>(std::lround(PixelWidth(info) / ScaleOf(info)));
}

int SurfaceHeight(const OutputInfo& info) {
  return static_cast<int>(std::lround(PixelHeight(info) / ScaleOf(info)));
}

int CoveringScale(const OutputInfo& info, int width, int height) {
  if (width > 0 && height > 0) {
    const int scale = PixelWidth(info) / width;
    // The division truncates, so both products are checked: for an 800x600 output a 500 wide
    // surface gives 1, but 1 x 500 is not 800, and the output's own scale is used.
    if (scale >= 1 && scale * width == PixelWidth(info) && scale * height == PixelHeight(info))
      return scale;
  }
  return info.scale > 0 ? info.scale : 1;
}

// A 1280x720 surface at scale120 180 gets a 1920x1080 buffer at buffer scale 1, shown at 1280x720.
// At whole scale 2 without a fraction it gets 2560x1440 at buffer scale 2 and no viewport size.
SurfaceBuffer BufferOf(int width, int height, int scale120, int whole_scale) {
  if (scale120 > 0) {
    // The protocol's rounding: half away from zero.
    return {static_cast<int>(std::lround(width * scale120 / 120.0)),
            static_cast<int>(std::lround(height * scale120 / 120.0)), 1, width, height};
  }
  const int scale = whole_scale > 0 ? whole_scale : 1;
  return {width * scale, height * scale, scale, 0, 0};
}

// The position stays in layout units while the size is in the output's own pixels, so the two do
// not add up on a scaled output.
Monitor MonitorOf(const OutputInfo& info, std::uint32_t id, bool primary) {
  Monitor monitor;
  monitor.x = info.x;
  monitor.y = info.y;
  monitor.width = PixelWidth(info);
  monitor.height = PixelHeight(info);
  monitor.dpi = DpiOf(info);
  monitor.primary = primary;
  monitor.id = id;
  return monitor;
}

void TakeMode(OutputInfo& info, std::uint32_t flags, int width, int height) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  info.mode_width = width;
  info.mode_height = height;
}

//-----------------------------------------------------------------------------------------
// The protocol objects
//-----------------------------------------------------------------------------------------
const wl_output_listener WaylandOutput::kListener = {
    .geometry = HandleGeometry,
    .mode = HandleMode,
    .done = HandleDone,
    .scale = HandleScale,
    .name = HandleName,
    .description = HandleDescription,
};

const zxdg_output_v1_listener WaylandOutput::kLogicalListener = {
    .logical_position = HandleLogicalPosition,
    .logical_size = HandleLogicalSize,
    .done = HandleLogicalDone,
    .name = HandleLogicalName,
    .description = HandleLogicalDescription,
};

const zwlr_output_power_v1_listener WaylandOutput::kPowerListener = {
    .mode = HandlePowerMode,
    .failed = HandlePowerFailed,
};

// Takes over `output`. The object's address is the listeners' data, so it must stay where it is
// until it is destroyed.
WaylandOutput::WaylandOutput(WaylandPlatform& platform, wl_output* output, std::uint32_t name)
    : platform_(platform), output_(output), name_(name) {
  wl_output_add_listener(output_, &kListener, this);
}

WaylandOutput::~WaylandOutput() {
  // The objects made for the output go before the output itself.
  if (power_ != nullptr) zwlr_output_power_v1_destroy(power_);
  if (xdg_output_ != nullptr) zxdg_output_v1_destroy(xdg_output_);
  if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output_);
  else
    wl_output_destroy(output_);
}

void WaylandOutput::WatchLogical(zxdg_output_manager_v1* manager) {
  // Does nothing without a manager, and ready() then waits for no logical size.
  if (manager == nullptr || xdg_output_ != nullptr) return;
  xdg_output_ = zxdg_output_manager_v1_get_xdg_output(manager, output_);
  zxdg_output_v1_add_listener(xdg_output_, &kLogicalListener, this);
}

void WaylandOutput::LookAtPower(zwlr_output_power_manager_v1* manager) {
  // A control still waiting for its answer is left alone, so repeated calls do not pile up
  // requests.
  if (manager == nullptr || power_ != nullptr) return;
  power_ = zwlr_output_power_manager_v1_get_output_power(manager, output_);
  zwlr_output_power_v1_add_listener(power_, &kPowerListener, this);
}

void WaylandOutput::HandlePowerMode(void* data, zwlr_output_power_v1* power, uint32_t mode) {
  auto* self = static_cast<WaylandOutput*>(data);
  // The first answer is enough; letting the control go here also allows LookAtPower to ask again.
  zwlr_output_power_v1_destroy(power);
  self->power_ = nullptr;
  const bool down = mode == ZWLR_OUTPUT_POWER_V1_MODE_OFF;
  // The question is asked over and over, so only a change is logged.
  if (down == self->powered_down_) return;
  self->powered_down_ = down;
  log::Line("screen: output " + self->connector_ +
            (down ? " powered down, nothing drawn" : " on again"));
}

// Not known (another client holds the control a moment): as it was.
void WaylandOutput::HandlePowerFailed(void* data, zwlr_output_power_v1* power) {
  auto* self = static_cast<WaylandOutput*>(data);
  zwlr_output_power_v1_destroy(power);
  self->power_ = nullptr;
}

void WaylandOutput::HandleGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t,
                                   int32_t, const char*, const char*, int32_t transform) {
  auto* self = static_cast<WaylandOutput*>(data);
  // Once xdg-output has given a position, a later geometry event must not overwrite it.
  if (!self->logical_position_) {
    self->info_.x = x;
    self->info_.y = y;
  }
  self->info_.transform = transform;
}

void WaylandOutput::HandleMode(void* data, wl_output*, uint32_t flags, int32_t width,
                               int32_t height, int32_t) {
  TakeMode(static_cast<WaylandOutput*>(data)->info_, flags, width, height);
}

void WaylandOutput::HandleScale(void* data, wl_output*, int32_t factor) {
  static_cast<WaylandOutput*>(data)->info_.scale = factor > 0 ? factor : 1;
}

void WaylandOutput::HandleName(void* data, wl_output*, const char* name) {
  static_cast<WaylandOutput*>(data)->connector_ = name != nullptr ? name : "";
}

void WaylandOutput::HandleDone(void* data, wl_output*) {
  auto* self = static_cast<WaylandOutput*>(data);
  // Stays set from the first done on; HandleLogicalDone relies on it to know that wl_output's own
  // properties have come.
  self->done_ = true;
  self->platform_.OutputChanged(*self);
}

void WaylandOutput::HandleLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->logical_position_ = true;
  self->info_.x = x;
  self->info_.y = y;
}

void WaylandOutput::HandleLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->info_.logical_width = width;
  self->info_.logical_height = height;
}

// Version 3 of xdg-output ends its changes with wl_output.done instead.
void WaylandOutput::HandleLogicalDone(void* data, zxdg_output_v1*) {
  auto* self = static_cast<WaylandOutput*>(data);
  if (self->done_) self->platform_.OutputChanged(*self);
}

void WaylandOutput::HandleLogicalName(void* data, zxdg_output_v1*, const char* name) {
  auto* self = static_cast<WaylandOutput*>(data);
  // Only fills the gap where wl_output has sent no name of its own.
  if (self->connector_.empty() && name != nullptr) self->connector_ = name;
}

}  // namespace gd::wayland
