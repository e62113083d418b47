#include "settings/molecule_folder.h"

#include <cstdlib>

#include "molecules/user_molecules.h"

namespace gd {

std::optional<std::string> LoadMoleculeFolder(std::string_view key) {
  return LoadMoleculeFolderValue(key);
}

MoleculeFolderChoice ChooseMoleculeFolder(const std::optional<std::string>& option,
                                          std::string_view key) {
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
  if (h.size() > 1 && text.starts_with(h) && (text.size() == h.size() || text[h.size()] == '/'))
    text = "~" + text.substr(h.size());
#endif
  return text;
}

std::string ElidePath(const std::string& path,
                      const std::function<bool(const std::string&)>& fits) {
  std::string text = path;
  for (std::size_t from = 1; !fits(text) && from < path.size(); ++from) {
    const std::size_t cut = path.find_first_of("/\\", from);
    if (cut == std::string::npos) {
      // Only the last name is left: cut at a character's first byte.
      while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
      text = "..." + path.substr(from);
    } else {
      from = cut;
      text = "..." + path.substr(cut);
    }
  }
  return text;
}

std::filesystem::path FolderToOpen(const std::filesystem::path& chosen) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(chosen, error);
  if (error) path = chosen;
  if (std::filesystem::is_regular_file(path, error)) path = path.parent_path();
  return path.lexically_normal();
}

}  // namespace gd
