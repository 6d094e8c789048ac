// Serves one board fixture on 127.0.0.1 until standard input closes or a line
// is entered; prints the URI first. For manual checks:
//   lv_fake_board ad9361        ->  ip:127.0.0.1:PORT (a free port)
//   lv_fake_board ad9361 30431  ->  ip:127.0.0.1:30431 (the IIO daemon's own
//                                   port, which the program's Connect dialog
//                                   reaches when its IP address is 127.0.0.1)
//   iio_info -u ip:127.0.0.1:PORT
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/fakes/fake_iiod.h"

namespace {

// A port as typed: 1 to 65535, digits only; -1 for anything else.
int ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string family = argc > 1 ? argv[1] : "ad9361";
  int port = 0;
  if (argc > 2) {
    port = ParsePort(argv[2]);
    if (port < 0) {
      std::fprintf(stderr, "lv_fake_board: \"%s\" is not a port (1 to 65535)\n", argv[2]);
      return 2;
    }
  }
  try {
    lv_fake::FakeIiod fake(lv_fake::ReadBoardFixture(family));
    if (port == 0) {
      fake.Start();
    } else {
      try {
        fake.StartOn(port);
      } catch (const std::exception&) {
        std::fprintf(stderr, "lv_fake_board: cannot serve on 127.0.0.1:%d (is another server on that port?)\n", port);
        return 1;
      }
    }
    std::printf("%s\n", fake.Uri().c_str());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    fake.Stop();
    for (const auto& e : fake.EventStrings()) {
      std::fprintf(stderr, "%s\n", e.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lv_fake_board: %s\n", e.what());
    return 1;
  }
  return 0;
}
