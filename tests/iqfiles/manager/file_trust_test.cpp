// IQ files as a user meets them: files rewritten between two Starts, other
// tools' line ends, failed saves over an existing pair, links and
// permissions, long lines, zero bytes, empty files and header values that
// cannot be played. Every fixture is written here into a temporary folder
// and read through the data manager, as a Start reads it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/array_math.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/iqbin_layout.h"
#include "iqfiles/formats/iqtxt.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/vsa_text.h"
#include "iqfiles/formats/wv.h"
#include "iqfiles/manager/data_manager.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"

namespace {

using lv_test::Catch;
namespace fs = std::filesystem;

// What one Start makes of an input: its description, then a whole read.
struct Played {
  bool ok = false;
  std::string message;
  int64_t described = 0;
  double rate = 0.0;
  std::vector<CQComplex> samples;
};

Played Play(CQMultiDataMgr& m, int input = 0) {
  Played p;
  const auto e = Catch([&] {
    std::unique_ptr<CQFileInfo> info(m.GetIQFileInfo(m.GetIQFileName(input), input));
    p.described = info->numPoints;
    p.rate = info->sampleRate;
    CQFileDataBlock block;
    block.partialRead = false;
    block.count = static_cast<int32_t>(info->numPoints);
    m.ReadFileData(&block, input);
    p.samples.assign(block.samples->GetDataPtr(), block.samples->GetDataPtr() + block.samples->GetNumPoints());
    p.rate = block.sampleRate;
  });
  p.ok = !e.thrown;
  p.message = e.message;
  return p;
}

std::string Num(double v) { return lv::FormatC("%.9g", v); }

// Sample k of a text fixture: exact in short decimals.
CQComplex Value(int k, int version) {
  return CQComplex(static_cast<float>(k + 1) / 4.0f + static_cast<float>(version),
                   -static_cast<float>(k) / 8.0f);
}

// The text of a fixture of n samples for a text type (rate: the time column
// of types 10 and 11; the others carry none), lines ended by "\n".
std::string TextFixture(int txtType, int n, double rate, int version) {
  std::string text;
  switch (txtType) {
    case 6:
    case 7:
      text = "InputZoom\tTRUE\nInputCenter\t0.0\nXDelta\t" + Num(1.0 / rate) + "\nXDomain\t2\nXUnit\tSec\nY\n";
      for (int k = 0; k < n; ++k) {
        text += Num(Value(k, version).re) + (txtType == 6 ? " " : ",") + Num(Value(k, version).im) + "\n";
      }
      break;
    case 9:
      for (int k = 0; k < n; ++k) text += Num(Value(k, version).re) + " " + Num(Value(k, version).im) + "\n";
      break;
    case 10:
    case 11:
      text = "Time,I,Q\n";
      for (int k = 0; k < n; ++k) {
        text += Num(k / rate) + "," + Num(Value(k, version).re) + "," + Num(Value(k, version).im) + "\n";
      }
      break;
    case 12:
      for (int k = 0; k < n; ++k) text += Num(Value(k, version).re) + "\n" + Num(Value(k, version).im) + "\n";
      break;
    case 13:
      for (int k = 0; k < n; ++k) text += Num(Value(k, version).re) + "\n";
      for (int k = 0; k < n; ++k) text += Num(Value(k, version).im) + "\n";
      break;
    default:
      break;
  }
  return text;
}

// text with every "\n" replaced by lineEnd.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Int16Pairs(const std::vector<int16_t>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(int16_t));
}

class FileTrustTest : public lv_test::TempDirTest {
 protected:
  // A manager whose input 0 holds name with the text type (the user's rate
  // 1 MHz where the format carries none).
  std::unique_ptr<CQMultiDataMgr> Manager(const std::string& name, int txtType) {
    auto m = std::make_unique<CQMultiDataMgr>();
    m->SetTxtFileType(txtType, 0);
    m->SetTxtSampleRate(1e6, 0);
    m->SetTxtCenterFreq(0.0, 0);
    m->SetIQFileName(W(name).c_str(), 0);
    return m;
  }
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(dir_ / name)); }
  // The names in the folder that are not in keep (temporary files left behind).
  std::vector<std::string> Strays(const std::vector<std::string>& keep) const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string n = entry.path().filename().string();
      if (std::find(keep.begin(), keep.end(), n) == keep.end()) out.push_back(n);
    }
    return out;
  }
  // Overwrites the file's bytes where it lies (same file, same length), as a
  // tool that rewrites its output in place does.
  void RewriteInPlace(const std::string& name, const std::string& bytes) const {
    FILE* f = std::fopen(P(name).c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
};

std::unique_ptr<CQCArrayTD> Array(const std::vector<CQComplex>& v, double rate) {
  auto a = std::make_unique<CQCArrayTD>();
  a->Set(v.data(), static_cast<int>(v.size()), rate, 0.0);
  return a;
}

// The .wvh/.wvd save of the time-domain plot: scale from the peak, header, data, finish.
void SavePair(const std::string& path, const CQCArrayTD& a) {
  CQRSWvdhFile f;
  f.SetScale(CQRSWvdhFile::MakeScaleFromPeak(CQArrayMath::FindMaxMag(a.GetDataPtr(), a.GetNumPoints())));
  f.SetSampleRate(a.GetSampleRate());
  f.SetCenterFreq(a.GetCenterFreq());
  const std::wstring name = lv::Utf8ToWide(path);
  f.SetFileName(name.c_str());
  f.WriteHeader();
  f.WriteData(&a);
  f.FinishDataFile();
}

// A text file regenerated under the same name between two Starts is played
// as it is at the second Start: its count and (with a time column) its rate.
TEST_F(FileTrustTest, TextFileRewrittenBetweenStartsIsDescribedAfresh) {
  for (int type : {9, 10, 11, 12, 13}) {
    SCOPED_TRACE("text type " + std::to_string(type));
    const std::string name = type == 11 ? "g.csv" : "g.txt";
    Write(name, TextFixture(type, 40, 1e6, 0));
    auto m = Manager(name, type);
    const Played first = Play(*m);
    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_EQ(first.samples.size(), 40u);
    EXPECT_NEAR(first.rate, 1e6, 1e-3);

    Write(name, TextFixture(type, 60, 2e6, 1));  // the tool writes it again, longer and faster
    const Played second = Play(*m);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.described, 60);
    ASSERT_EQ(second.samples.size(), 60u);
    EXPECT_NEAR(second.rate, type == 10 || type == 11 ? 2e6 : 1e6, 1e-3);
    for (int k = 0; k < 60; ++k) {
      EXPECT_EQ(second.samples[static_cast<size_t>(k)], Value(k, 1)) << k;
    }
  }
}

// CR alone, LF and CR LF each end a line, in sample lines and headers alike:
// every text the readers take reads the same whichever its line ends.
TEST_F(FileTrustTest, EveryLineEndReadsTheSame) {
  constexpr int kLines = 300;  // with CR alone the whole file would be one line of several kilobytes
  struct Case {
    const char* what;
    int txtType;
    std::string name;  // the name given to the manager
    std::string text;  // its text (or its header's), "\n" line ends
    std::string dataName;
    std::string data;
    int samples;
  };
  std::vector<int16_t> ints;
  for (int k = 0; k < 8; ++k) {
    ints.push_back(static_cast<int16_t>(100 * k));
    ints.push_back(static_cast<int16_t>(-50 * k));
  }
  const std::vector<Case> cases = {
      {"Agilent VSA text", 6, "v.txt", TextFixture(6, kLines, 1e6, 0), "", "", kLines},
      {"ADI VSA text", 7, "v.txt", TextFixture(7, kLines, 1e6, 0), "", "", kLines},
      {"generic I Q", 9, "g.txt", TextFixture(9, kLines, 1e6, 0), "", "", kLines},
      {"generic time I Q", 10, "g.txt", TextFixture(10, kLines, 1e6, 0), "", "", kLines},
      {"pattern generator, alternating", 12, "p.txt", TextFixture(12, kLines, 1e6, 0), "", "", kLines},
      {"pattern generator, blocked", 13, "p.txt", TextFixture(13, kLines, 1e6, 0), "", "", kLines},
      {".wvh header", 0, "w.wvh",
       "{TYPE:RAW16LE}\n{COMPONENTS:IQ}\n{CLOCK:1000000}\n{REFLEVEL:-10.5}\n{FREQUENCY:2400000000}\n", "w.wvd",
       Int16Pairs(ints), 8},
      {".siqh header", 0, "s.siqh",
       "RSASIQHT:1,34\nNumberFormat:IQ-Int16\nSampleRate:1000000.0\nDataScale:0.5\nCenterFrequency:2.4e9\n", "s.siqd",
       Int16Pairs(ints), 8},
      {".bin.txt header", 0, "b.bin.txt", "YScale: 0.001\nXDelta: 1e-6\nInputCenter 2.4e9\n", "b.bin", Int16Pairs(ints),
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played lf;
    for (const char* lineEnd : {"\n", "\r", "\r\n"}) {
      SCOPED_TRACE(lineEnd[0] == '\n' ? "LF" : lineEnd[1] == '\0' ? "CR" : "CR LF");
      Write(c.name, WithLineEnds(c.text, lineEnd));
      if (!c.dataName.empty()) Write(c.dataName, c.data);
      auto m = Manager(c.name, c.txtType);
      const Played p = Play(*m);
      ASSERT_TRUE(p.ok) << p.message;
      EXPECT_EQ(p.described, c.samples);
      ASSERT_EQ(p.samples.size(), static_cast<size_t>(c.samples));
      EXPECT_NEAR(p.rate, 1e6, 1e-3);
      if (lineEnd[0] == '\n') {
        lf = p;
        continue;
      }
      for (size_t k = 0; k < p.samples.size(); ++k) {
        EXPECT_EQ(p.samples[k], lf.samples[k]) << k;
      }
    }
  }
}

// A save of a .wvh/.wvd pair that fails leaves the existing pair as it was,
// both files, and no temporary file behind.
TEST_F(FileTrustTest, FailedPairSaveLeavesTheOldPairWhole) {
  const std::vector<CQComplex> good = {{0.5f, -0.25f}, {0.125f, 1.0f}, {-1.0f, 0.0f}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<CQComplex> samples;
    double rate;
    bool dataIsFolder;
    std::string message;
  } cases[] = {
      {"a sample that is not a number", {{0.5f, 0.5f}, {nan, 0.0f}}, 2e6, false,
       "The samples to write include values that are not finite."},
      {"a folder where the data file goes", {{0.5f, 0.5f}}, 2e6, true,
       "Error creating R&S wvd data file. The file \"%s\" cannot be written: Is a directory."},
      {"a peak whose level is not finite", {{1e30f, 0.0f}}, 2e6, false,
       "The level of the samples to write is beyond what an R&S wvh header file holds."},
      {"a peak so small that every sample is written as zero", {{1e-30f, -1e-30f}}, 2e6, false,
       "The samples to write are too small for their level: all would be written as zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    SavePair(P("w.wvh"), *Array(good, 1e6));
    const std::string oldHeader = Slurp("w.wvh");
    const std::string oldData = Slurp("w.wvd");
    if (c.dataIsFolder) {
      fs::remove(dir_ / "w.wvd");
      fs::create_directory(dir_ / "w.wvd");
    }
    const auto e = Catch([&] { SavePair(P("w.wvh"), *Array(c.samples, c.rate)); });
    EXPECT_EQ(e.message, lv::FormatC(c.message.c_str(), P("w.wvd").c_str()));
    EXPECT_EQ(Slurp("w.wvh"), oldHeader) << "the header of the old pair was replaced";
    EXPECT_EQ(Strays({"w.wvh", "w.wvd"}), std::vector<std::string>{}) << "a temporary file stayed behind";
    if (c.dataIsFolder) continue;
    EXPECT_EQ(Slurp("w.wvd"), oldData);
    auto m = Manager("w.wvh", 0);
    const Played p = Play(*m);
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_EQ(p.rate, 1e6);
    ASSERT_EQ(p.samples.size(), good.size());
  }
  // An all-zero waveform is saved as zeros (its level is the lowest one).
  SavePair(P("z.wvh"), *Array({{0.0f, 0.0f}, {0.0f, 0.0f}}, 1e6));
  auto m = Manager("z.wvh", 0);
  const Played z = Play(*m);
  ASSERT_TRUE(z.ok) << z.message;
  EXPECT_EQ(z.samples, (std::vector<CQComplex>{{0.0f, 0.0f}, {0.0f, 0.0f}}));
}

// The data file of a pair rewritten in place between the description and
// the read (one Start) is read as it is at the read: no block of the old
// contents stays buffered from the description's size check.
TEST_F(FileTrustTest, DataRewrittenInPlaceIsReadAsItIsNow) {
  std::vector<int16_t> before, after;
  for (int k = 0; k < 8; ++k) {
    before.push_back(static_cast<int16_t>(10 * k));
    before.push_back(static_cast<int16_t>(-10 * k));
    after.push_back(static_cast<int16_t>(1000 + k));
    after.push_back(static_cast<int16_t>(-2000 - k));
  }
  struct Case {
    std::string header;
    std::string headerText;
    std::string data;
    float scale;
    bool open;  // the pairs' descriptions open their data file; an Xdat's is opened on request
  } cases[] = {
      {"w.wvh", "{TYPE:RAW16LE}{CLOCK:1000000}", "w.wvd", 1.0f / 32767.0f, false},
      {"s.siqh", "RSASIQHT:1,34\nNumberFormat:IQ-Int16\nSampleRate:1000000\nDataScale:0.5\n", "s.siqd", 0.5f, false},
      {"x.xhdr", "<data_file samples=\"8\" sample_rate=\"1000000\" scale_factor=\"1.52587890625e-05\" />", "x.xdat",
       1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Write(c.header, c.headerText);
    Write(c.data, Int16Pairs(before));
    auto m = Manager(c.header, 0);
    std::unique_ptr<CQFileInfo> info(m->GetIQFileInfo(W(c.header).c_str(), 0));
    ASSERT_EQ(info->numPoints, 8);
    if (c.open) m->OpenDataFile(0);
    RewriteInPlace(c.data, Int16Pairs(after));
    CQFileDataBlock block;
    block.partialRead = true;  // a window of the whole file (Xdat recordings were read in windows only)
    block.count = 8;
    m->ReadFileData(&block, 0);
    ASSERT_EQ(block.samples->GetNumPoints(), 8);
    for (int k = 0; k < 8; ++k) {
      const CQComplex want(static_cast<float>(after[2 * k]) * c.scale, static_cast<float>(after[2 * k + 1]) * c.scale);
      EXPECT_EQ(block.samples->GetDataPtr()[k], want) << k;
    }
  }
}

// Every writer, saving two samples to the path of its first file.
struct Writer {
  const char* what;
  std::vector<std::string> files;  // the files a save writes
  std::function<void(const std::string&)> save;
};

// The message a writer's failure to create the file begins with; the file
// and the cause follow it, as in every save.
std::string CreateFailure(const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  return ext == ".iqbin" ? "Error creating the output IQ binary file."
         : ext == ".iqtxt" ? "Error creating the output IQTxt file."
         : ext == ".wv"    ? "Error creating R&S wv file."
         : ext == ".wvh"   ? "Error creating R&S wvh header file."
         : ext == ".wvd"   ? "Error creating R&S wvd data file."
                           : "Error creating ADI VSA txt file.";
}

std::vector<Writer> Writers() {
  static const std::vector<CQComplex> v = {{0.5f, -0.25f}, {0.125f, 1.0f}};
  return {
      {".iqbin", {"a.iqbin"},
       [](const std::string& path) {
         CLumvardBinFile f;
         f.SetFileName(lv::Utf8ToWide(path).c_str());
         f.WriteToFile(Array(v, 1e6).get());
       }},
      {".iqtxt", {"a.iqtxt"},
       [](const std::string& path) {
         CLumvardTxtFile f;
         f.SetFileName(lv::Utf8ToWide(path).c_str());
         f.WriteToFile(Array(v, 1e6).get());
       }},
      {".wv", {"a.wv"},
       [](const std::string& path) {
         CQWriteRSWvFile f;
         f.clock = 1e6;
         f.SetFileName(lv::Utf8ToWide(path).c_str());
         f.WriteHeader();
         f.WriteData(Array(v, 1e6).get());
       }},
      {"VSA text", {"a.txt"},
       [](const std::string& path) {
         CQADIVSATxtFile f;
         f.SetFileName(lv::Utf8ToWide(path).c_str());
         f.WriteToFile(Array(v, 1e6).get());
       }},
      {".wvh/.wvd", {"a.wvh", "a.wvd"}, [](const std::string& path) { SavePair(path, *Array(v, 1e6)); }},
  };
}

// A file that cannot be created (its folder is a file) is named with the
// system's reason by every writer, as every save of the program names it.
TEST_F(FileTrustTest, EveryWriterNamesAFileItCannotCreateAndTheReason) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("plain", "a file, not a folder");
    const std::string target = P("plain/" + w.files[0]);
    const auto e = Catch([&] { w.save(target); });
    EXPECT_EQ(e.message,
              CreateFailure(w.files[0]) + " The file \"" + target + "\" cannot be written: Not a directory.");
    EXPECT_EQ(Slurp("plain"), "a file, not a folder");
  }
}

// Every writer, saving over a symbolic link, replaces the file the link
// points to and keeps the link; it keeps the mode of the file it replaces;
// and it refuses a read-only file, naming it, leaving it as it was.
TEST_F(FileTrustTest, SavesFollowLinksKeepModesAndRefuseReadOnlyFiles) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    const std::string target = P(w.files[0]);

    // Links: each file of the save is a relative link into another folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "real");
    for (const std::string& f : w.files) {
      Write("real/" + f, "old");
      fs::create_symlink("real/" + f, dir_ / f);
    }
    auto e = Catch([&] { w.save(target); });
    ASSERT_FALSE(e.thrown) << e.message;
    for (const std::string& f : w.files) {
      EXPECT_TRUE(fs::is_symlink(dir_ / f)) << f << ": the link was replaced by a file";
      EXPECT_NE(Slurp("real/" + f), "old") << f << ": the link's target kept the old data";
    }
    EXPECT_EQ(Strays({"real"}).size(), w.files.size());

    // Modes: the replacement keeps them.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& f : w.files) {
      Write(f, "old");
      ::chmod(P(f).c_str(), 0640);
    }
    e = Catch([&] { w.save(target); });
    ASSERT_FALSE(e.thrown) << e.message;
    for (const std::string& f : w.files) {
      struct stat st {};
      ASSERT_EQ(::stat(P(f).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u) << f;
      EXPECT_NE(Slurp(f), "old") << f;
    }

    // Read-only: the last file of the save is; nothing at all is replaced.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& f : w.files) Write(f, "old");
    ::chmod(P(w.files.back()).c_str(), 0444);
    e = Catch([&] { w.save(target); });
    EXPECT_EQ(e.message, CreateFailure(w.files.back()) + " The file \"" + P(w.files.back()) + "\" is read-only.");
    for (const std::string& f : w.files) EXPECT_EQ(Slurp(f), "old") << f;
    EXPECT_EQ(Strays(w.files), std::vector<std::string>{});
  }
}

// VSA text lines longer than any fixed line buffer are read whole: a long
// number is one value, never split into phantom samples.
TEST_F(FileTrustTest, LongVsaLinesAreReadWhole) {
  const std::string i = "1." + std::string(133, '0');  // 135 characters
  const std::string lines = i + " 2.5\n" + i + " -2.5\n";  // lines of 139 and 140 characters
  for (int type : {6, 7}) {
    SCOPED_TRACE("text type " + std::to_string(type));
    Write("v.txt", "XDelta 1e-6\n" + lines);
    auto m = Manager("v.txt", type);
    const Played p = Play(*m);
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_EQ(p.samples, (std::vector<CQComplex>{{1.0f, 2.5f}, {1.0f, -2.5f}}));
  }
}

// A .wv header is text up to its first zero byte: tags after it are not
// read (the samples after the waveform's '#' may hold any bytes).
TEST_F(FileTrustTest, WvHeaderEndsAtItsFirstZeroByte) {
  const std::string samples = Int16Pairs({32767, 0, 0, -32767});
  const std::string nul(1, '\0');
  struct Case {
    std::string file;
    std::string message;  // empty: reads two samples
  } cases[] = {
      {"{TYPE: SMU-WV,0}{CLOCK:1000}{SAMPLES:2}{WAVEFORM-9:#" + samples + "}", ""},
      {"{TYPE: SMU-WV,0}{CLOCK:1000}" + nul + "{SAMPLES:2}{WAVEFORM-9:#" + samples + "}",
       "The parameter \"WAVEFORM\" was not found in the R&S wv file."},
      {"{TYPE: SMU-WV,0}" + nul + "{CLOCK:1000}{SAMPLES:2}{WAVEFORM-9:#" + samples + "}",
       "The parameter \"CLOCK\" was not found in the R&S wv file."},
      {"{TYPE: SMU-WV,0}{CLOCK:1000}{SAMPLES:2}{WAVEFORM-9:" + nul + "#" + samples + "}",
       "The parameter \"WAVEFORM\" was not found in the R&S wv file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Write("a.wv", c.file);
    auto m = Manager("a.wv", 0);
    const Played p = Play(*m);
    EXPECT_EQ(p.message, c.message.empty() ? "" : "Transmitter 1: " + c.message);
    if (c.message.empty()) {
      EXPECT_EQ(p.samples, (std::vector<CQComplex>{{1.0f, 0.0f}, {0.0f, -1.0f}}));
    }
  }
}

// Files without samples, and header values that give no usable rate or
// sample, say what is wrong and with which file.
TEST_F(FileTrustTest, ClearMessagesForEmptyFilesAndUnplayableValues) {
  lv_iqbin::Header empty{1, 0, 1e3, 0.0, 0.0};
  struct Case {
    const char* what;
    int txtType;
    std::string name;
    std::string text;
    std::string dataName;
    std::string data;
    std::string message;  // %s: the file it names
    std::string named;
  };
  // The text file name, whose line `line` holds a value that is not a finite number.
  const auto notFinite = [](const char* what, int txtType, const char* name, const char* text, int line) {
    return Case{what, txtType, name, text, "", "",
                "The value on line " + std::to_string(line) + " of the file \"%s\" is not a finite number.", name};
  };
  const Case cases[] = {
      {".wvd without samples", 0, "e.wvh", "{TYPE:RAW16LE}{CLOCK:1000}", "e.wvd", "",
       "The file \"%s\" holds no samples.", "e.wvd"},
      {".siqd of 3 bytes", 0, "e.siqh", "RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:1000\nDataScale:1\n", "e.siqd",
       "abc", "The file \"%s\" holds no samples.", "e.siqd"},
      {"empty .bin", 0, "e.bin.txt", "YScale 1\nXDelta 1e-3\n", "e.bin", "", "The file \"%s\" holds no samples.",
       "e.bin"},
      {".iqbin of 0 samples", 0, "e.iqbin", std::string(reinterpret_cast<const char*>(&empty), sizeof empty), "", "",
       "The file \"%s\" holds no samples.", "e.iqbin"},
      {".wv of 0 samples", 0, "e.wv", "{TYPE: SMU-WV,0}{CLOCK:1000}{SAMPLES:0}{WAVEFORM-1:#}", "", "",
       "The file \"%s\" holds no samples.", "e.wv"},
      {"a time step with no finite rate", 10, "t.txt", "0,1,2\n1e-320,3,4\n", "", "",
       "The value of \"time\" in the file \"%s\" is not valid.", "t.txt"},
      {"a VSA step of 0", 7, "v.txt", "XDelta 0\n1,2\n", "", "", "The value of \"XDelta\" in the file \"%s\" is not valid.",
       "v.txt"},
      {"a negative .bin step", 0, "n.bin.txt", "YScale 1\nXDelta -1e-6\n", "n.bin", Int16Pairs({1, 2}),
       "The value of \"XDelta\" in the file \"%s\" is not valid.", "n.bin.txt"},
      notFinite("a pattern-generator value beyond the float range", 12, "p.txt", "0.5\n0.25\n1e39\n0\n", 3),
      notFinite("a generic value beyond the float range", 9, "g.txt", "0.5 0.25\n1 -1e39\n", 2),
      // VSA text refuses what the generic and pattern-generator readers refuse.
      notFinite("an Agilent VSA value nan", 6, "a.txt", "XDelta 1e-6\n1 2\nnan 3\n", 3),
      notFinite("an ADI VSA value inf", 7, "b.txt", "XDelta 1e-6\n1,2\n3,inf\n", 3),
      notFinite("an ADI VSA value beyond the float range (microseconds)", 8, "c.txt", "XDelta 1\n-1e39,0\n", 2),
      notFinite("an Agilent VSA value -infinity", 6, "d.txt", "XDelta 1e-6\nY\n1 -infinity\n", 3),
      // A time step of 1e308: a rate whose period is not finite.
      {"a time step of 1e308", 10, "s.txt", "0,1,2\n1e308,3,4\n", "", "",
       "The value of \"time\" in the file \"%s\" is not valid.", "s.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.name, c.text);
    if (!c.dataName.empty()) Write(c.dataName, c.data);
    auto m = Manager(c.name, c.txtType);
    const Played p = Play(*m);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Transmitter 1: " + lv::FormatC(c.message.c_str(), P(c.named).c_str()));
  }
}

// What a test puts where a file would be.
enum Special { kFifo, kSocket, kDevice, kFolder };

// Makes path a FIFO, a bound socket, a link to /dev/null or a folder; returns
// the socket's descriptor (for the caller to close) or -1, and -2 when the
// node could not be made.
int MakeSpecial(Special kind, const std::string& path) {
  switch (kind) {
    case kFifo:
      return ::mkfifo(path.c_str(), 0600) == 0 ? -1 : -2;
    case kSocket: {
      sockaddr_un address{};
      if (path.size() >= sizeof address.sun_path) return -2;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return -2;
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -2;
      }
      return fd;
    }
    case kDevice:
      fs::create_symlink("/dev/null", path);
      return -1;
    case kFolder:
      fs::create_directory(path);
      return -1;
  }
  return -2;
}

// A FIFO, socket, device or folder given as an input (or as the data or
// header half of a pair) is refused at once, naming the file and what it
// is: the open never waits for a writer, so a Start never freezes the
// data-manager thread.
TEST_F(FileTrustTest, SpecialFilesAreRefusedWithoutBlocking) {
  const std::string xhdr =
      "<data_files>\r\n<data_file samples=\"1\" sample_rate=\"1000\" scale_factor=\"1\" />\r\n</data_files>\r\n";
  struct Case {
    const char* what;
    int txtType;
    std::string name;     // the name the manager is given
    std::string special;  // the file made special
    std::string other;    // the other file of a pair, written as a good file ("" none)
    std::string otherText;
    Special kind;
    const char* is;
  } cases[] = {
      {".wv", 0, "a.wv", "a.wv", "", "", kFifo, "a FIFO (named pipe)"},
      {".iqbin", 0, "a.iqbin", "a.iqbin", "", "", kFifo, "a FIFO (named pipe)"},
      {"Agilent VSA text", 6, "a.txt", "a.txt", "", "", kFifo, "a FIFO (named pipe)"},
      {"ADI VSA text", 7, "a.txt", "a.txt", "", "", kFifo, "a FIFO (named pipe)"},
      {"generic text", 9, "a.txt", "a.txt", "", "", kFifo, "a FIFO (named pipe)"},
      {"generic csv", 11, "a.csv", "a.csv", "", "", kFifo, "a FIFO (named pipe)"},
      {"pattern-generator text", 13, "a.txt", "a.txt", "", "", kFifo, "a FIFO (named pipe)"},
      {".wvh header", 0, "a.wvh", "a.wvh", "a.wvd", "1234", kFifo, "a FIFO (named pipe)"},
      {".wvd data", 0, "a.wvh", "a.wvd", "a.wvh", "{TYPE:RAW16LE}{CLOCK:1000}", kFifo, "a FIFO (named pipe)"},
      {".siqd data", 0, "a.siqh", "a.siqd", "a.siqh",
       "RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:1000\nDataScale:1\n", kFifo, "a FIFO (named pipe)"},
      {".bin.txt header", 0, "a.bin.txt", "a.bin.txt", "a.bin", "1234", kFifo, "a FIFO (named pipe)"},
      {".bin data", 0, "a.bin.txt", "a.bin", "a.bin.txt", "YScale 1\nXDelta 1e-3\n", kFifo, "a FIFO (named pipe)"},
      {".xhdr header", 0, "a.xhdr", "a.xhdr", "a.xdat", "1234", kFifo, "a FIFO (named pipe)"},
      {".xdat data", 0, "a.xhdr", "a.xdat", "a.xhdr", xhdr, kFifo, "a FIFO (named pipe)"},
      {"a socket as .wv", 0, "s.wv", "s.wv", "", "", kSocket, "a socket"},
      {"a socket as text", 9, "s.txt", "s.txt", "", "", kSocket, "a socket"},
      {"a link to /dev/null as .iqbin", 0, "d.iqbin", "d.iqbin", "", "", kDevice, "a character device"},
      {"a link to /dev/null as text", 10, "d.txt", "d.txt", "", "", kDevice, "a character device"},
      {"a link to /dev/null as .wvd data", 0, "d.wvh", "d.wvd", "d.wvh", "{TYPE:RAW16LE}{CLOCK:1000}", kDevice,
       "a character device"},
      {"a folder as .wv", 0, "f.wv", "f.wv", "", "", kFolder, "a folder"},
      {"a folder as text", 12, "f.txt", "f.txt", "", "", kFolder, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!c.other.empty()) Write(c.other, c.otherText);
    const std::string special = P(c.special);
    const int socketFd = MakeSpecial(c.kind, special);
    ASSERT_NE(socketFd, -2) << "cannot make " << special;
    auto m = Manager(c.name, c.txtType);
    // The Start runs on a thread of its own: should an open wait for a
    // writer, the test opens the FIFO for writing (which releases it) and
    // fails, rather than hang.
    std::packaged_task<Played()> start([&] { return Play(*m); });
    std::future<Played> result = start.get_future();
    std::thread runner(std::move(start));
    const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
      for (int k = 0; k < 100 && result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++k) {
        const int writer = ::open(special.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
    runner.join();
    if (socketFd >= 0) ::close(socketFd);
    EXPECT_TRUE(finished) << "the Start waited in the open of " << special;
    const Played p = result.get();
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Transmitter 1: The file \"" + special + "\" is " + c.is +
                             ", not a regular file: only regular files can be read.");
  }
}

// A .bin pair named by a bare relative name in the working folder is read.
TEST_F(FileTrustTest, BinPairByBareNameInTheWorkingFolder) {
  Write("a.bin.txt", "YScale 0.5\nXDelta 1e-6\n");
  Write("a.bin", Int16Pairs({2, -4, 6, -8}));
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  CQMultiDataMgr m;
  m.SetIQFileName(L"a.bin", 0);
  const Played p = Play(m);
  fs::current_path(before);
  ASSERT_TRUE(p.ok) << p.message;
  EXPECT_EQ(p.samples, (std::vector<CQComplex>{{1.0f, -2.0f}, {3.0f, -4.0f}}));
}

// A save to a name that is a FIFO, a socket or a device (a link to
// /dev/null) is refused, naming what it is, before anything is written: the
// node stays, never replaced by a regular file.
TEST_F(FileTrustTest, SavesRefuseFifosSocketsAndDevices) {
  const struct {
    Special kind;
    const char* is;
  } kinds[] = {{kFifo, "a FIFO (named pipe)"}, {kSocket, "a socket"}, {kDevice, "a character device"}};
  for (const Writer& w : Writers()) {
    for (const std::string& special : w.files) {
      for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(w.what) + ": " + special + " is " + k.is);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const std::string& f : w.files) {
          if (f != special) Write(f, "old");
        }
        const std::string path = P(special);
        const int socketFd = MakeSpecial(k.kind, path);
        ASSERT_NE(socketFd, -2) << "cannot make " << path;
        const auto e = Catch([&] { w.save(P(w.files[0])); });
        if (socketFd >= 0) ::close(socketFd);
        const std::string named = k.kind == kDevice ? "/dev/null" : path;
        EXPECT_EQ(e.message, CreateFailure(special) + " The file \"" + named + "\" is " + k.is +
                                 ", not a regular file: a save replaces only a regular file.");
        const fs::file_status st = fs::symlink_status(path);
        EXPECT_TRUE(k.kind == kFifo ? fs::is_fifo(st) : k.kind == kSocket ? fs::is_socket(st) : fs::is_symlink(st))
            << "the node was replaced";
        for (const std::string& f : w.files) {
          if (f != special) {
            EXPECT_EQ(Slurp(f), "old") << f;
          }
        }
        EXPECT_EQ(Strays(w.files), std::vector<std::string>{});
      }
    }
  }
}

// The pair is committed by two renames, data file first. When the
// header's rename fails after the data file's succeeded (here its temporary
// file has gone meanwhile), the old data file is put back: the
// next Start plays the old samples, never new samples at the old rate and
// level; a new pair leaves no data file.
TEST_F(FileTrustTest, AFailedHeaderRenamePutsTheOldDataFileBack) {
  const std::vector<CQComplex> old = {{0.5f, -0.25f}, {0.125f, 1.0f}, {-1.0f, 0.0f}};
  const auto newer = Array({{1.0f, 1.0f}}, 2e6);
  for (const bool oldPair : {true, false}) {
    SCOPED_TRACE(oldPair ? "over an old pair" : "a new pair");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (oldPair) SavePair(P("w.wvh"), *Array(old, 1e6));
    const std::string oldData = oldPair ? Slurp("w.wvd") : "";
    CQRSWvdhFile f;
    f.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.5f));
    f.SetSampleRate(2e6);
    f.SetFileName(W("w.wvh").c_str());
    f.WriteHeader();
    f.WriteData(newer.get());
    // The header's temporary file (made first, so numbered first) goes.
    std::vector<std::pair<int, fs::path>> temps;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string n = entry.path().filename().string();
      if (n.rfind(".tmp-", 0) == 0) temps.emplace_back(std::stoi(n.substr(n.rfind('-') + 1)), entry.path());
    }
    ASSERT_EQ(temps.size(), 2u);
    std::sort(temps.begin(), temps.end());
    fs::remove(temps[0].second);
    const auto e = Catch([&] { f.FinishDataFile(); });
    EXPECT_EQ(e.message, "Error writing to R&S wvh header file. The file \"" + P("w.wvh") +
                             "\" cannot be written: No such file or directory.");
    if (oldPair) {
      EXPECT_EQ(Slurp("w.wvd"), oldData) << "the old data file was replaced";
    } else {
      EXPECT_FALSE(Exists("w.wvd")) << "the new data file stayed without its header";
    }
    EXPECT_EQ(Strays({"w.wvh", "w.wvd"}), std::vector<std::string>{});
  }
}

// Pairs from tools that write upper-case names (FAT media) are read by the
// name of either half, also when the halves differ in the case of their
// extension; the partner is never looked for under a lower-case name alone.
TEST_F(FileTrustTest, PairsWithUpperCaseExtensionsAreRead) {
  const std::string data = Int16Pairs({2, -4, 6, -8});
  struct Format {
    const char* what;
    std::string headerExt, dataExt;  // lower-case
    std::string headerText;
    float scale;
  } formats[] = {
      {".wvh/.wvd", ".wvh", ".wvd", "{TYPE:RAW16LE}{CLOCK:1000}", 1.0f / 32767.0f},
      {".siqh/.siqd", ".siqh", ".siqd", "RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:1000\nDataScale:0.5\n", 0.5f},
      {".bin.txt/.bin", ".bin.txt", ".bin", "YScale 0.5\nXDelta 1e-3\n", 0.5f},
      {".xhdr/.xdat", ".xhdr", ".xdat",
       "<data_file samples=\"2\" sample_rate=\"1000\" scale_factor=\"1.52587890625e-05\" />", 1.0f},
  };
  // In the ASCII fold: a Turkish locale's toupper leaves "i".
  auto upper = [](const std::string& s) { return lv::AsciiUpper(s); };
  for (const Format& f : formats) {
    // The names on the disk, and the half the user picks.
    const struct {
      std::string header, data;
      bool pickHeader;
    } cases[] = {
        {"REC1" + upper(f.headerExt), "REC1" + upper(f.dataExt), true},
        {"REC1" + upper(f.headerExt), "REC1" + upper(f.dataExt), false},
        {"REC1" + upper(f.headerExt), "REC1" + f.dataExt, true},
        {"REC1" + f.headerExt, "REC1" + upper(f.dataExt), false},
        {"rec1" + f.headerExt, "rec1" + upper(f.dataExt), true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.what) + ": " + c.header + " and " + c.data + ", picked " +
                   (c.pickHeader ? c.header : c.data));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      Write(c.header, f.headerText);
      Write(c.data, data);
      auto m = Manager(c.pickHeader ? c.header : c.data, 0);
      const Played p = Play(*m);
      ASSERT_TRUE(p.ok) << p.message;
      EXPECT_EQ(p.rate, 1000.0);
      EXPECT_EQ(p.samples, (std::vector<CQComplex>{{2 * f.scale, -4 * f.scale}, {6 * f.scale, -8 * f.scale}}));
    }
    // Two data files that differ only in case: which one is meant is not
    // clear, and neither is taken.
    SCOPED_TRACE(std::string(f.what) + ": two partners");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("REC1" + upper(f.headerExt), f.headerText);
    Write("REC1" + f.dataExt, data);
    std::string mixed = "REC1" + f.dataExt;
    mixed[5] = lv::AsciiUpper(mixed[5]);
    Write(mixed, data);
    auto m = Manager("REC1" + upper(f.headerExt), 0);
    const Played p = Play(*m);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Transmitter 1: The files \"" + P(std::min(mixed, "REC1" + f.dataExt)) + "\" and \"" +
                             P(std::max(mixed, "REC1" + f.dataExt)) +
                             "\" differ only in the case of their extension: which of them belongs to the recording "
                             "is not clear.");
  }
}

// Every pair format reads the half the user picked as picked, whatever its
// case, and takes only its partner by the case rule: with "rec.Wvh",
// "rec.wvh" and "rec.wvd" in the folder, "rec.Wvh" plays its own header, not
// the lower-case one the partner rule would name.
TEST_F(FileTrustTest, TheHalfPickedIsReadAsNamedInEveryPairFormat) {
  const std::string d1 = Int16Pairs({2, -4, 6, -8});
  const std::string d2 = Int16Pairs({1, -1, 3, -3});
  struct Format {
    const char* what;
    std::string headerExt, dataExt;  // lower-case
    std::function<std::string(double rate)> header;
    float scale;
  } formats[] = {
      {".wvh/.wvd", ".wvh", ".wvd", [](double r) { return "{TYPE:RAW16LE}{CLOCK:" + Num(r) + "}"; },
       1.0f / 32767.0f},
      {".siqh/.siqd", ".siqh", ".siqd",
       [](double r) { return "RSASIQHT:1\nNumberFormat:IQ-Int16\nSampleRate:" + Num(r) + "\nDataScale:0.5\n"; },
       0.5f},
      {".bin.txt/.bin", ".bin.txt", ".bin", [](double r) { return "YScale 0.5\nXDelta " + Num(1.0 / r) + "\n"; },
       0.5f},
      {".xhdr/.xdat", ".xhdr", ".xdat",
       [](double r) {
         return "<data_file samples=\"2\" sample_rate=\"" + Num(r) +
                "\" scale_factor=\"1.52587890625e-05\" />";
       },
       1.0f},
  };
  // ".wvh" as ".Wvh": a mixed case, which gives its partner in lower case.
  const auto mixed = [](std::string ext) {
    ext[1] = lv::AsciiUpper(ext[1]);
    return ext;
  };
  const auto samples = [](const std::string& bytes, float scale) {
    std::vector<CQComplex> v;
    for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
      int16_t iq[2];
      std::memcpy(iq, bytes.data() + k, 4);
      v.emplace_back(iq[0] * scale, iq[1] * scale);
    }
    return v;
  };
  for (const Format& f : formats) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("rec" + mixed(f.headerExt), f.header(1000.0));
    Write("rec" + f.headerExt, f.header(2000.0));
    Write("rec" + f.dataExt, d1);
    Write("rec" + mixed(f.dataExt), d2);
    const struct {
      std::string picked;
      double rate;
      const std::string& data;
    } cases[] = {
        {"rec" + mixed(f.headerExt), 1000.0, d1},  // its own header, the lower-case data file
        {"rec" + mixed(f.dataExt), 2000.0, d2},    // its own data, the lower-case header
        {"rec" + f.headerExt, 2000.0, d1},
        {"rec" + f.dataExt, 2000.0, d1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.what) + ": picked " + c.picked);
      auto m = Manager(c.picked, 0);
      const Played p = Play(*m);
      ASSERT_TRUE(p.ok) << p.message;
      EXPECT_EQ(p.rate, c.rate);
      EXPECT_EQ(p.samples, samples(c.data, f.scale));
    }
  }
}

// A pair saved under any case of its extension reads back as itself by
// either of its names, beside older pairs and orphan halves in every case:
// the samples, rate and level a Start plays are those saved. The save writes
// the two files it names before it begins (those the question asks about)
// and removes none; where an older file would be taken with a file written
// (or could not be told from it), the save is refused before anything is
// written, naming that file, and every file stays byte for byte.
TEST_F(FileTrustTest, APairSavedUnderAnyCaseReadsBackAsItselfByEitherName) {
  const auto saved = Array({{0.5f, -0.25f}, {0.125f, 1.0f}, {-0.75f, 0.375f}, {0.0625f, -0.5f}}, 2.5e6);
  // What a play of the pair gives when nothing else is in its folder.
  fs::create_directories(dir_ / "alone");
  SavePair(P("alone/rec.wvh"), *saved);
  auto alone = Manager("alone/rec.wvh", 0);
  const Played expected = Play(*alone);
  ASSERT_TRUE(expected.ok) << expected.message;
  ASSERT_EQ(expected.samples.size(), 4u);

  const struct {
    const char* name;
    const char* partner;
  } saves[] = {{"rec.Wvh", "rec.wvd"}, {"rec.Wvd", "rec.wvh"}, {"REC.wvh", "REC.wvd"}, {"rec.WVH", "rec.WVD"}};
  // Older files beside: pairs and orphan halves under both bases and in
  // four cases of the extension, and two mixtures. Each old header has its
  // own clock and level, each old data file its own samples.
  std::vector<std::vector<std::string>> besides = {{}, {"rec.wvh", "rec.wvd", "rec.WVH"}, {"rec.WVH", "rec.wvd"}};
  for (const char* base : {"rec", "REC"}) {
    for (const auto& [h, d] : std::vector<std::pair<const char*, const char*>>{
             {".wvh", ".wvd"}, {".WVH", ".WVD"}, {".Wvh", ".Wvd"}, {".wVH", ".wVD"}}) {
      besides.push_back({std::string(base) + h, std::string(base) + d});
      besides.push_back({std::string(base) + h});
      besides.push_back({std::string(base) + d});
    }
  }
  for (const auto& save : saves) {
    for (const std::vector<std::string>& beside : besides) {
      std::string trace = std::string("saved as ") + save.name + " beside";
      for (const std::string& n : beside) trace += " " + n;
      SCOPED_TRACE(trace);
      fs::remove_all(dir_ / "x");
      fs::create_directories(dir_ / "x");
      std::map<std::string, std::string> old;
      int k = 0;
      for (const std::string& n : beside) {
        ++k;
        const bool header = lv::AsciiLower(n).ends_with(".wvh");
        old[n] = header ? "{TYPE:RAW16LE}{CLOCK:" + Num(1000.0 * k) + "}{REFLEVEL:-" + Num(3.0 * k) + "}"
                        : Int16Pairs({static_cast<int16_t>(100 * k), 7, -9, static_cast<int16_t>(k)});
        Write("x/" + n, old[n]);
      }
      const std::wstring path = W("x/" + std::string(save.name));
      // Header, then data file: the name as given and its partner.
      const bool dataNamed = lv::AsciiLower(std::string(save.name)).ends_with(".wvd");
      const std::string header = dataNamed ? save.partner : save.name;
      const std::string data = dataNamed ? save.name : save.partner;
      const std::vector<std::wstring> written = {W("x/" + header), W("x/" + data)};
      RecordingSave planned;
      const auto refusal = Catch([&] { planned = CQRSWvdhFile().PlanSave(path.c_str()); });
      if (refusal.thrown) {
        // Refused before anything is written, naming an older file of the
        // folder that a play would take with a file written; every file
        // stays as it was.
        const size_t open = refusal.message.find('"');
        const size_t close = refusal.message.find('"', open + 1);
        ASSERT_EQ(refusal.message.rfind("The file \"", 0), 0u) << refusal.message;
        const std::string inTheWay = fs::path(refusal.message.substr(open + 1, close - open - 1)).filename().string();
        EXPECT_EQ(old.count(inTheWay), 1u) << refusal.message;
        EXPECT_NE(refusal.message.find("\nChoose another name, or rename or remove \""), std::string::npos);
        EXPECT_TRUE(Catch([&] { SavePair(lv::WideToUtf8(path), *saved); }).thrown) << "the writer saved";
        for (const auto& [n, bytes] : old) EXPECT_EQ(Slurp("x/" + n), bytes) << n;
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / "x"), fs::directory_iterator())),
                  old.size());
        continue;
      }
      EXPECT_EQ(planned.Written(), written);
      SavePair(lv::WideToUtf8(path), *saved);
      // Both names play the pair saved.
      for (const char* name : {save.name, save.partner}) {
        SCOPED_TRACE(std::string("played as ") + name);
        auto m = Manager("x/" + std::string(name), 0);
        const Played p = Play(*m);
        ASSERT_TRUE(p.ok) << p.message;
        EXPECT_EQ(p.rate, expected.rate);
        EXPECT_EQ(p.samples, expected.samples);
      }
      // Nothing goes; an old file not written stays byte for byte.
      for (const auto& [n, bytes] : old) {
        ASSERT_TRUE(Exists("x/" + n)) << n << " was removed";
        if (std::find(written.begin(), written.end(), W("x/" + n)) == written.end()) {
          EXPECT_EQ(Slurp("x/" + n), bytes) << n << " was not written";
        }
      }
      // In the folder: the two files written and the old files kept.
      for (const auto& entry : fs::directory_iterator(dir_ / "x")) {
        const std::string n = entry.path().filename().string();
        const bool written = n == save.name || n == save.partner;
        EXPECT_TRUE(written || (old.count(n) != 0 && Slurp("x/" + n) == old[n])) << n;
      }
    }
  }
}

// A save to an upper-case name writes both halves in upper case; beside a
// pair whose extensions differ only in case it writes the names given and
// leaves that pair as it was (a reader takes the exact name first). A data
// file alone in another case would be played with the header written: that
// save is refused, naming it, and nothing changes.
TEST_F(FileTrustTest, PairsSavedByUpperCaseNamesKeepTheirCase) {
  const auto a = Array({{0.5f, -0.25f}, {0.125f, 1.0f}}, 1e6);
  auto names = [&] {
    std::vector<std::string> n = Strays({});
    std::sort(n.begin(), n.end());
    return n;
  };
  const auto saved = [&](const char* name) {
    const auto e = Catch([&] { SavePair(P(name), *a); });
    EXPECT_FALSE(e.thrown) << name << ": " << e.message;
  };
  saved("NEW.WVH");
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.WVD", "NEW.WVH"}));
  saved("new.wvd");
  fs::remove(dir_ / "NEW.WVD");
  Write("NEW.wvd", "old data");
  const auto refused = Catch([&] { SavePair(P("NEW.WVH"), *a); });
  EXPECT_EQ(refused.message.rfind("The file \"NEW.wvd\" is in the way of saving \"NEW.WVH\" and \"NEW.WVD\"", 0), 0u)
      << refused.message;
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.WVH", "NEW.wvd", "new.wvd", "new.wvh"}));
  Write("NEW.wvh", "{TYPE:RAW16LE}{CLOCK:1000}");
  saved("NEW.WVH");
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.WVD", "NEW.WVH", "NEW.wvd", "NEW.wvh", "new.wvd", "new.wvh"}));
  EXPECT_EQ(Slurp("NEW.wvd"), "old data");
  EXPECT_EQ(Slurp("NEW.wvh"), "{TYPE:RAW16LE}{CLOCK:1000}");
  auto m = Manager("NEW.WVH", 0);
  const Played p = Play(*m);
  ASSERT_TRUE(p.ok) << p.message;
  EXPECT_EQ(p.samples.size(), 2u);
}

}  // namespace
