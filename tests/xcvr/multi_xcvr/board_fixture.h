// What the transceiver's tests against the fake board share: a transceiver
// that keeps its status texts, the test waveform, the board families with
// the rate each is driven at, the settings of a LAN connection, and a
// fixture with a baseband folder of its own, a fake board and a transceiver.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/fake_iiod.h"
#include "xcvr/multi_xcvr.h"

namespace lv_test {

// A transceiver that keeps every status text it shows.
class StatusXcvr : public CQInstrIIOMultiXcvr {
 public:
  StatusXcvr() : CQInstrIIOMultiXcvr(4, 4) {}
  void ShowStatusText(const wchar_t* text) override { texts.emplace_back(text); }
  // Whether a pass showed "Transmitting" since the texts were last cleared.
  bool Transmitting() const;
  std::vector<std::wstring> texts;
};

// A waveform of n samples whose largest component is `peak`: a ramp of I with Q = -I/2.
std::unique_ptr<CQCArrayTD> Waveform(int n, double rate, float peak = 0.5f);

// A board family as the tests drive it: the fake board's fixture, the model
// and the rate index, the sample rate of that rate index, and the device the
// samples go to.
struct Family {
  const char* fixture;
  int model;
  int rate;
  double txRate;
  const char* txDevice;
};

inline constexpr Family kAd9361{"ad9361", kModelFmcomms3, 1, 2e6, "cf-ad9361-dds-core-lpc"};
inline constexpr Family kAd9371{"ad9371", kModelAd9371, 100, 245.76e6, "axi-ad9371-tx-hpc"};
inline constexpr Family kAdrv9009{"adrv9009", kModelAdrv9009, 200, 245.76e6, "axi-adrv9009-tx-hpc"};
inline constexpr Family kAd9081{"ad9081", kModelAd9081, 400, 250e6, "axi-ad9081-tx-hpc"};
inline constexpr Family kAd9082{"ad9082", kModelAd9082, 401, 1.5e9, "axi-ad9081-tx-hpc"};
inline constexpr Family kFmcdaq2{"fmcdaq2", kModelFmcdaq2, 500, 500e6, "axi-ad9144-hpc"};
inline constexpr Family kAd9172{"ad9172", kModelAd9172, 800, 368.64e6, "axi-ad9172-hpc"};

// Settings with every field marked as set: the model and the rate index, a
// LAN connection to the address; the rest as a new record holds it.
CQInstrIIOMultiXcvrSettings LanSettings(int model, int rate, const std::string& address);

// LanSettings with the transmit centre at 2.4 GHz, the receive centre at
// 1 GHz, and the transmitters of `on` on at `attenuation` dB with their NCO
// at 100 MHz.
CQInstrIIOMultiXcvrSettings TransmitSettings(int model, int rate, const std::string& address, int attenuation,
                                             const std::vector<int>& on = {0});

// A transceiver that reads its filter files from dir, with the settings.
std::unique_ptr<StatusXcvr> NewXcvr(const std::filesystem::path& dir, const CQInstrIIOMultiXcvrSettings& s);

// A test with a baseband folder of its own (holding the AD9361 filter file
// of 2 Msps), the fake board and the transceiver it makes; both go before
// the folder.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Changes the transceiver's settings as change says.
  void ChangeSettings(const std::function<void(CQInstrIIOMultiXcvrSettings&)>& change);
  // Ends a case of a table: the transceiver and the board go.
  void EndCase();

  std::filesystem::path dir_;
  std::unique_ptr<lv_fake::FakeIiod> fake_;
  std::unique_ptr<StatusXcvr> xcvr_;
};

}  // namespace lv_test
