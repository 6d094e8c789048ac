// The fake board against the real libiio client and Debian's iio tools.
#include <iio.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/fake_iiod.h"

namespace {

using lv_fake::FakeIiod;

// libiio writes into the address it is given: always hand it a private copy.
iio_context* Connect(const FakeIiod& fake) {
  // Address() returns a new string each call: take one copy, then iterate it.
  const std::string address = fake.Address();
  std::vector<char> host(address.begin(), address.end());
  host.push_back('\0');
  return iio_create_network_context(host.data());
}

struct ContextCloser {
  void operator()(iio_context* c) const { iio_context_destroy(c); }
};
using Context = std::unique_ptr<iio_context, ContextCloser>;

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
    out.append(buf, n);
  }
  *status = pclose(p);
  return out;
}

class FakeBoardPerFamily : public ::testing::TestWithParam<const char*> {};

TEST_P(FakeBoardPerFamily, DebianIioInfoSeesEveryDevice) {
  FakeIiod fake(lv_fake::ReadBoardFixture(GetParam()));
  fake.Start();
  int status = 0;
  const std::string out = RunCommand("iio_info -u " + fake.Uri(), &status);
  ASSERT_EQ(status, 0) << out;
  Context local(iio_create_xml_context(lv_fake::BoardFixturePath(GetParam()).c_str()));
  ASSERT_TRUE(local);
  for (unsigned i = 0; i < iio_context_get_devices_count(local.get()); ++i) {
    const char* name = iio_device_get_name(iio_context_get_device(local.get(), i));
    EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
  }
  EXPECT_TRUE(fake.WaitForEvent("PRINT", 10000));
}

INSTANTIATE_TEST_SUITE_P(Boards, FakeBoardPerFamily,
                         ::testing::Values("ad9361", "ad9371", "adrv9009", "ad9081", "ad9082", "fmcdaq2", "ad9172"));

TEST(FakeBoard, DebianIioAttrAndWritedevReachTheLog) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  int status = 0;
  std::string out = RunCommand("iio_attr -u " + fake.Uri() + " -c -o ad9361-phy altvoltage0 frequency 2400000000", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(fake.Value("ad9361-phy", "OUTPUT", "altvoltage0", "frequency"), "2400000000");
  // 4 samples of two enabled 16-bit channels = 16 bytes from a file.
  const std::string data = "/tmp/lv_fake_writedev_" + std::to_string(fake.Port());
  {
    FILE* f = std::fopen(data.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int16_t v = 1; v <= 8; ++v) std::fwrite(&v, 2, 1, f);
    std::fclose(f);
  }
  out = RunCommand("iio_writedev -u " + fake.Uri() + " -s 4 -b 4 cf-ad9361-dds-core-lpc voltage0 voltage1 < " + data, &status);
  std::remove(data.c_str());
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(fake.WaitForEvent("CLOSE", 10000));
  const auto pushes = fake.Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_FALSE(pushes.empty());
  ASSERT_EQ(pushes[0].size(), 16u);
  int16_t first;
  std::memcpy(&first, pushes[0].data(), 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(fake.EventStrings({"OPEN"}).at(0), "OPEN cf-ad9361-dds-core-lpc 4 00000003");
}

TEST(FakeBoard, RawLibiioWritesOfEveryKindArriveInOrder) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx) << "errno " << errno;
  iio_device* phy = iio_context_find_device(ctx.get(), "ad9361-phy");
  ASSERT_NE(phy, nullptr);
  iio_channel* rxlo = iio_device_find_channel(phy, "RX_LO", true);  // found by name, sent by id
  iio_channel* in0 = iio_device_find_channel(phy, "voltage0", false);
  iio_channel* out0 = iio_device_find_channel(phy, "voltage0", true);
  ASSERT_TRUE(rxlo && in0 && out0);
  fake.ClearEvents();
  EXPECT_EQ(iio_channel_attr_write_longlong(rxlo, "frequency", 2400000000LL), 0);
  EXPECT_GT(iio_channel_attr_write(in0, "gain_control_mode", "manual"), 0);
  EXPECT_EQ(iio_channel_attr_write_double(out0, "hardwaregain", -10.0), 0);
  EXPECT_EQ(iio_channel_attr_write_bool(out0, "filter_fir_en", true), 0);
  const char filter[] = "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
  EXPECT_EQ(iio_device_attr_write_raw(phy, "filter_fir_config", filter, std::strlen(filter)),
            static_cast<ssize_t>(std::strlen(filter)));
  // An attribute the XML does not declare fails in the client and sends nothing.
  EXPECT_LT(iio_channel_attr_write(out0, "no_such_attribute", "1"), 0);
  long long readBack = 0;
  EXPECT_EQ(iio_channel_attr_read_longlong(rxlo, "frequency", &readBack), 0);
  EXPECT_EQ(readBack, 2400000000LL);

  const std::vector<std::string> expected = {
      "WRITE ad9361-phy OUTPUT altvoltage0 frequency 2400000000",
      "WRITE ad9361-phy INPUT voltage0 gain_control_mode manual",
      "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -10.000000",
      "WRITE ad9361-phy OUTPUT voltage0 filter_fir_en 1",
      std::string("WRITE ad9361-phy DEV filter_fir_config ") + filter,
      "READ ad9361-phy OUTPUT altvoltage0 frequency",
  };
  EXPECT_EQ(fake.EventStrings({"WRITE", "READ"}), expected);
}

// A restarted board listens on the same port with its power-on values: the
// connection made before the restart is gone (its requests fail), a new one
// works and reads what the board holds now.
TEST(FakeBoard, RestartKeepsThePortAndForgetsTheValues) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  const int port = fake.Start();
  Context before(Connect(fake));
  ASSERT_TRUE(before);
  iio_channel* out0 = iio_device_find_channel(iio_context_find_device(before.get(), "ad9361-phy"), "voltage0", true);
  ASSERT_NE(out0, nullptr);
  ASSERT_EQ(iio_channel_attr_write_double(out0, "hardwaregain", -10.0), 0);
  EXPECT_EQ(fake.Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "-10.000000");

  fake.Restart();
  EXPECT_EQ(fake.Port(), port);
  EXPECT_EQ(fake.Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "");
  double gain = 0.0;
  EXPECT_LT(iio_channel_attr_read_double(out0, "hardwaregain", &gain), 0);

  Context after(Connect(fake));
  ASSERT_TRUE(after) << "errno " << errno;
  iio_channel* again = iio_device_find_channel(iio_context_find_device(after.get(), "ad9361-phy"), "voltage0", true);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(iio_channel_attr_read_double(again, "hardwaregain", &gain), 0);
  EXPECT_EQ(gain, 0.0);
}

TEST(FakeBoard, DebugAttributeOfTheAd9081) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9081"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  iio_device* tx = iio_context_find_device(ctx.get(), "axi-ad9081-tx-hpc");
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(iio_device_debug_attr_write_bool(tx, "pl_ddr_fifo_enable", true), 0);
  EXPECT_EQ(fake.EventStrings({"WRITE"}), std::vector<std::string>{"WRITE axi-ad9081-tx-hpc DEBUG pl_ddr_fifo_enable 1"});
}

TEST(FakeBoard, CyclicBufferPushDestroyAndCancel) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  iio_device* dds = iio_context_find_device(ctx.get(), "cf-ad9361-dds-core-lpc");
  ASSERT_NE(dds, nullptr);
  iio_channel* i0 = iio_device_get_channel(dds, 0);
  iio_channel* q0 = iio_device_get_channel(dds, 1);
  iio_channel_enable(i0);
  iio_channel_enable(q0);
  fake.ClearEvents();
  iio_buffer* buf = iio_device_create_buffer(dds, 3, true);
  ASSERT_NE(buf, nullptr);
  auto* p = static_cast<int16_t*>(iio_buffer_start(buf));
  for (int k = 0; k < 6; ++k) p[k] = static_cast<int16_t>(k * 1000 - 2000);
  EXPECT_EQ(iio_buffer_push(buf), 12);
  iio_buffer_destroy(buf);
  ASSERT_TRUE(fake.WaitForEvent("EOF", 10000));
  const auto seq = fake.EventStrings({"OPEN", "WRITEBUF", "CLOSE", "EXIT"});
  EXPECT_EQ(seq, (std::vector<std::string>{"OPEN cf-ad9361-dds-core-lpc 3 00000003 CYCLIC",
                                            "WRITEBUF cf-ad9361-dds-core-lpc 12", "CLOSE cf-ad9361-dds-core-lpc",
                                            "EXIT"}));
  const auto pushes = fake.Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  std::vector<int16_t> got(6);
  std::memcpy(got.data(), pushes[0].data(), 12);
  EXPECT_EQ(got, (std::vector<int16_t>{-2000, -1000, 0, 1000, 2000, 3000}));

  // After a cancel the client only closes its socket: no CLOSE, and the device is free again.
  fake.ClearEvents();
  buf = iio_device_create_buffer(dds, 3, true);
  ASSERT_NE(buf, nullptr);
  iio_buffer_cancel(buf);
  iio_buffer_destroy(buf);
  ASSERT_TRUE(fake.WaitForEvent("EOF", 10000));
  EXPECT_TRUE(fake.EventStrings({"CLOSE"}).empty());
  buf = iio_device_create_buffer(dds, 3, true);
  EXPECT_NE(buf, nullptr) << "a second cyclic OPEN after the cancelled one must be accepted";
  if (buf) iio_buffer_destroy(buf);
}

// The board holds samples from a whole push until the client lets the
// buffer go, by its CLOSE or, after a cancel, by closing the connection:
// at once in the client's order, however late the fake's thread hears the
// connection's end.
TEST(FakeBoard, HoldsSamplesFromAWholePushUntilTheClientLetsTheBufferGo) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  const char* name = "cf-ad9361-dds-core-lpc";
  iio_device* dds = iio_context_find_device(ctx.get(), name);
  ASSERT_NE(dds, nullptr);
  iio_channel_enable(iio_device_get_channel(dds, 0));
  iio_channel_enable(iio_device_get_channel(dds, 1));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled, then destroyed" : "destroyed");
    iio_buffer* buf = iio_device_create_buffer(dds, 3, true);
    ASSERT_NE(buf, nullptr);
    EXPECT_FALSE(fake.HoldsSamples(name)) << "an open buffer without a push";
    ASSERT_EQ(iio_buffer_push(buf), 12);
    EXPECT_TRUE(fake.HoldsSamples(name));
    EXPECT_FALSE(fake.HoldsSamples("ad9361-phy"));
    if (cancel) iio_buffer_cancel(buf);
    iio_buffer_destroy(buf);
    EXPECT_FALSE(fake.HoldsSamples(name));
  }
}

// A buffer cancelled while its push waits, its connection closed by the
// client, and a new cyclic buffer asked for, all while the fake's thread
// for the old connection is held (here in its watcher call for the push),
// so that it hears the end only after the new OPEN: the old buffer counts
// as let go in the client's order. ClientClosed says so, and the new OPEN
// is accepted.
TEST(FakeBoard, ABufferTheClientClosedIsGoneInItsOrderHoweverLateItsThreadHearsTheEnd) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  iio_device* dds = iio_context_find_device(ctx.get(), "cf-ad9361-dds-core-lpc");
  ASSERT_NE(dds, nullptr);
  iio_channel_enable(iio_device_get_channel(dds, 0));
  iio_channel_enable(iio_device_get_channel(dds, 1));
  std::mutex mutex;
  std::condition_variable changed;
  int pushOn = 0;            // the connection whose push the fake's thread holds
  bool released = false;     // the test lets it go on
  std::vector<bool> atOpen;  // ClientClosed(pushOn) whenever an OPEN came
  fake.SetWatcher([&](const lv_fake::FakeEvent& e) {
    std::unique_lock<std::mutex> lock(mutex);
    if (e.kind == "OPEN" && pushOn != 0) atOpen.push_back(fake.ClientClosed(pushOn));
    if (e.kind != "WRITEBUF" || pushOn != 0) return;
    pushOn = e.connection;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  auto release = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  };
  iio_buffer* old = iio_device_create_buffer(dds, 3, true);
  ASSERT_NE(old, nullptr);
  std::thread push([&] { iio_buffer_push(old); });  // answered with an error once cancelled
  int held = 0;
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return pushOn != 0; });
    held = pushOn;
  }
  EXPECT_FALSE(fake.ClientClosed(held));
  iio_buffer_cancel(old);
  push.join();
  iio_buffer_destroy(old);  // after the cancel: the socket closed, nothing sent
  EXPECT_TRUE(fake.ClientClosed(held));
  iio_buffer* next = iio_device_create_buffer(dds, 3, true);
  const int refusal = next == nullptr ? errno : 0;
  std::vector<std::string> log = fake.EventStrings();
  release();
  EXPECT_EQ(refusal, 0) << "the new cyclic OPEN was refused while the old connection's thread was held";
  if (next != nullptr) iio_buffer_destroy(next);
  // The fake's thread heard the old connection's end only after the new OPEN.
  EXPECT_EQ(std::count(log.begin(), log.end(), "EOF"), 0) << ::testing::PrintToString(log);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(atOpen, std::vector<bool>{true});
  }
  fake.SetWatcher({});
  ASSERT_TRUE(fake.WaitForEvent("EOF", 10000));
}

// A held PRINT keeps the client making a context waiting past its own
// timeout (5 s while a context is made), its connection alive, and the
// context is made whole once the hold ends; the next PRINT is not held.
TEST(FakeBoard, AHeldPrintKeepsTheClientWaitingUntilReleased) {
  const std::string xml = lv_fake::ReadBoardFixture("ad9361");
  FakeIiod fake(xml);
  fake.Start();
  fake.HoldNextPrint(50);
  std::atomic<bool> made{false};
  Context ctx;
  std::thread client([&] {
    ctx.reset(Connect(fake));
    made = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fake.Holding() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fake.Holding());
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  EXPECT_FALSE(made.load()) << "the context was made while its PRINT was held";
  fake.ReleaseHold();
  client.join();
  ASSERT_TRUE(ctx);
  EXPECT_NE(iio_context_find_device(ctx.get(), "ad9361-phy"), nullptr);
  EXPECT_FALSE(fake.Holding());
  Context next(Connect(fake));
  EXPECT_TRUE(next);
}

// A board kept in touch answers late without the client's timeout firing:
// a stall or a watcher's wait far past it, on every kind of request, while
// a watcher's silent hold and a plain stall still fail the request.
TEST(FakeBoard, AKeptAliveAnswerOutlastsTheClientsTimeout) {
  const std::string xml = lv_fake::ReadBoardFixture("ad9361");
  enum class Hold { kStall, kWatcher, kSilentWatcher };
  const struct {
    const char* name;
    bool keepAlive;
    const char* command;
    Hold hold;
    bool answered;
  } cases[] = {
      {"a write stalled, kept alive", true, "WRITE", Hold::kStall, true},
      {"a read stalled, kept alive", true, "READ", Hold::kStall, true},
      {"a push held by a watcher, kept alive", true, "WRITEBUF", Hold::kWatcher, true},
      {"a write held by a watcher, kept alive", true, "WRITE", Hold::kWatcher, true},
      {"a write held silently by a watcher", true, "WRITE", Hold::kSilentWatcher, false},
      {"a write stalled, not kept alive", false, "WRITE", Hold::kStall, false},
  };
  // The fake's sign of life comes every 100 ms: the client's timeout leaves
  // it room to come late on a loaded machine, and the hold is well past it.
  static constexpr int kTimeoutMs = 1000;
  static constexpr int kHoldMs = 2500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIiod fake(xml);
    fake.SetKeepAlive(c.keepAlive);
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    ASSERT_EQ(iio_context_set_timeout(ctx.get(), kTimeoutMs), 0);
    const std::string command = c.command;
    if (c.hold == Hold::kStall) {
      fake.SetStall(command, kHoldMs);
    } else {
      const bool silent = c.hold == Hold::kSilentWatcher;
      fake.SetWatcher([command, silent](const lv_fake::FakeEvent& e) {
        if (e.kind != command) return;
        if (silent) FakeIiod::HoldThisAnswerSilently();
        std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
      });
    }
    iio_device* phy = iio_context_find_device(ctx.get(), "ad9361-phy");
    iio_channel* lo = iio_device_find_channel(phy, "TX_LO", true);
    if (command == "WRITEBUF") {
      iio_device* dds = iio_context_find_device(ctx.get(), "cf-ad9361-dds-core-lpc");
      iio_channel_enable(iio_device_get_channel(dds, 0));
      iio_buffer* buf = iio_device_create_buffer(dds, 256, true);
      ASSERT_NE(buf, nullptr);
      EXPECT_EQ(iio_buffer_push(buf) > 0, c.answered);
      iio_buffer_destroy(buf);
      EXPECT_EQ(fake.Pushes("cf-ad9361-dds-core-lpc").size(), 1u);
    } else if (command == "READ") {
      fake.SetValue("ad9361-phy", "OUTPUT", "altvoltage1", "frequency", "2450000000");
      long long hz = 0;
      EXPECT_EQ(iio_channel_attr_read_longlong(lo, "frequency", &hz) == 0, c.answered);
      if (c.answered) {
        EXPECT_EQ(hz, 2450000000LL);
      }
    } else {
      EXPECT_EQ(iio_channel_attr_write_longlong(lo, "frequency", 2450000000LL) == 0, c.answered);
      if (c.answered) {
        EXPECT_EQ(fake.Value("ad9361-phy", "OUTPUT", "altvoltage1", "frequency"), "2450000000");
      }
    }
    fake.SetWatcher({});
  }
}

TEST(FakeBoard, FaultInjection) {
  const std::string xml = lv_fake::ReadBoardFixture("ad9361");
  {  // a missing device
    FakeIiod fake(lv_fake::WithoutDevice(xml, "ad9361-phy"));
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(iio_context_find_device(ctx.get(), "ad9361-phy"), nullptr);
    EXPECT_NE(iio_context_find_device(ctx.get(), "cf-ad9361-lpc"), nullptr);
  }
  {  // zero devices
    FakeIiod fake(lv_fake::WithoutDevices(xml));
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(iio_context_get_devices_count(ctx.get()), 0u);
  }
  {  // a short write reply, a refused OPEN
    FakeIiod fake(xml);
    fake.SetShortWriteReply("filter_fir_config");
    fake.SetOpenError(-EBUSY);
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    iio_device* phy = iio_context_find_device(ctx.get(), "ad9361-phy");
    EXPECT_EQ(iio_device_attr_write_raw(phy, "filter_fir_config", "abcd", 4), 3);
    iio_device* dds = iio_context_find_device(ctx.get(), "cf-ad9361-dds-core-lpc");
    iio_channel_enable(iio_device_get_channel(dds, 0));
    errno = 0;
    EXPECT_EQ(iio_device_create_buffer(dds, 4, true), nullptr);
    EXPECT_EQ(errno, EBUSY);
  }
  {  // a stall longer than the client's time-out
    FakeIiod fake(xml);
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    ASSERT_EQ(iio_context_set_timeout(ctx.get(), 200), 0);
    fake.SetStall("WRITE", 600);
    iio_channel* lo = iio_device_find_channel(iio_context_find_device(ctx.get(), "ad9361-phy"), "TX_LO", true);
    EXPECT_LT(iio_channel_attr_write_longlong(lo, "frequency", 1), 0);
  }
  {  // the board drops the connection mid-push: an error, not a dead process
    FakeIiod fake(xml);
    fake.SetDropOn("WRITEBUF");
    fake.Start();
    Context ctx(Connect(fake));
    ASSERT_TRUE(ctx);
    iio_device* dds = iio_context_find_device(ctx.get(), "cf-ad9361-dds-core-lpc");
    iio_channel_enable(iio_device_get_channel(dds, 0));
    iio_buffer* buf = iio_device_create_buffer(dds, 4096, true);
    ASSERT_NE(buf, nullptr);
    EXPECT_LT(iio_buffer_push(buf), 0);
    iio_buffer_destroy(buf);
  }
}

TEST(FakeBoard, NothingListeningRefusesTheConnection) {
  int port;
  {
    FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
    port = fake.Start();
  }
  std::string host = "127.0.0.1:" + std::to_string(port);
  std::vector<char> copy(host.begin(), host.end());
  copy.push_back('\0');
  errno = 0;
  EXPECT_EQ(iio_create_network_context(copy.data()), nullptr);
  EXPECT_EQ(errno, ECONNREFUSED);
}

// Reads as other daemons send them: the fake stores the value and appends the
// chosen suffix; libiio's client parses every one of these spellings.
TEST(FakeBoard, ReadSpellingsOfOtherDaemons) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  iio_device* phy = iio_context_find_device(ctx.get(), "ad9361-phy");
  iio_channel* lo = iio_device_find_channel(phy, "TX_LO", true);
  iio_channel* out0 = iio_device_find_channel(phy, "voltage0", true);
  ASSERT_TRUE(lo && out0);
  const struct {
    std::string suffix;
    std::string value;
    const char* attr;
    double number;
  } cases[] = {
      {std::string(1, '\0'), "2400000000", "frequency", 2400000000.0},
      {"\n", "2400000000", "frequency", 2400000000.0},
      {std::string("\n\0", 2), "2400000000", "frequency", 2400000000.0},
      {"  ", "2400000000", "frequency", 2400000000.0},
      {"\n", "30720000.000000", "sampling_frequency", 30720000.0},
      {"\n", "-10.000000 dB", "hardwaregain", -10.0},
      {"\n", "1", "filter_fir_en", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value + " + suffix of " + std::to_string(c.suffix.size()));
    fake.SetReadSuffix(c.suffix);
    iio_channel* ch = std::string(c.attr) == "frequency" ? lo : out0;
    fake.SetValue("ad9361-phy", "OUTPUT", iio_channel_get_id(ch), c.attr, c.value);
    char text[64] = {};
    ASSERT_GT(iio_channel_attr_read(ch, c.attr, text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind(c.value, 0), 0u) << text;
    double d = 0;
    ASSERT_EQ(iio_channel_attr_read_double(ch, c.attr, &d), 0);
    EXPECT_DOUBLE_EQ(d, c.number);
    if (std::string(c.attr) == "filter_fir_en") {
      bool b = false;
      ASSERT_EQ(iio_channel_attr_read_bool(ch, c.attr, &b), 0);
      EXPECT_TRUE(b);
    }
  }
}

// A served XML without version-git still makes a context, and the version
// comes from the daemon's VERSION reply; replies in one-byte pieces (short
// reads) still make a whole context; GETTRIG is answered as a daemon does for
// a device without a trigger, so iio_info reports no error.
TEST(FakeBoard, VersionShortReadsAndTriggers) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.SetHideVersion(true);
  fake.SetReplyChunks(1, 0);
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx) << "errno " << errno;
  unsigned major = 0, minor = 0;
  char tag[8] = {};
  ASSERT_EQ(iio_context_get_version(ctx.get(), &major, &minor, tag), 0);
  EXPECT_EQ(major, 0u);
  EXPECT_EQ(minor, 24u);
  EXPECT_STREQ(tag, "fakebrd");
  // The network client asks the daemon for its version when asked for it.
  EXPECT_EQ(fake.EventStrings({"PRINT", "VERSION"}), (std::vector<std::string>{"PRINT", "VERSION"}));
  EXPECT_EQ(iio_context_get_devices_count(ctx.get()), 3u);
  const iio_device* trigger = nullptr;
  EXPECT_EQ(iio_device_get_trigger(iio_context_find_device(ctx.get(), "ad9361-phy"), &trigger), -ENOENT);
  int status = 0;
  const std::string out = RunCommand("iio_info -u " + fake.Uri(), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

// The fixture variations parse, and the client sees what they change.
TEST(FakeBoard, FixtureVariations) {
  const std::string xml = lv_fake::ReadBoardFixture("ad9361");
  auto names = [](const std::string& x) {
    Context c(iio_create_xml_context_mem(x.c_str(), x.size()));
    std::vector<std::string> out;
    if (!c) return out;
    for (unsigned i = 0; i < iio_context_get_devices_count(c.get()); ++i) {
      const char* n = iio_device_get_name(iio_context_get_device(c.get(), i));
      out.push_back(n != nullptr ? n : iio_device_get_id(iio_context_get_device(c.get(), i)));
    }
    return out;
  };
  EXPECT_EQ(names(lv_fake::WithDevicesReversed(xml)),
            (std::vector<std::string>{"cf-ad9361-lpc", "cf-ad9361-dds-core-lpc", "ad9361-phy"}));
  EXPECT_EQ(names(lv_fake::WithUnknownExtras(xml)),
            (std::vector<std::string>{"ad9361-phy", "cf-ad9361-dds-core-lpc", "cf-ad9361-lpc", "lv-unknown-adc",
                                      "iio:device10"}));
  // libiio's client sorts the streaming channels first whatever order the XML has.
  {
    const std::string last = lv_fake::WithStreamChannelsLast(xml);
    EXPECT_LT(last.find("<channel id=\"altvoltage0\" name=\"TX1_I_F1\""), last.find("<channel id=\"voltage0\" type=\"output\" ><scan"));
    Context c(iio_create_xml_context_mem(last.c_str(), last.size()));
    ASSERT_TRUE(c);
    iio_device* dds = iio_context_find_device(c.get(), "cf-ad9361-dds-core-lpc");
    EXPECT_STREQ(iio_channel_get_id(iio_device_get_channel(dds, 0)), "voltage0");
    EXPECT_STREQ(iio_channel_get_id(iio_device_get_channel(dds, 3)), "voltage3");
  }
  {
    const std::string fewer = lv_fake::WithoutChannels(xml, "cf-ad9361-dds-core-lpc", {"voltage2", "voltage3"});
    Context c(iio_create_xml_context_mem(fewer.c_str(), fewer.size()));
    ASSERT_TRUE(c);
    EXPECT_EQ(iio_device_get_channels_count(iio_context_find_device(c.get(), "cf-ad9361-dds-core-lpc")), 10u);
    EXPECT_EQ(iio_device_get_channels_count(iio_context_find_device(c.get(), "cf-ad9361-lpc")), 4u);
  }
  {
    const std::string wide = lv_fake::WithStreamFormat(xml, "cf-ad9361-dds-core-lpc", "le:S32/32&gt;&gt;0");
    Context c(iio_create_xml_context_mem(wide.c_str(), wide.size()));
    ASSERT_TRUE(c);
    iio_channel* v0 = iio_device_get_channel(iio_context_find_device(c.get(), "cf-ad9361-dds-core-lpc"), 0);
    EXPECT_EQ(iio_channel_get_data_format(v0)->length, 32u);
  }
  {
    const std::string ad9081 = lv_fake::ReadBoardFixture("ad9081");
    const std::string bare = lv_fake::WithoutDebugAttributes(ad9081, "axi-ad9081-tx-hpc");
    Context c(iio_create_xml_context_mem(bare.c_str(), bare.size()));
    ASSERT_TRUE(c);
    EXPECT_EQ(iio_device_get_debug_attrs_count(iio_context_find_device(c.get(), "axi-ad9081-tx-hpc")), 0u);
  }
}

}  // namespace

// A transceiver set up again under a running daemon: the stored values go
// back to their power-on values while the connections stay usable; the same
// happens on the arrival of a chosen command, as many times as asked.
TEST(FakeBoard, ResetValuesKeepsTheConnectionsAndRestoresPowerOnValues) {
  FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.SetPowerOnValue("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain", "-5.000000");
  fake.Start();
  Context ctx(Connect(fake));
  ASSERT_TRUE(ctx);
  iio_channel* out0 = iio_device_find_channel(iio_context_find_device(ctx.get(), "ad9361-phy"), "voltage0", true);
  iio_channel* out1 = iio_device_find_channel(iio_context_find_device(ctx.get(), "ad9361-phy"), "voltage1", true);
  ASSERT_NE(out0, nullptr);
  ASSERT_NE(out1, nullptr);
  double gain = 0.0;
  ASSERT_EQ(iio_channel_attr_read_double(out0, "hardwaregain", &gain), 0);
  EXPECT_EQ(gain, -5.0);
  ASSERT_EQ(iio_channel_attr_write_double(out0, "hardwaregain", -10.0), 0);
  ASSERT_EQ(iio_channel_attr_write_double(out1, "hardwaregain", -20.0), 0);
  EXPECT_EQ(fake.Values().size(), 2u);

  fake.ResetValues();
  ASSERT_EQ(iio_channel_attr_read_double(out0, "hardwaregain", &gain), 0);
  EXPECT_EQ(gain, -5.0);
  EXPECT_EQ(fake.Value("ad9361-phy", "OUTPUT", "voltage1", "hardwaregain"), "");

  fake.SetResetValuesOn("READ", 1);
  ASSERT_EQ(iio_channel_attr_write_double(out0, "hardwaregain", -10.0), 0);
  ASSERT_EQ(iio_channel_attr_read_double(out0, "hardwaregain", &gain), 0);
  EXPECT_EQ(gain, -5.0);  // reset as the read arrived
  ASSERT_EQ(iio_channel_attr_write_double(out0, "hardwaregain", -10.0), 0);
  ASSERT_EQ(iio_channel_attr_read_double(out0, "hardwaregain", &gain), 0);
  EXPECT_EQ(gain, -10.0);  // only once
}
