#include "platform/paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>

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

bool ReplaceThroughTemporary(const std::filesystem::path& target, const std::filesystem::path& temp,
                             const std::function<bool()>& write, std::string* why) {
  std::error_code ec;
  if (!write()) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    if (why != nullptr) {
      *why = ErrnoText(ec.value());
    }
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  // Hidden, and as short as the folder's longest name allows whatever the
  // target's: a name at the folder's limit can still be saved.
  const std::string name = ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return target.has_parent_path() ? target.parent_path() / name : std::filesystem::path(name);
}

}  // namespace lv
