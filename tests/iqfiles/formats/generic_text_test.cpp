/*
 * Checks the generic text IQ reader: how five line layouts become complex samples, a sample rate
 * and a start time, which message a failure carries, and how a partial read cuts a window. A test
 * puts a small text file in place, sets layout and file name on a reader, then calls GetFileInfo
 * for the header values and ReadData for the samples, or ReadData alone. The reader keeps what it
 * learned from the header between those calls, so the file must still hold that many samples when
 * ReadData runs.
 */
#include "iqfiles/formats/generic_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"
#include "tests/iqfiles/formats/window_reads.h"

namespace {

using lv_test::Catch;

class GenericTextTest : public lv_test::TempDirTest {
 protected:
  std::vector<CQComplex> Samples(const CQCArrayTD& a) {
    return std::vector<CQComplex>(a.GetDataPtr(), a.GetDataPtr() + a.GetNumPoints());
  }
};

TEST_F(GenericTextTest, FiveLayouts) {
  struct Case {
    int layout;
    const char* text;
    std::vector<CQComplex> samples;
    double rate;  // 0: the reader's own rate stays 0
    double firstTime;
    bool complex;
  } cases[] = {
      {1, "# one value\n1.5\n-2\n3e-1 trailing\n", {{1.5f, 0}, {-2, 0}, {0.3f, 0}}, 0, 0, false},
      {2, "t v\r\n1.0 4\r\n1.5 5\r\n2.0 6\r\n", {{4, 0}, {5, 0}, {6, 0}}, 2.0, 1.0, false},
      {3, "I,Q\n1,2\n3 , 4\n5\n", {{1, 2}, {3, 4}}, 0, 0, true},
      {4, "32767\n0\n0\n-32767\n", {{1, 0}, {0, -1}}, 0, 0, true},
      {4, "32767\n0\n0\n-32767\n16383.5\n", {{1, 0}, {0, -1}}, 0, 0, true},  // odd line count
      {5, "0.0 1 0\n0.5 0 1\n1.0 -1 0\n", {{1, 0}, {0, 1}, {-1, 0}}, 2.0, 0.0, true},
      {5, "Time,I,Q\r\n1e-6,0.5,-0.5\r\n3e-6,0.25,0.75\r\n", {{0.5f, -0.5f}, {0.25f, 0.75f}}, 5e5, 1e-6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("g.txt", c.text);
    CQGenericTxtIQInputFile f;
    f.layout = c.layout;
    f.SetFileName(W("g.txt").c_str());
    CQFileInfo info;
    // A preset value shows that GetFileInfo leaves the marker count as the caller had it.
    info.markerCount = 5;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, static_cast<int64_t>(c.samples.size()));
    EXPECT_DOUBLE_EQ(info.sampleRate, c.rate);
    EXPECT_DOUBLE_EQ(info.bandwidth, c.rate);
    EXPECT_EQ(info.centerFreq, 0.0);
    EXPECT_EQ(info.complex, c.complex);
    EXPECT_TRUE(info.floatData);
    EXPECT_EQ(info.firstSampleTime.second, c.firstTime);
    EXPECT_EQ(info.timeReference.second, c.firstTime);
    EXPECT_EQ(info.markerCount, 5);
    f.ReadData();
    ASSERT_EQ(f.GetNumPoints(), static_cast<int>(c.samples.size()));
    for (size_t k = 0; k < c.samples.size(); ++k) {
      EXPECT_FLOAT_EQ(f.GetDataPtr()[k].re, c.samples[k].re) << k;
      EXPECT_FLOAT_EQ(f.GetDataPtr()[k].im, c.samples[k].im) << k;
    }
    // The first time in the file goes to the start date and time, not to the time origin, which
    // stays 0 for a full read.
    EXPECT_EQ(f.GetTimeOrigin(), 0.0);
    EXPECT_DOUBLE_EQ(f.GetSampleRate(), c.rate);
    EXPECT_EQ(f.StartDateTime().second, c.firstTime);
  }
}

TEST_F(GenericTextTest, CallerRateStaysForLayoutsWithoutTime) {
  Write("g.txt", "1 2\n3 4\n");
  CQGenericTxtIQInputFile f;
  f.layout = 3;
  // The rate is set before the file name, so neither naming the file nor reading its header may
  // reset it.
  f.SetFileSampleRate(1e6);
  f.SetFileName(W("g.txt").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.sampleRate, 1e6);
  f.ReadData();
  EXPECT_EQ(f.GetSampleRate(), 1e6);
}

TEST_F(GenericTextTest, Failures) {
  struct Case {
    int layout;
    const char* text;
    const char* message;
  } cases[] = {
      {5, "0.0 1 0\n", "Invalid time values in input file."},
      {5, "1.0 1 0\n0.5 0 1\n1.0 2 2\n", "Invalid time values in input file."},
      {2, "Time,I\nnone\n", "No valid data found in input file."},
      {4, "7\n", "No valid data found in input file."},
      {3, "", "No valid data found in input file."},
      {0, "1 2\n", "Programming error: Data format be set before calling ReadFileParams()."},
      {6, "1 2\n", "Programming error: Data format be set before calling ReadFileParams()."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("g.txt", c.text);
    CQGenericTxtIQInputFile f;
    f.layout = c.layout;
    f.SetFileName(W("g.txt").c_str());
    CQFileInfo info;
    const auto e = Catch([&] { f.GetFileInfo(&info); });
    EXPECT_EQ(e.message, c.message);
    // Position 0 means the call stack starts with the innermost method; the caller GetFileInfo
    // comes later in the same text.
    EXPECT_EQ(e.callStack.find("CQGenericTxtIQInputFile::ReadFileParams"), 0u);
    EXPECT_NE(e.callStack.find("CQGenericTxtIQInputFile::GetFileInfo"), std::string::npos);
  }
  CQGenericTxtIQInputFile f;
  f.layout = 3;
  EXPECT_EQ(Catch([&] { f.ReadData(); }).message,
            "Programming error: File name must be set before calling ReadFileParams().");
  EXPECT_EQ(Catch([&] { f.SetFileName(nullptr); }).message, "Null pointer to file name.");
  EXPECT_EQ(Catch([&] { f.GetFileInfo(nullptr); }).message, "Null pointer to file info.");
  f.SetFileName(W("missing.txt").c_str());
  EXPECT_EQ(Catch([&] { f.ReadData(); }).message,
            "Error opening input file. The file \"" + P("missing.txt") + "\" "
                "cannot be opened: No such file or directory.");
  // The file shrinks after its header was read.
  Write("g.txt", "1 2\n3 4\n5 6\n");
  f.SetFileName(W("g.txt").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  Write("g.txt", "1 2\n");
  EXPECT_EQ(Catch([&] { f.ReadData(); }).message, "Error reading data from file.");
}

// Windows count sample lines: header and comment lines inside the file do not
// shift the samples a partial read returns.
TEST_F(GenericTextTest, PartialReadsSkipSampleLines) {
  Write("g.txt", "Time,I,Q\n0.0,1,10\n# note\n0.5,2,20\n\n1.0,3,30\nend\n");
  CQGenericTxtIQInputFile f;
  f.layout = 5;
  f.SetFileName(W("g.txt").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  ASSERT_EQ(info.numPoints, 3);
  ASSERT_EQ(info.sampleRate, 2.0);
  lv_test_formats::ExpectWindows(
      f,
      {{-2, 4, {0, 0, 1, 2}}, {1, 2, {2, 3}}, {2, 2, {3, 0}}, {-3, 2, {0, 0}}, {5, 2, {0, 0}},
       {-1, 5, {0, 1, 2, 3, 0}}},
      2.0, 0.0, 10.0f, [](CQGenericTxtIQInputFile& r) -> const CQCArrayTD& {
        r.ReadData();
        return r;
      });
}

TEST_F(GenericTextTest, PartialReadOfSplitLayoutTakesQFromTheSecondBlock) {
  Write("g.txt", "100\n200\n300\n-100\n-200\n-300\n");
  CQGenericTxtIQInputFile f;
  f.layout = 4;
  f.intFullScale = 100.0f;
  f.SetFileSampleRate(10.0);
  f.SetFileName(W("g.txt").c_str());
  f.partialRead = true;
  f.start = 1;
  f.count = 3;
  f.ReadData();
  ASSERT_EQ(f.GetNumPoints(), 3);
  EXPECT_EQ(f.GetDataPtr()[0], CQComplex(2, -2));
  EXPECT_EQ(f.GetDataPtr()[1], CQComplex(3, -3));
  EXPECT_EQ(f.GetDataPtr()[2], CQComplex(0, 0));
  // The time origin of a window is its start over the rate: 1 / 10 = 0.1.
  EXPECT_DOUBLE_EQ(f.GetTimeOrigin(), 0.1);
}

TEST_F(GenericTextTest, ReadsFixturesWrittenIndependently) {
  ASSERT_EQ(Python("write-generic"), 0);
  for (int layout = 1; layout <= 5; ++layout) {
    SCOPED_TRACE(layout);
    CQGenericTxtIQInputFile f;
    f.layout = layout;
    f.SetFileName(W("generic" + std::to_string(layout) + ".txt").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    ASSERT_EQ(info.numPoints, 50);
    if (layout == 2 || layout == 5) {
      // The rate is worked out from times written as decimal text, so it is compared with a
      // tolerance.
      EXPECT_NEAR(info.sampleRate, 2e6, 1e-3);
      EXPECT_DOUBLE_EQ(info.firstSampleTime.second, 1e-3);
    }
    f.ReadData();
    for (int k = 0; k < 50; ++k) {
      // Layouts 1 and 2 carry one value per sample, so their imaginary part must be zero.
      const bool hasQ = layout >= 3;
      EXPECT_NEAR(f.GetDataPtr()[k].re, 0.01 * k, 1e-6);
      EXPECT_NEAR(f.GetDataPtr()[k].im, hasQ ? -0.02 * k : 0.0, 1e-6);
    }
  }
}

}  // namespace
