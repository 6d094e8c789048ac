// The value display helpers and the transmitter pages' file display: Browse
// through the (scripted) file dialog fills total time, points and rate from
// the file's header; a file that cannot be read shows the error and keeps
// the previous name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <QDir>
#include <QFileDialog>

#include "tests/support/sheet_press.h"
#include "tests/xcvr/gui/sheet_fixture.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/gui/board_xmtr_pages.h"
#include "xcvr/gui/value_display.h"

namespace {

TEST(GroupThousands, GroupsFromTheEnd) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{L"", L""},           {L"0", L"0"},           {L"123", L"123"},
               {L"1234", L"1,234"},  {L"123456", L"123,456"}, {L"1234567", L"1,234,567"},
               {L"-1234", L"-1,234"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GroupThousands(c.in), c.out) << c.in;
  }
  // A text whose grouped form would not fit its 1024-character buffer stays as it is.
  const std::wstring longText(1000, L'9');
  EXPECT_EQ(GroupThousands(longText), longText);
  EXPECT_EQ(GroupThousands(std::wstring(700, L'1')).size(), 700u + 233u);
}

class ValueDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    lv::DialogTemplate t;
    t.name = "values";
    t.width = 100;
    t.height = 30;
    t.controls = {{1, lv::ControlKind::kEdit, L"", 5, 5, 50, 12, lv::kStyleNone},
                  {2, lv::ControlKind::kStaticText, L"unit", 60, 7, 30, 8, lv::kStyleNone}};
    dialog_ = std::make_unique<lv::Dialog>(t);
    ASSERT_TRUE(dialog_->Create());
  }
  std::unique_ptr<lv::Dialog> dialog_;
};

TEST_F(ValueDisplayTest, UnitsByMagnitude) {
  using Show = void (*)(double, lv::Dialog*, int, int);
  const struct {
    Show show;
    double value;
    const wchar_t* text;
    const wchar_t* unit;
  } cases[] = {
      {ShowTimeWithUnits, 0.0, L"0", L"psec"},
      {ShowTimeWithUnits, 5e-13, L"0.5", L"psec"},
      {ShowTimeWithUnits, 1.5e-9, L"1.5", L"nsec"},
      {ShowTimeWithUnits, 2.5e-6, L"2.5", L"\u00B5sec"},
      {ShowTimeWithUnits, -2.5e-6, L"-2.5", L"\u00B5sec"},
      {ShowTimeWithUnits, 0.5, L"500", L"msec"},
      {ShowTimeWithUnits, 3.25, L"3.25", L"sec"},
      {ShowFrequencyWithUnits, 999.0, L"999", L"Hz"},
      {ShowFrequencyWithUnits, 1e3, L"1", L"kHz"},
      {ShowFrequencyWithUnits, 30.72e6, L"30.72", L"MHz"},
      {ShowFrequencyWithUnits, 2.4e9, L"2.4", L"GHz"},
      {ShowSampleRateWithUnits, 100.0, L"100", L"sps"},
      {ShowSampleRateWithUnits, 2e6, L"2", L"Msps"},
      {ShowSampleRateWithUnits, 1.5e9, L"1.5", L"Gsps"},
      {ShowSampleRateWithUnits, 245.76e3, L"245.76", L"ksps"},
      // Every digit a rate or frequency holds, to a millihertz.
      {ShowSampleRateWithUnits, 1.47456e9, L"1.47456", L"Gsps"},
      {ShowSampleRateWithUnits, 1.23456789e6, L"1.23456789", L"Msps"},
      {ShowSampleRateWithUnits, 15.170823e6, L"15.170823", L"Msps"},
      {ShowFrequencyWithUnits, 1575.42e6, L"1.57542", L"GHz"},
      {ShowFrequencyWithUnits, 1234.5678901, L"1.234568", L"kHz"},
      // Too long for the field in its largest unit: exponent form, with the
      // digits that read back to the value.
      {ShowSampleRateWithUnits, 1e300, L"1.0000000000000001e+291", L"Gsps"},
  };
  for (const auto& c : cases) {
    c.show(c.value, dialog_.get(), 1, 2);
    EXPECT_EQ(dialog_->GetItemText(1), c.text) << c.value;
    EXPECT_EQ(dialog_->GetItemText(2), c.unit) << c.value;
  }
  // Not a number: "0", and the unit stays.
  ShowFrequencyWithUnits(std::nan(""), dialog_.get(), 1, 2);
  EXPECT_EQ(dialog_->GetItemText(1), L"0");
  EXPECT_EQ(dialog_->GetItemText(2), L"Gsps");
  ShowTimeWithUnits(std::numeric_limits<double>::infinity(), dialog_.get(), 1, 2);
  EXPECT_EQ(dialog_->GetItemText(1), L"0");
  // A null dialog does nothing.
  ShowTimeWithUnits(1.0, nullptr, 1, 2);
}

class FileDisplayTest : public lv_test::BoardDialogFixture {
 protected:
  void SetUp() override {
    BoardDialogFixture::SetUp();
    sheet_ = std::make_unique<CWSorvekInstrAD9361Sheet>(&instr_, &data_);
    ASSERT_TRUE(sheet_->Create());
    sheet_->ShowWindow(true);
    sheet_->SetActivePage(2);
  }
  void TearDown() override {
    sheet_.reset();
    BoardDialogFixture::TearDown();
  }
  CWSorvekInstrXmtrPage& Page() { return *sheet_->XmtrPage(1); }
  void Browse(const std::wstring& answer) {
    // Let the previous file dialog finish closing first.
    lv::ServeGuiEvents(20);
    lv::test_hooks::PushFileAnswer(answer);
    ASSERT_TRUE(lv::RunDialogStep(Page(), lv::DialogStep::Click(kIdcAD9361XmtrBrowse)));
  }
  std::vector<std::wstring> Display() {
    return {Page().GetItemText(kIdcAD9361XmtrTotalTime), Page().GetItemText(kIdcAD9361XmtrTotalTimeUnits),
            Page().GetItemText(kIdcAD9361XmtrPoints), Page().GetItemText(kIdcAD9361XmtrSampleRate),
            Page().GetItemText(kIdcAD9361XmtrSampleRateUnits)};
  }
  std::unique_ptr<CWSorvekInstrAD9361Sheet> sheet_;
};

TEST_F(FileDisplayTest, BrowseFillsTheDisplayForEachFormat) {
  const struct {
    std::wstring path;
    std::vector<std::wstring> display;
  } cases[] = {
      {WriteIqbin("million.iqbin", 1000000, 2e6), {L"500", L"msec", L"1,000,000", L"2", L"Msps"}},
      {WriteWv("short.wv", 1234, 30.72e6), {L"40.1693", L"\u00B5sec", L"1,234", L"30.72", L"Msps"}},
      {WriteIqbin("tiny.IQBIN", 10, 1e3), {L"10", L"msec", L"10", L"1", L"ksps"}},
      {WriteText("header.iqtxt", "IQTxt v1\r\nNumSamples 3\r\nSampleRate 100\r\nCenterFreq 0\r\n1 0\r\n0 1\r\n1 1\r\n"),
       {L"30", L"msec", L"3", L"100", L"sps"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.path));
    Browse(c.path);
    EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), c.path);
    EXPECT_EQ(Display(), c.display);
    EXPECT_TRUE(Page().IsModified());
    EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
  }
  // Browsing sends nothing: the data manager learns the name only on OK.
  EXPECT_EQ(FileNameOf(1), L"");
}

TEST_F(FileDisplayTest, UnreadableFileShowsTheErrorAndTakesThePickedName) {
  const std::wstring good = WriteIqbin("good.iqbin", 1000000, 2e6);
  Browse(good);
  const std::vector<std::wstring> shownGood = Display();
  Page().SetModified(false);
  const struct {
    std::wstring path;
    const wchar_t* message;
    const char* reader;  // in the call stack; null: no reader ran
  } cases[] = {
      {WriteText("broken.iqbin", "not a binary IQ file at all"), nullptr, "CLumvardBinFile::GetFileInfo"},
      {WriteText("broken.wv", "{TYPE: SMU-WV}{CLOCK: abc}"), nullptr, "CQReadRSWvFile"},
      {WriteText("samples.csv", "1,2\n"),
       L"The extension of the specified file does not match a supported file format.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.path));
    shown_.clear();
    Browse(c.path);
    ASSERT_EQ(shown_.size(), 1u);
    if (c.message != nullptr) {
      EXPECT_EQ(shown_[0].message, c.message);
    }
    EXPECT_FALSE(shown_[0].message.empty());
    if (c.reader != nullptr) {
      EXPECT_NE(shown_[0].callStack.find(c.reader), std::string::npos) << shown_[0].callStack;
    }
    EXPECT_NE(shown_[0].callStack.find("CWSorvekInstrAD9361XmtrPage::ShowFileParameters"), std::string::npos)
        << shown_[0].callStack;
    // The picked path goes into the field, the page is modified and the
    // display no longer shows the previous file.
    EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), c.path);
    EXPECT_NE(Display(), shownGood);
    EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrPoints), L"0");
    EXPECT_TRUE(Page().IsModified());
    Page().SetModified(false);
  }
  // Cancelling the file dialog changes nothing.
  Browse(good);
  Page().SetModified(false);
  shown_.clear();
  Browse(L"");
  EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), good);
  EXPECT_FALSE(Page().IsModified());
  EXPECT_TRUE(shown_.empty());
}

// Browse's file dialog starts at the file File Name shows, selected, when
// it exists; in its folder when only the folder exists; else in the folder
// of the last file picked in this run while that exists; else where Qt
// starts it, the working folder. A name relative to the working folder
// counts as the program opens it; a folder whose name is not UTF-8 (which
// the dialog cannot name) counts as none. The title, filters and mode stay
// whatever the start, and a Cancel picks no folder.
TEST_F(FileDisplayTest, BrowseStartsAtTheFileShownElseTheLastFolderPicked) {
  namespace fs = std::filesystem;
  for (const char* folder : {"a", "b", "gone"}) fs::create_directories(dir_ / folder);
  const fs::path a = dir_ / "a";
  const fs::path b = dir_ / "b";
  const std::wstring inA = WriteIqbin("a/tone.iqbin", 100, 1e6);
  const std::wstring inB = WriteIqbin("b/ramp.iqbin", 100, 1e6);
  const std::wstring inGone = WriteIqbin("gone/old.iqbin", 100, 1e6);
  const std::wstring latin1InA = WriteIqbin("a/caf\xE9.iqbin", 100, 1e6);
  fs::create_directories(dir_ / "caf\xE9");
  const std::wstring inLatin1 = WriteIqbin("caf\xE9/x.iqbin", 100, 1e6);
  const std::wstring relativeToA = lv::FileNameToWide(fs::relative(dir_ / "a/tone.iqbin").string());
  ASSERT_FALSE(fs::path(lv::WideToUtf8(relativeToA)).is_absolute());
  const QString workingFolder = QDir::currentPath();

  struct Seen {
    std::string folder;
    std::vector<std::string> selected;
    std::string title;
    std::vector<std::string> filters;
    int mode = -1;
  };
  const auto strings = [](const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
  };
  Seen seen;
  lv::test_hooks::SetModalShownObserver([&](lv::ShownModal& shown) {
    if (auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()))) {
      seen = {dialog->directory().absolutePath().toStdString(), strings(dialog->selectedFiles()),
              dialog->windowTitle().toStdString(), strings(dialog->nameFilters()),
              static_cast<int>(dialog->fileMode())};
    }
  });
  const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
  const auto qw = [](const std::wstring& w) { return QString::fromStdString(lv::WideToUtf8(w)); };
  // File Name showing what the data manager holds for the transmitter, or
  // what the user typed there.
  const auto showName = [&](const std::wstring& name, bool typed) {
    if (typed) {
      ASSERT_TRUE(lv::RunDialogStep(Page(), lv::DialogStep::Type(kIdcAD9361XmtrFileName, name)));
      return;
    }
    data_.SetParam(name.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
    sheet_->ShowWindow(false);
    sheet_->ShowWindow(true);
    sheet_->SetActivePage(2);
  };
  // A file picked in the folder that is then removed: no folder picked
  // before counts from here on.
  showName(L"", false);
  Browse(inGone);
  ASSERT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), inGone);
  fs::remove_all(dir_ / "gone");

  const struct {
    const char* what;
    std::wstring shown;  // File Name before Browse
    bool typed;          // by the user, else the data manager's
    QString folder;      // where the dialog starts
    QString selected;    // the file selected at its start, if any
    std::wstring answer;  // picked, "" cancels
  } cases[] = {
      {"nothing known", L"", false, workingFolder, {}, L""},
      {"a file's folder gone, no folder picked", inGone, false, workingFolder, {}, inA},
      {"the file shown", inA, false, q(a), qw(inA), L""},
      {"the file typed", inB, true, q(b), qw(inB), L""},
      {"the file shown, relative", relativeToA, false, q(a), qw(inA), L""},
      {"a file gone from its folder", lv::Utf8ToWide((b / "gone.iqbin").string()), false, q(b), {}, L""},
      {"a folder name ending in a slash", lv::Utf8ToWide(b.string() + "/"), true, q(b), {}, L""},
      {"the folder gone: the last picked", inGone, false, q(a), {}, L""},
      {"nothing shown: the last picked", L"", false, q(a), {}, inB},
      {"another pick is the last", L"/no/such/folder/x.iqbin", true, q(b), {}, L""},
      {"a file not UTF-8: its folder", latin1InA, false, q(a), {}, L""},
      {"a folder not UTF-8: the last picked", inLatin1, false, q(b), {}, L""},
  };
  std::optional<Seen> first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    showName(c.shown, c.typed);
    const std::wstring before = Page().GetItemText(kIdcAD9361XmtrFileName);
    seen = {};
    Browse(c.answer);
    EXPECT_EQ(seen.folder, c.folder.toStdString());
    EXPECT_EQ(seen.selected, strings(c.selected.isEmpty() ? QStringList{} : QStringList{c.selected}));
    if (!first) first = seen;
    EXPECT_EQ(seen.title, first->title);
    EXPECT_EQ(seen.filters, first->filters);
    EXPECT_EQ(seen.mode, static_cast<int>(QFileDialog::ExistingFile));
    EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), c.answer.empty() ? before : c.answer);
  }
  lv::test_hooks::SetModalShownObserver({});
  EXPECT_EQ(first->filters, strings({"All Files (*.iqbin *.iqtxt *.siqd *.wvd *.wv)", "IQBin Files (*.iqbin)",
                                     "IQTxt Files (*.iqtxt)", "Siqd Files (*.siqd)", "RS wvd Files (*.wvd)",
                                     "RS wv Files (*.wv)"}));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// A FIFO picked as an IQ file is refused at once, naming it: describing it
// never waits in the open for a writer (which froze the window). Should an
// open wait all the same, a helper thread releases it after a while by
// opening the FIFO for writing, and the test fails.
TEST_F(FileDisplayTest, AFifoIsRefusedWithoutFreezingTheWindow) {
  for (const char* name : {"pipe.iqtxt", "pipe.iqbin", "pipe.wv", "pipe.siqh"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir_ / name).string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread guard([&] {
      for (int k = 0; k < 200 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done) return;
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        released = true;
        ::close(writer);
      }
    });
    shown_.clear();
    Browse(lv::Utf8ToWide(path));
    done = true;
    guard.join();
    EXPECT_FALSE(released) << "describing the FIFO waited in its open";
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(lv::WideToUtf8(shown_[0].message),
              "The file \"" + path + "\" is a FIFO (named pipe), not a regular file: only regular files can be read.");
    EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrPoints), L"0");
  }
}

TEST_F(FileDisplayTest, ShowingDisplaysTheDataManagersFileSilently) {
  const std::wstring file = WriteIqbin("stored.iqbin", 1000000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  data_.SetParam(L"/no/such/folder/unknown.dat", CWMultiDataMgrThread::kParamFileName, 0);
  sheet_->ShowWindow(true);
  EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), file);
  EXPECT_EQ(Display(), (std::vector<std::wstring>{L"500", L"msec", L"1,000,000", L"2", L"Msps"}));
  // A name of no supported format shows 0 psec and 0 points, without a message.
  CWSorvekInstrXmtrPage& first = *sheet_->XmtrPage(0);
  EXPECT_EQ(first.GetItemText(kIdcAD9361XmtrFileName), L"/no/such/folder/unknown.dat");
  EXPECT_EQ(first.GetItemText(kIdcAD9361XmtrTotalTime), L"0");
  EXPECT_EQ(first.GetItemText(kIdcAD9361XmtrTotalTimeUnits), L"psec");
  EXPECT_EQ(first.GetItemText(kIdcAD9361XmtrPoints), L"0");
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(Page().IsModified());
  EXPECT_FALSE(first.IsModified());
}

// A name whose bytes are not UTF-8 shows in the field with U+FFFD in their
// place, yet OK sends the name itself, so the file chosen is the file that
// plays; once the user types over it, OK sends the text typed.
TEST_F(FileDisplayTest, ANameThatIsNotUtf8IsSentAsItsBytes) {
  const std::wstring file = WriteIqbin("caf\xE9 dish.iqbin", 1000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  sheet_->ShowWindow(true);
  sheet_->SetActivePage(2);
  EXPECT_NE(Page().GetItemText(kIdcAD9361XmtrFileName), file) << "the field cannot show those bytes";
  EXPECT_EQ(Display()[2], L"1,000");
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet_, lv::DialogStep::Click(lv::kIdOk)));
  EXPECT_EQ(FileNameOf(1), file);

  // Typed over: the text typed goes.
  sheet_->ShowWindow(true);
  sheet_->SetActivePage(2);
  ASSERT_TRUE(lv::RunDialogStep(Page(), lv::DialogStep::Type(kIdcAD9361XmtrFileName, L"/tmp/typed.iqbin")));
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet_, lv::DialogStep::Click(lv::kIdOk)));
  EXPECT_EQ(FileNameOf(1), L"/tmp/typed.iqbin");
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

TEST_F(FileDisplayTest, APageWithoutAFileShowsBlankFileFields) {
  const std::vector<std::wstring> blank(5, L"");
  // The fixture's first showing: no transmitter has a file, and no page
  // reads "0 psec" or "0" points.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(k);
    EXPECT_EQ(page.GetItemText(kIdcAD9361XmtrFileName), L"");
    EXPECT_EQ(page.GetItemText(kIdcAD9361XmtrTotalTime), L"");
    EXPECT_EQ(page.GetItemText(kIdcAD9361XmtrTotalTimeUnits), L"");
    EXPECT_EQ(page.GetItemText(kIdcAD9361XmtrPoints), L"");
  }
  EXPECT_EQ(Display(), blank);
  // A file, then none: the next showing leaves nothing of the file behind.
  const std::wstring file = WriteIqbin("gone.iqbin", 1000000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  sheet_->ShowWindow(true);
  EXPECT_EQ(Display(), (std::vector<std::wstring>{L"500", L"msec", L"1,000,000", L"2", L"Msps"}));
  data_.SetParam(L"", CWMultiDataMgrThread::kParamFileName, 1);
  sheet_->ShowWindow(true);
  EXPECT_EQ(Page().GetItemText(kIdcAD9361XmtrFileName), L"");
  EXPECT_EQ(Display(), blank);
  EXPECT_FALSE(Page().IsModified());
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
