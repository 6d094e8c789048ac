#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/file_names.h"
#include "platform/text.h"

namespace lv {

std::optional<std::filesystem::path> UserDirectoryPath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      return std::nullopt;
    }
    base = std::filesystem::path(home) / ".config";
  }
  return base / kMakerFolder / kProductFolder;
}

bool EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec);
}

std::filesystem::path BasebandDirectory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) {
    cwd = ".";
  }
  return cwd / "Baseband";
}

std::wstring SaveFolderRefusal(const std::wstring& path) {
  const std::optional<std::string> bytes = WideToFileName(path);
  if (!bytes) {
    return std::wstring();
  }
  const size_t slash = bytes->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes->substr(0, slash);
  const std::wstring shown = L"\"" + FileNameToWide(folder) + L"\"";
  const std::wstring tail = L"\nCheck the path and try again.";
  const auto because = [&](const wchar_t* what, int error) {
    return L"The folder " + shown + what + Utf8ToWide(ErrnoText(error)) + L"." + tail;
  };
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    // Only a missing folder "does not exist": one the user may not look into,
    // or a path through a file, is refused with its reason.
    const int error = errno;
    return error == ENOENT ? L"The folder " + shown + L" does not exist." + tail : because(L" cannot be opened: ", error);
  }
  if (!S_ISDIR(st.st_mode)) {
    return shown + L" is not a folder." + tail;
  }
  // The file is made in the folder (a temporary one beside the target, then
  // renamed), so the folder must be entered and written.
  if (::access(folder.c_str(), X_OK) != 0) {
    return because(L" cannot be opened: ", errno);
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    return because(L" cannot be written to: ", errno);
  }
  return std::wstring();
}

}  // namespace lv
