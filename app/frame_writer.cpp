/*
 * Turns RGB frames into a PNG, a folder of numbered PNGs or an animated WebP, and lets the result
 * appear under its own name only at Commit. FormatForName picks the format, and OpenFrameWriter
 * builds the matching writer and opens its temporary file or folder. The caller then passes frames
 * to Add in order and calls Commit once after the last. The two single-file writers share
 * AtomicFile for the temporary file and the rename, while the folder writer moves its frames
 * itself. Destroying a writer without a successful Commit is how a recording is abandoned: the
 * destructors remove what is temporary.
 */
#include "app/frame_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#ifdef GD_HAVE_WEBP
#include <webp/encode.h>
#include <webp/mux.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define GD_GETPID _getpid
#else
#include <unistd.h>
#define GD_GETPID getpid
#endif

namespace gd {
namespace fs = std::filesystem;

namespace {

// [SECTION] Names and formats

constexpr char kAllFormats[] =
    "name.webp (an animated WebP), name.png (the last frame) or name/ (numbered PNGs in a "
    "folder)";
constexpr char kFormatsWithoutWebp[] =
    "name.png (the last frame) or name/ (numbered PNGs in a folder)";

// A backslash counts only on Windows; elsewhere it is an ordinary character in a file name. An
// empty name has no separator.
bool EndsWithSeparator(const std::string& name) {
#ifdef _WIN32
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
#else
  return !name.empty() && name.back() == '/';
#endif
}

// The name without the separators that end a folder's name.
fs::path WithoutTrailingSeparators(std::string name) {
  while (name.size() > 1 && EndsWithSeparator(name)) name.pop_back();
  // "out//" becomes "out", but "/" alone stays. With a separator left on, filename() would be
  // empty and parent_path() the folder itself, so the temporary name would land inside the target.
  return fs::path(name);
}

// (Appended piece by piece: GCC 12 sees a false overlap in "\"" + text + "\"".)
std::string Quoted(const fs::path& path) {
  std::string text = "\"";
  text += path.string();
  text += '"';
  return text;
}

// Beside `target`, hidden, named after it and this process.
fs::path TemporaryNameFor(const fs::path& target) {
  // For clips/a.png and process 71 this gives clips/.a.png.71.part. Staying in the target's own
  // folder lets the final step be a plain rename; the process number keeps two running programs
  // apart.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += std::to_string(GD_GETPID());
  name += ".part";
  return target.parent_path() / name;
}

// What stands at `path` when it is no folder, for the user: "a file", "a device", ...
std::string KindOf(const fs::path& path) {
  std::error_code failed;
  // symlink_status looks at the link itself and status at what it points to, so a link that is
  // there while its target is not can be told apart.
  const fs::file_status link = fs::symlink_status(path, failed);
  if (fs::is_symlink(link) && !fs::exists(fs::status(path, failed))) return "a link to nothing";
  switch (fs::status(path, failed).type()) {
    case fs::file_type::regular: return "a file";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::fifo: return "a pipe";
    case fs::file_type::socket: return "a socket";
    default: return "no folder";
  }
}

std::string CannotWrite(const fs::path& target, const std::string& reason) {
  // A bare name such as a.png has an empty parent, which is shown as "." so the message still
  // names a folder.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  return "cannot write into " + Quoted(folder) + ": " + reason;
}

// [SECTION] One file, whole or not at all

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Drops the temporary file unless Commit succeeded. The stream is closed first, since Windows
  // does not remove a file that is still open, and the error code keeps remove from throwing out
  // of a destructor.
  ~AtomicFile() {
    if (committed_ || temporary_.empty()) return;
    stream_.close();
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }

  bool Open(const fs::path& target, std::string& error) {
    if (fs::is_directory(target)) {
      error = Quoted(target) + " is a folder";
      return false;
    }
    target_ = target;
    temporary_ = TemporaryNameFor(target);
    // Opening a stream need not set errno, so it is cleared first; otherwise a leftover value from
    // an earlier call could be reported as the reason.
    errno = 0;
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
      error = CannotWrite(target, errno != 0 ? std::strerror(errno) : "cannot make a file");
      // An empty name tells the destructor that there is nothing of ours to remove.
      temporary_.clear();
      return false;
    }
    return true;
  }

  // True means the stream took the bytes, not that they reached the disk: some may still be in its
  // buffer until Commit closes it.
  bool Write(std::span<const std::uint8_t> bytes) {
    stream_.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream_);
  }

  bool Commit(std::string& error) {
    // Closing flushes the buffer, so a full disk may show only here. The stream also remembers an
    // earlier failed write, so the check below catches both, and the rename never puts a file
    // known to be short in place.
    stream_.close();
    if (!stream_) {
      error = CannotWrite(target_, "writing failed (is the disk full?)");
      return false;
    }
    std::error_code failed;
    // Replaces a file already at the target. If it fails, committed_ stays false and the
    // destructor still removes the temporary file.
    fs::rename(temporary_, target_, failed);
    if (failed) {
      error = "cannot put " + Quoted(target_) + " in place: " + failed.message();
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  fs::path target_, temporary_;
  std::ofstream stream_;
  bool committed_ = false;
};

// The callback stb_image_write hands its output to; context is the vector given in EncodePng. It
// appends, so output arriving in several pieces stays in order.
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

// rgb must hold width * height * 3 bytes with no padding between rows: a width of 640 means 1920
// bytes a row. Clearing png keeps its memory, so a caller that passes the same vector again saves
// allocations.
bool EncodePng(const ClipShape& clip, std::span<const std::uint8_t> rgb,
               std::vector<std::uint8_t>& png) {
  png.clear();
  return stbi_write_png_to_func(AppendBytes, &png, clip.width, clip.height, 3, rgb.data(),
                                clip.width * 3) != 0;
}

// [SECTION] name.png: the last frame

class PngWriter final : public FrameWriter {
 public:
  explicit PngWriter(const ClipShape& clip) : clip_(clip) {}
  bool Open(const std::string& name, std::string& error) {
    target_ = fs::path(name);
    return file_.Open(target_, error);
  }
  bool Add(int index, std::span<const std::uint8_t> rgb, std::string& error) override {
    // Earlier frames are accepted and dropped unencoded: with 300 frames only index 299 is
    // written.
    if (index != clip_.frames - 1) return true;
    if (EncodePng(clip_, rgb, png_) && file_.Write(png_)) return true;
    error = CannotWrite(target_, "writing failed (is the disk full?)");
    return false;
  }
  bool Commit(std::string& error) override { return file_.Commit(error); }
  std::string Written() const override { return target_.string(); }

 private:
  ClipShape clip_;
  fs::path target_;
  AtomicFile file_;
  std::vector<std::uint8_t> png_;
};

// [SECTION] name/: numbered PNGs

class PngFolderWriter final : public FrameWriter {
 public:
  explicit PngFolderWriter(const ClipShape& clip) : clip_(clip) {
    // Numbers start at 1, so the highest is the frame count itself: 300 frames get 5 digits,
    // 100000 get 6. Equal widths make the order by name the order in time.
    digits_ = std::max<int>(5, static_cast<int>(std::to_string(clip.frames).size()));
  }
  ~PngFolderWriter() override {
    std::error_code ignored;
    if (!committed_ && !temporary_.empty()) fs::remove_all(temporary_, ignored);
  }

  bool Open(const std::string& name, std::string& error) {
    target_ = WithoutTrailingSeparators(name);
    std::error_code failed;
    // The link itself is tested for existence, so a dangling link is refused here too, while
    // is_directory follows links and lets a link to a folder through.
    if (fs::exists(fs::symlink_status(target_, failed)) && !fs::is_directory(target_, failed)) {
      error = Quoted(target_) + " is " + KindOf(target_) +
              ", not a folder for the frames (a recording goes into name.webp, name.png or a "
              "folder name/)";
      return false;
    }
    temporary_ = TemporaryNameFor(target_);
    // create_directory returns false without an error when the folder already exists, hence the
    // second message. The name is then cleared so that the destructor does not delete a folder
    // this writer did not make.
    if (!fs::create_directory(temporary_, failed)) {
      error = CannotWrite(target_, failed ? failed.message() : "the temporary folder is there");
      temporary_.clear();
      return false;
    }
    return true;
  }

  bool Add(int index, std::span<const std::uint8_t> rgb, std::string& error) override {
    const fs::path file = temporary_ / FrameName(index);
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (EncodePng(clip_, rgb, png_) && stream.write(reinterpret_cast<const char*>(png_.data()),
                                                    static_cast<std::streamsize>(png_.size())))
      return true;
    error = CannotWrite(target_, "writing failed (is the disk full?)");
    return false;
  }

  // A new folder appears whole. In an existing one the frames of the clip there before
  // (frame-*.png, however many) step aside into the temporary folder, the new ones move in,
  // and only then the old ones go; a step that fails puts everything back as it was.
  bool Commit(std::string& error) override {
    std::error_code failed;
    if (!fs::exists(target_, failed)) {
      fs::rename(temporary_, target_, failed);
      if (failed) {
        error = "cannot put the frames into " + Quoted(target_) + ": " + failed.message();
        return false;
      }
      committed_ = true;
      return true;
    }
    // Inside the temporary folder the old frames need no cleanup of their own: removing that
    // folder at the end takes them along.
    const fs::path aside = temporary_ / ".before";
    std::vector<std::string> moved_aside, moved_in;
    std::string step;
    // step names what failed and doubles as the stop signal: once it is set, the loops below move
    // nothing more.
    if (!fs::create_directory(aside, failed)) step = Quoted(aside);
    for (const std::string& name : OldFrames()) {
      if (!step.empty()) break;
      fs::rename(target_ / name, aside / name, failed);
      if (failed)
        step = Quoted(target_ / name);
      else
        moved_aside.push_back(name);
    }
    // Starts only after the old frames are out of the way, so a new frame does not overwrite one
    // that might have to come back.
    for (int i = 0; i < clip_.frames && step.empty(); ++i) {
      const std::string name = FrameName(i);
      fs::rename(temporary_ / name, target_ / name, failed);
      if (failed)
        step = Quoted(target_ / name);
      else
        moved_in.push_back(name);
    }
    if (!step.empty()) {
      error = "cannot put the frames into " + Quoted(target_) + " (" + step + ": " +
              failed.message() + ")";
      std::error_code back;
      // The new frames must leave first: an old frame-00001.png can return only once the new one
      // has freed that name.
      for (const std::string& name : moved_in) {
        std::error_code ignored;  // a new frame left in the folder is no loss
        fs::rename(target_ / name, temporary_ / name, ignored);
      }
      for (const std::string& name : moved_aside)
        if (fs::rename(aside / name, target_ / name, back); back) break;
      if (back) {
        committed_ = true;  // keeps the temporary folder: it holds frames of before
        error += "; the earlier frames are in " + Quoted(aside);
      } else {
        error += "; the folder is as it was";
      }
      return false;
    }
    // From here the destructor leaves the temporary folder alone. The new frames are in place, so
    // failing to remove the old ones does not make the recording fail.
    committed_ = true;
    std::error_code ignored;
    fs::remove_all(temporary_, ignored);
    return true;
  }

  std::string Written() const override {
    return target_.string() + "/ (" + std::to_string(clip_.frames) + " PNGs, " + FrameName(0) +
           " to " + FrameName(clip_.frames - 1) + ")";
  }

 private:
  // The names of the frames in the folder now, of any clip: "frame-", digits, ".png";
  // files (or links) only, so a folder of that name is in the way, not a frame.
  std::vector<std::string> OldFrames() const {
    std::vector<std::string> names;
    std::error_code failed;
    for (fs::directory_iterator it(target_, failed), end; !failed && it != end;
         it.increment(failed)) {
      const std::string name = it->path().filename().string();
      // "frame-" and ".png" take 10 characters, so a longer name has at least one character
      // between them; "frame-.png" is passed over.
      if (name.size() <= 10 || !name.starts_with("frame-") || !name.ends_with(".png")) continue;
      // For frame-00012.png, 15 characters long, this is the 5 from position 6: "00012".
      const std::string_view digits = std::string_view(name).substr(6, name.size() - 10);
      std::error_code kind;
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
          !it->is_directory(kind))
        names.push_back(name);
    }
    return names;
  }

  // frame-00001.png for index 0.
  std::string FrameName(int index) const {
    std::string number = std::to_string(index + 1);
    // Index 0 gives "1" and four zeros at 5 digits. The subtraction is unsigned; turned back into
    // an int, it is negative for a number longer than digits_, and max then adds no zeros.
    number.insert(0, static_cast<std::size_t>(std::max<int>(0, digits_ - number.size())), '0');
    return "frame-" + number + ".png";
  }

  ClipShape clip_;
  int digits_;
  fs::path target_, temporary_;
  std::vector<std::uint8_t> png_;
  bool committed_ = false;
};

// [SECTION] name.webp: an animated WebP

#ifdef GD_HAVE_WEBP
constexpr int kWebpMethod = 4;  // libwebp's default trade of time for size

// The encoder gathers the compressed frames in memory, and the temporary file gets its bytes only
// in Commit. Open must have succeeded before Add or Commit, as both use encoder_.
class WebpWriter final : public FrameWriter {
 public:
  explicit WebpWriter(const ClipShape& clip) : clip_(clip) {
    // Must come before the fields are set, because it resets the whole structure.
    WebPPictureInit(&picture_);
    picture_.width = clip.width;
    picture_.height = clip.height;
    picture_.use_argb = 1;
  }
  ~WebpWriter() override {
    WebPPictureFree(&picture_);
    if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
  }

  bool Open(const std::string& name, std::string& error) {
    target_ = fs::path(name);
    if (!file_.Open(target_, error)) return false;
    WebPAnimEncoderOptions options;
    WebPConfig config;
    // These fail when the library's interface version differs from that of the headers compiled
    // in.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
      error = "the WebP library does not match the one this program was built with";
      return false;
    }
    options.anim_params.loop_count = 0;  // for ever
    // Every frame whole: the saver turns and glimmers all over the picture, so a frame
    // drawn over the one before saves little, and its lossy edges leave dark smears.
    options.kmin = 0;
    options.kmax = 1;
    options.anim_params.bgcolor = 0xff000000;
    encoder_ = WebPAnimEncoderNew(clip_.width, clip_.height, &options);
    config_ = config;
    config_.quality = static_cast<float>(clip_.quality);
    config_.method = kWebpMethod;
    if (encoder_ == nullptr) error = "the WebP encoder does not start";
    return encoder_ != nullptr;
  }

  bool Add(int index, std::span<const std::uint8_t> rgb, std::string& error) override {
    if (WebPPictureImportRGB(&picture_, rgb.data(), clip_.width * 3) &&
        WebPAnimEncoderAdd(encoder_, &picture_, Timestamp(index), &config_))
      return true;
    error = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(encoder_);
    return false;
  }

  bool Commit(std::string& error) override {
    WebPData data;
    WebPDataInit(&data);
    // A null frame ends the animation, and its timestamp gives the last frame its length: 30
    // frames at 30 a second end at 1000 ms.
    const bool assembled =
        WebPAnimEncoderAdd(encoder_, nullptr, Timestamp(clip_.frames), nullptr) &&
        WebPAnimEncoderAssemble(encoder_, &data);
    const bool written = assembled && file_.Write({data.bytes, data.size});
    // The stream has taken the bytes by now. WebPDataInit above makes this harmless when nothing
    // was assembled.
    WebPDataClear(&data);
    if (!assembled) {
      error = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(encoder_);
      return false;
    }
    if (!written) {
      error = CannotWrite(target_, "writing failed (is the disk full?)");
      return false;
    }
    return file_.Commit(error);
  }

  std::string Written() const override { return target_.string(); }

 private:
  // Milliseconds from the start; rounded, so 30 frames a second show 33 and 34 ms in turn.
  int Timestamp(int index) const {
    // Each time is worked out from the start, so rounding does not add up: at 30 a second, indexes
    // 1, 2 and 3 give 33, 67 and 100.
    return static_cast<int>(std::lround(index * 1000.0 / clip_.fps));
  }

  ClipShape clip_;
  fs::path target_;
  AtomicFile file_;
  WebPAnimEncoder* encoder_ = nullptr;
  WebPConfig config_{};
  WebPPicture picture_{};
};
#endif

// Open is not part of FrameWriter, so it is called here while the concrete type is known. When it
// fails, the writer is destroyed on return and clears away what it had made.
template <class Writer>
std::unique_ptr<FrameWriter> Opened(const std::string& name, const ClipShape& clip,
                                    std::string& error) {
  auto writer = std::make_unique<Writer>(clip);
  if (!writer->Open(name, error)) return nullptr;
  return writer;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes beyond ASCII;
  // the cast prevents that.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool CanWriteWebp() {
#ifdef GD_HAVE_WEBP
  return true;
#else
  return false;
#endif
}

std::optional<ClipFormat> FormatForName(const std::string& name, std::string& error) {
  std::error_code ignored;
  // Comes before the extension is looked at, so an existing folder called clip.png is taken as a
  // folder of frames.
  if (EndsWithSeparator(name) || fs::is_directory(fs::path(name), ignored))
    return ClipFormat::kPngFolder;
  const std::string extension = Lower(fs::path(name).extension().string());
  // A leading dot does not start an extension, so the bare name ".webp" also means a folder. An
  // empty name goes on to the error below.
  if (extension.empty() && !name.empty()) return ClipFormat::kPngFolder;
  if (extension == ".png") return ClipFormat::kPng;
  if (extension == ".webp" && CanWriteWebp()) return ClipFormat::kWebp;
  if (extension == ".webp") {
    error = "\"" + name + "\": this build cannot write WebP (it was built without libwebp); it " +
            "writes " + kFormatsWithoutWebp;
  } else {
    error = "\"" + name + "\": a recording is written as " +
            (CanWriteWebp() ? kAllFormats : kFormatsWithoutWebp);
  }
  return std::nullopt;
}

std::unique_ptr<FrameWriter> OpenFrameWriter(const std::string& name, ClipFormat format,
                                             const ClipShape& clip, std::string& error) {
  switch (format) {
    case ClipFormat::kPng: return Opened<PngWriter>(name, clip, error);
    case ClipFormat::kPngFolder: return Opened<PngFolderWriter>(name, clip, error);
    case ClipFormat::kWebp:
#ifdef GD_HAVE_WEBP
      return Opened<WebpWriter>(name, clip, error);
#else
      break;
#endif
  }
  // Reached for kWebp in a build without libwebp, where the case above only breaks.
  error = "this build cannot write WebP";
  return nullptr;
}

}  // namespace gd
