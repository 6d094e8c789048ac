/*
 * Checks that the processing settings survive a trip through the settings file. A record is
 * written under a prefix into a save object, and it is read back through the store after Commit.
 * Missing keys leave their fields alone, while unreadable values raise an error that names the
 * key, the value and the file. The fixture gives each test its own directory and points the store
 * at a file inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "workers/settings_file.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "tests/support/errors.h"

namespace {

class SettingsIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run in parallel from sharing a directory,
    // which TearDown deletes with all its contents.
    dir_ = std::filesystem::temp_directory_path() /
           ("lv_srm_settings_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    store_.SetFileName(dir_ / "settings.txt");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  CQAppSettings store_;
};

// Switches on every step and fills in its value. Only the interpolation rate and the output sample
// rate depend on k (6 and 7 for k = 0 and 1), so those two reveal records mixed up between
// prefixes.
CQSampleRateMgrSettings Unusual(int k) {
  CQSampleRateMgrSettings s;
  s.doFreqShiftFirst = true;
  s.interpolationOn = true;
  s.interpolationRate = 6 + k;
  s.decimationOn = true;
  s.decimationRate = 5;
  s.arbResampleOn = true;
  s.outputSampleRate = 2.4576123e6 + k;
  s.freqShiftOn = true;
  s.freqShift = -12345.678;
  s.timeShiftOn = true;
  s.timeDelay = 1.25e-7;
  s.phaseAdjustOn = true;
  s.phaseDeg = 33.3f;
  s.filterOn = true;
  s.filterType = 24;
  s.gainAdjustOn = true;
  s.gainDb = -3.7f;
  s.noiseOn = true;
  s.noiseLevel = -133.5f;
  s.samplesLimitOn = true;
  s.maxSamples = 4321;
  return s;
}

}  // namespace

TEST_F(SettingsIo, SavedRecordComesBackUnderEachPrefix) {
  {
    // Both records go into one save and are committed together; the inner scope releases the save
    // before the file is read.
    const std::shared_ptr<CQSettingsSave> save = store_.BeginSave();
    Unusual(0).SaveSettings(save.get(), L"Xmtr:0:");
    Unusual(1).SaveSettings(save.get(), L"Xmtr:1:");
    save->Commit();
  }
  {
    std::ifstream f(dir_ / "settings.txt");
    std::string all((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(all.find("Xmtr:0:SampleRateMgr:Interpolation rate = 6"), std::string::npos);
    EXPECT_NE(all.find("Xmtr:1:SampleRateMgr:Max samples = 4321"), std::string::npos);
  }
  // Recalling in the opposite order to saving shows that a record is found by its prefix and not
  // by its position.
  for (int k : {1, 0}) {
    CQSampleRateMgrSettings r;
    r.RecallSettings(&store_, k == 0 ? L"Xmtr:0:" : L"Xmtr:1:");
    EXPECT_EQ(r, Unusual(k)) << k;
    // Section 0 means that the recall has left section mode, so later reads of the store are not
    // confined to this record.
    EXPECT_EQ(store_.GetUseSection(), 0);
  }
}

TEST_F(SettingsIo, MissingKeyKeepsItsFieldAndNullStoreDoesNothing) {
  CQSampleRateMgrSettings s = Unusual(0);
  {
    const std::shared_ptr<CQSettingsSave> save = store_.BeginSave();
    s.SaveSettings(save.get(), L"Xmtr:0:");
    save->Commit();
  }
  // Drop one key from the file.
  std::ifstream in(dir_ / "settings.txt");
  std::string line, kept;
  // Only the gain value is dropped; the "Gain adjust on" line does not contain this text and
  // stays.
  while (std::getline(in, line))
    if (line.find("Gain (dB)") == std::string::npos) kept += line + "\n";
  in.close();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // recall reads it.
  std::ofstream(dir_ / "settings.txt") << kept;
  CQSampleRateMgrSettings r;
  // 1.5 differs from the saved -3.7, so finding it afterwards proves that the field was not
  // written.
  r.gainDb = 1.5f;
  r.RecallSettings(&store_, L"Xmtr:0:");
  CQSampleRateMgrSettings want = Unusual(0);
  want.gainDb = 1.5f;
  EXPECT_EQ(r, want);
  CQSampleRateMgrSettings untouched;
  untouched.RecallSettings(nullptr, L"Xmtr:0:");
  untouched.SaveSettings(nullptr, L"Xmtr:0:");
  EXPECT_EQ(untouched, CQSampleRateMgrSettings());
  untouched.CopyFrom(nullptr);
  EXPECT_EQ(untouched, CQSampleRateMgrSettings());
  untouched.CopyFrom(&want);
  EXPECT_EQ(untouched, want);
}

// Every processing key: a value that is present but does not read as the
// key's type fails naming the key, the value and the file; the store leaves
// section mode.
TEST_F(SettingsIo, UnreadableValueOfAnyKeyIsRefusedNamingIt) {
  // One bad value for each of the 21 fields. Switches and counts refuse even numeric text such as
  // "1.0" or "1e3", and values with a unit or a decimal comma are refused too.
  const char* keys[][2] = {
      {"Do freq shift first", "on"},       {"Interpolation on", "1.0"},
      {"Interpolation rate", "8x"},        {"Decimation on", "true"},
      {"Decimation rate", "1e3"},          {"Arb resample on", "-"},
      {"Arb resample output rate", "2 MHz"}, {"Freq shift on", "1 1"},
      {"Freq shift value", "1e6Hz"},       {"Time shift on", ""},
      {"Time delay", "1,5e-9"},            {"Phase adjust on", "nan"},
      {"Phase (Deg)", "90deg"},            {"Filter on", "0.5"},
      {"Filter type", "ten"},              {"Gain adjust on", "inf"},
      {"Gain (dB)", "-3 dB"},              {"Noise on", "+"},
      {"Noise level", "loud"},             {"Samples limit on", "1e0"},
      {"Max samples", "2097152.5"},
  };
  for (const auto& k : keys) {
    const std::string key = std::string("Xmtr:2:SampleRateMgr:") + k[0];
    // Truncating leaves a single key in the file. The other keys are merely missing, which is
    // allowed, so the error can come only from this one.
    std::ofstream(dir_ / "settings.txt", std::ios::binary | std::ios::trunc)
        << "Settings File v1\r\n" << key << " = " << k[1] << "\r\n";
    CQSampleRateMgrSettings r = Unusual(0);
    const lv_test::CaughtError e = lv_test::Catch([&] { r.RecallSettings(&store_, L"Xmtr:2:"); });
    ASSERT_TRUE(e.thrown) << key;
    EXPECT_NE(e.message.find("\"" + key + "\""), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(std::string("\"") + k[1] + "\""), std::string::npos) << e.message;
    EXPECT_NE(e.message.find((dir_ / "settings.txt").string()), std::string::npos) << e.message;
    // The refused value must not reach the record, which still equals the one it started from.
    EXPECT_EQ(r, Unusual(0)) << key;
    EXPECT_EQ(store_.GetUseSection(), 0);
  }
}
