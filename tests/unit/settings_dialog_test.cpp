// The settings dialog's handlers on the headless platform: what FormCreate shows, the
// boxes' places, hovering and choosing items, the keyboard, what OK and Alt+F4 store, and
// the store's failures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "dialog_fixture.h"
#include "platform/outline_font.h"
#include "platform/utf8.h"
#include "scene/inertia.h"
#include "scene/picking.h"
#include "settings/molecule_folder.h"

namespace gd {
namespace {

using test::DialogTest;
using test::Pixel;

// Emission marks the chosen item and Diffuse the hovered one. They are separate properties, so one
// item can show both marks at once.
const Color4 kNavy{0, 0, 128 / 255.0f, 1}, kBlue{0, 0, 1, 1};
const Color4 kGrey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, kWhite{1, 1, 1, 1};

// Passing -1 matches no item and so expects all five to be navy, which is how the tests say that
// nothing is chosen.
void ExpectEmissions(TForm2& f, int chosen) {
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(f.Item(k)->Material.FrontProperties.Emission, k == chosen ? kBlue : kNavy) << k;
}

void ExpectDiffuses(TForm2& f, int hovered) {
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(f.Item(k)->Material.FrontProperties.Diffuse, k == hovered ? kWhite : kGrey) << k;
}

// The bytes of a stored 32-bit value, lowest first: Dword(3) is {3, 0, 0, 0}. Each cast keeps just
// the low eight bits of the shifted value.
std::vector<std::uint8_t> Dword(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST_F(DialogTest, WithNoStoredSettingsEveryBoxIsTickedAndTorus2Glows) {
  TForm2& f = Open();
  EXPECT_TRUE(platform.errors.empty());
  // A loop of its own, ahead of the one that reads the boxes: ASSERT leaves the test at a null
  // pointer before anything dereferences it.
  for (TCheckBox* box : f.MoleculeBoxes) ASSERT_NE(box, nullptr);
  for (TCheckBox* box : f.MoleculeBoxes) EXPECT_TRUE(box->Checked()) << box->Caption;
  EXPECT_FALSE(f.CheckBoxFPS.Checked());
  ExpectEmissions(f, 1);
  ExpectDiffuses(f, -1);
  EXPECT_EQ(f.HoverItem, -1);
  EXPECT_TRUE(f.GLCadencer1.Enabled());
  EXPECT_FALSE(f.Button2.Visible || f.CheckBox1.Visible || f.CheckBox2.Visible ||
               f.CheckBox3.Visible);
  EXPECT_EQ(f.FocusedControl(), &f.Button1);
  EXPECT_FALSE(Stored("MeshResolutions"));  // opening stores nothing

  struct Spin {
    TGLBaseSceneObject* object;
    bool damping;
    float turn, roll, pitch;
  };
  for (const Spin& s : {Spin{f.DummyCube2, false, 30, 5, 10}, Spin{f.Torus1, true, 30, 0, 0},
                        Spin{f.Torus2, true, 25, 0, 0}}) {
    const TGLBInertia* inertia = s.object->FindBehaviour<TGLBInertia>();
    ASSERT_NE(inertia, nullptr) << s.object->Name;
    EXPECT_EQ(inertia->DampingEnabled, s.damping) << s.object->Name;
    EXPECT_EQ(inertia->TurnSpeed, s.turn) << s.object->Name;
    EXPECT_EQ(inertia->RollSpeed, s.roll) << s.object->Name;
    EXPECT_EQ(inertia->PitchSpeed, s.pitch) << s.object->Name;
  }
}

// Box n stands in column n % 3 and row n / 3, at Left 12 + 160 * column and Top 50 + 20 * row. Box
// 5 is in column 2 of row 1, so at 332, 70; box 27 is in column 0 of row 9, so at 12, 230.
TEST_F(DialogTest, BoxesLieThreeToARowWithTheLastAloneOnTheTenth) {
  TForm2& f = Open();
  struct Place {
    int n, left, top;
  };
  for (const Place& p : {Place{0, 12, 50}, Place{1, 172, 50}, Place{5, 332, 70},
                         Place{26, 332, 210}, Place{27, 12, 230}}) {
    const TCheckBox& box = *f.MoleculeBoxes[p.n];
    EXPECT_EQ(box.Left, p.left) << p.n;
    EXPECT_EQ(box.Top, p.top) << p.n;
    EXPECT_EQ(box.Width, 160);
    EXPECT_EQ(box.Height, 17);
    EXPECT_EQ(box.Caption, MoleculeNames[p.n]);
    EXPECT_EQ(box.Tag, p.n);
    EXPECT_EQ(box.Color, (Color4{0, 0, 0, 1}));
    EXPECT_EQ(box.FontColor, (Color4{1, 1, 1, 1}));
  }
  EXPECT_EQ(f.CheckBoxFPS.Left, 22);
  EXPECT_EQ(f.CheckBoxFPS.Top, 281);
  EXPECT_EQ(f.Button1.Left, 392);
  EXPECT_EQ(f.Button1.Top, 277);
  EXPECT_EQ(f.GLSceneViewer1.Width(), 488);
  EXPECT_EQ(f.GLSceneViewer1.Height(), 313);
}

TEST_F(DialogTest, HoveringWhitensTheItemAndTheTitleOrBackgroundGreyEverything) {
  TForm2& f = Open();
  struct Case {
    const char* where;
    int item;  // expected HoverItem
  };
  // Item numbers do not follow the names: Sphere3 is item 3 and Sphere2 is item 4. The title and
  // the background each come straight after a hovered item, so the test sees that item turn grey
  // again.
  const Case cases[] = {{"Sphere1", 2}, {"Torus1", 0},      {"title", -1},  {"Torus2", 1},
                        {"Sphere3", 3}, {"background", -1}, {"Sphere2", 4}, {"title", -1}};
  for (const Case& c : cases) {
    const std::string where = c.where;
    Pixel p{3, 300};  // background: the lower left corner
    if (where == "title") p = TitlePixel();
    // Items are found by the name of their object. The title and the background match none of the
    // five, so p keeps the value set above.
    for (int k = 0; k < 5; ++k)
      if (f.Item(k)->Name == where) p = ItemPixel(k);
    MoveTo(p);
    EXPECT_EQ(f.HoverItem, c.item) << where << " at " << p.x << "," << p.y;
    ExpectDiffuses(f, c.item);
  }
  // Only the title is there: picked, yet no item.
  EXPECT_EQ(PickObject(f.GLSceneViewer1, TitlePixel().x, TitlePixel().y), f.SpaceText4);
}

TEST_F(DialogTest, AClickOnNothingStoresNothingAndAnyButtonChoosesAnItem) {
  TForm2& f = Open();
  Click({3, 300});
  EXPECT_FALSE(Stored("MeshResolutions"));
  ExpectEmissions(f, 1);
  for (int button : {1, 0, 2}) {  // right, left, middle
    // Each button gets an item of its own (right 2, left 0, middle 4), so a click that stored
    // nothing would leave the previous number and fail. The choice is stored by the click itself,
    // without OK.
    const int item = button == 1 ? 2 : button == 0 ? 0 : 4;
    Click(ItemPixel(item), button);
    ExpectEmissions(f, item);
    ASSERT_TRUE(Stored("MeshResolutions"));
    EXPECT_EQ(Stored("MeshResolutions")->data, Dword(item)) << "button " << button;
  }
}

TEST_F(DialogTest, AControlOverTheViewKeepsTheMouseFromTheView) {
  TForm2& f = Open();
  MoveTo(ItemPixel(2));
  ASSERT_EQ(f.HoverItem, 2);
  const TCheckBox& box = *f.MoleculeBoxes[13];  // lies over the big ball
  // Box 13 is at 172, 130, so the pointer goes to 272, 138. HoverItem keeps its 2 because the box
  // takes the move, and the view does not even learn that the pointer has left the item.
  MoveTo({box.Left + 100, box.Top + 8});
  EXPECT_EQ(f.HoverItem, 2);
}

// A window of twice the pixels it was asked for (a Wayland output at scale 2): the same
// layout, its items and controls where the mouse finds them at scale 1.
TEST_F(DialogTest, AtTwiceThePixelsTheMouseFindsWhatItFindsAtOnce) {
  TForm2& f = Open();
  // Collected before the resize, because these must be the places at which the items are found at
  // scale 1.
  Pixel items[5];
  for (int k = 0; k < 5; ++k) items[k] = ItemPixel(k);
  // The window is the 488 x 313 view inside a 2-pixel border, 492 x 317 in all. Doubled, the
  // border is 4 pixels wide, which is where ViewportX must start.
  f.OnResize(2 * 492, 2 * 317, 2 * 492);
  EXPECT_EQ(f.GLSceneViewer1.Width(), 2 * 488);
  EXPECT_EQ(f.GLSceneViewer1.ViewportX, 4);
  for (int k = 0; k < 5; ++k) {
    // The handlers take window pixels. A view pixel x at scale 1 covers 4 + 2x and 4 + 2x + 1
    // here, and the second of the two is tried: 100 becomes 205.
    f.OnMouseMove(4 + 2 * items[k].x + 1, 4 + 2 * items[k].y + 1, ShiftState::None());
    EXPECT_EQ(f.HoverItem, k) << "item " << k << " at " << items[k].x << "," << items[k].y;
  }
  TCheckBox& box = *f.MoleculeBoxes[13];
  ASSERT_TRUE(box.Checked());
  // Left and Top stay in scale 1 units after the resize, so they are doubled here: 4 + 2 * (172 +
  // 100) = 548 across and 4 + 2 * (130 + 8) = 280 down.
  f.OnMouseDown(0, 4 + 2 * (box.Left + 100), 4 + 2 * (box.Top + 8), ShiftState::None());
  EXPECT_FALSE(box.Checked());
}

TEST_F(DialogTest, EnterEscapeAndTheButtonStoreTheTicks) {
  for (const char* how : {"Enter", "Escape", "click OK", "Space on OK"}) {
    // Every round must start from the defaults, or the ticks stored by the round before would be
    // loaded and the clicks below would turn them the other way.
    DeleteCurrentUserKey(kKey);
    TForm2& f = Open();
    // The click also moves the focus to box 4, which is why a single Tab then reaches box 5.
    Click({f.MoleculeBoxes[4]->Left + 5, f.MoleculeBoxes[4]->Top + 8});  // untick box 4
    Key(kVkTab);                                                         // to box 5
    Key(kVkSpace);                                                       // untick it
    Key(kVkTab, ShiftState::OnlyShift());
    Key(kVkTab, ShiftState::OnlyShift());  // back to box 3
    EXPECT_EQ(f.FocusedControl(), f.MoleculeBoxes[3]) << how;
    // This leaves the focus on Show FPS. Enter therefore has to reach OK as the default button,
    // and one Shift+Tab is enough to get to OK itself.
    Click({f.CheckBoxFPS.Left + 3, f.CheckBoxFPS.Top + 8});  // tick Show FPS
    const std::string h = how;
    if (h == "Enter") Key(kVkReturn);
    if (h == "Escape") Key(kVkEscape);
    if (h == "click OK") Click({f.Button1.Left + 10, f.Button1.Top + 10});
    if (h == "Space on OK") {
      Key(kVkTab, ShiftState::OnlyShift());  // from Show FPS to OK
      Key(kVkSpace);
    }
    // Closing takes effect here and not within the key or click, so the checks on the closed
    // window have to follow this call.
    DeliverCloses();
    EXPECT_TRUE(f.NativeWindow()->IsClosed()) << how;
    EXPECT_TRUE(f.OkPressed()) << how;
    EXPECT_FALSE(f.StoreFailed()) << how;
    // One byte for each of the 28 molecules, in box order, 1 for ticked. Only boxes 4 and 5 were
    // unticked, one by mouse and one by keyboard.
    std::vector<std::uint8_t> want(28, 1);
    want[4] = want[5] = 0;
    ASSERT_TRUE(Stored("ArrayIsShowRes")) << how;
    EXPECT_EQ(Stored("ArrayIsShowRes")->data, want) << how;
    EXPECT_EQ(Stored("isShowFPS")->data, Dword(1)) << how;
    for (TCheckBox* box : f.MoleculeBoxes) EXPECT_EQ(box, nullptr);  // freed by FormClose
    EXPECT_FALSE(f.GLCadencer1.Enabled());
  }
}

TEST_F(DialogTest, AStoredShowFpsOpensTickedAndOkKeepsIt) {
  for (const std::uint16_t key : {kVkReturn, kVkEscape}) {
    Put("isShowFPS", kRegDword, Dword(1));
    TForm2& f = Open();
    EXPECT_TRUE(f.CheckBoxFPS.Checked()) << key;
    Key(key);
    EXPECT_EQ(Stored("isShowFPS")->data, Dword(1)) << key;
  }
}

TEST_F(DialogTest, UntickingEveryBoxStores28ZeroBytes) {
  TForm2& f = Open();
  // The point 5 across and 8 down lies inside a box of 160 x 17, at half its height. Every box
  // starts ticked, so one click each clears them all.
  for (TCheckBox* box : f.MoleculeBoxes) Click({box->Left + 5, box->Top + 8});
  Key(kVkReturn);
  // With nothing ticked the value is still written at its full length. It is read without
  // DeliverCloses, so OK has to store while the key is handled, before the window closes.
  EXPECT_EQ(Stored("ArrayIsShowRes")->data, std::vector<std::uint8_t>(28, 0));
  EXPECT_EQ(Stored("isShowFPS")->data, Dword(0));
}

TEST_F(DialogTest, AltF4AndTheWindowManagersCloseStoreNothing) {
  for (const char* how : {"Alt+F4", "close command"}) {
    DeleteCurrentUserKey(kKey);
    // A single tick at 7 differs both from the defaults, where all are ticked, and from what the
    // clicks below leave on screen. Writing either of those would change the stored bytes and be
    // noticed.
    std::vector<std::uint8_t> stored(28, 0);
    stored[7] = 1;
    Put("ArrayIsShowRes", kRegBinary, stored);
    Put("isShowFPS", kRegDword, Dword(0));
    TForm2& f = Open();
    EXPECT_TRUE(f.MoleculeBoxes[7]->Checked());
    EXPECT_FALSE(f.MoleculeBoxes[8]->Checked());
    Click({f.MoleculeBoxes[8]->Left + 5, f.MoleculeBoxes[8]->Top + 8});
    Click({f.CheckBoxFPS.Left + 3, f.CheckBoxFPS.Top + 8});
    // The item is the exception to closing without storing: its click has already written 3, and
    // the close does not take that back.
    Click(ItemPixel(3));  // a chosen item is stored at once, whatever follows
    if (std::string(how) == "Alt+F4")
      Key(kVkF4, ShiftState::OnlyAlt());
    else
      f.NativeWindow()->Close();
    DeliverCloses();
    EXPECT_TRUE(f.NativeWindow()->IsClosed()) << how;
    EXPECT_FALSE(f.OkPressed()) << how;
    EXPECT_EQ(Stored("ArrayIsShowRes")->data, stored) << how;
    EXPECT_EQ(Stored("isShowFPS")->data, Dword(0)) << how;
    EXPECT_EQ(Stored("MeshResolutions")->data, Dword(3)) << how;
  }
}

TEST_F(DialogTest, AStoredItemOutsideZeroToFourMarksNothing) {
  // -1 is stored as 0xffffffff and must be read back as a signed number below the range. 0 and 4
  // are the ends of the range and still mark their items.
  for (std::int32_t stored : {-1, 5, 1000, 0, 4}) {
    Put("MeshResolutions", kRegDword, Dword(static_cast<std::uint32_t>(stored)));
    TForm2& f = Open();
    // A number out of range leaves all five navy. It does not fall back to item 1, as a missing
    // value does.
    ExpectEmissions(f, stored >= 0 && stored <= 4 ? stored : -1);
  }
}

TEST_F(DialogTest, AReadErrorStopsFormCreateThereAndIsShown) {
  struct Case {
    const char* value;
    bool boxes_made;
  };
  // The two cases show the order of the steps in FormCreate: isShowFPS is read before the boxes
  // are made, MeshResolutions after them, and the cadencer is enabled last. An error ends the
  // sequence where it happens.
  for (const Case& c : {Case{"isShowFPS", false}, Case{"MeshResolutions", true}}) {
    DeleteCurrentUserKey(kKey);
    platform.errors.clear();
    // The name is one the dialog reads, but the type is a string where it expects a 32-bit number,
    // so the read fails on the type.
    Put(c.value, kRegString, {'x', 0});
    TForm2& f = Open();
    ASSERT_EQ(platform.errors.size(), 1u) << c.value;
    EXPECT_EQ(platform.errors[0], std::string("Invalid data type for '") + c.value + "'");
    EXPECT_EQ(f.MoleculeBoxes[0] != nullptr, c.boxes_made) << c.value;
    EXPECT_FALSE(f.GLCadencer1.Enabled()) << c.value;  // the last step never ran
    Key(kVkReturn);
    DeliverCloses();
    EXPECT_TRUE(f.NativeWindow()->IsClosed());
    // Without the boxes nothing is stored; with them OK stores as always.
    EXPECT_EQ(Stored("ArrayIsShowRes").has_value(), c.boxes_made) << c.value;
    // One error comes from opening. When the boxes were never made, Enter adds a second one, and
    // the window closes all the same.
    EXPECT_EQ(platform.errors.size(), c.boxes_made ? 1u : 2u) << c.value;
  }
}

TEST_F(DialogTest, AnUnusableValueBesideTheDialogsOwnNeitherBreaksItNorIsTouched) {
  struct Stray {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };
  // Each entry has a name the dialog does not store on OK, with a type or number that cannot be
  // used. Opening must get past it without an error, and storing must leave it alone.
  const Stray strays[] = {{"MaxFrameRate", kRegString, {'3', '0', 0}},
                          {"MaxFrameRate", kRegDword, Dword(0xffffffff)},
                          {"IdleMinutes", kRegString, {'5', 0}},
                          {"MoleculeFolder", kRegDword, Dword(7)}};
  for (const Stray& stray : strays) {
    DeleteCurrentUserKey(kKey);
    platform.errors.clear();
    Put(stray.name, stray.type, stray.data);
    TForm2& f = Open();
    // The message may index errors[0] because gtest evaluates what is streamed only if the
    // expectation fails, and then the list has at least one entry.
    EXPECT_TRUE(platform.errors.empty()) << stray.name << ": " << platform.errors[0];
    for (TCheckBox* box : f.MoleculeBoxes) ASSERT_NE(box, nullptr) << stray.name;
    EXPECT_TRUE(f.GLCadencer1.Enabled()) << stray.name;
    Click({f.MoleculeBoxes[2]->Left + 5, f.MoleculeBoxes[2]->Top + 8});
    Key(kVkEscape);
    DeliverCloses();
    std::vector<std::uint8_t> want(28, 1);
    want[2] = 0;
    ASSERT_TRUE(Stored("ArrayIsShowRes")) << stray.name;
    EXPECT_EQ(Stored("ArrayIsShowRes")->data, want) << stray.name;
    EXPECT_TRUE(platform.errors.empty()) << stray.name;
    // Type and bytes are both compared, since a value written back in a usable form would also
    // count as touched.
    const auto kept = Stored(stray.name);
    ASSERT_TRUE(kept) << stray.name;
    EXPECT_EQ(kept->type, stray.type) << stray.name;
    EXPECT_EQ(kept->data, stray.data) << stray.name;
  }
}

#ifndef _WIN32
TEST_F(DialogTest, AWriteErrorIsShownAndTheDialogStillCloses) {
  TForm2& f = Open();
  // An ordinary file stands where the settings folder should be, so nothing can be created beneath
  // it. The variable is changed only after Open, so reading works and just the storing fails.
  const auto blocker = dir_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  Key(kVkEscape);
  DeliverCloses();
  // OK has the ticks to store as well, yet only one error appears: the failure at isShowFPS ends
  // the storing, and the ticks are not tried.
  ASSERT_EQ(platform.errors.size(), 1u);
  // rfind with position 0 tests for a prefix. The rest of the message depends on the path and the
  // system, so it is not compared.
  EXPECT_EQ(platform.errors[0].rfind("Failed to set data for 'isShowFPS': cannot save ", 0), 0u)
      << platform.errors[0];
  EXPECT_TRUE(f.NativeWindow()->IsClosed());
  EXPECT_TRUE(f.StoreFailed());  // so the process ends with a failure
  Click(ItemPixel(0));  // the window is gone: nothing more happens
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
}
#endif

// The focus runs in a ring: OK, Show FPS, boxes 0 to 27, the folder button, and OK again. The
// hidden controls of the form are not stops in it.
TEST_F(DialogTest, TabWalksOkShowFpsTheBoxesAndTheFolderButtonAndBack) {
  TForm2& f = Open();
  EXPECT_EQ(f.FocusedControl(), &f.Button1);
  Key(kVkTab);
  EXPECT_EQ(f.FocusedControl(), &f.CheckBoxFPS);
  Key(kVkSpace);
  EXPECT_TRUE(f.CheckBoxFPS.Checked());
  Key(kVkTab);
  EXPECT_EQ(f.FocusedControl(), f.MoleculeBoxes[0]);
  Key(kVkTab, ShiftState::OnlyShift());
  Key(kVkTab, ShiftState::OnlyShift());
  EXPECT_EQ(f.FocusedControl(), &f.Button1);
  Key(kVkTab, ShiftState::OnlyShift());  // wraps to the folder button, then the last box
  EXPECT_EQ(f.FocusedControl(), &f.ButtonMoleculeFolder);
  Key(kVkTab, ShiftState::OnlyShift());
  EXPECT_EQ(f.FocusedControl(), f.MoleculeBoxes[27]);
  // A click on the box's caption, 40 pixels in, both takes the focus and unticks the box.
  Click({f.MoleculeBoxes[9]->Left + 40, f.MoleculeBoxes[9]->Top + 5});
  EXPECT_EQ(f.FocusedControl(), f.MoleculeBoxes[9]);
  EXPECT_FALSE(f.MoleculeBoxes[9]->Checked());
}

TEST_F(DialogTest, ConfigureModeOpensTheDialogWindowCentredWithoutFrame) {
  TForm2& f = Open();
  // The cast is unchecked and holds because these tests run on the headless platform, whose
  // windows are of this class.
  const auto* w = static_cast<const HeadlessWindow*>(f.NativeWindow());
  EXPECT_EQ(w->options.kind, WindowKind::kDialog);
  EXPECT_EQ(w->options.width, 492);  // 488 x 313 inside a 2-pixel border
  EXPECT_EQ(w->options.height, 317);
}

// NextUtf8 moves i on past the character it reads, so the loop has no step of its own. It answers
// U+FFFD for bytes that form no character, which is what a cut through the middle of a letter
// would leave.
bool WholeCharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size();)
    if (NextUtf8(text, i) == U'\uFFFD') return false;
  return true;
}

TEST(MoleculeFolderCaption, ALongPathLosesItsFirstFoldersThenWholeCharacters) {
  const struct {
    const char* path;
    std::size_t bytes;  // what fits
    const char* shown;
  } rows[] = {
      {"/home/ann/mols", 20, "/home/ann/mols"},
      {"/home/ann/very/long/folder/names", 20, ".../folder/names"},
      {"C:\\Users\\Ann\\Documents\\Glimmerdrift", 20, "...\\Glimmerdrift"},
      // Two bytes a letter: the last name loses whole letters.
      {"/home/ann/Молекулы", 18, "...олекулы"},
  };
  for (const auto& r : rows) {
    // With widths equal to byte counts, the limit in each row is simply a number of bytes. In the
    // last row the eight letters take 16 and the dots 3, which is 19 and over 18; without the
    // first letter it is 17.
    std::vector<int> bytes;  // each character as wide as its bytes
    // from holds the start of the character being read and i its end, so the difference is its
    // length: 1 for a slash, 2 for a Cyrillic letter.
    for (std::size_t i = 0, from = 0; i < std::strlen(r.path); from = i) {
      NextUtf8(r.path, i);
      bytes.push_back(static_cast<int>(i - from));
    }
    const std::string shown = ElidePath(r.path, bytes, 3, static_cast<int>(r.bytes));
    EXPECT_EQ(shown, r.shown) << r.path;
    EXPECT_TRUE(WholeCharacters(shown)) << shown;
  }
}

#ifndef _WIN32
// Stored strings carry a terminating zero, so it is added to the bytes here.
std::vector<std::uint8_t> Text(const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return data;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a dialog opened afterwards looks at the folder.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST_F(DialogTest, TheFolderLineCountsTheUsersMoleculesAndItsButtonMakesAndOpensTheFolder) {
  // The folder does not exist yet. The dialog must open with a count of none, and only the press
  // of the button creates it.
  const std::filesystem::path mine = dir_ / "mine";
  Put("MoleculeFolder", kRegString, Text(mine.string()));
  TForm2& f = Open();
  EXPECT_EQ(f.LabelMoleculeCount.Caption, "No molecule files in");
  EXPECT_EQ(f.LabelMoleculeFolder.Caption, mine.string());
  EXPECT_EQ(f.ControlAt(f.LabelMoleculeFolder.Left + 5, f.LabelMoleculeFolder.Top + 5),
            &f.LabelMoleculeFolder);  // the scene behind the line is out of reach
  // Space on the focused button, as a user without a mouse would press it.
  for (int i = 0; i < 40 && f.FocusedControl() != &f.ButtonMoleculeFolder; ++i) Key(kVkTab);
  ASSERT_EQ(f.FocusedControl(), &f.ButtonMoleculeFolder);
  Key(kVkSpace);
  EXPECT_TRUE(std::filesystem::is_directory(mine));
  EXPECT_EQ(platform.opened_folders, std::vector<std::string>{mine.string()});
  EXPECT_TRUE(platform.errors.empty());

  // An SD file of two records and an XYZ file: two files, counted without reading them.
  WriteFile(mine / "two.sdf",
            "first\n\n\n  1  0\n    0.0 0.0 0.0 C  0\nM  END\n$$$$\n"
            "second\n\n\n  1  0\n    0.0 0.0 0.0 N  0\nM  END\n$$$$\n");
  WriteFile(mine / "one.xyz", "1\nwater-ish\nO 0 0 0\n");
  TForm2& again = Open();
  // The count is of files: two, although they hold three molecules between them.
  EXPECT_EQ(again.UserMoleculeCount, 2);
  EXPECT_EQ(again.LabelMoleculeCount.Caption, "2 molecule files in");
  // A single file named as the folder opens the folder holding it.
  Put("MoleculeFolder", kRegString, Text((mine / "one.xyz").string()));
  TForm2& one = Open();
  EXPECT_EQ(one.LabelMoleculeCount.Caption, "1 molecule file in");
  Click({one.ButtonMoleculeFolder.Left + 10, one.ButtonMoleculeFolder.Top + 10});
  EXPECT_TRUE(platform.errors.empty()) << platform.errors.front();
  // The first entry is from Space on the first dialog, the second from the click here. The setting
  // named one.xyz, but the folder opened is the one that holds it.
  EXPECT_EQ(platform.opened_folders, (std::vector<std::string>{mine.string(), mine.string()}));
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonAndOtherwiseOk) {
  Put("MoleculeFolder", kRegString, Text((dir_ / "mine").string()));
  TForm2& f = Open();
  // 28 boxes, OK, Show FPS and the folder button make 31 stops, so 40 presses are enough to reach
  // any of them. The bound keeps the test from hanging if the button cannot be focused.
  for (int i = 0; i < 40 && f.FocusedControl() != &f.ButtonMoleculeFolder; ++i) Key(kVkTab);
  ASSERT_EQ(f.FocusedControl(), &f.ButtonMoleculeFolder);
  Key(kVkReturn);  // the folder opens and the dialog stays
  DeliverCloses();
  EXPECT_EQ(platform.opened_folders, std::vector<std::string>{(dir_ / "mine").string()});
  EXPECT_FALSE(f.NativeWindow()->IsClosed());
  EXPECT_FALSE(Stored("ArrayIsShowRes"));
  Key(kVkTab);  // OK, a push button too
  ASSERT_EQ(f.FocusedControl(), &f.Button1);
  Key(kVkTab);  // Show FPS: Enter presses the default button, OK
  Key(kVkReturn);
  DeliverCloses();
  // Still the one folder from the first Enter: on a check box the key goes to OK and not to the
  // folder button.
  EXPECT_EQ(platform.opened_folders.size(), 1u);
  EXPECT_TRUE(f.OkPressed());
  EXPECT_TRUE(f.NativeWindow()->IsClosed());
  EXPECT_TRUE(Stored("ArrayIsShowRes"));
}

TEST(MoleculeFolderCaption, TheHomeFolderIsWrittenAsTilde) {
  // Copied into a string of its own, because the setenv calls below may change the text that
  // getenv points to.
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Row {
    const char* home;
    const char* folder;
    const char* shown;
  };
  // The home folder must match as whole folder names: /home/anna begins with the text /home/ann
  // but is a different folder. A home of / is not shortened either, since every absolute path lies
  // under it.
  for (const Row& r :
       {Row{"/home/ann", "/home/ann/.local/share/glimmerdrift/molecules",
            "~/.local/share/glimmerdrift/molecules"},
        Row{"/home/ann", "/home/ann", "~"}, Row{"/home/ann", "/home/anna/mols", "/home/anna/mols"},
        Row{"/home/ann", "/srv/mols", "/srv/mols"}, Row{"/", "/srv/mols", "/srv/mols"}}) {
    ::setenv("HOME", r.home, 1);
    EXPECT_EQ(FolderCaption(r.folder), r.shown) << r.home << " " << r.folder;
  }
  ::setenv("HOME", old_home.c_str(), 1);
}

// The system's path labels, cut as they were cut before: a candidate at a time, the whole
// text measured again for each.
std::string ElideByRetrying(const std::string& path, int width,
                            const std::function<int(const std::string&)>& measure) {
  std::string text = path;
  // The search starts at 1 to pass over a leading separator. After a cut, from stands on the
  // separator used, and the loop's step moves beyond it to look for the next one.
  for (std::size_t from = 1; measure(text) > width && from < path.size(); ++from) {
    const std::size_t cut = path.find_first_of("/\\", from);
    if (cut == std::string::npos) {
      while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
      // No separator is left, so the last name now loses a letter at a time. The loop above has
      // moved from past the trailing bytes of a UTF-8 letter, so the cut falls between letters.
      text = "..." + path.substr(from);
    } else {
      from = cut;
      text = "..." + path.substr(cut);
    }
  }
  return text;
}

// ElidePath is given the width of each character once, and this checks it in two ways: against
// rows worked out by hand, and against ElideByRetrying over a range of widths.
TEST(MoleculeFolderCaption, APathIsCutAtTheFirstFolderOrLetterFromWhichItFits) {
  // Letters 3 pixels wide, separators and dots 1 (so "..." is 3), any UTF-8 letter 3.
  const auto advances = [](const std::string& text) {
    std::vector<int> widths;
    for (std::size_t i = 0; i < text.size();) {
      const char32_t c = NextUtf8(text, i);
      widths.push_back(c == '/' || c == '\\' || c == '.' ? 1 : 3);
    }
    return widths;
  };
  const auto measure = [&](const std::string& text) {
    int sum = 0;
    for (int w : advances(text)) sum += w;
    return sum;
  };
  struct Row {
    const char* path;
    int width;
    const char* shown;
  };
  // /a/bb/ccc is 21 wide, and .../bb/ccc is 20. At 13 .../ccc just fits; at 12 its separator goes
  // too, and at 11 the first letter follows. However narrow the space, the last letter stays, and
  // a path of one character or none is returned whole.
  for (const Row& r :
       {Row{"/a/bb/ccc", 21, "/a/bb/ccc"}, Row{"/a/bb/ccc", 20, ".../bb/ccc"},
        Row{"/a/bb/ccc", 13, ".../ccc"}, Row{"/a/bb/ccc", 12, "...ccc"},
        Row{"/a/bb/ccc", 11, "...cc"}, Row{"/a/bb/ccc", 6, "...c"}, Row{"/a/bb/ccc", 0, "...c"},
        Row{"\\x\\yyyyy", 10, "...yy"}, Row{"/äöü", 9, "...öü"}, Row{"/äöü", 0, "...ü"},
        Row{"/", 0, "/"}, Row{"", 0, ""}}) {
    const std::vector<int> widths = advances(r.path);
    EXPECT_EQ(ElidePath(r.path, widths, 3, r.width), r.shown) << r.path << " in " << r.width;
  }
  // Every width at which the last character fits, for a few real paths: the same as
  // measuring candidate after candidate.
  for (const std::string path :
       {"/home/ann/.local/share/glimmerdrift/molecules", "C:\\Users\\Ann\\Documents\\Mols",
        "/srv/a-name-without-any-more-folders", "relative/mols/ünïcödé/名前", "/x//y/"}) {
    const std::vector<int> widths = advances(path);
    // The range starts where the dots and the last character fit. Below that the two may part:
    // ElideByRetrying can step past a last letter of several bytes to the bare dots, while
    // ElidePath keeps the letter. It ends one past the full width, where the path comes back
    // uncut.
    for (int width = 3 + widths.back(); width <= measure(path) + 1; ++width)
      EXPECT_EQ(ElidePath(path, widths, 3, width), ElideByRetrying(path, width, measure))
          << path << " in " << width;
  }
}

// 65,536 characters, as many folders or as one long name: the dialog measures the path
// once, whatever its length, and opens.
TEST_F(DialogTest, AFolderPathOf65536CharactersIsShortenedAndTheDialogOpens) {
  std::string folders = "/", one_name = "/";
  while (folders.size() < 65536) folders += "folder-" + std::to_string(folders.size()) + "/";
  // The loop stops at or a little beyond 65536, so this trims to the exact length, possibly in the
  // middle of a name.
  folders.resize(65536);
  one_name.resize(65536, 'm');
  for (const std::string& path : {folders, one_name}) {
    Put("MoleculeFolder", kRegString, Text(path));
    TForm2& f = Open();
    EXPECT_TRUE(platform.errors.empty());
    // The caption keeps the full path; the shortening for the label's width is worked out
    // separately, as below.
    EXPECT_EQ(f.LabelMoleculeFolder.Caption, path);
    const std::vector<int> widths = *MeasureText("Liberation Sans", 11, path);
    const std::string shown = ElidePath(path, widths, 9, f.LabelMoleculeFolder.Width);
    EXPECT_TRUE(shown.starts_with("...")) << shown;
    // Whatever follows the three dots has to be an unbroken end of the path, with nothing changed
    // or left out inside it.
    EXPECT_TRUE(path.ends_with(shown.substr(3))) << shown;
    EXPECT_GT(shown.size(), 10u) << shown;  // as much of the end as fits
  }
}

TEST_F(DialogTest, AFolderThatCannotBeMadeOrOpenedIsShownAndTheDialogGoesOn) {
  // A file cannot hold a folder, so making mine beneath it must fail.
  WriteFile(dir_ / "blocker", "a file where a folder should go");
  Put("MoleculeFolder", kRegString, Text((dir_ / "blocker" / "mine").string()));
  TForm2& f = Open();
  const Pixel button{f.ButtonMoleculeFolder.Left + 10, f.ButtonMoleculeFolder.Top + 10};
  Click(button);
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_NE(platform.errors[0].find("could not be made"), std::string::npos) << platform.errors[0];
  EXPECT_TRUE(platform.opened_folders.empty());

  // This folder can be made, so the failure now comes from the next step, opening it, for which
  // the platform is told to report an error.
  Put("MoleculeFolder", kRegString, Text((dir_ / "mine").string()));
  platform.open_folder_error = "xdg-open is not installed (package xdg-utils)";
  TForm2& again = Open();
  Click({again.ButtonMoleculeFolder.Left + 10, again.ButtonMoleculeFolder.Top + 10});
  // The list was not cleared in between: the first entry is still the folder that could not be
  // made.
  ASSERT_EQ(platform.errors.size(), 2u);
  EXPECT_NE(platform.errors[1].find("xdg-open is not installed"), std::string::npos);
  EXPECT_NE(platform.errors[1].find("The folder " + (dir_ / "mine").string() + " "),
            std::string::npos)
      << "named, so the user can go there: " << platform.errors[1];
  Key(kVkEscape);  // the dialog still stores and closes
  DeliverCloses();
  EXPECT_TRUE(again.NativeWindow()->IsClosed());
  EXPECT_TRUE(Stored("ArrayIsShowRes"));
}
#endif

}  // namespace
}  // namespace gd
