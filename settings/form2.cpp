/*
 * Runs the settings dialog: a moving scene whose tori and spheres are the choices of mesh
 * resolution, with controls lying over it. Open makes the window and loads the stored settings,
 * ShowModal loops until the window closes, and OnClose releases what was made. Mouse events arrive
 * in client pixels, are shifted into the view and go to a control or else to the scene. Moving
 * over an item sets HoverItem and a click saves that item at once, while PressOk stores the check
 * boxes and closes the window.
 */
#include "settings/form2.h"

#include <algorithm>

#include "platform/log.h"
#include "scene/inertia.h"
#include "scene/picking.h"

namespace gd {
namespace {

// The dialog's message loop waits at most this long while its clock stands still.
constexpr double kIdleWaitSeconds = 0.25;

}  // namespace

// The cadencer and the viewer read the platform's clock through a reference, so the platform must
// outlive the dialog.
TForm2::TForm2(Platform& p)
    : platform(p), GLCadencer1([&p] { return p.Now(); }), GLSceneViewer1([&p] { return p.Now(); }) {
  CreateSceneObjects();
  CreateFormControls();
  GLCadencer1.OnSceneProgress = [this](double dt, double t) { GLScene1.Progress(dt, t); };
  // A tick only asks for a repaint; ShowModal's loop does the rendering after Advance.
  GLCadencer1.OnProgress = [this](double, double) { repaint_requested_ = true; };
}

TForm2::~TForm2() = default;

void TForm2::ReportError(const char* message) {
  log::Line(std::string("error: ") + message);
  platform.ShowError(message);
}

//-----------------------------------------------------------------------------------------
// Life
//-----------------------------------------------------------------------------------------
bool TForm2::Open() {
  WindowOptions options;
  options.kind = WindowKind::kDialog;
  options.width = kClientWidth + 2 * kBorderWidth;
  options.height = kClientHeight + 2 * kBorderWidth;
  options.title = "Glimmerdrift settings";
  window_ = platform.CreateWindow(options, *this);
  if (!window_) return false;
  AttachControl(Button1, true);
  AttachControl(CheckBoxFPS, false);
  Guard([this] { FormCreate(); });
  Guard([this] { ShowMoleculeFolder(); });
  // The first control in tab order has the focus, as in any dialog.
  const std::vector<TDialogControl*> order = TabOrder();
  if (!order.empty()) focus_ = order.front();
  return true;
}

void TForm2::ShowModal() {
  if (!window_) return;
  window_->Show();
  log::Line("dialog: shown " + std::to_string(GLSceneViewer1.Width() / scale_) + "x" +
            std::to_string(GLSceneViewer1.Height() / scale_));
  if (native_controls_ && focus_ != nullptr) window_->FocusControl(focus_->id_);
  while (!window_->IsClosed()) {
    // A running cadencer sets the pace by its sleep length; a stopped one leaves nothing to
    // animate, so the loop waits for messages instead.
    if (GLCadencer1.Enabled())
      platform.Sleep(GLCadencer1.SleepLength);
    else
      platform.WaitForMessages(kIdleWaitSeconds);
    if (!platform.ProcessMessages()) break;
    GLCadencer1.Advance();
    RenderIfNeeded();
  }
}

void TForm2::FormCreate() {
  DialogSettings = TSaverSettings{};
  // Loaded before any box is made: if this throws, the boxes stay null and Button1Click refuses to
  // store.
  LoadSettings(DialogSettings, SettingsKey);
  for (int n = 0; n < kMoleculeCount; ++n) MoleculeBoxes[n] = CreateMoleculeBox(n);
  CheckBoxFPS.SetChecked(DialogSettings.ShowFPS != 0);
  MarkSelectedItem(LoadMeshResolution(SettingsKey));
  // No item has index -1, so this gives them all the plain diffuse colour.
  MarkHoverItem(-1);
  struct Spin {
    TGLBaseSceneObject* object;
    bool damping;
    float turn, roll, pitch;
  };
  for (const Spin& s : {Spin{DummyCube2, false, 30, 5, 10}, Spin{Torus1, true, 30, 0, 0},
                        Spin{Torus2, true, 25, 0, 0}}) {
    TGLBInertia& inertia = GetOrCreateInertia(*s.object);
    inertia.DampingEnabled = s.damping;
    inertia.Mass = 1;
    inertia.TurnSpeed = s.turn;
    inertia.RollSpeed = s.roll;
    inertia.PitchSpeed = s.pitch;
  }
  GLCadencer1.SetEnabled(true);
}

void TForm2::FormClose() {
  GLCadencer1.SetEnabled(false);
  for (int n = 0; n < kMoleculeCount; ++n) {
    // The native control goes first, while the box can still supply its id; focus_ is cleared
    // before the box is released so that it cannot dangle.
    if (MoleculeBoxes[n] != nullptr && MoleculeBoxes[n]->native_ != nullptr)
      MoleculeBoxes[n]->native_->RemoveControl(MoleculeBoxes[n]->id_);
    if (focus_ == MoleculeBoxes[n]) focus_ = nullptr;
    MoleculeBoxes[n] = nullptr;
    owned_boxes_[n].reset();
  }
}

//-----------------------------------------------------------------------------------------
// Handlers
//-----------------------------------------------------------------------------------------
void TForm2::MarkSelectedItem(std::int32_t k) {
  // Selection shows in the emission and hovering in the diffuse colour, so an item can show both
  // at once. A k outside 0..4 selects none.
  for (int item : {0, 1, 2, 4, 3})  // Torus1, Torus2, Sphere1, Sphere2, Sphere3
    Item(item)->Material.FrontProperties.Emission = ItemColours[item == k ? 1 : 0];
}

void TForm2::MarkHoverItem(std::int32_t k) {
  if (k != HoverItem) log::Line("dialog: hover " + std::to_string(k));
  HoverItem = k;
  for (int item : {0, 1, 2, 4, 3})
    Item(item)->Material.FrontProperties.Diffuse = ItemColours[item == k ? 3 : 2];
  repaint_requested_ = true;
}

void TForm2::GLSceneViewer1MouseMove(int x, int y) {
  const TGLBaseSceneObject* picked = PickObject(GLSceneViewer1, x, y);
  // Tags count from one, so Tag 4 is item 3 and Tag 0 is no item. The tag is read only once a cast
  // has succeeded, which covers a pick that hit nothing.
  const bool item =
      (As<TGLSphere>(picked) != nullptr || As<TGLTorus>(picked) != nullptr) && picked->Tag > 0;
  MarkHoverItem(item ? picked->Tag - 1 : -1);
}

void TForm2::GLSceneViewer1MouseDown(int /*button*/, int /*x*/, int /*y*/) {
  // The item is the one marked by the last mouse move; the click's own position is not used.
  if (HoverItem < 0) return;
  MarkSelectedItem(HoverItem);
  log::Line("dialog: select " + std::to_string(HoverItem));
  store_failed_ = true;  // until the save is done
  SaveMeshResolution(HoverItem, SettingsKey);
  store_failed_ = false;
}

void TForm2::Button1Click() {
  // Without its boxes (the settings could not be read) the dialog would store a choice the
  // user never saw: nothing is stored then.
  if (std::any_of(MoleculeBoxes.begin(), MoleculeBoxes.end(), [](auto* b) { return !b; }))
    throw SettingsError("The settings could not be read, so none were stored");
  // Only ShowFPS and ShowRes are taken from the controls; anything else in DialogSettings is saved
  // as it stands.
  DialogSettings.ShowFPS = CheckBoxFPS.Checked() ? 1 : 0;
  for (int n = 0; n < kMoleculeCount; ++n) DialogSettings.ShowRes[n] = MoleculeBoxes[n]->Checked();
  SaveSettings(DialogSettings, SettingsKey);
}

void TForm2::Button2Click() {
  platform.ChangePassword(window_ ? window_->Handle() : 0);
}

TGLCustomSceneObject* TForm2::Item(int k) const {
  // Indices 3 and 4 are Sphere3 and Sphere2, in that order; reordering this array would change
  // which stored number each sphere means.
  TGLCustomSceneObject* items[] = {Torus1, Torus2, Sphere1, Sphere3, Sphere2};
  return k >= 0 && k < 5 ? items[k] : nullptr;
}

//-----------------------------------------------------------------------------------------
// Window events
//-----------------------------------------------------------------------------------------
void TForm2::OnResize(int client_width, int client_height, int) {
  // Integer division keeps the scale whole: a client area 2.5 times the design width gives 2. The
  // view takes up the remainder.
  SetPixelScale(std::max(client_width / (kClientWidth + 2 * kBorderWidth), 1));
  const int border = kBorderWidth * scale_;
  GLSceneViewer1.SetSize(client_width - 2 * border, client_height - 2 * border);
  GLSceneViewer1.ViewportX = border;
  GLSceneViewer1.ViewportY = border;
  repaint_requested_ = true;
}

void TForm2::OnMouseMove(int x, int y, ShiftState) {
  // cx and cy are view pixels, as picking needs; ControlAt works in unscaled units, so at scale 2
  // a cx of 101 becomes 50.
  const int cx = x - kBorderWidth * scale_, cy = y - kBorderWidth * scale_;
  // The border and the controls lying over the view do not reach the view.
  if (cx < 0 || cy < 0 || cx >= GLSceneViewer1.Width() || cy >= GLSceneViewer1.Height()) return;
  if (ControlAt(cx / scale_, cy / scale_) != nullptr) return;
  Guard([&] { GLSceneViewer1MouseMove(cx, cy); });
}

void TForm2::OnMouseDown(int button, int x, int y, ShiftState) {
  const int cx = x - kBorderWidth * scale_, cy = y - kBorderWidth * scale_;
  if (cx < 0 || cy < 0 || cx >= GLSceneViewer1.Width() || cy >= GLSceneViewer1.Height()) return;
  if (TDialogControl* control = ControlAt(cx / scale_, cy / scale_)) {
    // A control takes every press over it, but only button 0 clicks it.
    if (button == 0) ClickControl(*control);
    return;
  }
  Guard([&] { GLSceneViewer1MouseDown(button, cx, cy); });
}

void TForm2::OnClose() {
  Guard([this] { FormClose(); });
  if (!ok_pressed_) log::Line("dialog: closed without storing");
  if (window_) {
    // GL objects are freed in the current context, so this window's must be current before the
    // releases.
    window_->MakeCurrent();
    renderer_.ReleaseResources();
    overlay_.ReleaseResources();
  }
}

void TForm2::PressOk() {
  if (ok_pressed_ || !window_ || window_->IsClosed()) return;
  bool stored = false;
  Guard([&] {
    Button1Click();
    stored = true;
  });
  // An item save that failed earlier still counts, even when the store here succeeds.
  store_failed_ = store_failed_ || !stored;
  // Set before Close, so that OnClose does not log the dialog as closed without storing and a
  // second press does nothing.
  ok_pressed_ = true;
  log::Line("dialog: ok");
  window_->Close();  // the modal result is OK whatever the handler did
}

}  // namespace gd
