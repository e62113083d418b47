#include "settings/molecule_folder.h"

#include "platform/log.h"
#include "platform/registry.h"

namespace gd {

std::optional<std::string> LoadMoleculeFolder(std::string_view key) {
  const std::unique_ptr<RegistryKey> reg = OpenCurrentUserKey(key, false);
  if (!reg) return std::nullopt;
  const std::optional<RegValue> value = reg->Query(kMoleculeFolderValue);
  if (!value) return std::nullopt;
  if (value->type != kRegString && value->type != kRegExpandString) {
    log::Warning(std::string(kMoleculeFolderValue) + " is not text; the default folder is used");
    return std::nullopt;
  }
  std::string text(value->data.begin(), value->data.end());
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace gd
