// A fake transceiver board for tests: a small server that speaks the IIO
// daemon's text protocol on 127.0.0.1, so that the real libiio client (network
// backend) is exercised end to end without hardware.
//
// The board's model comes from an XML fixture parsed by libiio itself, so the
// fake numbers channels and sizes samples exactly as the client does. Every
// request is recorded in one ordered event log before it is answered; because
// the client waits for each answer, the log order is the caller's order. A
// connection's end (EOF, and the EXIT the client sends without waiting) is
// recorded when that connection's thread hears it, which may be after
// requests the client sent later on other connections: ClientClosed answers
// in the client's order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct iio_context;

namespace lv_fake {

// One recorded request.
struct FakeEvent {
  std::string kind;      // CONNECT PRINT ZPRINT VERSION TIMEOUT WRITE READ OPEN WRITEBUF READBUF CLOSE GETTRIG EXIT EOF OTHER
  std::string device;    // device name ("ad9361-phy"); empty when none
  std::string attrKind;  // WRITE/READ: DEV, DEBUG, BUFFER, INPUT or OUTPUT
  std::string channel;   // channel id ("altvoltage0"); empty when none
  std::string attr;      // attribute name
  std::string value;     // WRITE: the bytes written, without a trailing NUL; OPEN: the mask
  long long number = 0;  // TIMEOUT ms, OPEN samples, WRITEBUF/READBUF bytes
  bool cyclic = false;   // OPEN
  int connection = 0;    // which connection carried it (1, 2, ...)

  // "WRITE ad9361-phy OUTPUT altvoltage0 frequency 2400000000", "OPEN cf-ad9361-dds-core-lpc 2000 0000000f CYCLIC", ...
  std::string ToString() const;
};

// A board fixture file in tests/fakes/boards (ad9361, ad9371, adrv9009,
// ad9081, ad9082, fmcdaq2, ad9172).
std::string BoardFixturePath(const std::string& family);
std::string ReadBoardFixture(const std::string& family);
// The fixture without the device of that name (fault injection).
std::string WithoutDevice(const std::string& xml, const std::string& deviceName);
// The fixture with no devices at all.
std::string WithoutDevices(const std::string& xml);

// Variations of a fixture that a real daemon or another board may serve.
// The devices in the opposite order.
std::string WithDevicesReversed(const std::string& xml);
// In every device the channels without a scan element first, then the
// streaming channels in descending index order (a daemon that does not sort;
// libiio's client sorts the streaming channels first again when it parses).
std::string WithStreamChannelsLast(const std::string& xml);
// One more device the program does not know (with streaming and plain
// channels, device, debug and buffer attributes), an extra context attribute,
// and one unknown attribute more on every known device and channel.
std::string WithUnknownExtras(const std::string& xml);
// The device of that name without the channels of these ids (both directions).
std::string WithoutChannels(const std::string& xml, const std::string& deviceName,
                            const std::vector<std::string>& channelIds);
// The device of that name without its debug attributes.
std::string WithoutDebugAttributes(const std::string& xml, const std::string& deviceName);
// The streaming channels of the device of that name with another sample format ("le:S32/32&gt;&gt;0").
std::string WithStreamFormat(const std::string& xml, const std::string& deviceName, const std::string& format);

class FakeIiod {
 public:
  // Parses the XML with libiio; throws std::runtime_error when it is not valid.
  explicit FakeIiod(const std::string& xml);
  ~FakeIiod();
  FakeIiod(const FakeIiod&) = delete;
  FakeIiod& operator=(const FakeIiod&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and starts accepting. Returns the port.
  int Start();
  // Binds the given port (another board taking over an address).
  int StartOn(int port);
  // Closes every connection and joins every thread.
  void Stop();
  // A board that restarts: Stop, then every stored attribute value and open
  // buffer is forgotten (the board is back at its power-on state) and the
  // fake listens again on the same port. The event log is kept.
  void Restart();
  // A transceiver re-initialised under a running daemon: every stored
  // attribute value goes back to its power-on value while the connections
  // and buffers stay as they are.
  void ResetValues();
  int Port() const { return port_; }
  // "ip:127.0.0.1:PORT", and "127.0.0.1:PORT" as a user would type it.
  std::string Uri() const;
  std::string Address() const;

  // The event log.
  std::vector<FakeEvent> Events() const;
  std::vector<std::string> EventStrings() const;
  // Only the events of the given kinds, as strings.
  std::vector<std::string> EventStrings(const std::vector<std::string>& kinds) const;
  void ClearEvents();
  // Waits up to timeoutMs until an event of the kind has been recorded.
  bool WaitForEvent(const std::string& kind, int timeoutMs) const;
  // Whether the client has closed its end of the connection (or the fake
  // ended it). The client's own socket changes state inside its close(),
  // and that state is what is read (the kernel's table of TCP sockets), so
  // the answer follows the client's order, whenever this connection's
  // thread hears the end: asked from a watcher, while the client waits for
  // the answer to a request, it says whether the client closed the
  // connection before it sent that request. (A client process that forks
  // keeps its sockets open in the child until the child execs or ends.)
  bool ClientClosed(int connection) const;

  // Stored attribute values (what the last WRITE left, or what the test set).
  // Key: device name, attrKind, channel id, attribute.
  std::string Value(const std::string& device, const std::string& attrKind, const std::string& channel,
                    const std::string& attr) const;
  void SetValue(const std::string& device, const std::string& attrKind, const std::string& channel,
                const std::string& attr, const std::string& value);
  // A value the board holds at power-on (and from now on, until written):
  // what a read answers after Restart or ResetValues. Unset values read "0".
  void SetPowerOnValue(const std::string& device, const std::string& attrKind, const std::string& channel,
                       const std::string& attr, const std::string& value);
  // Every stored value, keyed "device|attrKind|channel|attr".
  std::map<std::string, std::string> Values() const;

  // Every block pushed into the device's buffers, in order.
  std::vector<std::vector<uint8_t>> Pushes(const std::string& device) const;
  // How many blocks were pushed, and the last one (empty when none), without
  // copying the others: a test that polls keeps the fake's lock for a moment
  // only, however many blocks a long run has pushed (a request waits for
  // that lock, and a client whose answer waits past its timeout fails).
  size_t PushCount(const std::string& device) const;
  std::vector<uint8_t> LastPush(const std::string& device) const;
  // Whether the board holds pushed samples of the device now: a buffer
  // that took a whole push, and whose client has neither closed it nor
  // its connection. Read from the client's socket as ClientClosed reads it,
  // so the answer follows the client's order: asked on the client's thread
  // between two of its calls, it is the board as that thread left it.
  bool HoldsSamples(const std::string& device) const;

  // Fault injection.
  void SetShortWriteReply(const std::string& attr);  // a write of this attribute answers one byte short
  void SetOpenError(int negativeErrno);              // OPEN answers this (0: accept)
  void SetStall(const std::string& command, int ms); // wait before answering this command
  void SetStallAll(int ms);                          // a slow board: every request answered this late
  // Holds the answer to the next PRINT (a context being made) for as long
  // as a test needs, without a bound on it: its first line goes out at
  // once, then one byte of the XML every pauseMs (each within the client's
  // timeout, so the client waits on, for minutes) until ReleaseHold, and
  // the rest at once. Holding: such an answer is being held now.
  void HoldNextPrint(int pauseMs);
  bool Holding() const;
  void ReleaseHold();
  // A board that is slow but stays in touch: while a request's answer is
  // held (a stall, a watcher that waits, a push's samples being taken in
  // before their count is answered), the client gets a blank line every
  // 100 ms. libiio skips blank lines before a reply's number and
  // gives each read its own timeout, so a hold of any length stays inside
  // the client's timeout, however long the stall or the watcher's wait. Off
  // by default: then an answer held past the timeout fails the request, as
  // on a real board. VERSION, whose answer is a line of text, is always
  // held silently.
  void SetKeepAlive(bool on);
  // From a watcher only: the answer to the request it was called for is
  // held without a sign of life, whatever SetKeepAlive says (a board that
  // stops answering this one request).
  static void HoldThisAnswerSilently();
  // Called with every event as it is recorded, on the connection's thread,
  // before the stall and the reply (the client is still waiting for its
  // answer); empty: none. Returns once no call of an earlier watcher runs
  // any more, so what that watcher used may go. The watcher must not call
  // the fake's setters.
  void SetWatcher(std::function<void(const FakeEvent&)> watcher);
  void SetStallAttribute(const std::string& attr, int ms);  // wait before answering a READ or WRITE of it
  void SetWriteError(const std::string& attr, int negativeErrno);  // a WRITE of it answers this (0: accept)
  void SetDropOn(const std::string& command);        // close the connection when this command arrives
  // The next `times` arrivals of this command first put every stored value
  // back to its power-on value (a transceiver set up again at that moment).
  void SetResetValuesOn(const std::string& command, int times);

  // Ways a real daemon differs (the defaults are the plain fake's).
  // The bytes that follow every READ value (default one NUL, as a daemon
  // counts it; "\n", "\n\0" or spaces as other servers send them).
  void SetReadSuffix(const std::string& suffix);
  // Every reply leaves in pieces of this many bytes with a pause between them,
  // so the client gets short reads (0: whole replies).
  void SetReplyChunks(size_t bytes, int pauseMs);
  // Serves the XML without its version-git (the client then knows the
  // daemon's version only from the VERSION reply).
  void SetHideVersion(bool hide);

 private:
  struct Connection {
    int fd = -1;
    int number = 0;
    std::string clientEnd;  // the client's address and port as the kernel lists them ("0100007F:9C40")
    std::string fakeEnd;    // the fake's
    bool ended = false;     // the fake has stopped serving it
    std::thread thread;
    // One sender at a time of a keep-alive line, and the state it goes by:
    // a request is in hand and its answer not begun; that answer is held
    // without a sign of life.
    std::mutex keepAliveMutex;
    bool awaiting = false;
    bool silent = false;
  };

  void Listen(int port);
  void AcceptLoop();
  void Serve(Connection* conn);
  void Record(const FakeEvent& e);
  void KeepAliveLoop();
  // Where an answer begins: no keep-alive line goes out on the connection
  // from here on until its next request.
  static void AnswerBegins(Connection* conn);
  bool Reply(Connection* conn, const std::string& text, bool held = false);
  const char* DeviceName(const std::string& id) const;
  bool ClientClosedLocked(int connection) const;

  std::string xml_;       // served to PRINT
  iio_context* model_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::thread keepAliveThread_;
  std::condition_variable keepAliveWake_;  // with mutex_: the fake stops

  mutable std::mutex mutex_;  // guards everything below
  std::vector<Connection*> connections_;
  std::vector<FakeEvent> events_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> powerOn_;
  std::map<std::string, std::vector<std::vector<uint8_t>>> pushes_;
  std::map<std::string, int> cyclicOpenOn_;  // device: the connection holding its cyclic buffer (0: none)
  std::map<std::string, int> pushedOn_;      // device: the connection whose buffer took its last push (0: none)
  std::string shortWriteAttr_;
  int openError_ = 0;
  std::map<std::string, int> stalls_;
  bool holdNextPrint_ = false;
  int holdPauseMs_ = 0;
  bool holding_ = false;  // an answer is held now
  std::condition_variable holdReleased_;
  std::function<void(const FakeEvent&)> watcher_;
  uint64_t watcherCallsMade_ = 0;
  std::set<uint64_t> watcherCallsRunning_;  // their numbers
  std::condition_variable watcherCallEnded_;
  std::map<std::string, int> attrStalls_;
  std::map<std::string, int> writeErrors_;
  std::string dropOn_;
  std::string resetOn_;
  int resetTimes_ = 0;
  std::string readSuffix_ = std::string(1, '\0');
  size_t replyChunk_ = 0;
  int replyPauseMs_ = 0;
  bool hideVersion_ = false;
  bool keepAlive_ = false;
  int nextConnection_ = 1;
};

}  // namespace lv_fake
