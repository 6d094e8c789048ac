/*
 * Tests the readers and writers of the .iqbin, .iqtxt, .wv, .wvh/.wvd and .siqh/.siqd formats, and
 * the file name helpers they use. A Python script serves as the second opinion: it writes fixtures
 * for our readers and checks what our writers save. Reading goes through SetFileName, GetFileInfo
 * and then the read call, whose samples appear in GetOutput; a read without a successful
 * GetFileInfo is refused. Other tests build small files by hand to pin down header rules, windows
 * beyond the file's ends, exact error messages and what is left on disk after a failed write.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/array_math.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/iqtxt.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/wv.h"
#include "platform/text.h"
#include "tests/iqfiles/formats/window_reads.h"
#include "tests/support/errors.h"

namespace {

using lv_test::Catch;
namespace fs = std::filesystem;

// The script is passed only a mode and a folder, so it holds its own copy of these values.
// Changing one here means changing the script as well.
constexpr int kN = 50;
constexpr double kRate = 2e6;
constexpr double kCentre = -1.5e6;

// Gives a test its own empty folder, and the helpers to name files in it, run the script and look
// at raw bytes.
class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("lv_iqfiles_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder under the same name. Starting empty matters to the test
    // that counts the files left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // W gives the wide path the readers and writers take; P gives the same path in UTF-8, as it
  // appears in error messages.
  std::wstring W(const std::string& name) const { return lv::Utf8ToWide((dir_ / name).string()); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  // Returns what std::system returns, which is 0 only when the script ran and exited with 0. The
  // single quotes keep a folder path with spaces together as one argument.
  int Python(const char* mode) const {
    return std::system(("/usr/bin/python3 " LV_INDEPENDENT_CHECK " " + std::string(mode) + " '" + dir_.string() + "'").c_str());
  }
  // Reads in binary mode so that CR LF and sample bytes come back unchanged. A file that cannot be
  // opened gives an empty string.
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The waveform of the independent fixtures: sample k = (0.01 k, -0.02 k).
  static std::unique_ptr<CQCArrayTD> Reference() {
    // The last sample, k = 49, is (0.49, -0.98). It is the largest, so the tests look at it to
    // catch errors of scale, sign and length together.
    std::vector<CQComplex> v(kN);
    for (int k = 0; k < kN; ++k) {
      v[static_cast<size_t>(k)] = CQComplex(static_cast<float>(0.01 * k), static_cast<float>(-0.02 * k));
    }
    auto a = std::make_unique<CQCArrayTD>();
    a->Set(v.data(), kN, kRate, 0.0);
    a->SetCenterFreq(kCentre);
    return a;
  }
  fs::path dir_;
};

TEST_F(FormatsTest, ReadsFixturesWrittenIndependently) {
  // An assertion rather than an expectation: without the fixtures none of the checks below would
  // mean anything.
  ASSERT_EQ(Python("write"), 0);
  const auto ref = Reference();
  for (const char* name : {"v1.iqbin", "v2.iqbin"}) {
    SCOPED_TRACE(name);
    CLumvardBinFile f;
    f.SetFileName(W(name).c_str());
    CQFileInfo info;
    // The .iqbin and .iqtxt readers take the UTF-8 file name as an argument here, while the other
    // readers use only the name set before.
    f.GetFileInfo(f.GetFileNameUtf8(), &info);
    EXPECT_EQ(info.numPoints, kN);
    EXPECT_EQ(info.sampleRate, kRate);
    EXPECT_EQ(info.centerFreq, kCentre);
    EXPECT_EQ(info.bandwidth, kRate);
    EXPECT_TRUE(info.floatData);
    f.ReadFromFile();
    ASSERT_EQ(f.GetOutput()->GetNumPoints(), kN);
    // Exact equality is right here: the samples are stored as floats, so nothing is rounded on the
    // way.
    EXPECT_EQ(f.GetOutput()->GetDataPtr()[49], ref->GetDataPtr()[49]);
    // The time origin comes from the file; the reference array itself has 0.
    EXPECT_EQ(f.GetOutput()->GetTimeOrigin(), 0.25);
  }
  {
    CLumvardBinFile f;
    f.SetFileName(W("v2.iqbin").c_str());
    CQFileInfo info;
    f.GetFileInfo(f.GetFileNameUtf8(), &info);
    // Only the version 2 file is checked for modulation info, which is available once GetFileInfo
    // has run.
    ASSERT_NE(f.GetModInfo(), nullptr);
    EXPECT_EQ(f.GetModInfo()->Kind(), 9);
    int32_t field;
    // Copied out byte by byte because the field lies inside a raw byte block, which need not be
    // aligned for an int32_t.
    std::memcpy(&field, f.GetModInfo()->Bytes() + 56, 4);
    EXPECT_EQ(field, 7);  // a kind-9 field is carried
  }
  {
    CQRSWvdhFile f;
    // Named by its data half; the values below can only come from the .wvh header, so either name
    // leads to the pair.
    f.SetFileName(W("pair.wvd").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, kN);
    EXPECT_EQ(info.scale, 1.0f / 32767.0f);  // REFLEVEL 10 dBm stands for full scale 1
    EXPECT_EQ(info.centerFreq, kCentre);
    EXPECT_EQ(info.firstSampleTime.year, 2021);
    EXPECT_EQ(info.firstSampleTime.second, 7.0);
    f.ReadData();
    // The samples went through 16-bit integers. One step is 1/32767, about 3.1e-5, so the
    // tolerance allows roughly three steps.
    EXPECT_NEAR(f.GetOutput()->GetDataPtr()[49].im, ref->GetDataPtr()[49].im, 1e-4f);
    // The header's date must reach the output array too, not just the file info.
    EXPECT_EQ(f.GetOutput()->StartDateTime().day, 4);
  }
  {
    CQSIQFile f;
    f.SetFileName(W("rec.siqh").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.scale, 0.5f);
    EXPECT_EQ(info.bandwidth, 1.6e6);
    EXPECT_EQ(info.timeReference.year, 2019);
    // The seconds carry a fraction, which has no exact binary form, hence the tolerance.
    EXPECT_NEAR(info.timeReference.second, 56.789, 1e-9);
    f.ReadData();
    EXPECT_EQ(f.GetOutput()->GetDataPtr()[1], CQComplex(1.0f, -2.0f));  // (2, -4) x 0.5
    f.ReadData();  // a second whole read returns the same samples
    EXPECT_EQ(f.GetOutput()->GetDataPtr()[49], CQComplex(49.0f, -98.0f));
  }
  {
    CQReadRSWvFile f;
    f.SetFileName(W("gen.wv").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, kN);
    EXPECT_EQ(info.centerFreq, kCentre);  // the sign is kept
    EXPECT_EQ(info.firstSampleTime.year, 2020);
    f.ReadData();
    // In a .wv file the largest component stands at full scale, so the last sample's imaginary
    // part reads as -1 and not as -0.98.
    EXPECT_NEAR(f.GetOutput()->GetDataPtr()[49].im, -1.0f, 1e-6f);
  }
}

TEST_F(FormatsTest, WritesWhatTheIndependentReaderAccepts) {
  const auto ref = Reference();
  CLumvardBinFile bin;
  bin.SetFileName(W("out.iqbin").c_str());
  bin.WriteToFile(ref.get());
  CQRSWvdhFile pair;
  // The scale is derived from the largest magnitude of the data and has to be set before
  // WriteHeader, since the header's REFLEVEL expresses it.
  pair.SetScale(CQRSWvdhFile::MakeScaleFromPeak(CQArrayMath::FindMaxMag(ref->GetDataPtr(), kN)));
  pair.SetSampleRate(kRate);
  pair.SetBandwidth(kRate);
  pair.SetCenterFreq(kCentre);
  pair.SetFileName(W("out.wvh").c_str());
  pair.WriteHeader();
  pair.WriteData(ref.get());
  // Completes the save of the pair; the .wv writer below has no such call.
  pair.FinishDataFile();
  CQWriteRSWvFile wv;
  wv.clock = kRate;
  wv.centerFreq = kCentre;
  wv.SetFileName(W("out.wv").c_str());
  wv.WriteHeader();
  // WriteData scales the samples to full scale for the file. The same array is written as .iqtxt
  // next, so a change made in place would spoil that file as well.
  const CQComplex before = ref->GetDataPtr()[49];
  wv.WriteData(ref.get());
  EXPECT_EQ(ref->GetDataPtr()[49], before);  // the caller's array is not normalised
  CLumvardTxtFile txt;
  txt.SetFileName(W("out.iqtxt").c_str());
  txt.WriteToFile(ref.get());
  // Runs after the four writers because the script is given the folder, not the single files.
  EXPECT_EQ(Python("read"), 0);

  // And they read back through our own readers, signs and all.
  CQReadRSWvFile back;
  back.SetFileName(W("out.wv").c_str());
  CQFileInfo info;
  back.GetFileInfo(&info);
  EXPECT_EQ(info.centerFreq, kCentre);
  EXPECT_EQ(info.numPoints, kN);
  back.ReadData();
  // The largest component, 0.98, was written as full scale, so -0.98 comes back as -1.
  EXPECT_NEAR(back.GetOutput()->GetDataPtr()[49].im, -1.0f, 1e-6f);
  CLumvardTxtFile txtBack;
  txtBack.SetFileName(W("out.iqtxt").c_str());
  CQFileInfo tinfo;
  txtBack.GetFileInfo(txtBack.GetFileNameUtf8(), &tinfo);
  EXPECT_EQ(tinfo.numPoints, kN);
  EXPECT_EQ(tinfo.centerFreq, kCentre);
}

// Writes a version-1 .iqbin of P samples whose sample k is (k, -k).
void WriteV1(const std::string& path, int P, double rate, double t0, int version = 1, int claimed = -999) {
  // The layout is 32 bytes of header (two 32-bit integers, then three doubles) followed by 8 bytes
  // a sample. The numbers are written in the host's byte order.
  std::ofstream f(path, std::ios::binary);
  // The default -999 means "claim the true count P". It is not -1 because a claim of -1 is one of
  // the error cases.
  const int32_t hdr[2] = {version, claimed == -999 ? P : claimed};
  f.write(reinterpret_cast<const char*>(hdr), 8);
  const double d[3] = {rate, t0, 0.0};
  f.write(reinterpret_cast<const char*>(d), 24);
  for (int k = 0; k < P; ++k) {
    const float s[2] = {static_cast<float>(k), static_cast<float>(-k)};
    f.write(reinterpret_cast<const char*>(s), 8);
  }
}

TEST_F(FormatsTest, IqbinWindowsAndErrors) {
  WriteV1(P("ten.iqbin"), 10, 1e3, 1.0);
  // Guards the helper itself: 32 header bytes plus 10 samples of 8 bytes.
  EXPECT_EQ(fs::file_size(dir_ / "ten.iqbin"), 32u + 80u);
  CLumvardBinFile f;
  f.SetFileName(W("ten.iqbin").c_str());
  CQFileInfo info;
  f.GetFileInfo(f.GetFileNameUtf8(), &info);
  // Window (8, 5) covers 8 to 12 of a file that ends at sample 9, giving 8, 9 and three zeros.
  // Windows (12, 5) and (-7, 5) miss the file altogether and still return five zeros.
  lv_test_formats::ExpectWindows(
      f, {{-3, 5, {0, 0, 0, 0, 1}}, {8, 5, {8, 9, 0, 0, 0}}, {12, 5, {0, 0, 0, 0, 0}}, {-7, 5, {0, 0, 0, 0, 0}}}, 1e3,
      1.0, -1.0f, [](CLumvardBinFile& r) -> const CQCArrayTD& {
        r.ReadFromFile();
        return *r.GetOutput();
      });
  // The leading zeros of (-3, 5) are zeros, not sample 0 of the file.
  f.start = -3;
  // Only start is set again; the partial read and its count of 5 carry over. Index 3 is then
  // sample 0 of the file and index 4 is sample 1.
  f.ReadFromFile();
  EXPECT_EQ(f.GetOutput()->GetDataPtr()[3], CQComplex(0, 0));
  EXPECT_EQ(f.GetOutput()->GetDataPtr()[4], CQComplex(1, -1));

  // Each case breaks one header field of a file that really holds 10 samples. A claim of 11 needs
  // 120 bytes where there are 112. A claim of 2000000000 needs 16 billion bytes, a product that
  // does not fit in 32 bits, and must be refused in the same way.
  struct Bad {
    int version, claimed;
    double rate;
    const char* message;
  } bad[] = {
      {3, 10, 1e3, "Invalid file version for an IQ binary file."},
      {1, -1, 1e3, "Invalid number of data points for an IQ binary file."},
      {1, 10, 0.0, "Invalid sample rate for an IQ binary file."},
      {1, 11, 1e3, "The file is shorter than its header states."},
      {1, 2000000000, 1e3, "The file is shorter than its header states."},
  };
  for (const auto& b : bad) {
    WriteV1(P("bad.iqbin"), 10, b.rate, 0.0, b.version, b.claimed);
    CLumvardBinFile g;
    g.SetFileName(W("bad.iqbin").c_str());
    const auto e = Catch([&] { g.GetFileInfo(g.GetFileNameUtf8(), &info); });
    EXPECT_EQ(e.message, b.message);
    EXPECT_EQ(e.callStack, "CLumvardBinFile::GetFileInfo\n");
    // A failed GetFileInfo must not leave the reader ready to read: ReadFromFile behaves as if no
    // header had been read.
    EXPECT_EQ(Catch([&] { g.ReadFromFile(); }).message,
              "Programming error: ReadFileParams() must be called prior to ReadFromFile().");
  }
  WriteV1(P("empty.iqbin"), 0, 1e3, 0.0);
  CLumvardBinFile e0;
  e0.SetFileName(W("empty.iqbin").c_str());
  // A count of zero is a valid header, so this call succeeds; only the read of the samples is
  // refused.
  e0.GetFileInfo(e0.GetFileNameUtf8(), &info);
  const auto err = Catch([&] { e0.ReadFromFile(); });
  EXPECT_EQ(err.message, "The file \"" + P("empty.iqbin") + "\" holds no samples.");
}

TEST_F(FormatsTest, FailedWritesLeaveNoPartialFileAndKeepTheOriginal) {
  const auto ref = Reference();
  CLumvardBinFile f;
  f.SetFileName(W("keep.iqbin").c_str());
  f.WriteToFile(ref.get());
  // The bytes of a good save, to be compared after the failed one to the same name.
  const std::string original = Slurp(dir_ / "keep.iqbin");
  // The pointer passed is not null, but an array without samples is refused with the same message.
  CQCArrayTD empty;
  empty.SetSampleRate(1.0);
  EXPECT_EQ(Catch([&] { f.WriteToFile(&empty); }).message, "Null pointer to the input data.");

  // A write that runs out of room (a file-size limit) fails with code 4.
  std::vector<CQComplex> big(100000, CQComplex(1, 1));
  CQCArrayTD bigArray;
  bigArray.Set(big.data(), 100000, 1e6, 0.0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that the writer can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again. The samples need 800,000
  // bytes against a limit of 65,536, so the write fails partway.
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto e = Catch([&] { f.WriteToFile(&bigArray); });
  // Put back before any check runs, because the limit holds for every file the process writes,
  // including test output and later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(e.code, 4);
  EXPECT_EQ(Slurp(dir_ / "keep.iqbin"), original);
  // Whatever the failed save had written so far must be gone, leaving keep.iqbin alone in the
  // folder.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file may stay behind";
  // A folder that does not exist: nothing is created.
  CLumvardBinFile g;
  g.SetFileName(W("no/such/folder/x.iqbin").c_str());
  // The message names the file and the system's reason, as every save's does.
  EXPECT_EQ(Catch([&] { g.WriteToFile(ref.get()); }).message,
            "Error creating the output IQ binary file. The file \"" + (dir_ / "no/such/folder/x.iqbin").string() +
                "\" cannot be written: No such file or directory.");
}

TEST_F(FormatsTest, WvhHeaderScalesAndDates) {
  {
    CQRSWvdhFile w;
    w.SetScale(1.0f / 32767.0f);
    w.SetSampleRate(1e6);
    w.SetCenterFreq(2.4e9);
    w.SetFileName(W("h.wvh").c_str());
    w.WriteHeader();
    CQCArrayTD one;
    const CQComplex sample{0.5f, -0.5f};
    one.Set(&sample, 1, 1e6, 0.0);
    w.WriteData(&one);
    w.FinishDataFile();  // the header is saved with its pair, never alone
  }
  const std::string head = Slurp(dir_ / "h.wvh");
  // A scale of 1/32767 means that full scale is 1, which the header writes as a level of 10.00.
  EXPECT_NE(head.find("{CLOCK:1000000.000000}{REFLEVEL:10.00}{FREQUENCY:2400000000.000000}"), std::string::npos);
  // Replaces the data just saved. A sample takes 4 bytes, so the last 2 of the 10 are ignored.
  std::ofstream(dir_ / "h.wvd", std::ios::binary) << std::string(10, '\0');  // 10 bytes: 2 samples
  CQRSWvdhFile r;
  r.SetFileName(W("h.wvh").c_str());
  CQFileInfo info;
  r.GetFileInfo(&info);
  EXPECT_EQ(info.scale, 1.0f / 32767.0f);
  EXPECT_EQ(info.numPoints, 2);

  // For a peak of 1 the scale is the square root of 2 over 32767. The peak is then stored as about
  // 23170 of 32767, which leaves some 3 dB of headroom.
  const float s = CQRSWvdhFile::MakeScaleFromPeak(1.0f);
  EXPECT_NEAR(1.0f / s, 23169.8f, 0.1f);

  CQDateTime d;
  // Month, day and hour may have a single digit, and the seconds may have a fraction.
  ASSERT_TRUE(CQRSWvdhFile::ParseDate("{DATE:2021-3-4;5:06:07.5}", &d));
  EXPECT_EQ(d.day, 4);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.year, 2021);
  EXPECT_EQ(d.hour, 5);
  EXPECT_EQ(d.minute, 6);
  EXPECT_EQ(d.second, 7.5);
  CQDateTime untouched;
  // The date and the time must be separated by a semicolon; a space is refused.
  EXPECT_FALSE(CQRSWvdhFile::ParseDate("{DATE:2021-3-4 5:06:07}", &untouched));
  // A year of 70 digits must be refused as well, and neither failed call may write to the result.
  EXPECT_FALSE(CQRSWvdhFile::ParseDate(("DATE:" + std::string(70, '1') + "-3-4;5:06:07").c_str(), &untouched));
  EXPECT_EQ(untouched.year, 0);

  std::ofstream(dir_ / "notype.wvh") << "{CLOCK:1000}";
  // The data half exists, though empty, so the error has to come from the header's contents and
  // not from a missing file.
  std::ofstream(dir_ / "notype.wvd") << "";
  CQRSWvdhFile t;
  t.SetFileName(W("notype.wvh").c_str());
  const auto e = Catch([&] { t.GetFileInfo(&info); });
  EXPECT_EQ(e.message, "The data type descriptor \"{TYPE:RAW16LE}\" was not found in the R&S wvh header file.");
  // GetFileInfo appears twice in the stack for this error, and the comparison expects both
  // entries.
  EXPECT_EQ(e.callStack, "CQRSWvdhFile::GetFileInfo\nCQRSWvdhFile::GetFileInfo\n");
  std::ofstream(dir_ / "noclock.wvh") << "{TYPE:RAW16LE}";
  std::ofstream(dir_ / "noclock.wvd") << "";
  // The same reader is used again after its failure, this time named by the data half, and must
  // report the new header's own problem.
  t.SetFileName(W("noclock.wvd").c_str());
  EXPECT_EQ(Catch([&] { t.GetFileInfo(&info); }).message,
            "The parameter \"CLOCK\" was not found in the R&S wvh header file.");

  // Full scale and clipping: never wrapped.
  CQRSWvdhFile out;
  // With this scale 1.5 maps to exactly 32767. The value 9 would map to 196602, which cut down to
  // 16 bits would turn into -6; it has to stop at 32767. The negative side stops at -32767, not at
  // -32768.
  out.SetScale(1.5f / 32767.0f);
  out.SetSampleRate(1e6);
  out.SetFileName(W("clip.wvd").c_str());
  CQCArrayTD a;
  const CQComplex v[2] = {{1.5f, -1.5f}, {9.0f, -9.0f}};
  a.Set(v, 2, 1e6, 0.0);
  out.WriteHeader();
  out.WriteData(&a);
  out.FinishDataFile();
  const std::string bytes = Slurp(dir_ / "clip.wvd");
  ASSERT_EQ(bytes.size(), 8u);
  int16_t iq[4];
  std::memcpy(iq, bytes.data(), 8);
  EXPECT_EQ(iq[0], 32767);
  EXPECT_EQ(iq[1], -32767);
  EXPECT_EQ(iq[2], 32767);
  EXPECT_EQ(iq[3], -32767);
}

TEST_F(FormatsTest, SiqKeyScanAndMessages) {
  // Two zero samples, so that the data half is in place and the header alone decides the outcome.
  std::ofstream(dir_ / "a.siqd", std::ios::binary) << std::string(8, '\0');
  // Each header lacks one required line or, in the second case, names an unknown number format.
  // The others are kept valid so that just one message can apply.
  struct Case {
    const char* header;
    const char* message;
  } cases[] = {
      {"NumberFormat:IQ-Int16\nSampleRate:1e6\nDataScale:1\n",
       "The file designation \"RSASIQHT\" was not found in the SIQ file."},
      {"RSASIQHT:1\nNumberFormat:IQ-Int32\nSampleRate:1e6\nDataScale:1\n",
       "The number format was not found, or was not a known format, in the SIQ file."},
      {"RSASIQHT:1\nNumberFormat:IQ-Int16\nDataScale:1\n", "The parameter \"SampleRate\" was not found in the SIQ file."},
      {"RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:1e6\n", "The parameter \"DataScale\" was not found in the SIQ file."},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / "a.siqh") << c.header;
    CQSIQFile f;
    f.SetFileName(W("a.siqd").c_str());
    CQFileInfo info;
    EXPECT_EQ(Catch([&] { f.GetFileInfo(&info); }).message, c.message);
  }
  // The smallest header that is accepted. The centre frequency and the bandwidth are optional and
  // read as 0 when absent.
  std::ofstream(dir_ / "a.siqh") << "RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:1e6\nDataScale:1\n";
  CQSIQFile f;
  f.SetFileName(W("a.siqh").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.centerFreq, 0.0);
  EXPECT_EQ(info.bandwidth, 0.0);
  EXPECT_EQ(info.numPoints, 2);
}

TEST_F(FormatsTest, IqtxtHeaderRules) {
  const auto ref = Reference();
  CQCArrayTD two;
  const CQComplex v[2] = {{0.5f, -0.25f}, {1, 0}};
  two.Set(v, 2, 1e6, 0.0);
  CLumvardTxtFile w;
  w.SetFileName(W("two.iqtxt").c_str());
  w.WriteToFile(&two);
  // Compares the whole file byte for byte: CR LF line ends, a padded sample count, the rate and
  // centre with three decimals, and samples with six decimals in exponent form.
  EXPECT_EQ(Slurp(dir_ / "two.iqtxt"),
            "IQTxt v1\r\nNumSamples            2\r\nSampleRate 1000000.000\r\nCenterFreq 0.000\r\n"
            "5.000000e-01 -2.500000e-01\r\n1.000000e+00 0.000000e+00\r\n");
  // The header is strict: a colon after NumSamples is an error, the keys must come in the fixed
  // order, and the first line must match. In the third case both the count and the rate are 0, and
  // only the rate is complained about.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"IQTxt v1\nNumSamples: 100\nSampleRate 1\nCenterFreq 0\n", "Error reading from IQTxt file. (Error parsing NumSamples.)"},
      {"IQTxt v1\nSampleRate 1\nNumSamples 100\nCenterFreq 0\n", "Error reading from IQTxt file. (Error reading NumSamples.)"},
      {"IQTxt v1\nNumSamples 0\nSampleRate 0\nCenterFreq 0\n", "Invalid sample rate for an IQTxt file."},
      {"IQTxt v2\n", "File is not a correctly formatted IQTxt file. (First line should be \"IQTxt v1\".)"},
      {"IQTxt v1\nNumSamples 3\n", "Error reading from IQTxt file. (Error reading header.)"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / "h.iqtxt") << c.text;
    CLumvardTxtFile r;
    r.SetFileName(W("h.iqtxt").c_str());
    CQFileInfo info;
    const auto e = Catch([&] { r.GetFileInfo(r.GetFileNameUtf8(), &info); });
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.callStack, "CLumvardTxtFile::ReadFileParams\nCLumvardTxtFile::GetFileInfo\n");
  }
  // A file with no samples is still a valid header. This one also has CR LF line ends, an exponent
  // in the rate and a negative centre frequency.
  std::ofstream(dir_ / "h.iqtxt") << "IQTxt v1\r\nNumSamples 0\r\nSampleRate 5e6\r\nCenterFreq -7\r\n";
  CLumvardTxtFile r;
  r.SetFileName(W("h.iqtxt").c_str());
  CQFileInfo info;
  r.GetFileInfo(r.GetFileNameUtf8(), &info);
  EXPECT_EQ(info.sampleRate, 5e6);
  EXPECT_EQ(info.centerFreq, -7.0);
  CLumvardTxtFile none;
  none.SetFileName(W("x.iqtxt").c_str());
  CQCArrayTD empty;
  EXPECT_EQ(Catch([&] { none.WriteToFile(&empty); }).message, "Null pointer to the input data.");
  // The array is refused before the output file is created.
  EXPECT_FALSE(fs::exists(dir_ / "x.iqtxt"));
}

TEST_F(FormatsTest, WvFileRules) {
  // The extensions .wv and .wv.txt count in either case. The names .wvd and .wvh belong to the
  // pair format, and a folder called x.wv does not make a.txt a match.
  for (const auto& [name, yes] : std::vector<std::pair<const wchar_t*, bool>>{
           {L"a.wv", true}, {L"A.WV.TXT", true}, {L"a.wvd", false}, {L"a.wvh", false}, {L"/x.wv/a.txt", false}}) {
    EXPECT_EQ(CQWriteRSWvFile::IsWvFileName(name), yes) << lv::WideToUtf8(name);
  }
  // Three samples; a window from -5 of 10: 5 zeros, the samples, 2 zeros.
  CQCArrayTD three;
  // The largest component is already 1, so scaling to full scale leaves these values as they are
  // and they can be compared exactly.
  const CQComplex v[3] = {{1, 0}, {0, 1}, {-1, 0}};
  three.Set(v, 3, 1e3, 0.0);
  CQWriteRSWvFile w;
  w.clock = 1e3;
  w.SetFileName(W("three.wv").c_str());
  w.WriteHeader();
  w.WriteData(&three);
  CQReadRSWvFile r;
  r.SetFileName(W("three.wv").c_str());
  CQFileInfo info;
  r.GetFileInfo(&info);
  // Output index 5 is sample 0 of the file, indices 5 to 7 hold the samples, and 8 and 9 are
  // zeros. The time origin moves with the window: -5 samples at 1000 a second is -5e-3.
  r.partialRead = true;
  r.start = -5;
  r.count = 10;
  r.ReadData();
  ASSERT_EQ(r.GetOutput()->GetNumPoints(), 10);
  EXPECT_EQ(r.GetOutput()->GetDataPtr()[4], CQComplex(0, 0));
  EXPECT_EQ(r.GetOutput()->GetDataPtr()[5], CQComplex(1, 0));
  EXPECT_EQ(r.GetOutput()->GetDataPtr()[9], CQComplex(0, 0));
  EXPECT_NEAR(r.GetOutput()->GetTimeOrigin(), -5e-3, 1e-12);

  // All zeros are written as zeros.
  CQCArrayTD zeros(4);
  // The peak is 0 here, so scaling to full scale must not divide by it.
  zeros.SetSampleRate(1e3);
  CQWriteRSWvFile z;
  z.clock = 1e3;
  z.SetFileName(W("zeros.wv").c_str());
  z.WriteHeader();
  z.WriteData(&zeros);
  CQReadRSWvFile zr;
  zr.SetFileName(W("zeros.wv").c_str());
  zr.GetFileInfo(&info);
  zr.ReadData();
  EXPECT_EQ(zr.GetOutput()->GetDataPtr()[2], CQComplex(0, 0));

  // A header without a waveform tag has no data, whatever the previous file
  // had: its description is refused as a bad file, and no read follows it.
  std::ofstream(dir_ / "nowave.wv") << "{TYPE: SMU-WV,0}{CLOCK:1000}{SAMPLES:3}";
  // The same reader as above is used on purpose: it still holds the data offset of three.wv, which
  // must not survive into this file.
  r.SetFileName(W("nowave.wv").c_str());
  EXPECT_EQ(Catch([&] { r.GetFileInfo(&info); }).message,
            "The parameter \"WAVEFORM\" was not found in the R&S wv file.");
  EXPECT_EQ(r.GetDataOffset(), 0);
  // Asks for a whole read, so that the refusal cannot be blamed on the window left from before.
  r.partialRead = false;
  EXPECT_EQ(Catch([&] { r.ReadData(); }).message,
            "Programming error: ReadHeader() must be called before calling ReadData() for R&S wv files.");
  // A file of no bytes fails as a read error, not as a missing tag.
  std::ofstream(dir_ / "empty.wv") << "";
  r.SetFileName(W("empty.wv").c_str());
  EXPECT_EQ(Catch([&] { r.GetFileInfo(&info); }).message, "Error reading from R&S wv file.");
}

// A .wv header is read up to its waveform tag wherever that lies: long
// comments and many segment tags push it (and other tags) past the first
// kilobyte. The samples hold bytes such as '#', '{' and zero.
TEST_F(FormatsTest, WvHeaderIsReadUpToItsWaveformTagWhereverItLies) {
  const int16_t ints[8] = {1000, -2000, 0, 0, 0x2323, 0x7B7D, 32767, -32767};
  const std::string data(reinterpret_cast<const char*>(ints), sizeof ints);
  std::string segments;
  // An entry takes at least 57 bytes, so the 300 of them push whatever follows more than 17,000
  // bytes further on.
  for (int k = 0; k < 300; ++k) {
    segments += "{MWV_SEGMENT_START:" + std::to_string(4 * k) + "}{MWV_SEGMENT_COMMENT " + std::to_string(k) +
                ": segment " + std::to_string(k) + "}\r\n";
  }
  // The filler goes either before the clock tag, which moves the clock, frequency and count tags
  // along with the waveform tag, or after the count, which moves the waveform tag alone. With 4060
  // 'c's the type tag and the comment end at byte 4086, so the clock tag runs across byte 4096.
  struct Case {
    const char* what;
    std::string beforeClock;  // between the type tag and the clock tag
    std::string afterClock;   // between the sample count and the waveform tag
  };
  const Case cases[] = {
      {"short header", "", ""},
      {"waveform tag across the first kilobyte", "{COMMENT:" + std::string(960, 'c') + "}", ""},
      {"long comment", "{COMMENT:" + std::string(3000, 'c') + "}", ""},
      {"comment across a larger block", "{COMMENT:" + std::string(4060, 'c') + "}", std::string(40, ' ')},
      {"very long comment", "{COMMENT:" + std::string(200000, 'x') + "}", ""},
      {"many segment tags after the count", "", segments},
      {"many segment tags before the clock", segments, ""},
  };
  // One file per case; an assertion ends its case only.
  auto check = [&](const Case& c) {
    // The 17 in the waveform tag counts the '#' and the 16 data bytes. The head ends with the '#',
    // so its length is the offset of the first sample.
    const std::string head = "{TYPE: SMU-WV,0}" + c.beforeClock + "{CLOCK:1000}{FREQUENCY:-2.5e6}{SAMPLES:4}" +
                             c.afterClock + "{WAVEFORM-17:#";
    // The closing brace comes after the samples and must not be taken as data.
    std::ofstream(dir_ / "long.wv", std::ios::binary) << head << data << "}";
    CQReadRSWvFile r;
    r.SetFileName(W("long.wv").c_str());
    CQFileInfo info;
    // A failure is caught and asserted on, which leaves this function only, and the remaining
    // cases still run.
    auto e = Catch([&] { r.GetFileInfo(&info); });
    ASSERT_FALSE(e.thrown) << e.message;
    EXPECT_EQ(info.numPoints, 4);
    EXPECT_EQ(info.sampleRate, 1000.0);
    EXPECT_EQ(info.centerFreq, -2.5e6);
    EXPECT_EQ(r.GetDataOffset(), static_cast<int32_t>(head.size()));
    e = Catch([&] { r.ReadData(); });
    ASSERT_FALSE(e.thrown) << e.message;
    ASSERT_EQ(r.GetOutput()->GetNumPoints(), 4);
    for (int k = 0; k < 4; ++k) {
      // The factor is 1/32767 as a float. Exact equality works because the expected value is
      // formed by the same multiplication.
      EXPECT_EQ(r.GetOutput()->GetDataPtr()[k],
                CQComplex(static_cast<float>(ints[2 * k]) * 3.0518509e-05f,
                          static_cast<float>(ints[2 * k + 1]) * 3.0518509e-05f))
          << k;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check(c);
  }
}

// The tags of a .wvh header count in any order and on any line: a reference
// level written after the frequency still sets the scale.
TEST_F(FormatsTest, WvhHeaderTagsInAnyOrderAndOnAnyLine) {
  struct Case {
    const char* what;
    const char* header;
  };
  const Case cases[] = {
      {"one line", "{TYPE:RAW16LE}{COMPONENTS:IQ}{DATE:2021-3-4;05:06:07}{CLOCK:1000000}{REFLEVEL:-10.00}"
                   "{FREQUENCY:2400000000}"},
      {"a tag a line, level after the frequency",
       "{TYPE:RAW16LE}\n{COMPONENTS:IQ}\n{DATE:2021-3-4;05:06:07}\n{CLOCK:1000000}\n{FREQUENCY:2400000000}\n"
       "{REFLEVEL:-10.00}\n"},
      {"a tag a CR LF line, level last", "{FREQUENCY:2400000000}\r\n{CLOCK:1000000}\r\n{DATE:2021-3-4;05:06:07}\r\n"
                                         "{COMPONENTS:IQ}\r\n{TYPE:RAW16LE}\r\n{REFLEVEL:-10.00}\r\n"},
      {"level first", "{REFLEVEL:-10.00}\n{TYPE:RAW16LE}{COMPONENTS:IQ}\n{CLOCK:1000000}{FREQUENCY:2400000000}\n"
                      "{DATE:2021-3-4;05:06:07}\n"},
  };
  // Two samples, shared by the cases; only the header is written anew.
  std::ofstream(dir_ / "lines.wvd", std::ios::binary) << std::string(8, '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "lines.wvh", std::ios::binary) << c.header;
    CQRSWvdhFile r;
    r.SetFileName(W("lines.wvh").c_str());
    CQFileInfo info;
    const auto e = Catch([&] { r.GetFileInfo(&info); });
    ASSERT_FALSE(e.thrown) << e.message;
    // The expected value comes from the class's own conversion, so this checks that the level was
    // found, not how it is converted.
    EXPECT_EQ(info.scale, CQRSWvdhFile::ScaleFromLevel(-10.0f));
    EXPECT_EQ(info.sampleRate, 1e6);
    EXPECT_EQ(info.centerFreq, 2.4e9);
    EXPECT_EQ(info.numPoints, 2);
    EXPECT_EQ(info.firstSampleTime.year, 2021);
  }
}

TEST(FileNames, NameAndPathHelpers) {
  wchar_t out[CQFileUtils::kPathCapacity];
  // GetName drops the folder and the last extension only, so Rec1.a.b gives Rec1.a. The dot in
  // /dir.old must not be taken for the start of an extension.
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"/data/Rec1.iqbin", L"Rec1"}, {L"Rec1.iqbin", L"Rec1"}, {L"/x/Rec1.a.b", L"Rec1.a"}, {L"/dir.old/Rec1", L"Rec1"}};
  for (const auto& [path, name] : names) {
    CQFileUtils::GetName(path, out);
    EXPECT_STREQ(out, name);
  }
  // Keeps the folder and drops the extension; a path without an extension comes back as it is.
  CQFileUtils::GetPathWithName(L"/data/Rec1.iqbin", out);
  EXPECT_STREQ(out, L"/data/Rec1");
  CQFileUtils::GetPathWithName(L"/data/Rec1", out);
  EXPECT_STREQ(out, L"/data/Rec1");
  CQFileUtils::GetPathWithName(L"/dir.old/Rec1", out);
  EXPECT_STREQ(out, L"/dir.old/Rec1");
  // The limit applies to the bare name: 259 characters and the closing null make 260, and one more
  // is refused. The extension .x does not count, since it is cut off.
  const std::wstring ok259 = L"/d/" + std::wstring(259, L'a') + L".x";
  EXPECT_TRUE(CQFileUtils::GetName(ok259.c_str(), out));
  const std::wstring too260 = L"/d/" + std::wstring(260, L'a') + L".x";
  const auto e = Catch([&] { CQFileUtils::GetName(too260.c_str(), out); });
  EXPECT_EQ(e.message, "Name string not long enough for path.");
  EXPECT_EQ(e.callStack, "CQFileUtils::GetName\n");
  EXPECT_EQ(Catch([&] { CQFileUtils::GetName(L"", out); }).message, "Invalid length for file name string.");
  EXPECT_EQ(Catch([&] { CQFileUtils::GetName(nullptr, out); }).message, "Null pointer to file name string.");
  EXPECT_TRUE(CLumvardBinFile::IsIQBinFileName(L"/x/a.IQBIN"));
  EXPECT_FALSE(CLumvardBinFile::IsIQBinFileName(L"/a.iqbin/b.txt"));  // the folder does not decide
  EXPECT_TRUE(CQRSWvdhFile::IsWvdhFileName(L"a.WVD"));
  EXPECT_TRUE(CQSIQFile::IsSIQFileName(L"a.siqh"));
}

}  // namespace

namespace {

// Every sample k of a whole read of WriteV1's file is (k, -k); returns the first mismatch or -1.
int FirstWrongSample(const CQCArrayTD& out) {
  // Exact comparison holds for these files because a float represents whole numbers exactly up to
  // 2^24, far above the largest index used.
  for (int k = 0; k < out.GetNumPoints(); ++k) {
    if (out.GetDataPtr()[k] != CQComplex(static_cast<float>(k), static_cast<float>(-k))) {
      return k;
    }
  }
  return -1;
}

}  // namespace

// Whole reads of files spanning many 2 MiB pages: the block is filled exactly,
// in both versions (their data start at different offsets), again when the
// same reader reads a file of the same size into its kept block, and a file
// cut short after its header was read fails with the read error and leaves
// the output empty.
TEST_F(FormatsTest, IqbinWholeReadsOfLargeFiles) {
  constexpr int kLarge = 1500007;  // 12 MB of samples, not a whole number of pages
  // The order matters because one reader goes through all cases. The second has the same size with
  // its data at another offset, the third goes back to the first layout, and the last is smaller,
  // so the output must shrink with it.
  struct Case {
    int version;
    int points;
  } cases[] = {{1, kLarge}, {2, kLarge}, {1, kLarge}, {1, 300001}};
  CLumvardBinFile f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.points << " points");
    WriteV1(P("large.iqbin"), c.points, 1e6, 0.0);
    if (c.version == 2) {
      // The same samples behind the 1024-byte header extra of version 2.
      const std::string v1 = Slurp(dir_ / "large.iqbin");
      // Keeps the 32 header bytes, inserts 1024 zero bytes and appends the samples, which now
      // start at byte 1056. The version number in the first four bytes is then set to 2.
      std::string v2 = v1.substr(0, 32) + std::string(1024, '\0') + v1.substr(32);
      const int32_t two = 2;
      std::memcpy(v2.data(), &two, 4);
      std::ofstream(P("large.iqbin"), std::ios::binary) << v2;
    }
    f.SetFileName(W("large.iqbin").c_str());
    CQFileInfo info;
    f.GetFileInfo(f.GetFileNameUtf8(), &info);
    ASSERT_EQ(info.numPoints, c.points);
    // States the whole read outright instead of relying on the reader's current setting.
    f.partialRead = false;
    f.ReadFromFile();
    const CQCArrayTD* out = f.GetOutput();
    ASSERT_EQ(out->GetNumPoints(), c.points);
    EXPECT_EQ(FirstWrongSample(*out), -1);
    EXPECT_EQ(out->GetSampleRate(), 1e6);
  }

  WriteV1(P("cut.iqbin"), kLarge, 1e6, 0.0);
  CLumvardBinFile g;
  g.SetFileName(W("cut.iqbin").c_str());
  CQFileInfo info;
  g.GetFileInfo(g.GetFileNameUtf8(), &info);
  // Cut by one sample after GetFileInfo has accepted the size. Cut any earlier, the file would be
  // refused as shorter than its header states, and the read error would never be reached.
  fs::resize_file(dir_ / "cut.iqbin", 32 + 8 * (kLarge - 1));
  const auto e = Catch([&] { g.ReadFromFile(); });
  EXPECT_EQ(e.message, "Error reading the data from an IQ binary file.");
  // The output object remains but holds no points, so a caller cannot take a partly filled block
  // for data.
  ASSERT_NE(g.GetOutput(), nullptr);
  EXPECT_EQ(g.GetOutput()->GetNumPoints(), 0);
}
