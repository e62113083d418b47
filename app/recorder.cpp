#include "app/recorder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/frame_writer.h"
#include "platform/log.h"
#include "platform/offscreen.h"
#include "platform/stop_flag.h"

namespace gd {
namespace {

// [SECTION] The system as the saver sees it while recording
// A screen the size of the picture, one monitor at 96 dpi, a clock the recorder moves, no
// input, no screen-saver flag, errors on stderr.
class RecordingPlatform final : public Platform {
 public:
  explicit RecordingPlatform(FrameSize size) : size_(size) {}

  std::unique_ptr<Window> CreateWindow(const WindowOptions&, WindowEvents&) override {
    return nullptr;
  }
  bool IsWindow(NativeWindow) override { return false; }
  bool ProcessMessages() override { return true; }
  void WaitForMessages(double) override {}
  void Sleep(int) override {}
  void Quit() override {}
  double Now() override { return now; }
  int ScreenWidth() override { return size_.width; }
  int ScreenHeight() override { return size_.height; }
  std::vector<Monitor> Monitors() override {
    return {Monitor{0, 0, size_.width, size_.height, 96, true}};
  }
  ScreenPoint CursorPos() override { return {}; }
  void ShowCursor(bool) override {}
  bool AcquireInstanceLock(const std::string&) override { return true; }
  std::optional<bool> GetScreenSaverActive() override { return std::nullopt; }
  bool SetScreenSaverActive(bool) override { return false; }
  bool PasswordRequired() override { return false; }
  std::optional<bool> VerifyPassword(NativeWindow) override { return std::nullopt; }
  void ChangePassword(NativeWindow) override {}
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "glimmerdrift: %s\n", message.c_str());
  }
  void Beep() override {}
  bool OpenFolder(const std::string&, std::string& error) override {
    error = "a recording opens no folders";
    return false;
  }
  std::string LastError() const override { return "a recording has no windows"; }

  double now = 0;

 private:
  FrameSize size_;
};

// The saver's window: the offscreen framebuffer.
class OffscreenWindow final : public Window {
 public:
  explicit OffscreenWindow(OffscreenGl& gl) : gl_(gl) {}
  void Show() override {}
  void Close() override {}
  bool IsClosed() const override { return false; }
  int ClientWidth() const override { return gl_.Width(); }
  int ClientHeight() const override { return gl_.Height(); }
  NativeWindow Handle() const override { return 0; }
  void MakeCurrent() override { gl_.MakeCurrent(); }
  void SwapBuffers() override {}  // the recorder reads the frame
  void SetCursorHidden(bool) override {}
  std::string RendererName() override { return gl_.Description(); }

 private:
  OffscreenGl& gl_;
};

// [SECTION] Progress on a terminal

class Progress {
 public:
  Progress(bool shown, int frames) : shown_(shown), frames_(frames) {}

  // At most a few times a second.
  void Frame(int done) {
    if (!shown_) return;
    const double elapsed = Elapsed();
    if (done < frames_ && elapsed - last_shown_ < kInterval) return;
    last_shown_ = elapsed;
    const double left = done > 0 ? elapsed * (frames_ - done) / done : 0;
    std::fprintf(stderr, "\rglimmerdrift: frame %d of %d, %.1f s, about %.0f s left   ", done,
                 frames_, elapsed, std::ceil(left));
    std::fflush(stderr);
  }
  void End() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%72s\r", "");
    std::fflush(stderr);
  }
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  static constexpr double kInterval = 0.2;
  bool shown_;
  int frames_;
  double last_shown_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// [SECTION] Recording

struct Plan {
  std::string name;
  ClipFormat format;
  ClipShape clip;
  double seconds;
  double start;  // saver time before the first frame
};

Plan MakePlan(const RunOptions& options, ClipFormat format) {
  Plan plan{*options.record,
            format,
            {},
            options.record_seconds.value_or(kDefaultRecordSeconds),
            options.record_start.value_or(0)};
  const FrameSize size = options.record_size.value_or(kDefaultRecordSize);
  plan.clip.width = size.width;
  plan.clip.height = size.height;
  plan.clip.fps = options.record_fps.value_or(kDefaultRecordFps);
  plan.clip.quality = options.record_quality.value_or(kDefaultWebpQuality);
  plan.clip.frames = std::max(1, static_cast<int>(std::lround(plan.seconds * plan.clip.fps)));
  return plan;
}

// The saver's window object as main() makes it for a window, without the saver component:
// nothing to close on input, and the system's screen-saver flag is left alone.
void StartForm(TForm1& form, const RunOptions& options, Window& window, FrameSize size) {
  form.CommandLineOptions = options;
  form.MoleculeFilesOption = options.molecule_files;
  form.UserNamesBeforeFirstPick = true;  // the same options and seed, the same clip
  form.OwnsSaverFlag = false;
  form.Guard([&] { form.FormCreate(); });
  form.AttachWindow(&window);
  form.FormShow();
  form.OnResize(size.width, size.height, size.width);
}

// Moves the clock from its time to `time` as the message loop would, in steps no longer
// than the cadencer's longest (so a low frame rate does not slow the animation).
void AdvanceTo(TForm1& form, RecordingPlatform& platform, double time) {
  const double from = platform.now;
  const int steps = std::max(
      1, static_cast<int>(std::ceil((time - from) / form.GLCadencer1.MaxDeltaTime - 1e-9)));
  for (int i = 1; i <= steps; ++i) {
    platform.now = i == steps ? time : from + (time - from) * i / steps;
    // The clock is ours: a user's file picked is always read by its turn, so a clip made
    // again is the same clip.
    form.UserMols.WaitIdle();
    form.timers.FireDue();
    form.GLCadencer1.Advance();
  }
}

// Draws and hands over every frame; false when stopped or when a frame could not be kept.
bool DrawFrames(TForm1& form, RecordingPlatform& platform, OffscreenGl& gl, const Plan& plan,
                FrameWriter& writer, Progress& progress, std::string& error) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(plan.clip.width) * plan.clip.height * 3);
  for (int frame = 0; frame < plan.clip.frames; ++frame) {
    if (StopWasRequested()) return false;
    // Frame k shows the saver (k + 1) / fps seconds after the start: the last one, the
    // recording's last moment.
    AdvanceTo(form, platform, plan.start + static_cast<double>(frame + 1) / plan.clip.fps);
    form.OnPaint();  // a frame every step, paused or not
    form.RenderIfNeeded();
    gl.ReadRgb(rgb);
    if (!writer.Add(frame, rgb, error)) return false;
    progress.Frame(frame + 1);
  }
  return true;
}

std::string Summary(const Plan& plan, const FrameWriter& writer, std::uint64_t seed,
                    const std::string& renderer, double elapsed) {
  char line[160];
  std::snprintf(line, sizeof line, ": %d frame%s of %dx%d, %d fps, saver time %g to %g s, seed ",
                plan.clip.frames, plan.clip.frames == 1 ? "" : "s", plan.clip.width,
                plan.clip.height, plan.clip.fps, plan.start, plan.start + plan.seconds);
  char took[32];
  std::snprintf(took, sizeof took, " in %.1f s", elapsed);
  return "wrote " + writer.Written() + line + std::to_string(seed) + " (" + renderer + ")" + took;
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "glimmerdrift: %s\n", message.c_str());
  log::Line("error: " + message);
  return status;
}

}  // namespace

int Record(const RunOptions& options, std::uint64_t seed,
           const std::function<void(TForm1&)>& prepare) {
  CommandLineRun run;
  std::string error;
  const std::optional<ClipFormat> format = FormatForName(*options.record, error);
  if (!format) return Fail(kRecordBadOptions, error);
  const Plan plan = MakePlan(options, *format);
  const std::unique_ptr<FrameWriter> writer =
      OpenFrameWriter(plan.name, plan.format, plan.clip, error);
  if (!writer) return Fail(kRecordNotWritten, error);
  const std::unique_ptr<OffscreenGl> gl =
      CreateOffscreenGl(plan.clip.width, plan.clip.height, error);
  if (!gl) return Fail(kRecordNoOpenGl, error);
  const std::string renderer = gl->Description();
  log::Line("record: " + plan.name + ", " + std::to_string(plan.clip.frames) + " frames, seed " +
            std::to_string(seed) + ", " + renderer);

  RecordingPlatform platform({plan.clip.width, plan.clip.height});
  SeededRandom random(seed);
  TForm1 form(platform, random);
  prepare(form);
  OffscreenWindow window(*gl);
  StartForm(form, options, window, {plan.clip.width, plan.clip.height});
  Progress progress(run.StderrIsTerminal(), plan.clip.frames);
  const bool drawn =
      DrawFrames(form, platform, *gl, plan, *writer, progress, error) && !StopWasRequested();
  form.OnClose();
  progress.End();
  if (!drawn && error.empty()) return Fail(kRecordInterrupted, "stopped; nothing was written");
  if (!drawn || !writer->Commit(error)) return Fail(kRecordNotWritten, error);
  const std::string summary = Summary(plan, *writer, seed, renderer, progress.Elapsed());
  std::printf("%s\n", summary.c_str());
  log::Line("record: " + summary);
  return kRecordWritten;
}

}  // namespace gd
