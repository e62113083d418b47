/*
 * Computes a symmetric view volume whose larger side measures 1 on the near plane.
 */
#include "scene/projection.h"

#include <algorithm>

namespace gd {

Frustum FocalLengthFrustum(int width, int height, double focal, double depth) {
  constexpr double kDotsPerInch = 96;
  constexpr double kMillimetresPerInch = 25.4;
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double larger = std::max(w, h);
  Frustum f;
  // 800 x 600 at focal 50 gives znear about 0.472, right 0.5 and top 0.375.
  f.znear = focal * 2 * kDotsPerInch / (kMillimetresPerInch * larger);
  f.right = w / (2 * larger);
  f.left = -f.right;
  f.top = h / (2 * larger);
  f.bottom = -f.top;
  f.zfar = f.znear + depth;
  return f;
}

}  // namespace gd
