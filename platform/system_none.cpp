// Keeps the system library non-empty on every build; the platform of each system lives in
// platform/x11 and platform/win32.
namespace gd {
void SystemLibraryAnchor() {}
}  // namespace gd
