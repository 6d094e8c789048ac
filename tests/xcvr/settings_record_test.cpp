/*
 * Checks the transceiver settings record, first in memory and then through a settings file. The
 * in-memory tests change single fields and watch how the comparisons and the two copy methods
 * respond. The file tests write through the fixture's Save, or as raw text where a value must be
 * malformed, and recall into a fresh record. The group flags such as modelSet link both halves:
 * CopyChanged reads them in its source to choose what to take, and RecallSettings raises them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/errors.h"
#include "xcvr/instr_settings.h"

namespace {

using Settings = CQInstrIIOMultiXcvrSettings;

TEST(XcvrSettings, ConstructionAndCounts) {
  Settings s(4, 4);
  EXPECT_EQ(s.NumXmtrs(), 4);
  EXPECT_EQ(s.connectionType, kConnectionLan);
  EXPECT_EQ(s.Rcvr(3).gainMode, 1);
  EXPECT_FALSE(s.AnyXmtrOn());
  // One transmitter is enough, and it need not be the first.
  s.Xmtr(2).on = true;
  EXPECT_TRUE(s.AnyXmtrOn());
  // Negative counts become zero, so the record is empty but still usable.
  Settings none(-3, -1);
  EXPECT_EQ(none.NumXmtrs(), 0);
  EXPECT_EQ(none.NumRcvrs(), 0);
  EXPECT_FALSE(none.AnyXmtrOn());
  // An empty address is kept as no address, which the getter reports as null.
  s.SetIPAddress(L"");
  EXPECT_EQ(s.GetIPAddress(), nullptr);
  s.SetIPAddress(L"192.168.2.1");
  // The address and transmitter 2 are both set by now, so Reset has something to undo in each.
  s.Reset();
  EXPECT_EQ(s.GetIPAddress(), nullptr);
  EXPECT_FALSE(s.AnyXmtrOn());
}

TEST(XcvrSettings, SameConnectionTable) {
  // Each row gives type, address and URI for both sides. For type 1 the addresses decide: two
  // missing ones match, while a missing one differs from a set one. In the last row the types
  // differ, which outweighs the equal addresses.
  struct Case {
    int typeA;
    const wchar_t* ipA;
    const wchar_t* uriA;
    int typeB;
    const wchar_t* ipB;
    const wchar_t* uriB;
    bool same;
  } cases[] = {
      {1, L"192.168.2.1", nullptr, 1, L"192.168.2.1", nullptr, true},
      {1, L"192.168.2.1", nullptr, 1, L"192.168.2.2", nullptr, false},
      {1, nullptr, nullptr, 1, nullptr, nullptr, true},
      {1, L"192.168.2.1", nullptr, 1, nullptr, nullptr, false},
      {4, nullptr, L"usb:1.2.5", 4, nullptr, L"usb:3.4.5", true},  // USB ignores the URI
      {1, L"x", nullptr, 4, L"x", nullptr, false},
  };
  for (const auto& c : cases) {
    // New records for each row, so no address or URI carries over from the row before.
    Settings a(4, 4), b(4, 4);
    a.connectionType = c.typeA;
    a.SetIPAddress(c.ipA);
    a.SetURI(c.uriA);
    b.connectionType = c.typeB;
    b.SetIPAddress(c.ipB);
    b.SetURI(c.uriB);
    EXPECT_EQ(a.SameConnection(&b), c.same);
  }
  Settings a(4, 4);
  EXPECT_FALSE(a.SameConnection(nullptr));
}

// The second argument is the number of transmitters to compare, with 0 for all that the record
// has. The steps change one thing at a time, so each result can be put down to one field.
TEST(XcvrSettings, TransmitterComparison) {
  Settings a(4, 4), b(4, 4);
  EXPECT_TRUE(a.SameXmtrSettings(&b, 0));
  a.Xmtr(0).attenuation = 10;  // both off: other fields do not matter
  EXPECT_TRUE(a.SameXmtrSettings(&b, 0));
  // With both sides on, the attenuation counts: 10 in a against the untouched value in b.
  a.Xmtr(0).on = b.Xmtr(0).on = true;
  EXPECT_FALSE(a.SameXmtrSettings(&b, 0));
  b.Xmtr(0).attenuation = 10;
  EXPECT_TRUE(a.SameXmtrSettings(&b, 0));
  a.Xmtr(0).phase = 0.005f;  // within 0.01
  // A difference of exactly 1 Hz still counts as the same. The shared xmtrCenterFreq gets the same
  // tolerance: 0.9 passes here and 1.5 fails below.
  a.Xmtr(0).centerFreq = 1.0;  // within 1 Hz
  a.xmtrCenterFreq = 0.9;
  EXPECT_TRUE(a.SameXmtrSettings(&b, 0));
  a.Xmtr(0).phase = 0.02f;
  EXPECT_FALSE(a.SameXmtrSettings(&b, 0));
  // The phase goes back first, so that only the frequency can cause the next difference.
  a.Xmtr(0).phase = 0.0f;
  a.xmtrCenterFreq = 1.5;
  EXPECT_FALSE(a.SameXmtrSettings(&b, 0));
  a.xmtrCenterFreq = 0;
  EXPECT_FALSE(a.SameXmtrSettings(&b, 5));  // more than this object has
  EXPECT_FALSE(a.SameXmtrSettings(nullptr, 0));
  Settings big(6, 4), big2(6, 4);
  // Here 0 asks for all six records and fails, while a count of 4 on the same pair passes.
  EXPECT_FALSE(big.SameXmtrSettings(&big2, 0));  // more than four records always differ
  EXPECT_TRUE(big.SameXmtrSettings(&big2, 4));
  Settings small(2, 4);
  // This time the other record is too short: a has the three asked for, small has only two.
  EXPECT_FALSE(a.SameXmtrSettings(&small, 3));
}

TEST(XcvrSettings, ReceiverComparison) {
  Settings a(4, 4), b(4, 4);
  EXPECT_TRUE(a.SameRcvrSettings(&b, 0));
  // The sample count belongs to the whole record and is compared even while no receiver is on.
  a.rcvrNumSamples = 10;
  EXPECT_FALSE(a.SameRcvrSettings(&b, 0));
  a.rcvrNumSamples = 0;
  a.Rcvr(1).on = b.Rcvr(1).on = true;
  // Both receivers are still in gain mode 1, the manual mode that construction sets, so the gain
  // counts.
  a.Rcvr(1).gain = 20;
  EXPECT_FALSE(a.SameRcvrSettings(&b, 0));  // manual gains differ
  a.Rcvr(1).gainMode = b.Rcvr(1).gainMode = 2;
  EXPECT_TRUE(a.SameRcvrSettings(&b, 0));  // automatic: the gain is not compared
  // One side in manual mode is enough to make the records differ.
  a.Rcvr(1).gainMode = 1;
  EXPECT_FALSE(a.SameRcvrSettings(&b, 0));
}

TEST(XcvrSettings, CopyFromAndCopyChanged) {
  Settings src(4, 4);
  // Only the model and transmitter groups are flagged. The receiver, rate and connection fields
  // below are filled but not flagged, which is what tells CopyFrom and CopyChanged apart.
  src.modelSet = src.xmtrsSet = true;
  src.model = kModelAd9371;
  src.xmtrCenterFreq = 2.4e9;
  src.Xmtr(1) = {true, 20, 45.0f, 1e6};
  src.Rcvr(0).gainMode = 2;
  src.Rcvr(0).gain = 7;
  src.rcvrCenterFreq = 1e9;
  src.rateIndex = 100;
  src.connectionType = kConnectionUsbAuto;
  src.SetURI(L"usb:1.2.5");

  Settings full(4, 4);
  full.CopyFrom(&src);
  EXPECT_EQ(full.model, kModelAd9371);
  EXPECT_TRUE(full.modelSet);
  EXPECT_EQ(full.Xmtr(1).attenuation, 20);
  EXPECT_EQ(full.Rcvr(0).gain, 7);
  EXPECT_EQ(full.Rcvr(0).gainMode, 1);  // gain mode is not copied
  EXPECT_STREQ(full.GetURI(), L"usb:1.2.5");
  Settings otherCounts(2, 4);
  // The transmitter counts differ, 2 against 4, so CopyFrom leaves the target as it was: the model
  // stays 0.
  otherCounts.CopyFrom(&src);
  EXPECT_EQ(otherCounts.model, 0);

  // CopyChanged takes only the flagged groups and keeps its own flags.
  Settings merged(4, 4);
  merged.CopyChanged(&src);
  EXPECT_EQ(merged.model, kModelAd9371);
  EXPECT_EQ(merged.Xmtr(1).attenuation, 20);
  EXPECT_EQ(merged.rcvrCenterFreq, 0.0);  // receivers not flagged
  EXPECT_EQ(merged.rateIndex, 0);
  EXPECT_EQ(merged.connectionType, kConnectionLan);
  EXPECT_FALSE(merged.modelSet);

  // A flagged group whose count differs: nothing at all is copied.
  Settings wrong(2, 4);
  // The model and connection do not depend on any count, yet they stay behind too. The counts must
  // therefore be checked before the first group is copied.
  wrong.modelSet = wrong.xmtrsSet = wrong.connectionSet = true;
  wrong.model = kModelAd9081;
  wrong.connectionType = kConnectionUsbAuto;
  Settings target(4, 4);
  target.CopyChanged(&wrong);
  EXPECT_EQ(target.model, 0);
  EXPECT_EQ(target.connectionType, kConnectionLan);

  // The connection group replaces and clears the strings.
  Settings conn(4, 4);
  conn.connectionSet = true;
  conn.SetIPAddress(nullptr);
  Settings hasIp(4, 4);
  hasIp.SetIPAddress(L"10.0.0.2");
  hasIp.CopyChanged(&conn);
  EXPECT_EQ(hasIp.GetIPAddress(), nullptr);
}

TEST(XcvrSettings, CopyConstructionIsIndependent) {
  Settings a(4, 4);
  a.SetIPAddress(L"192.168.2.1");
  a.Xmtr(0).on = true;
  // The source changes only after the copy is made, so a shared string or transmitter array would
  // show up as the new values.
  Settings copy(a);
  a.SetIPAddress(L"10.1.1.1");
  a.Xmtr(0).on = false;
  EXPECT_STREQ(copy.GetIPAddress(), L"192.168.2.1");
  EXPECT_TRUE(copy.Xmtr(0).on);
}

}  // namespace

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "workers/settings_file.h"

namespace {

// Gives each test its own settings file in the temporary directory, with the process id in the
// name so that test processes running side by side do not collide. store_ saves and recalls
// through that path, and path_ lets a test delete the file or write it as raw text.
class XcvrSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("lv_xcvr_settings_" + std::to_string(::getpid()) + ".config");
    // The name must be set before the first Save, which creates a file with no settings in it.
    store_.SetFileName(path_);
    Save([](CQSettingsSave&) {});
  }
  // Writes the file through one save: the header and what write puts.
  template <typename F>
  void Save(F&& write) {
    // The values go in between BeginSave and Commit, and Commit completes the save.
    const std::shared_ptr<CQSettingsSave> save = store_.BeginSave();
    write(*save);
    save->Commit();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
  CQAppSettings store_;
};

TEST_F(XcvrSettingsFile, KeysRoundTripWithoutUriOrGainMode) {
  CQInstrIIOMultiXcvrSettings a(4, 4);
  a.model = kModelAd9081;
  // The frequencies need more digits than the usual six of a printed double: 123456789.125 has
  // twelve. A shortened form would fail the exact comparisons after the recall.
  a.xmtrCenterFreq = 2.412345678e9;
  a.Xmtr(3) = {true, 17, -12.5f, 123456789.125};
  a.rcvrNumSamples = 4096;
  a.rcvrCalFactor = 1.5f;
  a.rcvrCenterFreq = 1e9;
  a.Rcvr(1) = {true, 33, 7.0f, 5e6, 2};
  a.rateIndex = 400;
  a.connectionType = kConnectionLan;
  a.SetIPAddress(L"192.168.2.1");
  a.SetURI(L"usb:1.2.5");
  Save([&](CQSettingsSave& s) { a.SaveSettings(&s); });

  CQInstrIIOMultiXcvrSettings b(4, 4);
  // Both values differ from those in a, so a URI or gain mode that did get into the file would
  // show after the recall.
  b.SetURI(L"usb:9.9.9");
  b.Rcvr(1).gainMode = 1;
  b.RecallSettings(&store_);
  EXPECT_TRUE(b.modelSet && b.xmtrsSet && b.rcvrsSet && b.rateSet && b.connectionSet);
  EXPECT_EQ(b.model, kModelAd9081);
  EXPECT_EQ(b.xmtrCenterFreq, 2.412345678e9);  // exact
  EXPECT_TRUE(b.Xmtr(3).on);
  EXPECT_EQ(b.Xmtr(3).attenuation, 17);
  EXPECT_EQ(b.Xmtr(3).phase, -12.5f);
  EXPECT_EQ(b.Xmtr(3).centerFreq, 123456789.125);
  EXPECT_EQ(b.rcvrNumSamples, 4096);
  EXPECT_EQ(b.Rcvr(1).gain, 33);
  EXPECT_EQ(b.Rcvr(1).gainMode, 1);     // not saved
  EXPECT_STREQ(b.GetURI(), L"usb:9.9.9");  // not saved
  EXPECT_STREQ(b.GetIPAddress(), L"192.168.2.1");
  EXPECT_EQ(b.rateIndex, 400);
}

TEST_F(XcvrSettingsFile, RateIndexClampAndMissingKeys) {
  // 801 is the highest index kept. Anything above it, or below zero, is recalled as 0 without an
  // error.
  for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{801, 801}, {802, 0}, {5000, 0}, {-1, 0}}) {
    Save([&](CQSettingsSave& s) { s.SetValue(L"Instr:MultiXcvr:Xcvr rate", stored); });
    CQInstrIIOMultiXcvrSettings s(4, 4);
    // Starts at 6, so that a result of 0 proves the recall replaced the value and did not just
    // leave it alone.
    s.rateIndex = 6;
    s.RecallSettings(&store_);
    EXPECT_EQ(s.rateIndex, expected) << stored;
  }
  // A file without any transceiver line changes nothing and still sets all flags.
  Save([](CQSettingsSave& save) { save.SetValue(L"Other:Key", 3); });
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.model = kModelAd9371;
  s.SetIPAddress(L"10.0.0.1");
  s.RecallSettings(&store_);
  EXPECT_EQ(s.model, kModelAd9371);
  EXPECT_STREQ(s.GetIPAddress(), L"10.0.0.1");
  EXPECT_TRUE(s.modelSet && s.connectionSet);
}

}  // namespace

namespace {

// A value that is present but is not, as a whole, a number of the key's type
// is refused with the key, the value and the file named; above all an
// unreadable attenuation never leaves 0 dB (full power) behind silently.
TEST_F(XcvrSettingsFile, UnreadableValuesAreRefusedWithKeyValueAndFile) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Whole-number keys refuse exponents, decimal points, hex and values beyond int such as
  // 99999999999. Floating-point keys refuse units after the number and a decimal comma.
  const Case cases[] = {
      {"Instr:MultiXcvr:0:Xmtr atten dB", "1e10"},
      {"Instr:MultiXcvr:1:Xmtr atten dB", "nan"},
      {"Instr:MultiXcvr:3:Xmtr atten dB", "20 dB"},
      {"Instr:MultiXcvr:0:Xmtr atten dB", "-"},
      {"Instr:MultiXcvr:0:Xmtr atten dB", "99999999999"},
      {"Instr:MultiXcvr:Model", "9x"},
      {"Instr:MultiXcvr:2:Xmtr on", "yes"},
      {"Instr:MultiXcvr:Xcvr rate", "4.0"},
      {"Instr:MultiXcvr:Connection type", ""},
      {"Instr:MultiXcvr:Xmtr center freq", "2.4 GHz"},
      {"Instr:MultiXcvr:1:Xmtr center freq", "2.4e9Hz"},
      {"Instr:MultiXcvr:0:Xmtr phase deg", "ten"},
      {"Instr:MultiXcvr:Rcvr cal factor dB", "1,5"},
      {"Instr:MultiXcvr:0:Rcvr gain dB", "0x10"},
      {"Instr:MultiXcvr:Rcvr num samples", "1024 samples"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    // Binary mode keeps the line ends exactly as written. The unnamed stream closes at the end of
    // this statement, so the file is complete before RecallSettings reads it.
    std::ofstream(path_, std::ios::binary) << "Settings File v1\r\n" << c.key << " = " << c.value << "\r\n";
    CQInstrIIOMultiXcvrSettings s(4, 4);
    // All four start at 30, so a refused value that still wrote anything, 0 included, is caught by
    // the loop below.
    for (int i = 0; i < 4; ++i) s.Xmtr(i).attenuation = 30;
    const lv_test::CaughtError e = lv_test::Catch([&] { s.RecallSettings(&store_); });
    // Stops the test here, since the checks on message and call stack mean nothing without an
    // error.
    ASSERT_TRUE(e.thrown) << c.key << " = " << c.value;
    EXPECT_NE(e.message.find(std::string("\"") + c.key + "\""), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(std::string("\"") + c.value + "\""), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(path_.string()), std::string::npos) << e.message;
    // Searches for the name instead of comparing the whole stack, so other frames may stand around
    // it.
    EXPECT_NE(e.callStack.find("CQInstrIIOMultiXcvrSettings::RecallSettings"), std::string::npos) << e.callStack;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Xmtr(i).attenuation, 30) << c.key << " = " << c.value;
  }
  // Readable forms still read: blanks around the number, a sign, the
  // exponent forms of doubles and the non-finite words the writers use.
  std::filesystem::remove(path_);
  std::ofstream(path_, std::ios::binary) << "Settings File v1\r\n"
                                         << "Instr:MultiXcvr:0:Xmtr atten dB = 25 \r\n"
                                         << "Instr:MultiXcvr:1:Xmtr atten dB = +7\r\n"
                                         << "Instr:MultiXcvr:Xmtr center freq = 2.400000e+09\r\n"
                                         << "Instr:MultiXcvr:0:Xmtr phase deg = nan\r\n";
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.RecallSettings(&store_);
  EXPECT_EQ(s.Xmtr(0).attenuation, 25);
  EXPECT_EQ(s.Xmtr(1).attenuation, 7);
  EXPECT_EQ(s.xmtrCenterFreq, 2.4e9);
  // NaN is not equal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(s.Xmtr(0).phase));
}

}  // namespace
