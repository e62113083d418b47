// Prints what Windows reads from a program's resources, one "key=value" a line, for the
// tests of the installed saver: the version, the strings of its properties, the name the
// Screen Saver settings list (string 1), the icon sizes and whether the manifest is sound.
//
//   resource_info.exe <file>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts UTF-8 to UTF-16. The length -1 makes the count include the terminator, so "abc" gives n
// = 4 and a string of 3; a failed conversion gives an empty string.
std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  return wide;
}

void Print(const char* key, const std::wstring& value) {
  std::printf("%s=%ls\n", key, value.c_str());
}

// Prints nothing when the file has no version resource. The pointers VerQueryValueW returns point
// into `data`, so they are valid only while it lives.
void PrintVersion(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    // Each DWORD packs two 16-bit parts, high word first: 0x00010002 prints as 1.2.
    std::printf("file-version=%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                unsigned{LOWORD(fixed->dwFileVersionLS)});
  }
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                              L"ProductVersion", L"OriginalFilename"}) {
    // 0409 is US English and 04B0 is code page 1200, Unicode. Strings filed under another pair are
    // not found, and a missing one gets no line.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
      std::printf("%ls=%ls\n", name, value);
  }
}

#pragma pack(push, 2)
// The layout stored in the file, 14 bytes an entry. Without the 2-byte packing the compiler would
// pad it to 16, and every entry after the first would be read from the wrong place.
struct IconDirEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
// `entries` is declared with one element but stands for `count` of them, following directly in the
// resource.
struct IconDir {
  WORD reserved, type, count;
  IconDirEntry entries[1];
};
#pragma pack(pop)

// Returning TRUE moves on to the next group when this one cannot be loaded; FALSE ends the
// enumeration.
BOOL CALLBACK PrintIconGroup(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
  HRSRC found = FindResourceW(module, name, type);
  const auto* dir =
      found ? static_cast<const IconDir*>(LockResource(LoadResource(module, found))) : nullptr;
  if (dir == nullptr) return TRUE;
  std::string sizes;
  for (WORD i = 0; i < dir->count; ++i) {
    // 256 does not fit in the byte and is stored as 0, so widths 16, 32, 0 print as "16,32,256".
    const int width = dir->entries[i].width == 0 ? 256 : dir->entries[i].width;
    sizes += (sizes.empty() ? "" : ",") + std::to_string(width);
  }
  std::printf("icon-sizes=%s\n", sizes.c_str());
  return FALSE;  // the first group is the one Windows shows
}

}  // namespace

// An invalid manifest or absent resource still ends with 0, so a test has to read the lines.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: resource_info <file>\n");
    return 2;
  }
  const std::wstring file = Widen(argv[1]);
  PrintVersion(file);

  // Maps the file as data only: none of its code runs.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  wchar_t name[256] = L"";
  if (LoadStringW(module, 1, name, 256) > 0) Print("string-1", name);
  EnumResourceNamesW(module, RT_GROUP_ICON, PrintIconGroup, 0);

  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // The resource carries its own size and need not end in a null, hence the explicit length.
    const std::string manifest(text, SizeofResource(module, found));
    // Takes the text between the tag's '>' and the next '<': `<dpiAwareness>system</dpiAwareness>`
    // gives "system". Without the tag all three positions are npos and nothing is printed.
    const std::size_t at = manifest.find("<dpiAwareness");
    const std::size_t from = manifest.find('>', at);
    const std::size_t to = manifest.find('<', from);
    if (at != std::string::npos && to != std::string::npos)
      std::printf("dpi-awareness=%s\n", manifest.substr(from + 1, to - from - 1).c_str());
  }
  FreeLibrary(module);

  // The system's own parser must accept the manifest.
  ACTCTXW context = {};
  context.cbSize = sizeof(context);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = file.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  // The context is created only to have the manifest parsed; it is never activated.
  HANDLE handle = CreateActCtxW(&context);
  std::printf("manifest=%s\n", handle != INVALID_HANDLE_VALUE ? "valid" : "invalid");
  if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
  return 0;
}
