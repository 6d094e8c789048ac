/*
 * Builds the waveforms, settings and surroundings for driving a transceiver against the fake
 * board. TransmitSettings extends the record of LanSettings, and NewXcvr hands such a record to a
 * new transceiver. SetUp makes only the folder and its filter file; fake_ and xcvr_ stay empty
 * until the test fills them, and ChangeSettings needs xcvr_ filled.
 */
#include "tests/xcvr/multi_xcvr/board_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/text.h"

namespace lv_test {

bool StatusXcvr::Transmitting() const {
  return std::find(texts.begin(), texts.end(), L"Transmitting") != texts.end();
}

std::unique_ptr<CQCArrayTD> Waveform(int n, double rate, float peak) {
  std::vector<CQComplex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = peak * static_cast<float>(i + 1) / static_cast<float>(n);
    v[static_cast<size_t>(i)] = CQComplex(x, -x / 2);
  }
  auto a = std::make_unique<CQCArrayTD>();
  a->Set(v.data(), n, rate, 0.0);
  return a;
}

CQInstrIIOMultiXcvrSettings LanSettings(int model, int rate, const std::string& address) {
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = model;
  s.rateIndex = rate;
  s.connectionType = kConnectionLan;
  s.SetIPAddress(lv::Utf8ToWide(address).c_str());
  return s;
}

CQInstrIIOMultiXcvrSettings TransmitSettings(int model, int rate, const std::string& address, int attenuation,
                                             const std::vector<int>& on) {
  CQInstrIIOMultiXcvrSettings s = LanSettings(model, rate, address);
  s.xmtrCenterFreq = 2.4e9;
  s.rcvrCenterFreq = 1e9;
  for (int i : on) {
    s.Xmtr(i).on = true;
    s.Xmtr(i).attenuation = attenuation;
    s.Xmtr(i).centerFreq = 100e6;
  }
  return s;
}

std::unique_ptr<StatusXcvr> NewXcvr(const std::filesystem::path& dir, const CQInstrIIOMultiXcvrSettings& s) {
  auto x = std::make_unique<StatusXcvr>();
  x->SetBasebandDir(lv::Utf8ToWide(dir.string()).c_str());
  x->SetSettings(&s);
  return x;
}

void BoardTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps copies of the program running side by side out of each other's folders.
  dir_ = std::filesystem::temp_directory_path() /
         ("lv_" + std::string(info->test_suite_name()) + "_" + std::to_string(::getpid()) + "_" + info->name());
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
}

void BoardTest::TearDown() {
  EndCase();
  std::filesystem::remove_all(dir_);
}

void BoardTest::ChangeSettings(const std::function<void(CQInstrIIOMultiXcvrSettings&)>& change) {
  // Edits a copy, so the transceiver gets the changes together in one SetSettings call.
  CQInstrIIOMultiXcvrSettings s(*xcvr_->GetSettings());
  change(s);
  xcvr_->SetSettings(&s);
}

void BoardTest::EndCase() {
  // The transceiver goes while its board still exists. Resetting an empty pointer does nothing, so
  // TearDown may repeat this after a test's own EndCase.
  xcvr_.reset();
  fake_.reset();
}

}  // namespace lv_test
