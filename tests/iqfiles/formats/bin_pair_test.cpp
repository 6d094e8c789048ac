/*
 * Checks the reader for Agilent .bin recordings, a pair made of 16-bit I/Q data in x.bin and a
 * text header in x.bin.txt. The tests write small pairs, name either half with SetFileName, call
 * GetFileInfo to parse the header, then ReadData, and look at GetOutput. That order matters:
 * ReadData refuses to run before the header has been read. Expected numbers follow from the header
 * keys, and error cases compare the exact message caught by Catch.
 */
#include "iqfiles/formats/bin_pair.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"
#include "tests/iqfiles/formats/window_reads.h"

namespace {

using lv_test::Catch;

// Copies the values in the host's byte order, two bytes each, so an odd number of values leaves
// half an I/Q sample at the end.
std::string Ints(const std::vector<int16_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), 2 * v.size());
}

class BinPairTest : public lv_test::TempDirTest {
 protected:
  // A pair x.bin / x.bin.txt with the header text and the 16-bit values.
  void Pair(const std::string& header, const std::vector<int16_t>& values) {
    Write("x.bin.txt", header);
    Write("x.bin", Ints(values));
  }
};

TEST_F(BinPairTest, NamesLeadToThePair) {
  EXPECT_EQ(CQAgilentBinFile::MakeBaseFileName(L"/d/x.bin"), L"/d/x");
  EXPECT_EQ(CQAgilentBinFile::MakeBaseFileName(L"/d/x.bin.txt"), L"/d/x.bin");  // one extension
  // The data name, the header name and the bare base name must all resolve to the same two files.
  for (const std::wstring name : {L"/d/x.bin", L"/d/x.bin.txt", L"/d/x"}) {
    EXPECT_EQ(CQAgilentBinFile::MakeDataFileName(name.c_str()), L"/d/x.bin");
    EXPECT_EQ(CQAgilentBinFile::MakeHeaderFileName(name.c_str()), L"/d/x.bin.txt");
  }
  EXPECT_TRUE(CQAgilentBinFile::IsBinFileName(L"/d/x.bin"));
  EXPECT_TRUE(CQAgilentBinFile::IsBinFileName(L"/d/x.bin.txt"));
  // The partner's extension takes the case of the one given.
  EXPECT_EQ(CQAgilentBinFile::MakeDataFileName(L"/d/X.BIN.TXT"), L"/d/X.BIN");
  // A name that is already the header's comes back as it is; a second .TXT is not appended.
  EXPECT_EQ(CQAgilentBinFile::MakeHeaderFileName(L"/d/X.BIN.TXT"), L"/d/X.BIN.TXT");
  EXPECT_EQ(CQAgilentBinFile::MakeHeaderFileName(L"/d/X.BIN"), L"/d/X.BIN.TXT");
  // Only an extension wholly in capitals gives a capital partner. With mixed case the result is
  // lower case, and the given .Bin is itself rewritten as .bin.
  EXPECT_EQ(CQAgilentBinFile::MakeHeaderFileName(L"/d/X.Bin"), L"/d/X.bin.txt");
  EXPECT_TRUE(CQAgilentBinFile::IsBinFileName(L"X.BIN.TXT"));
  // Ending in the letters "bin" is not enough: the extension here is .iqbin.
  EXPECT_FALSE(CQAgilentBinFile::IsBinFileName(L"x.iqbin"));
  EXPECT_FALSE(CQAgilentBinFile::IsBinFileName(nullptr));
  // Folders do not count: only the file name decides.
  EXPECT_FALSE(CQAgilentBinFile::IsBinFileName(L"/data.bin/x.wv"));
  EXPECT_EQ(CQAgilentBinFile::MakeBaseFileName(L"/data.bin/x.wv"), L"/data.bin/x.wv");
  const auto e = Catch([] { CQAgilentBinFile::MakeBaseFileName(nullptr); });
  EXPECT_EQ(e.message, "Null pointer to file name.");
  // Position 0 means the throwing function heads the call stack.
  EXPECT_EQ(e.callStack.find("CQAgilentBinFile::MakeBaseFileName"), 0u);
}

TEST_F(BinPairTest, ReadsHeaderAndScaledSamples) {
  // Keys are accepted with or without a colon. The rate is 1 / 5e-7 = 2e6, the bandwidth 1e6 -
  // (-0.5e6) = 1.5e6, and the time offset is XStart negated.
  Pair("Header\r\nYScale: 0.001\r\nXDelta: 5e-7\r\nInputCenter -2.5e6\r\nFreqValidMax 1e6\r\n"
       "FreqValidMin -0.5e6\r\nXStart 0.25\r\n",
       {1000, -1000, 2000, 3000, 7});  // 10 bytes: the last 2 are not a sample
  CQAgilentBinFile f;
  f.SetFileName(W("x.bin.txt").c_str());
  CQFileInfo info;
  // Set beforehand to show that GetFileInfo leaves a field alone when the format has no value for
  // it.
  info.markerCount = 3;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.numPoints, 2);
  EXPECT_TRUE(info.complex);
  EXPECT_FALSE(info.floatData);
  EXPECT_EQ(info.sampleRate, 2e6);
  EXPECT_EQ(info.centerFreq, -2.5e6);  // the sign is kept
  EXPECT_EQ(info.bandwidth, 1.5e6);
  EXPECT_EQ(info.scale, 0.001f);
  EXPECT_EQ(info.timeOffset, -0.25);
  EXPECT_EQ(info.markerCount, 3);  // untouched
  f.ReadData();
  const CQCArrayTD* out = f.GetOutput();
  ASSERT_EQ(out->GetNumPoints(), 2);
  // 1000 and -1000 times YScale 0.001 give (1, -1).
  EXPECT_EQ(out->GetDataPtr()[0], CQComplex(1.0f, -1.0f));
  EXPECT_FLOAT_EQ(out->GetDataPtr()[1].re, 2.0f);
  EXPECT_FLOAT_EQ(out->GetDataPtr()[1].im, 3.0f);
  EXPECT_EQ(out->GetTimeOrigin(), -0.25);
  EXPECT_EQ(out->GetSampleRate(), 2e6);
  EXPECT_EQ(out->GetCenterFreq(), -2.5e6);
}

TEST_F(BinPairTest, BandwidthRules) {
  // The bandwidth is |FreqValidMax - FreqValidMin|, replaced by the sample rate when an edge is
  // missing or the result is zero or above the rate. For 1e5 and 3e5 it is 2e5; for 3e6 and -3e6
  // it would be 6e6, so the rate of 1e6 is taken.
  struct Case {
    const char* band;
    double expected;
  } cases[] = {
      {"", 1e6},                                         // no band: the rate
      {"FreqValidMax 3e6\n", 1e6},                       // one edge only
      {"FreqValidMax 3e6\nFreqValidMin -3e6\n", 1e6},    // wider than the rate
      {"FreqValidMax 1e5\nFreqValidMin 3e5\n", 2e5},     // magnitude
      {"FreqValidMax 1e5\nFreqValidMin 1e5\n", 1e6},     // zero band: the rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    Pair(std::string("YScale 1\nXDelta 1e-6\n") + c.band, {1, 2});
    CQAgilentBinFile f;
    f.SetFileName(W("x.bin").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.bandwidth, c.expected);
    // The header has no InputCenter or XStart; both are optional and default to 0.
    EXPECT_EQ(info.centerFreq, 0.0);
    EXPECT_EQ(info.timeOffset, 0.0);
  }
}

TEST_F(BinPairTest, NegativeYScaleKeepsItsSign) {
  // The sign of the scale goes through to the samples: (3, -4) times -2 is (-6, 8).
  Pair("YScale -2\nXDelta 1\n", {3, -4});
  CQAgilentBinFile f;
  f.SetFileName(W("x.bin").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.scale, -2.0f);
  f.ReadData();
  EXPECT_EQ(f.GetOutput()->GetDataPtr()[0], CQComplex(-6.0f, 8.0f));
}

TEST_F(BinPairTest, MissingKeysAndFiles) {
  // XDelta is reported first when both required keys are missing, so the first two cases share a
  // message and only the third reaches YScale.
  struct Case {
    const char* header;
    const char* message;
  } cases[] = {
      {"Nothing here\n", "The parameter \"XDelta\" was not found in the Agilent bin file."},
      {"YScale 1\n", "The parameter \"XDelta\" was not found in the Agilent bin file."},
      {"XDelta 1\n", "The parameter \"YScale\" was not found in the Agilent bin file."},
  };
  for (const Case& c : cases) {
    Pair(c.header, {1, 2});
    CQAgilentBinFile f;
    f.SetFileName(W("x.bin").c_str());
    CQFileInfo info;
    const auto e = Catch([&] { f.GetFileInfo(&info); });
    EXPECT_EQ(e.message, c.message);
    // The stack runs from the innermost function outwards: ReadHeader first, its caller
    // GetFileInfo after it.
    EXPECT_EQ(e.callStack.find("CQAgilentBinFile::ReadHeader"), 0u) << e.callStack;
    EXPECT_NE(e.callStack.find("CQAgilentBinFile::GetFileInfo"), std::string::npos);
  }
  CQAgilentBinFile f;
  f.SetFileName(W("none.bin").c_str());
  CQFileInfo info;
  EXPECT_EQ(Catch([&] { f.GetFileInfo(&info); }).message,
            "Error opening Agilent bin header file. The file \"" + P("none.bin.txt") + "\" "
                "cannot be opened: No such file or directory.");
  // With the header now present, the same reader gets past it and fails on the data file, which
  // shows that the header is opened first.
  Write("none.bin.txt", "YScale 1\nXDelta 1\n");
  EXPECT_EQ(Catch([&] { f.GetFileInfo(&info); }).message,
            "Error opening Agilent bin data file. The file \"" + P("none.bin") + "\" "
                "cannot be opened: No such file or directory.");
  // The loop above left x.bin in the folder, so this error comes from the skipped header call and
  // not from a missing file.
  CQAgilentBinFile fresh;
  fresh.SetFileName(W("x.bin").c_str());
  EXPECT_EQ(Catch([&] { fresh.ReadData(); }).message,
            "Programming error: ReadHeader() must be called before calling ReadData() for Agilent bin data files.");
  CQAgilentBinFile unnamed;
  EXPECT_EQ(Catch([&] { unnamed.ReadHeader(); }).message,
            "Programming error: file name must be set before calling ReadHeader().");
  EXPECT_EQ(Catch([&] { unnamed.SetFileName(nullptr); }).message, "Null pointer to file name.");
}

TEST_F(BinPairTest, PartialReadsReturnExactlyTheWindow) {
  Pair("YScale 1\nXDelta 0.5\nXStart 1\n", {1, 10, 2, 20, 3, 30});  // rate 2, origin -1
  CQAgilentBinFile f;
  f.SetFileName(W("x.bin").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  // A window is a start, a count and the expected real parts; 10 is the ratio of imaginary to real
  // part in these samples. Positions outside the file read as zero: (-2, 4) covers -2, -1, 0, 1
  // and gives 0, 0, 1, 2. The list also has windows wholly before, wholly after and overhanging
  // both ends.
  lv_test_formats::ExpectWindows(
      f,
      {{-2, 4, {0, 0, 1, 2}}, {1, 2, {2, 3}}, {2, 3, {3, 0, 0}}, {-5, 3, {0, 0, 0}}, {7, 2, {0, 0}},
       {-1, 5, {0, 1, 2, 3, 0}}},
      2.0, -1.0, 10.0f, [](CQAgilentBinFile& r) -> const CQCArrayTD& {
        r.ReadData();
        return *r.GetOutput();
      });
}

TEST_F(BinPairTest, ReadsFixtureWrittenIndependently) {
  ASSERT_EQ(Python("write-bin"), 0);
  CQAgilentBinFile f;
  f.SetFileName(W("rec.bin").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  ASSERT_EQ(info.numPoints, 50);
  EXPECT_DOUBLE_EQ(info.sampleRate, 2e6);
  EXPECT_EQ(info.centerFreq, -1.5e6);
  f.ReadData();
  for (int k = 0; k < 50; ++k) {
    // Expected values are the scale 0.5 times the integers 2k and -4k, so sample 1 is (1, -2) and
    // sample 49 is (49, -98).
    EXPECT_FLOAT_EQ(f.GetOutput()->GetDataPtr()[k].re, 0.5f * static_cast<float>(2 * k));
    EXPECT_FLOAT_EQ(f.GetOutput()->GetDataPtr()[k].im, 0.5f * static_cast<float>(-4 * k));
  }
}

}  // namespace
