// The main window of the saver: its scene objects, its components and the state its
// handlers share. Its methods live in the file of their concern:
//   app/form1.cpp                 the window's life: create, show, resize, close, errors
//   app/screen_saver.cpp          the saver modes and closing on input (TScreenSaver)
//   display/scene_composition.cpp the scene tree, the fonts, drawing a frame
//   display/model_builder.cpp     choosing the next molecule, reading it, building the model
//   display/looks.cpp             the random look variations
//   display/frame_animation.cpp   the per-frame state machines and the 30-second timer
//   display/controls.cpp          keys, mouse wheel, help text and frame counter
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "molecules/mol_reader.h"
#include "molecules/user_molecules.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/stopwatch.h"
#include "platform/timer.h"
#include "scene/bitmap_font.h"
#include "scene/cadencer.h"
#include "scene/gl_renderer.h"
#include "scene/inertia.h"
#include "scene/material.h"
#include "scene/objects.h"
#include "scene/particles.h"
#include "scene/viewer.h"
#include "settings/settings_store.h"

namespace gd {

// The library material that puts the small eye picture on the balls.
inline constexpr const char* kEyeMaterialName = "EyeOnBall";

class TScreenSaver;

// The overlays' whole-pixel scale for a monitor's resolution: 1 up to 143 dpi, 2 up to
// 239, 3 from 240.
int OverlayScaleForDpi(int dpi);

// Where the overlays sit at scale 1, in window pixels: the name 8 in from the top-left
// corner, the help below it, the frame counter 8 in from the bottom-right corner.
inline constexpr int kTimer1Interval = 100;  // ms
// The most spheres and tubes a model has: of a structure with more atoms or bonds, an
// evenly spread share of them is drawn. Beyond these, a frame of Mesa's software
// rasterizer at 1920x1080 takes longer than 25 ms (docs/performance.md).
inline constexpr std::size_t kMaxModelSpheres = 20'000;
inline constexpr std::size_t kMaxModelTubes = 10'000;

inline constexpr int kNameMargin = 8;
inline constexpr int kHelpLeft = 10;
inline constexpr int kHelpTop = 50;
inline constexpr int kCounterMargin = 8;

class TForm1 final : public WindowEvents {
 public:
  TForm1(Platform& platform, RandomSource& random);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // [SECTION] The window's life
  void FormCreate();
  void FormShow();
  void FormResize(int outer_width);
  void FormClose();
  // The screen-saver component asks for the settings dialog (configure mode).
  void ScreenSaver1PropertiesRequested();
  // Ties the form to its native window once it exists, and to the saver component.
  void AttachWindow(Window* window) { window_ = window; }
  // Lets go of the native window (its monitor went away), the GL objects first; the form
  // goes on undrawn until another window is attached.
  void DetachWindow();
  void AttachScreenSaver(TScreenSaver* saver) { screen_saver_ = saver; }
  Window* NativeWindow() const { return window_; }

  // [SECTION] Molecules and the model
  // Finds the user's own molecules (the -molecule-files option, else the setting, else
  // the default folder); FormCreate calls it before the first pick.
  void FindUserMolecules();
  void PickNextMolecule();
  void Timer1Timer();
  // The whole model at once (tests); Timer1 builds it in slices.
  void BuildModel();
  // Adds up to `objects` more spheres and tubes; true once every one is there.
  bool BuildModelSlice(std::size_t objects);
  void ApplyElementColours();
  void ApplyMassRadii();

  // [SECTION] Looks
  void ApplyRandomEffect();
  void ApplyGreyLook();
  void ApplyYellowLook();
  void ReverseSpin();
  void ApplySolidFill();
  void ApplyRandomPolygonModes();
  void ApplyUniformAtomRadius();
  void ApplyRandomAtomColours();
  void ApplyRandomBondColours();
  void ApplyRandomBondRadius();
  void ApplyElementRandomColours();
  void ApplyEyeTexture();

  // [SECTION] Frame animation
  void GLCadencer1Progress(double delta_time, double new_time);
  void Sprite1Progress(double delta_time, double new_time);
  void Timer2Timer();

  // [SECTION] Controls and HUD
  void FormKeyDown(std::uint16_t key, ShiftState shift);
  void FormMouseWheel(int wheel_delta);
  void Timer3Timer();
  // Draws the overlays `scale` times their size, their positions scaled alike.
  void SetOverlayScale(int scale);
  // The 23 lines of the help text, in Windows-1251.
  static std::string HelpText();

  // [SECTION] Drawing
  // Draws a frame when one was asked for since the last.
  void RenderIfNeeded();
  void PrepareLaterDrawing();

  // [SECTION] Window events
  void OnResize(int client_width, int client_height, int outer_width) override;
  void OnPaint() override;
  void OnKeyDown(std::uint16_t key, ShiftState shift) override;
  void OnKeyPress(char ch) override;
  void OnMouseWheel(int delta, ShiftState shift) override;
  void OnClose() override;

  // Runs a handler as the form library runs an event: an error escaping it is shown to
  // the user and logged, and the message loop goes on. A template, so the per-frame
  // handlers it wraps cost no allocation.
  template <class Handler>
  void Guard(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      ReportError(e.what());
    }
  }

  // The spheres and tubes of the model, in child order.
  int SphereCount() const { return BallsCube1->Count(); }
  TGLSphere& Sphere(int i) const { return *static_cast<TGLSphere*>(BallsCube1->Children(i)); }
  int TubeCount() const { return JoinCube1->Count(); }
  TGLPipe& Tube(int i) const { return *static_cast<TGLPipe*>(JoinCube1->Children(i)); }
  TGLBInertia& MolInertia() const { return *static_cast<TGLBInertia*>(MolCube->Behaviours(0)); }

  Platform& platform;
  RandomSource& random;

  // [SECTION] Components
  TimerQueue timers;
  TTimer Timer1;  // 100 ms, one-shot: reads the molecule and builds the model
  TTimer Timer2;  // 30 s: a new look or the next molecule
  TTimer Timer3;  // 1 s: the frame counter
  TGLCadencer GLCadencer1;

  // [SECTION] The scene (display/scene_composition.cpp builds it)
  TGLScene GLScene1;
  TGLMaterialLibrary GLMaterialLibrary1;
  TGLBitmapFont BitmapFont2;
  TGLBitmapFont BitmapFont3;
  TGLPointLightPFXManager GLPointLightPFXManager1;
  TGLSceneViewer GLSceneViewer1;
  TGLDummyCube* SnowCube = nullptr;
  TGLDummyCube* DummyCube4 = nullptr;
  TGLLightSource* GLLightSource1 = nullptr;
  TGLLightSource* GLLightSource2 = nullptr;
  TGLLightSource* GLLightSource3 = nullptr;
  TGLDummyCube* MolCube = nullptr;
  TGLDummyCube* JoinCube1 = nullptr;
  TGLDummyCube* BallsCube1 = nullptr;
  TGLParticleFXRenderer* GLParticleFXRenderer1 = nullptr;
  TGLHUDText* HUDTextMolName = nullptr;
  TGLHUDText* HUDTextHelp = nullptr;
  TGLHUDText* HUDTextFPS = nullptr;
  TGLDummyCube* DummyCube6 = nullptr;
  TGLSprite* Sprite1 = nullptr;
  TGLCamera* GLCamera1 = nullptr;

  // [SECTION] Shared state
  bool DialogFailed = false;       // configure mode could not open the settings dialog
  bool DialogStoreFailed = false;  // the settings dialog could not store what it was given
  std::int32_t SaverWasActive = 0;
  int SaverFlagCleared = 0;
  std::array<Color4, 3> SavedLightColours{};
  TGLBitmapFont* DefaultNameFont = nullptr;
  TSaverSettings SaverSettings;
  RunOptions CommandLineOptions;  // over SaverSettings once read; never stored
  int LastMoleculeIndex = -1;
  std::vector<std::string> MolLines;
  // The user's molecules take the indices from kMoleculeCount on; the one picked waits
  // here, read, until Timer1 builds it.
  std::optional<std::string> MoleculeFilesOption;
  UserMolecules UserMols;
  std::optional<Structure> PendingUserMolecule;
  bool AwaitingUserNames = false;  // only the user's molecules are ticked; names not yet known
  // Positions and radii of the model are multiplied by this, so that a structure much
  // larger than the built-in ones fits the view as they do; 1 for those.
  float ModelScale = 1;
  std::vector<TAtom1> Atoms;
  std::vector<TBond> Bonds;
  std::vector<std::string> DistinctElements;
  std::vector<Color4> ElementRandomColours;
  bool ModelReady = false;
  bool ModelBuilding = false;  // Timer1 is adding the model's objects, a slice a frame
  std::size_t BuiltAtoms = 0, BuiltBonds = 0;
  std::size_t AtomStride = 1, BondStride = 1;  // one atom or bond of every k gets an object
  bool ModelShownPending = false;              // the finished model's first frame is to come
  Stopwatch BuildWatch;
  double BuildCpuSeconds = 0;  // the slices' own, the frames drawn between them left out
  double AtomRadiusFactor = 0.7;
  float ScaleInEnd = -1.0f;
  std::uint8_t NameFadeState = 1;
  std::uint8_t BurstState = 0;
  bool ReloadAfterBurst = false;
  std::uint8_t ZoomPulseState = 0;
  std::uint8_t AtomPulseState = 0;
  float PulseEndTime = -1.0f;
  float AtomPulseRadius = -1.0f;
  std::uint8_t SpriteState = 0;
  float SpriteSpeed = 2.0f;
  float BaseFocalLength = 0;
  // With several saver windows, one alone reads and puts back the system's saver flag.
  bool OwnsSaverFlag = true;
  // The monitor this window covers (its index tags the log; -1: one view, untagged), and
  // the whole-pixel factor its overlays are drawn at (display/controls.cpp).
  int MonitorIndex = -1;
  Monitor MonitorArea;  // width 0: the whole screen
  int OverlayScale = 1;

  // [SECTION] Repeatable runs (benchmarks and tests; see app/main.cpp)
  std::string FirstMolecule;  // not empty: the first pick takes this molecule
  int FixedLook = -1;         // 0..32: every ApplyRandomEffect performs this entry
  // The first pick waits for the user folder's names (the recorder: a pick must not depend
  // on how fast the folder is walked).
  bool UserNamesBeforeFirstPick = false;

 private:
  void ReportError(const char* message);
  void LogSettings() const;
  void CreateSceneObjects();
  void SetUpBitmapFonts();
  void AttachParticleSource();
  // Frame-machine steps, in the order GLCadencer1Progress runs them.
  void GrowIn(double new_time);
  void FadeHelp(double new_time);
  void RunNameMachine(double dt);
  void RunBurstMachine(double dt);
  void RunZoomPulse(double dt, double new_time);
  void RunAtomPulse(double dt, double new_time);
  void ScaleRadii(bool spheres, bool grow);
  bool AnyBuiltInEnabled() const;
  // Fills Atoms and Bonds with the molecule whose turn it is; false when none can be shown
  // yet (the user's molecules alone are ticked and the one picked is still being read).
  bool TakeMoleculeInTurn();
  void TakeBuiltInMolecule();
  void TakeUserMolecule();
  void StartModelBuild();
  void StopModelBuild();
  void FinishModel();

  Window* window_ = nullptr;
  TScreenSaver* screen_saver_ = nullptr;
  GLRenderer renderer_;
  bool repaint_requested_ = true;
  bool first_frame_drawn_ = false;
};

}  // namespace gd
