// Saving the time-domain window's waveform as an IQ file: one writer per final
// extension, read back through the data manager (the .iqtxt format, which the
// data manager does not read, is parsed here), refusals, and the save
// dialog's renaming by file type.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/arrays/carray.h"
#include "core/gui/error_window.h"
#include "iqfiles/manager/data_manager.h"
#include "platform/text.h"
#include "plots/plot2d.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/loop_guard.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/save_dialog.h"
#include "plots/windows/iq_save.h"
#include "plots/windows/iq_save_dialog.h"
#include "plots/windows/time_domain_model.h"
#include "tests/support/errors.h"
#include "tests/support/gui_app.h"

namespace {

namespace fs = std::filesystem;
using M = CQMultiDataMgr;

constexpr int kN = 300;
constexpr double kRate = 10e6;
constexpr double kCentre = 2.45e9;

std::unique_ptr<CQCArrayTD> Waveform() {
  std::vector<CQComplex> v(kN);
  for (int k = 0; k < kN; ++k) {
    const double ph = 2.0 * M_PI * 1e6 * k / kRate;
    const double a = 0.2 + 0.6 * k / kN;  // a ramped tone: every sample differs
    v[k] = CQComplex(static_cast<float>(a * std::cos(ph)), static_cast<float>(-a * std::sin(ph)));
  }
  auto w = std::make_unique<CQCArrayTD>();
  w->Set(v.data(), kN, kRate, 0.0);
  w->SetCenterFreq(kCentre);
  return w;
}

class IQSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : test) {
      if (ch == '/') ch = '_';  // parameterised tests
    }
    dir_ = fs::temp_directory_path() / ("lv_iqsave_" + std::to_string(::getpid()) + "_" + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::wstring W(const std::string& name) const { return lv::Utf8ToWide((dir_ / name).string()); }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  // The time-domain window's state after a waveform was drawn in a plot type.
  void Draw(int type) {
    model_.plotType = type;
    model_.SetData(wave_.get());
    ASSERT_TRUE(model_.BuildDatasets(plot_));
  }

  fs::path dir_;
  std::unique_ptr<CQCArrayTD> wave_ = Waveform();
  CWPlot2D plot_;
  CWTimeDomainModel model_;
};

TEST(IQSaveFormat, FinalExtensionChoosesOneWriter) {
  struct Case {
    const wchar_t* path;
    IQSaveFormat format;
  };
  const Case cases[] = {
      {L"/d/a.iqbin", IQSaveFormat::kIQBin},
      {L"/d/A.IQBIN", IQSaveFormat::kIQBin},
      {L"/d/a.iqtxt", IQSaveFormat::kIQTxt},
      {L"/d/a.WVD", IQSaveFormat::kRSWvdh},
      {L"/d/a.wvh", IQSaveFormat::kRSWvdh},
      {L"/d/a.wv", IQSaveFormat::kRSWv},
      {L"/d/a.Txt", IQSaveFormat::kADIVSATxt},
      // Only the final extension counts: one file, one format.
      {L"/d/a.iqbin.txt", IQSaveFormat::kADIVSATxt},
      {L"/d/a.wv.iqtxt", IQSaveFormat::kIQTxt},
      {L"/d/a.iqbin.wvd", IQSaveFormat::kRSWvdh},
      {L"/d/a.wvdx", IQSaveFormat::kNone},
      {L"/d/a.dat", IQSaveFormat::kNone},
      {L"/d/a.bin", IQSaveFormat::kNone},
      {L"/d/noext", IQSaveFormat::kNone},
      {L"/d.iqbin/noext", IQSaveFormat::kNone},
      {L"", IQSaveFormat::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IQSaveFormatOf(c.path), c.format) << lv::WideToUtf8(c.path);
  }
  EXPECT_EQ(IQSaveFormatOf(nullptr), IQSaveFormat::kNone);
}

// Reads a file back through the data manager as the engine does.
std::unique_ptr<CQFileDataBlock> ReadBack(const std::wstring& name, int32_t txtType) {
  M m;
  m.SetTxtFileType(txtType, 0);
  m.SetIQFileName(name.c_str(), 0);
  std::unique_ptr<CQFileInfo> info(m.GetIQFileInfo(name.c_str(), 0));
  auto block = std::make_unique<CQFileDataBlock>();
  block->partialRead = false;
  block->start = 0;
  block->count = static_cast<int32_t>(info->numPoints);
  m.ReadFileData(block.get(), 0);
  return block;
}

TEST_F(IQSaveTest, RoundTripsThroughEveryWriterAndTheDataManager) {
  struct Case {
    const char* name;
    int32_t txtType;      // how the data manager is told to read a .txt file
    float tolerance;      // of each sample part (16-bit formats quantise)
    bool keepsCentre;
    bool normalised;  // the format keeps no scale: the largest I or Q reads 1
    std::vector<const char*> files;  // what appears in the folder
  };
  // 16-bit formats: one step of the peak magnitude (0.8, times sqrt 2 for the
  // R&S level) plus the level's rounding to 0.01 dB in the header.
  constexpr float k16Bit = 0.8f * 1.4143f / 32767.0f;
  const Case cases[] = {
      {"a.iqbin", 0, 0.0f, true, false, {"a.iqbin"}},
      {"b.wvd", 0, k16Bit, true, false, {"b.wvd", "b.wvh"}},
      {"c.wvh", 0, k16Bit, true, false, {"c.wvd", "c.wvh"}},
      {"d.wv", 0, k16Bit, true, true, {"d.wv"}},
      {"e.txt", M::kTypeAdiVsaTxt, 1e-6f, false, false, {"e.txt"}},
  };
  // Whatever the plot type, the complex samples are saved, not the plotted values.
  Draw(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring name = W(c.name);
    auto err = lv_test::Catch([&] { model_.SaveIQDataToFile(name.c_str(), plot_.hasData); });
    ASSERT_FALSE(err.thrown) << err.message << err.callStack;
    for (const char* f : c.files) {
      EXPECT_TRUE(fs::exists(dir_ / f)) << f;
    }
    std::unique_ptr<CQFileDataBlock> block;
    err = lv_test::Catch([&] { block = ReadBack(name, c.txtType); });
    ASSERT_FALSE(err.thrown) << err.message << err.callStack;
    ASSERT_EQ(block->samples->GetNumPoints(), kN);
    EXPECT_NEAR(block->sampleRate, kRate, kRate * 1e-6);
    if (c.keepsCentre) {
      EXPECT_DOUBLE_EQ(block->centerFreq, kCentre);
    }
    float peak = 0.0f;
    for (int k = 0; k < kN; ++k) {
      peak = std::max({peak, std::fabs(wave_->GetDataPtr()[k].re), std::fabs(wave_->GetDataPtr()[k].im)});
    }
    for (int k = 0; k < kN; ++k) {
      CQComplex got = block->samples->GetDataPtr()[k];
      if (c.normalised) {
        got = CQComplex(got.re * peak, got.im * peak);
      }
      const CQComplex want = wave_->GetDataPtr()[k];
      if (c.tolerance == 0.0f) {
        ASSERT_EQ(got, want) << k;
      } else {
        ASSERT_NEAR(got.re, want.re, c.tolerance + std::fabs(want.re) * 6e-4f) << k;
        ASSERT_NEAR(got.im, want.im, c.tolerance + std::fabs(want.im) * 6e-4f) << k;
      }
    }
  }
  EXPECT_EQ(FileCount(), 7u);
}

TEST_F(IQSaveTest, IqtxtHoldsEverySampleAsText) {
  Draw(4);
  const std::wstring name = W("s.iqtxt");
  model_.SaveIQDataToFile(name.c_str(), plot_.hasData);
  std::ifstream in(dir_ / "s.iqtxt");
  std::string line;
  std::vector<CQComplex> samples;
  while (std::getline(in, line)) {
    // Two numbers and nothing else before the line end, read in the C
    // locale as the file is written.
    size_t first = 0, second = 0;
    const std::optional<double> re = lv::ParseDoubleC(line, &first);
    const std::optional<double> im = re ? lv::ParseDoubleC(std::string_view(line).substr(first), &second) : std::nullopt;
    const size_t end = line.find_last_not_of(" \t\r") + 1;
    if (im && first + second == end && line.find('e') != std::string::npos) {
      samples.emplace_back(static_cast<float>(*re), static_cast<float>(*im));
    }
  }
  ASSERT_EQ(samples.size(), static_cast<size_t>(kN));
  for (int k = 0; k < kN; ++k) {
    EXPECT_NEAR(samples[k].re, wave_->GetDataPtr()[k].re, 1e-6f) << k;
    EXPECT_NEAR(samples[k].im, wave_->GetDataPtr()[k].im, 1e-6f) << k;
  }
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(IQSaveTest, RefusalsWriteNothingAndSaySo) {
  // An unknown extension: a message, no file.
  Draw(1);
  for (const char* name : {"x.dat", "x.bin", "x", "x.wvdh"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(lv_test::ThrowsError([&] { model_.SaveIQDataToFile(W(name).c_str(), true); },
                                     kIQSaveUnknownTypeMessage, "SaveIQData\nCWPlotCTDWndw::SaveIQDataToFile\n"));
  }
  EXPECT_TRUE(lv_test::ThrowsError([&] { model_.SaveIQDataToFile(nullptr, true); }, "Null pointer to file name."));
  // No data in the plot, or no input: a message, no file.
  EXPECT_TRUE(lv_test::ThrowsError([&] { model_.SaveIQDataToFile(W("y.iqbin").c_str(), false); },
                                   kIQSaveNoDataMessage));
  CWTimeDomainModel fresh;
  EXPECT_TRUE(lv_test::ThrowsError([&] { fresh.SaveIQDataToFile(W("y.iqbin").c_str(), true); },
                                   kIQSaveNoDataMessage));
  EXPECT_EQ(FileCount(), 0u);
  // A folder that does not exist: the writer's own error comes through.
  const auto e = lv_test::Catch([&] { model_.SaveIQDataToFile(W("no/such/z.iqbin").c_str(), true); });
  EXPECT_TRUE(e.thrown);
  EXPECT_NE(e.callStack.find("CWPlotCTDWndw::SaveIQDataToFile"), std::string::npos);
}

TEST(IQSaveDialog, FileTypeChoiceRenamesTheTypedName) {
  struct Case {
    const wchar_t* typed;
    int index;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"capture.bin", 3, L"capture.iqtxt"},
      {L"capture.bin", 1, L"capture.bin"},
      {L"capture", 2, L"capture.iqbin"},
      {L"a.b.c", 4, L"a.b.wvd"},
      {L"IQ data.iqbin", 5, L"IQ data.wv"},
      {L"IQ data.iqbin", 6, L"IQ data.txt"},
      {L"", 3, L""},
      {L"keep.bin", 7, L"keep.bin"},
      // Only the file's own name has an extension: a dot in a folder's does not count.
      {L"sub.d/rec", 2, L"sub.d/rec.iqbin"},
      {L"sub.d/rec.bin", 3, L"sub.d/rec.iqtxt"},
      {L"/a.b/c.d/x", 5, L"/a.b/c.d/x.wv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IQSaveNameForFilter(c.typed, c.index), c.result) << lv::WideToUtf8(c.typed) << " " << c.index;
  }
}

}  // namespace

namespace {

// The "Save IQ Data..." command with its dialog answered as a person would.
class IQSaveCommand : public IQSaveTest {
 protected:
  void SetUp() override {
    IQSaveTest::SetUp();
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
  }
  void TearDown() override {
    lv::test_hooks::ClearAnswers();
    // The finished dialog is deleted by the event loop: let it go before the
    // runtime ends, or the next test's dialog meets it.
    lv::ServeGuiEvents(50);
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
    IQSaveTest::TearDown();
  }
};

// One dialog per test: each runs in a fresh window runtime.
struct SaveCase {
  const char* typed;
  int filter;            // the type entry picked (0: none)
  bool accept;
  const char* written;   // "" for nothing
  const char* message;   // the error shown, "" for none
};

// The case's name in test lists: what was typed, the type entry and the answer.
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.typed << ", type " << c.filter << (c.accept ? ", saved" : ", cancelled");
}

class IQSaveCommandCase : public IQSaveCommand, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(IQSaveCommandCase, SavesInTheFormatOfTheChosenTypeOrSaysWhyNot) {
  const SaveCase& c = GetParam();
  Draw(0);
  lv_test::ShownErrors shown;
  lv::test_hooks::PushTypedSaveAnswer(W(c.typed), c.filter, c.accept);
  const bool wrote = RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring());
  EXPECT_EQ(wrote, *c.written != 0);
  EXPECT_EQ(FileCount(), *c.written != 0 ? 1u : 0u);
  if (*c.written) {
    EXPECT_TRUE(fs::exists(dir_ / c.written));
  }
  if (*c.message) {
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_EQ(shown.Messages()[0], c.message);
    EXPECT_NE(shown.Entries()[0].callStack.find("CWPlotCTDWndw::OnPopupMenuSaveIQData"), std::string::npos);
  } else {
    EXPECT_TRUE(shown.Entries().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQSaveCommandCase,
    ::testing::Values(SaveCase{"capture.bin", 3, true, "capture.iqtxt", ""},  // the third type gives .iqtxt
                      SaveCase{"first.iqbin", 1, true, "first.iqbin", ""},    // "All Supported Files": unchanged
                      SaveCase{"two.iqbin", 5, true, "two.wv", ""},
                      SaveCase{"three.x", 6, true, "three.txt", ""},
                      SaveCase{"four.iqbin", 2, false, "", ""},              // cancelled
                      SaveCase{"data.dat", 0, true, "", kIQSaveUnknownTypeMessage},
                      // "All Supported Files" keeps any supported extension the user typed.
                      SaveCase{"typed.wv", 1, true, "typed.wv", ""},
                      SaveCase{"typed.iqtxt", 1, true, "typed.iqtxt", ""},
                      SaveCase{"typed.txt", 1, true, "typed.txt", ""},
                      SaveCase{"kept.wv", 0, true, "kept.wv", ""},
                      SaveCase{"kept.iqtxt", 0, true, "kept.iqtxt", ""}));

TEST_F(IQSaveCommand, ANameThatWasNotTypedFollowsTheTypeFromItselfNotFromAnEarlierName) {
  // The name reaches the box without typing (a file clicked in the list): the
  // type change works on that name, not on the one typed or given before.
  const struct {
    const char* name;
    int filter;
    const char* written;
  } cases[] = {{"picked.wv", 1, "picked.wv"}, {"picked.wv", 3, "picked.iqtxt"}, {"picked.iqtxt", 2, "picked.iqbin"}};
  for (const auto& c : cases) {
    Draw(0);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    lv_test::ShownErrors shown;
    lv::test_hooks::PushTypedSaveAnswer(W(c.name), c.filter, true, false);
    EXPECT_TRUE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring())) << c.name;
    EXPECT_TRUE(fs::exists(dir_ / c.written)) << c.name << " -> " << c.written;
    EXPECT_EQ(FileCount(), 1u) << c.name;
    EXPECT_TRUE(shown.Entries().empty());
    lv::ServeGuiEvents(50);
  }
}

// No, and a folder that is refused, bring the dialog back with the name
// typed, in its folder: the old file stays, and another name can be saved.
TEST_F(IQSaveCommand, NoAndARefusedFolderBringTheDialogBackWithTheName) {
  Draw(0);
  std::ofstream(dir_ / "rec.iqbin", std::ios::binary) << "old";
  lv_test::ShownErrors shown;
  lv_test::MessageBoxWatch boxes;
  std::vector<lv::test_hooks::ShownSaveDialog> seen;
  const auto note = [&](const lv::test_hooks::ShownSaveDialog& d) { seen.push_back(d); };
  lv::test_hooks::PushTypedSaveAnswer(W("rec.iqbin"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdNo);
  lv::test_hooks::PushSaveDialogCancel(note);
  EXPECT_FALSE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring()));
  lv::test_hooks::PushTypedSaveAnswer(W("missing/rec.iqbin"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
  lv::test_hooks::PushSaveDialogCancel(note);
  EXPECT_FALSE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring()));
  // After a No, another name in the dialog that came back is saved.
  lv::test_hooks::PushTypedSaveAnswer(W("rec.iqbin"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdNo);
  lv::test_hooks::PushTypedSaveAnswer(W("other.iqbin"), 0, true);
  EXPECT_TRUE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring()));
  boxes.Stop();
  EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{L"rec.iqbin already exists.\nDo you want to replace it?",
                                                 L"The folder \"" + W("missing") +
                                                     L"\" does not exist.\nCheck the path and try again.",
                                                 L"rec.iqbin already exists.\nDo you want to replace it?"}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, L"rec.iqbin");
  EXPECT_EQ(seen[1].name, W("missing/rec.iqbin"));
  for (const auto& d : seen) {
    EXPECT_EQ(fs::path(d.folder), dir_);
    EXPECT_EQ(d.filter, 1);
  }
  std::ifstream in(dir_ / "rec.iqbin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
  EXPECT_TRUE(fs::exists(dir_ / "other.iqbin"));
  EXPECT_EQ(FileCount(), 2u);
  EXPECT_TRUE(shown.Entries().empty());
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
}

// A pair save writes the two names the user gave (the partner in the case
// of the extension typed) and asks before it replaces either half: No
// keeps every old file byte for byte, Yes replaces them. Files whose names
// differ from those only in case are never written, nor asked about.
struct PairCase {
  const char* what;
  std::vector<const char*> existing;  // old files, each holding its own name
  const char* typed;
  const wchar_t* question;            // nullptr: nothing is replaced, no question
  std::vector<const char*> written;   // the pair the save writes
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class IQSavePairCase : public IQSaveCommand, public ::testing::WithParamInterface<PairCase> {
 protected:
  // The text of every message box shown.
  std::vector<std::wstring> questions_;
  void Watch() {
    lv::test_hooks::SetModalShownObserver([this](lv::test_hooks::ShownModal& shown) {
      if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
        questions_.push_back(box->text().toStdWString());
      }
    });
  }
  void TearDown() override {
    lv::test_hooks::SetModalShownObserver({});
    IQSaveCommand::TearDown();
  }
  std::string Bytes(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_P(IQSavePairCase, AsksForBothHalvesAndWritesTheNamesGiven) {
  const PairCase& c = GetParam();
  Draw(0);
  for (const char* name : c.existing) {
    std::ofstream(dir_ / name, std::ios::binary) << "old " << name;
  }
  const auto unchanged = [&] {
    for (const char* name : c.existing) {
      EXPECT_EQ(Bytes(name), std::string("old ") + name) << name;
    }
  };
  lv_test::ShownErrors shown;
  Watch();
  if (c.question != nullptr) {
    lv::test_hooks::PushTypedSaveAnswer(W(c.typed), 0, true);
    lv::test_hooks::PushMessageBoxAnswer(lv::kIdNo);
    lv::test_hooks::PushTypedSaveAnswer(W(c.typed), 0, false);  // the dialog is back: cancelled
    EXPECT_FALSE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring()));
    EXPECT_EQ(questions_, std::vector<std::wstring>{c.question});
    unchanged();
    EXPECT_EQ(FileCount(), c.existing.size()) << "nothing written, no temporary file";
    questions_.clear();
  }
  lv::test_hooks::PushTypedSaveAnswer(W(c.typed), 0, true);
  if (c.question != nullptr) {
    lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  }
  EXPECT_TRUE(RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring()));
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  if (c.question != nullptr) {
    EXPECT_EQ(questions_, std::vector<std::wstring>{c.question});
  } else {
    EXPECT_TRUE(questions_.empty());
  }
  // The files not named stay as they were; the pair named reads back.
  for (const char* name : c.existing) {
    if (std::find_if(c.written.begin(), c.written.end(), [&](const char* w) { return std::string(w) == name; }) ==
        c.written.end()) {
      EXPECT_EQ(Bytes(name), std::string("old ") + name) << name;
    }
  }
  for (const char* name : c.written) {
    EXPECT_NE(Bytes(name).rfind("old ", 0), 0u) << name << " is the new file";
  }
  std::unique_ptr<CQFileDataBlock> block;
  const auto err = lv_test::Catch([&] { block = ReadBack(W(c.written[0]), 0); });
  ASSERT_FALSE(err.thrown) << err.message;
  EXPECT_EQ(block->samples->GetNumPoints(), kN);
  std::vector<std::string> all(c.existing.begin(), c.existing.end());
  for (const char* name : c.written) {
    if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
  }
  EXPECT_EQ(FileCount(), all.size()) << "no temporary file, nothing else";
  EXPECT_TRUE(shown.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQSavePairCase,
    ::testing::Values(
        PairCase{"data file alone, header typed", {"rec.wvd"}, "rec.wvh",
                 L"rec.wvd already exists.\nDo you want to replace it?", {"rec.wvh", "rec.wvd"}},
        PairCase{"header alone, data file typed", {"rec.wvh"}, "rec.wvd",
                 L"rec.wvh already exists.\nDo you want to replace it?", {"rec.wvd", "rec.wvh"}},
        PairCase{"both halves", {"rec.wvh", "rec.wvd"}, "rec.wvh",
                 L"rec.wvh and rec.wvd already exist.\nDo you want to replace them?", {"rec.wvh", "rec.wvd"}},
        PairCase{"upper case typed", {"REC.WVD"}, "REC.WVH",
                 L"REC.WVD already exists.\nDo you want to replace it?", {"REC.WVH", "REC.WVD"}},
        PairCase{"a pair in upper case beside", {"rec.WVH", "rec.WVD"}, "rec.wvh", nullptr, {"rec.wvh", "rec.wvd"}},
        PairCase{"a pair in upper case beside, data file typed", {"rec.WVH", "rec.WVD"}, "rec.wvd", nullptr,
                 {"rec.wvd", "rec.wvh"}}),
    [](const ::testing::TestParamInfo<PairCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A pair's name with nothing before its extension is refused by the pair's
// name rule while the dialog is open: the refusal is said over the dialog,
// which stays with the name typed, its folder and its type, and another name
// then saves. On the GUI thread and on a worker (a plot thread runs the
// command in the program), with the program's error reporting installed:
// the error never reaches Qt's event loop, nor the guard's last line.
TEST_F(IQSaveCommand, APairNameWithNothingBeforeItsExtensionIsRefusedOverTheDialog) {
  InstallLoopErrorReporting();
  fs::create_directories(dir_ / "sub");
  const uint64_t lastLine = lv::test_hooks::LastLineCatches();
  struct Case {
    const char* typed;
    int filter;        // the type picked (4: "R&S wvd File"; 0: left at "All Supported Files")
    const char* folder;  // the dialog's folder after the refusal (it went into the one typed)
    const char* kept;    // and its name box
  };
  const Case cases[] = {{".wvd", 4, "", ".wvd"}, {".WVH", 0, "", ".WVH"}, {"sub/.wvd", 4, "sub", ".wvd"}};
  for (const bool onWorker : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (onWorker ? " on a worker" : " on the GUI thread"));
      Draw(0);
      lv_test::ShownErrors shown;
      lv_test::MessageBoxWatch boxes;
      std::vector<lv::test_hooks::ShownSaveDialog> seen;
      lv::test_hooks::PushTypedSaveAnswer(W(c.typed), c.filter, true);
      lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
      lv::test_hooks::PushSaveDialogCancel([&](const lv::test_hooks::ShownSaveDialog& d) { seen.push_back(d); });
      // Then, in a new dialog: the refusal again, and another name saves.
      lv::test_hooks::PushTypedSaveAnswer(W(c.typed), c.filter, true);
      lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
      lv::test_hooks::PushTypedSaveAnswer(W("good.wvd"), c.filter, true);
      bool first = true;
      bool second = false;
      const auto run = [&] {
        first = RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring());
        second = RunSaveIQDataCommand(model_, plot_.hasData, dir_.wstring());
      };
      if (onWorker) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
          run();
          done = true;
        });
        for (int k = 0; k < 6000 && !done; ++k) lv::ServeGuiEvents(10);
        if (!done) lv::ShutDownGuiRuntime();  // answers what is still open with cancel
        worker.join();
        ASSERT_TRUE(done);
      } else {
        run();
      }
      boxes.Stop();
      EXPECT_FALSE(first) << "cancelled after the refusal";
      EXPECT_TRUE(second) << "another name saves";
      const std::wstring refusal =
          L"The file name \"" + W(c.typed) + L"\" has no name before its extension.";
      EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{refusal, refusal}));
      ASSERT_EQ(seen.size(), 1u) << "the dialog came back after the refusal";
      EXPECT_EQ(seen[0].name, lv::Utf8ToWide(c.kept));
      EXPECT_EQ(fs::path(seen[0].folder), *c.folder ? dir_ / c.folder : dir_);
      EXPECT_EQ(seen[0].filter, c.filter == 0 ? 1 : c.filter);
      EXPECT_TRUE(fs::exists(dir_ / "good.wvd"));
      EXPECT_TRUE(fs::exists(dir_ / "good.wvh"));
      EXPECT_TRUE(shown.Entries().empty()) << shown.Messages()[0];
      EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
      lv::test_hooks::ClearAnswers();
      fs::remove(dir_ / "good.wvd");
      fs::remove(dir_ / "good.wvh");
      lv::ServeGuiEvents(20);
    }
  }
  EXPECT_EQ(lv::test_hooks::LastLineCatches(), lastLine) << "the last line caught an error";
  EXPECT_EQ(FileCount(), 1u) << "only the folder sub";
  lv::SetLoopErrorReporter(nullptr);
  lv::SetLoopErrorText(nullptr);
}

// With nothing to save (before the first data, or without an input) the
// user is told at once: no dialog asks for a name first.
TEST_F(IQSaveCommand, WithoutDataTheUserIsToldBeforeANameIsAskedFor) {
  int shownModals = 0;
  lv::test_hooks::SetModalShownObserver([&](lv::test_hooks::ShownModal&) { ++shownModals; });
  CWTimeDomainModel empty;
  Draw(0);
  for (const bool plotHasData : {false, true}) {
    lv_test::ShownErrors shown;
    EXPECT_FALSE(RunSaveIQDataCommand(plotHasData ? empty : model_, plotHasData, dir_.wstring()));
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_EQ(shown.Messages()[0], kIQSaveNoDataMessage);
    EXPECT_NE(shown.Entries()[0].callStack.find("CWPlotCTDWndw::OnPopupMenuSaveIQData"), std::string::npos);
  }
  lv::ServeGuiEvents(20);
  lv::test_hooks::SetModalShownObserver({});
  EXPECT_EQ(shownModals, 0) << "no dialog was shown";
  EXPECT_EQ(FileCount(), 0u);
}

}  // namespace
