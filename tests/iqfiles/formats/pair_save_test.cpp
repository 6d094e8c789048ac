// Saves of the .wvh/.wvd pair made of several steps, pairs whose two files
// are one, and the names files are saved and read under: a save is committed
// whole or the old files stay byte for byte; a file is never written under
// another name than the one asked for.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iqfiles/formats/bin_pair.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/iqtxt.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/vsa_text.h"
#include "iqfiles/formats/wv.h"
#include "iqfiles/formats/xdat.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using lv_test::Catch;
using lv_test::CaughtError;

class PairSaveTest : public lv_test::TempDirTest {
 protected:
  static std::unique_ptr<CQCArrayTD> Array(const std::vector<CQComplex>& samples, double rate = 1e6) {
    auto a = std::make_unique<CQCArrayTD>();
    if (!samples.empty()) {
      a->Set(samples.data(), static_cast<int>(samples.size()), rate, 0.0);
    } else {
      a->SetSampleRate(rate);
    }
    a->SetCenterFreq(2.4e9);
    return a;
  }
  // The header, a data call for each chunk, then (unless finish is false)
  // the data file's finish.
  static void WriteChunks(CQRSWvdhFile& w, const std::vector<std::vector<CQComplex>>& chunks, bool finish = true) {
    std::vector<std::unique_ptr<CQCArrayTD>> arrays;
    for (const auto& c : chunks) arrays.push_back(Array(c));
    w.WriteHeader();
    for (const auto& a : arrays) w.WriteData(a.get());
    if (finish) w.FinishDataFile();
  }
  // A whole save of a.wvh/a.wvd as the time-domain plot makes it.
  void SavePair(const std::vector<CQComplex>& samples) {
    CQRSWvdhFile w;
    w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
    w.SetSampleRate(1e6);
    w.SetCenterFreq(2.4e9);
    w.SetFileName(W("a.wvh").c_str());
    WriteChunks(w, {samples});
  }
  std::vector<CQComplex> ReadPair(double* rate = nullptr) {
    CQRSWvdhFile r;
    r.SetFileName(W("a.wvd").c_str());
    CQFileInfo info;
    r.GetFileInfo(&info);
    if (rate != nullptr) *rate = info.sampleRate;
    r.ReadData();
    const CQCArrayTD* out = r.GetOutput();
    return std::vector<CQComplex>(out->GetDataPtr(), out->GetDataPtr() + out->GetNumPoints());
  }
  void ExpectNoTemporaryFiles() {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
};

// Each save below fails at one of its steps; the old pair stays as it was,
// byte for byte, and the caller hears why.
TEST_F(PairSaveTest, ASaveThatFailsAtAnyStepLeavesTheOldPair) {
  const float tiny = std::numeric_limits<float>::denorm_min() * 16;
  struct Case {
    const char* what;
    std::function<void(CQRSWvdhFile&)> steps;  // after SetFileName
    const char* message;
  } cases[] = {
      {"no samples at all", [](CQRSWvdhFile& w) { WriteChunks(w, {std::vector<CQComplex>{}}); },
       "There are no samples to write to the R&S wvd data file."},
      {"a header and no data call", [](CQRSWvdhFile& w) { WriteChunks(w, {}); },
       "There are no samples to write to the R&S wvd data file."},
      {"a denormal scale (its level would read back as -200 dBm)",
       [&](CQRSWvdhFile& w) {
         w.SetScale(tiny);
         WriteChunks(w, {{{1e-38f, 0.0f}}});
       },
       "The level of the samples to write is beyond what an R&S wvh header file holds."},
      {"a scale of 0, the header left to the destructor",
       [](CQRSWvdhFile& w) {
         w.SetScale(0.0f);
         WriteChunks(w, {{{0.5f, 0.5f}}}, false);
       },
       "The level of the samples to write is beyond what an R&S wvh header file holds."},
      {"a scale set to 0 after the header, the header left to the destructor",
       [](CQRSWvdhFile& w) {
         const auto a = Array({{0.5f, 0.5f}});
         w.WriteHeader();
         w.SetScale(0.0f);
         w.WriteData(a.get());
       },
       "Programming error: Scale factor must be set before calling WriteData() for R&S wvd data files."},
      {"no array in the second data call",
       [](CQRSWvdhFile& w) {
         const auto a = Array({{0.5f, 0.5f}});
         w.WriteHeader();
         w.WriteData(a.get());
         w.WriteData(nullptr);
       },
       "Null pointer to input data."},
      {"a NaN in the second data call",
       [](CQRSWvdhFile& w) { WriteChunks(w, {{{0.5f, 0.5f}}, {{std::numeric_limits<float>::quiet_NaN(), 0.0f}}}); },
       "The samples to write include values that are not finite."},
      {"every chunk too quiet for the level",
       [](CQRSWvdhFile& w) { WriteChunks(w, {{{1e-9f, 0.0f}}, {{0.0f, -1e-9f}}}); },
       "The samples to write are too small for their level: all would be written as zero."},
  };
  SavePair({{0.25f, -0.5f}, {1.0f, 0.0f}});
  const std::string header = Slurp("a.wvh"), data = Slurp("a.wvd");
  ASSERT_EQ(data.size(), 8u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CaughtError e = Catch([&] {
      CQRSWvdhFile w;
      w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
      w.SetSampleRate(5e5);
      w.SetFileName(W("a.wvd").c_str());
      c.steps(w);
    });
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(Slurp("a.wvh"), header);
    EXPECT_EQ(Slurp("a.wvd"), data);
  }
  ExpectNoTemporaryFiles();
}

// A quiet chunk is part of the waveform when the save as a whole has signal.
TEST_F(PairSaveTest, AQuietChunkAmongOthersIsSavedAsZeros) {
  const std::vector<CQComplex> loud = {{1.0f, -0.5f}, {0.25f, 0.0f}};
  const std::vector<CQComplex> quiet = {{1e-9f, -1e-9f}};
  for (const bool quietFirst : {false, true}) {
    SCOPED_TRACE(quietFirst ? "quiet first" : "quiet last");
    {
      CQRSWvdhFile w;
      w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
      w.SetSampleRate(1e6);
      w.SetFileName(W("a.wvd").c_str());
      WriteChunks(w, {quietFirst ? quiet : loud, quietFirst ? loud : quiet});
    }
    const std::vector<CQComplex> got = ReadPair();
    ASSERT_EQ(got.size(), 3u);
    const CQComplex zero = got[quietFirst ? 0 : 2];
    EXPECT_EQ(zero.re, 0.0f);
    EXPECT_EQ(zero.im, 0.0f);
    EXPECT_NEAR(got[quietFirst ? 1 : 0].re, 1.0f, 1e-3);
  }
}

// Rates that six decimals cannot carry are written so that the reader gets
// them back, never as CLOCK:0.000000.
TEST_F(PairSaveTest, TinyRatesReadBack) {
  for (const double rate : {1e-7, 4.9e-7, 1e-300}) {
    SCOPED_TRACE(rate);
    CQRSWvdhFile w;
    w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
    w.SetSampleRate(rate);
    w.SetFileName(W("a.wvd").c_str());
    WriteChunks(w, {{{0.5f, 0.5f}}});
    double got = 0.0;
    ASSERT_EQ(ReadPair(&got).size(), 1u);
    EXPECT_EQ(got, rate);
  }
}

// a.wvd is a link to a.wvh: a save would rename both halves onto one file,
// a read would take the header's text for samples. Both are refused, naming
// both files; the files stay as they were.
TEST_F(PairSaveTest, APairWhoseTwoFilesAreOneIsRefused) {
  const std::string headerText = "{TYPE:RAW16LE}{COMPONENTS:IQ}{CLOCK:1000000.000000}";
  for (const char* link : {"a.wvh", "./a.wvh"}) {
    SCOPED_TRACE(link);
    fs::remove(dir_ / "a.wvd");
    Write("a.wvh", headerText);
    fs::create_symlink(link, dir_ / "a.wvd");
    const std::string expected = "The data file \"" + P("a.wvd") + "\" and the header file \"" + P("a.wvh") +
                                 "\" are one file.";
    CQRSWvdhFile r;
    r.SetFileName(W("a.wvh").c_str());
    CQFileInfo info;
    const CaughtError read = Catch([&] {
      r.GetFileInfo(&info);
      r.ReadData();
    });
    EXPECT_EQ(read.message, expected);

    const CaughtError save = Catch([&] { SavePair({{0.5f, 0.5f}}); });
    EXPECT_EQ(save.message, expected);
    EXPECT_TRUE(fs::is_symlink(dir_ / "a.wvd"));
    EXPECT_EQ(Slurp("a.wvh"), headerText);
  }
  // The .bin pair likewise.
  Write("b.bin.txt", "XDelta:\t1e-6\nYScale:\t1\n");
  fs::create_symlink("b.bin.txt", dir_ / "b.bin");
  CQAgilentBinFile bin;
  bin.SetFileName(W("b.bin").c_str());
  EXPECT_EQ(Catch([&] { bin.ReadNumDataPoints(); }).message,
            "The data file \"" + P("b.bin") + "\" and the header file \"" + P("b.bin.txt") + "\" are one file.");
  ExpectNoTemporaryFiles();
}

// Every writer, by the name it is given.
struct Writer {
  const char* extension;
  std::function<void(const std::wstring&, const CQCArrayTD&)> save;
};

// The save of the writers that take the whole array in one call.
template <typename File>
void WriteWhole(const std::wstring& name, const CQCArrayTD& a) {
  File w;
  w.SetFileName(name.c_str());
  w.WriteToFile(&a);
}

std::vector<Writer> Writers() {
  return {
      {".iqbin", WriteWhole<CLumvardBinFile>},
      {".iqtxt", WriteWhole<CLumvardTxtFile>},
      {".wv",
       [](const std::wstring& name, const CQCArrayTD& a) {
         CQWriteRSWvFile w;
         w.clock = 1e6;
         w.SetFileName(name.c_str());
         w.WriteHeader();
         w.WriteData(&a);
       }},
      {".txt", WriteWhole<CQADIVSATxtFile>},
      {".wvd",
       [](const std::wstring& name, const CQCArrayTD& a) {
         CQRSWvdhFile w;
         w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
         w.SetSampleRate(1e6);
         w.SetFileName(name.c_str());
         w.WriteHeader();
         w.WriteData(&a);
         w.FinishDataFile();
       }},
  };
}

// A name that is not UTF-8 (Latin-1 bytes, a stray 0xFF) is saved under its
// own bytes and read back by the same wide name; a name as long as a folder
// takes is saved too (the temporary name does not grow with it).
TEST_F(PairSaveTest, FilesAreSavedUnderTheBytesOfTheirName) {
  const auto a = Array({{0.5f, -0.25f}, {1.0f, 0.0f}});
  const long nameMax = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GE(nameMax, 255);
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.extension);
    const std::string ext = w.extension;
    const std::string latin1 = "caf\xE9\xFF" + ext;
    const std::string longest = std::string(static_cast<size_t>(nameMax) - ext.size(), 'n') + ext;
    for (const std::string& bytes : {latin1, longest}) {
      // The wide name keeps each byte that is not UTF-8 as U+DC00 + byte.
      std::wstring name = W("");
      for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        name.push_back(static_cast<wchar_t>(b < 0x80 ? b : 0xDC00 + b));
      }
      const CaughtError e = Catch([&] { w.save(name, *a); });
      ASSERT_FALSE(e.thrown) << e.message;
      EXPECT_TRUE(fs::exists(dir_ / bytes)) << "not saved under its own bytes";
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
      const size_t files = ext == ".wvd" ? 2 : 1;
      EXPECT_EQ(names.size(), files) << "written under another name as well";
      if (ext == ".wvd") {
        EXPECT_EQ(lv::FileNameToWide(P(bytes)), name);
        CQRSWvdhFile r;
        r.SetFileName(name.c_str());
        CQFileInfo info;
        EXPECT_FALSE(Catch([&] { r.GetFileInfo(&info); }).thrown);
        EXPECT_EQ(info.numPoints, 2);
      }
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    }
    // One byte more than the folder takes: refused as such, nothing written.
    const std::string tooLong = std::string(static_cast<size_t>(nameMax) + 1 - ext.size(), 'n') + ext;
    const CaughtError e = Catch([&] { w.save(W(tooLong), *a); });
    EXPECT_NE(e.message.find("is too long for its folder."), std::string::npos) << e.message;
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

// A wide name that stands for no bytes (a lone surrogate that is no kept
// byte) is refused, naming it; nothing is written under a replacement.
TEST_F(PairSaveTest, ANameNoFileCanHaveIsRefused) {
  const auto a = Array({{0.5f, -0.25f}});
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.extension);
    const std::wstring name = W("x") + static_cast<wchar_t>(0xD800) + lv::Utf8ToWide(w.extension);
    const CaughtError e = Catch([&] { w.save(name, *a); });
    EXPECT_NE(e.message.find("holds characters that no file name can hold."), std::string::npos) << e.message;
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

// A pair named by its extension alone has no name: said so, not reported
// as a programming error.
TEST_F(PairSaveTest, APairNamedOnlyByItsExtensionIsRefusedClearly) {
  const struct {
    std::string name;
    std::function<void(const std::wstring&)> setName;
  } cases[] = {
      {".bin", [](const std::wstring& n) { CQAgilentBinFile().SetFileName(n.c_str()); }},
      {".bin.txt", [](const std::wstring& n) { CQAgilentBinFile().SetFileName(n.c_str()); }},
      {".wvd", [](const std::wstring& n) { CQRSWvdhFile().SetFileName(n.c_str()); }},
      {".WVH", [](const std::wstring& n) { CQRSWvdhFile().SetFileName(n.c_str()); }},
      {".siqd", [](const std::wstring& n) { CQSIQFile().SetFileName(n.c_str()); }},
      {".xdat", [](const std::wstring& n) { CQReadXdatFile().SetFileName(n.c_str()); }},
  };
  for (const auto& c : cases) {
    for (const std::wstring& name : {lv::Utf8ToWide(c.name), W(c.name)}) {
      SCOPED_TRACE(lv::WideToUtf8(name));
      const CaughtError e = Catch([&] { c.setName(name); });
      EXPECT_EQ(e.message, "The file name \"" + lv::WideToUtf8(name) + "\" has no name before its extension.");
    }
  }
  // A name with a base keeps working.
  EXPECT_FALSE(Catch([&] { CQAgilentBinFile().SetFileName(W("x.bin").c_str()); }).thrown);
}

// A save given up after its first data call (more may have been planned)
// is not committed by the destructor: the old pair stays, and so does no
// pair where there was none.
TEST_F(PairSaveTest, TheDestructorOfAnUnfinishedSaveCommitsNothing) {
  SavePair({{0.25f, -0.5f}, {1.0f, 0.0f}});
  const std::string header = Slurp("a.wvh"), data = Slurp("a.wvd");
  for (const char* name : {"a.wvh", "b.wvh"}) {
    SCOPED_TRACE(name);
    {
      CQRSWvdhFile w;
      w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
      w.SetSampleRate(5e5);
      w.SetFileName(W(name).c_str());
      WriteChunks(w, {{{0.5f, 0.5f}}, {{-0.5f, 0.25f}}}, false);
    }
    EXPECT_EQ(Slurp("a.wvh"), header);
    EXPECT_EQ(Slurp("a.wvd"), data);
    EXPECT_FALSE(fs::exists(dir_ / "b.wvh"));
    EXPECT_FALSE(fs::exists(dir_ / "b.wvd"));
  }
  ExpectNoTemporaryFiles();
}

// A new pair whose data file is a dangling link to the header ("./a.wvh"),
// saved by a bare relative name: both halves would be renamed onto one
// file and the samples lost. Refused, naming both; the link stays.
TEST_F(PairSaveTest, ADanglingLinkToTheOtherHalfIsRefusedByARelativeName) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  for (const auto& [link, to] : {std::pair{"a.wvd", "./a.wvh"}, std::pair{"a.wvh", "./a.wvd"}}) {
    SCOPED_TRACE(link);
    fs::remove("a.wvh");
    fs::remove("a.wvd");
    fs::create_symlink(to, link);
    const auto a = Array({{0.5f, 0.5f}});
    const CaughtError e = Catch([&] {
      CQRSWvdhFile w;
      w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
      w.SetSampleRate(1e6);
      w.SetFileName(L"a.wvh");
      w.WriteHeader();
      w.WriteData(a.get());
      w.FinishDataFile();
    });
    EXPECT_EQ(e.message, "The data file \"a.wvd\" and the header file \"a.wvh\" are one file.");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(to));
  }
  fs::current_path(before);
  ExpectNoTemporaryFiles();
}

// A save writes the names given: the name itself as typed, the partner in
// the case of its extension. A file whose name differs from those only in
// case is a reader's fallback, never a save's target: it stays byte for
// byte, and the pair named is created beside it; where a play of that file
// would take a half written now with it, the save is refused naming it.
TEST_F(PairSaveTest, ASaveWritesTheNamesGivenNeverAPartnerInAnotherCase) {
  struct Case {
    std::vector<const char*> existing;
    const char* given;
    std::vector<const char*> written;
    const char* inTheWay;
  };
  const Case cases[] = {
      {{"rec.WVH", "rec.WVD"}, "rec.wvh", {"rec.wvh", "rec.wvd"}, nullptr},
      {{"rec.WVH", "rec.WVD"}, "rec.wvd", {"rec.wvd", "rec.wvh"}, nullptr},
      {{"rec.WVD"}, "rec.wvh", {"rec.wvh", "rec.wvd"}, "rec.WVD"},
      {{}, "rec.Wvh", {"rec.Wvh", "rec.wvd"}, nullptr},
      {{"REC.wvh"}, "REC.WVD", {"REC.WVD", "REC.WVH"}, "REC.wvh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : c.existing) lv_test::WriteBytes(dir_ / name, std::string("old ") + name);
    const auto a = Array({{0.5f, -0.25f}, {0.125f, 0.75f}});
    CQRSWvdhFile w;
    w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
    w.SetSampleRate(1e6);
    w.SetFileName(W(c.given).c_str());
    const auto e = lv_test::Catch([&] {
      w.WriteHeader();
      w.WriteData(a.get());
      w.FinishDataFile();
    });
    for (const char* name : c.existing) EXPECT_EQ(lv_test::ReadBytes(dir_ / name), std::string("old ") + name) << name;
    if (c.inTheWay != nullptr) {
      EXPECT_EQ(e.message.rfind("The file \"" + std::string(c.inTheWay) + "\" is in the way", 0), 0u)
          << e.message;
      EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())),
                c.existing.size());
      continue;
    }
    ASSERT_FALSE(e.thrown) << e.message;
    for (const char* name : c.written) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())),
              c.existing.size() + c.written.size());
    CQRSWvdhFile r;
    r.SetFileName(W(c.given).c_str());
    CQFileInfo info;
    r.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, 2);
  }
}

}  // namespace
