/*
 * Finds the files under a molecule folder, reads one of them, and turns paths into text and
 * titles. FindMoleculeFiles hands a folder to a Walker, whose Walk calls itself for subfolders and
 * writes files, problems and a limit reached into one FolderScan. Walker also stores the resolved
 * root there, the form ReadFileInFolder needs when it checks a file again before reading. For a
 * single file no folder is stored, and an empty folder makes ReadFileInFolder read directly.
 */
#include "molecules/folder_scan.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "molecules/molecule_file.h"
#include "molecules/structure.h"
#include "platform/stop_flag.h"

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

// Both paths canonical; a folder that could not be resolved holds nothing.
bool Inside(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  // Compares whole path components, so /a/bc is not inside /a/b; a folder counts as inside itself.
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Walks the folders depth first; every limit ends the whole walk.
class Walker {
 public:
  Walker(const fs::path& root, const ScanLimits& limits, FolderScan& scan)
      : limits_(limits), scan_(scan), deadline_(std::chrono::steady_clock::now() + limits.time) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    scan_.folder = root_;
  }

  void Walk(const fs::path& dir, int depth) {
    if (Stopped()) return;
    std::error_code ec;
    const fs::path canonical = fs::canonical(dir, ec);
    if (ec) return Problem(PathText(dir) + ": cannot be opened (" + ec.message() + ")");
    if (depth > 0 && !Inside(canonical, root_)) return LinkOut(dir);
    // Links inside the root can lead to the same folder twice or in a circle; the canonical path
    // is the same each time, so the second visit ends here.
    if (!visited_.insert(canonical).second)
      return Problem(PathText(dir) + ": a folder already read (a link loop?); passed over");
    if (depth > kMaxFolderDepth)
      return Problem(PathText(dir) + ": more than " + std::to_string(kMaxFolderDepth) +
                     " folders deep; passed over");
    if (visited_.size() > limits_.folders) return Limit("folders", limits_.folders);
    // List returns a finished, sorted list, so a folder's entries come in name order and no folder
    // handle stays open during the recursion.
    for (const fs::directory_entry& e : List(dir)) {
      if (Stopped()) return;
      if (PassedOver(e.path().filename())) continue;
      // Must come before is_directory and is_regular_file, which follow links and would look at
      // the target.
      if (e.is_symlink(ec) && !LeadsInside(e.path())) continue;
      if (e.is_directory(ec)) {
        Walk(e.path(), depth + 1);
      } else if (e.is_regular_file(ec)) {
        // Leaves only this call; the Walks above it stop when Stopped next sees limit_reached.
        // Exactly the permitted number of files does not reach the limit.
        if (scan_.files.size() >= limits_.files) return Limit("files", limits_.files);
        scan_.files.push_back(e.path());
      } else if (e.is_symlink(ec)) {
        Problem(PathText(e.path()) + ": a link to neither a file nor a folder; passed over");
      }
    }
  }

 private:
  // Where a link leads is resolved before anything there is looked at.
  bool LeadsInside(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec == std::errc::no_such_file_or_directory) {
      Problem(PathText(link) + ": a link to nothing; passed over");
      return false;
    }
    if (ec) {
      Problem(PathText(link) + ": a link that cannot be followed (" + ec.message() + ")");
      return false;
    }
    if (Inside(target, root_)) return true;
    LinkOut(link);
    return false;
  }

  void LinkOut(const fs::path& link) {
    Problem(PathText(link) + ": a link out of the molecule folder; not followed");
  }

  std::vector<fs::directory_entry> List(const fs::path& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // The ec forms report errors without throwing; an error partway ends the loop, and the entries
    // read so far are still used.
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
      // Milliseconds to seconds, cut to four characters: 5000 gives 5.00 and 12500 gives 12.5.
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

std::string ReadFileInFolder(const fs::path& folder, const fs::path& file) {
  if (folder.empty()) return ReadMoleculeBytes(file);
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec == std::errc::no_such_file_or_directory)
    throw StructureError("cannot be read (no such file)");
  if (ec) throw StructureError("cannot be read (" + ec.message() + ")");
  // Inside also accepts the folder itself, hence the separate comparison.
  if (real == folder || !Inside(real, folder))
    throw StructureError("a link out of the molecule folder; not read");
  // The folder must be canonical, as real is; then the relative path holds no link: /m and
  // /m/a/b.cif give a/b.cif.
  return ReadMoleculeBytesBeneath(folder, real.lexically_relative(folder));
}

fs::path DefaultMoleculeFolder() {
#ifdef _WIN32
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  return fs::path(profile ? profile : L"C:\\") / L"Documents" / L"Glimmerdrift";
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
  if (data && *data == '/') return fs::path(data) / "glimmerdrift" / "molecules";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".local" / "share" / "glimmerdrift" / "molecules";
#endif
}

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  // char8_t is a type of its own in C++20, so the UTF-8 bytes are copied into a plain string.
  return std::string(text.begin(), text.end());
}

std::string FileTitle(const fs::path& path) {
  fs::path name = path.filename();
  std::string ext = PathText(name.extension());
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only .gz is taken off in addition to the last ending: Caffeine.cif.GZ gives Caffeine.cif, then
  // Caffeine, while a.b.cif gives a.b.
  if (ext == ".gz") name = name.stem();
  return PathText(name.has_extension() ? name.stem() : name);
}

}  // namespace gd
