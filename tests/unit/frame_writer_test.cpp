/*
 * Drives a clip writer through its whole life: a name is turned into a format, a writer is opened
 * on the target, frames are added in order from 0, and Commit puts the result in place. Until
 * Commit succeeds the target must stay as it was, and a writer destroyed without it must clean up
 * after itself. The tests therefore compare folder listings before and after, which also shows
 * temporary files left behind. Frame contents are computed from the frame's index, so decoded
 * pixels tell which frame ended up in which file.
 */
#include "app/frame_writer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#ifdef GD_HAVE_WEBP
#include <webp/mux.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

// 32 by 16 pixels, 10 frames a second, 3 frames. Frame's colours allow for more frames only up to
// index 6: 6 * 40 is 240, but 7 * 40 is 280 and would wrap in a byte.
constexpr ClipShape kClip{32, 16, 10, 3};

// Frame i: every pixel (i * 40, 255 - i * 40, 7).
std::vector<std::uint8_t> Frame(int i) {
  // Three bytes a pixel with no padding between rows, 32 * 16 * 3 = 1536 bytes. Frame 2, for
  // example, is (80, 175, 7) throughout.
  std::vector<std::uint8_t> rgb(kClip.width * kClip.height * 3);
  for (std::size_t p = 0; p < rgb.size(); p += 3) {
    rgb[p] = static_cast<std::uint8_t>(i * 40);
    rgb[p + 1] = static_cast<std::uint8_t>(255 - i * 40);
    rgb[p + 2] = 7;
  }
  return rgb;
}

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  // Binary mode keeps Windows from translating line ends, so the sizes and image data are those on
  // disk. A file that cannot be opened gives an empty vector.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The RGB pixels of a PNG file; empty when it does not decode.
std::vector<std::uint8_t> DecodedPng(const fs::path& file, int& width, int& height) {
  const std::vector<std::uint8_t> bytes = Bytes(file);
  int channels = 0;
  // The last argument makes stb deliver three channels whatever the file holds; channels only
  // receives the file's own count. The size computed below relies on that 3.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 3);
  if (pixels == nullptr) return {};
  std::vector<std::uint8_t> rgb(pixels, pixels + width * height * 3);
  // The pixels belong to stb and are copied into the vector before they are released.
  stbi_image_free(pixels);
  return rgb;
}

// The names directly inside a folder, subfolders included but not entered. A directory iterator
// gives no particular order, so they are sorted to be comparable with a literal list; expected
// lists must be in sorted order too.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Adds every frame of kClip; gives the first error.
std::string AddAll(FrameWriter& writer) {
  // An empty result means that every Add succeeded. Adding stops at the first failure, so the
  // message is that of the frame that failed.
  std::string error;
  for (int i = 0; i < kClip.frames; ++i)
    if (!writer.Add(i, Frame(i), error)) return error;
  return {};
}

TEST(FormatForName, ByExtensionOrFolder) {
  const test::ScopedTempDir dir("gd-format-");
  // A folder whose name ends like a PNG file: what exists on disk must win over the extension.
  fs::create_directory(dir.path() / "looks.png");
  struct Case {
    std::string name;
    std::optional<ClipFormat> format;
  };
  const Case cases[] = {
      {"clip.png", ClipFormat::kPng},
      {"CLIP.PNG", ClipFormat::kPng},
      {"shots/", ClipFormat::kPngFolder},
      {"shots", ClipFormat::kPngFolder},
      {"shots.v2/", ClipFormat::kPngFolder},
      {(dir.path() / "looks.png").string(), ClipFormat::kPngFolder},  // an existing folder
      {"clip.gif", std::nullopt},
      {"clip.mp4", std::nullopt},
      {"clip.webp.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FormatForName(c.name, error), c.format) << c.name;
    // A message is given exactly when no format is: callers can rely on either one. The string is
    // new for each case, so an earlier message cannot satisfy the check.
    EXPECT_EQ(error.empty(), c.format.has_value()) << c.name << ": " << error;
    if (c.format) continue;
    for (const char* said : {"name.png (the last frame)", "name/ (numbered PNGs in a folder)"})
      EXPECT_NE(error.find(said), std::string::npos) << c.name << ": " << error;
    // The message may suggest WebP only in a build that can write it.
    EXPECT_EQ(error.find("name.webp") != std::string::npos, CanWriteWebp()) << error;
  }
  std::string error;
  // Kept out of the table because the right answer depends on the build. The mixed case also shows
  // that the extension is matched without regard to case.
  const std::optional<ClipFormat> webp = FormatForName("clip.WebP", error);
  if (CanWriteWebp()) {
    EXPECT_EQ(webp, ClipFormat::kWebp);
  } else {
    EXPECT_FALSE(webp);
    EXPECT_NE(error.find("this build cannot write WebP"), std::string::npos) << error;
    EXPECT_NE(error.find("name.png (the last frame)"), std::string::npos) << error;
  }
}

TEST(FrameWriter, PngIsTheLastFrameAndAppearsOnlyWhenCommitted) {
  const test::ScopedTempDir dir("gd-png-");
  const fs::path target = dir.path() / "clip.png";
  std::string error;
  auto writer = OpenFrameWriter(target.string(), ClipFormat::kPng, kClip, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(AddAll(*writer), "");
  // All frames are in by now, yet nothing may show under the final name before Commit.
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(writer->Commit(error)) << error;
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"clip.png"});
  int width = 0, height = 0;
  // Of the three frames only index 2 may remain. The listing above has one entry, so the temporary
  // file is gone as well.
  EXPECT_EQ(DecodedPng(target, width, height), Frame(kClip.frames - 1));
  EXPECT_EQ(width, kClip.width);
  EXPECT_EQ(height, kClip.height);
}

TEST(FrameWriter, NothingIsLeftWhenNotCommitted) {
  const test::ScopedTempDir dir("gd-abandoned-");
  // The unnamed stream closes at the end of this statement, so the 13 bytes are on disk before a
  // writer is opened over them.
  std::ofstream(dir.path() / "clip.png") << "an older clip";
  for (const auto& [name, format] :
       {std::pair{"clip.png", ClipFormat::kPng}, std::pair{"frames/", ClipFormat::kPngFolder},
        std::pair{"clip.webp", ClipFormat::kWebp}}) {
    if (format == ClipFormat::kWebp && !CanWriteWebp()) continue;
    std::string error;
    auto writer = OpenFrameWriter((dir.path() / name).string(), format, kClip, error);
    ASSERT_TRUE(writer) << name << ": " << error;
    // The older clip and one temporary entry. For clip.png the target is the older clip itself, so
    // the second name can only be the temporary file.
    EXPECT_EQ(Names(dir.path()).size(), 2u) << name << ": a temporary file beside the target";
    EXPECT_EQ(AddAll(*writer), "") << name;
    // Destroying the writer is what abandons the clip; the listing has to come after it.
    writer.reset();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"clip.png"}) << name;
  }
  EXPECT_EQ(Bytes(dir.path() / "clip.png").size(), 13u) << "the older clip was touched";
}

TEST(FrameWriter, FolderOfNumberedPngsNewOrExisting) {
  const test::ScopedTempDir dir("gd-folder-");
  const fs::path folder = dir.path() / "frames";
  // The order matters: the first pass creates the folder, and the second finds it there with the
  // first pass's three frames and adds a file that is not part of the clip.
  for (const bool existing : {false, true}) {
    if (existing) std::ofstream(folder / "notes.txt") << "mine";
    std::string error;
    auto writer = OpenFrameWriter(folder.string() + "/", ClipFormat::kPngFolder, kClip, error);
    ASSERT_TRUE(writer) << error;
    EXPECT_EQ(AddAll(*writer), "");
    ASSERT_TRUE(writer->Commit(error)) << error;
    std::vector<std::string> expected = {"frame-00001.png", "frame-00002.png", "frame-00003.png"};
    // "notes.txt" sorts after the "frame-" names, so the list stays sorted and expected[i] below
    // is still the file of frame i. File numbers start at 1: frame 0 is frame-00001.png.
    if (existing) expected.push_back("notes.txt");
    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"frames"}) << "a temporary folder left";
    int width = 0, height = 0;
    for (int i = 0; i < kClip.frames; ++i)
      EXPECT_EQ(DecodedPng(folder / expected[i], width, height), Frame(i)) << expected[i];
  }
}

// Over an older clip the folder holds the new clip alone: its frames of higher numbers (and
// of another width of number) go, anything else stays.
TEST(FrameWriter, AnOlderClipInTheFolderIsReplacedWhole) {
  const test::ScopedTempDir dir("gd-older-");
  const fs::path folder = dir.path() / "frames";
  // A folder whose name merely begins like a frame file must survive. This call also creates the
  // parent "frames".
  fs::create_directories(folder / "frame-00009.png.d");
  // Frame 1 is overwritten; 4, 5 and the six-digit 6 lie beyond the new clip and must go.
  // "frame-x.png" has no number and stays.
  for (const char* old : {"frame-00001.png", "frame-00004.png", "frame-00005.png",
                          "frame-000006.png", "frame-x.png", "notes.txt"})
    std::ofstream(folder / old) << "old";
  std::string error;
  auto writer = OpenFrameWriter(folder.string(), ClipFormat::kPngFolder, kClip, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(AddAll(*writer), "");
  ASSERT_TRUE(writer->Commit(error)) << error;
  EXPECT_EQ(Names(folder),
            (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png",
                                      "frame-00009.png.d", "frame-x.png", "notes.txt"}));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"frames"}) << "a temporary folder left";
  int width = 0, height = 0;
  EXPECT_EQ(DecodedPng(folder / "frame-00001.png", width, height), Frame(0));
}

// Something in the way halfway (a folder named like frame 2): the folder stays as it was,
// the older clip whole, and the error names what was in the way.
TEST(FrameWriter, AClashHalfwayLeavesTheFolderAsItWas) {
  const test::ScopedTempDir dir("gd-clash-");
  const fs::path folder = dir.path() / "frames";
  fs::create_directories(folder / "frame-00002.png");
  // The file inside keeps the folder from being empty, so it cannot simply be replaced by a file
  // of the same name.
  std::ofstream(folder / "frame-00002.png" / "inside") << "mine";
  // Each old file holds its own name, 15 bytes, less than the smallest PNG. The size check further
  // down can thus tell an old file from a new frame.
  for (const char* old : {"frame-00001.png", "frame-00003.png", "frame-00004.png"})
    std::ofstream(folder / old) << old;
  const std::vector<std::string> before = Names(folder);
  std::string error;
  auto writer = OpenFrameWriter(folder.string() + "/", ClipFormat::kPngFolder, kClip, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(AddAll(*writer), "");
  EXPECT_FALSE(writer->Commit(error));
  EXPECT_NE(error.find("frame-00002.png"), std::string::npos) << error;
  EXPECT_NE(error.find("the folder is as it was"), std::string::npos) << error;
  // The writer goes before the folder is listed, so that its own cleanup after the failed Commit
  // is covered too.
  writer.reset();
  EXPECT_EQ(Names(folder), before);
  for (const char* old : {"frame-00001.png", "frame-00003.png", "frame-00004.png"})
    EXPECT_EQ(Bytes(folder / old).size(), std::string(old).size()) << old << " was replaced";
  EXPECT_EQ(Names(folder / "frame-00002.png"), std::vector<std::string>{"inside"});
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"frames"}) << "a temporary folder left";
}

TEST(FrameWriter, CannotWriteIsKnownBeforeAnyFrame) {
  const test::ScopedTempDir dir("gd-cannot-");
  std::ofstream(dir.path() / "a-file") << "x";
  struct Case {
    fs::path name;
    ClipFormat format;
    const char* said;
  };
  // In turn: the parent does not exist, the parent is a file, a folder is wanted where a file is,
  // and a file is wanted where a folder is.
  std::vector<Case> cases = {
      {dir.path() / "missing" / "clip.png", ClipFormat::kPng, "cannot write into"},
      {dir.path() / "a-file" / "clip.png", ClipFormat::kPng, "cannot write into"},
      {dir.path() / "a-file", ClipFormat::kPngFolder, "is a file, not a folder"},
      {dir.path(), ClipFormat::kPng, "is a folder"},
  };
  std::vector<std::string> left = {"a-file"};
#ifndef _WIN32  // devices and links as POSIX has them
  // "nowhere" is never created. Listing the directory still gives the link's own name, so
  // "dangling" belongs in the expected names, after "a-file" in sorted order.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  cases.push_back({"/dev/full", ClipFormat::kPngFolder, "\"/dev/full\" is a device, not a folder"});
  cases.push_back(
      {dir.path() / "dangling", ClipFormat::kPngFolder, "is a link to nothing, not a folder"});
  left.push_back("dangling");
#endif
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenFrameWriter(c.name.string(), c.format, kClip, error)) << c.name;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
  }
  // A refused open must leave no trace: neither a temporary file nor a newly created "missing"
  // folder.
  EXPECT_EQ(Names(dir.path()), left);
}

#ifdef GD_HAVE_WEBP
TEST(FrameWriter, WebpHoldsEveryFrameAtItsSize) {
  const test::ScopedTempDir dir("gd-webp-");
  const fs::path target = dir.path() / "clip.webp";
  std::string error;
  auto writer = OpenFrameWriter(target.string(), ClipFormat::kWebp, kClip, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(AddAll(*writer), "");
  ASSERT_TRUE(writer->Commit(error)) << error;
  const std::vector<std::uint8_t> bytes = Bytes(target);
  const WebPData data{bytes.data(), bytes.size()};
  // With 0 the mux refers to the data instead of copying it, so bytes has to outlive the mux.
  WebPMux* mux = WebPMuxCreate(&data, 0);
  ASSERT_NE(mux, nullptr);
  int frames = 0, width = 0, height = 0;
  EXPECT_EQ(WebPMuxNumChunks(mux, WEBP_CHUNK_ANMF, &frames), WEBP_MUX_OK);
  EXPECT_EQ(WebPMuxGetCanvasSize(mux, &width, &height), WEBP_MUX_OK);
  WebPMuxAnimParams loop{};
  EXPECT_EQ(WebPMuxGetAnimationParams(mux, &loop), WEBP_MUX_OK);
  int duration = 0;
  // The mux numbers frames from 1; 0 would ask for the last one.
  for (int i = 1; i <= frames; ++i) {
    WebPMuxFrameInfo frame{};
    ASSERT_EQ(WebPMuxGetFrame(mux, static_cast<std::uint32_t>(i), &frame), WEBP_MUX_OK);
    duration += frame.duration;
    // WebPMuxGetFrame allocates the bitstream and leaves it to the caller to release.
    WebPDataClear(&frame.bitstream);
  }
  WebPMuxDelete(mux);
  EXPECT_EQ(frames, kClip.frames);
  EXPECT_EQ(width, kClip.width);
  EXPECT_EQ(height, kClip.height);
  // A loop count of 0 means endless repetition in WebP.
  EXPECT_EQ(loop.loop_count, 0);
  EXPECT_EQ(duration, 300);  // 3 frames at 10 a second
}
#endif

}  // namespace
}  // namespace gd
