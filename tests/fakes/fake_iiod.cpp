/*
 * Serves a board's XML over the IIO daemon's text protocol on the loopback address, so a libiio
 * client can talk to it as to a board. Listen starts an accepting thread and a keep-alive thread,
 * and each accepted connection gets a thread in Serve, which reads a request line, records it as
 * an event, applies the configured stalls and failures and answers through Reply. Attribute
 * values, events, pushed samples and fault settings are shared by the connections under mutex_.
 * Stop joins the threads in a fixed order before it frees connections, and the model may go only
 * after that. The free functions edit board XML as text before a fake is built from it.
 */
#include "tests/fakes/fake_iiod.h"

#include <arpa/inet.h>
#include <iio.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#ifndef LV_FAKE_BOARDS_DIR
#error "LV_FAKE_BOARDS_DIR must name the folder of the board fixtures"
#endif

namespace lv_fake {

namespace {

// An attribute of the device itself has an empty channel, as in "ad9361-phy|DEV||ensm_mode". Serve
// and the value accessors must build keys the same way, with the device as DeviceName gives it.
std::string Key(const std::string& device, const std::string& kind, const std::string& channel,
                const std::string& attr) {
  return device + "|" + kind + "|" + channel + "|" + attr;
}

// Runs of white space count as one separator, so a blank line gives no words at all, which Serve
// checks for before it reads w[0].
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) {
    words.push_back(w);
  }
  return words;
}

// Reads a socket line by line and in exact byte counts.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}

  // One line without its "\r\n" / "\n"; false at end of stream.
  bool Line(std::string& out) {
    // One recv can bring several requests or half of one, so the buffer is searched first and the
    // socket is read only when it holds no complete line.
    for (;;) {
      const size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        out = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        if (!out.empty() && out.back() == '\r') {
          out.pop_back();
        }
        return true;
      }
      // Text left without a newline when the stream ends is never returned as a line.
      if (!Fill()) {
        return false;
      }
    }
  }

  // Takes what already arrived behind the request line first. Bytes beyond n stay in buf_ for the
  // next Line.
  bool Bytes(size_t n, std::string& out) {
    while (buf_.size() < n) {
      if (!Fill()) {
        return false;
      }
    }
    out = buf_.substr(0, n);
    buf_.erase(0, n);
    return true;
  }

  // A buffer's samples, in the socket's own chunks into storage reserved
  // once: the daemon keeps reading while the client sends and answers as
  // soon as the last byte is in, as a board's daemon does, whatever the size
  // and however slow the build (libiio waits at most 1 s for each step).
  // Growing a buffer by doubling instead stalls the reading for whole copies
  // of megabytes, and filling the storage first stalls it before it starts.
  bool Bytes(size_t n, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(n);
    // The first samples may have come in the same recv as the WRITEBUF line. With n = 100000 and
    // 30 bytes in buf_, those 30 go first and the socket supplies 99970.
    const size_t have = std::min(n, buf_.size());
    out.insert(out.end(), buf_.data(), buf_.data() + have);
    buf_.erase(0, have);
    uint8_t chunk[65536];
    while (out.size() < n) {
      // The limit keeps the read from running past the samples: these bytes bypass buf_, so the
      // start of a following request would end up among them.
      const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, n - out.size()), 0);
      if (got <= 0) {
        return false;
      }
      out.insert(out.end(), chunk, chunk + got);
    }
    return true;
  }

 private:
  // An orderly close and a socket error look the same to the callers; either one ends the
  // connection.
  bool Fill() {
    char chunk[65536];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) {
      return false;
    }
    buf_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  // Borrowed: Stop closes the descriptor after the serving thread has ended.
  int fd_;
  // Bytes received and not yet consumed, shared by Line and both forms of Bytes.
  std::string buf_;
};

// An IPv4 address and port as the kernel's table of TCP sockets lists them
// (the address's bytes in memory order, as one hexadecimal word, then the port).
std::string KernelListed(const sockaddr_in& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(a.sin_port)));
  return text;
}

// The two states, as numbered in the kernel's table, in which the client has not closed its end.
// Close-wait means that the fake's side was shut first.
constexpr int kTcpEstablished = 1;
constexpr int kTcpCloseWait = 8;

// An inode of 0 means that no process holds the socket any more.
struct ListedSocket {
  int state = 0;
  unsigned long inode = 0;
};

// The TCP socket from local to remote, as the kernel lists it now.
std::optional<ListedSocket> FindListedSocket(const std::string& local, const std::string& remote) {
  // A loopback connection is listed twice, once from each end, so the order of local and remote
  // decides whose socket is found.
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    // "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ..."
    std::istringstream fields(line);
    // The text fields before the inode are read only to step over them; a line too short to hold
    // an inode is skipped.
    std::string slot, from, to, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) continue;
    // The state column is hexadecimal, so "08" gives 8 and "0A" gives 10.
    if (from == local && to == remote) return ListedSocket{std::stoi(state, nullptr, 16), inode};
  }
  return std::nullopt;
}

}  // namespace

// Gives lines such as "WRITE ad9361-phy DEV ensm_mode fdd". Kinds without a branch here, such as
// CONNECT, PRINT or EOF, give the kind alone, and the connection number is never part of the text.
std::string FakeEvent::ToString() const {
  std::ostringstream out;
  out << kind;
  if (kind == "WRITE" || kind == "READ") {
    out << ' ' << device << ' ' << attrKind;
    if (!channel.empty()) {
      out << ' ' << channel;
    }
    out << ' ' << attr;
    if (kind == "WRITE") {
      out << ' ' << value;
    }
  } else if (kind == "OPEN") {
    out << ' ' << device << ' ' << number << ' ' << value << (cyclic ? " CYCLIC" : "");
  } else if (kind == "WRITEBUF" || kind == "READBUF") {
    out << ' ' << device << ' ' << number;
  } else if (kind == "TIMEOUT") {
    out << ' ' << number;
  } else if (kind == "CLOSE" || kind == "GETTRIG") {
    out << ' ' << device;
  } else if (kind == "OTHER") {
    out << ' ' << value;
  }
  return out.str();
}

std::string BoardFixturePath(const std::string& family) {
  return std::string(LV_FAKE_BOARDS_DIR) + "/" + family + ".xml";
}

// The family is the file name without its extension; a file that cannot be opened throws instead
// of giving an empty board.
std::string ReadBoardFixture(const std::string& family) {
  std::ifstream in(BoardFixturePath(family), std::ios::binary);
  if (!in) {
    throw std::runtime_error("no board fixture " + family);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The name becomes part of the pattern, so it must hold no characters special to regular
// expressions. The shortest match stops at the device's own closing tag, and a name that is not
// found leaves the XML as it was.
std::string WithoutDevice(const std::string& xml, const std::string& deviceName) {
  const std::regex device("<device id=\"[^\"]*\" name=\"" + deviceName + "\" >[\\s\\S]*?</device>\\n?");
  return std::regex_replace(xml, device, "");
}

std::string WithoutDevices(const std::string& xml) {
  const std::regex device("<device [\\s\\S]*?</device>\\n?");
  return std::regex_replace(xml, device, "");
}

namespace {

// The fixtures hold one device element per block and one channel element per line.
const std::regex kDeviceBlock("<device [\\s\\S]*?</device>\\n?");
// Counts on a closing tag for each channel; the shortest match then ends at the channel's own tag.
const std::regex kChannelElement("<channel [\\s\\S]*?</channel>\\n?");

// Applies edit to the text of every device block (or only the one named).
template <typename Edit>
std::string EditDevices(const std::string& xml, const std::string& deviceName, Edit edit) {
  // Text between the blocks is copied unchanged, with last marking the end of the block before. If
  // no block matches, last stays 0 and the final substr returns the whole XML.
  std::string out;
  auto begin = std::sregex_iterator(xml.begin(), xml.end(), kDeviceBlock);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::string block = it->str();
    out += xml.substr(last, static_cast<size_t>(it->position()) - last);
    // The quotes and the spaces around the name demand a complete match, so a name that merely
    // begins with deviceName is not taken.
    const bool named = deviceName.empty() || block.find(" name=\"" + deviceName + "\" ") != std::string::npos;
    out += named ? edit(block) : block;
    last = static_cast<size_t>(it->position() + it->length());
  }
  return out + xml.substr(last);
}

}  // namespace

// Rebuilds the XML from the text before the first device, the blocks in reverse and the text after
// the last. Anything standing between two blocks is not carried over.
std::string WithDevicesReversed(const std::string& xml) {
  std::vector<std::string> blocks;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kDeviceBlock); it != std::sregex_iterator(); ++it) {
    blocks.push_back(it->str());
  }
  const size_t first = xml.find("<device ");
  const size_t end = xml.rfind("</device>");
  if (blocks.empty() || first == std::string::npos) {
    return xml;
  }
  std::string out = xml.substr(0, first);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    out += *it;
    // A block matched without a trailing newline gets one, so that two devices never share a line.
    if (out.back() != '\n') out += '\n';
  }
  // The blocks bring their own newlines, so the one after the last closing tag is skipped rather
  // than doubled.
  size_t tail = end + std::strlen("</device>");
  if (tail < xml.size() && xml[tail] == '\n') ++tail;
  return out + xml.substr(tail);
}

// Channels without a scan element keep their order and the streaming ones follow in reverse: raw0,
// s0, s1, raw1 becomes raw0, raw1, s1, s0.
std::string WithStreamChannelsLast(const std::string& xml) {
  return EditDevices(xml, "", [](const std::string& block) {
    std::vector<std::string> plain;
    std::vector<std::string> streams;
    for (auto it = std::sregex_iterator(block.begin(), block.end(), kChannelElement); it != std::sregex_iterator();
         ++it) {
      (it->str().find("<scan-element") != std::string::npos ? streams : plain).push_back(it->str());
    }
    const std::string rest = std::regex_replace(block, kChannelElement, "");
    // The channels go back in right behind the first newline, which relies on the device's opening
    // tag having a line to itself.
    const size_t head = rest.find('\n') + 1;  // after the device's opening line
    std::string channels;
    for (const auto& c : plain) channels += c;
    for (auto it = streams.rbegin(); it != streams.rend(); ++it) channels += *it;
    return rest.substr(0, head) + channels + rest.substr(head);
  });
}

// The attributes are added to the existing channels and devices first. Inserting the extra devices
// earlier would give them those attributes too.
std::string WithUnknownExtras(const std::string& xml) {
  std::string out = std::regex_replace(xml, std::regex("</channel>"), "<attribute name=\"lv_unknown_attr\" /></channel>");
  out = std::regex_replace(out, std::regex("</device>"), "<attribute name=\"lv_unknown_dev_attr\" /></device>");
  // The search for the closing bracket starts at the context element, so that the XML declaration
  // or a DOCTYPE before it is not mistaken for it.
  const size_t context = out.find('>', out.find("<context ")) + 1;
  out.insert(context, "\n<context-attribute name=\"local,kernel\" value=\"5.15.0-lv\" />");
  // The first extra device has a stream channel and a name; the second has no name, which makes
  // DeviceName fall back to its id.
  const char* extra =
      "<device id=\"iio:device9\" name=\"lv-unknown-adc\" >\n"
      "<channel id=\"voltage0\" type=\"input\" ><scan-element index=\"0\" format=\"le:S16/16&gt;&gt;0\" "
      "scale=\"1.000000\" /><attribute name=\"raw\" /></channel>\n"
      "<channel id=\"temp0\" type=\"input\" ><attribute name=\"input\" /></channel>\n"
      "<attribute name=\"sampling_frequency\" /><debug-attribute name=\"direct_reg_access\" />"
      "<buffer-attribute name=\"watermark\" /></device>\n"
      "<device id=\"iio:device10\" >\n"
      "<channel id=\"temp0\" type=\"input\" ><attribute name=\"input\" /></channel>\n</device>\n";
  out.insert(out.rfind("</context>"), extra);
  return out;
}

// The closing quote in the pattern keeps voltage1 from matching voltage10. An input and an output
// that share an id are both removed.
std::string WithoutChannels(const std::string& xml, const std::string& deviceName,
                            const std::vector<std::string>& channelIds) {
  return EditDevices(xml, deviceName, [&](std::string block) {
    for (const auto& id : channelIds) {
      block = std::regex_replace(block, std::regex("<channel id=\"" + id + "\"[\\s\\S]*?</channel>\\n?"), "");
    }
    return block;
  });
}

std::string WithoutDebugAttributes(const std::string& xml, const std::string& deviceName) {
  return EditDevices(xml, deviceName, [](const std::string& block) {
    return std::regex_replace(block, std::regex("<debug-attribute [^>]*/>"), "");
  });
}

// The format of each scan element in the device changes, whatever its direction. The text goes in
// as a regex replacement, where a dollar sign would have a special meaning.
std::string WithStreamFormat(const std::string& xml, const std::string& deviceName, const std::string& format) {
  return EditDevices(xml, deviceName, [&](const std::string& block) {
    return std::regex_replace(block, std::regex("format=\"[^\"]*\""), "format=\"" + format + "\"");
  });
}

// The model is used for device lookups and for the XML that PRINT sends. Attribute reads and
// writes go to values_ instead and never reach libiio.
FakeIiod::FakeIiod(const std::string& xml) {
  model_ = iio_create_xml_context_mem(xml.c_str(), xml.size());
  if (model_ == nullptr) {
    throw std::runtime_error("FakeIiod: libiio rejected the board XML");
  }
  // libiio writes the context back with its own DOCTYPE, which its client validates against.
  xml_ = iio_context_get_xml(model_);
}

// Serving threads look devices up in model_, so they have to be joined before it is destroyed.
FakeIiod::~FakeIiod() {
  Stop();
  if (model_ != nullptr) {
    iio_context_destroy(model_);
  }
}

// Port 0 lets the system pick a free port, which Listen reads back.
int FakeIiod::Start() {
  Listen(0);
  return port_;
}

// Throws if the port cannot be bound, for instance because another server listens there.
int FakeIiod::StartOn(int port) {
  Listen(port);
  return port_;
}

// Acts like a power cycle of the board on the same port, so a client's URI stays valid. Values
// return to their power-on state, while events, pushes and fault settings are kept.
void FakeIiod::Restart() {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = powerOn_;
    // The connections these maps name have ended, so no device may stay busy or count as holding
    // samples after the restart.
    cyclicOpenOn_.clear();
    pushedOn_.clear();
  }
  // SO_REUSEADDR lets the port be bound again while the old connections
  // linger in TIME_WAIT.
  Listen(port_);
}

// Call it only while the fake is stopped: assigning to a std::thread that is still joinable ends
// the program.
void FakeIiod::Listen(int port) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    throw std::runtime_error("FakeIiod: socket failed");
  }
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    // No thread has been started at this point, so a later Stop finds nothing to join and returns
    // at once.
    listenFd_ = -1;
    throw std::runtime_error("FakeIiod: bind/listen failed");
  }
  // After a bind to port 0 only the socket knows the port it was given.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Must come before the threads start: Stop leaves the flag set, and both loops would end at
  // once.
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  keepAliveThread_ = std::thread([this] { KeepAliveLoop(); });
}

// A joinable acceptor is the sign that the fake runs, so a second Stop, or one without a Start,
// does nothing.
void FakeIiod::Stop() {
  if (!acceptor_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  keepAliveWake_.notify_all();
  // Wakes a Reply that is sending a held answer, so its thread can finish without waiting out the
  // pause.
  ReleaseHold();
  // With the acceptor gone the list of connections can no longer grow, and with the keep-alive
  // thread gone no one else walks it while its entries are deleted.
  acceptor_.join();
  keepAliveThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  // The list is taken over under the lock, but the joins happen outside it: each serving thread
  // still needs mutex_ to record its EOF.
  std::vector<Connection*> conns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    conns.swap(connections_);
  }
  // Shutting down wakes threads blocked in recv and leaves the descriptors open. They are closed
  // only after the join, so a number cannot be reused while a thread still uses it. A thread in a
  // stall finishes its sleep first.
  for (Connection* c : conns) {
    ::shutdown(c->fd, SHUT_RDWR);
  }
  for (Connection* c : conns) {
    c->thread.join();
    ::close(c->fd);
    delete c;
  }
}

std::string FakeIiod::Uri() const { return "ip:127.0.0.1:" + std::to_string(port_); }
std::string FakeIiod::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void FakeIiod::AcceptLoop() {
  while (!stopping_) {
    // The wait is limited to 50 ms so that the loop notices stopping_ even if no client ever
    // connects.
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      continue;
    }
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    auto* conn = new Connection;
    conn->fd = fd;
    // Both ends are noted while the connection is fresh, since getpeername fails once it is gone.
    // If either call fails the texts stay empty, and ClientClosedLocked goes by the ended flag
    // alone.
    sockaddr_in client{};
    sockaddr_in fake{};
    socklen_t clientLen = sizeof client;
    socklen_t fakeLen = sizeof fake;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&client), &clientLen) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&fake), &fakeLen) == 0) {
      conn->clientEnd = KernelListed(client);
      conn->fakeEnd = KernelListed(fake);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Numbered before its thread starts, because Serve puts the number into its first event.
      conn->number = nextConnection_++;
      connections_.push_back(conn);
    }
    // The thread handle is set without the lock; Stop reads it only after joining the acceptor,
    // which makes this assignment.
    conn->thread = std::thread([this, conn] { Serve(conn); });
  }
}

namespace {
thread_local bool t_inWatcher = false;  // this thread runs a watcher call
// The keep-alive state of the connection this thread serves (none: not a
// connection's thread).
thread_local std::mutex* t_keepAliveMutex = nullptr;
// Serve points these at its own connection and clears them before it ends, so a watcher, which
// runs on the serving thread, reaches the right connection.
thread_local bool* t_silent = nullptr;
}  // namespace

// Meant to be called from a watcher. It stops keep-alive lines for the request in hand only, since
// Serve sets the flag anew for each request; on any other thread it does nothing.
void FakeIiod::HoldThisAnswerSilently() {
  if (t_keepAliveMutex == nullptr) return;
  std::lock_guard<std::mutex> lock(*t_keepAliveMutex);
  *t_silent = true;
}

// Has to run before the first byte of an answer. Keep-alive lines are sent under the same mutex,
// so once this returns none can land in the middle of the answer.
void FakeIiod::AnswerBegins(Connection* conn) {
  std::lock_guard<std::mutex> lock(conn->keepAliveMutex);
  conn->awaiting = false;
}

// About every 100 ms, sends an empty line to each connection whose request is still unanswered.
void FakeIiod::KeepAliveLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    keepAliveWake_.wait_for(lock, std::chrono::milliseconds(100));
    if (stopping_ || !keepAlive_) continue;
    // Connections are deleted only by Stop, after this thread has ended.
    for (Connection* c : connections_) {
      // The lock order is mutex_ first, then keepAliveMutex; code that holds the second must not
      // take the first.
      std::lock_guard<std::mutex> held(c->keepAliveMutex);
      // mutex_ is held here, so a client that does not read must not block the send. If its socket
      // buffer is full, this line is simply lost.
      if (c->awaiting && !c->silent) ::send(c->fd, "\n", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
}

void FakeIiod::SetKeepAlive(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  keepAlive_ = on;
}

bool FakeIiod::ClientClosed(int connection) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ClientClosedLocked(connection);
}

// The caller must hold mutex_. Asking the kernel tells of a client's close even while the serving
// thread is asleep in a stall and has not read the end of the stream.
bool FakeIiod::ClientClosedLocked(int connection) const {
  for (const Connection* c : connections_) {
    if (c->number != connection) continue;
    if (c->ended || c->clientEnd.empty()) return c->ended;
    // The client's socket: gone, orphaned (closed by its process: no inode
    // any more) or in a state its own close() leads to.
    const std::optional<ListedSocket> s = FindListedSocket(c->clientEnd, c->fakeEnd);
    return !s || s->inode == 0 || (s->state != kTcpEstablished && s->state != kTcpCloseWait);
  }
  return true;  // not served any more (the fake stopped)
}

// The event is stored before the watcher runs, so a watcher that reads Events finds the one it was
// called for.
void FakeIiod::Record(const FakeEvent& e) {
  std::function<void(const FakeEvent&)> watcher;
  uint64_t call = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
    // Works on a copy, so SetWatcher can replace the watcher while this call is still running.
    watcher = watcher_;
    if (watcher) {
      // Calls are numbered in rising order, which lets SetWatcher tell those begun before it from
      // later ones.
      call = ++watcherCallsMade_;
      watcherCallsRunning_.insert(call);
    }
  }
  if (!watcher) return;
  // Before any stall and before the reply: the client still waits. The
  // call is outside the lock, so the watcher may read the fake's events.
  t_inWatcher = true;
  // Its destructor runs once the watcher is done: it takes the call off the running set and then
  // wakes a waiting SetWatcher.
  struct Ended {
    FakeIiod* fake;
    uint64_t call;
    ~Ended() {
      t_inWatcher = false;
      {
        std::lock_guard<std::mutex> lock(fake->mutex_);
        fake->watcherCallsRunning_.erase(call);
      }
      fake->watcherCallEnded_.notify_all();
    }
  } ended{this, call};
  watcher(e);
}

// When this returns on an ordinary thread, earlier watcher calls have ended, so whatever the old
// watcher refers to can be destroyed.
void FakeIiod::SetWatcher(std::function<void(const FakeEvent&)> watcher) {
  std::unique_lock<std::mutex> lock(mutex_);
  watcher_ = std::move(watcher);
  if (t_inWatcher) return;  // from a watcher: waiting would wait for itself
  // If calls 4 and 5 are running when this is taken, earlier is 5 or more and both must end. A
  // call of the new watcher has a higher number and does not prolong the wait.
  const uint64_t earlier = watcherCallsMade_;
  watcherCallEnded_.wait(lock, [&] {
    return watcherCallsRunning_.empty() || *watcherCallsRunning_.begin() > earlier;
  });
}

// EXIT is left out because it gets no answer to delay.
void FakeIiod::SetStallAll(int ms) {
  for (const char* command : {"PRINT", "ZPRINT", "VERSION", "TIMEOUT", "WRITE", "READ", "OPEN", "WRITEBUF", "READBUF",
                              "CLOSE", "GETTRIG"}) {
    SetStall(command, ms);
  }
}

// Returns false once the client can no longer be written to. A held answer trickles out until
// ReleaseHold, Stop or its last byte.
bool FakeIiod::Reply(Connection* conn, const std::string& text, bool held) {
  AnswerBegins(conn);
  const int fd = conn->fd;
  size_t chunk;
  int pauseMs;
  {
    // Read once per answer, so a change of the chunk settings takes effect with the next one.
    std::lock_guard<std::mutex> lock(mutex_);
    chunk = replyChunk_;
    pauseMs = replyPauseMs_;
  }
  size_t sent = 0;
  if (held) {
    // The first line at once, then a byte at a time while the hold lasts
    // (the last byte stays for the end, whatever the hold).
    std::unique_lock<std::mutex> lock(mutex_);
    // For "5\nabcde\n" (8 bytes) the first piece is "5\n", then single bytes follow up to the
    // seventh. The eighth is left to the loop below.
    size_t next = std::min(text.find('\n') + 1, text.size() - 1);
    while (sent + 1 < text.size() && holding_ && !stopping_) {
      const std::string piece = text.substr(sent, next - sent);
      // The send runs unlocked so that other connections, and the call that releases the hold, can
      // take mutex_.
      lock.unlock();
      const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
      lock.lock();
      if (n <= 0) {
        // With the client gone the hold is over, and Holding must not go on reporting it.
        holding_ = false;
        return false;
      }
      sent += static_cast<size_t>(n);
      next = sent + 1;
      holdReleased_.wait_for(lock, std::chrono::milliseconds(holdPauseMs_), [&] { return !holding_; });
    }
    holding_ = false;
  }
  // A chunk of 0 sends the rest at once. With chunks of 4, a 10-byte answer goes out as 4, 4 and
  // 2, with a pause before the second and the third.
  while (sent < text.size()) {
    if (chunk > 0 && sent > 0 && pauseMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    const size_t piece = chunk > 0 ? std::min(chunk, text.size() - sent) : text.size() - sent;
    // Without MSG_NOSIGNAL, a client that has hung up would raise SIGPIPE and could end the whole
    // process.
    const ssize_t n = ::send(fd, text.data() + sent, piece, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Returns nullptr for an unknown device, and the id for a device without a name. The text belongs
// to model_.
const char* FakeIiod::DeviceName(const std::string& id) const {
  const iio_device* dev = iio_context_find_device(model_, id.c_str());
  if (dev == nullptr) {
    return nullptr;
  }
  const char* name = iio_device_get_name(dev);
  return name != nullptr ? name : iio_device_get_id(dev);
}

// Handles one request at a time, so answers leave in the order of the requests. Leaving the loop,
// whether by EXIT, a drop, a broken payload or the end of the stream, leads to the same clean-up.
void FakeIiod::Serve(Connection* conn) {
  const int fd = conn->fd;
  t_keepAliveMutex = &conn->keepAliveMutex;
  t_silent = &conn->silent;
  Reader in(fd);
  FakeEvent connect;
  connect.kind = "CONNECT";
  connect.connection = conn->number;
  Record(connect);
  // The protocol's status answer: a decimal line, where a negative number is a negated errno.
  auto integer = [&](long long v) { return Reply(conn, std::to_string(v) + "\n"); };
  std::string openMask;  // mask of the buffer opened on this connection
  std::string openDevice;

  std::string line;
  while (in.Line(line)) {
    const std::vector<std::string> w = Split(line);
    if (w.empty()) {
      continue;  // the client sends "\r\nEXIT\r\n"
    }
    // From here until its answer begins, the request is in hand: a
    // keep-alive line may go out (never ahead of VERSION's text answer).
    {
      std::lock_guard<std::mutex> lock(conn->keepAliveMutex);
      conn->awaiting = true;
      conn->silent = w[0] == "VERSION";
    }
    FakeEvent e;
    e.connection = conn->number;
    e.kind = w[0];
    int stall = 0;
    bool drop = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The settings are copied here so that the sleep later runs without the lock.
      auto s = stalls_.find(w[0]);
      stall = s != stalls_.end() ? s->second : 0;
      drop = dropOn_ == w[0];
      // Values are reset before the request is carried out, so a WRITE that triggers the reset
      // still stores its own value on top of the power-on ones.
      if (resetTimes_ > 0 && resetOn_ == w[0]) {
        --resetTimes_;
        values_ = powerOn_;
      }
    }
    // The stall comes before the drop: the client waits first and then loses the connection
    // without an answer.
    auto stallAndCheckDrop = [&]() {
      if (stall > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
      }
      return !drop;
    };

    if (w[0] == "EXIT") {
      Record(e);
      break;
    }
    if (w[0] == "PRINT" || w[0] == "ZPRINT" || w[0] == "VERSION" || w[0] == "TIMEOUT") {
      if (w[0] == "TIMEOUT" && w.size() > 1) {
        e.number = std::atoll(w[1].c_str());
      }
      Record(e);
      if (!stallAndCheckDrop()) {
        break;
      }
      if (w[0] == "PRINT") {
        std::string xml = xml_;
        bool hide;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          hide = hideVersion_;
        }
        if (hide) {
          xml = std::regex_replace(xml, std::regex(" version-git=\"[^\"]*\""), "");
        }
        bool held = false;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // The request is used up under the lock, so just one PRINT is held even if two clients
          // ask together.
          if (holdNextPrint_) {
            holdNextPrint_ = false;
            holding_ = held = true;
          }
        }
        // The length counts the XML alone, not the newline that closes the answer.
        Reply(conn, std::to_string(xml.size()) + "\n" + xml + "\n", held);
      } else if (w[0] == "ZPRINT") {
        // Refused with -EINVAL; the XML is served only uncompressed, through PRINT.
        integer(-22);
      } else if (w[0] == "VERSION") {
        Reply(conn, "0.24.fakebrd\n");
      } else {
        integer(0);
      }
      continue;
    }
    if ((w[0] == "WRITE" || w[0] == "READ") && w.size() >= 3) {
      const char* name = DeviceName(w[1]);
      // "WRITE iio:device0 INPUT voltage0 hardwaregain 5" gives kind INPUT, channel voltage0,
      // attribute hardwaregain and a payload of 5 bytes; "READ iio:device0 ensm_mode" stays a DEV
      // attribute.
      size_t i = 2;
      e.attrKind = "DEV";
      if (w[i] == "DEBUG" || w[i] == "BUFFER") {
        e.attrKind = w[i++];
      } else if ((w[i] == "INPUT" || w[i] == "OUTPUT") && i + 1 < w.size()) {
        e.attrKind = w[i++];
        e.channel = w[i++];
      }
      const bool isWrite = w[0] == "WRITE";
      if (i >= w.size() || (isWrite && i + 1 >= w.size())) {
        e.kind = "OTHER";
        e.value = line;
        Record(e);
        integer(-22);
        continue;
      }
      e.attr = w[i++];
      std::string payload;
      if (isWrite) {
        const size_t len = static_cast<size_t>(std::atoll(w[i].c_str()));
        // The payload is taken in before any answer, even for an unknown device or a write to be
        // refused. Otherwise its bytes would be read as the next request.
        if (!in.Bytes(len, payload)) {
          break;
        }
        e.number = static_cast<long long>(len);
        e.value = payload;
        // A written "fdd" with its NUL is stored as "fdd", while the length of 4 is kept for the
        // event and the answer.
        while (!e.value.empty() && e.value.back() == '\0') {
          e.value.pop_back();
        }
      }
      e.device = name != nullptr ? name : w[1];
      Record(e);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto s = attrStalls_.find(e.attr);
        // With a stall on both the command and the attribute, the longer one applies; they are not
        // added.
        stall = std::max(stall, s != attrStalls_.end() ? s->second : 0);
      }
      if (!stallAndCheckDrop()) {
        break;
      }
      if (name == nullptr) {
        integer(-19);
        continue;
      }
      const std::string key = Key(e.device, e.attrKind, e.channel, e.attr);
      if (isWrite) {
        bool shortReply;
        int refusal = 0;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          auto r = writeErrors_.find(e.attr);
          refusal = r != writeErrors_.end() ? r->second : 0;
          // A refused write leaves the old value in place.
          if (refusal == 0) {
            values_[key] = e.value;
          }
          shortReply = shortWriteAttr_ == e.attr;
        }
        if (refusal != 0) {
          integer(refusal);
          continue;
        }
        // The short answer reports one byte less than was sent, 3 for a payload of 4, although the
        // value has been stored in full.
        integer(shortReply ? static_cast<long long>(payload.size()) - 1 : static_cast<long long>(payload.size()));
      } else {
        std::string v;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          auto it = values_.find(key);
          // An attribute that was never set reads as "0", whether or not the board has it.
          v = it != values_.end() ? it->second : "0";
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          v += readSuffix_;  // by default one NUL: a real board counts the terminating NUL
        }
        // The length includes the suffix: "fdd" with one NUL is announced as 4.
        Reply(conn, std::to_string(v.size()) + "\n" + v + "\n");
      }
      continue;
    }
    if (w[0] == "OPEN" && w.size() >= 4) {
      const char* name = DeviceName(w[1]);
      e.device = name != nullptr ? name : w[1];
      e.number = std::atoll(w[2].c_str());
      e.value = w[3];
      e.cyclic = w.size() >= 5 && w[4] == "CYCLIC";
      Record(e);
      if (!stallAndCheckDrop()) {
        break;
      }
      int status = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name == nullptr) {
          status = -19;
        } else if (openError_ != 0) {
          status = openError_;
        } else {
          // A buffer the client let go before this request is gone, however
          // late its connection's thread hears of it.
          int& holder = cyclicOpenOn_[e.device];
          if (holder != 0 && ClientClosedLocked(holder)) holder = 0;
          if (holder != 0) {
            // While a cyclic buffer is open, any further OPEN of the device gets -EBUSY, cyclic or
            // not. An ordinary buffer never becomes the holder, so it blocks nobody.
            status = -16;
          } else if (e.cyclic) {
            holder = conn->number;
          }
        }
      }
      // Kept only after a success, so transfers following a refused OPEN are refused too.
      if (status == 0) {
        openMask = e.value;
        openDevice = e.device;
      }
      integer(status);
      continue;
    }
    if ((w[0] == "WRITEBUF" || w[0] == "READBUF") && w.size() >= 3) {
      const char* name = DeviceName(w[1]);
      e.device = name != nullptr ? name : w[1];
      e.number = std::atoll(w[2].c_str());
      Record(e);
      if (!stallAndCheckDrop()) {
        break;
      }
      // A buffer belongs to the connection that opened it; a transfer from another one gets
      // -EBADF.
      if (openDevice.empty() || openDevice != e.device) {
        integer(-9);
        continue;
      }
      // A write takes two answers: 0 tells the client to send its samples, and the byte count
      // confirms them.
      if (w[0] == "WRITEBUF") {
        integer(0);
        // The samples come next, then the client waits for their count:
        // the answer is in hand again until that count goes out, however
        // long the fake takes to take the samples in.
        {
          std::lock_guard<std::mutex> lock(conn->keepAliveMutex);
          conn->awaiting = true;
        }
        std::vector<uint8_t> data;
        // If the stream ends early, the partial samples are not recorded as a push.
        if (!in.Bytes(static_cast<size_t>(e.number), data)) {
          break;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          pushes_[e.device].push_back(std::move(data));
          pushedOn_[e.device] = conn->number;
        }
        integer(e.number);
      } else {
        // The answer is the byte count, the mask given at OPEN and then that many zero bytes, with
        // no newline after them.
        Reply(conn, std::to_string(e.number) + "\n" + openMask + "\n" + std::string(static_cast<size_t>(e.number), '\0'));
      }
      continue;
    }
    if (w[0] == "CLOSE" && w.size() >= 2) {
      const char* name = DeviceName(w[1]);
      e.device = name != nullptr ? name : w[1];
      Record(e);
      if (!stallAndCheckDrop()) {
        break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the holder's own CLOSE frees the device; closing another connection's ordinary
        // buffer leaves a cyclic one running.
        if (cyclicOpenOn_[e.device] == conn->number) cyclicOpenOn_[e.device] = 0;
        if (pushedOn_[e.device] == conn->number) pushedOn_[e.device] = 0;
      }
      openDevice.clear();
      integer(0);
      continue;
    }
    if (w[0] == "GETTRIG" && w.size() >= 2) {
      // No board device here has a trigger: a daemon answers -ENOENT.
      const char* name = DeviceName(w[1]);
      e.device = name != nullptr ? name : w[1];
      Record(e);
      integer(name != nullptr ? -2 : -19);
      continue;
    }
    // Known commands with too few words end up here as well, such as an OPEN without a mask.
    e.kind = "OTHER";
    e.value = line;
    Record(e);
    integer(-22);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on ClientClosedLocked reports this connection as closed, which also makes
    // HoldsSamples false for samples it pushed.
    conn->ended = true;
    // A buffer connection that ends without CLOSE (after a cancel) releases the device.
    if (!openDevice.empty() && cyclicOpenOn_[openDevice] == conn->number) cyclicOpenOn_[openDevice] = 0;
  }
  AnswerBegins(conn);  // nothing more goes out on it
  // The pointers lead into the connection, which Stop deletes once this thread has ended.
  t_keepAliveMutex = nullptr;
  t_silent = nullptr;
  // Recorded after the device is released, so whoever waits for EOF can count on the buffer being
  // free.
  FakeEvent eof;
  eof.kind = "EOF";
  eof.connection = conn->number;
  Record(eof);
  ::shutdown(fd, SHUT_RDWR);
}

// Returns a copy, which stays unchanged while the connections go on recording.
std::vector<FakeEvent> FakeIiod::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> FakeIiod::EventStrings() const {
  std::vector<std::string> out;
  for (const auto& e : Events()) {
    out.push_back(e.ToString());
  }
  return out;
}

// The result follows the order of the events, not of kinds, and a kind listed twice does not
// double an event.
std::vector<std::string> FakeIiod::EventStrings(const std::vector<std::string>& kinds) const {
  std::vector<std::string> out;
  for (const auto& e : Events()) {
    for (const auto& k : kinds) {
      if (e.kind == k) {
        out.push_back(e.ToString());
        break;
      }
    }
  }
  return out;
}

// Clears the events only; pushes and values stay.
void FakeIiod::ClearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

// An event recorded before the call counts too, so clear the events first to wait for a new one.
// The list is looked at once even with a timeout of 0.
bool FakeIiod::WaitForEvent(const std::string& kind, int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& e : events_) {
        if (e.kind == kind) {
          return true;
        }
      }
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// An attribute that was never set gives an empty string here, whereas a client's READ gets "0".
std::string FakeIiod::Value(const std::string& device, const std::string& attrKind, const std::string& channel,
                            const std::string& attr) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(Key(device, attrKind, channel, attr));
  return it != values_.end() ? it->second : std::string();
}

// Changes the current value only; ResetValues and Restart undo it.
void FakeIiod::SetValue(const std::string& device, const std::string& attrKind, const std::string& channel,
                        const std::string& attr, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[Key(device, attrKind, channel, attr)] = value;
}

// Sets the current value as well, so it holds now and again after each reset.
void FakeIiod::SetPowerOnValue(const std::string& device, const std::string& attrKind, const std::string& channel,
                               const std::string& attr, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(device, attrKind, channel, attr);
  powerOn_[key] = value;
  values_[key] = value;
}

// Drops attributes that have no power-on value altogether; they read as "0" again.
void FakeIiod::ResetValues() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_ = powerOn_;
}

std::map<std::string, std::string> FakeIiod::Values() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

std::vector<std::vector<uint8_t>> FakeIiod::Pushes(const std::string& device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pushes_.find(device);
  return it != pushes_.end() ? it->second : std::vector<std::vector<uint8_t>>{};
}

size_t FakeIiod::PushCount(const std::string& device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pushes_.find(device);
  return it != pushes_.end() ? it->second.size() : 0;
}

std::vector<uint8_t> FakeIiod::LastPush(const std::string& device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pushes_.find(device);
  return it != pushes_.end() && !it->second.empty() ? it->second.back() : std::vector<uint8_t>{};
}

// True while the connection that last pushed to the device is still open and has not sent CLOSE
// for it.
bool FakeIiod::HoldsSamples(const std::string& device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pushedOn_.find(device);
  return it != pushedOn_.end() && it->second != 0 && !ClientClosedLocked(it->second);
}

// Goes by the attribute's name alone, so it applies on whatever device or channel it is written.
// Only one name is kept.
void FakeIiod::SetShortWriteReply(const std::string& attr) {
  std::lock_guard<std::mutex> lock(mutex_);
  shortWriteAttr_ = attr;
}

// 0 lets OPEN succeed again.
void FakeIiod::SetOpenError(int negativeErrno) {
  std::lock_guard<std::mutex> lock(mutex_);
  openError_ = negativeErrno;
}

void FakeIiod::SetStall(const std::string& command, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  stalls_[command] = ms;
}

void FakeIiod::SetStallAttribute(const std::string& attr, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  attrStalls_[attr] = ms;
}

// Refuses writes to that name on any device until it is set back to 0.
void FakeIiod::SetWriteError(const std::string& attr, int negativeErrno) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeErrors_[attr] = negativeErrno;
}

void FakeIiod::SetDropOn(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropOn_ = command;
}

// The next times requests of this command each put the values back before they are served.
void FakeIiod::SetResetValuesOn(const std::string& command, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  resetOn_ = command;
  resetTimes_ = times;
}

void FakeIiod::SetReadSuffix(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(mutex_);
  readSuffix_ = suffix;
}

// Arms a single hold. It begins with the next PRINT, from whichever connection it comes.
void FakeIiod::HoldNextPrint(int pauseMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdNextPrint_ = true;
  holdPauseMs_ = pauseMs;
}

bool FakeIiod::Holding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return holding_;
}

// Also disarms a hold that has not begun, so a later PRINT is answered normally.
void FakeIiod::ReleaseHold() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holdNextPrint_ = false;
    holding_ = false;
  }
  holdReleased_.notify_all();
}

void FakeIiod::SetReplyChunks(size_t bytes, int pauseMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyChunk_ = bytes;
  replyPauseMs_ = pauseMs;
}

void FakeIiod::SetHideVersion(bool hide) {
  std::lock_guard<std::mutex> lock(mutex_);
  hideVersion_ = hide;
}

}  // namespace lv_fake
