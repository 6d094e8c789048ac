// The error dialog's window: the "ErrorDialog" table's geometry, its entries,
// Show Details, Write to File, Escape, and ShowErrorDialog from any thread
// through the modal bridge (standard error only without a window system).
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/error.h"
#include "core/error_dialog.h"
#include "core/gui/error_window.h"
#include "tests/platform/gui/dialog_fixture.h"
#include "tests/support/dialog_invariants.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/modal_bridge.h"
#include "platform/text.h"
#include "tests/support/gui_app.h"
#include "platform/gui/window.h"

namespace {

using lv::DialogStep;

// The cases drive the error dialog in two ways. Some queue a script with lv::AnswerNextDialog and
// then open the dialog; Inspect steps copy the list's entries into locals, which are compared once
// the opening call has returned. Others build the content and its window by hand, to reach the Qt
// widgets or the modal result. A script has to be queued before its dialog opens and has to end
// with a step that closes it, since the opening call returns only then. Worker threads need the
// test's own thread to go on serving events meanwhile.
std::vector<std::wstring> ListEntries(lv::Dialog* d) {
  std::vector<std::wstring> out;
  for (int i = 0; i < d->GetCount(kErrorListId); ++i) {
    out.push_back(d->GetListText(kErrorListId, i));
  }
  return out;
}

// Each call makes a new error, so a case that loops has a fresh one for every dialog. The two
// stack entries are added in the order in which Show Details is expected to list them.
CQError* SampleError() {
  auto* e = new CQError("Invalid sample rate.");
  e->AddToCallStack("CQCArrayTD::Set");
  e->AddToCallStack("CQCArrayTD::MakeCopy");
  return e;
}

// Serves the GUI thread until the flag is set (false after the limit).
bool ServeUntil(const std::atomic<bool>& flag, int limitMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The flag is tested before the clock, so a flag that is already set gives true without serving
  // anything, even when the limit is 0.
  while (!flag) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    // A worker's error dialog runs on this thread, so the wait has to serve events: a plain sleep
    // would leave the worker blocked in ShowErrorDialog and the flag would never be set.
    lv::ServeGuiEvents(2);
  }
  return true;
}

// The dialog window is installed after the base fixture's set-up and removed before its tear-down,
// so it is in place only while the base fixture is.
class ErrorWindow : public lv_test::DialogTest {
 protected:
  void SetUp() override {
    lv_test::DialogTest::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no case runs without the dialog
    // window installed.
    ASSERT_TRUE(InstallErrorDialogWindow());
  }
  void TearDown() override {
    UninstallErrorDialogWindow();
    lv_test::DialogTest::TearDown();
  }
};

TEST_F(ErrorWindow, TemplateGeometryFollowsTheDialogUnits) {
  const lv::DialogTemplate& t = ErrorDialogTemplate();
  EXPECT_EQ(t.name, "ErrorDialog");
  EXPECT_EQ(t.caption, L"An Error Occurred");
  // The content is declared before the window built from it, and so is destroyed after it.
  // OnInitDialog is called by hand because ShowErrorDialog is not used here; it comes before the
  // window is created.
  CQErrorDlg content(SampleError());
  content.OnInitDialog();
  CWErrorDialogWindow window(content);
  ASSERT_TRUE(window.Create());
  lv_test::ExpectTemplateInvariants(t);
  window.Show(true);
  lv_test::ExpectBuiltGeometryMatches(window);
  QWidget* top = lv_test::TopLevelByTitle(L"An Error Occurred");
  ASSERT_NE(top, nullptr);
  // The widget is looked up by the rectangle the dialog reports for the id, which ties the id to
  // what is really on the screen. The cast gives null both for no widget and for one of another
  // class, so the one assertion covers both.
  auto* ok = qobject_cast<QPushButton*>(lv_test::ChildAtRect(top, window.GetItemRect(kErrorOkId)));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(window.GetItemText(kErrorShowDetailsId), L"Show Details");
  auto* list = qobject_cast<QListWidget*>(lv_test::ChildAtRect(top, window.GetItemRect(kErrorListId)));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
  // Showing a window that is already shown must not add to the list: the message still stands
  // there once.
  window.Show(true);
  lv::ServeGuiEvents(20);
  EXPECT_EQ(ListEntries(&window), (std::vector<std::wstring>{L"Invalid sample rate."}));
}

// A finished error dialog waits for its deferred deletion; the fixture
// delivers it when the test ends, so that the next test finds only its own.
TEST(ErrorWindowFixture, AFinishedDialogIsGoneWhenItsTestEnds) {
  // The check has to come after TearDown, which a TEST_F body cannot do. Deriving from the fixture
  // gives access to its protected SetUp and TearDown, so that a whole test's life can be run
  // inside this one.
  struct Probe : ErrorWindow {
    // TestBody is pure virtual in testing::Test; without this empty body Probe could not be
    // instantiated.
    void TestBody() override {}
    void Run() {
      SetUp();
      lv::AnswerNextDialog({DialogStep::Click(kErrorOkId)});
      ShowErrorDialog(SampleError());
      TearDown();
    }
  };
  Probe().Run();
  EXPECT_TRUE(lv_test::TopLevelsByTitle(L"An Error Occurred").empty())
      << "a finished dialog outlived its test";
}

// The list scrolls sideways only when a word is wider than it: none for two
// short lines (and Show Details' call stack), none for a long sentence,
// whose lines are broken at blanks to fit (every word kept, in its order),
// as far as the end of a word wider than the list.
TEST_F(ErrorWindow, TheListScrollsSidewaysOnlyForLinesWiderThanIt) {
  // The field details asks for the call stack to be listed as well; scrolls is whether the
  // sideways scroll bar is expected.
  struct Case {
    const char* name;
    std::string message;
    bool details;
    bool scrolls;
  };
  // In the "a long line" case the only blank stands between the two words. The 120 letters after
  // it offer no place to break, so their line stays wider than the list and the bar has to appear.
  const Case cases[] = {
      {"two short lines", "Invalid sample rate.\nThe rate must be above 0 Hz.", false, false},
      {"details of two short lines", "Invalid sample rate.\nThe rate must be above 0 Hz.", true, false},
      {"a long line", std::string(40, 'w') + " " + std::string(120, 'x'), false, true},
      {"advice wider than the list",
       "Transmitter 3 is on, but this board has 2 transmitters.\nTo switch it off, open Instrument > AD9361 (and "
       "PLUTO) Control... and press OK: it switches off the transmitters this board does not have.",
       false, false},
  };
  for (const Case& c : cases) {
    auto* e = new CQError(c.message.c_str());
    e->AddToCallStack("CQCArrayTD::Set");
    CQErrorDlg content(e);
    content.OnInitDialog();
    // The call stack is added before the window exists, so the window opens with the detailed list
    // and no click is needed.
    if (c.details) content.OnShowDetails();
    CWErrorDialogWindow window(content);
    ASSERT_TRUE(window.Create()) << c.name;
    window.Show(true);
    lv::ServeGuiEvents(20);
    QWidget* top = lv_test::TopLevelByTitle(L"An Error Occurred");
    ASSERT_NE(top, nullptr) << c.name;
    auto* list = qobject_cast<QListWidget*>(lv_test::ChildAtRect(top, window.GetItemRect(kErrorListId)));
    ASSERT_NE(list, nullptr) << c.name;
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) {
      // Measured with the list's own font, so the width holds for whatever font the platform
      // supplies.
      widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    }
    EXPECT_EQ(list->horizontalScrollBar()->isVisible(), c.scrolls) << c.name;
    // With details the list also holds the call stack, so its entries joined together would not
    // equal the message.
    if (!c.details) {
      std::wstring joined;
      // Joining the entries with blanks undoes the line breaks, and the message's own newlines
      // become blanks below. "Invalid sample rate." and "The rate must be above 0 Hz." thus join
      // to the flattened message; a word lost, split or moved would make the two differ.
      for (const std::wstring& entry : ListEntries(&window)) joined += (joined.empty() ? L"" : L" ") + entry;
      std::wstring flat = lv::Utf8ToWide(c.message);
      std::replace(flat.begin(), flat.end(), L'\n', L' ');
      EXPECT_EQ(joined, flat) << c.name << ": every word, in its order";
    }
    // A search from the end limited to position 0 matches only at the start, so this picks the
    // advice case alone for the gallery picture.
    if (c.message.rfind("Transmitter 3", 0) == 0) {
      EXPECT_TRUE(lv::SaveDialogPng(window, lv_test::GalleryFolder("platform") + "/error_dialog_advice.png"));
    }
    if (c.scrolls) {
      // The bar's maximum is how far the view can move, and the viewport's width is what it shows
      // from there. With a maximum of 500 and a viewport of 300 the view reaches pixel 800, enough
      // for a text 800 wide but not for one of 801.
      EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), widest) << c.name;
    } else {
      EXPECT_LT(widest, list->viewport()->width()) << c.name << ": the lines fit";
    }
    window.Show(false);
  }
}

TEST_F(ErrorWindow, EntriesAndShowDetails) {
  std::vector<std::wstring> first;
  std::vector<std::wstring> details;
  std::vector<std::wstring> again;
  // The lambdas write into the test's locals by reference. That works because ShowErrorDialog
  // returns only after the last step has closed the dialog.
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* d) { first = ListEntries(d); }),
                        DialogStep::Click(kErrorShowDetailsId),
                        DialogStep::Inspect([&](lv::Dialog* d) { details = ListEntries(d); }),
                        DialogStep::Click(kErrorShowDetailsId),
                        DialogStep::Inspect([&](lv::Dialog* d) { again = ListEntries(d); }),
                        DialogStep::Click(kErrorOkId)});
  ShowErrorDialog(SampleError());
  EXPECT_EQ(first, (std::vector<std::wstring>{L"Invalid sample rate."}));
  // Six entries: the message, a single blank as a spacer, the heading, the two stack entries and
  // an empty last one. The spacer and the last entry are different strings. A second click that
  // appended instead of rebuilding would give more than six.
  const std::vector<std::wstring> expected{L"Invalid sample rate.", L" ", L"Call stack:", L"CQCArrayTD::Set",
                                           L"CQCArrayTD::MakeCopy", L""};
  EXPECT_EQ(details, expected);
  EXPECT_EQ(again, expected) << "Show Details rebuilds the list";
  EXPECT_EQ(lv::OpenModalCount(), 0);
}

TEST_F(ErrorWindow, MessagesWithoutTextOrWithLongLines) {
  struct Case {
    const char* name;
    CQError* error;
    std::vector<std::wstring> entries;
  };
  // Of the 1500 letters the list is expected to show the first 1023 in one entry; the other 477
  // are cut off.
  const std::string longLine(1500, 'x');
  auto* twoLines = new CQError("First line\nsecond line");
  const Case cases[] = {
      {"null error", nullptr, {L"No error information"}},
      {"two lines", twoLines, {L"First line", L"second line"}},
      {"long line", new CQError(longLine.c_str()), {std::wstring(1023, L'x')}},
  };
  // The errors were made once, with the table, and each is shown exactly once.
  for (const Case& c : cases) {
    std::vector<std::wstring> seen;
    lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* d) { seen = ListEntries(d); }),
                          DialogStep::Click(kErrorOkId)});
    ShowErrorDialog(c.error);
    EXPECT_EQ(seen, c.entries) << c.name;
  }
}

// Moves the whole process into an empty folder of its own for as long as the object lives, because
// the reports are written to the current folder. The process id in the name keeps test programs
// running side by side apart.
class CurrentFolder {
 public:
  CurrentFolder() {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("lv-error-window-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left; a folder that does not exist
    // is no error.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  ~CurrentFolder() {
    // The process leaves the folder before it is deleted; otherwise its current folder would no
    // longer exist.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

TEST_F(ErrorWindow, WriteToFileNumbersReportsAcrossDialogs) {
  CurrentFolder folder;
  // The report number outlives a dialog, so reports written by earlier cases in the same process
  // would shift the file names expected below.
  ResetErrorReportNumberForTesting(1);
  {
    // Puts a file where the second report will go. The enclosing block closes the stream, so the
    // old text is on disk before the dialog writes.
    std::ofstream old(folder.Path() / "Error Details 2.txt");
    old << "an older report\n";
  }
  std::vector<std::wstring> afterFirst;
  std::vector<std::wstring> afterSecond;
  std::vector<std::wstring> afterDetails;
  lv::AnswerNextDialog({DialogStep::Click(kErrorWriteToFileId),
                        DialogStep::Inspect([&](lv::Dialog* d) { afterFirst = ListEntries(d); }),
                        DialogStep::Click(kErrorWriteToFileId),
                        DialogStep::Inspect([&](lv::Dialog* d) { afterSecond = ListEntries(d); }),
                        DialogStep::Click(kErrorShowDetailsId),
                        DialogStep::Inspect([&](lv::Dialog* d) { afterDetails = ListEntries(d); }),
                        DialogStep::Click(kErrorOkId)});
  ShowErrorDialog(SampleError());
  std::vector<std::wstring> later;
  // The second dialog is queued only after the first has returned. Its report gets number 3, as
  // the count goes on from one dialog to the next.
  lv::AnswerNextDialog({DialogStep::Click(kErrorWriteToFileId),
                        DialogStep::Inspect([&](lv::Dialog* d) { later = ListEntries(d); }),
                        DialogStep::Escape()});
  ShowErrorDialog(new CQError("Another failure."));

  EXPECT_EQ(afterFirst, (std::vector<std::wstring>{L"Error details written to the file:",
                                           (folder.Path() / "Error Details 1.txt").wstring()}));
  EXPECT_EQ(afterSecond, (std::vector<std::wstring>{L"Error details written to the file:",
                                           (folder.Path() / "Error Details 2.txt").wstring()}));
  // Show Details replaces the two lines about the written file with the six entries of the sample
  // error's details.
  EXPECT_EQ(afterDetails.size(), 6u);
  EXPECT_EQ(later, (std::vector<std::wstring>{L"Error details written to the file:",
                                           (folder.Path() / "Error Details 3.txt").wstring()}));
  EXPECT_EQ(NextErrorReportNumber(), 4);
  for (int n = 1; n <= 3; ++n) {
    std::ifstream in(folder.Path() / ("Error Details " + std::to_string(n) + ".txt"));
    ASSERT_TRUE(in.good()) << n;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Position 0 means that the file begins with the time. For report 2 this shows that the older
    // text was replaced and not appended to.
    EXPECT_EQ(text.rfind("Time: ", 0), 0u) << n;
    EXPECT_NE(text.find(n == 3 ? "Error: Another failure." : "Error: Invalid sample rate."), std::string::npos)
        << "report " << n << " replaces an older file of its name";
  }
}

TEST_F(ErrorWindow, EscapeAndTheCloseBoxCancel) {
  struct Case {
    const char* name;
    DialogStep step;
    int result;
  };
  // The close box has to give the same result as Escape, so a caller can tell OK from any other
  // way of closing in this table.
  const Case cases[] = {
      {"OK", DialogStep::Click(kErrorOkId), lv::kIdOk},
      {"Escape", DialogStep::Escape(), lv::kIdCancel},
      {"close box", DialogStep::CloseBox(), lv::kIdCancel},
  };
  for (const Case& c : cases) {
    CQErrorDlg content(SampleError());
    content.OnInitDialog();
    CWErrorDialogWindow window(content);
    lv::AnswerNextDialog({c.step});
    EXPECT_EQ(window.DoModal(), c.result) << c.name;
    // The window is gone once DoModal returns, while the object still remembers that it was shown.
    EXPECT_TRUE(window.WasShown());
    EXPECT_FALSE(window.HasWindow());
  }
}

TEST_F(ErrorWindow, ShowErrorDialogFromAWorkerGoesThroughTheBridge) {
  std::vector<std::wstring> seen;
  std::wstring title;
  bool onGui = false;
  // These lambdas run on the GUI thread inside ServeUntil, and the worker touches only the flag,
  // so seen, title and onGui need no lock.
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* d) {
                          seen = ListEntries(d);
                          title = d->GetCaption();
                          onGui = lv::OnGuiThread();
                        }),
                        DialogStep::Click(kErrorOkId)});
  std::atomic<bool> done{false};
  // The capture covers the standard error of the whole process, the worker's output included.
  testing::internal::CaptureStderr();
  std::thread worker([&] {
    ShowErrorDialog(new CQError("Worker failure."));
    done = true;
  });
  // The result is kept and asserted only after the join and the end of the capture: an assertion
  // returns from the test, and destroying a thread not yet joined would end the program.
  const bool finished = ServeUntil(done);
  worker.join();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(finished);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Worker failure."}));
  EXPECT_EQ(title, L"An Error Occurred");
  EXPECT_TRUE(onGui);
  EXPECT_EQ(err.find("Worker failure."), std::string::npos) << "no longer written to standard error";
}

// An error a worker shows over a window that hides while it is open (a
// sheet ending with OK) moves over the main window, and the main window
// brought to the front does not cover it.
TEST_F(ErrorWindow, AnErrorOverAWindowThatHidesMovesOverTheMainWindow) {
  lv::FrameWindow frame(L"Main window", lv::Rect{20, 20, 620, 420});
  frame.Show(true);
  QWidget sheet;
  sheet.setWindowTitle(QStringLiteral("Sheet"));
  sheet.resize(300, 200);
  sheet.show();
  sheet.activateWindow();
  // The user's last click went to the sheet.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&sheet, &press);
  QWidget* main = lv_test::TopLevelByTitle(L"Main window");
  ASSERT_NE(main, nullptr);
  for (int i = 0; i < 200 && !main->isVisible(); ++i) lv::ServeGuiEvents(5);
  ASSERT_TRUE(main->isVisible());

  std::atomic<bool> done{false};
  // No script is queued here, because the dialog has to stay open while the test hides the sheet;
  // the test clicks OK itself further down.
  std::thread worker([&] {
    ShowErrorDialog(new CQError("The connection was lost."));
    done = true;
  });
  QWidget* error = nullptr;
  // Waits at least 5 ms a round, up to 2000 rounds, for the worker's request to arrive and the
  // dialog to become visible.
  for (int i = 0; i < 2000 && (error == nullptr || !error->isVisible()); ++i) {
    lv::ServeGuiEvents(5);
    error = lv_test::TopLevelByTitle(L"An Error Occurred");
  }
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->windowHandle(), nullptr);
  // The worker names no owner, so the dialog is expected to belong to the sheet, the window
  // activated and clicked last.
  EXPECT_EQ(error->windowHandle()->transientParent(), sheet.windowHandle());

  sheet.hide();
  frame.BringToFront();
  // The change of owner may need events to be served, so it is polled for up to 100 rounds; the
  // expectation below reports it if it never comes.
  for (int i = 0; i < 100 && error->windowHandle()->transientParent() != main->windowHandle(); ++i) {
    lv::ServeGuiEvents(5);
  }
  EXPECT_EQ(error->windowHandle()->transientParent(), main->windowHandle()) << "still owned by the hidden window";
  // Which window is active is decided by the window system, and the offscreen platform has none to
  // ask.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    // A real X server: the error is the active window, in front of the main window.
    for (int i = 0; i < 100 && QApplication::activeWindow() != error; ++i) lv::ServeGuiEvents(5);
    EXPECT_EQ(QApplication::activeWindow(), error);
  }
  QPushButton* ok = nullptr;
  for (QPushButton* b : error->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("OK")) ok = b;
  }
  ASSERT_NE(ok, nullptr);
  ok->click();
  // The click closes the dialog, but the worker still has to return from ShowErrorDialog and set
  // the flag, so events are served until it has.
  const bool finished = ServeUntil(done);
  worker.join();
  EXPECT_TRUE(finished);
}

TEST_F(ErrorWindow, WithoutTheRuntimeErrorsGoToStandardError) {
  // The runtime is ended in the middle of the test, after the fixture's set-up, so the dialog
  // window is installed but can no longer be opened. Both the calling thread and a worker must
  // then fall back to text, call stack included.
  lv::ShutDownGuiRuntime();
  testing::internal::CaptureStderr();
  ShowErrorDialog(SampleError());
  std::thread worker([] { ShowErrorDialog(new CQError("From a worker.")); });
  // The join comes before the capture ends, so the worker's text is certain to be in it.
  worker.join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Invalid sample rate."), std::string::npos);
  EXPECT_NE(err.find("CQCArrayTD::MakeCopy"), std::string::npos);
  EXPECT_NE(err.find("From a worker."), std::string::npos);
  EXPECT_EQ(lv::OpenModalCount(), 0);
}

TEST_F(ErrorWindow, AnErrorThrownByADialogHandlerIsShown) {
  class Failing : public lv::Dialog {
   public:
    using lv::Dialog::Dialog;

   protected:
    void OnButtonClicked(int id) override {
      // Only id 5 fails. Other ids go to the base class, without which OK would not close the
      // dialog. The error is thrown as a pointer, so only a handler for a pointer type can catch
      // it.
      if (id == 5) {
        auto* e = new CQError("Rate out of range.");
        e->AddToCallStack("Failing::OnButtonClicked");
        throw e;
      }
      lv::Dialog::OnButtonClicked(id);
    }
  };
  lv::DialogTemplate t;
  t.caption = L"Failing";
  t.width = 120;
  t.height = 60;
  t.controls = {{5, lv::ControlKind::kPushButton, L"Fail", 10, 10, 50, 14, lv::kStyleTabStop},
                {lv::kIdOk, lv::ControlKind::kDefPushButton, L"OK", 10, 30, 50, 14, lv::kStyleTabStop}};
  Failing d(t);
  std::vector<std::wstring> shown;
  // The failing dialog's script clicks Fail: the error dialog opens inside
  // that click and takes the next script; then the first script goes on.
  lv::AnswerNextDialog({DialogStep::Click(5), DialogStep::Click(lv::kIdOk)});
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* e) { shown = ListEntries(e); }),
                        DialogStep::Click(kErrorOkId)});
  // The result is that of the second step, OK, which shows that the failing dialog stayed open and
  // usable after its handler had thrown.
  EXPECT_EQ(d.DoModal(), lv::kIdOk);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Rate out of range."}));
}

}  // namespace
