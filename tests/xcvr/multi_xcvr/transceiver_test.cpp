// The transceiver against the fake board: the real libiio client on loopback.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/fake_iiod.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/xcvr/multi_xcvr/board_fixture.h"
#include "xcvr/multi_xcvr.h"

namespace {

using lv_fake::FakeIiod;
using lv_test::Catch;
using lv_test::Family;
using lv_test::kAd9081;
using lv_test::kAd9082;
using lv_test::kAd9172;
using lv_test::kAd9361;
using lv_test::kAd9371;
using lv_test::kAdrv9009;
using lv_test::kFmcdaq2;
using lv_test::StatusXcvr;
using lv_test::Waveform;

// Events with the retries of a refused buffer opening folded away. The old
// cyclic buffer is cancelled, so the daemon releases its device when it sees
// that connection end, on its own thread; a new buffer opened at once may be
// refused as busy and is opened again on a new connection. An opening
// followed by the same connection and opening is such a refused attempt.
std::vector<std::string> WithoutBusyRetries(std::vector<std::string> events) {
  for (size_t i = 0; i + 3 < events.size();) {
    if (events[i] == "CONNECT" && events[i + 1].rfind("OPEN ", 0) == 0 && events[i + 2] == "CONNECT" &&
        events[i + 3] == events[i + 1]) {
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(i), events.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else {
      ++i;
    }
  }
  return events;
}

class TransceiverTest : public lv_test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    std::ofstream(dir_ / "AD9361_5Msps.ftr") << "RX 3 GAIN -6 DEC 4\n";
  }

  void StartBoard(const std::string& xml) {
    fake_ = std::make_unique<FakeIiod>(xml);
    fake_->Start();
  }
  // The fake board of the fixture's name, and a transceiver for it (MakeXcvr).
  void StartFamily(const char* fixture, int model, int rate) {
    StartBoard(lv_fake::ReadBoardFixture(fixture));
    MakeXcvr(model, rate);
  }
  void StartFamily(const Family& f) { StartFamily(f.fixture, f.model, f.rate); }

  // A transceiver set up for the model, connected over LAN to the fake, with
  // transmitter 0 on at 40 dB.
  void MakeXcvr(int model, int rate) {
    xcvr_ = lv_test::NewXcvr(dir_, lv_test::TransmitSettings(model, rate, fake_->Address(), 40));
  }
  // Gives transmitter 1 the waveform and transmits it.
  bool TransmitOnFirst(const CQCArrayTD& wave) {
    xcvr_->SetXmtrData(&wave, 0);
    return xcvr_->Transmit();
  }
  // The family's board and a transceiver for it, which transmits 64 samples
  // at the family's rate.
  bool StartFamilyAndTransmit(const Family& f) {
    StartFamily(f);
    return TransmitOnFirst(*Waveform(64, f.txRate));
  }

  // The int16 pairs of the first push.
  std::vector<int16_t> Pushed(const char* device, size_t index = 0) {
    const auto pushes = fake_->Pushes(device);
    EXPECT_GT(pushes.size(), index);
    if (pushes.size() <= index) return {};
    std::vector<int16_t> v(pushes[index].size() / 2);
    std::memcpy(v.data(), pushes[index].data(), v.size() * 2);
    return v;
  }
};

TEST_F(TransceiverTest, Ad9361FirstTransmitWritesInOrderThenPushesScaledSamples) {
  StartFamily(kAd9361);
  auto wave = Waveform(1000, 2e6);
  xcvr_->SetXmtrData(wave.get(), 0);
  ASSERT_TRUE(xcvr_->GetTransmitNow());
  const std::vector<std::string> expected = {
      "WRITE ad9361-phy OUTPUT voltage0 filter_fir_en 0",
      "WRITE ad9361-phy OUTPUT voltage1 filter_fir_en 0",
      "WRITE ad9361-phy INPUT voltage0 filter_fir_en 0",
      "WRITE ad9361-phy INPUT voltage1 filter_fir_en 0",
      "WRITE ad9361-phy OUTPUT voltage0 sampling_frequency 30720000",
      "WRITE ad9361-phy OUTPUT voltage1 sampling_frequency 30720000",
      "WRITE ad9361-phy INPUT voltage0 sampling_frequency 30720000",
      "WRITE ad9361-phy INPUT voltage1 sampling_frequency 30720000",
      "WRITE ad9361-phy DEV filter_fir_config RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n",
      "WRITE ad9361-phy OUTPUT voltage0 filter_fir_en 1",
      "WRITE ad9361-phy OUTPUT altvoltage0 frequency 1000000000",
      "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -40.000000",
      "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2400000000",
      "OPEN cf-ad9361-dds-core-lpc 1000 00000003 CYCLIC",
      "WRITEBUF cf-ad9361-dds-core-lpc 4000",
  };
  EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN", "WRITEBUF"}), expected);
  EXPECT_EQ(xcvr_->GetSettings()->Xmtr(0).attenuation, 40);
  EXPECT_FLOAT_EQ(xcvr_->GetBackoff(), 2.0f);
  const auto s = Pushed("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(s.size(), 2000u);
  // The largest component (0.5) becomes 32767 * 10^(-2/20), truncated: 26027.
  EXPECT_EQ(s[2 * 999], 26027);
  EXPECT_EQ(s[2 * 999 + 1], -13013);  // Q = -I/2
  for (int k = 0; k < 1000; ++k) {
    const float x = (0.5f * static_cast<float>(k + 1) / 1000.0f) / 0.5f;
    const float g = 32767.0f * static_cast<float>(std::pow(10.0, -2.0 / 20));
    ASSERT_EQ(s[2 * static_cast<size_t>(k)], static_cast<int16_t>(std::trunc(g * x))) << k;
  }
  EXPECT_NE(std::find(xcvr_->texts.begin(), xcvr_->texts.end(), L"Transmitting"), xcvr_->texts.end());
  EXPECT_STREQ(xcvr_->GetConnectionDescription(), (L"LAN:" + lv::Utf8ToWide(fake_->Address())).c_str());
}

TEST_F(TransceiverTest, SecondTransmitRebuildsOnlyTheBufferAndRateOrModelChangesAct) {
  StartFamily(kAd9361);
  auto wave = Waveform(1000, 2e6);
  xcvr_->SetXmtrData(wave.get(), 0);
  xcvr_->Transmit();
  fake_->ClearEvents();
  auto wave2 = Waveform(1000, 2e6, 0.25f);
  xcvr_->SetXmtrData(wave2.get(), 0);
  xcvr_->Transmit();
  EXPECT_EQ(WithoutBusyRetries(fake_->EventStrings({"CONNECT", "WRITE", "OPEN", "WRITEBUF"})),
            (std::vector<std::string>{"CONNECT", "OPEN cf-ad9361-dds-core-lpc 1000 00000003 CYCLIC",
                                      "WRITEBUF cf-ad9361-dds-core-lpc 4000"}));

  // Only the rate changes: the pass runs again (new filter file), no reconnect.
  fake_->ClearEvents();
  CQInstrIIOMultiXcvrSettings rate(4, 4);
  rate.rateSet = true;
  rate.rateIndex = 2;
  xcvr_->SetSettings(&rate);
  auto wave5 = Waveform(1000, 5e6);
  xcvr_->SetXmtrData(wave5.get(), 0);
  xcvr_->Transmit();
  const auto writes = fake_->EventStrings({"WRITE"});
  EXPECT_NE(std::find(writes.begin(), writes.end(), "WRITE ad9361-phy DEV filter_fir_config RX 3 GAIN -6 DEC 4\n"),
            writes.end());
  EXPECT_TRUE(fake_->EventStrings({"PRINT"}).empty());

  // Only the model changes (to another AD9361 board): a reconnect.
  fake_->ClearEvents();
  CQInstrIIOMultiXcvrSettings model(4, 4);
  model.modelSet = true;
  model.model = kModelAdrv9361;
  xcvr_->SetSettings(&model);
  xcvr_->SetXmtrData(wave5.get(), 0);
  xcvr_->Transmit();
  EXPECT_EQ(fake_->EventStrings({"PRINT"}).size(), 1u);

  // Disconnect cancels the buffer (its connection ends) and ends the context.
  // The two connections are served by different threads: their order in the log is not fixed.
  fake_->ClearEvents();
  xcvr_->Disconnect();
  ASSERT_TRUE(fake_->WaitForEvent("EXIT", 10000));
  ASSERT_TRUE(fake_->WaitForEvent("EOF", 10000));
  EXPECT_FALSE(xcvr_->IsConnected());
  EXPECT_EQ(xcvr_->Applied().model, 0);
}

TEST_F(TransceiverTest, EveryFamilysDistinctiveWritesAndBuffer) {
  struct Case {
    Family f;
    std::vector<std::string> mustContain;  // in this order
    std::string open;
    int samplesPerFrame;  // int16 values per sample in the push
  } cases[] = {
      {kAd9371,
       {"WRITE axi-ad9371-tx-hpc OUTPUT altvoltage0 scale 0", "WRITE axi-ad9371-tx-hpc OUTPUT altvoltage7 scale 0",
        "WRITE ad9371-phy OUTPUT altvoltage0 RX_LO_frequency 1000000000",
        "WRITE ad9371-phy OUTPUT voltage0 hardwaregain -40.000000",
        "WRITE ad9371-phy OUTPUT altvoltage1 TX_LO_frequency 2400000000"},
       "OPEN axi-ad9371-tx-hpc 64 00000003 CYCLIC",
       2},
      {kAdrv9009,
       {"WRITE axi-adrv9009-tx-hpc OUTPUT altvoltage0 scale 0",
        "WRITE adrv9009-phy OUTPUT voltage0 hardwaregain -40.000000",
        "WRITE adrv9009-phy OUTPUT altvoltage0 frequency 1000000000"},
       "OPEN axi-adrv9009-tx-hpc 64 00000003 CYCLIC",
       2},
      {kAd9081,
       {"WRITE axi-ad9081-tx-hpc DEBUG pl_ddr_fifo_enable 1", "WRITE axi-ad9081-tx-hpc OUTPUT altvoltage15 scale 0",
        "WRITE axi-ad9081-rx-hpc OUTPUT voltage0_i en 0", "WRITE axi-ad9081-rx-hpc OUTPUT voltage0_i en 1",
        "WRITE axi-ad9081-rx-hpc OUTPUT voltage0_i main_nco_frequency 100000000",
        "WRITE axi-ad9081-rx-hpc OUTPUT voltage0_i channel_nco_gain_scale 0.500000"},
       "OPEN axi-ad9081-tx-hpc 64 00000003 CYCLIC",
       2},
      {kAd9082,
       {"WRITE axi-ad9081-tx-hpc DEBUG pl_ddr_fifo_enable 1", "WRITE axi-ad9081-tx-hpc OUTPUT altvoltage7 scale 0"},
       "OPEN axi-ad9081-tx-hpc 64 00000003 CYCLIC",
       2},
      {kFmcdaq2, {}, "OPEN axi-ad9144-hpc 64 00000001 CYCLIC", 1},
      {kAd9172,
       {"WRITE axi-ad9172-hpc OUTPUT altvoltage0 frequency 1", "WRITE axi-ad9172-hpc OUTPUT voltage0 enable 0",
        "WRITE axi-ad9172-hpc OUTPUT voltage6 enable 1", "WRITE axi-ad9172-hpc OUTPUT voltage6 frequency 100000000"},
       "OPEN axi-ad9172-hpc 64 00000003 CYCLIC",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f.fixture);
    ASSERT_TRUE(StartFamilyAndTransmit(c.f));
    const auto events = fake_->EventStrings({"WRITE", "OPEN"});
    size_t at = 0;
    for (const auto& line : c.mustContain) {
      auto it = std::find(events.begin() + static_cast<ptrdiff_t>(at), events.end(), line);
      ASSERT_NE(it, events.end()) << "missing or out of order: " << line;
      at = static_cast<size_t>(it - events.begin()) + 1;
    }
    ASSERT_FALSE(fake_->EventStrings({"OPEN"}).empty());
    EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), c.open);
    const auto s = Pushed(c.f.txDevice);
    ASSERT_EQ(s.size(), static_cast<size_t>(64 * c.samplesPerFrame));
    const int16_t peak = c.f.model == kModelAd9371 ? 26027 : 18426;  // 2 dB and 5 dB backoff
    EXPECT_EQ(s[static_cast<size_t>(63 * c.samplesPerFrame)], peak);
    EndCase();
  }
}

TEST_F(TransceiverTest, ConnectionFailuresGiveTheirMessages) {
  const std::string xml = lv_fake::ReadBoardFixture("ad9361");
  struct Case {
    std::string xml;
    const char* prefix;
  } cases[] = {
      {lv_fake::WithoutDevice(xml, "ad9361-phy"), "Error finding IIO device ad9361-phy."},
      {lv_fake::WithoutDevice(xml, "cf-ad9361-lpc"), "Error finding IIO device ad9361-lpc."},
      {lv_fake::WithoutDevices(xml), "No IIO devices found."},
  };
  for (const auto& c : cases) {
    StartBoard(c.xml);
    MakeXcvr(kModelFmcomms3, 1);
    auto wave = Waveform(100, 2e6);
    xcvr_->SetXmtrData(wave.get(), 0);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    EXPECT_EQ(e.message.rfind(c.prefix, 0), 0u) << e.message;
    EXPECT_EQ(e.callStack, "CQInstrIIOMultiXcvr::IIOConnect\nCQInstrIIOMultiXcvr::Connect\nCQInstrIIOMultiXcvr::Transmit\n");
    EndCase();
  }
  // Nothing listening at the address.
  int port;
  {
    FakeIiod gone(xml);
    port = gone.Start();
  }
  fake_ = std::make_unique<FakeIiod>(xml);  // only for Address(): replaced below
  CQInstrIIOMultiXcvrSettings s = lv_test::LanSettings(kModelFmcomms3, 1, "127.0.0.1:" + std::to_string(port));
  s.xmtrCenterFreq = 2.4e9;
  s.Xmtr(0).on = true;
  xcvr_ = lv_test::NewXcvr(dir_, s);  // with the baseband folder: the filter file is checked first
  auto wave = Waveform(100, 2e6);
  xcvr_->SetXmtrData(wave.get(), 0);
  const auto e = Catch([&] { xcvr_->Transmit(); });
  EXPECT_EQ(e.message.rfind("Error creating IIO context.", 0), 0u);
}

TEST_F(TransceiverTest, RefusedOpenAndDroppedConnection) {
  StartBoard(lv_fake::ReadBoardFixture("ad9361"));
  fake_->SetOpenError(-16);
  MakeXcvr(kModelFmcomms3, 1);
  auto wave = Waveform(100, 2e6);
  xcvr_->SetXmtrData(wave.get(), 0);
  EXPECT_EQ(Catch([&] { xcvr_->Transmit(); }).message, "Error creating transmit buffer.");
  xcvr_->Disconnect();
  fake_->SetOpenError(0);
  fake_->SetDropOn("WRITEBUF");
  xcvr_->SetXmtrData(wave.get(), 0);
  EXPECT_EQ(Catch([&] { xcvr_->Transmit(); }).message, "Error sending samples to transmitter.");
  xcvr_->Disconnect();  // the process lives on and tears down cleanly
}

TEST_F(TransceiverTest, WaveformChecks) {
  StartFamily(kAd9361);
  ChangeSettings([&](CQInstrIIOMultiXcvrSettings& both) { both.Xmtr(1).on = true; });
  auto a = Waveform(1000, 2e6);
  auto b = Waveform(1001, 2e6);
  xcvr_->SetXmtrData(a.get(), 0);
  xcvr_->SetXmtrData(b.get(), 1);
  auto e = Catch([&] { xcvr_->Transmit(); });
  EXPECT_EQ(e.message.rfind("The number of samples in each transmit waveform is not the same.", 0), 0u);
  auto slow = Waveform(1000, 1e6);
  xcvr_->SetXmtrData(slow.get(), 1);
  e = Catch([&] { xcvr_->Transmit(); });
  EXPECT_EQ(e.message.rfind("The sample rate of the transmit waveform does not match", 0), 0u);
  EXPECT_TRUE(fake_->EventStrings({"OPEN"}).empty());

  // Too long: refused with a clear message, never cut.
  auto longWave = Waveform(kMaxTransmitSamples + 1, 2e6);
  xcvr_->SetXmtrData(longWave.get(), 0);
  xcvr_->SetXmtrData(longWave.get(), 1);
  e = Catch([&] { xcvr_->Transmit(); });
  EXPECT_NE(e.message.find("at most 2097152"), std::string::npos);

  // A NaN sample is refused before conversion.
  auto nan = Waveform(1000, 2e6);
  nan->GetDataPtr()[5].im = std::nanf("");
  xcvr_->SetXmtrData(nan.get(), 0);
  xcvr_->SetXmtrData(a.get(), 1);
  e = Catch([&] { xcvr_->Transmit(); });
  EXPECT_NE(e.message.find("not a finite number"), std::string::npos);

  // All zeros transmit zeros.
  CQCArrayTD zeros(1000);
  zeros.SetSampleRate(2e6);
  xcvr_->SetXmtrData(&zeros, 0);
  xcvr_->SetXmtrData(&zeros, 1);
  EXPECT_TRUE(xcvr_->Transmit());
  const auto s = Pushed("cf-ad9361-dds-core-lpc");
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
  EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), "OPEN cf-ad9361-dds-core-lpc 1000 0000000f CYCLIC");

  // Manual backoff drops its sign.
  xcvr_->SetAutoBackoff(false);
  xcvr_->SetBackoff(-5.0f);
  xcvr_->SetXmtrData(a.get(), 0);
  xcvr_->SetXmtrData(a.get(), 1);
  xcvr_->Transmit();
  EXPECT_FLOAT_EQ(xcvr_->GetBackoff(), 5.0f);
  EXPECT_EQ(Pushed("cf-ad9361-dds-core-lpc", 1)[4 * 999], 18426);  // frames hold I0 Q0 I1 Q1

  // Every transmitter off: the buffer goes and the answer is still true.
  ChangeSettings([&](CQInstrIIOMultiXcvrSettings& off) { off.Xmtr(0).on = off.Xmtr(1).on = false; });
  fake_->ClearEvents();
  EXPECT_TRUE(xcvr_->Transmit());
  ASSERT_TRUE(fake_->WaitForEvent("EOF", 10000));
}

TEST_F(TransceiverTest, NoDataAndFilterFileLimits) {
  StartFamily(kAd9361);
  EXPECT_EQ(Catch([&] { xcvr_->Transmit(); }).message, "No data to transmit.");
  // A filter file must leave room for its terminating zero.
  std::ofstream(dir_ / "AD9361_8Msps.ftr") << std::string(4096, 'x');
  CQInstrIIOMultiXcvrSettings rate(4, 4);
  rate.rateSet = true;
  rate.rateIndex = 3;
  xcvr_->SetSettings(&rate);
  auto wave = Waveform(100, 8e6);
  xcvr_->SetXmtrData(wave.get(), 0);
  EXPECT_EQ(Catch([&] { xcvr_->Transmit(); }).message,
            "The number of bytes in the baseband rate file exceeds the buffer size.");
  xcvr_->Disconnect();
  std::ofstream(dir_ / "AD9361_8Msps.ftr") << std::string(4095, 'x');
  EXPECT_TRUE(xcvr_->Transmit());
  // A Pluto refuses rates above 30.72 Msps before anything of the new rate is written.
  xcvr_->Disconnect();
  ChangeSettings([&](CQInstrIIOMultiXcvrSettings& pluto) {
    pluto.model = kModelPluto;
    pluto.rateIndex = 10;
  });
  fake_->ClearEvents();
  EXPECT_EQ(Catch([&] { xcvr_->Transmit(); }).message, "The maximum sample rate for Pluto 2Rx 2Tx, is 30.72 Msps.");
  EXPECT_TRUE(fake_->EventStrings({"WRITE"}).empty());
}

// Frequencies that are not finite or outside the board's range are refused
// before anything is written; the pass never reports "Transmitting".
TEST_F(TransceiverTest, BadFrequenciesAreRefusedBeforeAnyWrite) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Family f;
    bool receive;  // the receive centre (else the transmit centre or NCO)
    double hz;
    const char* what;
  } cases[] = {
      {kAd9361, false, std::nan(""), "transmit centre frequency"},
      {kAd9361, false, inf, "transmit centre frequency"},
      {kAd9361, false, -inf, "transmit centre frequency"},
      {kAd9361, false, 1e300, "transmit centre frequency"},
      {kAd9361, true, 1e6, "receive centre frequency"},  // below 70 MHz
      {kAd9361, false, 6000000001.0, "transmit centre frequency"},  // 1 Hz above
      {kAd9361, true, 69999999.5, "receive centre frequency"},      // just below
      {kAd9371, true, std::nan(""), "receive centre frequency"},
      {kAdrv9009, true, inf, "receive centre frequency"},
      {kAd9172, false, 1e300, "transmit NCO frequency"},
      {kAd9081, false, -inf, "transmit NCO frequency"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.f.fixture) + " " + std::to_string(c.hz));
    StartFamily(c.f);
    ChangeSettings([&](CQInstrIIOMultiXcvrSettings& bad) {
      if (c.receive) {
        bad.rcvrCenterFreq = c.hz;
      } else {
        bad.xmtrCenterFreq = c.hz;
        bad.Xmtr(0).centerFreq = c.hz;
      }
    });
    auto wave = Waveform(64, c.f.txRate);
    xcvr_->SetXmtrData(wave.get(), 0);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message.rfind(std::string("The ") + c.what, 0), 0u) << e.message;
    // The side that is broken, and value and limit printed so that they never look equal.
    if (!std::isfinite(c.hz)) {
      EXPECT_NE(e.message.find("is not a finite number."), std::string::npos) << e.message;
    } else if (c.hz == 6000000001.0) {
      EXPECT_EQ(e.message,
                "The transmit centre frequency of 6.000000001 GHz is above the highest frequency the board can use, "
                "6 GHz.");
    } else if (c.hz == 69999999.5) {
      EXPECT_EQ(e.message,
                "The receive centre frequency of 69.9999995 MHz is below the lowest frequency the board can use, "
                "70 MHz.");
    } else {
      EXPECT_NE(e.message.find(c.hz < 0 || c.hz < 7e7 ? "is below the lowest frequency the board can use, "
                                                         : "is above the highest frequency the board can use, "),
                std::string::npos)
          << e.message;
    }
    // Connecting may write (FIFO mode, tones off); no frequency, gain or buffer follows.
    for (const auto& line : fake_->EventStrings({"WRITE", "OPEN", "WRITEBUF"})) {
      EXPECT_EQ(line.find("frequency"), std::string::npos) << line;
      EXPECT_EQ(line.find("hardwaregain"), std::string::npos) << line;
      EXPECT_EQ(line.rfind("WRITE ", 0), 0u) << line;
    }
    EXPECT_EQ(std::find(xcvr_->texts.begin(), xcvr_->texts.end(), L"Transmitting"), xcvr_->texts.end());
    EndCase();
  }
}

// An attenuation of 0 dB, or below it (the one value brought into the range:
// the board then gives less power than asked, never more), is written as
// "0.000000", never "-0.000000"; the ends of the range are written as they are.
TEST_F(TransceiverTest, AttenuationZeroIsWrittenWithoutASign) {
  const struct {
    Family f;
    int attenuation;
    const char* write;
  } cases[] = {
      {kAd9361, 0, "WRITE ad9361-phy OUTPUT voltage0 hardwaregain 0.000000"},
      {kAd9361, -5, "WRITE ad9361-phy OUTPUT voltage0 hardwaregain 0.000000"},
      {kAd9361, 70, "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -70.000000"},
      {kAd9371, -1, "WRITE ad9371-phy OUTPUT voltage0 hardwaregain 0.000000"},
      {kAd9371, 41, "WRITE ad9371-phy OUTPUT voltage0 hardwaregain -41.000000"},
      {kAdrv9009, 41, "WRITE adrv9009-phy OUTPUT voltage0 hardwaregain -41.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    StartFamily(c.f);
    ChangeSettings([&](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = c.attenuation; });
    auto wave = Waveform(100, c.f.txRate);
    ASSERT_TRUE(TransmitOnFirst(*wave));
    const auto writes = fake_->EventStrings({"WRITE"});
    EXPECT_NE(std::find(writes.begin(), writes.end(), c.write), writes.end()) << ::testing::PrintToString(writes);
    for (const auto& w : writes) EXPECT_EQ(w.find("hardwaregain -0.000000"), std::string::npos) << w;
    EndCase();
  }
}

// A transmitter the board does not have is refused before connecting, alone
// or beside the board's own transmitters (it used to be left out silently
// while the others played), in every family.
TEST_F(TransceiverTest, TransmitterBeyondTheBoardIsNamed) {
  const struct {
    Family f;
    std::vector<int> on;
    const char* message;  // the first line
    const char* advice;   // what the second line tells the user to do
  } cases[] = {
      {kAd9361, {2}, "Transmitter 3 is on, but this board has 2 transmitters.",
       "Instrument > AD9361 (and PLUTO) Control... and press OK"},
      {kAd9361, {0, 2}, "Transmitter 3 is on, but this board has 2 transmitters.",
       "Instrument > AD9361 (and PLUTO) Control... and press OK"},
      {kAd9371, {0, 1, 3}, "Transmitter 4 is on, but this board has 2 transmitters.",
       "Instrument > AD9371 Control... and press OK"},
      {kAdrv9009, {1, 2}, "Transmitter 3 is on, but this board has 2 transmitters.",
       "Instrument > ADRV9009 Control... and press OK"},
      {kAd9082, {0, 2, 3}, "Transmitter 3 is on, but this board has 2 transmitters.",
       "Instrument > AD9082 Control... and press OK"},
      {kFmcdaq2, {0, 3}, "Transmitter 4 is on, but this board has 2 transmitters.",
       "recall settings made for this board"},
      {kAd9172, {0, 1}, "Transmitter 2 is on, but this board has 1 transmitter.",
       "recall settings made for this board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    StartFamily(c.f);
    ChangeSettings([&](CQInstrIIOMultiXcvrSettings& s) {
      s.Xmtr(0).on = false;
      for (int i : c.on) s.Xmtr(i).on = true;
    });
    auto wave = Waveform(100, c.f.txRate);
    for (int i : c.on) xcvr_->SetXmtrData(wave.get(), i);
    const std::string message = Catch([&] { xcvr_->Transmit(); }).message;
    EXPECT_EQ(message.substr(0, message.find('\n')), c.message);
    EXPECT_NE(message.find(c.advice), std::string::npos) << message;
    EXPECT_TRUE(fake_->EventStrings().empty()) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_FALSE(xcvr_->IsConnected());
    EndCase();
  }
}

// Every refusal that the settings and the waveforms alone decide comes
// before the board is even connected: the fake sees no connection at all
// (it used to see ten or twelve attribute writes before a rate mismatch).
TEST_F(TransceiverTest, RefusalsTheInputDecidesComeBeforeConnecting) {
  struct Case {
    const char* fixture;
    int model;
    int rate;
    std::function<void(CQInstrIIOMultiXcvrSettings&)> settings;
    std::function<void(StatusXcvr&)> waves;
    const char* message;  // start of the message
  };
  const auto keep = [](CQInstrIIOMultiXcvrSettings&) {};
  const auto one = [](double rate, int n = 100) {
    return [rate, n](StatusXcvr& x) { x.SetXmtrData(Waveform(n, rate).get(), 0); };
  };
  const Case cases[] = {
      {"ad9361", kModelFmcomms3, 1, keep, one(20e6), "The sample rate of the transmit waveform does not match"},
      {"ad9081", kModelAd9081, 400, keep, one(245.76e6), "The sample rate of the transmit waveform does not match"},
      {"ad9371", kModelAd9371, 100, keep, one(122.88e6), "The sample rate of the transmit waveform does not match"},
      {"ad9172", kModelAd9172, 800, keep, one(250e6), "The sample rate of the transmit waveform does not match"},
      {"fmcdaq2", kModelFmcdaq2, 600, keep, one(1e6), "The sample rate of the transmit waveform does not match"},
      {"ad9361", kModelFmcomms3, 1, keep, one(2e6, kMaxTransmitSamples + 1), "The transmit waveform has 2097153"},
      {"ad9361", kModelFmcomms3, 1, keep,
       [](StatusXcvr& x) {
         auto w = Waveform(100, 2e6);
         w->GetDataPtr()[42] = CQComplex(NAN, 0.0f);
         x.SetXmtrData(w.get(), 0);
       },
       "The transmit waveform of transmitter 1 holds a sample that is not a finite number (sample 42)."},
      {"ad9361", kModelFmcomms3, 1, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(1).on = true; },
       [](StatusXcvr& x) {
         x.SetXmtrData(Waveform(100, 2e6).get(), 0);
         x.SetXmtrData(Waveform(101, 2e6).get(), 1);
       },
       "The number of samples in each transmit waveform is not the same."},
      {"ad9361", kModelFmcomms3, 1,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Xmtr(0).on = false;
         s.Xmtr(3).on = true;
       },
       [](StatusXcvr& x) { x.SetXmtrData(Waveform(100, 2e6).get(), 3); },
       "Transmitter 4 is on, but this board has 2 transmitters."},
      {"ad9361", kModelFmcomms3, 1, keep, [](StatusXcvr&) {}, "No data to transmit."},
      {"ad9361", kModelFmcomms3, 4, keep, one(10e6), "Error opening baseband rate file"},
      {"ad9361", kModelPluto, 10, keep, one(40e6), "The maximum sample rate for Pluto 2Rx 2Tx, is 30.72 Msps."},
      {"ad9361", kModelFmcomms3, 1, [](CQInstrIIOMultiXcvrSettings& s) { s.xmtrCenterFreq = 6.5e9; }, one(2e6),
       "The transmit centre frequency of 6.5 GHz is above the highest"},
      {"ad9081", kModelAd9081, 400, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).centerFreq = NAN; },
       one(250e6), "The transmit NCO frequency of transmitter 1 of nan Hz is not a finite number."},
      // Values outside a family's range are refused in every family alike,
      // never written as the nearest end of the range.
      {"ad9361", kModelFmcomms3, 1, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 80; }, one(2e6),
       "The attenuation of transmitter 1 of 80 dB is above the highest attenuation the board can use, 70 dB."},
      {"ad9361", kModelFmcomms3, 1,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Xmtr(1).on = true;
         s.Xmtr(1).attenuation = 71;
       },
       [](StatusXcvr& x) {
         x.SetXmtrData(Waveform(100, 2e6).get(), 0);
         x.SetXmtrData(Waveform(100, 2e6).get(), 1);
       },
       "The attenuation of transmitter 2 of 71 dB is above the highest attenuation the board can use, 70 dB."},
      {"ad9371", kModelAd9371, 100, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 42; },
       one(245.76e6),
       "The attenuation of transmitter 1 of 42 dB is above the highest attenuation the board can use, 41 dB."},
      {"adrv9009", kModelAdrv9009, 200, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 80; },
       one(245.76e6),
       "The attenuation of transmitter 1 of 80 dB is above the highest attenuation the board can use, 41 dB."},
      {"ad9371", kModelAd9371, 100, [](CQInstrIIOMultiXcvrSettings& s) { s.xmtrCenterFreq = 7e9; }, one(245.76e6),
       "The transmit centre frequency of 7 GHz is above the highest frequency the board can use, 6 GHz."},
      {"ad9371", kModelAd9371, 100, [](CQInstrIIOMultiXcvrSettings& s) { s.xmtrCenterFreq = 100e6; },
       one(245.76e6), "The transmit centre frequency of 100 MHz is below the lowest frequency the board can use, 300 MHz."},
      {"ad9371", kModelAd9371, 100, [](CQInstrIIOMultiXcvrSettings& s) { s.rcvrCenterFreq = 299999999.0; },
       one(245.76e6),
       "The receive centre frequency of 299.999999 MHz is below the lowest frequency the board can use, 300 MHz."},
      {"adrv9009", kModelAdrv9009, 200, [](CQInstrIIOMultiXcvrSettings& s) { s.rcvrCenterFreq = 7e9; },
       one(245.76e6), "The receive centre frequency of 7 GHz is above the highest frequency the board can use, 6 GHz."},
      {"ad9361", kModelFmcomms3, 1, [](CQInstrIIOMultiXcvrSettings& s) { s.xmtrCenterFreq = 100e6 - 40e6; }, one(2e6),
       "The transmit centre frequency of 60 MHz is below the lowest frequency the board can use, 70 MHz."},
      {"ad9371", kModelAd9371, 100,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Rcvr(0).on = true;
         s.Rcvr(0).gain = 50;
       },
       one(245.76e6), "The gain of receiver 1 of 50 dB is above the highest gain the board can use, 30 dB."},
      {"ad9361", kModelFmcomms3, 1,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Rcvr(1).on = true;
         s.Rcvr(1).gain = 71;
       },
       one(2e6), "The gain of receiver 2 of 71 dB is above the highest gain the board can use, 70 dB."},
      {"adrv9009", kModelAdrv9009, 200,
       [](CQInstrIIOMultiXcvrSettings& s) {
         s.Rcvr(0).on = true;
         s.Rcvr(0).gain = -1;
       },
       one(245.76e6), "The gain of receiver 1 of -1 dB is below the lowest gain the board can use, 0 dB."},
      {"ad9082", kModelAd9082, 401, [](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).centerFreq = 6.5e9; }, one(1.5e9),
       "The transmit NCO frequency of transmitter 1 of 6.5 GHz is above the highest frequency the board can use, "
       "6 GHz."},
      {"ad9361", 3, 1, keep, one(2e6), "Unsupported instrument model."},
      {"fmcdaq2", kModelFmcdaq2, 403, keep, one(1e6), "Invalid filter / sample rate configuration."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StartFamily(c.fixture, c.model, c.rate);
    ChangeSettings(c.settings);
    c.waves(*xcvr_);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message;
    EXPECT_TRUE(fake_->EventStrings().empty()) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_FALSE(xcvr_->IsConnected());
    EXPECT_EQ(std::find(xcvr_->texts.begin(), xcvr_->texts.end(), L"Connecting"), xcvr_->texts.end());
    EndCase();
  }
}

// Every attribute the events wrote, once, in the order first written, as
// the READ of it would be logged.
std::vector<std::string> ReadsOfWrites(const std::vector<lv_fake::FakeEvent>& events) {
  std::vector<std::string> reads;
  for (const auto& e : events) {
    if (e.kind != "WRITE") continue;
    const std::string read =
        "READ " + e.device + " " + e.attrKind + (e.channel.empty() ? "" : " " + e.channel) + " " + e.attr;
    if (std::find(reads.begin(), reads.end(), read) == reads.end()) reads.push_back(read);
  }
  return reads;
}

// A board that restarts between two transmits (power cycle, its daemon
// restarted; no Stop in between) is back at its power-on values while a new
// buffer still opens and plays. The second transmit finds that out (what
// was written read back on the old connection), connects afresh and writes
// every attribute of the first again before the samples go out. With the
// board left alone, the second transmit writes nothing: it reads back every
// value the first wrote before the pass and once more after the buffer.
TEST_F(TransceiverTest, ABoardRestartedBetweenTwoTransmitsIsConfiguredAgain) {
  const struct {
    Family f;
    std::string alive;  // a family that writes nothing reads this to see the connection alive
  } cases[] = {
      {kAd9361, ""},
      {kAd9371, ""},
      {kAdrv9009, ""},
      {kAd9081, ""},
      {kAd9082, ""},
      {kFmcdaq2, "READ axi-ad9144-hpc OUTPUT altvoltage0 frequency"},
      {kAd9172, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f.fixture);
    ASSERT_TRUE(StartFamilyAndTransmit(c.f));
    const auto first = fake_->EventStrings({"WRITE", "OPEN"});
    const std::vector<std::string> once = c.alive.empty() ? ReadsOfWrites(fake_->Events()) : std::vector{c.alive};
    std::vector<std::string> reads = once;
    reads.insert(reads.end(), once.begin(), once.end());
    ASSERT_EQ(fake_->Pushes(c.f.txDevice).size(), 1u);
    const auto wave = Waveform(64, c.f.txRate);  // the same waveform again

    // Left alone: the values are read back, nothing is written.
    fake_->ClearEvents();
    ASSERT_TRUE(TransmitOnFirst(*wave));
    EXPECT_EQ(fake_->EventStrings({"READ"}), reads);
    EXPECT_TRUE(fake_->EventStrings({"WRITE", "PRINT"}).empty()) << ::testing::PrintToString(fake_->EventStrings());

    // Restarted on the same port: a new connection and every write again.
    const int port = fake_->Port();
    fake_->Restart();
    ASSERT_EQ(fake_->Port(), port);
    fake_->ClearEvents();
    xcvr_->texts.clear();
    xcvr_->SetXmtrData(wave.get(), 0);
    const auto e = Catch([&] { xcvr_->Transmit(); });
    ASSERT_FALSE(e.thrown) << e.message;
    EXPECT_EQ(fake_->EventStrings({"PRINT"}).size(), 1u);
    EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN"}), first);
    const auto pushes = fake_->Pushes(c.f.txDevice);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[2], pushes[0]);
    EXPECT_NE(std::find(xcvr_->texts.begin(), xcvr_->texts.end(), L"Transmitting"), xcvr_->texts.end());
    EndCase();
  }
}

// A Start with changed settings on a restarted board writes everything too,
// not only what changed (the rest would stay at the board's power-on values).
TEST_F(TransceiverTest, ARestartedBoardGetsEverythingAlsoWhenTheSettingsChanged) {
  StartFamily(kAd9361);
  auto wave = Waveform(100, 2e6);
  ASSERT_TRUE(TransmitOnFirst(*wave));
  std::vector<std::string> expected = fake_->EventStrings({"WRITE", "OPEN"});
  std::replace(expected.begin(), expected.end(), std::string("WRITE ad9361-phy OUTPUT voltage0 hardwaregain -40.000000"),
               std::string("WRITE ad9361-phy OUTPUT voltage0 hardwaregain -25.000000"));
  fake_->Restart();
  fake_->ClearEvents();
  ChangeSettings([&](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 25; });
  xcvr_->SetXmtrData(wave.get(), 0);
  const auto e = Catch([&] { xcvr_->Transmit(); });
  ASSERT_FALSE(e.thrown) << e.message;
  EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN"}), expected);
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "altvoltage1", "frequency"), "2400000000");
}

// A board that kept its connection but lost what was written (it reset) is
// configured again as well, on a new connection.
TEST_F(TransceiverTest, ABoardThatNoLongerHoldsTheWrittenValueIsConfiguredAgain) {
  StartFamily(kAd9361);
  auto wave = Waveform(100, 2e6);
  ASSERT_TRUE(TransmitOnFirst(*wave));
  const auto first = fake_->EventStrings({"WRITE", "OPEN"});
  fake_->SetValue("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain", "0.000000 dB");
  fake_->ClearEvents();
  ASSERT_TRUE(TransmitOnFirst(*wave));
  EXPECT_EQ(fake_->EventStrings({"PRINT"}).size(), 1u);
  EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN"}), first);
  // A board that answers in its own way (a real one adds its unit, " dB")
  // is compared with its own answers: once configured, it is left as it is.
  fake_->SetReadSuffix(std::string(" dB") + '\0');
  ASSERT_TRUE(TransmitOnFirst(*wave));
  fake_->ClearEvents();
  ASSERT_TRUE(TransmitOnFirst(*wave));
  EXPECT_TRUE(fake_->EventStrings({"WRITE", "PRINT"}).empty()) << ::testing::PrintToString(fake_->EventStrings());
}

// A transmit while the board is gone says that the connection was lost and
// where, instead of "Error creating transmit buffer."; once the board is
// back, the next transmit configures it whole.
TEST_F(TransceiverTest, ATransmitWhileTheBoardIsGoneSaysTheConnectionWasLost) {
  StartFamily(kAd9361);
  auto wave = Waveform(100, 2e6);
  ASSERT_TRUE(TransmitOnFirst(*wave));
  const auto first = fake_->EventStrings({"WRITE", "OPEN"});
  fake_->Stop();
  xcvr_->SetXmtrData(wave.get(), 0);
  const auto e = Catch([&] { xcvr_->Transmit(); });
  ASSERT_TRUE(e.thrown);
  EXPECT_EQ(e.message, "The connection to the board at " + fake_->Address() +
                           " was lost, and connecting again failed (libiio: Connection refused (111)).\nMake sure "
                           "the board is switched on and connected, then start again.");
  EXPECT_FALSE(xcvr_->IsConnected());

  fake_->Restart();
  fake_->ClearEvents();
  xcvr_->SetXmtrData(wave.get(), 0);
  ASSERT_FALSE(Catch([&] { xcvr_->Transmit(); }).thrown);
  EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN"}), first);
}

// Four transmitters of 2^20 samples fill a 16 MiB buffer, which libiio
// allocates itself (16 bytes past a line boundary) and the scaling writes
// with streaming stores through the four-way interleave: every frame the
// board receives is each transmitter's own sample, scaled, in channel order.
TEST_F(TransceiverTest, FourTransmittersFillALargeBufferFrameByFrame) {
  StartFamily(kAd9081);
  ChangeSettings([](CQInstrIIOMultiXcvrSettings& all) {
    for (int t = 0; t < 4; ++t) all.Xmtr(t).on = true;
  });
  constexpr int n = 1 << 20;
  // Transmitter t: a ramp with its own peak and sign pattern, so that a
  // frame placed in another transmitter's slot or at another index shows.
  std::vector<std::unique_ptr<CQCArrayTD>> waves;
  for (int t = 0; t < 4; ++t) {
    std::vector<CQComplex> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const float x = static_cast<float>((k * (t + 3)) % 4093) / 4093.0f;
      v[static_cast<size_t>(k)] = CQComplex(t % 2 == 0 ? x : -x, 0.25f * static_cast<float>(t) - x / 2);
    }
    waves.push_back(std::make_unique<CQCArrayTD>());
    waves.back()->Set(v.data(), n, 250e6, 0.0);
    xcvr_->SetXmtrData(waves.back().get(), t);
  }
  // The expected frames, from the waveforms as the transceiver holds them
  // (normalised to a largest component of 1 before the scaling).
  std::vector<std::vector<CQComplex>> held(4);
  for (int t = 0; t < 4; ++t) {
    held[static_cast<size_t>(t)].assign(waves[static_cast<size_t>(t)]->GetDataPtr(),
                                        waves[static_cast<size_t>(t)]->GetDataPtr() + n);
  }
  ASSERT_TRUE(xcvr_->Transmit());
  EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), "OPEN axi-ad9081-tx-hpc 1048576 000000ff CYCLIC");
  const auto s = Pushed("axi-ad9081-tx-hpc");
  ASSERT_EQ(s.size(), static_cast<size_t>(n) * 8);
  const float g = 32767.0f * static_cast<float>(std::pow(10.0, -5.0 / 20));  // 5 dB backoff
  for (int t = 0; t < 4; ++t) {
    const std::vector<CQComplex>& w = held[static_cast<size_t>(t)];
    float peak = 0;
    for (const CQComplex& z : w) peak = std::max({peak, std::fabs(z.re), std::fabs(z.im)});
    for (int k = 0; k < n; ++k) {
      const CQComplex z = w[static_cast<size_t>(k)];
      const size_t at = 8 * static_cast<size_t>(k) + 2 * static_cast<size_t>(t);
      ASSERT_EQ(s[at], static_cast<int16_t>(std::trunc(g * (z.re / peak)))) << "transmitter " << t << " sample " << k;
      ASSERT_EQ(s[at + 1], static_cast<int16_t>(std::trunc(g * (z.im / peak)))) << "transmitter " << t << " sample " << k;
    }
  }
}

}  // namespace

// A Start given after the one whose transmission is under way (a restart)
// takes the board over: from the moment the transmission learns of it, it
// sends the board nothing more, neither a write nor a buffer nor a push,
// whatever it was doing (configuring the board, opening its buffer, reading
// back after its push, connecting afresh because that read-back found the
// board changed), and ends without an error. What it had pushed stays on the
// air until the later pass replaces it; that pass, with its own settings,
// configures the board and pushes as usual.
TEST_F(TransceiverTest, ATransmissionALaterStartReplacedSendsTheBoardNothingMore) {
  struct Moment {
    const char* what;
    // The board goes back to its power-on values as the samples arrive (the
    // read-back after the push finds it changed).
    bool resetAtPush;
    // The event at which the later Start is given, and the pushes before it.
    std::string kind;
    std::string attr;
    int pushesBefore;
    // What Transmit answers (the samples went out and stay), and the last
    // status text it shows.
    bool transmitted;
    const wchar_t* lastText;
  };
  const Moment moments[] = {
      {"as it writes the attenuation", false, "WRITE", "hardwaregain", 0, false, L" "},
      {"as it opens its buffer", false, "OPEN", "", 0, false, L" "},
      {"as it reads back after its push, the board changed", true, "READ", "", 1, true, L"Transmitting"},
      {"as it connects afresh after its read-back found the board changed", true, "PRINT", "", 1, false, L" "},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    StartFamily(kAd9361);
    const auto wave = Waveform(100, 2e6);
    // A first transmission, so that the one under test reads back, and the
    // values the board holds once configured.
    ASSERT_TRUE(TransmitOnFirst(*wave));
    if (m.resetAtPush) fake_->SetResetValuesOn("WRITEBUF", 1);
    ChangeSettings([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 30; });
    fake_->ClearEvents();
    xcvr_->texts.clear();
    std::atomic<bool> later{false};
    std::atomic<int> pushes{0};
    std::atomic<size_t> seen{0};    // events recorded
    std::atomic<size_t> givenAt{0}; // events recorded when the later Start was given
    fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
      const size_t n = seen.fetch_add(1) + 1;
      if (e.kind == "WRITEBUF") pushes.fetch_add(1);
      if (later.load() || e.kind != m.kind || (!m.attr.empty() && e.attr != m.attr) || pushes.load() != m.pushesBefore) {
        return;
      }
      givenAt.store(n);
      later.store(true);  // before the board answers this request
    });
    xcvr_->SetSuperseded([&] { return later.load(); });
    xcvr_->SetXmtrData(wave.get(), 0);
    const auto e = Catch([&] { EXPECT_EQ(xcvr_->Transmit(), m.transmitted); });
    fake_->SetWatcher({});
    EXPECT_FALSE(e.thrown) << e.message;
    ASSERT_TRUE(later.load()) << "the moment never came: " << ::testing::PrintToString(fake_->EventStrings());
    const std::vector<std::string> all = fake_->EventStrings();
    std::vector<std::string> after;
    for (size_t i = givenAt.load(); i < all.size(); ++i) {
      if (all[i].rfind("WRITE", 0) == 0 || all[i].rfind("OPEN", 0) == 0 || all[i].rfind("PRINT", 0) == 0) {
        after.push_back(all[i]);
      }
    }
    EXPECT_TRUE(after.empty()) << "sent after the later Start: " << ::testing::PrintToString(after);
    ASSERT_FALSE(xcvr_->texts.empty());
    EXPECT_EQ(xcvr_->texts.back(), m.lastText);

    // The later Start's pass: its own attenuation on the board, its samples
    // pushed.
    xcvr_->SetSuperseded({});
    ChangeSettings([](CQInstrIIOMultiXcvrSettings& s) { s.Xmtr(0).attenuation = 25; });
    const size_t pushed = fake_->PushCount(kAd9361.txDevice);
    const auto next = Catch([&] { EXPECT_TRUE(TransmitOnFirst(*wave)); });
    EXPECT_FALSE(next.thrown) << next.message;
    EXPECT_EQ(fake_->PushCount(kAd9361.txDevice), pushed + 1);
    EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "-25.000000");
    EXPECT_EQ(xcvr_->texts.back(), L"Transmitting");
    EndCase();
  }
}

// The board timeout once connected is 1 s: a board that takes 1.5 s to
// answer a write is a lost link. A test whose board may be starved of the
// processor takes a longer timeout, and the same board is then waited for;
// the timeout goes back to 1 s after it. libiio tells the board half of it.
TEST_F(TransceiverTest, TheBoardTimeoutIsOneSecondUnlessATestTakesALongerOne) {
  const struct Case {
    const char* what;
    int timeoutMs;  // 0: the program's own
    const char* timeoutEvent;
    bool transmits;
  } cases[] = {
      {"the program's own timeout", 0, "TIMEOUT 500", false},
      {"a test's 60 s timeout", 60000, "TIMEOUT 30000", true},
      {"back to the program's own", 0, "TIMEOUT 500", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(c.timeoutMs);
    StartFamily(kAd9361);
    // Only the board's answers are slow; the context's description, asked
    // for before the timeout is set, comes at once.
    fake_->SetStallAttribute("hardwaregain", 1500);
    const auto e = Catch([&] { TransmitOnFirst(*Waveform(64, 2e6)); });
    CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(0);
    EXPECT_EQ(e.thrown, !c.transmits) << e.message;
    if (!c.transmits) {
      EXPECT_NE(e.message.find("was lost"), std::string::npos) << e.message;
    }
    // (A lost link may be connected again: the first context's are these.)
    const auto timeouts = fake_->EventStrings({"TIMEOUT"});
    ASSERT_GE(timeouts.size(), 2u);
    EXPECT_EQ(timeouts[0], "TIMEOUT 2500");  // libiio's own while the context is made
    EXPECT_EQ(timeouts[1], c.timeoutEvent);
    xcvr_.reset();
    fake_.reset();
  }
}
