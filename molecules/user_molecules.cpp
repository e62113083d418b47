#include "molecules/user_molecules.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "molecules/bond_inference.h"
#include "molecules/molecule_file.h"
#include "molecules/text_helpers.h"
#include "platform/cp1251.h"
#include "platform/log.h"
#include "platform/stop_flag.h"
#include "platform/stopwatch.h"

namespace gd {
namespace fs = std::filesystem;
namespace {

bool PassedOver(const fs::path& name) {
  const std::string text = PathText(name);
  if (text.empty() || text[0] == '.') return true;
  std::string low = text;
  for (char& c : low)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return low == "desktop.ini" || low == "thumbs.db";  // what Windows puts into folders
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Walks the folders depth first; every limit ends the whole walk.
class Walker {
 public:
  Walker(const fs::path& root, const ScanLimits& limits, FolderScan& scan)
      : limits_(limits),
        scan_(scan),
        deadline_(std::chrono::steady_clock::now() + limits.time) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
  }

  void Walk(const fs::path& dir, int depth) {
    if (Stopped()) return;
    std::error_code ec;
    const fs::path canonical = fs::canonical(dir, ec);
    if (ec) return Problem(PathText(dir) + ": cannot be opened (" + ec.message() + ")");
    if (depth > 0 && !Inside(canonical, root_))
      return Problem(PathText(dir) + ": a link out of the molecule folder; passed over");
    if (!visited_.insert(canonical).second)
      return Problem(PathText(dir) + ": a folder already read (a link loop?); passed over");
    if (depth > kMaxFolderDepth)
      return Problem(PathText(dir) + ": more than " + std::to_string(kMaxFolderDepth) +
                     " folders deep; passed over");
    if (visited_.size() > limits_.folders) return Limit("folders", limits_.folders);
    for (const fs::directory_entry& e : List(dir)) {
      if (Stopped()) return;
      if (PassedOver(e.path().filename())) continue;
      if (e.is_directory(ec)) {
        Walk(e.path(), depth + 1);
      } else if (e.is_regular_file(ec)) {
        if (scan_.files.size() >= limits_.files) return Limit("files", limits_.files);
        scan_.files.push_back(e.path());
      } else if (e.is_symlink(ec)) {
        Problem(PathText(e.path()) + ": a link to nothing; passed over");
      }
    }
  }

 private:
  std::vector<fs::directory_entry> List(const fs::path& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      entries.push_back(*it);
      if (entries.size() > 4 * limits_.files) break;  // a folder of millions: enough
    }
    if (ec) Problem(PathText(dir) + ": cannot be listed (" + ec.message() + ")");
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    return entries;
  }

  bool Stopped() {
    if (scan_.limit_reached) return true;
    ThrowIfStopRequested();
    if (std::chrono::steady_clock::now() > deadline_) {
      scan_.limit_reached = true;
      scan_.limit = "more than " + std::to_string(limits_.time.count() / 1000.0).substr(0, 4) +
                    " s of looking";
    }
    return scan_.limit_reached;
  }

  void Limit(const char* what, std::size_t limit) {
    scan_.limit_reached = true;
    scan_.limit = "more than " + std::to_string(limit) + " " + what;
  }

  void Problem(std::string text) {
    if (scan_.problems.size() < kMaxScanProblemLines) {
      scan_.problems.push_back(std::move(text));
    } else {
      ++scan_.problems_not_listed;
    }
  }

  const ScanLimits& limits_;
  FolderScan& scan_;
  fs::path root_;
  std::set<fs::path> visited_;
  std::chrono::steady_clock::time_point deadline_;
};

std::string DisplayName(const std::string& title_utf8) {
  return UpperCopy(cp1251::FromUtf8(title_utf8));
}

void InferWhereNone(Structure& s) {
  if (s.bonds.empty() && s.atoms.size() > 1) InferBonds(s.atoms, s.bonds);
}

}  // namespace

FolderScan FindMoleculeFiles(const fs::path& root, const ScanLimits& limits) {
  FolderScan scan;
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    Walker(root, limits, scan).Walk(root, 0);
  } else if (fs::exists(root, ec)) {
    if (limits.files > 0) scan.files.push_back(root);
  } else {
    scan.problems.push_back(PathText(root) + ": no such file or folder");
  }
  return scan;
}

fs::path DefaultMoleculeFolder() {
#ifdef _WIN32
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  return fs::path(profile ? profile : L"C:\\") / L"Documents" / L"Glimmerdrift";
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return fs::path(data) / "glimmerdrift" / "molecules";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".local" / "share" / "glimmerdrift" / "molecules";
#endif
}

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string FileTitle(const fs::path& path) {
  fs::path name = path.filename();
  std::string ext = PathText(name.extension());
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".gz") name = name.stem();
  return PathText(name.has_extension() ? name.stem() : name);
}

void ReportBadMoleculeFile(const fs::path& file, const std::string& reason) {
  log::Warning("molecule file skipped: " + PathText(file) + ": " + reason);
}

//-----------------------------------------------------------------------------------------
// The worker's jobs and what they give back
//-----------------------------------------------------------------------------------------
struct UserMolecules::Job {
  enum Kind { kScan, kRead } kind = kScan;
  fs::path root;
  bool must_exist = true;
  int index = -1;
  UserMolecule molecule;
};

struct UserMolecules::Result {
  UserMolecules::Job::Kind kind = Job::kScan;
  FolderScan scan;
  bool missing_root = false;
  int index = -1;
  std::optional<Structure> structure;
  std::vector<UserMolecule> records;  // a file read for the first time: all its molecules
  std::vector<std::string> problems;  // records left out
  std::string error;                  // the file failed
  std::string time;                   // how long reading and finding bonds took
};

UserMolecules::UserMolecules() : worker_([this] { Work(); }) {}

UserMolecules::~UserMolecules() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void UserMolecules::Post(Job&& job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::make_unique<Job>(std::move(job));
  }
  wake_.notify_all();
}

void UserMolecules::Work() {
  const ScopedThreadStop own_stop(cancel_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
    if (quit_) return;
    const std::unique_ptr<Job> job = std::move(job_);
    working_ = true;
    lock.unlock();
    std::unique_ptr<Result> result;
    try {
      result = std::make_unique<Result>(Run(*job));
    } catch (const StopRequested&) {
    } catch (const std::exception& e) {
      result = std::make_unique<Result>();
      result->kind = job->kind;
      result->index = job->index;
      result->error = e.what();
    }
    lock.lock();
    working_ = false;
    if (result && !cancel_) {
      result_ = std::move(result);
      result_waiting_ = true;
    }
    wake_.notify_all();
  }
}

UserMolecules::Result UserMolecules::Run(const Job& job) {
  Result out;
  out.kind = job.kind;
  out.index = job.index;
  if (job.kind == Job::kScan) {
    std::error_code ec;
    out.missing_root = !job.must_exist && !fs::exists(job.root, ec);
    if (!out.missing_root) out.scan = FindMoleculeFiles(job.root);
    return out;
  }
  const UserMolecule& m = job.molecule;
  const Stopwatch watch;
  try {
    const std::string bytes = ReadMoleculeBytes(m.file);
    const auto keep_first = [&](Structure&& s) {
      if (!out.structure) out.structure = std::move(s);
      return false;
    };
    if (m.mol_record) {
      if (m.offset > bytes.size()) throw StructureError("the file has changed since the start");
      ReadMolRecords(bytes, keep_first, nullptr, true, m.offset, m.first_line);
    } else if (DetectFormat(bytes) == StructureFormat::kMol) {
      // First read of an SD file: every record becomes a molecule; the first is shown.
      ReadMolRecords(
          bytes,
          [&](Structure&& s) {
            const std::string name = s.title.empty() ? FileTitle(m.file) : s.title;
            out.records.push_back({m.file, DisplayName(name), true, true, s.offset, s.first_line});
            if (!out.structure) out.structure = std::move(s);
            return out.records.size() < kMaxUserMolecules;
          },
          &out.problems);
    } else {
      ReadStructures(bytes, keep_first, nullptr);
      if (out.structure) {
        const std::string& title = out.structure->title;
        out.records.push_back(
            {m.file, DisplayName(title.empty() ? FileTitle(m.file) : title), true, false, 0, 0});
      }
    }
    if (!out.structure) throw StructureError("no molecule in the file");
    InferWhereNone(*out.structure);
    out.time = watch.Text();
  } catch (const StructureError& e) {
    out.structure.reset();
    out.error = e.what();
  }
  return out;
}

//-----------------------------------------------------------------------------------------
// The window's side
//-----------------------------------------------------------------------------------------
void UserMolecules::StartLoad(const fs::path& root, bool must_exist) {
  {
    // Whatever the worker does for an earlier folder is of no use now.
    std::unique_lock lock(mutex_);
    cancel_ = true;
    job_.reset();
    wake_.wait(lock, [this] { return !working_; });
    cancel_ = false;
    result_.reset();
    result_waiting_ = false;
  }
  root_ = root;
  molecules_.clear();
  usable_.clear();
  file_count_ = 0;
  scanned_ = false;
  requested_ = -1;
  ready_index_ = -1;
  ready_.reset();
  Post({Job::kScan, root, must_exist, -1, {}});
}

void UserMolecules::Load(const fs::path& root, bool must_exist) {
  StartLoad(root, must_exist);
  WaitIdle();
}

void UserMolecules::Update() {
  if (!result_waiting_.load(std::memory_order_acquire)) return;
  std::unique_ptr<Result> result;
  {
    const std::lock_guard lock(mutex_);
    result = std::move(result_);
    result_waiting_ = false;
  }
  if (result) Adopt(std::move(*result));
}

void UserMolecules::Adopt(Result&& result) {
  if (result.kind == Job::kScan) {
    if (!result.error.empty()) {
      log::Warning("molecule folder: " + result.error);
      result.scan = {};
    }
    AdoptScan(std::move(result.scan), result.missing_root);
  } else {
    AdoptRead(std::move(result));
  }
}

void UserMolecules::AdoptScan(FolderScan&& scan, bool missing_root) {
  scanned_ = true;
  if (missing_root) {
    log::Line("user-molecules: none; " + PathText(root_) + " does not exist");
    return;
  }
  for (const std::string& problem : scan.problems) log::Warning("molecule folder: " + problem);
  if (scan.problems_not_listed > 0)
    log::Warning("molecule folder: and " + std::to_string(scan.problems_not_listed) +
                 " more problems under " + PathText(root_));
  if (scan.limit_reached)
    log::Warning("molecule folder: " + scan.limit + " under " + PathText(root_) + "; only the " +
                 std::to_string(scan.files.size()) + " files found until then take part");
  for (fs::path& file : scan.files) {
    std::string name = DisplayName(FileTitle(file));
    molecules_.push_back({std::move(file), std::move(name), false, false, 0, 0});
  }
  file_count_ = static_cast<int>(molecules_.size());
  usable_.assign(molecules_.size(), 1);
  log::Line("user-molecules: " + std::to_string(molecules_.size()) + " files from " +
            PathText(root_));
}

void UserMolecules::AdoptRead(Result&& result) {
  const int i = result.index;
  if (i == requested_) requested_ = -1;
  if (i < 0 || i >= Count()) return;
  UserMolecule& m = molecules_[static_cast<std::size_t>(i)];
  for (const std::string& p : result.problems)
    ReportBadMoleculeFile(m.file, p + " (record left out)");
  if (!result.error.empty()) {
    ReportBadMoleculeFile(m.file, result.error);
    usable_[static_cast<std::size_t>(i)] = 0;
    return;
  }
  if (!m.file_read && !result.records.empty()) {
    m = result.records.front();
    for (std::size_t r = 1; r < result.records.size() && molecules_.size() < kMaxUserMolecules;
         ++r) {
      molecules_.push_back(std::move(result.records[r]));
      usable_.push_back(1);
    }
    log::Line("user-file: " + std::to_string(result.records.size()) + " molecules in " +
              PathText(m.file));
  }
  log::Line("molecule-file: read " + m.name + " (" + std::to_string(result.structure->atoms.size()) +
            " atoms, " + std::to_string(result.structure->bonds.size()) + " bonds) from " +
            PathText(m.file) + " in " + result.time);
  ready_index_ = i;
  ready_ = std::move(result.structure);
}

void UserMolecules::Request(int i) {
  if (i < 0 || i >= Count() || i == requested_ || (ready_ && ready_index_ == i)) return;
  requested_ = i;
  Post({Job::kRead, {}, true, i, molecules_[static_cast<std::size_t>(i)]});
}

std::optional<Structure> UserMolecules::Take(int i) {
  if (!ready_ || ready_index_ != i) return std::nullopt;
  std::optional<Structure> out = std::move(ready_);
  ready_.reset();
  ready_index_ = -1;
  return out;
}

void UserMolecules::WaitIdle() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !working_ && job_ == nullptr; });
    }
    Update();
    if (!Busy()) return;
    // A request whose result was cancelled or lost: nothing more will come.
    std::unique_lock lock(mutex_);
    if (!working_ && job_ == nullptr && !result_waiting_) {
      requested_ = -1;
      scanned_ = true;
      return;
    }
  }
}

std::optional<Structure> UserMolecules::Read(int i) {
  Request(i);
  WaitIdle();
  return Take(i);
}

}  // namespace gd
