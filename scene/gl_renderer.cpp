/*
 * Draws a viewer's scene tree with fixed-function OpenGL. Render saves GL's state, sets up
 * projection and lights, walks the tree from the camera's root and puts the state back. Opaque
 * spheres and pipes are queued on the way; FlushSolids sorts them and draws them in one run,
 * leaving out triangles that face away or lie behind nearer balls. Other visible kinds flush that
 * queue before they are drawn, which keeps their place in the order. The draw methods read the
 * view, frustum and scissor stored at the start of the frame. Unit solids, textures and lists are
 * made on first use and cached.
 */
#include "scene/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "scene/gl.h"
#include "scene/space_text.h"
#include "scene/torus.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F  // OpenGL 1.2; Windows' headers stop at 1.1
#endif

namespace gd {
namespace {

// GL promises at least eight lights, so the ids from GL_LIGHT0 to GL_LIGHT0 + 7 exist everywhere.
constexpr int kMaxLights = 8;
// A power of two, since GL before 2.0 may take no other size.
constexpr int kGlowSize = 32;
// The attribute groups that materials, HUD text and particles change. Matrices and the matrix mode
// are not among them, so whoever changes those must put them back by hand.
constexpr GLbitfield kDrawStateBits = GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT |
                                      GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                      GL_CURRENT_BIT;

// Smallest power of two not below n: 5 gives 8, 8 stays 8, and 0 gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// The power of two nearest to n, at most `limit`.
int NearestPowerOfTwo(int n, int limit) {
  // For 5 the neighbours are 8 and 4, and 4 is nearer. For 6 the distances tie and the larger
  // wins. An exact power has up equal to n and stays as it is.
  const int up = NextPowerOfTwo(n);
  const int down = std::max(1, up / 2);
  return std::min(n - down < up - n ? down : up, limit);
}

GLenum ToGL(TPolygonMode mode) {
  switch (mode) {
    case TPolygonMode::pmLines: return GL_LINE;
    case TPolygonMode::pmPoints: return GL_POINT;
    case TPolygonMode::pmFill: break;
  }
  return GL_FILL;
}

void SetColor(const Color4& c, float alpha) {
  glColor4f(c.r, c.g, c.b, alpha);
}

void FlipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Swaps rows from both ends inwards. With five rows, 0 trades with 4 and 1 with 3, and the
  // middle row stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rgba.begin() + top * row, rgba.begin() + (top + 1) * row,
                     rgba.begin() + bottom * row);
}

// Places the unit cylinder between a and b with the given radius.
Mat4 SegmentMatrix(const Vec3& a, const Vec3& b, float radius) {
  // Kept at full length for column 2, so that z = 0 of the unit cylinder lands on a and z = 1 on
  // b. The two points must differ, or there is no direction to normalize; DrawPipe skips such
  // pairs.
  const Vec3 axis = b - a;
  const Vec3 z = Normalize(axis);
  // The helper axis must not run along z, where the cross product would vanish. X serves unless z
  // itself leans strongly towards X; then Y does.
  const Vec3 other = std::abs(z.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 x = Normalize(Cross(other, z));
  // Crossing in this order keeps the axes right-handed, so the segment does not mirror the
  // cylinder and its front faces stay counter-clockwise.
  const Vec3 y = Cross(z, x);
  Mat4 m;
  m.SetColumn(0, x * radius, 0);
  m.SetColumn(1, y * radius, 0);
  m.SetColumn(2, axis, 0);
  m.SetColumn(3, a, 1);
  return m;
}

}  // namespace

GLRenderer::GLRenderer() {
  quads_.reserve(1024);  // the help text has a few hundred glyphs
  solids_.reserve(256);  // a built-in molecule has at most 50 atoms and 54 bonds
  occluders_.reserve(256);
  occluder_owners_.reserve(256);
  // DropHidden stops collecting at kMaxOccluders, so this list never has to grow.
  candidates_.reserve(kMaxOccluders);
}

// The texture and list names held here are not deleted on destruction. ReleaseResources does that,
// while the context is still current.
GLRenderer::~GLRenderer() = default;

//-----------------------------------------------------------------------------------------
// Frame
//-----------------------------------------------------------------------------------------
void GLRenderer::Render(TGLSceneViewer& viewer) {
  // Only Render resets these, so triangles that WarmUp draws add to the counts until the next
  // frame.
  triangles_drawn_ = triangles_left_out_ = 0;
  PushFrameState(viewer);
  const Color4& bg = viewer.BackgroundColor;
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  // glClear obeys the depth mask: left off by the caller, it would keep the old depths in the
  // buffer.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a camera the view is just cleared to its background.
  if (const TGLCamera* camera = viewer.Camera) {
    const TGLBaseSceneObject& root = SetUpScene(viewer, *camera);
    for (int i = 0; i < root.Count(); ++i) DrawSubtree(*root.Children(i), view_);
    // Solids queued since the last flush are still waiting when the walk ends.
    FlushSolids();
  }
  PopFrameState();
  viewer.FrameRendered();
}

// Draws the given objects once without touching a pixel, so that the solids, textures and lists
// they need are made ahead of their first visible frame. Each object is placed by its own local
// matrix alone. Parents, children and the Visible flag play no part.
void GLRenderer::WarmUp(TGLSceneViewer& viewer,
                        std::span<const TGLBaseSceneObject* const> objects) {
  if (viewer.Camera == nullptr) return;
  PushFrameState(viewer);
  // Must follow PushFrameState, which sets the view's rectangle. SetScissor empties the base
  // rectangle as well, so what ScissorTube cuts out of it stays empty.
  SetScissor({0, 0, 0, 0});  // every pixel is left as it was
  SetUpScene(viewer, *viewer.Camera);
  for (const TGLBaseSceneObject* object : objects) {
    const Mat4 model_view = view_ * object->LocalMatrix();
    if (!QueueSolid(*object, model_view)) DrawObject(*object, model_view);
  }
  FlushSolids();
  PopFrameState();
}

// GL's attribute stack does not hold matrices, so the three matrix stacks are pushed one by one.
// PopFrameState has to undo exactly these pushes.
void GLRenderer::PushFrameState(TGLSceneViewer& viewer) {
  viewer_ = &viewer;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  // Texture coordinates are to be used as given, whatever matrix the caller had loaded.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glViewport(viewer.ViewportX, viewer.ViewportY, viewer.Width(), viewer.Height());
  // x1 and y1 lie one past the last pixel, so width is x1 - x0.
  SetScissor({viewer.ViewportX, viewer.ViewportY, viewer.ViewportX + viewer.Width(),
              viewer.ViewportY + viewer.Height()});
  glEnable(GL_SCISSOR_TEST);  // the clear stays inside the view
}

void GLRenderer::PopFrameState() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // Last, because it also restores the matrix mode the caller had.
  glPopAttrib();
}

const TGLBaseSceneObject& GLRenderer::SetUpScene(const TGLSceneViewer& viewer,
                                                 const TGLCamera& camera) {
  // Comes before the lights: it leaves the view matrix loaded, and GL transforms a light's
  // position by the matrix in force at the call.
  SetUpProjection(viewer, camera);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);  // scaled spheres and pipes
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, viewer.AmbientColor.data());
  const TGLBaseSceneObject& root = RootOf(camera);
  SetUpLights(root);
  // GL's state was just set without the cached copy knowing, so the next solid must send its whole
  // material.
  solid_state_.valid = false;
  return root;
}

void GLRenderer::SetUpProjection(const TGLSceneViewer& viewer, const TGLCamera& camera) {
  frustum_ =
      FocalLengthFrustum(viewer.Width(), viewer.Height(), camera.FocalLength(), camera.DepthOfView);
  // Pixels covered by one unit at depth 1. With a view 800 wide, znear 1 and a near plane from
  // -0.5 to 0.5, x is 800, and a unit at depth 10 covers 80 pixels.
  focal_pixels_ = {
      static_cast<float>(viewer.Width() * frustum_.znear / (frustum_.right - frustum_.left)),
      static_cast<float>(viewer.Height() * frustum_.znear / (frustum_.top - frustum_.bottom)), 0};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(frustum_.left, frustum_.right, frustum_.bottom, frustum_.top, frustum_.znear,
            frustum_.zfar);
  // The modelview mode stays selected from here on; the draw methods load their matrices without
  // choosing a mode.
  glMatrixMode(GL_MODELVIEW);
  view_ = camera.ViewMatrix();
  glLoadMatrixf(view_.m);
}

void GLRenderer::SetUpLights(const TGLBaseSceneObject& root) {
  light_count_ = 0;
  CollectLights(root, Mat4::Identity());
  // Goes through the unused slots too, to switch off lights that were enabled before this frame.
  for (int i = 0; i < kMaxLights; ++i) {
    const GLenum id = GL_LIGHT0 + i;
    if (i >= light_count_) {
      glDisable(id);
      continue;
    }
    const TGLLightSource& light = *lights_[i];
    const Vec3& p = light_positions_[i];
    // w = 1 makes it a light at a place rather than a direction, which attenuation and the spot
    // cone need.
    const float position[4] = {p.x, p.y, p.z, 1};
    glLightfv(id, GL_POSITION, position);  // the view matrix is loaded: world coordinates
    glLightfv(id, GL_DIFFUSE, light.Diffuse.data());
    glLightfv(id, GL_AMBIENT, light.Ambient.data());
    glLightfv(id, GL_SPECULAR, light.Specular.data());
    glLightf(id, GL_SPOT_CUTOFF, light.SpotCutOff);
    glLightf(id, GL_CONSTANT_ATTENUATION, light.ConstAttenuation);
    glLightf(id, GL_LINEAR_ATTENUATION, light.LinearAttenuation);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.QuadraticAttenuation);
    // 180 is GL's value for a light that shines all round, which has no use for a direction.
    if (light.SpotCutOff < 180) {
      const Vec3 d = light.Direction();
      const float direction[3] = {d.x, d.y, d.z};
      glLightfv(id, GL_SPOT_DIRECTION, direction);
    }
    glEnable(id);
  }
}

// Walks depth first, so the first kMaxLights shining lights in tree order are taken and later ones
// ignored. Visible is not consulted here: a light under a hidden object still shines.
void GLRenderer::CollectLights(const TGLBaseSceneObject& object, const Mat4& parent_world) {
  const Mat4 world = parent_world * object.LocalMatrix();
  if (const auto* light = As<TGLLightSource>(&object);
      light && light->Shining && light_count_ < kMaxLights) {
    lights_[light_count_] = light;
    // Column 3 is where the matrix puts the origin, hence the light's place in the world.
    light_positions_[light_count_] = world.Column(3);
    ++light_count_;
  }
  for (int i = 0; i < object.Count(); ++i) CollectLights(*object.Children(i), world);
}

void GLRenderer::DrawSubtree(const TGLBaseSceneObject& object, const Mat4& parent_model_view) {
  // Hides the whole subtree, since the children are reached only through here.
  if (!object.Visible) return;
  const Mat4 model_view = parent_model_view * object.LocalMatrix();
  if (const TGLMaterial* material = ModelBatch::BatchMaterial(object)) {
    // Must come before BeginMaterial. Solids drawn inside its push would update solid_state_, and
    // EndMaterial would then take back the GL state that solid_state_ describes.
    FlushSolids();
    BeginMaterial(material->Effective());
    glLoadMatrixf(model_view.m);
    batch_.Draw(object, model_view, focal_pixels_.x);
    EndMaterial();
    // The walk does not descend further below an object that the batch draws.
    return;
  }
  // A queued object is not drawn yet, but its children are visited either way.
  if (!QueueSolid(object, model_view)) DrawObject(object, model_view);
  for (int i = 0; i < object.Count(); ++i) DrawSubtree(*object.Children(i), model_view);
}

// Opaque spheres and pipes join the current run; anything else drawn ends it first.
bool GLRenderer::QueueSolid(const TGLBaseSceneObject& object, const Mat4& model_view) {
  const auto* solid = object.Kind() == SceneKind::kSphere || object.Kind() == SceneKind::kPipe
                          ? static_cast<const TGLCustomSceneObject*>(&object)
                          : nullptr;
  if (solid == nullptr || solid->Material.Effective().BlendingMode != TBlendingMode::bmOpaque) {
    // These three kinds draw nothing, so they need not cut the run short. For the rest, the
    // waiting solids must be in the picture first, so that a blended object finds them behind it.
    const SceneKind kind = object.Kind();
    if (kind != SceneKind::kDummyCube && kind != SceneKind::kLightSource &&
        kind != SceneKind::kCamera)
      FlushSolids();
    return false;
  }
  SolidDraw draw{solid, model_view, 0, object.Kind() == SceneKind::kPipe};
  if (const auto* sphere = As<TGLSphere>(&object)) {
    // Counts as handled: there is nothing to draw, and the run goes on.
    if (sphere->Radius <= 0) return true;
    // Distance from the eye plane to the ball's nearest point. The eye looks along -z, so a centre
    // at z = -10 with radius 2 and scale 1.5 gives 10 - 3 = 7.
    draw.near_depth = -model_view.m[14] - sphere->Radius * Length(model_view.Column(0));
  }
  solids_.push_back(draw);
  return true;
}

void GLRenderer::FlushSolids() {
  if (solids_.empty()) return;
  // Spheres come before pipes, nearest first, so the depth test can reject much of what lies
  // behind. Where the kinds differ, a goes first exactly when b is the pipe. Pipes all carry depth
  // 0, so their order among themselves is open.
  std::sort(solids_.begin(), solids_.end(), [](const SolidDraw& a, const SolidDraw& b) {
    if (a.pipe != b.pipe) return b.pipe;
    return a.near_depth < b.near_depth;
  });
  // After the sort, so that the occluders are listed nearest first; DropHidden takes the first
  // ones that fit.
  GatherOccluders();
  // Saves the caller's array pointers and enables, which DrawSolid replaces.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  for (const SolidDraw& d : solids_) {
    glLoadMatrixf(d.model_view.m);
    if (d.pipe) {
      DrawPipe(static_cast<const TGLPipe&>(*d.object), d.model_view);
    } else {
      DrawSphere(static_cast<const TGLSphere&>(*d.object), d.model_view);
    }
  }
  glPopClientAttrib();
  // The last pipe may have left a narrower scissor, which would cut off whatever is drawn next.
  ApplyScissor(base_scissor_);
  // The pop brought the earlier array pointers back, so the next solid has to set its own again.
  bound_solid_ = nullptr;
  occluders_.clear();
  occluder_owners_.clear();
  // Clearing keeps the capacity for the next run. These lists point at scene objects and so must
  // not outlive the flush.
  solids_.clear();
}

// Draws one object at once, without its children. QueueSolid has already flushed the run for the
// kinds that leave a mark.
void GLRenderer::DrawObject(const TGLBaseSceneObject& object, const Mat4& model_view) {
  glLoadMatrixf(model_view.m);
  switch (object.Kind()) {
    case SceneKind::kSphere:
    case SceneKind::kPipe:
      glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
      if (object.Kind() == SceneKind::kSphere) {
        DrawSphere(static_cast<const TGLSphere&>(object), model_view);
      } else {
        DrawPipe(static_cast<const TGLPipe&>(object), model_view);
      }
      glPopClientAttrib();
      // As in FlushSolids, the pop has undone the array pointers.
      bound_solid_ = nullptr;
      break;
    case SceneKind::kSprite: DrawSprite(static_cast<const TGLSprite&>(object), model_view); break;
    case SceneKind::kHUDText: DrawHUDText(static_cast<const TGLHUDText&>(object)); break;
    case SceneKind::kParticleFXRenderer:
      DrawParticles(static_cast<const TGLParticleFXRenderer&>(object));
      break;
    case SceneKind::kTorus: {
      const auto& torus = static_cast<const TGLTorus&>(object);
      DrawMesh(torus, &torus.Mesh());
      break;
    }
    case SceneKind::kSpaceText: {
      const auto& text = static_cast<const TGLSpaceText&>(object);
      // Mesh() returns a pointer here, and DrawMesh draws nothing for null.
      DrawMesh(text, text.Mesh());
      break;
    }
    case SceneKind::kDummyCube:
    case SceneKind::kLightSource:
    case SceneKind::kCamera: break;
  }
}

//-----------------------------------------------------------------------------------------
// Kinds
//-----------------------------------------------------------------------------------------
// Spheres and pipes come here opaque, from FlushSolids: their state carries over.
void GLRenderer::DrawSphere(const TGLSphere& sphere, const Mat4& model_view) {
  if (sphere.Radius <= 0) return;
  ApplySolidMaterial(sphere.Material.Effective());
  const float r = sphere.Radius;
  // The loaded matrix and the one passed below must stay equal: GL draws with the first, while
  // DrawSolid picks the visible triangles with the second.
  glScalef(r, r, r);
  // At least two stacks, which also keeps spheres apart from cylinders: Solid takes 0 stacks to
  // mean a cylinder.
  DrawSolid(Solid(Divisions(sphere.Slices, 3), Divisions(sphere.Stacks, 2)),
            model_view * Mat4::Scaling({r, r, r}), &sphere);
}

void GLRenderer::DrawPipe(const TGLPipe& pipe, const Mat4& model_view) {
  if (pipe.Radius <= 0 || pipe.Nodes.size() < 2) return;
  ApplySolidMaterial(pipe.Material.Effective());
  // Fetched once for all segments. Nothing in the loop adds a unit solid, so the reference stays
  // good.
  SolidEntry& solid = Solid(Divisions(pipe.Slices, 3), 0);
  for (std::size_t i = 0; i + 1 < pipe.Nodes.size(); ++i) {
    const Vec3& a = pipe.Nodes[i];
    const Vec3& b = pipe.Nodes[i + 1];
    // A repeated node has no direction for SegmentMatrix to work with.
    if (a == b) continue;
    // The test runs in eye coordinates, so the radius is scaled too, by the largest axis so that
    // an uneven scale does not make the tube too thin.
    if (!ScissorTube(model_view.TransformPoint(a), model_view.TransformPoint(b),
                     pipe.Radius * MaxScale(model_view))) {
      // A tube that is wholly hidden counts with all its triangles, as DrawSolid never sees it.
      triangles_left_out_ += solid.solid->TriangleCount();
      continue;
    }
    const Mat4 segment = SegmentMatrix(a, b, pipe.Radius);
    glPushMatrix();
    glMultMatrixf(segment.m);
    DrawSolid(solid, model_view * segment, &pipe);
    glPopMatrix();
  }
}

// A bond's tube shows only where the atoms at its ends do not hold it: the scissor keeps
// the rasterizer to the pixels of that part, which are the only ones it could change.
// False when the atoms hold the whole tube.
bool GLRenderer::ScissorTube(const Vec3& a, const Vec3& b, float radius) {
  if (occluders_.empty() || solid_state_.front.PolygonMode != TPolygonMode::pmFill) return true;
  const SegmentSpan span = UnhiddenSpan(a, b, radius, occluders_);
  if (span.begin >= span.end) return false;
  // The span is in fractions of the way from a to b and is cut to the tube itself. On a tube of
  // length 4, a span of 0.25 to 0.75 leaves the piece from 1 to 3.
  const Vec3 from = a + (b - a) * std::max(span.begin, 0.0f);
  const Vec3 to = a + (b - a) * std::min(span.end, 1.0f);
  const std::optional<PixelRect> pixels =
      TubePixels(from, to, radius, frustum_, viewer_->Width(), viewer_->Height());
  // Without a pixel rectangle from TubePixels the whole base rectangle stays in force.
  PixelRect rect = base_scissor_;
  if (pixels) {
    // TubePixels knows only the view's size, while the scissor counts from the window's corner.
    // With the view at x = 100, pixels 20 to 60 become 120 to 160.
    const int x = viewer_->ViewportX, y = viewer_->ViewportY;
    rect = {std::max(rect.x0, pixels->x0 + x), std::max(rect.y0, pixels->y0 + y),
            std::min(rect.x1, pixels->x1 + x), std::min(rect.y1, pixels->y1 + y)};
    // Rectangles that do not overlap would give a negative size, which GL refuses while keeping
    // the old scissor. This makes them empty instead.
    rect.x1 = std::max(rect.x1, rect.x0);
    rect.y1 = std::max(rect.y1, rect.y0);
  }
  ApplyScissor(rect);
  return true;
}

// Sets the rectangle that narrower ones are cut from and return to. It calls GL without comparing,
// since scissor_ may not match GL at the start of a frame.
void GLRenderer::SetScissor(const PixelRect& rect) {
  base_scissor_ = scissor_ = rect;
  glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
}

// Changes the scissor for a while and leaves base_scissor_ alone. An unchanged rectangle costs no
// GL call.
void GLRenderer::ApplyScissor(const PixelRect& rect) {
  if (rect.x0 == scissor_.x0 && rect.y0 == scissor_.y0 && rect.x1 == scissor_.x1 &&
      rect.y1 == scissor_.y1)
    return;
  glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  scissor_ = rect;
}

float GLRenderer::MaxScale(const Mat4& m) {
  // Columns of length 1, 2 and 3 give 3.
  return std::max({Length(m.Column(0)), Length(m.Column(1)), Length(m.Column(2))});
}

// Draws the triangles of a unit solid that can face the eye; `model_view` places it as the
// GL matrix now loaded does. Outlines and points are drawn from its quad strips.
void GLRenderer::DrawSolid(SolidEntry& entry, const Mat4& model_view, const void* owner) {
  // Triangles would show the diagonal of each quad in an outline; quad strips do not.
  if (solid_state_.front.PolygonMode != TPolygonMode::pmFill ||
      solid_triangles_ == SolidTriangles::kQuadStrips) {
    glCallList(StripList(entry));
    return;
  }
  const UnitSolid& solid = *entry.solid;
  // Successive solids of one shape share the array setup. GL keeps only the addresses and reads
  // the vertices at the draw call, so they must stay in place while bound.
  if (bound_solid_ != &solid) {
    const UnitSolidVertex* v = solid.vertices.data();
    constexpr GLsizei stride = sizeof(UnitSolidVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, v->position);
    glNormalPointer(GL_FLOAT, stride, v->normal);
    glTexCoordPointer(2, GL_FLOAT, stride, v->texcoord);
    bound_solid_ = &solid;
  }
  const Vec3 c0 = model_view.Column(0), c1 = model_view.Column(1), c2 = model_view.Column(2);
  // Zero means a flattened solid and a matrix without an inverse, negative a mirrored one, whose
  // triangles turn the other way round.
  const float det = Dot(Cross(c0, c1), c2);
  std::size_t count = solid.indices.size();
  const std::uint16_t* indices = solid.indices.data();
  if (det != 0 && std::isfinite(det) && solid_triangles_ == SolidTriangles::kSeen) {
    // The eye sits at the origin of eye space, so the inverse's last column is its place in the
    // unit solid's own space.
    const Vec3 eye = model_view.AffineInverse().Column(3);
    // Writes the indices it keeps to front_indices_, and DropHidden shortens that same list. The
    // solid's shared indices stay untouched for the next object.
    count = FrontTriangles(solid, eye, det < 0, front_indices_, SnapMargin(solid, model_view));
    count = DropHidden(solid, model_view, owner, count);
    indices = front_indices_.data();
  }
  // Three indices make a triangle: of 960 with 600 kept, 200 count as drawn and 120 as left out.
  triangles_drawn_ += count / 3;
  triangles_left_out_ += (solid.indices.size() - count) / 3;
  if (count > 0)
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
}

float GLRenderer::SnapMargin(const UnitSolid& solid, const Mat4& model_view) {
  // Radius of the bounding ball in eye space, so the solid's depths lie between depth - reach and
  // depth + reach.
  const float reach = solid.bound_radius * MaxScale(model_view);
  const float depth = -model_view.TransformPoint(solid.bound_centre).z;
  // A solid the near plane cuts is clipped, and a clipped triangle can be any small.
  if (!(depth - reach > frustum_.znear)) return std::numeric_limits<float>::infinity();
  // Asked of GL once; a negative value means not asked yet.
  if (subpixel_bits_ < 0) glGetIntegerv(GL_SUBPIXEL_BITS, &subpixel_bits_);
  // The gd:: is needed: inside the class the plain name finds this method, not the free function.
  return gd::SnapMargin(solid, model_view, depth - reach, depth + reach, focal_pixels_.x,
                        focal_pixels_.y, subpixel_bits_);
}

void GLRenderer::GatherOccluders() {
  // With no occluders listed, ScissorTube and DropHidden leave their input whole, which is what
  // the other modes want.
  if (solid_triangles_ != SolidTriangles::kSeen) return;
  // A ball that the near or far plane cuts would not be drawn whole.
  const auto near = static_cast<float>(frustum_.znear), far = static_cast<float>(frustum_.zfar);
  for (const SolidDraw& d : solids_) {
    if (d.pipe) continue;
    const auto& sphere = static_cast<const TGLSphere&>(*d.object);
    // A ball drawn as lines or points can be seen through.
    if (sphere.Material.Effective().FrontProperties.PolygonMode != TPolygonMode::pmFill) continue;
    const Mat4& m = d.model_view;
    const float scale = Length(m.Column(0));
    // Only a true ball can be described by one radius. At scale 2 the other axes may differ by
    // 0.0002 at most.
    if (std::fabs(Length(m.Column(1)) - scale) > 1e-4f * scale ||
        std::fabs(Length(m.Column(2)) - scale) > 1e-4f * scale)
      continue;
    const float radius = sphere.Radius * scale;
    const Vec3 centre = m.Column(3);
    // Keeps one percent away from both planes: with near at 1, the ball's closest point must lie
    // at 1.01 or beyond. The negated test also drops a radius that is not a number.
    if (!(radius > 0) || -centre.z - radius < near * 1.01f || -centre.z + radius > far * 0.99f)
      continue;
    // The same divisions DrawSphere asks for, so inner_radius belongs to the mesh that will really
    // be drawn.
    const UnitSolid& solid =
        *Solid(Divisions(sphere.Slices, 3), Divisions(sphere.Stacks, 2)).solid;
    // A margin far above the depth buffer's steps, so that what it hides lies clearly behind,
    // and a pixel, far above GL's rounding of window positions, so that it lies well inside.
    const float pixel = (-centre.z + radius) / std::min(focal_pixels_.x, focal_pixels_.y);
    // With radius 2, inner_radius 0.97 and a pixel of 0.05, this is 2 * 0.95 - 0.05 = 1.85. A
    // small or distant ball can end at zero or below and then hides nothing.
    const float inside = radius * (solid.inner_radius - 0.02f) - pixel;
    if (inside <= 0) continue;
    occluders_.push_back({centre, inside});
    // Kept in step with occluders_: the same index names the ball and the sphere it came from.
    occluder_owners_.push_back(&sphere);
  }
}

// Removes from front_indices_ the triangles that lie behind other balls and returns how many
// indices remain. Only balls that may cover this solid's bounding ball are passed on, and a sphere
// is not tested against itself.
std::size_t GLRenderer::DropHidden(const UnitSolid& solid, const Mat4& model_view,
                                   const void* owner, std::size_t count) {
  if (occluders_.empty()) return count;
  const Vec3 centre = model_view.TransformPoint(solid.bound_centre);
  const float radius = solid.bound_radius * MaxScale(model_view);
  candidates_.clear();
  // Stops at kMaxOccluders; as the list runs nearest first, the farther balls are the ones passed
  // over.
  for (std::size_t i = 0; i < occluders_.size() && candidates_.size() < kMaxOccluders; ++i)
    if (occluder_owners_[i] != owner && MayHide(occluders_[i], centre, radius))
      candidates_.push_back(occluders_[i]);
  if (candidates_.empty()) return count;
  return DropHiddenTriangles(solid.points, model_view, front_indices_, count, candidates_,
                             hidden_masks_, hidden_eyes_);
}

int GLRenderer::Divisions(int wanted, int least) {
  // Brings counts from the scene into range: a sphere with 1 slice gets 3.
  return std::clamp(wanted, least, kMaxUnitSolidDivisions);
}

void GLRenderer::DrawSprite(const TGLSprite& sprite, const Mat4& model_view) {
  // Scale as it shows on screen: the eye x and y rows of the object's matrix.
  const float half_w = sprite.Width * 0.5f * Length(model_view.Row(0));
  const float half_h = sprite.Height * 0.5f * Length(model_view.Row(1));
  // Such a sprite has no area, so no material is set up for it.
  if (half_w <= 0 || half_h <= 0) return;
  const Vec3 c = model_view.TransformPoint({0, 0, 0});
  // Mirroring swaps the two edges: u then runs from 1 to 0 instead of 0 to 1.
  const float u0 = sprite.MirrorU ? 1.0f : 0.0f, u1 = 1 - u0;
  const float v0 = sprite.MirrorV ? 1.0f : 0.0f, v1 = 1 - v0;

  BeginMaterial(sprite.Material.Effective());
  glDisable(GL_CULL_FACE);
  // Set after BeginMaterial's push, so EndMaterial restores the mask, as it does the culling and
  // blending.
  if (sprite.NoZWrite) glDepthMask(GL_FALSE);
  if (sprite.AlphaChannel < 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Color4& d = sprite.Material.Effective().FrontProperties.Diffuse;
    // With lighting on, GL takes the alpha of a lit vertex from the diffuse colour, so the
    // sprite's opacity has to go in there.
    const float diffuse[4] = {d.r, d.g, d.b, std::max(sprite.AlphaChannel, 0.0f)};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  }
  // The corners are already in eye coordinates, which is what keeps the sprite facing the viewer
  // however the object is turned.
  glLoadIdentity();
  glNormal3f(0, 0, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex3f(c.x - half_w, c.y - half_h, c.z);
  glTexCoord2f(u1, v0);
  glVertex3f(c.x + half_w, c.y - half_h, c.z);
  glTexCoord2f(u1, v1);
  glVertex3f(c.x + half_w, c.y + half_h, c.z);
  glTexCoord2f(u0, v1);
  glVertex3f(c.x - half_w, c.y + half_h, c.z);
  glEnd();
  EndMaterial();
}

void GLRenderer::DrawHUDText(const TGLHUDText& text) {
  const TGLBitmapFont* font = text.BitmapFont;
  const float opacity = std::clamp(text.ModulateColor.a, 0.0f, 1.0f);
  // Blended at opacity 0, every glyph would leave the picture as it was.
  if (!font || !font->Glyphs() || text.Text.empty() || opacity == 0) return;
  // Laid out around the origin, then spread from the position by the pixel scale.
  LayoutText(*font, text.Text, 0, 0, text.Alignment, text.Layout, quads_);
  if (quads_.empty()) return;
  const TGLPicture& glyphs = *font->Glyphs();
  // Asks for the padded form, which keeps glyph texels unscaled when the size must be a power of
  // two.
  const TextureEntry tex = Texture(glyphs, true);

  glPushAttrib(kDrawStateBits);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex.texture);
  // Magnified glyphs keep their hard edges.
  const int k = std::max(text.PixelScale, 1);
  // Set on each draw, because one font texture can serve texts of different PixelScale.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, k > 1 ? GL_NEAREST : GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit per view pixel, with y growing downwards from the top left.
  glOrtho(0, viewer_->Width(), viewer_->Height(), 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  // Not pushed: whatever is drawn next loads its own modelview matrix.
  glLoadIdentity();
  SetColor(text.ModulateColor, opacity);

  // Texture rows run bottom-up: picture row y lies at t = (height - y) / padded height.
  const float s_scale = tex.s_max / glyphs.Width(), t_scale = tex.t_max / glyphs.Height();
  const auto h = static_cast<float>(glyphs.Height());
  const auto cw = static_cast<float>(font->CharWidth * k),
             ch = static_cast<float>(font->CharHeight * k);
  // Whole pixels, so that unmagnified texels fall on pixel centres instead of between them.
  const auto px = static_cast<float>(std::lround(text.Position.x)),
             py = static_cast<float>(std::lround(text.Position.y));
  glBegin(GL_QUADS);
  for (const TGlyphQuad& q : quads_) {
    const auto cx = static_cast<float>(font->CellLeft(q.glyph));
    const auto cy = static_cast<float>(font->CellTop(q.glyph));
    // The scale is one over the texture's width. For glyphs 100 wide padded to 128, a cell
    // starting at 32 has s = 0.25.
    const float s0 = cx * s_scale, s1 = (cx + font->CharWidth) * s_scale;
    // For glyphs 60 high padded to 64, a cell 12 high in the top row runs from t = 60 / 64 down to
    // 48 / 64.
    const float t0 = (h - cy) * t_scale, t1 = (h - cy - font->CharHeight) * t_scale;
    // Only the offset within the layout is magnified: position 10, offset 8 and scale 2 give 26.
    const float x0 = px + static_cast<float>(q.x * k), y0 = py + static_cast<float>(q.y * k);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y0 + ch);
    glTexCoord2f(s1, t1);
    glVertex2f(x0 + cw, y0 + ch);
    glTexCoord2f(s1, t0);
    glVertex2f(x0 + cw, y0);
  }
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // The attribute pop does not cover the matrix mode, and later drawing counts on modelview.
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void GLRenderer::DrawParticles(const TGLParticleFXRenderer& node) {
  glPushAttrib(kDrawStateBits);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (node.ZTest) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(node.ZWrite ? GL_TRUE : GL_FALSE);
  glEnable(GL_BLEND);
  // Light is added in proportion to alpha, so overlapping glows brighten each other and nothing
  // darkens.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, GlowTexture());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glLoadMatrixf(view_.m);  // particles live in world coordinates

  // The camera's screen axes in world coordinates.
  const Vec3 right = view_.Row(0), up = view_.Row(1);
  for (const TGLPointLightPFXManager* manager : node.Managers()) {
    const std::span<const TGLParticle> particles = manager->Particles();
    // Gives indices into particles, so the manager's own list keeps its order.
    const std::span<const int> order = sorter_.Sort(
        particles, view_, static_cast<float>(frustum_.znear), static_cast<float>(frustum_.zfar));
    // Corners lie ParticleSize from the centre.
    const float half = manager->ParticleSize * static_cast<float>(std::sqrt(0.5));
    // The two steps are at right angles: size 2 gives 1.414 each way, and the diagonal to a corner
    // is 2 again.
    const Vec3 r = right * half, u = up * half;
    glBegin(GL_QUADS);
    for (const int i : order) {
      const TGLParticle& p = particles[i];
      // The colour follows from the particle's age, not from anything stored in the particle.
      const Color4 colour = manager->ColorAt(manager->CurrentTime() - p.CreationTime);
      SetColor(colour, colour.a);
      const Vec3 corners[4] = {p.Position - r - u, p.Position + r - u, p.Position + r + u,
                               p.Position - r + u};
      const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k) {
        glTexCoord2f(st[k][0], st[k][1]);
        glVertex3f(corners[k].x, corners[k].y, corners[k].z);
      }
    }
    glEnd();
  }
  glPopAttrib();
}

//-----------------------------------------------------------------------------------------
// Materials and resources
//-----------------------------------------------------------------------------------------
void GLRenderer::BeginMaterial(const TGLMaterial& material) {
  // Must be matched by EndMaterial. What follows sets only what departs from the plain state of
  // SetUpScene, and the pop returns to it.
  glPushAttrib(kDrawStateBits);
  const TGLFaceProperties& front = material.FrontProperties;
  glMaterialfv(GL_FRONT, GL_EMISSION, front.Emission.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, front.Diffuse.data());
  glMaterialfv(GL_FRONT, GL_AMBIENT, front.Ambient.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, front.Specular.data());
  // GL accepts 0 to 128; outside that it reports an error and keeps the previous shininess.
  glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(front.Shininess, 0.0f, 128.0f));
  glPolygonMode(GL_FRONT, ToGL(front.PolygonMode));

  const TGLTexture& texture = material.Texture;
  if (texture.Enabled && texture.Image) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture(*texture.Image, false).texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
              texture.TextureMode == TGLTextureMode::tmDecal ? GL_DECAL : GL_MODULATE);
    if (texture.MappingMode == TGLTextureMappingMode::tmmSphere) {
      // GL then works out the coordinates from normals and view, in place of those given with the
      // vertices.
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    }
  }
  switch (material.BlendingMode) {
    case TBlendingMode::bmOpaque: break;
    case TBlendingMode::bmTransparency:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case TBlendingMode::bmAdditive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      // Depth is still tested but not written, so additive objects do not hide each other.
      // Transparent ones above do write it.
      glDepthMask(GL_FALSE);
      break;
  }
}

void GLRenderer::EndMaterial() {
  glPopAttrib();
}

// As BeginMaterial for an opaque material, without the push: sets only what differs from
// the solid drawn before it in this frame.
void GLRenderer::ApplySolidMaterial(const TGLMaterial& material) {
  // The record of what GL holds for solids. It stays true because other drawing wraps its material
  // changes in a push and pop.
  SolidState& s = solid_state_;
  const TGLFaceProperties& front = material.FrontProperties;
  const bool all = !s.valid;
  if (all || front.Emission != s.front.Emission)
    glMaterialfv(GL_FRONT, GL_EMISSION, front.Emission.data());
  if (all || front.Diffuse != s.front.Diffuse)
    glMaterialfv(GL_FRONT, GL_DIFFUSE, front.Diffuse.data());
  if (all || front.Ambient != s.front.Ambient)
    glMaterialfv(GL_FRONT, GL_AMBIENT, front.Ambient.data());
  if (all || front.Specular != s.front.Specular)
    glMaterialfv(GL_FRONT, GL_SPECULAR, front.Specular.data());
  if (all || front.Shininess != s.front.Shininess)
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(front.Shininess, 0.0f, 128.0f));
  if (all || front.PolygonMode != s.front.PolygonMode)
    glPolygonMode(GL_FRONT, ToGL(front.PolygonMode));

  const TGLTexture& texture = material.Texture;
  const bool textured = texture.Enabled && texture.Image;
  // 0 stands for no texture; GL never hands it out as a name.
  const unsigned name = textured ? Texture(*texture.Image, false).texture : 0;
  const bool decal = textured && texture.TextureMode == TGLTextureMode::tmDecal;
  const bool sphere_map = textured && texture.MappingMode == TGLTextureMappingMode::tmmSphere;
  if (all || name != s.texture) {
    if (name != 0) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
  }
  // The mode belongs to GL's texture unit, not to the texture. An untextured solid records decal
  // as false without telling GL, so after one the mode is sent again.
  if (textured && (all || s.texture == 0 || decal != s.decal))
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, decal ? GL_DECAL : GL_MODULATE);
  // Untextured solids have sphere_map false, so generation left on by an earlier solid is switched
  // off as well.
  if (all || sphere_map != s.sphere_map) {
    if (sphere_map) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    } else {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
    }
  }
  s.valid = true;
  s.front = front;
  s.texture = name;
  s.decal = decal;
  s.sphere_map = sphere_map;
}

// Finds or makes the unit solid for these divisions. Objects of any size share it, since their
// matrices carry radius and length.
GLRenderer::SolidEntry& GLRenderer::Solid(int slices, int stacks) {
  for (SolidEntry& e : unit_solids_)
    if (e.solid->slices == slices && e.solid->stacks == stacks) return e;
  unit_solids_.push_back({std::make_unique<UnitSolid>(stacks > 0 ? UnitSphere(slices, stacks)
                                                                 : UnitCylinder(slices))});
  // The scratch buffers below only ever grow, so they fit the largest solid made so far.
  SolidEntry& entry = unit_solids_.back();
  // Room for every triangle and vertex: no later frame allocates for them.
  front_indices_.resize(std::max(front_indices_.size(), entry.solid->indices.size()));
  hidden_masks_.resize(std::max(hidden_masks_.size(), entry.solid->vertices.size()));
  hidden_eyes_.resize(hidden_masks_.size());
  return entry;
}

unsigned GLRenderer::StripList(SolidEntry& entry) {
  // 0 means not compiled yet.
  if (entry.strip_list) return entry.strip_list;
  const UnitSolid& solid = *entry.solid;
  // Two vertices at each of slices + 1 places, the last closing the ring: 16 slices make 34
  // indices a strip.
  const std::size_t strip = 2 * static_cast<std::size_t>(solid.slices + 1);
  entry.strip_list = glGenLists(1);
  glNewList(entry.strip_list, GL_COMPILE);
  for (std::size_t first = 0; first < solid.strips.size(); first += strip) {
    glBegin(GL_QUAD_STRIP);
    for (std::size_t k = first; k < first + strip; ++k) {
      const UnitSolidVertex& v = solid.vertices[solid.strips[k]];
      // Normal and texture coordinates go first, because glVertex takes the values current at its
      // call.
      glNormal3fv(v.normal);
      glTexCoord2fv(v.texcoord);
      glVertex3fv(v.position);
    }
    glEnd();
  }
  glEndList();
  return entry.strip_list;
}

GLRenderer::TextureEntry GLRenderer::Texture(const TGLPicture& picture, bool padded) {
  for (const TextureEntry& e : textures_) {
    // One picture can be cached twice, padded for glyphs and unpadded for materials.
    if (e.serial == picture.Serial() && e.padded == padded) return e;
  }
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const int w = picture.Width(), h = picture.Height();
  std::vector<std::uint8_t> pixels = picture.TakePixels();
  FlipRows(pixels, w, h);  // GL's rows run bottom-up

  // Limits of 1 mean the picture fills the texture; only padding lowers them.
  TextureEntry entry{picture.Serial(), padded, 0, 1, 1};
  int tw = w, th = h;
  if (!NonPowerOfTwoTextures() || w > max_size || h > max_size) {
    std::vector<std::uint8_t> resized;
    if (padded) {
      tw = std::min(NextPowerOfTwo(w), static_cast<int>(max_size));
      th = std::min(NextPowerOfTwo(h), static_cast<int>(max_size));
      resized.assign(static_cast<std::size_t>(tw) * th * 4, 0);
      const std::size_t row = static_cast<std::size_t>(w) * 4;
      const std::size_t copy = static_cast<std::size_t>(std::min(w, tw)) * 4;
      for (int y = 0; y < std::min(h, th); ++y)
        std::memcpy(&resized[static_cast<std::size_t>(y) * tw * 4], &pixels[y * row], copy);
      // A picture of 100 by 60 in a texture of 128 by 64 gives 0.78125 and 0.9375. The rows were
      // flipped before, so the padding lies above and to the right of the picture.
      entry.s_max = static_cast<float>(w) / tw;
      entry.t_max = static_cast<float>(h) / th;
    } else {
      // Materials use coordinates across the whole texture, where padding would show, so the image
      // is scaled instead: a width of 300 becomes 256.
      tw = NearestPowerOfTwo(w, max_size);
      th = NearestPowerOfTwo(h, max_size);
      resized.resize(static_cast<std::size_t>(tw) * th * 4);
      gluScaleImage(GL_RGBA, w, h, GL_UNSIGNED_BYTE, pixels.data(), tw, th, GL_UNSIGNED_BYTE,
                    resized.data());
    }
    pixels.swap(resized);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Glyph cells are drawn texel for pixel at whole-pixel places, where every sample falls on
  // a texel's centre: linear filtering would weigh in nothing else, and nearest costs less.
  const GLint filter = padded ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Keeps linear filtering at an edge from mixing in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Back to GL's default. Pixel storage is client state, which the attribute pops do not restore.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  entry.texture = name;
  textures_.push_back(entry);
  return entry;
}

// OpenGL 2.0 and the ARB extension before it take textures of any size.
bool GLRenderer::NonPowerOfTwoTextures() {
  // Negative means not asked yet; after that it is 0 or 1.
  if (npot_ < 0) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The version string starts with the major number: "2.1" passes on its first character, while
    // "1.4" depends on the extension list.
    npot_ = (version != nullptr && version[0] >= '2' && version[0] <= '9') ||
            (extensions != nullptr &&
             std::strstr(extensions, "GL_ARB_texture_non_power_of_two") != nullptr);
  }
  return npot_ != 0;
}

unsigned GLRenderer::GlowTexture() {
  if (glow_texture_) return glow_texture_;
  // Brightness and opacity fall linearly from 1 at the centre to 0 at the inscribed circle.
  std::uint8_t pixels[kGlowSize * kGlowSize * 4];
  const double centre = kGlowSize / 2.0;
  for (int y = 0; y < kGlowSize; ++y) {
    for (int x = 0; x < kGlowSize; ++x) {
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre) / centre;
      // Next to the centre the distance is 0.044, giving 244. In a corner it is 1.37, and the
      // lower bound turns the negative brightness into 0.
      const auto v = static_cast<std::uint8_t>(std::lround(255 * std::max(0.0, 1 - d)));
      std::uint8_t* p = &pixels[(y * kGlowSize + x) * 4];
      // Colour and alpha both fall off, and blending multiplies them: halfway out, 0.5 times 0.5
      // leaves a quarter of the light.
      p[0] = p[1] = p[2] = p[3] = v;
    }
  }
  glGenTextures(1, &glow_texture_);
  glBindTexture(GL_TEXTURE_2D, glow_texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kGlowSize, kGlowSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels);
  return glow_texture_;
}

// Needs the context current, like the overlay's. Drawing may go on afterwards, since what was
// deleted is made again on its next use.
void GLRenderer::ReleaseResources() {
  ReleaseMeshLists();
  // The next context may answer differently.
  npot_ = -1;
  batch_.Release();
  // The solids themselves are plain memory and stay; only their display lists belong to the
  // context.
  for (SolidEntry& e : unit_solids_) {
    if (e.strip_list) glDeleteLists(e.strip_list, 1);
    e.strip_list = 0;
  }
  for (const TextureEntry& e : textures_) glDeleteTextures(1, &e.texture);
  textures_.clear();
  if (glow_texture_) glDeleteTextures(1, &glow_texture_);
  // Without the reset GlowTexture would go on returning the deleted name.
  glow_texture_ = 0;
}

}  // namespace gd
