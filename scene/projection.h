// The camera's perspective from its focal length: the view volume as glFrustum takes it.
// A pure function, so the figures can be checked without OpenGL.
#pragma once

namespace gd {

struct Frustum {
  double left = 0, right = 0, bottom = 0, top = 0, znear = 0, zfar = 0;
};

// For a view of `width` x `height` pixels, M the larger of the two: the near plane lies at
// focal * 2 * 96 / (25.4 * M) (96 dots per inch), the view's half-width there is
// width / (2 M) and its half-height height / (2 M); the far plane lies `depth` beyond the
// near one. A larger focal length thus narrows the view. Sizes below 1 count as 1.
Frustum FocalLengthFrustum(int width, int height, double focal, double depth);

}  // namespace gd
