// The transceiver against boards and daemons that are not the plain fake:
// devices and channels in other orders, devices, channels and attributes the
// program does not know, replies in pieces, a daemon asked for its version,
// slow replies, and boards whose streaming channels do not fit.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/fake_iiod.h"
#include "tests/support/errors.h"
#include "tests/xcvr/multi_xcvr/board_fixture.h"
#include "xcvr/multi_xcvr.h"

namespace {

using lv_fake::FakeIiod;
using lv_test::Catch;

using lv_test::Family;
using lv_test::kAd9081;
using lv_test::kAd9172;
using lv_test::kAd9361;
using lv_test::kAd9371;
using lv_test::kAdrv9009;
using lv_test::kFmcdaq2;

class OtherBoardTest : public lv_test::BoardTest {
 protected:
  // Starts the fake with the XML, then a transceiver for the board with the
  // given transmitters on and a 64-sample ramp each.
  void Start(const Family& b, const std::string& xml, const std::function<void(FakeIiod&)>& setUp,
             std::vector<int> on = {0}) {
    fake_ = std::make_unique<FakeIiod>(xml);
    if (setUp) setUp(*fake_);
    fake_->Start();
    xcvr_ = lv_test::NewXcvr(dir_, lv_test::TransmitSettings(b.model, b.rate, fake_->Address(), 10, on));
    wave_ = lv_test::Waveform(64, b.txRate);
    for (int i : on) xcvr_->SetXmtrData(wave_.get(), i);
  }

  std::unique_ptr<CQCArrayTD> wave_;
};

// The writes, the buffer and the pushed samples a board gets from its plain
// fixture; every variation below must give the board exactly these.
struct Reference {
  std::vector<std::string> writes;
  std::string open;
  std::vector<uint8_t> push;
};

Reference Plain(const Family& b, const std::filesystem::path& dir) {
  Reference r;
  FakeIiod fake(lv_fake::ReadBoardFixture(b.fixture));
  fake.Start();
  const auto x = lv_test::NewXcvr(dir, lv_test::TransmitSettings(b.model, b.rate, fake.Address(), 10));
  auto w = lv_test::Waveform(64, b.txRate);
  x->SetXmtrData(w.get(), 0);
  EXPECT_TRUE(x->Transmit());
  r.writes = fake.EventStrings({"WRITE"});
  const auto opens = fake.EventStrings({"OPEN"});
  r.open = opens.empty() ? "" : opens.back();
  const auto pushes = fake.Pushes(b.txDevice);
  if (!pushes.empty()) r.push = pushes.back();
  return r;
}

// What a real daemon or another board may serve, and what a user expects to
// work there: the same writes, the same buffer, the same samples.
TEST_F(OtherBoardTest, VariationsOfTheBoardTransmitAsThePlainFixtureDoes) {
  using Setup = std::function<void(FakeIiod&)>;
  const struct Case {
    const char* what;
    Family board;
    std::function<std::string(const std::string&)> xml;
    Setup setUp;
  } cases[] = {
      {"devices in the opposite order", kAd9361, lv_fake::WithDevicesReversed, nullptr},
      {"streaming channels listed last, descending", kAd9361, lv_fake::WithStreamChannelsLast, nullptr},
      {"unknown devices, channels and attributes", kAd9361, lv_fake::WithUnknownExtras, nullptr},
      {"replies in 3-byte pieces", kAd9361, nullptr, [](FakeIiod& f) { f.SetReplyChunks(3, 0); }},
      {"reads end in a newline", kAd9361, nullptr, [](FakeIiod& f) { f.SetReadSuffix("\n"); }},
      {"an XML without version-git", kAd9361, nullptr, [](FakeIiod& f) { f.SetHideVersion(true); }},
      {"a slow buffer open (500 ms, half the timeout)", kAd9361, nullptr, [](FakeIiod& f) { f.SetStall("OPEN", 500); }},
      {"a slow context description (1.5 s, before the 1 s timeout is set)", kAd9361, nullptr,
       [](FakeIiod& f) { f.SetStall("PRINT", 1500); }},
      {"AD9371, streaming channels last", kAd9371, lv_fake::WithStreamChannelsLast, nullptr},
      {"AD9371, devices reversed, unknown extras", kAd9371,
       [](const std::string& x) { return lv_fake::WithDevicesReversed(lv_fake::WithUnknownExtras(x)); }, nullptr},
      {"ADRV9009, streaming channels last", kAdrv9009, lv_fake::WithStreamChannelsLast, nullptr},
      {"AD9081, devices reversed, streaming channels last", kAd9081,
       [](const std::string& x) { return lv_fake::WithStreamChannelsLast(lv_fake::WithDevicesReversed(x)); },
       nullptr},
      {"AD9081, unknown extras, replies in pieces", kAd9081, lv_fake::WithUnknownExtras,
       [](FakeIiod& f) { f.SetReplyChunks(7, 0); }},
      {"FMCDAQ2, streaming channels last", kFmcdaq2, lv_fake::WithStreamChannelsLast, nullptr},
      {"AD9172, unknown extras, streaming channels last", kAd9172,
       [](const std::string& x) { return lv_fake::WithStreamChannelsLast(lv_fake::WithUnknownExtras(x)); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reference want = Plain(c.board, dir_);
    ASSERT_FALSE(want.push.empty());
    const std::string plain = lv_fake::ReadBoardFixture(c.board.fixture);
    Start(c.board, c.xml ? c.xml(plain) : plain, c.setUp);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_FALSE(e.thrown) << e.message;
    EXPECT_TRUE(xcvr_->Transmitting());
    EXPECT_EQ(fake_->EventStrings({"WRITE"}), want.writes);
    ASSERT_FALSE(fake_->EventStrings({"OPEN"}).empty());
    EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), want.open);
    const auto pushes = fake_->Pushes(c.board.txDevice);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.back(), want.push);
    xcvr_->Disconnect();
    EndCase();
  }
}

// Boards whose streaming channels the program cannot use: a clear message,
// no "Transmitting", no samples pushed, and never a write past the buffer.
TEST_F(OtherBoardTest, StreamingChannelsThatDoNotFitGiveClearErrors) {
  const std::string ad9361 = lv_fake::ReadBoardFixture("ad9361");
  const std::string ad9081 = lv_fake::ReadBoardFixture("ad9081");
  const struct Case {
    const char* what;
    Family board;
    std::string xml;
    std::vector<int> on;
    std::string message;
  } cases[] = {
      // A one-transmitter board (Pluto's usual design) asked for transmitter 2.
      {"second transmitter on a one-transmitter device", kAd9361,
       lv_fake::WithoutChannels(ad9361, "cf-ad9361-dds-core-lpc", {"voltage2", "voltage3"}), {0, 1},
       "Error finding IIO transmit channel I."},
      {"only one streaming channel", kAd9361,
       lv_fake::WithoutChannels(ad9361, "cf-ad9361-dds-core-lpc", {"voltage1", "voltage2", "voltage3"}), {0},
       "Error finding IIO transmit channel Q."},
      {"no streaming channels at all", kAd9361,
       lv_fake::WithoutChannels(ad9361, "cf-ad9361-dds-core-lpc", {"voltage0", "voltage1", "voltage2", "voltage3"}),
       {0}, "Error finding IIO transmit channel I."},
      {"32-bit samples", kAd9361, lv_fake::WithStreamFormat(ad9361, "cf-ad9361-dds-core-lpc", "le:S32/32&gt;&gt;0"),
       {0}, "IIO channel voltage0 of device cf-ad9361-dds-core-lpc holds 32-bit samples; only 16-bit samples are "
            "supported."},
      {"AD9081 without its Q channel", kAd9081, lv_fake::WithoutChannels(ad9081, "axi-ad9081-tx-hpc", {"voltage0_q"}),
       {0}, "Error finding IIO transmit channel Q."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.board, c.xml, nullptr, c.on);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message, c.message);
    EXPECT_FALSE(xcvr_->Transmitting());
    EXPECT_TRUE(fake_->Pushes(c.board.txDevice).empty());
    xcvr_->Disconnect();
    EndCase();
  }
}

// A daemon that answers close to the timeout (1 s once connected) is waited
// for; one that answers too late, or drops the connection, leaves libiio's
// connection out of step: the pass fails with a message saying so, the
// connection is closed, and the next start reconnects and rewrites the board.
TEST_F(OtherBoardTest, LateOrLostAnswersCloseTheConnectionAndTheNextStartWorks) {
  const struct Case {
    const char* what;
    std::function<void(FakeIiod&)> fault;
    std::function<void(FakeIiod&)> heal;
    std::string prefix;
  } cases[] = {
      {"an answer 1.5 s late", [](FakeIiod& f) { f.SetStallAttribute("hardwaregain", 1500); },
       [](FakeIiod& f) { f.SetStallAttribute("hardwaregain", 0); },
       "Error writing attribute hardwaregain of channel voltage0 of device ad9361-phy: "},
      {"the daemon drops the connection", [](FakeIiod& f) { f.SetDropOn("WRITE"); },
       [](FakeIiod& f) { f.SetDropOn(""); },
       "Error writing attribute filter_fir_en of channel voltage0 of device ad9361-phy: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(kAd9361, lv_fake::ReadBoardFixture("ad9361"), c.fault);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message.rfind(c.prefix, 0), 0u) << e.message;
    EXPECT_NE(e.message.find("the connection is closed and made again on the next start."), std::string::npos)
        << e.message;
    EXPECT_FALSE(xcvr_->IsConnected());
    EXPECT_FALSE(xcvr_->Transmitting());
    EXPECT_TRUE(fake_->EventStrings({"OPEN"}).empty());
    // Let a late answer go out on the old connection before the next start.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    c.heal(*fake_);
    fake_->ClearEvents();
    ASSERT_FALSE(Catch([&] { xcvr_->Transmit(); }).thrown);
    EXPECT_EQ(fake_->EventStrings({"PRINT"}).size(), 1u);  // a new connection
    const auto writes = fake_->EventStrings({"WRITE"});
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -10.000000"),
              writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2400000000"),
              writes.end());
    EXPECT_EQ(fake_->EventStrings({"OPEN"}).size(), 1u);
    EXPECT_TRUE(xcvr_->Transmitting());
    EndCase();
  }
}

// An answer close to the timeout is simply waited for. Close is half the
// 1 s timeout: the other half is the scheduler's, on a loaded machine, to
// wake the fake and the program (a shorter timeout still fails here).
TEST_F(OtherBoardTest, AnAnswerJustInsideTheTimeoutIsWaitedFor) {
  Start(kAd9361, lv_fake::ReadBoardFixture("ad9361"),
        [](FakeIiod& f) { f.SetStallAttribute("filter_fir_config", 500); });
  ASSERT_FALSE(Catch([&] { xcvr_->Transmit(); }).thrown);
  EXPECT_TRUE(xcvr_->Transmitting());
  EXPECT_TRUE(xcvr_->IsConnected());
  EXPECT_EQ(fake_->Pushes(kAd9361.txDevice).size(), 1u);
}

// A daemon without debug access (or a design without the DDR FIFO) declares no
// FIFO switch on the AD9081 transmit device: transmission goes on without it.
TEST_F(OtherBoardTest, Ad9081WithoutTheFifoSwitchStillTransmits) {
  Start(kAd9081, lv_fake::WithoutDebugAttributes(lv_fake::ReadBoardFixture("ad9081"), "axi-ad9081-tx-hpc"), nullptr);
  ASSERT_FALSE(Catch([&] { xcvr_->Transmit(); }).thrown);
  EXPECT_TRUE(xcvr_->Transmitting());
  for (const auto& w : fake_->EventStrings({"WRITE"})) {
    EXPECT_EQ(w.find("pl_ddr_fifo_enable"), std::string::npos) << w;
  }
  EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), "OPEN axi-ad9081-tx-hpc 64 00000003 CYCLIC");
}

// A board that refuses a value (or writes only part of the filter) is never
// reported as configured: the message names what was refused and why, and no
// samples go out. The connection stays usable: a refusal is an answer.
TEST_F(OtherBoardTest, RefusedWritesEndThePassWithTheirReason) {
  const struct Case {
    Family board;
    std::function<void(FakeIiod&)> fault;
    std::string message;
  } cases[] = {
      {kAd9361, [](FakeIiod& f) { f.SetWriteError("hardwaregain", -EINVAL); },
       "Error writing attribute hardwaregain of channel voltage0 of device ad9361-phy: Invalid argument (22)."},
      {kAd9361, [](FakeIiod& f) { f.SetWriteError("frequency", -ERANGE); },
       "Error writing attribute frequency of channel RX_LO of device ad9361-phy: Numerical result out of range (34)."},
      {kAd9361, [](FakeIiod& f) { f.SetShortWriteReply("filter_fir_config"); }, "Error setting baseband configuration."},
      {kAd9361, [](FakeIiod& f) { f.SetWriteError("filter_fir_config", -EIO); },
       "Error setting baseband configuration."},
      {kAd9081, [](FakeIiod& f) { f.SetWriteError("pl_ddr_fifo_enable", -EACCES); },
       "Error writing debug attribute pl_ddr_fifo_enable of device axi-ad9081-tx-hpc: Permission denied (13)."},
      {kAd9172, [](FakeIiod& f) { f.SetWriteError("enable", -EBUSY); },
       "Error writing attribute enable of channel voltage0 of device axi-ad9172-hpc: Device or resource busy (16)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Start(c.board, lv_fake::ReadBoardFixture(c.board.fixture), c.fault);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message, c.message);
    EXPECT_FALSE(xcvr_->Transmitting());
    EXPECT_TRUE(fake_->Pushes(c.board.txDevice).empty());
    EndCase();
  }
}

// Reception takes the same streaming channels by scan index: unknown extras
// and another listing order change nothing, and a receiver the device has no
// channels for is named instead of reading another channel's place.
TEST_F(OtherBoardTest, ReceptionFindsItsChannelsOrSaysWhichAreMissing) {
  const std::string plain = lv_fake::ReadBoardFixture("ad9361");
  const struct Case {
    const char* what;
    std::string xml;
    std::string message;  // empty: the acquisition works
  } cases[] = {
      {"plain", plain, ""},
      {"unknown extras, streaming channels last", lv_fake::WithStreamChannelsLast(lv_fake::WithUnknownExtras(plain)),
       ""},
      {"a one-receiver device", lv_fake::WithoutChannels(plain, "cf-ad9361-lpc", {"voltage2", "voltage3"}),
       "Error finding IIO receive channel I."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(kAd9361, c.xml, nullptr);
    CQInstrIIOMultiXcvrSettings s(*xcvr_->GetSettings());
    s.Rcvr(0).on = s.Rcvr(1).on = true;
    s.rcvrNumSamples = 64;
    xcvr_->SetSettings(&s);
    const auto e = Catch([&] { xcvr_->Receive(); });
    if (!c.message.empty()) {
      ASSERT_TRUE(e.thrown);
      EXPECT_EQ(e.message, c.message);
      EXPECT_TRUE(fake_->EventStrings({"READBUF"}).empty());
    } else {
      ASSERT_FALSE(e.thrown) << e.message;
      EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), "OPEN cf-ad9361-lpc 128 0000000f");
      EXPECT_EQ(fake_->EventStrings({"READBUF"}).size(), 1u);
      for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(xcvr_->GetRcvrData(r)->GetNumPoints(), 64);
        EXPECT_DOUBLE_EQ(xcvr_->GetRcvrData(r)->GetSampleRate(), 2e6);
      }
    }
    EndCase();
  }
}

}  // namespace
