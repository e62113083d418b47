/*
 * Picks the path that supplies the user's own molecules and turns it into captions or a folder to
 * show. The choice falls through from option to stored value to default, with the stored text read
 * through the settings store. Nothing is kept between calls, so the functions can run in any
 * order.
 */
#include "settings/molecule_folder.h"

#include <cstdlib>
#include <vector>

#include "molecules/user_molecules.h"
#include "platform/utf8.h"

namespace gd {

std::optional<std::string> LoadMoleculeFolder(std::string_view key) {
  return LoadMoleculeFolderValue(key);
}

MoleculeFolderChoice ChooseMoleculeFolder(const std::optional<std::string>& option,
                                          std::string_view key) {
  // Only presence is tested, so an empty option still wins, while an empty stored value falls
  // through to the default.
  if (option) return {std::filesystem::path(*option), true};
  if (const auto stored = LoadMoleculeFolder(key)) return {std::filesystem::path(*stored), true};
  return {DefaultMoleculeFolder(), false};
}

std::string MoleculeCountCaption(int count) {
  if (count <= 0) return "No molecule files in";
  if (count == 1) return "1 molecule file in";
  return std::to_string(count) + " molecule files in";
}

std::string FolderCaption(const std::filesystem::path& folder) {
  std::string text = PathText(folder);
#ifndef _WIN32
  const char* home = std::getenv("HOME");
  const std::string_view h = home != nullptr ? home : "";
  // The match must end at a slash or the text's end: with HOME=/home/ann, /home/ann/x becomes ~/x
  // but /home/anna stays whole.
  if (h.size() > 1 && text.starts_with(h) && (text.size() == h.size() || text[h.size()] == '/'))
    text = "~" + text.substr(h.size());
#endif
  return text;
}

std::string ElidePath(std::string_view path, std::span<const int> advances, int ellipsis,
                      int width) {
  // Where each character starts, and how wide the path is from each on.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < path.size() && starts.size() < advances.size();) {
    starts.push_back(i);
    NextUtf8(path, i);
  }
  const std::size_t n = starts.size();
  std::vector<long long> rest(n + 1, 0);
  for (std::size_t k = n; k-- > 0;) rest[k] = rest[k + 1] + advances[k];
  if (rest[0] <= width) return std::string(path);
  const auto is_separator = [&](std::size_t k) {
    return path[starts[k]] == '/' || path[starts[k]] == '\\';
  };
  std::size_t last_separator = 0;  // at 1 or later; the first character never counts
  for (std::size_t k = 1; k < n; ++k)
    if (is_separator(k)) last_separator = k;
  std::size_t tried = 0;
  for (std::size_t k = 1; k < n; ++k) {
    // Up to the last separator only separators may start the tail. For "/ab/cd" at 10 pixels a
    // character, ellipsis 6 and width 30, "/cd" needs 36, so "...cd" at 26 is taken.
    if (!is_separator(k) && k <= last_separator) continue;
    tried = k;
    if (ellipsis + rest[k] <= width) break;
  }
  if (tried == 0) return std::string(path);
  return std::string(kPathEllipsis) + std::string(path.substr(starts[tried]));
}

std::filesystem::path FolderToOpen(const std::filesystem::path& chosen) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(chosen, error);
  if (error) path = chosen;
  // A missing path is not a regular file, so it is kept as given.
  if (std::filesystem::is_regular_file(path, error)) path = path.parent_path();
  return path.lexically_normal();
}

}  // namespace gd
