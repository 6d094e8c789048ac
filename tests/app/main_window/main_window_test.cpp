// The program object on the offscreen platform with fake plot threads: the
// main window's menu, toolbar and panes, the start-up order and handshake,
// the window layout, the active plots and About dialogs, the settings chain
// and the shut-down sequence.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QMessageBox>
#include <QStatusBar>

#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "tests/app/main_window/app_fixture.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/save_dialog.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"
#include "workers/app_identity.h"
#include "app/xmtr_proc_sheet.h"
#include "xcvr/gui/ad9081_single_file_dialog.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/gui/instr_conn_dialog.h"
#include "xcvr/instr_thread.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::AppFixture;
using lv_test::FakePlotThread;
using lv_test::ServeUntil;

// These four kinds, combined with the transmitter indices 0 to 3, name the sixteen plot threads
// that the tests sweep in nested loops. The index is one below the number in titles and settings
// keys: Plot(kSg, 3) is the thread titled "Spectrogram 4", whose keys begin with "PlotSpgm4:".
constexpr CWPlotKind kTd = CWPlotKind::kTimeDomain;
constexpr CWPlotKind kPs = CWPlotKind::kPersistence;
constexpr CWPlotKind kSg = CWPlotKind::kSpectrogram;
constexpr CWPlotKind kSp = CWPlotKind::kSpectrum;

// Reads in binary so that the "\r\n" line ends and the raw bytes reach the comparisons unchanged.
// A file that cannot be opened gives an empty string and no error, so a test that cares whether
// the file exists asks for that separately.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hidden files of file's folder and those whose names begin with file's
// name, file itself aside: a save's temporary file left behind.
int SiblingsOf(const std::filesystem::path& file) {
  // Looks at the folder itself and not below it; the iterator throws if the folder does not exist.
  // For "first.config", both ".first.tmp" and "first.config.tmp" would count, while
  // "second.config" would not, so tests may keep several settings files side by side.
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    const bool temporary = name[0] == '.' || name.rfind(file.filename().string(), 0) == 0;
    // The file's own name also begins with its own name, so it has to be ruled out here. The
    // conditional applies to the whole "and" expression: the count grows by one when both parts
    // hold.
    n += name != file.filename().string() && temporary ? 1 : 0;
  }
  return n;
}

// Joins four numbers in the order given, and that order differs by use. The "arrange" and "area"
// requests of the plot threads are left, top, right, bottom, but the MainWindow:Rect key is top,
// left, bottom, right, so callers that build or check a settings file pass the arguments swapped
// in pairs.
std::string RectText(int l, int t, int r, int b) {
  return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
}

using MainWindowTest = AppFixture;

// The connection pane shows an address with its port whole, at the main
// window's default size and in a narrower one: no ellipsis, no tooltip.
TEST_F(MainWindowTest, TheConnectionPaneShowsAnAddressWithItsPortWhole) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  const QString address = QStringLiteral("LAN:192.168.100.200:30431");
  Main().Frame().SetPaneText(1, address.toStdWString().c_str());
  // Pane 1 is the second of the five. Waiting until it no longer reads as a single space keeps the
  // measuring below from starting before the address has arrived.
  ASSERT_TRUE(ServeUntil([&] { return hooks::StatusPaneTexts(id).size() == 5 && hooks::StatusPaneTexts(id)[1] != L" "; }));
  QMainWindow* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The cast gives null for a widget that has the title but is not a QMainWindow, and the
    // assertion after the loop then stops the test before the status bar is used.
    if (w->windowTitle() == QStringLiteral("Lumvard Sorvek")) window = qobject_cast<QMainWindow*>(w);
  }
  ASSERT_NE(window, nullptr);
  for (const int width : {700, 500}) {
    SCOPED_TRACE(width);
    const lv::Rect g = Main().Frame().Geometry();
    // The right edge alone moves, so the outer width becomes exactly the value tried: with left at
    // 100, a width of 500 puts the right edge at 600. The wait compares frameGeometry because this
    // rectangle includes the window's frame.
    Main().Frame().MoveSize(lv::Rect{g.left, g.top, g.left + width, g.bottom});
    ASSERT_TRUE(ServeUntil([&] { return window->frameGeometry().width() == width; }));
    // The frame has its new width by now; these few milliseconds let the status bar lay out its
    // labels again before they are measured.
    lv::ServeGuiEvents(20);
    QLabel* pane = nullptr;
    // The label is looked up again for each width by its complete text. If the pane had shortened
    // the address, no label would match and the null check below would fail.
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (label->text() == address) pane = label;
    }
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->toolTip(), QString());  // a shortened text would have its whole value here
    // The label must have room for the address and one more "x", so a text that merely fits to the
    // pixel does not pass.
    EXPECT_GE(pane->contentsRect().width(),
              pane->fontMetrics().horizontalAdvance(address) + pane->fontMetrics().horizontalAdvance('x'));
    // QRect::right() is left + width - 1, so in a bar 500 pixels wide the last column that is
    // still inside is 499.
    EXPECT_LE(pane->geometry().right(), window->statusBar()->width() - 1);
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// Checks the menu by presence and the workers by exact order. The three core workers are compared
// by pointer, the plot threads by the title and settings prefix they were made with, which also
// ties each thread to its keys in the settings file.
TEST_F(MainWindowTest, OpensWithMenuToolbarAndFivePanesAndStartsWorkersInOrder) {
  StartApp();
  const uint32_t id = Main().WindowId();
  EXPECT_EQ(hooks::WindowTitle(id), L"Lumvard Sorvek");
  // Each button's tooltip names its command and its key.
  EXPECT_EQ(hooks::ToolbarTooltips(id),
            (std::vector<std::wstring>{L"Start (F5)", L"Stop (Shift+F5)", L"Arrange windows (Ctrl+Shift+A)"}));
  EXPECT_EQ(hooks::StatusPaneTexts(id).size(), 5u);
  const std::vector<std::wstring> menu = hooks::MenuTexts(id);
  // Each entry is the menu's name, a slash and the item's text. A missing or renamed item fails
  // with its own name in the message; additional items or another order would pass.
  for (const wchar_t* item :
       {L"File/Save Settings...", L"File/Save Startup Settings", L"File/Recall Settings...",
        L"File/Recall Startup Settings...", L"File/Exit", L"Processing/Transmitter Processing...",
        L"Instrument/Connect...", L"Instrument/AD9081 Control...", L"Instrument/AD9081 Single File Control...",
        L"Instrument/AD9082 Control...", L"Instrument/AD9361 (and PLUTO) Control...", L"Instrument/ADRV9009 Control...",
        L"Instrument/AD9371 Control...", L"Windows/Active Windows...", L"Windows/Show Plot Toolbars",
        L"Windows/Hide Plot Toolbars", L"Help/About..."}) {
    EXPECT_NE(std::find(menu.begin(), menu.end(), item), menu.end()) << lv::WideToUtf8(item);
  }
  EXPECT_TRUE(Main().Frame().FindMenuItem(kCmdConnect)->enabled);
  EXPECT_TRUE(Main().Frame().FindMenuItem(kCmdSaveSettings)->enabled);

  // Data manager, instrument manager, engine, then per transmitter time
  // domain, persistence spectrum, spectrogram, spectrum.
  const auto& order = app_->StartOrder();
  // Three core workers and four plots for each of four transmitters make 3 + 4 * 4 = 19. This has
  // to be an assertion that stops the test, since the lines below index the list without looking
  // at its size.
  ASSERT_EQ(order.size(), 19u);
  EXPECT_EQ(order[0], app_->Threads().dataManager.get());
  EXPECT_EQ(order[1], app_->Threads().instrumentManager.get());
  EXPECT_EQ(order[2], app_->Threads().engine.get());
  std::vector<std::string> titles;
  std::vector<std::wstring> prefixes;
  for (size_t k = 3; k < order.size(); ++k) {
    // The downcast is unchecked. It relies on positions 0 to 2 holding the core workers and on the
    // plot threads, fakes in these tests, filling the list from position 3.
    auto* p = static_cast<FakePlotThread*>(order[k]);
    titles.push_back(p->Title());
    prefixes.push_back(p->Prefix());
  }
  std::vector<std::string> wantTitles;
  std::vector<std::wstring> wantPrefixes;
  for (int x = 1; x <= 4; ++x) {
    const std::string n = std::to_string(x);
    const std::wstring w = std::to_wstring(x);
    // Within a transmitter the spectrogram starts before the spectrum. The shut-down order checked
    // by ShutDownTest has these two the other way round, so neither list can be reused for the
    // other.
    wantTitles.insert(wantTitles.end(),
                      {"Time Domain " + n, "Persistence Spectrum " + n, "Spectrogram " + n, "Spectrum " + n});
    wantPrefixes.insert(wantPrefixes.end(),
                        {L"PlotTD" + w + L":", L"PlotPersSpec" + w + L":", L"PlotSpgm" + w + L":",
                         L"PlotSpectrum" + w + L":"});
  }
  EXPECT_EQ(titles, wantTitles);
  EXPECT_EQ(prefixes, wantPrefixes);
  EXPECT_TRUE(Main().StartupRecallDone());
  EXPECT_TRUE(shown_->Messages().empty());

  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  // Gives the window time to paint before its picture is taken. The picture is not compared with
  // anything; the test only requires that it could be saved.
  lv::ServeGuiEvents(50);
  const std::string png = lv_test::GalleryFolder("app") + "/main_window_startup.png";
  EXPECT_TRUE(hooks::SaveWindowPng(id, png));
}

// Uses the threads' own log to show that no recall is sent while a plot thread has yet to announce
// itself. The file has to be written before StartApp, because the recall belongs to the start-up.
TEST_F(MainWindowTest, StartupSettingsAreRecalledAfterTheLastAnnouncementWhateverTheOrder) {
  // An ofstream creates a file but not its folders, so without this the startup file would
  // silently not be written.
  std::filesystem::create_directories(StartupFile().parent_path());
  std::ofstream(StartupFile(), std::ios::binary) << "Settings File v1\r\nPlotTD1:Shown = 1\r\nPlotSpgm4:Shown = 1\r\n";
  // Transmitter 4's threads start first and transmitter 1's last; the core
  // workers are quicker than all of them.
  StartApp(true, [](CWPlotKind kind, int x) { return (5 - x) * 25 + static_cast<int>(kind) * 4; });
  const auto events = log_.Events();
  size_t lastReady = 0;
  // Starts one past the end so that std::min can lower it to the first recall found. If no recall
  // were logged it would stay there and the order check would pass, so the count of sixteen below
  // is what proves that recalls took place.
  size_t firstRecall = events.size();
  int recalls = 0;
  for (size_t k = 0; k < events.size(); ++k) {
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // same idiom is used throughout these tests for requests, events and file headers.
    if (events[k].rfind("ready ", 0) == 0) lastReady = k;
    if (events[k].rfind("recall ", 0) == 0) {
      firstRecall = std::min(firstRecall, k);
      ++recalls;
    }
  }
  EXPECT_LT(lastReady, firstRecall) << ::testing::PrintToString(events);
  // All sixteen plot threads take part in the recall although the file has keys for two of them.
  // Those without a key, such as transmitter 1's spectrum, stay hidden.
  EXPECT_EQ(recalls, 16);
  EXPECT_TRUE(Plot(kTd, 0)->Shown());
  EXPECT_TRUE(Plot(kSg, 3)->Shown());
  EXPECT_FALSE(Plot(kSp, 0)->Shown());
  EXPECT_TRUE(shown_->Messages().empty());
}

// A plot window's thread whose start fails ends without announcing itself:
// the program says so, counts it as gone and ends its start-up hold, so the
// startup recall runs and commands are carried out.
TEST_F(MainWindowTest, AWorkerThatEndsBeforeItAnnouncesItselfIsReportedAndTheStartupHoldEnds) {
  // The program is put together by hand here, as the test needs its own factory for the plot
  // threads. The lambda replaces the one that makes the windows' threads and hands the spectrogram
  // thread with x equal to 2 a start result of -1, all others 0.
  CWSorvekApp::Options o;
  o.timings = timings_;
  o.installErrorWindow = false;
  o.plotThreads = [this](CWPlotKind kind, int x, const std::wstring& title, const lv::FrameWindow&,
                         const lv::WindowIcon&) {
    return std::unique_ptr<CWUIThread>(new FakePlotThread(kind, x, title, log_, kind == kSg && x == 2 ? -1 : 0));
  };
  app_ = std::make_unique<CWSorvekApp>(std::move(o));
  ASSERT_TRUE(app_->InitInstance());
  // WorkersReady must come true although one of the workers never announces itself. The program
  // would otherwise hold back its commands, and the Exit at the end of this test could not be
  // carried out.
  ASSERT_TRUE(ServeUntil([&] { return Main().WorkersReady(); }, 30000)) << "the start-up hold never ended";
  EXPECT_TRUE(Main().StartupRecallDone());
  const std::vector<std::string> messages = shown_->Messages();
  // Stops the test unless there is exactly one message, both because the failure is to be reported
  // once and because the next line reads the first element.
  ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
  EXPECT_NE(messages[0].find("ended before it was ready"), std::string::npos) << messages[0];
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

TEST_F(MainWindowTest, WithoutAStartupFileNothingIsRecalledAndNothingShown) {
  StartApp();
  for (const auto& e : log_.Events()) EXPECT_NE(e.rfind("recall ", 0), 0u) << e;
  EXPECT_TRUE(Main().StartupRecallDone());
  EXPECT_FALSE(std::filesystem::exists(StartupFile()));
  EXPECT_TRUE(shown_->Messages().empty());
}

// One arrangement to try: the windows shown, the grid expected, and the cell each window should
// get. A grid of 0 by 0 stands for no arrangement at all, and the test then skips the division by
// columns and rows.
struct ArrangeCase {
  const char* name;
  std::vector<std::pair<CWPlotKind, int>> shown;  // kind, transmitter index
  int columns;
  // Rows follow the kinds shown across the transmitters, not the windows in one column. With
  // transmitter 1's time domain and transmitter 2's spectrogram there are two rows, yet each
  // window stands in row 0 of its own column and takes half the height.
  int rows;
  // kind, transmitter index, column, row
  std::vector<std::array<int, 4>> placed;
};

TEST_F(MainWindowTest, ArrangeWindowsLaysOutColumnsPerTransmitterAndRowsPerKind) {
  StartApp();
  const std::vector<ArrangeCase> cases = {
      {"transmitter 1 time domain and spectrum", {{kTd, 0}, {kSp, 0}}, 1, 2,
       {{static_cast<int>(kTd), 0, 0, 0}, {static_cast<int>(kSp), 0, 0, 1}}},
      {"transmitter 1 time domain, transmitter 2 spectrogram only", {{kTd, 0}, {kSg, 1}}, 2, 2,
       {{static_cast<int>(kTd), 0, 0, 0}, {static_cast<int>(kSg), 1, 1, 0}}},
      {"nothing shown", {}, 0, 0, {}},
  };
  // The cases run one after another in the same program, so each begins by hiding the sixteen
  // plots and emptying their request lists. Without that, windows and requests of the case before
  // would be counted again.
  for (const ArrangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i)
      for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
        Plot(k, i)->SetShown(false);
        Plot(k, i)->ClearRequests();
      }
    for (auto [kind, i] : c.shown) Plot(kind, i)->SetShown(true);
    ASSERT_TRUE(Command(kCmdArrangeWindows));
    const CWRect area = Main().PlotArea();
    ASSERT_GT(area.right, 100);
    if (c.columns > 0) {
      // Whole-number division, with one pixel kept free on each side of a cell. In an area of 700
      // by 500 with two columns and two rows, w is 350 and h is 250, so column 1, row 0 becomes
      // "arrange 351 1 699 249".
      const int w = area.right / c.columns;
      const int h = area.bottom / c.rows;
      for (const auto& p : c.placed) {
        FakePlotThread* t = Plot(static_cast<CWPlotKind>(p[0]), p[1]);
        const std::vector<std::string> want = {
            "show-window 1", "arrange " + RectText(p[2] * w + 1, p[3] * h + 1, p[2] * w + w - 1, p[3] * h + h - 1)};
        // Two requests are expected, and the whole list is then compared: the window is shown
        // first and placed second, with nothing before or between them.
        ASSERT_TRUE(ServeUntil([&] { return t->Requests().size() >= 2; })) << t->Title();
        EXPECT_EQ(t->Requests(), want) << t->Title();
      }
    }
    // Requests that should not come can only be ruled out by giving them time to arrive. When
    // nothing is shown, this is the sole wait before the count, which must then be zero.
    lv::ServeGuiEvents(50);
    int placed = 0;
    for (int i = 0; i < 4; ++i)
      for (CWPlotKind k : {kTd, kPs, kSg, kSp}) placed += Plot(k, i)->Requests().empty() ? 0 : 1;
    EXPECT_EQ(placed, static_cast<int>(c.placed.size()));
  }
  EXPECT_TRUE(shown_->Messages().empty());
}

// The plot threads need to hear of a change in the size of the plot area, not in its position. The
// test first uses up the request sent at start-up, so that any request after the move stands out.
TEST_F(MainWindowTest, MovingWithoutResizingSendsNothingAndResizingSendsThePlotArea) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  // The plot area leaves out the menu, toolbar and status bar, although the
  // frame itself kept the size it was made with.
  ASSERT_TRUE(ServeUntil([&] {
    const CWRect a = Main().PlotArea();
    // The menu, toolbar and status bar together must take more than 40 pixels. A window 600 high
    // passes once its plot area is lower than 560; before the layout is done the area may still be
    // as high as the frame.
    return a.bottom - a.top < hooks::WidgetGeometry(id).Height() - 40;
  }));
  // Each plot thread got the plot area once, when it announced itself.
  for (int i = 0; i < 4; ++i) {
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
      FakePlotThread* t = Plot(k, i);
      ASSERT_TRUE(ServeUntil([&] { return !t->Requests().empty(); })) << t->Title();
      const CWRect a = Main().PlotArea();
      EXPECT_EQ(t->Requests().back(), "area " + RectText(a.left, a.top, a.right, a.bottom)) << t->Title();
      // Emptied here so that the check after the move starts from nothing; otherwise the start-up
      // request would look like one caused by moving.
      t->ClearRequests();
    }
  }
  const lv::Rect g = hooks::WidgetGeometry(id);
  // Both edges of each pair shift by the same amount, so the size stays: (right + 30) - (left +
  // 30) is the old width. The fixed wait that follows is what gives a wrong request the chance to
  // show up.
  ASSERT_TRUE(hooks::UserMoveSize(id, lv::Rect{g.left + 30, g.top + 20, g.right + 30, g.bottom + 20}));
  lv::ServeGuiEvents(150);
  for (int i = 0; i < 4; ++i)
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) EXPECT_TRUE(Plot(k, i)->Requests().empty()) << Plot(k, i)->Title();

  // This goes back to the first position and grows by 200 by 100 in one step. The last request is
  // compared, since a resize may pass through more than one size on its way.
  ASSERT_TRUE(hooks::UserMoveSize(id, lv::Rect{g.left, g.top, g.right + 200, g.bottom + 100}));
  for (int i = 0; i < 4; ++i) {
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
      FakePlotThread* t = Plot(k, i);
      ASSERT_TRUE(ServeUntil([&] { return !t->Requests().empty(); })) << t->Title();
      const CWRect a = Main().PlotArea();
      EXPECT_EQ(t->Requests().back(), "area " + RectText(a.left, a.top, a.right, a.bottom)) << t->Title();
    }
  }
}

// Checks that a move without a change of size still updates the rectangle that is saved, even
// though the plot threads are told nothing about such a move.
TEST_F(MainWindowTest, AMovedMainWindowIsSavedWhereItNowIs) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  lv::ServeGuiEvents(50);
  // Moved by the user, then resized, then moved again without resizing.
  const lv::Rect g = hooks::WidgetGeometry(id);
  ASSERT_TRUE(hooks::UserMoveSize(id, lv::Rect{g.left + 40, g.top + 30, g.right + 40, g.bottom + 30}));
  ASSERT_TRUE(hooks::UserMoveSize(id, lv::Rect{g.left + 40, g.top + 30, g.right + 140, g.bottom + 80}));
  // Against the step before, this shifts the window by (-25, -5) and keeps its size: the width is
  // the first one plus 115 - 15 = 100 and the height plus 75 - 25 = 50, just as 140 - 40 and 80 -
  // 30 gave. If pure moves were missed, the file would hold the rectangle of the second step.
  const lv::Rect last{g.left + 15, g.top + 25, g.right + 115, g.bottom + 75};
  ASSERT_TRUE(hooks::UserMoveSize(id, last));
  // The save takes the rectangle the frame knows, which follows the widget with a delay. Saving
  // before the two agree could write an earlier position.
  ASSERT_TRUE(ServeUntil([&] { return Main().Frame().Geometry() == last; }, 10000))
      << RectText(Main().Frame().Geometry().left, Main().Frame().Geometry().top, Main().Frame().Geometry().right,
                  Main().Frame().Geometry().bottom);
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }));
  ASSERT_TRUE(WaitChainEnd());
  const std::string saved = ReadFile(StartupFile());
  // The key's value is in the order top, left, bottom, right. The line end belongs to the search
  // so that the last number is matched whole: a saved 750 must not pass for 75.
  EXPECT_NE(saved.find("MainWindow:Rect = " + RectText(last.top, last.left, last.bottom, last.right) + "\r\n"),
            std::string::npos)
      << saved.substr(0, 80);
}

// The main window's rectangle is its outer one, frame included: the frame
// stands at (100,10)-(800,610) and the client inside it.
TEST_F(MainWindowTest, TheFrameOfTheMainWindowStandsAtItsRectangle) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->inherits("QMainWindow") && w->windowTitle() == QStringLiteral("Lumvard Sorvek")) top = w;
  }
  ASSERT_NE(top, nullptr);
  // QRect takes x, y, width and height, whereas lv::Rect takes the four edges. 100 + 700 = 800 and
  // 10 + 600 = 610, so this is the same rectangle as the {100, 10, 800, 610} below.
  const QRect wanted(100, 10, 700, 600);
  EXPECT_TRUE(ServeUntil([&] { return top->frameGeometry() == wanted; }, 10000))
      << "frame at " << top->frameGeometry().x() << "," << top->frameGeometry().y() << " "
      << top->frameGeometry().width() << "x" << top->frameGeometry().height();
  // The client may fill the frame completely or lie within it, but it must not reach outside.
  EXPECT_TRUE(wanted.contains(top->geometry()));
  EXPECT_EQ(Main().Frame().Geometry(), (lv::Rect{100, 10, 800, 610}));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// A recalled rectangle that lies off the screen, partly above it or is
// larger than it comes back inside the screen's free area, keeping its
// size where it fits.
TEST_F(MainWindowTest, ARecalledRectangleIsPlacedInsideTheScreen) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
  // Computed from the width because QRect::right() is one less than this. The rectangles of
  // lv::Rect have their right and bottom edges one past the last pixel, so both have to be put in
  // that form before they are compared.
  const int right = a.left() + a.width();
  const int bottom = a.top() + a.height();
  struct Case {
    const char* what;
    lv::Rect stored;
    lv::Rect expected;
  };
  // The first rectangle is 600 wide and slides left until its right edge meets the screen's. The
  // second is 40 too high and moves down by 40, so its bottom goes from 460 to 500. The third fits
  // in neither direction and becomes the free area itself. The first two keep their size only on a
  // screen with at least 700 by 550 free.
  const Case cases[] = {
      {"right of the screen", {right + 100, a.top() + 50, right + 700, a.top() + 550},
       {right - 600, a.top() + 50, right, a.top() + 550}},
      {"title bar above the top", {a.left() + 100, a.top() - 40, a.left() + 700, a.top() + 460},
       {a.left() + 100, a.top(), a.left() + 700, a.top() + 500}},
      {"larger than the screen", {a.left() - 10, a.top(), right + 300, bottom + 200}, {a.left(), a.top(), right, bottom}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = root_ / "placed.config";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the recall reads it. Each case overwrites the same file.
    std::ofstream(file, std::ios::binary) << "Settings File v1\r\nMainWindow:Rect = "
                                          << RectText(c.stored.top, c.stored.left, c.stored.bottom, c.stored.right)
                                          << "\r\n";
    // The answer has to be queued before the command, because the file dialog takes it when it
    // opens.
    hooks::PushFileAnswer(lv::Utf8ToWide(file.string()));
    ASSERT_TRUE(Command(kCmdRecallSettings)) << c.what;
    // The widget is checked here and the frame's own record after the chain has ended. Both must
    // hold the corrected rectangle, or a later save would write back the one that was off the
    // screen.
    EXPECT_TRUE(ServeUntil([&] { return hooks::WidgetGeometry(id) == c.expected; }, 10000))
        << c.what << ": frame at " << RectText(hooks::WidgetGeometry(id).left, hooks::WidgetGeometry(id).top,
                                               hooks::WidgetGeometry(id).right, hooks::WidgetGeometry(id).bottom);
    ASSERT_TRUE(WaitChainEnd()) << c.what;
    EXPECT_EQ(Main().Frame().Geometry(), c.expected) << c.what;
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// Hands key messages straight to the main window's handler, without a widget in between. The "T"
// comes first to show that the dialog does not open on just any key.
TEST_F(MainWindowTest, KeySOpensTheAd9081SingleFileDialog) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  CWSorvekInstrAD9081Dlg& dlg = *Main().AD9081SingleFileDialog();
  EXPECT_FALSE(dlg.IsVisible());
  Main().OnWindowMessage(lv::WindowMessage{id, lv::WindowMessageKind::kKeyDown, 'T', 0});
  lv::ServeGuiEvents(50);
  EXPECT_FALSE(dlg.IsVisible());
  // The key as the frame's widget reports it.
  Main().OnWindowMessage(lv::WindowMessage{id, lv::WindowMessageKind::kKeyDown, 'S', 0});
  ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
  lv::ServeGuiEvents(50);
  // The text after the stream operator is evaluated only when the expectation fails, so reading
  // element 0 does not touch an empty list.
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

// Sends the keys through the widgets this time, so it covers the way from each part of the frame
// to the handler that the test above calls directly.
TEST_F(MainWindowTest, KeySReachesTheMainWindowWhicheverOfItsPartsHasTheFocus) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  CWSorvekInstrAD9081Dlg& dlg = *Main().AD9081SingleFileDialog();
  const struct {
    const char* name;
    hooks::FramePart part;
  } parts[] = {{"frame", hooks::FramePart::kFrame},
               {"plot area", hooks::FramePart::kPlotArea},
               {"toolbar", hooks::FramePart::kToolbar},
               {"menu bar", hooks::FramePart::kMenuBar},
               {"status bar", hooks::FramePart::kStatusBar}};
  for (const auto& p : parts) {
    // The "S" of the round before left the dialog open. Unless it is hidden first, the wait for it
    // to appear would succeed at once and prove nothing about this part.
    dlg.ShowWindow(false);
    lv::ServeGuiEvents(20);
    ASSERT_FALSE(dlg.IsVisible()) << p.name;
    ASSERT_TRUE(hooks::SendKeyToFrame(id, p.part, true, 'T', 0));
    ASSERT_TRUE(hooks::SendKeyToFrame(id, p.part, false, 'T', 0));
    lv::ServeGuiEvents(30);
    EXPECT_FALSE(dlg.IsVisible()) << p.name;
    ASSERT_TRUE(hooks::SendKeyToFrame(id, p.part, true, 'S', 0));
    ASSERT_TRUE(hooks::SendKeyToFrame(id, p.part, false, 'S', 0));
    EXPECT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }, 10000)) << p.name;
  }
  dlg.ShowWindow(false);
  lv::ServeGuiEvents(20);
  EXPECT_TRUE(shown_->Messages().empty());
}

TEST_F(MainWindowTest, EveryBoardDialogHasAnEnabledMenuItemThatShowsIt) {
  StartApp();
  for (uint32_t c : {kCmdConnect, kCmdAd9081Control, kCmdAd9081SingleFile, kCmdAd9082Control, kCmdAd9361Control,
                     kCmdAdrv9009Control, kCmdAd9371Control}) {
    EXPECT_TRUE(Main().Frame().FindMenuItem(c)->enabled) << c;
  }
  ASSERT_TRUE(Command(kCmdConnect));
  ASSERT_TRUE(ServeUntil([&] { return Main().ConnectionDialog()->IsVisible(); }));
  // The dialog has to talk to the very thread that was started as instrument manager, not to
  // another of the same type. The cast brings both sides to the common base type so that the
  // pointers can be compared.
  EXPECT_EQ(static_cast<CWUIThread*>(Main().ConnectionDialog()->InstrThread()), app_->Threads().instrumentManager.get());
  const std::vector<std::pair<uint32_t, std::wstring>> sheets = {
      {kCmdAd9081Control, L"AD9081 Control"},           {kCmdAd9082Control, L"AD9082 Control"},
      {kCmdAd9361Control, L"AD9361 (and PLUTO) Control"}, {kCmdAdrv9009Control, L"ADRV9009 Control"},
      {kCmdAd9371Control, L"AD9371 Control"}};
  for (const auto& [command, caption] : sheets) {
    CWSorvekInstrBoardSheet* sheet = Main().BoardSheet(command);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetCaption(), caption);
    // Checked just before the sheet's own command, so a command that also opened one of the later
    // sheets would be noticed here.
    EXPECT_FALSE(sheet->IsVisible());
    ASSERT_TRUE(Command(command));
    ASSERT_TRUE(ServeUntil([&] { return sheet->IsVisible(); })) << lv::WideToUtf8(caption);
  }
  ASSERT_TRUE(Command(kCmdTransmitterProcessing));
  ASSERT_TRUE(ServeUntil([&] { return Main().ProcessingSheet()->IsVisible(); }));
  lv::ServeGuiEvents(50);
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

// Looks at the last request of each thread, since the plot area sent at start-up may stand before
// it. The two commands end in different texts, so the second wait cannot be met by what the first
// one left.
TEST_F(MainWindowTest, PlotToolbarCommandsReachEveryPlotThread) {
  StartApp();
  for (auto [command, want] : {std::pair{kCmdShowPlotToolbars, "toolbar 1"}, std::pair{kCmdHidePlotToolbars, "toolbar 0"}}) {
    ASSERT_TRUE(Command(command));
    for (int i = 0; i < 4; ++i) {
      for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
        FakePlotThread* t = Plot(k, i);
        ASSERT_TRUE(ServeUntil([&] { return !t->Requests().empty() && t->Requests().back() == want; })) << t->Title();
      }
    }
  }
}

TEST_F(MainWindowTest, ActivePlotsDialogOpensWithTheFirstEntryAndApplyShowsOnlyThoseChosen) {
  StartApp();
  Plot(kTd, 1)->SetShown(true);  // transmitter 2's time domain
  Plot(kSg, 2)->SetShown(true);  // transmitter 3's spectrogram
  ASSERT_TRUE(Command(kCmdActiveWindows));
  CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
  ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
  lv_test::ExpectTemplateInvariants(ActivePlotsTemplate());
  lv_test::ExpectBuiltGeometryMatches(dlg);
  EXPECT_EQ(dlg.GetCount(kIdcActivePlotsNumber), 4);
  EXPECT_EQ(dlg.GetListText(kIdcActivePlotsNumber, 3), L"4");
  EXPECT_EQ(dlg.GetCurSel(kIdcActivePlotsNumber), 0);
  // The ticks tell which kinds are shown for any transmitter, while the number box simply starts
  // at its first entry. Here IQ is ticked because of transmitter 2 and the spectrogram because of
  // transmitter 3, although entry 1 itself shows nothing yet.
  EXPECT_EQ(dlg.GetCheck(kIdcActivePlotsShowIq), lv::kChecked);
  EXPECT_EQ(dlg.GetCheck(kIdcActivePlotsShowSpectrum), lv::kUnchecked);
  EXPECT_EQ(dlg.GetCheck(kIdcActivePlotsShowPersistence), lv::kUnchecked);
  EXPECT_EQ(dlg.GetCheck(kIdcActivePlotsShowSpectrogram), lv::kChecked);
  EXPECT_EQ(dlg.GetCheck(kIdcActivePlotsAutoArrange), lv::kChecked);
  lv::ServeGuiEvents(50);
  EXPECT_TRUE(lv::SaveDialogPng(dlg, lv_test::GalleryFolder("app") + "/active_windows_dialog.png"));

  // Entry 1 with IQ and spectrogram ticked: only transmitter 1's two windows.
  ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
  ASSERT_TRUE(ServeUntil([&] { return !dlg.IsVisible(); }));
  for (int i = 0; i < 4; ++i) {
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
      // Apply moves the choice to transmitter 1: its two windows appear, and the time domain of
      // transmitter 2 and the spectrogram of transmitter 3, shown until now, are hidden.
      const bool want = i == 0 && (k == kTd || k == kSg);
      EXPECT_EQ(Plot(k, i)->Shown(), want) << Plot(k, i)->Title();
    }
  }
  // Then the arrangement: one column of two rows.
  ASSERT_TRUE(ServeUntil([&] {
    const auto r = Plot(kSg, 0)->Requests();
    return std::any_of(r.begin(), r.end(), [](const std::string& s) { return s.rfind("arrange", 0) == 0; });
  }));

  // Nothing ticked hides everything; the arrangement then finds nothing.
  ASSERT_TRUE(Command(kCmdActiveWindows));
  ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
  // A click toggles a box. The dialog comes back with these two ticked, since their windows are
  // now shown, so one click on each leaves nothing ticked.
  for (int box : {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrogram}) ASSERT_TRUE(lv::ClickControl(dlg, box));
  for (int i = 0; i < 4; ++i)
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) Plot(k, i)->ClearRequests();
  ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
  lv::ServeGuiEvents(200);
  for (int i = 0; i < 4; ++i) {
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) {
      EXPECT_FALSE(Plot(k, i)->Shown());
      // Each thread is told to hide, even one that was hidden already, and gets nothing more. The
      // exact comparison also rules out an "arrange" or "show-window" request that came along with
      // it.
      EXPECT_EQ(Plot(k, i)->Requests(), std::vector<std::string>{"shown 0"}) << Plot(k, i)->Title();
    }
  }
  EXPECT_TRUE(shown_->Messages().empty());
}

TEST_F(MainWindowTest, AboutShowsTheProductNameAndVersion) {
  StartApp(false);
  std::wstring text;
  std::wstring caption;
  int iconWidth = 0;
  lv::Rect iconRect;
  lv::Rect textRect;
  // The steps are queued before the command, as the dialog is modal and its values can be read
  // only while it is open. They run in this order: copy the values into the locals, save the
  // picture, press OK.
  lv::AnswerNextDialog({lv::DialogStep::Inspect([&](lv::Dialog* d) {
                          text = d->GetItemText(kIdcAboutText);
                          caption = d->GetCaption();
                          iconWidth = d->GetItemIconWidth(kIdcAboutIcon);
                          iconRect = d->GetItemRect(kIdcAboutIcon);
                          textRect = d->GetItemRect(kIdcAboutText);
                          lv_test::ExpectBuiltGeometryMatches(*d);
                        }),
                        lv::DialogStep::SavePng(lv::Utf8ToWide(lv_test::GalleryFolder("app") + "/about_dialog.png")),
                        lv::DialogStep::Click(lv::kIdOk)});
  ASSERT_TRUE(Command(kCmdAbout));
  // Three conditions are needed: the text was read, no queued step is left, and the modal dialog
  // has closed. The first alone would come true while the dialog was still open.
  ASSERT_TRUE(ServeUntil([&] { return !text.empty() && hooks::PendingAnswers() == 0 && lv::OpenModalCount() == 0; }));
  EXPECT_EQ(text, L"Lumvard Sorvek\nVersion " + CQAppType::GetVersionText());
  EXPECT_EQ(caption, L"About Lumvard Sorvek");
  lv_test::ExpectTemplateInvariants(AboutTemplate());
  // The application icon at its place, left of the text and clear of it.
  EXPECT_EQ(iconWidth, std::min(iconRect.Width(), iconRect.Height()));
  // The comparison above would also hold for an icon of width 0 in an empty rectangle; this lower
  // limit excludes that.
  EXPECT_GE(iconWidth, 16);
  EXPECT_LE(iconRect.right, textRect.left);
  // Checks the beginning alone, so the version text may go on after it.
  EXPECT_EQ(CQAppType::GetVersionText().rfind(L"3.0.0", 0), 0u);
}

TEST(ConfigExtension, IsAppendedUnlessTheNameEndsInExactlyConfig) {
  // The comparison heeds case, so "a.CONFIG" gets a second extension. The dot is part of the
  // ending: "config" lacks it and becomes "config.config", while ".config" consists of nothing
  // else and is left alone.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"/tmp/a", L"/tmp/a.config"},
      {L"/tmp/a.CONFIG", L"/tmp/a.CONFIG.config"},
      {L"/tmp/a.config", L"/tmp/a.config"},
      {L"config", L"config.config"},
      {L".config", L".config"},
      {L"a.txt", L"a.txt.config"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CWSorvekMainWndw::WithConfigExtension(in), want);
}

// A file that is saved, recalled and saved again must have the same bytes, which catches a value
// that is written but not read back, or read and changed. The plots are altered in between, so the
// recall has something to undo.
TEST_F(MainWindowTest, SaveRecallSaveGivesTheSameFileAndTheStartupFileIsWrittenAfresh) {
  StartApp();
  Plot(kTd, 0)->SetShown(true);
  Plot(kSp, 2)->SetShown(true);
  const std::filesystem::path first = root_ / "first";  // ".config" is appended
  hooks::PushFileAnswer(lv::Utf8ToWide(first.string()));
  ASSERT_TRUE(Command(kCmdSaveSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(root_ / "first.config"); }));
  ASSERT_TRUE(WaitChainEnd());
  const std::string saved = ReadFile(root_ / "first.config");
  EXPECT_EQ(saved.rfind("Settings File v1\r\nMainWindow:Rect = ", 0), 0u) << saved;
  // Takes one key or more from several links of the chain. The last entry shows that a hidden plot
  // is written too, with the value 0, and not left out.
  for (const char* key : {"DataManager:File 0:", "Xmtr:0:", "Instr:MultiXcvr:", "PlotTD1:Shown = 1",
                          "PlotSpectrum3:Shown = 1", "PlotSpgm4:Shown = 0"}) {
    EXPECT_NE(saved.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(SiblingsOf(root_ / "first.config"), 0) << "no temporary file is left";

  // Change, recall, save again: the same bytes.
  Plot(kTd, 0)->SetShown(false);
  // The two changes go opposite ways, one shown plot hidden and one hidden plot shown, so the
  // recall has to set values of both 1 and 0 to pass the wait below.
  Plot(kPs, 1)->SetShown(true);
  hooks::PushFileAnswer(lv::Utf8ToWide((root_ / "first.config").string()));
  ASSERT_TRUE(Command(kCmdRecallSettings));
  ASSERT_TRUE(ServeUntil([&] { return Plot(kTd, 0)->Shown() && !Plot(kPs, 1)->Shown(); }));
  ASSERT_TRUE(WaitChainEnd());
  hooks::PushFileAnswer(lv::Utf8ToWide((root_ / "second.config").string()));
  ASSERT_TRUE(Command(kCmdSaveSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(root_ / "second.config"); }));
  ASSERT_TRUE(WaitChainEnd());
  EXPECT_EQ(ReadFile(root_ / "second.config"), saved);

  // Save Startup Settings twice: the file holds one set of keys.
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }));
  ASSERT_TRUE(WaitChainEnd());
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  // The file exists from the first save, so waiting for it to appear would tell nothing this time.
  // Serving events for a moment lets the command get under way before the end of the chain is
  // awaited.
  lv::ServeGuiEvents(20);
  ASSERT_TRUE(WaitChainEnd());
  // Equal to one complete save: had the second one been appended to the first, the file would be
  // about twice as long.
  EXPECT_EQ(ReadFile(StartupFile()), saved);
  EXPECT_TRUE(shown_->Messages().empty());
}

// Save Settings asks before it replaces the file it will write, however the
// name was typed: without ".config" (appended once chosen) as with it. No
// keeps the old file byte for byte, starts no save and brings the dialog
// back with the name typed, in its folder; Yes replaces the file.
TEST_F(MainWindowTest, SaveSettingsAsksBeforeReplacingTheFileItWritesHoweverTheNameWasTyped) {
  StartApp();
  const std::filesystem::path kept = root_ / "kept.config";
  std::vector<std::wstring> questions;
  bool pictured = false;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    // The observer is called for the file dialog as well; the cast gives null for it, so just the
    // message boxes are recorded.
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      questions.push_back(box->text().toStdWString());
      // A stray Return keeps the file: No is the default button.
      EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
      if (!pictured) {  // for a person to look at
        pictured = box->grab().save(QString::fromStdString(lv_test::GalleryFolder("app") + "/replace_question.png"));
      }
    }
  });
  for (const char* typed : {"kept", "kept.config"}) {
    SCOPED_TRACE(typed);
    // The typed name is part of the content, so the two rounds do not share the same old file. It
    // is written again in each round because the Yes of the round before has replaced it.
    const std::string old = std::string("Settings File v1\r\nPlotTD1:Shown = 1\r\n# ") + typed + "\r\n";
    std::ofstream(kept, std::ios::binary) << old;
    questions.clear();
    // Three answers are queued in the order in which the dialogs come: the name, No to the
    // question, and a cancel for the file dialog that returns. The last one also copies what that
    // dialog shows into "back".
    hooks::PushFileAnswer(lv::Utf8ToWide((root_ / typed).string()));
    hooks::PushMessageBoxAnswer(lv::kIdNo);
    hooks::ShownSaveDialog back;
    hooks::PushSaveDialogCancel([&](const hooks::ShownSaveDialog& d) { back = d; });
    ASSERT_TRUE(Command(kCmdSaveSettings));
    ASSERT_TRUE(ServeUntil([] { return hooks::PendingAnswers() == 0 && lv::OpenModalCount() == 0; }));
    lv::ServeGuiEvents(50);
    ASSERT_TRUE(WaitChainEnd());
    // The question names the file that would be written, "kept.config", even when "kept" was
    // typed, while the dialog that comes back shows the name without the extension added.
    EXPECT_EQ(questions, std::vector<std::wstring>{L"kept.config already exists.\nDo you want to replace it?"});
    EXPECT_EQ(back.name, lv::Utf8ToWide(typed));
    EXPECT_EQ(std::filesystem::path(back.folder), root_);
    EXPECT_EQ(back.filter, 1);
    EXPECT_EQ(ReadFile(kept), old);
    EXPECT_FALSE(std::filesystem::exists(root_ / "kept")) << "nothing else is written";

    hooks::PushFileAnswer(lv::Utf8ToWide((root_ / typed).string()));
    hooks::PushMessageBoxAnswer(lv::kIdYes);
    ASSERT_TRUE(Command(kCmdSaveSettings));
    ASSERT_TRUE(ServeUntil([&] { return ReadFile(kept) != old; }));
    ASSERT_TRUE(WaitChainEnd());
    // The list was last cleared before the No, so it holds one question from each of the two
    // attempts.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(ReadFile(kept).rfind("Settings File v1\r\nMainWindow:Rect = ", 0), 0u);
    EXPECT_EQ(SiblingsOf(kept), 0);
  }
  // The observer refers to "questions" and "pictured", locals of this test, and must be gone
  // before they are.
  hooks::SetModalShownObserver({});
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
}

// A name whose folder does not exist is refused before any save starts,
// naming the folder, and the dialog is back with the path typed; nothing
// is created and no error follows.
TEST_F(MainWindowTest, SaveSettingsRefusesAFolderThatDoesNotExist) {
  StartApp();
  std::vector<std::wstring> messages;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      messages.push_back(box->text().toStdWString());
      box->grab().save(QString::fromStdString(lv_test::GalleryFolder("app") + "/missing_folder_message.png"));
    }
  });
  const std::filesystem::path missing = root_ / "no such folder";
  // The whole path typed into the name box, as a person may type it (the
  // dialog cannot show a folder that does not exist).
  hooks::PushAnswer([typed = QString::fromStdString((missing / "x").string())](hooks::ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    // "fileNameEdit" is the object name Qt's own file dialog gives to its name box. A native
    // dialog would not have this child.
    auto* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (edit == nullptr) {
      // Closing the dialog when the box is not found lets the test go on and fail; otherwise the
      // modal dialog would stay open with nobody to answer it.
      shown.Finish(lv::kIdCancel);
      return;
    }
    edit->setText(typed);
    // setText does not emit textEdited, which Qt sends just for changes made by the user. It is
    // emitted by hand so that the dialog treats the path as typed.
    emit edit->textEdited(typed);
    // Queued so that this handler returns first and the accept runs from the event loop
    // afterwards. The call goes by name because QFileDialog declares accept as protected.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  hooks::PushMessageBoxAnswer(lv::kIdOk);
  std::wstring typedAgain;
  hooks::PushSaveDialogCancel([&](const hooks::ShownSaveDialog& d) { typedAgain = d.name; });
  ASSERT_TRUE(Command(kCmdSaveSettings));
  ASSERT_TRUE(ServeUntil([] { return hooks::PendingAnswers() == 0 && lv::OpenModalCount() == 0; }));
  lv::ServeGuiEvents(50);
  ASSERT_TRUE(WaitChainEnd());
  hooks::SetModalShownObserver({});
  EXPECT_EQ(messages, std::vector<std::wstring>{L"The folder \"" + lv::Utf8ToWide(missing.string()) +
                                                L"\" does not exist.\nCheck the path and try again."});
  EXPECT_EQ(typedAgain, lv::Utf8ToWide((missing / "x").string()));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
}

// Recall Settings of a named pipe or a device (the dialog's "All Files"
// lists them) says what it is instead of freezing the window on the open
// or filling memory from /dev/zero; nothing is recalled.
TEST_F(MainWindowTest, RecallingANamedPipeOrADeviceSaysWhatItIsAndNeverBlocks) {
  StartApp();
  const std::filesystem::path fifo = root_ / "pipe.config";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should an open of the pipe wait for a writer (as a plain open does),
  // a writer comes after a while and goes again, so that the test fails
  // instead of hanging.
  std::atomic<bool> finished{false};
  std::thread releaser([&] {
    // Each round sleeps 100 ms, so the writer does not step in before about 30 seconds have
    // passed. From then on it tries once in every round until the test sets "finished".
    for (int k = 0; !finished; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (k >= 300) {
        // With O_NONBLOCK, opening a pipe for writing fails at once if no reader has it open, so
        // this thread cannot get stuck itself. If a reader is waiting, the open succeeds and the
        // close that follows gives it the end of the file.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
    }
  });
  Plot(kTd, 0)->SetShown(true);
  hooks::PushFileAnswer(lv::Utf8ToWide(fifo.string()));
  // Both results are kept in variables and asserted after the join. An assertion here would return
  // from the test with the thread still joinable, and its destructor would then end the whole
  // process.
  const bool commanded = Command(kCmdRecallSettings);
  const bool shown = ServeUntil([&] { return !shown_->Messages().empty(); });
  finished = true;
  releaser.join();
  // Stops here where the pipe was opened as a file: /dev/zero would then be
  // read until memory ran out.
  ASSERT_TRUE(commanded && shown);
  hooks::PushFileAnswer(L"/dev/zero");
  ASSERT_TRUE(Command(kCmdRecallSettings));
  ASSERT_TRUE(ServeUntil([&] { return shown_->Messages().size() >= 2; }));
  EXPECT_EQ(shown_->Messages(),
            (std::vector<std::string>{"The settings file \"" + fifo.string() +
                                          "\" is a FIFO (named pipe), not a regular file: only regular files can be "
                                          "read.",
                                      "The settings file \"/dev/zero\" is a character device, not a regular file: "
                                      "only regular files can be read."}));
  // A refused file must not leave the chain marked as running, for then each later save or recall
  // would be turned away.
  EXPECT_FALSE(Main().IsSettingsChainRunning());
  EXPECT_TRUE(Plot(kTd, 0)->Shown()) << "nothing was recalled";
}

// A settings file saved as UTF-16 matches none of the keys: instead of a
// recall that quietly leaves every value at its default (and a Start that
// then finds no transmitter on), the recall stops with one message.
TEST_F(MainWindowTest, ASettingsFileSavedAsUtf16IsRefusedWithOneMessage) {
  StartApp();
  const std::string text = "Settings File v1\r\nPlotTD1:Shown = 1\r\n";
  // The two bytes are the mark that opens a little-endian UTF-16 file. The loop then follows each
  // character with a zero byte, so "S" is stored as 53 00, which is right for plain ASCII text
  // like this.
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  const std::filesystem::path path = root_ / "wide.config";
  std::ofstream(path, std::ios::binary) << bytes;
  hooks::PushFileAnswer(lv::Utf8ToWide(path.string()));
  ASSERT_TRUE(Command(kCmdRecallSettings));
  ASSERT_TRUE(ServeUntil([&] { return !shown_->Messages().empty(); }));
  ASSERT_TRUE(WaitChainEnd());
  EXPECT_EQ(shown_->Messages()[0], "The file \"" + path.string() +
                                       "\" is not a settings file in a supported encoding: it is saved as UTF-16. "
                                       "Settings files are Latin-1 or UTF-8 text.");
  // A second message would come after the first, so events are served a little longer before they
  // are counted.
  lv::ServeGuiEvents(20);
  EXPECT_EQ(shown_->Messages().size(), 1u);
  EXPECT_FALSE(Plot(kTd, 0)->Shown());
}

// The save fails in one link in the middle of the chain. The test compares the old file's bytes,
// looks for leftovers, and then repeats the save without the failure to show that the chain can be
// used again.
TEST_F(MainWindowTest, AFailedSaveLeavesThePreviousFileIntact) {
  StartApp();
  // The startup file (saved without a file dialog) exists from before.
  const std::filesystem::path target = StartupFile();
  std::ofstream(target, std::ios::binary) << "Settings File v1\r\nPlotTD1:Shown = 1\r\n";
  const std::string before = ReadFile(target);
  Plot(kSp, 1)->failSave = true;  // a link whose keys cannot be written
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return shown_->Messages().size() >= 2; }));
  ASSERT_TRUE(WaitChainEnd());
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_EQ(SiblingsOf(target), 0) << "no temporary file is left";
  const auto messages = shown_->Messages();
  EXPECT_EQ(messages[0], "Error while writing to a file.");
  EXPECT_EQ(messages[1],
            "The settings were not saved: part of them could not be written. The previous settings file is unchanged.");
  // The next save, without the failure, replaces it.
  Plot(kSp, 1)->failSave = false;
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  // Waits for the content to change instead of for the file to exist, since the old file has been
  // there all along.
  ASSERT_TRUE(ServeUntil([&] { return ReadFile(target) != before; }));
  ASSERT_TRUE(WaitChainEnd());
  // This key comes from the very link that failed before: index 1 of the spectrum plots is
  // "PlotSpectrum2".
  EXPECT_NE(ReadFile(target).find("PlotSpectrum2:Shown = 0"), std::string::npos);
  EXPECT_EQ(shown_->Messages().size(), 2u);
}

TEST_F(MainWindowTest, ASecondChainIsRefusedWhileOneRunsAndTheGuiNeverWaits) {
  StartApp();
  FakePlotThread* held = Plot(kPs, 0);
  held->saveGate.Reset();
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  // The save gate was reset before the command, so the plot thread stops inside its save. Waiting
  // for inSave makes sure the chain is held there, and has not merely been asked to start, when
  // the recall is tried.
  ASSERT_TRUE(ServeUntil([&] { return held->inSave.load(); }));
  EXPECT_TRUE(Main().IsSettingsChainRunning());
  // The GUI thread keeps serving: a refused recall shows its message.
  ASSERT_TRUE(Command(kCmdRecallStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return !shown_->Messages().empty(); }));
  EXPECT_EQ(shown_->Messages()[0], "Settings are being saved or recalled. Try again when that has finished.");
  // While the save is held, nothing stands under the final name yet; the file appears there when
  // the chain has finished.
  EXPECT_FALSE(std::filesystem::exists(StartupFile()));
  // The gate has to open before the wait for the end of the chain, which could not end while this
  // link is held.
  held->saveGate.Set();
  ASSERT_TRUE(WaitChainEnd());
  EXPECT_TRUE(std::filesystem::exists(StartupFile()));
  EXPECT_EQ(shown_->Messages().size(), 1u);
}

// The two ways a user ends the program, given as a test parameter so that both have to lead to the
// same shut-down.
enum class CloseBy { kExitCommand, kCloseBox };

class ShutDownTest : public AppFixture, public ::testing::WithParamInterface<CloseBy> {};

// Compares two records: the order in which the program put the quit messages, which is fixed, and
// the threads' own log of handling them, which may come in any order as the threads run side by
// side.
TEST_P(ShutDownTest, QuitsEveryWorkerOnceInOrderAndJoinsThem) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  // Drops what was logged during start-up, so that the log holds nothing but quits when it is
  // compared as a whole.
  log_.Clear();
  if (GetParam() == CloseBy::kExitCommand) {
    ASSERT_TRUE(Command(kCmdExit));
  } else {
    ASSERT_TRUE(hooks::UserClose(id));
  }
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  const auto& quit = app_->QuitOrder();
  ASSERT_EQ(quit.size(), 19u);
  EXPECT_EQ(quit[0], app_->Threads().dataManager.get());
  EXPECT_EQ(quit[1], app_->Threads().instrumentManager.get());
  EXPECT_EQ(quit[2], app_->Threads().engine.get());
  std::vector<std::string> want;
  for (int x = 1; x <= 4; ++x) {
    const std::string n = std::to_string(x);
    // The spectrum is told to quit before the spectrogram, the reverse of their order at the
    // start.
    want.insert(want.end(), {"quit Time Domain " + n, "quit Persistence Spectrum " + n, "quit Spectrum " + n,
                             "quit Spectrogram " + n});
  }
  // The order the quit messages were put in (each thread handles its own on
  // its own time), and each thread handled exactly one.
  std::vector<std::string> put;
  for (size_t k = 3; k < quit.size(); ++k) put.push_back("quit " + static_cast<FakePlotThread*>(quit[k])->Title());
  EXPECT_EQ(put, want);
  auto handled = log_.Events();
  // Both lists are sorted because the order of handling is not fixed. "want" may be sorted only
  // now, after it has served for the comparison in order above. A quit handled twice would still
  // show as an extra entry.
  std::sort(handled.begin(), handled.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(handled, want);
  for (CWUIThread* t : app_->Threads().InStartOrder()) EXPECT_FALSE(t->IsRunning());
  for (int i = 0; i < 4; ++i)
    for (CWPlotKind k : {kTd, kPs, kSg, kSp}) EXPECT_EQ(Plot(k, i)->quits.load(), 1);
  EXPECT_FALSE(lv::IsGuiRuntimeStarted());
}

INSTANTIATE_TEST_SUITE_P(Close, ShutDownTest, ::testing::Values(CloseBy::kExitCommand, CloseBy::kCloseBox),
                         [](const auto& info) { return info.param == CloseBy::kExitCommand ? "Exit" : "CloseBox"; });

// Exit, or the close box, while a link is still busy with a settings save:
// the save is abandoned, and whatever that link writes once it gets on goes
// nowhere. The file named stays byte for byte (or absent when the save
// would have made it), no temporary file is left, nothing is shown, and
// every worker ends.
class AbandonedSaveTest : public AppFixture, public ::testing::WithParamInterface<std::tuple<CloseBy, bool>> {};

TEST_P(AbandonedSaveTest, WritesNothingWhenTheBusyLinkGetsOn) {
  const auto [closeBy, fileExisted] = GetParam();
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  const std::filesystem::path target = StartupFile();
  if (fileExisted) std::ofstream(target, std::ios::binary) << "Settings File v1\r\nPlotSpectrum2:Shown = 1\r\n";
  const std::string before = fileExisted ? ReadFile(target) : std::string();
  // A link held in its save (a worker busy with it) while the rest of the
  // chain waits behind it.
  FakePlotThread* held = Plot(kSp, 1);
  held->saveGate.Reset();
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return held->inSave.load(); }));
  // The save writes to one temporary file in the target's own folder, which SiblingsOf finds. This
  // also makes sure there is something to be removed, or the thread below would open the gate at
  // once.
  ASSERT_EQ(SiblingsOf(target), 1) << "the save's temporary file";
  // The link gets on once the save has been abandoned (its temporary file
  // gone) while the program ends: it then writes its key.
  std::thread release([&] {
    // The limit opens the gate in any case after 60 seconds. Were the temporary file never
    // removed, the held worker could still end and the test would fail instead of hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (SiblingsOf(target) != 0 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    held->saveGate.Set();
  });
  if (closeBy == CloseBy::kExitCommand) {
    ASSERT_TRUE(Command(kCmdExit));
  } else {
    ASSERT_TRUE(hooks::UserClose(id));
  }
  // The result is kept until the helper thread has been joined, as an assertion that returned
  // before the join would end the process when the thread object is destroyed.
  const bool ended = WaitForShutDown();
  release.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  if (fileExisted) {
    EXPECT_EQ(ReadFile(target), before);
  } else {
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  EXPECT_EQ(SiblingsOf(target), 0) << "no temporary file is left";
  EXPECT_TRUE(shown_->Messages().empty());
}

// Two ways to close times file present or absent give four tests, named for instance
// "ExitOverAFile" and "CloseBoxToANewFile".
INSTANTIATE_TEST_SUITE_P(Close, AbandonedSaveTest,
                         ::testing::Combine(::testing::Values(CloseBy::kExitCommand, CloseBy::kCloseBox),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == CloseBy::kExitCommand ? "Exit" : "CloseBox") +
                                  (std::get<1>(info.param) ? "OverAFile" : "ToANewFile");
                         });

}  // namespace
