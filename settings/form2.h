// The settings dialog of configure mode: a small turning 3D scene (the product name in
// extruded letters, two rings and three balls, the five rings and balls selectable), the
// 28 molecule check boxes, "Show FPS" and OK. Its methods live by concern:
//   settings/form2.cpp           the dialog's life and its handlers
//   settings/form2_scene.cpp     the 3D scene and drawing a frame
//   settings/form2_controls.cpp  the check boxes and buttons: the system's own where it
//                                has them (Windows), else drawn in the view with the same
//                                keyboard (Tab, Shift+Tab, Space, Enter, Escape, Alt+F4)
//
// The handlers are plain methods: tests drive them on the headless platform.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "molecules/catalogue.h"
#include "platform/platform.h"
#include "scene/cadencer.h"
#include "scene/gl_overlay.h"
#include "scene/gl_renderer.h"
#include "scene/objects.h"
#include "scene/picture.h"
#include "scene/space_text.h"
#include "scene/torus.h"
#include "scene/viewer.h"
#include "settings/settings_store.h"

namespace gd {

// A check box or push button of the dialog, in units of the layout (client pixels at scale
// 1). Where the window has the system's controls the check state lives there; otherwise here.
class TDialogControl {
 public:
  ControlOptions::Kind Kind = ControlOptions::kCheckBox;
  std::string Name;
  std::string Caption;
  int Left = 0, Top = 0, Width = 97, Height = 17;
  int Tag = 0;
  bool Visible = true;
  bool PathEllipsis = false;                // a label holding a path: its start gives way to "..."
  Color4 Color{0.831f, 0.816f, 0.784f, 1};  // clBtnFace
  Color4 FontColor{0, 0, 0, 1};

  bool Checked() const;
  void SetChecked(bool checked);
  bool Contains(int x, int y) const {
    return x >= Left && y >= Top && x < Left + Width && y < Top + Height;
  }

 private:
  friend class TForm2;
  int id_ = 0;
  Window* native_ = nullptr;  // the window holding the system's control, when it does
  bool checked_ = false;
  std::shared_ptr<TGLPicture> caption_picture_;  // drawn controls only
};
using TCheckBox = TDialogControl;
using TButton = TDialogControl;
using TLabel = TDialogControl;

class TForm2 final : public WindowEvents {
 public:
  explicit TForm2(Platform& platform);
  ~TForm2() override;
  TForm2(const TForm2&) = delete;
  TForm2& operator=(const TForm2&) = delete;

  // [SECTION] Life
  // Makes the window, its controls and runs FormCreate (an error in it is shown and the
  // dialog opens with what was made). False when no window could be made.
  bool Open();
  // Shows the dialog and handles its messages until it closes.
  void ShowModal();

  // [SECTION] Handlers
  void FormCreate();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void CheckBox3Click() {}
  // Makes the folder of the user's own molecules if it is missing and shows it in the
  // system's file manager.
  void ButtonMoleculeFolderClick();
  void GLSceneViewer1MouseMove(int x, int y);
  void GLSceneViewer1MouseDown(int button, int x, int y);
  void MarkSelectedItem(std::int32_t k);
  void MarkHoverItem(std::int32_t k);

  // [SECTION] Window events (window pixels; the view starts inside the border)
  void OnResize(int client_width, int client_height, int outer_width) override;
  void OnPaint() override { repaint_requested_ = true; }
  void OnKeyDown(std::uint16_t key, ShiftState shift) override;
  void OnMouseMove(int x, int y, ShiftState shift) override;
  void OnMouseDown(int button, int x, int y, ShiftState shift) override;
  void OnControlClick(int id) override;
  void OnClose() override;

  // [SECTION] Drawing
  void RenderIfNeeded();

  // The item object of index k (0..4), by Tag - 1.
  TGLCustomSceneObject* Item(int k) const;
  // The control that has the keyboard focus (drawn controls only), or nothing.
  const TDialogControl* FocusedControl() const;
  bool DrawsOwnControls() const { return !native_controls_; }
  Window* NativeWindow() const { return window_.get(); }
  bool OkPressed() const { return ok_pressed_; }
  // A save of the dialog failed (shown to the user); what was stored before stays.
  bool StoreFailed() const { return store_failed_; }
  // The visible control at a point of the layout (client pixels at scale 1), or nothing.
  TDialogControl* ControlAt(int x, int y) const;

  template <class Handler>
  void Guard(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      ReportError(e.what());
    }
  }

  static constexpr int kClientWidth = 488;
  static constexpr int kClientHeight = 313;
  static constexpr int kBorderWidth = 2;
  // clNavy, clBlue, clGray, clWhite
  static constexpr std::array<Color4, 4> ItemColours = {
      Color4{0, 0, 128 / 255.0f, 1}, Color4{0, 0, 1, 1},
      Color4{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, Color4{1, 1, 1, 1}};

  Platform& platform;
  std::string SettingsKey{kSettingsKey};  // tests use a key of their own

  // [SECTION] Components and scene
  TGLCadencer GLCadencer1;
  TGLScene GLScene1;
  TGLSceneViewer GLSceneViewer1;
  TGLLightSource* GLLightSource1 = nullptr;
  TGLDummyCube* DummyCube1 = nullptr;
  TGLSpaceText* SpaceText4 = nullptr;
  TGLTorus* Torus1 = nullptr;
  TGLTorus* Torus2 = nullptr;
  TGLDummyCube* DummyCube2 = nullptr;
  TGLSphere* Sphere3 = nullptr;
  TGLSphere* Sphere2 = nullptr;
  TGLSphere* Sphere1 = nullptr;
  TGLCamera* GLCamera1 = nullptr;

  // [SECTION] Controls
  TButton Button1;
  TCheckBox CheckBoxFPS;
  TButton Button2;                            // hidden
  TCheckBox CheckBox1, CheckBox2, CheckBox3;  // hidden
  std::array<TCheckBox*, kMoleculeCount> MoleculeBoxes{};
  // The line between "Show FPS" and OK: how many molecules of their own the saver found,
  // where, and a button opening that folder.
  TLabel LabelMoleculeCount, LabelMoleculeFolder;
  TButton ButtonMoleculeFolder;

  // [SECTION] State
  TSaverSettings DialogSettings;
  std::int32_t HoverItem = -1;
  std::filesystem::path MoleculeFolder;  // as chosen: a folder or one file
  int UserMoleculeCount = 0;

 private:
  void ReportError(const char* message);
  void CreateSceneObjects();
  void BuildTitle();
  void CreateFormControls();
  TCheckBox* CreateMoleculeBox(int n);
  // Counts the user's own molecules and fills in the folder line.
  void ShowMoleculeFolder();
  void AttachControl(TDialogControl& control, bool default_button);
  // The caption's picture at the dialog's scale (drawn controls only).
  void MakeCaption(TDialogControl& control);
  // Draws at `scale` window pixels per unit of the layout from now on.
  void SetPixelScale(int scale);
  void DrawControls();
  // Draws from now on only inside the part of the control that shows.
  void ClipToControl(const TDialogControl& control);
  void DrawCheckBox(const TDialogControl& box, bool focused);
  void DrawButton(const TDialogControl& button, bool focused);
  void DrawLabel(const TDialogControl& label);
  // Visible controls in tab order: OK, Show FPS, the molecule boxes, the folder button.
  std::vector<TDialogControl*> TabOrder() const;
  void MoveFocus(bool forward);
  void ClickControl(TDialogControl& control);
  void PressOk();

  std::unique_ptr<Window> window_;
  std::array<std::unique_ptr<TCheckBox>, kMoleculeCount> owned_boxes_;
  GLRenderer renderer_;
  GLOverlay overlay_;
  bool native_controls_ = false;
  TDialogControl* focus_ = nullptr;
  bool ok_pressed_ = false;
  bool store_failed_ = false;
  bool repaint_requested_ = true;
  bool first_frame_drawn_ = false;
  bool folder_line_shown_ = false;
  int next_id_ = 100;
  // Window pixels per unit of the layout: 1 but where the window has more pixels than it was
  // asked for (a Wayland output at scale 2); controls, captions and the mouse follow it.
  int scale_ = 1;
};

}  // namespace gd
