// Every Start leaves the settings on the board: whatever happened to the
// board's values between two Starts (the transceiver set up again under a
// running daemon, another client writing them, a reset while the buffer is
// made), the values on the board equal the settings once a Start reports
// that it transmits; and after a connect every centre in use is written and
// checked, whatever its value.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <iio.h>

#include "tests/fakes/fake_iiod.h"
#include "tests/support/errors.h"
#include "tests/xcvr/multi_xcvr/board_fixture.h"
#include "xcvr/multi_xcvr.h"

namespace {

using lv_fake::FakeIiod;
using lv_test::Catch;
using lv_test::Family;

// A value as the fake keys it.
struct BoardValue {
  const char* device;
  const char* kind;
  const char* channel;
  const char* attr;
  const char* value;
};

// Values of one device's output channels, then the values of more.
struct ChannelValue {
  const char* channel;
  const char* attr;
  const char* value;
};
std::vector<BoardValue> Outputs(const char* device, const std::vector<ChannelValue>& values,
                                std::vector<BoardValue> more = {}) {
  std::vector<BoardValue> all;
  for (const ChannelValue& v : values) all.push_back({device, "OUTPUT", v.channel, v.attr, v.value});
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

std::string Key(const BoardValue& v) {
  return std::string(v.device) + "|" + v.kind + "|" + v.channel + "|" + v.attr;
}

// Another client of the same board on a libiio connection of its own (a
// second copy of the program, an attribute tool, a scope program).
void WriteAsAnotherClient(const FakeIiod& fake, const std::vector<BoardValue>& values) {
  std::string uri = fake.Address();
  std::vector<char> host(uri.begin(), uri.end());
  host.push_back('\0');
  iio_context* ctx = iio_create_network_context(host.data());
  ASSERT_NE(ctx, nullptr);
  for (const BoardValue& v : values) {
    iio_device* dev = iio_context_find_device(ctx, v.device);
    ASSERT_NE(dev, nullptr) << v.device;
    iio_channel* ch = iio_device_find_channel(dev, v.channel, std::string(v.kind) == "OUTPUT");
    ASSERT_NE(ch, nullptr) << v.channel;
    EXPECT_GT(iio_channel_attr_write(ch, v.attr, v.value), 0) << v.attr;
  }
  iio_context_destroy(ctx);
}

class BoardValuesTest : public lv_test::BoardTest {
 protected:
  // The family's board with the given power-on values (not started).
  void MakeBoard(const Family& family, const std::vector<BoardValue>& powerOn) {
    family_ = family;
    fake_ = std::make_unique<FakeIiod>(lv_fake::ReadBoardFixture(family.fixture));
    for (const BoardValue& v : powerOn) {
      fake_->SetPowerOnValue(v.device, v.kind, v.channel, v.attr, v.value);
    }
  }
  // A transceiver for the board's family on the fake, with the settings
  // change makes.
  void MakeXcvr(const std::function<void(CQInstrIIOMultiXcvrSettings&)>& change) {
    CQInstrIIOMultiXcvrSettings s = lv_test::LanSettings(family_.model, family_.rate, fake_->Address());
    change(s);
    xcvr_ = lv_test::NewXcvr(dir_, s);
  }
  // A Start as the engine makes it: new waveforms for the transmitters that
  // are on, then the transmit request. The error's message, empty when none.
  std::string Start() {
    xcvr_->texts.clear();
    const auto wave = lv_test::Waveform(64, family_.txRate);
    for (int t = 0; t < 4; ++t) {
      if (xcvr_->GetSettings()->Xmtr(t).on) xcvr_->SetXmtrData(wave.get(), t);
    }
    const auto e = Catch([&] { xcvr_->Transmit(); });
    return e.thrown ? (e.message.empty() ? std::string("(empty message)") : e.message) : std::string();
  }
  void ExpectOnBoard(const std::vector<BoardValue>& values) {
    for (const BoardValue& v : values) {
      EXPECT_EQ(fake_->Value(v.device, v.kind, v.channel, v.attr), v.value) << Key(v);
    }
  }

  Family family_{};
};

// One family's board and settings for the cases below: transmitter 1 at
// 0 dB (the commonest attenuation, and what the board powers up with).
struct FamilyCase {
  Family family;
  std::function<void(CQInstrIIOMultiXcvrSettings&)> settings;
  std::vector<BoardValue> powerOn;   // what the board holds after power-on (the rest reads 0)
  std::vector<BoardValue> settled;   // values the settings put on the board
  std::vector<BoardValue> other;     // what another client writes
};

std::vector<FamilyCase> Families() {
  return {
      {lv_test::kAd9361,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.xmtrCenterFreq = 2.4e9;
         s.rcvrCenterFreq = 1e9;
         s.Xmtr(0).on = s.Xmtr(1).on = true;
         s.Xmtr(0).attenuation = 0;
         s.Xmtr(1).attenuation = 20;
       },
       Outputs("ad9361-phy", {{"voltage0", "hardwaregain", "0.000000"}, {"voltage1", "hardwaregain", "0.000000"},
                              {"altvoltage1", "frequency", "2450000000"},
                              {"voltage0", "sampling_frequency", "30720000"}}),
       Outputs("ad9361-phy",
               {{"altvoltage1", "frequency", "2400000000"}, {"voltage0", "hardwaregain", "0.000000"},
                {"voltage1", "hardwaregain", "-20.000000"}, {"voltage0", "filter_fir_en", "1"},
                {"voltage1", "filter_fir_en", "1"}},
               {{"ad9361-phy", "DEV", "", "filter_fir_config", "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n"}}),
       Outputs("ad9361-phy", {{"altvoltage1", "frequency", "1000000000"}, {"voltage1", "hardwaregain", "0.000000"}})},
      {lv_test::kAd9081,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Xmtr(0).on = s.Xmtr(1).on = true;
         s.Xmtr(0).centerFreq = 100e6;
         s.Xmtr(1).centerFreq = -200e6;
       },
       Outputs("axi-ad9081-rx-hpc",
               {{"voltage0_i", "en", "1"}, {"voltage1_i", "en", "1"},
                {"voltage0_i", "channel_nco_gain_scale", "1.000000"}},
               Outputs("axi-ad9081-tx-hpc", {{"altvoltage0", "scale", "0.500000"}})),
       Outputs("axi-ad9081-rx-hpc",
               {{"voltage0_i", "en", "1"}, {"voltage0_i", "main_nco_frequency", "100000000"},
                {"voltage0_i", "channel_nco_gain_scale", "0.500000"},
                {"voltage1_i", "main_nco_frequency", "-200000000"},
                {"voltage1_i", "channel_nco_gain_scale", "0.500000"}},
               Outputs("axi-ad9081-tx-hpc", {{"altvoltage0", "scale", "0"}})),
       Outputs("axi-ad9081-rx-hpc",
               {{"voltage0_i", "main_nco_frequency", "1000000000"},
                {"voltage1_i", "channel_nco_gain_scale", "1.000000"}},
               Outputs("axi-ad9081-tx-hpc", {{"altvoltage3", "scale", "0.250000"}}))},
      {lv_test::kAd9172,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Xmtr(0).on = true;
         s.Xmtr(0).centerFreq = 1.2e9;
       },
       Outputs("axi-ad9172-hpc", {{"voltage6", "enable", "1"}, {"altvoltage0", "scale", "0.5"}}),
       Outputs("axi-ad9172-hpc", {{"voltage6", "enable", "1"}, {"voltage6", "frequency", "1200000000"},
                                  {"altvoltage0", "scale", "0"}}),
       Outputs("axi-ad9172-hpc", {{"voltage6", "frequency", "1000000000"}, {"altvoltage2", "scale", "1"}})},
      {lv_test::kAd9371,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.xmtrCenterFreq = 2.4e9;
         s.rcvrCenterFreq = 1e9;
         s.Xmtr(0).on = true;
       },
       Outputs("ad9371-phy", {{"voltage0", "hardwaregain", "0.000000"}}),
       Outputs("ad9371-phy",
               {{"altvoltage1", "TX_LO_frequency", "2400000000"}, {"voltage0", "hardwaregain", "0.000000"}}),
       Outputs("ad9371-phy", {{"altvoltage1", "TX_LO_frequency", "1000000000"}})},
      {lv_test::kAdrv9009,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.rcvrCenterFreq = 2.4e9;
         s.Xmtr(0).on = true;
       },
       Outputs("adrv9009-phy", {{"voltage0", "hardwaregain", "0.000000"}}),
       Outputs("adrv9009-phy", {{"altvoltage0", "frequency", "2400000000"}, {"voltage0", "hardwaregain", "0.000000"}}),
       Outputs("adrv9009-phy", {{"altvoltage0", "frequency", "1000000000"}})},
  };
}

// The board's values change behind a live connection between two Starts:
// all of them go back to their power-on values with the connections left
// alone (the transceiver set up again), or another client writes some on a
// connection of its own. The one value an earlier check compared (the first
// transmitter's attenuation, the NCO switch) still matches, as it does at
// 0 dB and on boards that power up with their NCOs on. The second Start
// reports success with every value on the board as the first left it, and
// as the settings say.
TEST_F(BoardValuesTest, EveryStartLeavesTheSettingsOnTheBoard) {
  for (const FamilyCase& c : Families()) {
    for (const bool anotherClient : {false, true}) {
      SCOPED_TRACE(std::string(c.family.fixture) + (anotherClient ? ": another client" : ": power-on values"));
      MakeBoard(c.family, c.powerOn);
      fake_->Start();
      MakeXcvr(c.settings);
      ASSERT_EQ(Start(), "");
      ExpectOnBoard(c.settled);
      const std::map<std::string, std::string> configured = fake_->Values();

      if (anotherClient) {
        WriteAsAnotherClient(*fake_, c.other);
      } else {
        fake_->ResetValues();
      }
      ASSERT_NE(fake_->Values(), configured);
      ASSERT_EQ(Start(), "");
      EXPECT_TRUE(xcvr_->Transmitting());
      EXPECT_EQ(fake_->Values(), configured);
      ExpectOnBoard(c.settled);

      // Left alone now: the next Start reads back and writes nothing.
      fake_->ClearEvents();
      ASSERT_EQ(Start(), "");
      EXPECT_TRUE(fake_->EventStrings({"WRITE", "PRINT"}).empty()) << ::testing::PrintToString(fake_->EventStrings());
      EndCase();
    }
  }
}

// The board set up again between the read-back and the buffer (inside one
// Start; here as the samples arrive, which happens once per buffer, where an
// opening may be repeated while the board releases the old buffer): the
// values are read back once more after the samples are out, so
// the Start configures the board again and sends the samples again before it
// reports that it transmits. A board that changes again at once is reported.
TEST_F(BoardValuesTest, ABoardResetWhileTheBufferIsMadeIsConfiguredAgain) {
  for (const FamilyCase& c : Families()) {
    SCOPED_TRACE(c.family.fixture);
    MakeBoard(c.family, c.powerOn);
    fake_->Start();
    MakeXcvr(c.settings);
    ASSERT_EQ(Start(), "");
    const std::map<std::string, std::string> configured = fake_->Values();

    fake_->SetResetValuesOn("WRITEBUF", 1);
    ASSERT_EQ(Start(), "");
    EXPECT_TRUE(xcvr_->Transmitting());
    EXPECT_EQ(fake_->Values(), configured);
    ExpectOnBoard(c.settled);

    fake_->SetResetValuesOn("WRITEBUF", 2);
    const std::string message = Start();
    EXPECT_EQ(message, "The board at " + fake_->Address() +
                           " changed its settings while the transmission started, twice in a row.\nMake sure that no "
                           "other program is changing the board, then start again.");
    // Each push showed "Transmitting" while its samples were on the air; the
    // failed Start takes the last ones off before it is reported and ends
    // saying nothing is transmitted.
    EXPECT_EQ(xcvr_->texts.back(), L" ");
    int pushedOn = 0;
    for (const auto& e : fake_->Events()) {
      if (e.kind == "WRITEBUF") pushedOn = e.connection;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto bufferEnded = [&] {
      for (const auto& e : fake_->Events()) {
        if (e.kind == "EOF" && e.connection == pushedOn) return true;
      }
      return false;
    };
    while (!bufferEnded() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(bufferEnded()) << ::testing::PrintToString(fake_->EventStrings());
    // The next Start, on a board left alone, configures it whole.
    ASSERT_EQ(Start(), "");
    EXPECT_EQ(fake_->Values(), configured);
    EndCase();
  }
}

// After a connect what the board holds is unknown: a converter NCO requested
// at 0 Hz is written as 0 Hz (with its gain scale), not left at what the
// board holds from an earlier Start or an earlier run of the program.
TEST_F(BoardValuesTest, AZeroHertzCentreIsWrittenAfterEveryConnect) {
  // AD9172: NCO at 1.2 GHz, Stop, settings with 0 Hz, Start.
  MakeBoard(lv_test::kAd9172, {});
  fake_->Start();
  MakeXcvr([](CQInstrIIOMultiXcvrSettings& s) {
    s.Xmtr(0).on = true;
    s.Xmtr(0).centerFreq = 1.2e9;
  });
  ASSERT_EQ(Start(), "");
  EXPECT_EQ(fake_->Value("axi-ad9172-hpc", "OUTPUT", "voltage6", "frequency"), "1200000000");
  xcvr_->Disconnect();
  ChangeSettings([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).centerFreq = 0.0; });
  ASSERT_EQ(Start(), "");
  EXPECT_EQ(fake_->Value("axi-ad9172-hpc", "OUTPUT", "voltage6", "frequency"), "0");

  // A board that holds 1.2 GHz from an earlier run: the first Start of a
  // fresh program with 0 Hz.
  xcvr_.reset();
  MakeBoard(lv_test::kAd9172, {{"axi-ad9172-hpc", "OUTPUT", "voltage6", "frequency", "1200000000"}});
  fake_->Start();
  MakeXcvr([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).on = true; });
  ASSERT_EQ(Start(), "");
  EXPECT_EQ(fake_->Value("axi-ad9172-hpc", "OUTPUT", "voltage6", "frequency"), "0");

  // AD9081: the channel NCO and its gain scale for a 0 Hz centre.
  xcvr_.reset();
  MakeBoard(lv_test::kAd9081, Outputs("axi-ad9081-rx-hpc", {{"voltage0_i", "channel_nco_gain_scale", "1.000000"},
                                                           {"voltage0_i", "channel_nco_frequency", "5000000"}}));
  fake_->Start();
  MakeXcvr([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).on = true; });
  ASSERT_EQ(Start(), "");
  EXPECT_EQ(fake_->Value("axi-ad9081-rx-hpc", "OUTPUT", "voltage0_i", "main_nco_frequency"), "0");
  EXPECT_EQ(fake_->Value("axi-ad9081-rx-hpc", "OUTPUT", "voltage0_i", "channel_nco_frequency"), "0");
  EXPECT_EQ(fake_->Value("axi-ad9081-rx-hpc", "OUTPUT", "voltage0_i", "channel_nco_gain_scale"), "0.500000");
}

// A centre outside the family's range is refused on the first Start as on
// every later one, 0 Hz included (what a first run without a startup file
// holds): before anything is written, never "Transmitting" on the LO the
// board happens to hold.
TEST_F(BoardValuesTest, ACentreOutsideTheRangeIsRefusedOnEveryPassAlike) {
  const struct {
    Family family;
    std::function<void(CQInstrIIOMultiXcvrSettings&, double)> centre;
    const char* message;
  } cases[] = {
      {lv_test::kAd9361, [](CQInstrIIOMultiXcvrSettings& s, double hz) { s.xmtrCenterFreq = hz; },
       "The transmit centre frequency of 0 Hz is below the lowest frequency the board can use, 70 MHz."},
      {lv_test::kAd9371, [](CQInstrIIOMultiXcvrSettings& s, double hz) { s.xmtrCenterFreq = hz; },
       "The transmit centre frequency of 0 Hz is below the lowest frequency the board can use, 300 MHz."},
      {lv_test::kAdrv9009, [](CQInstrIIOMultiXcvrSettings& s, double hz) { s.rcvrCenterFreq = hz; },
       "The receive centre frequency of 0 Hz is below the lowest frequency the board can use, 75 MHz."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family.fixture);
    MakeBoard(c.family, {});
    fake_->Start();
    // The first Start: no centre at all (the record's default).
    MakeXcvr([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).on = true; });
    EXPECT_EQ(Start(), c.message);
    EXPECT_TRUE(fake_->EventStrings({"WRITE", "OPEN"}).empty()) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_FALSE(xcvr_->Transmitting());
    // A later pass, after a Start with a centre in range.
    ChangeSettings([&](CQInstrIIOMultiXcvrSettings& s) { c.centre(s, 2.4e9); });
    ASSERT_EQ(Start(), "");
    fake_->ClearEvents();
    ChangeSettings([&](CQInstrIIOMultiXcvrSettings& s) { c.centre(s, 0.0); });
    EXPECT_EQ(Start(), c.message);
    EXPECT_TRUE(fake_->EventStrings({"WRITE", "OPEN"}).empty()) << ::testing::PrintToString(fake_->EventStrings());
    EndCase();
  }
}

// Another board family answering at the address after a reconnect: the
// message gives the real cause at once; "lost" is said only when the
// connection could not be made.
TEST_F(BoardValuesTest, AnotherFamilyAtTheAddressGivesItsCauseAtOnce) {
  MakeBoard(lv_test::kAd9361, {});
  const int port = fake_->Start();
  MakeXcvr([](CQInstrIIOMultiXcvrSettings& s) {
    s.xmtrCenterFreq = 2.4e9;
    s.Xmtr(0).on = true;
  });
  ASSERT_EQ(Start(), "");
  fake_->Stop();
  FakeIiod other(lv_fake::ReadBoardFixture("ad9081"));
  other.StartOn(port);
  EXPECT_EQ(Start(), "Error finding IIO device ad9361-phy.");
  EXPECT_FALSE(xcvr_->Transmitting());
}

}  // namespace
