// Prints the child windows of the running settings dialog, one a line, for the dialog's
// test under Wine: "class|text|left|top|right|bottom" in the dialog's client pixels, after
// a first line "client|width|height". Ends with 1 when there is no dialog.
//
//   child_windows.exe
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK PrintChild(HWND child, LPARAM dialog) {
  char class_name[64] = {}, text[256] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  GetWindowTextA(child, text, sizeof text);
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, reinterpret_cast<HWND>(dialog), reinterpret_cast<POINT*>(&r), 2);
  std::printf("%s|%s|%ld|%ld|%ld|%ld\n", class_name, text, r.left, r.top, r.right, r.bottom);
  return TRUE;
}

}  // namespace

int main() {
  const HWND dialog = FindWindowA("GlimmerdriftWindow", "Glimmerdrift settings");
  if (dialog == nullptr) return 1;
  RECT client{};
  GetClientRect(dialog, &client);
  std::printf("client|%ld|%ld\n", client.right, client.bottom);
  EnumChildWindows(dialog, PrintChild, reinterpret_cast<LPARAM>(dialog));
  return 0;
}
