// The environment a benchmark with windows needs when run from a plain
// terminal or a script: Qt's offscreen platform unless a platform was chosen,
// and a private runtime folder when the session has none (Qt warns without).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lv_bench {

inline void UseOffscreenUnlessChosen() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = "/tmp/lv-bench-xdg-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
}

}  // namespace lv_bench
