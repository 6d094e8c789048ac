/*
 * Drives the Xdat reader CQReadXdatFile against small recordings written into a temporary folder
 * and compares exact values and exact error texts. A recording is an XML header (.xhdr) beside raw
 * 16-bit I/Q pairs (.xdat), with an optional marker file (.xmrk), found from one another by
 * swapping the extension. Control runs from SetFileName to ReadHeader or GetFileInfo, which parse
 * the header, then optionally OpenDataFile, then ReadData, whose samples are fetched with
 * GetOutput. The reader keeps the parsed header and the window settings between calls, so most
 * cases start with a new reader.
 */
#include "iqfiles/formats/xdat.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"
#include "tests/iqfiles/formats/window_reads.h"

namespace {

using lv_test::Catch;

std::string Ints(const std::vector<int16_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), 2 * v.size());
}

class XdatTest : public lv_test::TempDirTest {
 protected:
  // rec.xhdr with the given attributes inside a data_file element, and rec.xdat.
  void Recording(const std::string& attributes, const std::vector<int16_t>& values,
                 const std::string& extra = "") {
    // The extra text lands after data_files but still inside xcom_header, which is where a
    // marker_files section goes.
    Write("rec.xhdr", "<?xml version=\"1.0\"?>\r\n<xcom_header>\r\n<data_files>\r\n<data_file " + attributes +
                          " />\r\n</data_files>\r\n" + extra + "</xcom_header>\r\n");
    // The data is written without regard to the samples attribute, so a test can make the header
    // and the data disagree on purpose.
    Write("rec.xdat", Ints(values));
  }
  // The scale factor is 2^-16, which the reader multiplies by 65536, so an integer n in the data
  // comes out as exactly n. A test that reads samples with these attributes must supply 8 integers
  // for the 4 samples.
  static constexpr const char* kBasic =
      "samples=\"4\" sample_rate=\"1000\" scale_factor=\"1.52587890625e-05\" data_encoding=\"int16\"";
};

TEST_F(XdatTest, NamesAndBaseName) {
  for (const wchar_t* name : {L"/d/rec.xhdr", L"/d/rec.XDAT", L"/d/rec.xmrk"}) {
    EXPECT_EQ(CQReadXdatFile::MakeBaseFileName(name), L"/d/rec");
    EXPECT_TRUE(CQReadXdatFile::IsXdatFileName(name));
  }
  EXPECT_EQ(CQReadXdatFile::MakeDataFileName(L"/d/rec.xhdr"), L"/d/rec.xdat");
  EXPECT_EQ(CQReadXdatFile::MakeHeaderFileName(L"/d/rec.xdat"), L"/d/rec.xhdr");
  // The partner's extension takes the case of the one given.
  EXPECT_EQ(CQReadXdatFile::MakeHeaderFileName(L"/d/rec.XDAT"), L"/d/rec.XHDR");
  // Only the new extension follows the case of the old one; the base name REC is kept as given.
  EXPECT_EQ(CQReadXdatFile::MakeMarkerFileName(L"/d/REC.XHDR"), L"/d/REC.XMRK");
  // A name without an extension is taken as the base itself and gets a lower-case partner.
  EXPECT_EQ(CQReadXdatFile::MakeMarkerFileName(L"/d/rec"), L"/d/rec.xmrk");
  // The dot that counts is the one in the last path component, so a folder called d.xdat does not
  // make its contents Xdat files.
  EXPECT_FALSE(CQReadXdatFile::IsXdatFileName(L"/d.xdat/rec.wv"));
  EXPECT_EQ(Catch([] { CQReadXdatFile::MakeBaseFileName(nullptr); }).message, "Null pointer to file name.");
}

TEST_F(XdatTest, HeaderAttributesWithUnitsAndTimes) {
  // Both span and acquisition_bandwidth are given, with different values, so the bandwidth of 1e7
  // below shows that span wins. Times are year:day-of-year:hour:minute:second.
  Recording(std::string(kBasic) +
                " attenuation=\"10\" center_frequency=\"2.4 GHz\" span=\"10 MHz\" acquisition_bandwidth=\"5 kHz\""
                " time_calibration=\"2019:365:23:59:1.25\" start_capture=\"2020:32:10:20:30.5\"",
            {256, -256, 512, 0, 0, 0, 0, 0},
            "<marker_files>\r\n<marker_file count=\"3\" format=\"XML\" />\r\n</marker_files>\r\n");
  CQReadXdatFile f;
  f.SetFileName(W("rec.xhdr").c_str());
  f.ReadHeader();
  EXPECT_EQ(f.GetMarkerCount(), 3);
  EXPECT_EQ(f.GetMarkerFormat(), 1);
  CQFileInfo info;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.numPoints, 4);
  EXPECT_EQ(info.sampleRate, 1000.0);
  EXPECT_DOUBLE_EQ(info.centerFreq, 2.4e9);
  EXPECT_DOUBLE_EQ(info.bandwidth, 1e7);
  EXPECT_EQ(info.attenuation, 10.0f);
  EXPECT_EQ(info.markerCount, 3);
  EXPECT_FALSE(info.floatData);
  // Day 32 of 2020 is one day past the 31 of January, hence 1 February.
  const CQDateTime& s = info.firstSampleTime;
  EXPECT_EQ(s.year, 2020);
  EXPECT_EQ(s.month, 2);
  EXPECT_EQ(s.day, 1);
  EXPECT_EQ(s.hour, 10);
  EXPECT_EQ(s.minute, 20);
  EXPECT_EQ(s.second, 30.5);
  // 2019 is not a leap year, so its day 365 is 31 December.
  EXPECT_EQ(info.timeReference.month, 12);
  EXPECT_EQ(info.timeReference.day, 31);
  EXPECT_EQ(info.timeReference.second, 1.25);
  // No OpenDataFile call is needed before a whole read; the parsed header is enough.
  f.ReadData();
  const CQCArrayTD* out = f.GetOutput();
  ASSERT_EQ(out->GetNumPoints(), 4);
  EXPECT_EQ(out->GetDataPtr()[0], CQComplex(256.0f, -256.0f));  // scale 2^-16 x 65536 = 1
  EXPECT_EQ(out->GetDataPtr()[1], CQComplex(512.0f, 0.0f));
  EXPECT_EQ(out->StartDateTime(), s);
  EXPECT_DOUBLE_EQ(out->GetCenterFreq(), 2.4e9);
}

// Bandwidth is taken from span, then from acquisition_bandwidth, then from the sample rate, which
// is why a header with neither gives 1000. A missing centre frequency gives 0, and a number
// without a unit is taken in Hz.
TEST_F(XdatTest, DefaultsAndChoices) {
  struct Case {
    const char* attributes;
    double bandwidth;
    double centre;
  } cases[] = {
      {"", 1000.0, 0.0},
      {" acquisition_bandwidth=\"0.5 kHz\"", 500.0, 0.0},
      {" span=\"x\" acquisition_bandwidth=\"200\"", 200.0, 0.0},  // a span that does not convert
      {" center_frequency=\"-3 MHz\"", 1000.0, -3e6},
      {" center_frequency=\"7\"", 1000.0, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    Recording(std::string(kBasic) + c.attributes, {0, 0, 0, 0, 0, 0, 0, 0});
    CQReadXdatFile f;
    // The name given is the data file's; GetFileInfo finds the header from it and parses it
    // without a prior ReadHeader.
    f.SetFileName(W("rec.xdat").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.bandwidth, c.bandwidth);
    EXPECT_EQ(info.centerFreq, c.centre);
    // A header without times must leave default date-times, not the time of reading.
    EXPECT_EQ(info.firstSampleTime, CQDateTime());
    EXPECT_EQ(info.timeReference, CQDateTime());
    EXPECT_EQ(info.markerCount, 0);
  }
}

// The first three rows each add one more required attribute, so the message moves on to the next
// one missing. In the last row the count exceeds 32 bits and ReadHeader itself refuses it, whereas
// a count only slightly too large passes ReadHeader and is caught in OpenDataFile.
TEST_F(XdatTest, HeaderFailures) {
  struct Case {
    const char* attributes;
    const char* message;
  } cases[] = {
      {"scale_factor=\"1\"", "The number of samples was not found in the Xdat header file."},
      {"samples=\"4\" scale_factor=\"1\"", "The sample rate was not found in the Xdat header file."},
      {"samples=\"4\" sample_rate=\"1\"", "The scale factor was not found in the Xdat header file."},
      {"samples=\"99999999999\" sample_rate=\"1\" scale_factor=\"1\"", "The file is shorter than its header states."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    Recording(c.attributes, {});
    CQReadXdatFile f;
    f.SetFileName(W("rec.xhdr").c_str());
    const auto e = Catch([&] { f.ReadHeader(); });
    EXPECT_EQ(e.message, c.message);
    // Position 0 means the call stack begins with the method that raised the error.
    EXPECT_EQ(e.callStack.find("CQReadXdatFile::ReadHeader"), 0u);
  }
  CQReadXdatFile f;
  f.SetFileName(W("none.xhdr").c_str());
  CQFileInfo info;
  EXPECT_EQ(Catch([&] { f.GetFileInfo(&info); }).message, "Error opening Xdat header file: " + P("none.xhdr") +
                                                                ": No such file or directory.");
  // A reader without a name covers the order of calls: a name before GetFileInfo, and a parsed
  // header before ReadData.
  CQReadXdatFile unnamed;
  EXPECT_EQ(Catch([&] { unnamed.GetFileInfo(&info); }).message,
            "Programming error: file name must be set before calling GetFileInfo().");
  EXPECT_EQ(Catch([&] { unnamed.ReadData(); }).message,
            "Programming error: ReadHeader() must be called before calling ReadData() for Xdat data files.");
}

// The header of a 12-bit recording still parses and reports its resolution; the refusal comes only
// when samples are asked for.
TEST_F(XdatTest, OnlySixteenBitSamplesAreRead) {
  Recording("samples=\"2\" sample_rate=\"1\" scale_factor=\"1\" data_encoding=\"int12\"", {1, 2, 3, 4});
  CQReadXdatFile f;
  f.SetFileName(W("rec.xhdr").c_str());
  f.ReadHeader();
  EXPECT_EQ(f.GetResolution(), 12);
  f.partialRead = true;
  f.count = 1;
  EXPECT_EQ(Catch([&] { f.ReadData(); }).message,
            "Reading of Xdat data files is only supported for 16-bit sample resolutions.");
}

TEST_F(XdatTest, SampleCountIsCheckedAgainstTheDataFile) {
  // The header needs 5 x 4 = 20 bytes, but 8 integers make only 16.
  Recording("samples=\"5\" sample_rate=\"1\" scale_factor=\"1\"", {1, 2, 3, 4, 5, 6, 7, 8});  // 4 samples
  CQReadXdatFile f;
  f.SetFileName(W("rec.xhdr").c_str());
  f.ReadHeader();
  const auto e = Catch([&] { f.OpenDataFile(); });
  EXPECT_EQ(e.message, "The file is shorter than its header states.");
  EXPECT_EQ(e.callStack.find("CQReadXdatFile::OpenDataFile"), 0u);
  // The same reader tries the file again after a failed open, so removing it changes the error
  // from a length mismatch to the system's reason.
  std::remove(P("rec.xdat").c_str());
  EXPECT_EQ(Catch([&] { f.OpenDataFile(); }).message, "Error opening Xdat data file: " + P("rec.xdat") +
                                                           ": No such file or directory.");
}

TEST_F(XdatTest, WindowedReads) {
  Recording("samples=\"3\" sample_rate=\"4\" scale_factor=\"1.52587890625e-05\"", {1, 10, 2, 20, 3, 30});
  CQReadXdatFile f;
  f.SetFileName(W("rec.xhdr").c_str());
  f.ReadHeader();
  f.OpenDataFile();
  lv_test_formats::ExpectWindows(
      f,
      {{-3, 5, {0, 0, 0, 1, 2}}, {1, 2, {2, 3}}, {2, 3, {3, 0, 0}}, {5, 2, {0, 0}}, {-4, 4, {0, 0, 0, 0}},
       {0, 3, {1, 2, 3}}},
      4.0, 0.0, 10.0f, [](CQReadXdatFile& r) -> const CQCArrayTD& {
        r.ReadData();
        return *r.GetOutput();
      });
  // A whole read after partial ones starts at the file's beginning.
  f.partialRead = false;
  // The time origin must return to 0 as well, since a window's origin follows its start.
  f.ReadData();
  ASSERT_EQ(f.GetOutput()->GetNumPoints(), 3);
  EXPECT_EQ(f.GetOutput()->GetDataPtr()[0], CQComplex(1, 10));
  EXPECT_EQ(f.GetOutput()->GetTimeOrigin(), 0.0);
}

TEST_F(XdatTest, StartFromTheFirstMarker) {
  const std::string section = "<marker_files>\r\n<marker_file count=\"1\" format=\"XML\" />\r\n</marker_files>\r\n";
  // The start is the marker's time less its sample number divided by the rate. In the first row
  // 1000 samples at 1000 Hz are 1 s, and 00:00:00.5 on 1 January 2020 less 1 s is 23:59:59.5 on 31
  // December 2019. The second row uses the alternative attribute names: 3 s less 2000/1000 s is 1
  // s. The last two rows fall back to start_capture, where day 5 of 2021 is 5 January.
  struct Case {
    const char* markerLine;
    CQDateTime expected;
  } cases[] = {
      {"<marker marker_number=\"0\" file_sample_number=\"1000\" time_stamp=\"2020:1:00:00:00.5\" />",
       [] { CQDateTime t; t.year = 2019; t.month = 12; t.day = 31; t.hour = 23; t.minute = 59; t.second = 59.5; return t; }()},
      {"<marker marker_number=\"0\" absolute_sample_number=\"2000\" timestamp=\"2020:1:00:00:03\" />",
       [] { CQDateTime t; t.year = 2020; t.month = 1; t.day = 1; t.hour = 0; t.minute = 0; t.second = 1.0; return t; }()},
      // No time of day: the capture start stays.
      {"<marker marker_number=\"0\" file_sample_number=\"1000\" time_stamp=\"2020:1:00:00:00\" />",
       [] { CQDateTime t; t.year = 2021; t.month = 1; t.day = 5; t.hour = 1; t.minute = 2; t.second = 3.0; return t; }()},
      // The first marker is not marker 0.
      {"<marker marker_number=\"1\" file_sample_number=\"1\" time_stamp=\"2020:1:00:00:01\" />",
       [] { CQDateTime t; t.year = 2021; t.month = 1; t.day = 5; t.hour = 1; t.minute = 2; t.second = 3.0; return t; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markerLine);
    // A recording of no samples is enough here, because only the header and the marker file
    // matter.
    Recording("samples=\"0\" sample_rate=\"1000\" scale_factor=\"1\" start_capture=\"2021:5:01:02:03\"", {}, section);
    Write("rec.xmrk", std::string("<?xml version=\"1.0\"?>\n<markers>\n") + c.markerLine + "\n</markers>\n");
    CQReadXdatFile f;
    // Must be set before GetFileInfo, which works out the start time.
    f.useFirstMarker = true;
    f.SetFileName(W("rec.xhdr").c_str());
    CQFileInfo info;
    f.GetFileInfo(&info);
    EXPECT_EQ(info.firstSampleTime, c.expected);
    EXPECT_EQ(info.timeReference, c.expected);  // no calibration time: a copy of the start
  }
  CQReadXdatFile f;
  f.SetFileName(W("rec.xhdr").c_str());
  CQXdatMarker m;
  // Replaces the marker file left by the loop. ReadFirstMarker is called directly, with neither
  // useFirstMarker nor a parsed header, and accepts a bare marker element.
  Write("rec.xmrk", "<marker marker_number=\"0\" pulse_start_sample=\"7\" time_stamp=\"0:0:01:00:00\" "
                    "time_stamp_source=\"IRIG\" />\n");
  ASSERT_TRUE(f.ReadFirstMarker(&m, 1));
  EXPECT_EQ(m.pulseStartSample, 7);
  // An attribute absent from the marker comes out as -1, which keeps it apart from sample 0.
  EXPECT_EQ(m.pulseEndSample, -1);
  EXPECT_EQ(m.irig, 1);
  EXPECT_GE(m.timeStamp.year, 2024);  // a time of day without a year takes the current one
  EXPECT_FALSE(f.ReadFirstMarker(&m, 2));
}

// A recording deeper than 260 characters is read by its whole name: a name
// cut short names a file that does not exist, or another recording.
TEST_F(XdatTest, ALongPathIsReadWhole) {
  // The part below the temporary folder is 250 characters up to the end of rec.xhdr, so the full
  // path passes 260 while each folder name stays within the file system's limit.
  const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
  std::filesystem::create_directories(dir_ / deep);
  const std::string rec = deep + "rec";
  ASSERT_GT(P(rec + ".xhdr").size(), 260u);
  Write(rec + ".xhdr", "<data_file samples=\"2\" sample_rate=\"1000\" scale_factor=\"1.52587890625e-05\" />");
  Write(rec + ".xdat", Ints({1, -1, 2, -2}));
  // The name cut at 260 characters (inside the second folder's name) plus
  // the extensions is another recording, of one sample.
  const std::string cut = P(rec + ".xhdr").substr(0, 260);
  // A dot would mean the cut had reached the file name, or that the temporary path contains one;
  // the decoy's name would then not be what the test intends.
  ASSERT_EQ(cut.find('.'), std::string::npos);
  // The decoys differ in sample count, rate and values, so a reader that shortened the name would
  // succeed with 1 sample at 5 Hz and fail the checks below.
  for (const char* ext : {".xhdr", ".xdat"}) {
    std::ofstream(cut + ext, std::ios::binary)
        << (std::string(ext) == ".xhdr" ? "<data_file samples=\"1\" sample_rate=\"5\" scale_factor=\"1\" />"
                                        : Ints({7, 7}));
  }
  CQReadXdatFile f;
  f.SetFileName(W(rec + ".xhdr").c_str());
  CQFileInfo info;
  f.GetFileInfo(&info);
  EXPECT_EQ(info.numPoints, 2);
  EXPECT_EQ(info.sampleRate, 1000.0);
  f.ReadData();
  ASSERT_EQ(f.GetOutput()->GetNumPoints(), 2);
  EXPECT_EQ(f.GetOutput()->GetDataPtr()[1], CQComplex(2.0f, -2.0f));
}

// A header far larger than any real one is refused, naming the file, before
// it is read into memory; one at the limit is read.
TEST_F(XdatTest, TheHeaderSizeIsBounded) {
  const std::string header = "<data_file samples=\"1\" sample_rate=\"1000\" scale_factor=\"1\" />";
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "one byte over the limit" : "at the limit");
    // The real header comes first in the file; growing it to 16 x 1048576 = 16777216 bytes then
    // adds only zero bytes, which the reader must tolerate after the XML.
    Write("rec.xhdr", header);
    Write("rec.xdat", Ints({1, 2}));
    // A sparse file: its size costs no disk.
    std::filesystem::resize_file(dir_ / "rec.xhdr", (uintmax_t{16} << 20) + (over ? 1 : 0));
    CQReadXdatFile f;
    f.SetFileName(W("rec.xhdr").c_str());
    CQFileInfo info;
    const auto e = Catch([&] { f.GetFileInfo(&info); });
    if (over) {
      EXPECT_EQ(e.message, "The Xdat header file \"" + P("rec.xhdr") +
                               "\" is larger than 16 MiB: no Xdat header is that large.");
    } else {
      EXPECT_FALSE(e.thrown) << e.message;
      EXPECT_EQ(info.numPoints, 1);
    }
  }
}

// A data file that is its header under another name (a symbolic or a hard
// link) is refused, naming both, as the other pairs refuse it: its XML is
// not played as samples.
TEST_F(XdatTest, ADataFileThatIsTheHeaderIsRefused) {
  const std::string header = "<data_file samples=\"4\" sample_rate=\"1000\" scale_factor=\"1\" />";
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    // Creating a link fails if its name exists, so the link from the previous round has to go
    // first. On the first round there is nothing to remove, which is not an error.
    std::filesystem::remove(dir_ / "rec.xdat");
    Write("rec.xhdr", header);
    if (hard) {
      std::filesystem::create_hard_link(dir_ / "rec.xhdr", dir_ / "rec.xdat");
    } else {
      // A relative target is resolved from the link's own folder, so the bare name is enough.
      std::filesystem::create_symlink("rec.xhdr", dir_ / "rec.xdat");
    }
    CQReadXdatFile f;
    f.SetFileName(W("rec.xdat").c_str());
    CQFileInfo info;
    // Describing and reading share one Catch, so the test does not fix which of the two steps
    // refuses the pair.
    const auto e = Catch([&] {
      f.GetFileInfo(&info);
      f.ReadData();
    });
    EXPECT_EQ(e.message, "The data file \"" + P("rec.xdat") + "\" and the header file \"" + P("rec.xhdr") +
                             "\" are one file.");
  }
}

// A header or data file that is there but cannot be opened (here a link to
// itself) is refused naming the file and the system's reason.
TEST_F(XdatTest, AnUnreadableFileIsRefusedWithItsReason) {
  for (const char* unreadable : {"rec.xhdr", "rec.xdat"}) {
    SCOPED_TRACE(unreadable);
    // The self-link of the previous round must be removed before Recording runs, since opening it
    // for writing would fail too. Removal acts on the link itself and does not follow it.
    for (const char* name : {"rec.xhdr", "rec.xdat"}) std::filesystem::remove(dir_ / name);
    Recording("samples=\"1\" sample_rate=\"1000\" scale_factor=\"1\"", {1, 2});
    std::filesystem::remove(dir_ / unreadable);
    // The link's target is its own name, so opening it can never resolve. Unlike removed read
    // permission, this also fails for the root user.
    std::filesystem::create_symlink(unreadable, dir_ / unreadable);
    CQReadXdatFile f;
    f.SetFileName(W("rec.xhdr").c_str());
    CQFileInfo info;
    const auto e = Catch([&] {
      f.GetFileInfo(&info);
      f.OpenDataFile();
    });
    const std::string kind = std::string(unreadable) == "rec.xhdr" ? "header" : "data";
    // The ending is the C library's text for ELOOP on Linux, so this comparison depends on the
    // platform.
    EXPECT_EQ(e.message,
              "Error opening Xdat " + kind + " file: " + P(unreadable) + ": Too many levels of symbolic links.");
  }
}

}  // namespace
