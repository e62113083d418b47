// The settings dialog on the headless platform with a settings key of its own, and where
// its scene shows things: the window pixel of a world point, of each item and of the title.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/registry.h"
#include "scene/picking.h"
#include "scene/projection.h"
#include "settings/form2.h"

#ifndef _WIN32
#include <filesystem>

#include "temp_config.h"
#endif

namespace gd::test {

struct Pixel {
  int x, y;
};

// Where the view shows world point p, in view pixels from the top-left corner.
inline Pixel ProjectToView(const TGLSceneViewer& viewer, const Vec3& p) {
  const TGLCamera& camera = *viewer.Camera;
  const Frustum f =
      FocalLengthFrustum(viewer.Width(), viewer.Height(), camera.FocalLength(), camera.DepthOfView);
  const Vec3 e = camera.ViewMatrix().TransformPoint(p);
  const double nx = e.x * f.znear / -e.z, ny = e.y * f.znear / -e.z;
  return {static_cast<int>(std::floor((nx - f.left) / (f.right - f.left) * viewer.Width())),
          static_cast<int>(std::floor((f.top - ny) / (f.top - f.bottom) * viewer.Height()))};
}

class DialogTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kKey = "Software\\Glimmerdrift-dialog-tests";

  DialogTest() {
    DeleteCurrentUserKey(kKey);
  }
  ~DialogTest() override {
    form_.reset();
    DeleteCurrentUserKey(kKey);
  }

  TForm2& Open() {
    form_ = std::make_unique<TForm2>(platform);
    form_->SettingsKey = std::string(kKey);
    EXPECT_TRUE(form_->Open());
    return *form_;
  }
  TForm2& form() {
    return *form_;
  }

  void Put(const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    auto key = OpenCurrentUserKey(kKey, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Write(name, type, data));
  }
  std::optional<RegValue> Stored(const std::string& name) {
    auto key = OpenCurrentUserKey(kKey, true);
    return key ? key->Query(name) : std::nullopt;
  }

  // Window events take window pixels: the view starts inside the border.
  void MoveTo(Pixel p) {
    form().OnMouseMove(p.x + 2, p.y + 2, ShiftState::None());
  }
  void Click(Pixel p, int button = 0) {
    MoveTo(p);
    form().OnMouseDown(button, p.x + 2, p.y + 2, ShiftState::None());
  }
  void Key(std::uint16_t key, ShiftState shift = ShiftState::None()) {
    form().OnKeyDown(key, shift);
  }
  // Runs the close a key or button asked for.
  void DeliverCloses() {
    platform.ProcessMessages();
  }

  // A pixel where the view shows the item and no check box lies over it (the boxes cover
  // most of the view): the nearest such to a point of its ring or ball.
  Pixel ItemPixel(int k) {
    TGLCustomSceneObject* item = form().Item(k);
    Vec3 local{0, 0, 0};
    if (auto* torus = As<TGLTorus>(item)) local = {torus->MajorRadius, 0, 0};
    const Pixel c =
        ProjectToView(form().GLSceneViewer1, item->AbsoluteMatrix().TransformPoint(local));
    const auto usable = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < 488 && y < 313 && form().ControlAt(x, y) == nullptr &&
             PickObject(form().GLSceneViewer1, x, y) == item;
    };
    for (int r = 0; r < 60; ++r)
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if ((std::abs(dx) == r || std::abs(dy) == r) && usable(c.x + dx, c.y + dy))
            return {c.x + dx, c.y + dy};
    ADD_FAILURE() << "item " << k << " shows nowhere near " << c.x << "," << c.y;
    return c;
  }
  // The middle of a front-face triangle of the title: inside a letter.
  Pixel TitlePixel() {
    const TriangleMesh& mesh = *form().SpaceText4->Mesh();
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const Vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                 c = mesh.positions[mesh.indices[i + 2]];
      if (a.z != 0 || b.z != 0 || c.z != 0) continue;
      if (Length(Cross(b - a, c - a)) < 0.02f) continue;  // a roomy triangle
      const Vec3 mid = (a + b + c) * (1.0f / 3);
      return ProjectToView(form().GLSceneViewer1,
                           form().SpaceText4->AbsoluteMatrix().TransformPoint(mid));
    }
    ADD_FAILURE() << "no title triangle";
    return {0, 0};
  }

  HeadlessPlatform platform;
  std::unique_ptr<TForm2> form_;
#ifndef _WIN32
  // Settings in a folder of the test's own; XDG_CONFIG_HOME is put back when it goes, so
  // no later save in the same process makes the folder again.
  ScopedConfigHome config_{"gd-dialog-"};
  const std::filesystem::path dir_ = config_.dir();
#endif
};

}  // namespace gd::test
