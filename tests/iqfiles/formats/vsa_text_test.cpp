/*
 * Checks two readers of text files made of a key/value header and I/Q lines, and the writer that
 * one of them also has. GetFileInfo parses the header and counts the samples, and it leaves rate,
 * origin, band and centre in the reader, where ReadData needs them; so the order is name,
 * description, read. The two readers differ in the separators they take, in scaling and in their
 * error texts. The writer is checked against exact text, by reading its file back, and by a Python
 * script.
 */
#include "iqfiles/formats/vsa_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"

namespace {

using lv_test::Catch;

using VsaTextTest = lv_test::TempDirTest;

// With these keys the rate is 1 / 1e-6 = 1e6 and the valid band 1e6 - (-1e6) = 2e6, twice the
// rate, so a reader has to limit the band.
const char* kHeader =
    "InputZoom\tTRUE\nInputCenter\t-2.5e6\nXDelta\t1e-6\nXDomain\t2\nFreqValidMax\t1e6\nFreqValidMin\t-1e6\n"
    "XStart\t-0.5\nY\n";

// Describes the file the reader is already named for. The call matters for more than info: it also
// stores the header values in the reader, and ReadData refuses to run without them.
template <typename Reader>
void Describe(Reader& r, CQFileInfo& info) {
  r.GetFileInfo(r.GetFileNameUtf8(), &info);
}

TEST_F(VsaTextTest, BothReadersReadHeaderAndSamples) {
  Write("a.txt", std::string(kHeader) + "1.5 -2\n3\t4\n");
  {
    CQAgilentVSATxtFile r;
    r.SetFileName(W("a.txt").c_str());
    CQFileInfo info;
    Describe(r, info);
    EXPECT_EQ(info.numPoints, 2);
    EXPECT_EQ(info.sampleRate, 1e6);
    EXPECT_EQ(info.bandwidth, 1e6);  // the info carries the rate
    EXPECT_EQ(info.centerFreq, -2.5e6);
    // The origin is not passed on in the info; it is had from the reader and from the array it
    // fills.
    EXPECT_EQ(info.timeOffset, 0.0);
    EXPECT_TRUE(info.floatData);
    // XStart changes sign on its way in: -0.5 in the file is an origin of 0.5.
    EXPECT_EQ(r.GetTimeOrigin(), 0.5);
    // The header's 2e6 is wider than the rate, so the band is cut to 1e6.
    EXPECT_EQ(r.GetBandwidth(), 1e6);
    r.ReadData();
    const CQCArrayTD* out = r.GetOutput();
    ASSERT_EQ(out->GetNumPoints(), 2);
    EXPECT_EQ(out->GetDataPtr()[0], CQComplex(1.5f, -2.0f));
    EXPECT_EQ(out->GetDataPtr()[1], CQComplex(3.0f, 4.0f));
    EXPECT_EQ(out->GetTimeOrigin(), 0.5);
    EXPECT_EQ(out->GetCenterFreq(), -2.5e6);
    EXPECT_EQ(out->GetBandwidth(), 1e6);
  }
  {
    CQADIVSATxtFile r;
    // The multiplier raises the rate to 1e6 * 1e6 = 1e12, so the same 2e6 band now fits and is
    // kept.
    r.SetRateMultiplier(1e6);
    r.SetFileName(W("a.txt").c_str());
    CQFileInfo info;
    Describe(r, info);
    EXPECT_EQ(info.sampleRate, 1e12);
    EXPECT_EQ(r.GetBandwidth(), 2e6);  // the band is narrower than the rate
  }
}

// Lines with commas are data to the ADI reader alone; the Agilent reader counts none of them. The
// ADI scale is chosen by the whole file, not line by line: 32767 in the first line makes the 10 in
// the second shrink too, to about 0.000305, while a file whose largest value is 10 is left as it
// is. 32767 * 3.0518509e-05 comes to 1.
TEST_F(VsaTextTest, CommasAndIntegerScaling) {
  struct Case {
    const char* data;
    int agilentCount;
    std::vector<CQComplex> adi;
  } cases[] = {
      {"1.0,2.0\n", 0, {{1, 2}}},
      {"32767,-16384\n0,10\n", 0, {{1.0f, -16384 * 3.0518509e-05f}, {0, 10 * 3.0518509e-05f}}},
      {"10 -10\n0.5 1\n", 2, {{10, -10}, {0.5f, 1}}},  // 10 or less stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Write("a.txt", std::string("XDelta 1\r\n") + c.data);
    CQAgilentVSATxtFile agilent;
    agilent.SetFileName(W("a.txt").c_str());
    CQFileInfo info;
    Describe(agilent, info);
    EXPECT_EQ(info.numPoints, c.agilentCount);
    CQADIVSATxtFile adi;
    adi.SetFileName(W("a.txt").c_str());
    Describe(adi, info);
    // Stops the test on a wrong count, since the loop below indexes the output by the expected
    // size.
    ASSERT_EQ(info.numPoints, static_cast<int64_t>(c.adi.size()));
    adi.ReadData();
    for (size_t k = 0; k < c.adi.size(); ++k) {
      EXPECT_FLOAT_EQ(adi.GetOutput()->GetDataPtr()[k].re, c.adi[k].re);
      EXPECT_FLOAT_EQ(adi.GetOutput()->GetDataPtr()[k].im, c.adi[k].im);
    }
  }
}

// A header with no samples is described with a count of 0, whether or not its last line ends in a
// newline. Without the FreqValid keys the band equals the rate; with them, 2.5e-7 gives a rate of
// 4e6 and the narrower band of 2e6 stands.
TEST_F(VsaTextTest, HeaderCases) {
  struct Case {
    const char* text;
    // Four doubles in a row: values swapped in a case still compile, so keep to this order.
    double rate, origin, bandwidth, centre;
    int64_t count;
  } cases[] = {
      {"XDelta 1e-6", 1e6, 0, 1e6, 0, 0},
      {"XDelta 1e-6\n", 1e6, 0, 1e6, 0, 0},
      {"XDelta 1e-6\nXStart 0.5\n", 1e6, -0.5, 1e6, 0, 0},
      {"XDelta 2.5e-7\nFreqValidMax 1e6\nFreqValidMin -1e6\n1 2\n", 4e6, 0, 2e6, 0, 1},
      // Keys after the first data line are not header keys.
      {"XDelta 1\n1 2\nInputCenter 5\n3 4\n", 1, 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("a.txt", c.text);
    CQAgilentVSATxtFile r;
    r.SetFileName(W("a.txt").c_str());
    CQFileInfo info;
    Describe(r, info);
    EXPECT_EQ(info.numPoints, c.count);
    EXPECT_EQ(r.GetSampleRate(), c.rate);
    EXPECT_EQ(r.GetTimeOrigin(), c.origin);
    EXPECT_EQ(r.GetBandwidth(), c.bandwidth);
    EXPECT_EQ(r.GetCenterFreq(), c.centre);
  }
}

TEST_F(VsaTextTest, Failures) {
  Write("a.txt", "XDelta 1e-6\n");
  CQAgilentVSATxtFile agilent;
  agilent.SetFileName(W("a.txt").c_str());
  // A name alone is not enough. The message speaks of ReadHeader(), which GetFileInfo runs.
  EXPECT_EQ(Catch([&] { agilent.ReadData(); }).message,
            "Programming error: ReadHeader() must be called before calling ReadData() for Agilent txt files.");
  CQFileInfo info;
  Describe(agilent, info);
  // Having no samples is no error for the description; it becomes one at the read.
  EXPECT_EQ(info.numPoints, 0);
  auto e = Catch([&] { agilent.ReadData(); });
  EXPECT_EQ(e.message, "No valid data found in Agilent txt file.");
  EXPECT_EQ(e.callStack.find("CQAgilentVSATxtFile::ReadData"), 0u);
  CQADIVSATxtFile adi;
  adi.SetFileName(W("a.txt").c_str());
  Describe(adi, info);
  EXPECT_EQ(Catch([&] { adi.ReadData(); }).message, "No valid data found in ADI VSA txt file.");

  Write("b.txt", "XStart 1\n1 2\n");
  adi.SetFileName(W("b.txt").c_str());
  // This reader has already described a.txt, which has an XDelta. The error shows that the earlier
  // step is not carried over to a file without one.
  e = Catch([&] { Describe(adi, info); });
  EXPECT_EQ(e.message, "The parameter \"XDelta\" was not found in the ADI VSA txt file.");
  // The call stack starts with the innermost method, so ReadHeader stands at position 0 and its
  // caller GetFileInfo further on.
  EXPECT_EQ(e.callStack.find("CQADIVSATxtFile::ReadHeader"), 0u);
  EXPECT_NE(e.callStack.find("CQADIVSATxtFile::GetFileInfo"), std::string::npos);
  agilent.SetFileName(W("b.txt").c_str());
  EXPECT_EQ(Catch([&] { Describe(agilent, info); }).message,
            "The parameter \"XDelta\" was not found in the Agilent txt file.");

  agilent.SetFileName(W("none.txt").c_str());
  EXPECT_EQ(Catch([&] { Describe(agilent, info); }).message,
            "Error opening Agilent txt file. The file \"" + P("none.txt") + "\" "
                "cannot be opened: No such file or directory.");
  adi.SetFileName(W("none.txt").c_str());
  EXPECT_EQ(Catch([&] { Describe(adi, info); }).message,
            "Error opening ADI txt file. The file \"" + P("none.txt") + "\" "
                "cannot be opened: No such file or directory.");
  EXPECT_EQ(Catch([&] { adi.GetFileInfo(nullptr, &info); }).message, "Null pointer to file name.");
  // No file "x" was written, yet the null info is what gets reported: the pointers are checked
  // before the file is opened.
  EXPECT_EQ(Catch([&] { adi.GetFileInfo("x", nullptr); }).message, "Null pointer to file info.");
  EXPECT_EQ(Catch([&] { adi.SetFileName(nullptr); }).message, "Null pointer to file name.");

  // A step of zero or below gives no rate: refused at the description,
  // naming the file and the field (not left for the read).
  for (const char* step : {"XDelta 0\n1 2\n", "XDelta -1e-6\n1 2\n"}) {
    Write("c.txt", step);
    adi.SetFileName(W("c.txt").c_str());
    EXPECT_EQ(Catch([&] { Describe(adi, info); }).message,
              "The value of \"XDelta\" in the file \"" + P("c.txt") + "\" is not valid.")
        << step;
  }

  CQADIVSATxtFile unnamed;
  CQCArrayTD a;
  EXPECT_EQ(Catch([&] { unnamed.WriteToFile(&a); }).message,
            "Programming error: file name must be set before calling WriteToFile().");
}

TEST_F(VsaTextTest, WriterLayoutAndRoundTrip) {
  std::vector<CQComplex> v = {{0.125f, -1.0f}, {1.234567e-3f, 7.5f}, {-3.25e4f, 0.0f}};
  CQCArrayTD a;
  // The rate 3e6 / 7 has no short decimal form, which tests the rounding: XDelta is written as
  // 2.333333333E-06, and the band edges lie half the rate, 214285.7, on either side of the centre.
  a.Set(v.data(), 3, 3.0e6 / 7.0, 0.0);
  a.SetCenterFreq(2.45e9);
  CQADIVSATxtFile w;
  w.SetFileName(W("w.txt").c_str());
  w.WriteToFile(&a);
  const std::string text = Slurp("w.txt");
  const std::string expected =
      "InputZoom\tTRUE\nInputCenter\t2450000000.0\nXDelta\t2.333333333E-06\nXDomain\t2\nXUnit\tSec\n"
      "FreqValidMax\t2450214285.7\nFreqValidMin\t2449785714.3\nXStart\t0.0\nY\n"
      "1.250000e-01,-1.000000e+00\n1.234567e-03,7.500000e+00\n-3.250000e+04,0.000000e+00\n";
  EXPECT_EQ(text, expected);

  a.SetBandwidth(1e5);
  a.SetTimeOrigin(0.25);
  w.WriteToFile(&a);  // replaces the file
  CQADIVSATxtFile r;
  r.SetFileName(W("w.txt").c_str());
  CQFileInfo info;
  r.GetFileInfo(r.GetFileNameUtf8(), &info);
  EXPECT_EQ(info.numPoints, 3);
  // XDelta keeps ten significant digits, an error of about 1.4e-10 of the value, so the rate comes
  // back close but not equal.
  EXPECT_NEAR(info.sampleRate / (3.0e6 / 7.0), 1.0, 1e-9);
  EXPECT_NEAR(info.centerFreq, 2.45e9, 0.1);
  EXPECT_EQ(r.GetTimeOrigin(), 0.25);
  // Each band edge is written to one decimal and can be off by 0.05, so their difference can be
  // off by about 0.1.
  EXPECT_NEAR(r.GetBandwidth(), 1e5, 0.2);
  r.ReadData();
  // The peak exceeds 10: the reader scales the integers-like data down.
  EXPECT_NEAR(r.GetOutput()->GetDataPtr()[2].re, -3.25e4f * 3.0518509e-05f, 1e-4);
}

TEST_F(VsaTextTest, IndependentFixturesBothWays) {
  ASSERT_EQ(Python("write-vsa"), 0);
  for (const char* name : {"agilent.txt", "adi.txt"}) {
    SCOPED_TRACE(name);
    // Held by the base class, so that one set of checks runs on both readers.
    std::unique_ptr<CQVSATxtReader> r;
    if (std::string(name) == "adi.txt") {
      r = std::make_unique<CQADIVSATxtFile>();
    } else {
      r = std::make_unique<CQAgilentVSATxtFile>();
    }
    r->SetFileName(W(name).c_str());
    CQFileInfo info;
    r->GetFileInfo(r->GetFileNameUtf8(), &info);
    ASSERT_EQ(info.numPoints, 50);
    EXPECT_NEAR(info.sampleRate, 2e6, 1e-3);
    EXPECT_EQ(info.centerFreq, -1.5e6);
    EXPECT_EQ(r->GetTimeOrigin(), 0.125);
    EXPECT_NEAR(r->GetBandwidth(), 1.6e6, 1e-3);
    r->ReadData();
    for (int k = 0; k < 50; ++k) {
      // The largest value is 0.02 * 49 = 0.98, far below 10, so the ADI reader does not scale and
      // both files must give the same samples.
      EXPECT_NEAR(r->GetOutput()->GetDataPtr()[k].re, 0.01 * k, 2e-5);
      EXPECT_NEAR(r->GetOutput()->GetDataPtr()[k].im, -0.02 * k, 2e-5);
    }
  }
  // The other direction: the samples and settings expected of the fixtures above are written here,
  // and the script's exit code says whether it could read them back.
  std::vector<CQComplex> v(50);
  for (int k = 0; k < 50; ++k) {
    v[static_cast<size_t>(k)] = CQComplex(static_cast<float>(0.01 * k), static_cast<float>(-0.02 * k));
  }
  CQCArrayTD a;
  a.Set(v.data(), 50, 2e6, 0.125);
  a.SetCenterFreq(-1.5e6);
  a.SetBandwidth(1.6e6);
  CQADIVSATxtFile w;
  w.SetFileName(W("written.txt").c_str());
  w.WriteToFile(&a);
  EXPECT_EQ(Python("read-vsa"), 0);
}

}  // namespace
