#include "molecules/user_molecules.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "molecules/bond_inference.h"
#include "molecules/molecule_file.h"
#include "molecules/text_helpers.h"
#include "platform/cp1251.h"
#include "platform/log.h"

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

void Walk(const fs::path& dir, int depth, std::set<fs::path>& visited, FolderScan& scan,
          std::size_t limit) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(dir, ec);
  if (ec) {
    scan.problems.push_back(PathText(dir) + ": cannot be opened (" + ec.message() + ")");
    return;
  }
  if (!visited.insert(canonical).second) {
    scan.problems.push_back(PathText(dir) + ": a folder already read (a link loop?); passed over");
    return;
  }
  if (depth > kMaxFolderDepth) {
    scan.problems.push_back(PathText(dir) + ": more than " + std::to_string(kMaxFolderDepth) +
                            " folders deep; passed over");
    return;
  }
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  if (ec) scan.problems.push_back(PathText(dir) + ": cannot be listed (" + ec.message() + ")");
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& e : entries) {
    if (PassedOver(e.path().filename())) continue;
    if (e.is_directory(ec)) {
      Walk(e.path(), depth + 1, visited, scan, limit);
      if (scan.limit_reached) return;
    } else if (e.is_regular_file(ec)) {
      if (scan.files.size() >= limit) {
        scan.limit_reached = true;
        return;
      }
      scan.files.push_back(e.path());
    } else if (e.is_symlink(ec)) {
      scan.problems.push_back(PathText(e.path()) + ": a link to nothing; passed over");
    }
  }
}

std::string DisplayName(const std::string& title_utf8) {
  return UpperCopy(cp1251::FromUtf8(title_utf8));
}

void InferWhereNone(Structure& s) {
  if (s.bonds.empty() && s.atoms.size() > 1) InferBonds(s.atoms, s.bonds);
}

}  // namespace

FolderScan FindMoleculeFiles(const fs::path& root, std::size_t limit) {
  FolderScan scan;
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    std::set<fs::path> visited;
    Walk(root, 0, visited, scan, limit);
  } else if (fs::exists(root, ec)) {
    if (limit > 0) scan.files.push_back(root);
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

void UserMolecules::Load(const fs::path& root, bool must_exist) {
  root_ = root;
  molecules_.clear();
  usable_.clear();
  file_count_ = 0;
  std::error_code ec;
  if (!must_exist && !fs::exists(root, ec)) {
    log::Line("user-molecules: none; " + PathText(root) + " does not exist");
    return;
  }
  const FolderScan scan = FindMoleculeFiles(root);
  for (const std::string& problem : scan.problems) log::Warning("molecule folder: " + problem);
  if (scan.limit_reached)
    log::Warning("molecule folder: more than " + std::to_string(kMaxMoleculeFiles) +
                 " files under " + PathText(root) + "; only the first " +
                 std::to_string(kMaxMoleculeFiles) + " are read");
  for (const fs::path& file : scan.files) {
    if (molecules_.size() >= kMaxUserMolecules) {
      log::Warning("molecule folder: more than " + std::to_string(kMaxUserMolecules) +
                   " molecules; the files from " + PathText(file) + " on are left out");
      break;
    }
    ReadFile(file);
  }
  file_count_ = static_cast<int>(scan.files.size());
  usable_.assign(molecules_.size(), 1);
  log::Line("user-molecules: " + std::to_string(molecules_.size()) + " in " +
            std::to_string(file_count_) + " files from " + PathText(root));
}

void UserMolecules::ReadFile(const fs::path& file) {
  const std::string fallback = FileTitle(file);
  try {
    const std::string bytes = ReadMoleculeBytes(file);
    const bool mol = DetectFormat(bytes) == StructureFormat::kMol;
    Problems problems;
    ReadStructures(
        bytes,
        [&](Structure&& s) {
          UserMolecule m{file, DisplayName(s.title.empty() ? fallback : s.title), mol, s.offset,
                         s.first_line};
          log::Line("user-molecule: " + m.name + " (" + std::to_string(s.atoms.size()) +
                    " atoms) from " + PathText(file));
          molecules_.push_back(std::move(m));
          return molecules_.size() < kMaxUserMolecules;
        },
        &problems);
    for (const std::string& p : problems) ReportBadMoleculeFile(file, p + " (record left out)");
  } catch (const StructureError& e) {
    ReportBadMoleculeFile(file, e.what());
  }
}

std::optional<Structure> UserMolecules::Read(int i) {
  const UserMolecule& m = molecules_[static_cast<std::size_t>(i)];
  try {
    const std::string bytes = ReadMoleculeBytes(m.file);
    std::optional<Structure> out;
    const StructureSink keep = [&](Structure&& s) {
      out = std::move(s);
      return false;
    };
    if (m.mol_record) {
      if (m.offset > bytes.size()) throw StructureError("the file has changed since the start");
      ReadMolRecords(bytes, keep, nullptr, true, m.offset, m.first_line);
      if (out) InferWhereNone(*out);
    } else {
      ReadStructures(bytes, keep, nullptr);
    }
    if (!out) throw StructureError("no molecule left in the file");
    return out;
  } catch (const StructureError& e) {
    ReportBadMoleculeFile(m.file, e.what());
    usable_[static_cast<std::size_t>(i)] = 0;
    return std::nullopt;
  }
}

}  // namespace gd
