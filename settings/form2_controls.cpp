// The dialog's check boxes and buttons. Where the window offers the system's controls
// (Windows), each control here is backed by one and the system does the keyboard; else
// the dialog draws them over the view (text as wide as the form's font makes it, see
// DialogCaptionFont) and does the keyboard itself: Tab and Shift+Tab move the focus in
// tab order, Space toggles the focused box or presses the focused button, a click toggles
// a box, Enter presses the focused push button (else OK), Escape presses OK, Alt+F4
// closes without storing.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "molecules/user_molecules.h"
#include "platform/log.h"
#include "platform/outline_font.h"
#include "settings/form2.h"
#include "settings/molecule_folder.h"

namespace gd {
namespace {

// The form's font is 8-point MS Sans Serif, whose 52 letters A-Z a-z are 323 pixels wide
// (its Windows bitmap face at 96 dots per inch). Where the dialog draws its own captions,
// fontconfig's stand-in for that name is wider (DejaVu Sans: 359), so the longest caption
// would not fit its box; the captions take Liberation Sans (installed with the saver)
// instead, at the pixel size whose letters come nearest that width.
constexpr const char* kCaptionFamily = "Liberation Sans";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kFormFontLettersWidth = 323;
constexpr int kSmallestCaptionPixels = 8, kLargestCaptionPixels = 13;  // 13: a label's line
constexpr int kFormFontPixels = 11;  // 8 points at 96 dots per inch
constexpr int kCheckSize = 13;

const Color4 kBlack{0, 0, 0, 1};
const Color4 kWhite{1, 1, 1, 1};
const Color4 kShadow{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
const Color4 kDarkShadow{64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1};
const Color4 kLight{212 / 255.0f, 208 / 255.0f, 200 / 255.0f, 1};

void Place(TDialogControl& c, const char* name, const char* caption, int left, int top, int width,
           int height) {
  c.Name = name;
  c.Caption = caption;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
}

// The part of a control that shows, in view pixels: a control lies inside the view as a
// system control inside its parent, so the border around the view stays whole.
struct Visible {
  int left, top, width, height;
};
Visible VisiblePart(const TDialogControl& c) {
  const int left = std::max(c.Left, 0), top = std::max(c.Top, 0);
  const int right = std::min(c.Left + c.Width, TForm2::kClientWidth);
  const int bottom = std::min(c.Top + c.Height, TForm2::kClientHeight);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

void LightOnDark(TDialogControl& c) {
  c.Color = kBlack;
  c.FontColor = kWhite;
}

// White text whose coverage is its opacity; tinted when drawn.
std::shared_ptr<TGLPicture> CaptionPicture(const std::optional<TextBitmap>& text) {
  if (!text) return nullptr;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(text->width) * text->height * 4, 255);
  for (std::size_t i = 0; i < text->coverage.size(); ++i) rgba[i * 4 + 3] = text->coverage[i];
  return std::make_shared<TGLPicture>(text->width, text->height, std::move(rgba));
}

int Sum(const std::vector<int>& advances) {
  int sum = 0;
  for (const int a : advances) sum += a;
  return sum;
}

struct CaptionFont {
  const char* family = kCaptionFamily;
  int pixels = kFormFontPixels;
};

// Chosen once, by measuring: the face's size whose 52 letters are nearest the form font's.
const CaptionFont& DialogCaptionFont() {
  static const CaptionFont font = [] {
    CaptionFont best;
    int best_width = 0;
    for (int pixels = kSmallestCaptionPixels; pixels <= kLargestCaptionPixels; ++pixels) {
      const std::optional<std::vector<int>> letters = MeasureText(kCaptionFamily, pixels, kLetters);
      if (!letters) break;
      const int width = Sum(*letters);
      if (best_width == 0 ||
          std::abs(width - kFormFontLettersWidth) < std::abs(best_width - kFormFontLettersWidth)) {
        best.pixels = pixels;
        best_width = width;
      }
    }
    log::Line("dialog: caption font " + TextFamilyName(kCaptionFamily) + " " +
              std::to_string(best.pixels) + " px, letters " + std::to_string(best_width) +
              " px wide");
    return best;
  }();
  return font;
}

// At `scale` pixels per unit of the dialog's layout.
std::optional<TextBitmap> CaptionText(const std::string& caption, int scale) {
  const CaptionFont& font = DialogCaptionFont();
  return RasterizeText(font.family, font.pixels * scale, caption);
}

// A path too wide for `width` pixels loses its first folders to "...", as the system's
// path labels do; a last name still too wide loses its first letters. Measured once.
std::optional<TextBitmap> ElidedPathText(const std::string& path, int width, int scale) {
  const CaptionFont& font = DialogCaptionFont();
  const int pixels = font.pixels * scale;
  const std::optional<std::vector<int>> advances = MeasureText(font.family, pixels, path);
  const std::optional<std::vector<int>> dots = MeasureText(font.family, pixels, kPathEllipsis);
  if (!advances || !dots) return std::nullopt;
  return CaptionText(ElidePath(path, *advances, Sum(*dots), width * scale), scale);
}

}  // namespace

bool TDialogControl::Checked() const {
  return native_ != nullptr ? native_->ControlChecked(id_) : checked_;
}

void TDialogControl::SetChecked(bool checked) {
  checked_ = checked;
  if (native_ != nullptr) native_->SetControlChecked(id_, checked);
}

void TForm2::CreateFormControls() {
  Place(Button1, "Button1", "OK", 392, 277, 75, 25);
  Button1.Kind = ControlOptions::kPushButton;
  Place(CheckBoxFPS, "CheckBoxFPS", "Show FPS", 22, 281, 97, 17);
  LightOnDark(CheckBoxFPS);
  Place(Button2, "Button2", "Define Password", 360, 249, 97, 19);
  Button2.Kind = ControlOptions::kPushButton;
  Button2.Visible = false;
  Place(CheckBox1, "CheckBox1", "Use resource", 134, 290, 97, 17);
  CheckBox1.Color = {0, 0, 128 / 255.0f, 1};
  CheckBox1.FontColor = kWhite;
  CheckBox1.checked_ = true;
  CheckBox1.Visible = false;
  Place(CheckBox2, "CheckBox2", "More rotate", 134, 269, 97, 17);
  CheckBox2.Color = {0, 0, 128 / 255.0f, 1};
  CheckBox2.Visible = false;
  Place(CheckBox3, "CheckBox3", "CheckBox3", 248, 288, 97, 17);
  LightOnDark(CheckBox3);
  CheckBox3.Visible = false;
  Place(LabelMoleculeCount, "LabelMoleculeCount", "", 128, 277, 172, 13);
  LabelMoleculeCount.Kind = ControlOptions::kLabel;
  LightOnDark(LabelMoleculeCount);
  Place(LabelMoleculeFolder, "LabelMoleculeFolder", "", 128, 290, 172, 13);
  LabelMoleculeFolder.Kind = ControlOptions::kLabel;
  LabelMoleculeFolder.PathEllipsis = true;
  LightOnDark(LabelMoleculeFolder);
  Place(ButtonMoleculeFolder, "ButtonMoleculeFolder", "Open folder", 304, 277, 80, 25);
  ButtonMoleculeFolder.Kind = ControlOptions::kPushButton;
}

void TForm2::ShowMoleculeFolder() {
  const MoleculeFolderChoice choice = ChooseMoleculeFolder(std::nullopt, SettingsKey);
  MoleculeFolder = choice.path;
  // Names only, bounded in time: the dialog opens at once for any folder.
  ScanLimits quick;
  quick.time = std::chrono::milliseconds(500);
  UserMoleculeCount = static_cast<int>(FindMoleculeFiles(choice.path, quick).files.size());
  LabelMoleculeCount.Caption = MoleculeCountCaption(UserMoleculeCount);
  LabelMoleculeFolder.Caption = FolderCaption(choice.path);
  for (TDialogControl* c : {&LabelMoleculeCount, &LabelMoleculeFolder, &ButtonMoleculeFolder})
    AttachControl(*c, false);
  folder_line_shown_ = true;
  log::Line("dialog: molecule files " + std::to_string(UserMoleculeCount) + " in " +
            PathText(choice.path));
}

void TForm2::ButtonMoleculeFolderClick() {
  const std::filesystem::path folder = FolderToOpen(MoleculeFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw std::runtime_error("The folder " + PathText(folder) +
                             " could not be made: " + error.message());
  std::string why;
  if (!platform.OpenFolder(PathText(folder), why))  // named, so the user can go there
    throw std::runtime_error("The folder " + PathText(folder) + " could not be shown: " + why);
  log::Line("dialog: open folder " + PathText(folder));
}

TCheckBox* TForm2::CreateMoleculeBox(int n) {
  auto box = std::make_unique<TCheckBox>();
  const int r = n / 3, c = n % 3;
  Place(*box, "", MoleculeNames[n], c * 160 + 12, r * 20 + 50, 160, 17);
  LightOnDark(*box);
  box->Tag = n;
  box->checked_ = DialogSettings.ShowRes[n] != 0;
  AttachControl(*box, false);
  owned_boxes_[n] = std::move(box);
  return owned_boxes_[n].get();
}

// Gives a visible control its system control where the window has them, or its caption
// picture where the dialog draws it.
void TForm2::AttachControl(TDialogControl& control, bool default_button) {
  if (!control.Visible || !window_) return;
  control.id_ = &control == &Button1 ? kControlOk : next_id_++;
  ControlOptions options;
  options.kind = control.Kind;
  options.id = control.id_;
  const Visible part = VisiblePart(control);  // the system clips a control to its window
  options.x = part.left + kBorderWidth;
  options.y = part.top + kBorderWidth;
  options.width = part.width;
  options.height = part.height;
  options.caption = control.Caption;
  options.checked = control.checked_;
  options.default_button = default_button;
  options.light_on_dark = control.Color == kBlack;
  options.path_ellipsis = control.PathEllipsis;
  if (window_->AddControl(options)) {
    control.native_ = window_.get();
    native_controls_ = true;
  } else {
    MakeCaption(control);
  }
}

void TForm2::MakeCaption(TDialogControl& control) {
  control.caption_picture_ =
      CaptionPicture(control.PathEllipsis ? ElidedPathText(control.Caption, control.Width, scale_)
                                          : CaptionText(control.Caption, scale_));
}

void TForm2::SetPixelScale(int scale) {
  if (scale == scale_) return;
  // The camera's view is as wide at any scale: its focal length counts in pixels.
  GLCamera1->SetFocalLength(GLCamera1->FocalLength() * static_cast<float>(scale) / scale_);
  scale_ = scale;
  log::Line("dialog: drawn at scale " + std::to_string(scale));
  if (native_controls_) return;
  for (TDialogControl* c :
       {&Button1, &CheckBoxFPS, &LabelMoleculeCount, &LabelMoleculeFolder, &ButtonMoleculeFolder})
    if (c->caption_picture_) MakeCaption(*c);
  for (TCheckBox* box : MoleculeBoxes)
    if (box != nullptr && box->caption_picture_) MakeCaption(*box);
}

std::vector<TDialogControl*> TForm2::TabOrder() const {
  std::vector<TDialogControl*> order;
  for (TDialogControl* c : {const_cast<TButton*>(&Button1), const_cast<TCheckBox*>(&CheckBoxFPS)})
    if (c->Visible) order.push_back(c);
  for (TCheckBox* box : MoleculeBoxes)
    if (box != nullptr && box->Visible) order.push_back(box);
  if (folder_line_shown_) order.push_back(const_cast<TButton*>(&ButtonMoleculeFolder));
  return order;
}

TDialogControl* TForm2::ControlAt(int x, int y) const {
  for (TDialogControl* c : TabOrder())
    if (c->Contains(x, y)) return c;
  // Labels take no clicks, but the scene behind them is out of reach.
  for (const TLabel* label : {&LabelMoleculeCount, &LabelMoleculeFolder})
    if (!label->Caption.empty() && label->Contains(x, y)) return const_cast<TLabel*>(label);
  return nullptr;
}

const TDialogControl* TForm2::FocusedControl() const {
  return focus_;
}

void TForm2::MoveFocus(bool forward) {
  const std::vector<TDialogControl*> order = TabOrder();
  if (order.empty()) return;
  const auto at = std::find(order.begin(), order.end(), focus_);
  const int n = static_cast<int>(order.size());
  int i = at == order.end() ? (forward ? -1 : 0) : static_cast<int>(at - order.begin());
  i = (i + (forward ? 1 : -1) + n) % n;
  focus_ = order[i];
  log::Line("dialog: focus " + (focus_->Name.empty() ? std::to_string(focus_->Tag) : focus_->Name));
  repaint_requested_ = true;
}

void TForm2::ClickControl(TDialogControl& control) {
  if (control.Kind == ControlOptions::kLabel) return;
  focus_ = &control;
  repaint_requested_ = true;
  if (&control == &Button1) {
    PressOk();
    return;
  }
  if (&control == &ButtonMoleculeFolder) {
    Guard([this] { ButtonMoleculeFolderClick(); });
    return;
  }
  if (control.Kind == ControlOptions::kCheckBox) {
    control.SetChecked(!control.Checked());
    log::Line("dialog: tick " +
              (control.Name.empty() ? std::to_string(control.Tag) : control.Name) + " " +
              (control.Checked() ? "1" : "0"));
  }
}

void TForm2::OnKeyDown(std::uint16_t key, ShiftState shift) {
  if (native_controls_) return;  // the system's dialog keys serve the system's controls
  if (key == kVkF4 && shift == ShiftState::OnlyAlt()) {
    if (window_) window_->Close();
  } else if (key == kVkTab && !shift.alt && !shift.ctrl) {
    MoveFocus(!shift.shift);
  } else if (key == kVkSpace && shift == ShiftState::None()) {
    if (focus_ != nullptr) ClickControl(*focus_);
  } else if (key == kVkReturn && !shift.alt) {
    // As in the system's dialogs: a focused push button takes Enter, else the default one.
    if (focus_ != nullptr && focus_->Kind == ControlOptions::kPushButton)
      ClickControl(*focus_);
    else
      PressOk();
  } else if (key == kVkEscape && !shift.alt) {
    PressOk();
  }
}

void TForm2::OnControlClick(int id) {
  if (id == kControlOk || id == kControlCancel) {
    PressOk();
    return;
  }
  if (ButtonMoleculeFolder.native_ != nullptr && id == ButtonMoleculeFolder.id_) {
    Guard([this] { ButtonMoleculeFolderClick(); });
    return;
  }
  for (TDialogControl* c : TabOrder())
    if (c->id_ == id)
      log::Line("dialog: tick " + (c->Name.empty() ? std::to_string(c->Tag) : c->Name) + " " +
                (c->Checked() ? "1" : "0"));
}

//-----------------------------------------------------------------------------------------
// Drawn controls
//-----------------------------------------------------------------------------------------
void TForm2::DrawControls() {
  // The tab order's controls, walked without a list: a frame allocates nothing.
  overlay_.Begin(window_->ClientWidth(), window_->ClientHeight(), scale_);
  if (Button1.Visible) DrawButton(Button1, focus_ == &Button1);
  if (CheckBoxFPS.Visible) DrawCheckBox(CheckBoxFPS, focus_ == &CheckBoxFPS);
  for (const TCheckBox* box : MoleculeBoxes)
    if (box != nullptr && box->Visible) DrawCheckBox(*box, focus_ == box);
  DrawLabel(LabelMoleculeCount);
  DrawLabel(LabelMoleculeFolder);
  if (folder_line_shown_) DrawButton(ButtonMoleculeFolder, focus_ == &ButtonMoleculeFolder);
  overlay_.End();
}

void TForm2::ClipToControl(const TDialogControl& control) {
  const Visible part = VisiblePart(control);
  overlay_.Clip(part.left + kBorderWidth, part.top + kBorderWidth, part.width, part.height);
}

void TForm2::DrawLabel(const TDialogControl& label) {
  if (!label.caption_picture_) return;
  ClipToControl(label);
  const int x = label.Left + kBorderWidth, y = label.Top + kBorderWidth;
  overlay_.FillRect(x, y, label.Width, label.Height, label.Color);
  const TGLPicture& text = *label.caption_picture_;
  overlay_.DrawPicture(x, y + (label.Height - text.Height() / scale_) / 2, text, label.FontColor);
}

void TForm2::DrawCheckBox(const TDialogControl& box, bool focused) {
  ClipToControl(box);
  const int x = box.Left + kBorderWidth, y = box.Top + kBorderWidth;
  overlay_.FillRect(x, y, box.Width, box.Height, box.Color);
  // The sunken square: shadow above and left, light below and right, a white face.
  const int bx = x, by = y + (box.Height - kCheckSize) / 2;
  overlay_.FillRect(bx, by, kCheckSize, kCheckSize, kWhite);
  overlay_.FillRect(bx, by, kCheckSize - 1, 1, kShadow);
  overlay_.FillRect(bx, by, 1, kCheckSize - 1, kShadow);
  overlay_.FillRect(bx + 1, by + 1, kCheckSize - 3, 1, kDarkShadow);
  overlay_.FillRect(bx + 1, by + 1, 1, kCheckSize - 3, kDarkShadow);
  overlay_.FillRect(bx + 1, by + kCheckSize - 2, kCheckSize - 2, 1, kLight);
  overlay_.FillRect(bx + kCheckSize - 2, by + 1, 1, kCheckSize - 2, kLight);
  if (box.Checked()) {
    // The tick: seven columns three pixels high, down and then up.
    static constexpr int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i) overlay_.FillRect(bx + 3 + i, by + 3 + kRise[i], 1, 3, kBlack);
  }
  if (!box.caption_picture_) return;
  const TGLPicture& text = *box.caption_picture_;
  const int text_width = text.Width() / scale_, text_height = text.Height() / scale_;
  const int tx = bx + kCheckSize + 4, ty = y + (box.Height - text_height) / 2;
  overlay_.DrawPicture(tx, ty, text, box.FontColor);
  if (focused) overlay_.DottedRect(tx - 2, ty - 1, text_width + 4, text_height + 2, box.FontColor);
}

void TForm2::DrawButton(const TDialogControl& button, bool focused) {
  ClipToControl(button);
  int x = button.Left + kBorderWidth, y = button.Top + kBorderWidth;
  int w = button.Width, h = button.Height;
  if (&button == &Button1) {  // the default button wears a black frame
    overlay_.FillRect(x, y, w, h, kBlack);
    x += 1, y += 1, w -= 2, h -= 2;
  }
  overlay_.FillRect(x, y, w, h, kDarkShadow);
  overlay_.FillRect(x, y, w - 1, h - 1, kWhite);
  overlay_.FillRect(x + 1, y + 1, w - 2, h - 2, kShadow);
  overlay_.FillRect(x + 1, y + 1, w - 3, h - 3, kLight);
  if (button.caption_picture_) {
    const TGLPicture& text = *button.caption_picture_;
    overlay_.DrawPicture(x + (w - text.Width() / scale_) / 2, y + (h - text.Height() / scale_) / 2,
                         text, button.FontColor);
  }
  if (focused) overlay_.DottedRect(x + 3, y + 3, w - 6, h - 6, kBlack);
}

}  // namespace gd
