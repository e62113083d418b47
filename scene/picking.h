// Picking: which object the view shows at a pixel. Rays through the centres of the 3 x 3
// pixels around the point meet the drawn objects in world space (spheres exactly, tori
// and extruded text through the triangles they are drawn with); the nearest hit, by depth
// from the camera, wins. One code path on every system, and testable without OpenGL.
//
// Not here: pipes, sprites, overlays and particles are never picked.
#pragma once

#include "scene/viewer.h"

namespace gd {

// The nearest object drawn within one pixel of (x, y), in view pixels from the top-left
// corner; nothing over the background.
const TGLBaseSceneObject* PickObject(const TGLSceneViewer& viewer, int x, int y);

}  // namespace gd
