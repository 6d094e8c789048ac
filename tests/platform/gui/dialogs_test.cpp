// Message boxes, file dialogs, the clipboard and image files, each answered
// through the test hooks as a person would answer them.
#include <gif_lib.h>

#include <QApplication>
#include <QClipboard>
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include "platform/file_names.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/loop_guard.h"
#include "platform/gui/printing.h"
#include "platform/gui/save_dialog.h"
#include "platform/gui/test_hooks.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"

namespace {

namespace fs = std::filesystem;
namespace hooks = lv::test_hooks;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
    dir_ = fs::temp_directory_path() / ("lv-dialogs-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    hooks::ClearAnswers();
    hooks::SetModalShownObserver(nullptr);
    if (lv::IsGuiRuntimeStarted()) {
      lv::ShutDownGuiRuntime();
    }
    fs::remove_all(dir_);
  }
  // Runs fn on a worker while the GUI thread serves; returns when it ends.
  void OnWorker(const std::function<void()>& fn) {
    std::atomic<bool> finished{false};
    std::thread t([&] {
      fn();
      finished = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!finished && std::chrono::steady_clock::now() < end) {
      lv::ServeGuiEvents(2);
    }
    if (!finished) {
      ADD_FAILURE() << "the worker's modal call did not finish in time";
      lv::ShutDownGuiRuntime();  // answers it with cancel
    }
    t.join();
  }
  fs::path dir_;
};

TEST_F(Dialogs, MessageBoxAnswersByButtonWithIconAndOnTop) {
  struct Case {
    lv::MessageButtons buttons;
    int press;
    int expected;
  };
  const Case cases[] = {
      {lv::MessageButtons::kOk, lv::kIdOk, lv::kIdOk},
      {lv::MessageButtons::kOkCancel, lv::kIdCancel, lv::kIdCancel},
      {lv::MessageButtons::kYesNo, lv::kIdNo, lv::kIdNo},
      {lv::MessageButtons::kYesNoCancel, lv::kIdYes, lv::kIdYes},
      {lv::MessageButtons::kRetryCancel, lv::kIdRetry, lv::kIdRetry},
      {lv::MessageButtons::kYesNo, lv::kIdCancel, lv::kIdNo},  // no cancel button: as Escape, which is no
  };
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool onTop = false;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(box, nullptr);
    icon = box->icon();
    onTop = (box->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
  });
  for (const Case& c : cases) {
    hooks::PushMessageBoxAnswer(c.press);
    int result = 0;
    OnWorker([&] { result = lv::ShowMessageBox(L"Replace the file?", L"Lumvard Sorvek", lv::MessageSeverity::kWarning, c.buttons); });
    EXPECT_EQ(result, c.expected);
  }
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(onTop);
  // From the GUI thread too, with the error icon.
  hooks::PushMessageBoxAnswer(lv::kIdOk);
  EXPECT_EQ(lv::ShowMessageBox(L"Failed.", L"Error", lv::MessageSeverity::kError), lv::kIdOk);
  EXPECT_EQ(icon, QMessageBox::Critical);
}

// A button's letter answers at once, as its Alt+letter does: "y" and then
// Return typed in one go answer Yes, though No is the default button that
// Return would press (Qt's own handling of the letter shows Yes pressed for
// a moment first, and the Return typed meanwhile answered No).
TEST_F(Dialogs, AButtonsLetterAnswersAtOnce) {
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(box, nullptr);
    QWindow* window = box->windowHandle();
    for (const auto& [key, text] : {std::pair{Qt::Key_Y, QStringLiteral("y")}, std::pair{Qt::Key_Return, QStringLiteral("\r")}}) {
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, QEvent::KeyPress, key, Qt::NoModifier, text);
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, QEvent::KeyRelease, key, Qt::NoModifier, text);
    }
  });
  int result = 0;
  OnWorker([&] {
    result = lv::ShowMessageBox(L"Replace the file?", L"Lumvard Sorvek", lv::MessageSeverity::kWarning,
                                lv::MessageButtons::kYesNo, lv::MessageDefault::kNo);
  });
  EXPECT_EQ(result, lv::kIdYes);
}

// In every kind of message box, a question with No its default among them,
// Return on the button Tab reached presses that button, drawn meanwhile as
// the default; the box is then answered as scripted.
TEST_F(Dialogs, ReturnOnAMessageBoxsFocusedButtonPressesThatButton) {
  struct Case {
    lv::MessageButtons buttons;
    lv::MessageDefault byDefault;
    int pressedButtons;
  };
  const Case cases[] = {
      {lv::MessageButtons::kOk, lv::MessageDefault::kFirst, 1},
      {lv::MessageButtons::kOkCancel, lv::MessageDefault::kFirst, 2},
      {lv::MessageButtons::kYesNo, lv::MessageDefault::kFirst, 2},
      {lv::MessageButtons::kYesNo, lv::MessageDefault::kNo, 2},
      {lv::MessageButtons::kYesNoCancel, lv::MessageDefault::kFirst, 3},
      {lv::MessageButtons::kRetryCancel, lv::MessageDefault::kFirst, 2},
      {lv::MessageButtons::kAbortRetryIgnore, lv::MessageDefault::kFirst, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    int pressed = 0;
    std::vector<std::string> faults{"the box was not shown"};
    hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
      auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()));
      ASSERT_NE(box, nullptr);
      std::vector<lv_test::ReturnCase> buttons;
      for (QAbstractButton* b : box->buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(b)) buttons.push_back({push, push->text().toStdString()});
      }
      pressed = static_cast<int>(buttons.size());
      faults = lv_test::ReturnKeyFaults(box, buttons, box->defaultButton());
    });
    hooks::PushMessageBoxAnswer(lv::kIdCancel);
    lv::ShowMessageBox(L"Replace the file?", L"Lumvard Sorvek", lv::MessageSeverity::kQuestion, c.buttons, c.byDefault);
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(pressed, c.pressedButtons);
  }
}

TEST_F(Dialogs, FileDialogsReturnTheChosenNameWithFiltersAndDefaultExtension) {
  const fs::path existing = dir_ / "tone.iqbin";
  std::ofstream(existing) << "x";
  lv::FileDialogOptions options;
  options.title = L"Open Waveform";
  // Names with and without their patterns: Qt shows each pattern list once.
  options.filters = {{L"IQ files", L"*.iqbin;*.bin"}, {L"PNG Files (*.png)", L"*.png"}, {L"All files", L"*.*"}};
  options.defaultExtension = L"iqbin";
  options.initialPath = dir_.wstring();
  QStringList filters;
  QString suffix;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
  });
  hooks::PushFileAnswer(existing.wstring());
  std::wstring chosen;
  OnWorker([&] { chosen = lv::ShowOpenFileDialog(options); });
  EXPECT_EQ(fs::path(chosen), existing);
  EXPECT_EQ(filters, (QStringList{"IQ files (*.iqbin *.bin)", "PNG Files (*.png)", "All files (*.*)"}));
  EXPECT_EQ(suffix, "iqbin");
  // Save: a name typed without extension gets the default one.
  hooks::PushFileAnswer((dir_ / "capture").wstring());
  OnWorker([&] { chosen = lv::ChooseSaveFile({options, {}, {}}).path; });
  EXPECT_EQ(fs::path(chosen), dir_ / "capture.iqbin");
  // Cancelled: an empty name.
  hooks::PushFileAnswer(L"");
  OnWorker([&] { chosen = lv::ShowOpenFileDialog(options); });
  EXPECT_TRUE(chosen.empty());
}

// A file dialog's name box that nothing was typed into yet holds its name
// selected whenever it takes the keyboard, so that a name typed (or typed
// ahead while the dialog opened) replaces it. Qt's dialog writes the name
// into the box anew, cursor at its end, whenever the box has not the
// keyboard and the file is selected (as the folder's entries come in on
// Qt's own thread): a window manager that gives another window of the
// program the keyboard for a moment after the dialog showed made the typed
// name land after the dialog's own.
TEST_F(Dialogs, AFileDialogsUntouchedNameIsSelectedWheneverItTakesTheKeyboard) {
  const fs::path initial = dir_ / "Lumvard Sorvek Settings.config";
  std::ofstream(initial) << "x";
  lv::FileDialogOptions options;
  options.title = L"Recall Settings";
  options.filters = {{L"Settings files (*.config)", L"*.config"}, {L"All files", L"*.*"}};
  options.initialPath = initial.wstring();
  struct Seen {
    std::string atFirst, afterTheBounce, typed, afterATouch;
  } seen;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    auto serveUntil = [](const std::function<bool()>& done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done() && std::chrono::steady_clock::now() < end) lv::ServeGuiEvents(5);
      return done();
    };
    auto selection = [name] { return name->text().toStdString() + " [" + name->selectedText().toStdString() + "]"; };
    auto activate = [](QWidget* w) {
      QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
          w->windowHandle(), Qt::ActiveWindowFocusReason);
    };
    auto type = [](const QString& text) {
      for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
      }
    };
    activate(dialog);
    ASSERT_TRUE(serveUntil([name] { return name->hasFocus(); }));
    seen.atFirst = selection();
    // Another window of the program has the keyboard for a moment, and the
    // file comes into the dialog's list meanwhile.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Lumvard Sorvek"));
    other.show();
    activate(&other);
    ASSERT_FALSE(name->hasFocus());
    dialog->selectFile(QString::fromStdString(initial.string()));
    activate(dialog);
    ASSERT_TRUE(serveUntil([name] { return name->hasFocus(); }));
    seen.afterTheBounce = selection();
    type(QStringLiteral("ab"));
    seen.typed = selection();
    // Typed into, the box keeps where the user left it.
    name->setSelection(0, 1);
    activate(&other);
    activate(dialog);
    ASSERT_TRUE(serveUntil([name] { return name->hasFocus(); }));
    seen.afterATouch = selection();
    other.hide();
  });
  hooks::PushFileAnswer(L"");
  OnWorker([&] { lv::ShowOpenFileDialog(options); });
  EXPECT_EQ(seen.atFirst, "Lumvard Sorvek Settings.config [Lumvard Sorvek Settings.config]");
  EXPECT_EQ(seen.afterTheBounce, "Lumvard Sorvek Settings.config [Lumvard Sorvek Settings.config]");
  EXPECT_EQ(seen.typed, "ab []");
  EXPECT_EQ(seen.afterATouch, "ab [a]");
}

// The details list of a file dialog shows each entry's name, size, type and
// date whole (Qt's own widths cut them to "729...tes" and "17 Dec...:42:39"),
// in the open and the save dialog, once the folder's entries have come in.
TEST_F(Dialogs, FileDialogsShowEachEntrysDetailsWhole) {
  std::ofstream(dir_ / "Lumvard Sorvek Startup Settings.config") << std::string(729, 'x');
  std::ofstream(dir_ / "tone.iqbin") << std::string(123456, 'x');
  lv::FileDialogOptions options;
  options.title = L"Recall Settings";
  options.filters = {{L"All files", L"*.*"}};
  options.initialPath = dir_.wstring();
  std::vector<std::string> cut;
  int listed = 0;
  int shots = 0;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(dialog, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // The folder is read on Qt's own thread: the entries come in a moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view->model()->rowCount(view->rootIndex()) < 2 && std::chrono::steady_clock::now() < end) {
      lv::ServeGuiEvents(5);
    }
    lv::ServeGuiEvents(50);  // the columns follow the entries
    listed = view->model()->rowCount(view->rootIndex());
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      const int needs = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
      if (header->sectionSize(column) < needs) {
        cut.push_back(header->model()->headerData(column, Qt::Horizontal).toString().toStdString() + ": " +
                      std::to_string(header->sectionSize(column)) + " of " + std::to_string(needs) + " px");
      }
    }
    dialog->grab().save(QString::fromStdString(lv_test::GalleryFolder("dialogs") + "/file_dialog_details_" +
                                               std::to_string(++shots) + ".png"));
  });
  hooks::PushFileAnswer(L"");
  OnWorker([&] { lv::ShowOpenFileDialog(options); });
  EXPECT_EQ(listed, 2);
  hooks::PushFileAnswer(L"");
  OnWorker([&] { lv::ChooseSaveFile({options, {}, {}}); });
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// Qt's messages while a test runs, as the terminal would show them.
std::vector<std::string>* g_qtMessages = nullptr;
void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (g_qtMessages != nullptr) g_qtMessages->push_back(text.toStdString());
}

// The file dialogs open without a word on the terminal (Qt refuses to scale
// a place's picture that an icon without one gives), and every place, folder
// and file has a picture.
TEST_F(Dialogs, FileDialogsOpenSilentlyWithAPictureForEveryKindOfPlace) {
  lv::FileDialogOptions options;
  options.title = L"Open Waveform";
  options.filters = {{L"IQ files", L"*.iqbin"}};
  options.initialPath = dir_.wstring();
  std::vector<std::string> messages;
  std::vector<std::string> withoutPicture;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->iconProvider(), nullptr);
    const std::pair<QAbstractFileIconProvider::IconType, const char*> kinds[] = {
        {QAbstractFileIconProvider::Computer, "computer"}, {QAbstractFileIconProvider::Drive, "drive"},
        {QAbstractFileIconProvider::Folder, "folder"}, {QAbstractFileIconProvider::File, "file"}};
    for (const auto& [kind, name] : kinds) {
      if (dialog->iconProvider()->icon(kind).pixmap(16, 16).isNull()) withoutPicture.push_back(name);
    }
    for (const QFileInfo& info : {QFileInfo(QString::fromStdString(dir_.string())),
                                  QFileInfo(QString::fromStdString((dir_ / "tone.iqbin").string()))}) {
      if (dialog->iconProvider()->icon(info).pixmap(16, 16).isNull()) withoutPicture.push_back(info.fileName().toStdString());
    }
  });
  std::ofstream(dir_ / "tone.iqbin") << "x";
  g_qtMessages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(KeepQtMessage);
  hooks::PushFileAnswer(L"");
  OnWorker([&] { lv::ShowOpenFileDialog(options); });
  hooks::PushFileAnswer(L"");
  OnWorker([&] { lv::ChooseSaveFile({options, {}, {}}); });
  qInstallMessageHandler(previous);
  g_qtMessages = nullptr;
  for (const std::string& m : messages) {
    EXPECT_EQ(m.find("pixmap"), std::string::npos) << m;
  }
  EXPECT_EQ(withoutPicture, std::vector<std::string>{});
}

// A file whose name is not UTF-8 (Latin-1 bytes) is shown by Qt with U+FFFD
// in place of those bytes; picking it gives the file's own bytes, so the save
// replaces that file (and asks about it) rather than creating one named with
// U+FFFD.
TEST_F(Dialogs, AFileNameThatIsNotUtf8IsReturnedAsItsBytes) {
  const std::string bytes = dir_.string() + "/caf\xE9.wvd";
  std::ofstream(bytes) << "x";
  lv::FileDialogOptions options;
  options.title = L"Save";
  options.initialPath = dir_.wstring();
  std::wstring question;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      question = box->text().toStdWString();
    }
  });
  hooks::PushFileAnswer(dir_.wstring() + L"/caf\uFFFD.wvd");
  hooks::PushMessageBoxAnswer(lv::kIdYes);
  std::wstring chosen;
  OnWorker([&] { chosen = lv::ChooseSaveFile({options, {}, {}}).path; });
  hooks::SetModalShownObserver({});
  // Shown as Qt shows the name in the dialog.
  EXPECT_EQ(question, L"caf\uFFFD.wvd already exists.\nDo you want to replace it?");
  EXPECT_EQ(chosen, lv::FileNameToWide(bytes));
  EXPECT_EQ(lv::WideToFileName(chosen), bytes);
  // A valid name is returned as it is.
  hooks::PushFileAnswer(dir_.wstring() + L"/caf\u00E9.wvd");
  OnWorker([&] { chosen = lv::ChooseSaveFile({options, {}, {}}).path; });
  EXPECT_EQ(chosen, dir_.wstring() + L"/caf\u00E9.wvd");
}

// The save dialog stays open until the name chosen can be saved: a folder
// that does not exist, or that is a path through a file, is refused with its
// message; an existing file among those the save writes is asked about
// (under the dialog's title, No the default). After each the same dialog is
// back with the name typed, in its folder, with its type; Cancel ends the
// save, Yes (or a name that replaces nothing) chooses it.
TEST_F(Dialogs, ASaveDialogStaysOpenWithTheNameUntilNothingStandsInTheWay) {
  std::ofstream(dir_ / "kept.config") << "old";
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  lv::SaveDialogOptions options;
  options.file.title = L"Save Settings";
  options.file.filters = {{L"Settings Files (*.config)", L"*.config"}, {L"All Files (*.*)", L"*.*"}};
  options.file.selectedFilter = 2;
  options.file.initialPath = dir_.wstring();
  options.filesWritten = [](const std::wstring& chosen, int filter) {
    return std::vector<std::wstring>{filter == 2 ? chosen + L".config" : chosen};
  };
  std::vector<std::wstring> messages;
  std::vector<std::wstring> captions;
  int dialogs = 0;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      messages.push_back(box->text().toStdWString());
      captions.push_back(box->windowTitle().toStdWString());
      // Over the dialog, which stays open under it.
      auto* dialog = qobject_cast<QFileDialog*>(box->parentWidget());
      EXPECT_TRUE(dialog != nullptr && dialog->isVisible());
    } else if (shown.KindName() == "lv::(anonymous namespace)::SaveFileDialog" || qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()))) {
      ++dialogs;
    }
  });
  const std::wstring d = dir_.wstring();
  std::vector<hooks::ShownSaveDialog> seen;
  const auto note = [&](const hooks::ShownSaveDialog& s) { seen.push_back(s); };
  // No, then Cancel.
  hooks::PushTypedSaveAnswer(d + L"/kept", 0, true);
  hooks::PushMessageBoxAnswer(lv::kIdNo);
  hooks::PushSaveDialogCancel(note);
  lv::SaveChoice choice;
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  EXPECT_TRUE(choice.path.empty());
  EXPECT_TRUE(choice.files.empty());
  // A folder that does not exist, a path through a file, then Yes.
  hooks::PushTypedSaveAnswer(d + L"/missing/x", 0, true);
  hooks::PushMessageBoxAnswer(lv::kIdOk);
  hooks::PushSaveDialogCancel(note);
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  hooks::PushTypedSaveAnswer(d + L"/plain/sub/x", 0, true);
  hooks::PushMessageBoxAnswer(lv::kIdOk);
  hooks::PushSaveDialogCancel(note);
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  EXPECT_TRUE(choice.path.empty());
  hooks::PushTypedSaveAnswer(d + L"/kept", 0, true);
  hooks::PushMessageBoxAnswer(lv::kIdYes);
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  EXPECT_EQ(choice.path, d + L"/kept");
  EXPECT_EQ(choice.filter, 2);
  EXPECT_EQ(choice.files, std::vector<std::wstring>{d + L"/kept.config"});
  // A name that replaces nothing: no question.
  hooks::PushTypedSaveAnswer(d + L"/fresh", 1, true);
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  EXPECT_EQ(choice.files, std::vector<std::wstring>{d + L"/fresh"});
  EXPECT_EQ(choice.filter, 1);
  hooks::SetModalShownObserver({});

  const std::wstring tail = L"\nCheck the path and try again.";
  EXPECT_EQ(messages, (std::vector<std::wstring>{L"kept.config already exists.\nDo you want to replace it?",
                                                 L"The folder \"" + d + L"/missing\" does not exist." + tail,
                                                 L"The folder \"" + d + L"/plain/sub\" cannot be opened: Not a directory." + tail,
                                                 L"kept.config already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(captions, std::vector<std::wstring>(4, L"Save Settings"));
  ASSERT_EQ(seen.size(), 3u);
  const std::wstring typed[] = {L"kept", d + L"/missing/x", d + L"/plain/sub/x"};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, typed[i]) << i;
    EXPECT_EQ(fs::path(seen[i].folder), dir_) << i;
    EXPECT_EQ(seen[i].filter, 2) << i;
  }
  EXPECT_EQ(dialogs, 5 + 3) << "each dialog, and each again after its message";
  EXPECT_EQ(hooks::PendingAnswers(), 0u);
}

// A check of the chosen name that throws (anything, not only the list of
// files written) is reported by the loop guard, and the dialog stays able to
// save: the next Save is checked and chosen.
TEST_F(Dialogs, ASaveCheckThatThrowsLeavesTheDialogAbleToSave) {
  lv::SaveDialogOptions options;
  options.file.title = L"Save Settings";
  options.file.filters = {{L"Settings Files (*.config)", L"*.config"}};
  options.file.initialPath = dir_.wstring();
  int listed = 0;
  options.filesWritten = [&](const std::wstring& chosen, int) {
    ++listed;
    return std::vector<std::wstring>{chosen};
  };
  // The save dialog, once shown; then the second dialog callback after it
  // (the first is the Save itself, the second the check it queued) throws,
  // once, and the user saves again.
  QPointer<QFileDialog> dialog;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    if (auto* d = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()))) dialog = d;
  });
  int callbacks = 0;
  bool thrown = false;
  hooks::SetEntryFault([&](lv::LoopEntry entry) {
    if (entry != lv::LoopEntry::kDialogCallback || dialog.isNull() || thrown || ++callbacks < 2) {
      return;
    }
    thrown = true;
    QMetaObject::invokeMethod(dialog.data(), "accept", Qt::QueuedConnection);
    throw std::runtime_error("the check failed");
  });
  const uint64_t caughtBefore = hooks::GuardedCatches(lv::LoopEntry::kDialogCallback);
  const std::wstring path = (dir_ / "after-a-throw.config").wstring();
  hooks::PushTypedSaveAnswer(path, 0, true);
  lv::SaveChoice choice;
  OnWorker([&] { choice = lv::ChooseSaveFile(options); });
  hooks::SetEntryFault(nullptr);
  hooks::SetModalShownObserver({});
  EXPECT_TRUE(thrown);
  EXPECT_EQ(hooks::GuardedCatches(lv::LoopEntry::kDialogCallback), caughtBefore + 1);
  EXPECT_EQ(choice.path, path) << "the Save after the throw was ignored";
  EXPECT_EQ(choice.files, std::vector<std::wstring>{path});
  EXPECT_EQ(listed, 1);
}

TEST_F(Dialogs, ClipboardHoldsSvgAndBitmapFromAnyThread) {
  lv::Bitmap picture(40, 30, lv::MakeRgb(10, 200, 30));
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"/>";
  OnWorker([&] { lv::CopyPictureToClipboard(svg, picture); });
  lv::ServeGuiEvents(20);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("image/svg+xml").toStdString(), svg);
  ASSERT_TRUE(data->hasImage());
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(40, 30));
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
}

// Reads a GIF back with giflib: width, height and the pixel colours.
QImage ReadGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return QImage();
  }
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
  QImage image(frame.ImageDesc.Width, frame.ImageDesc.Height, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const GifColorType c = map->Colors[frame.RasterBits[y * image.width() + x]];
      image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
    }
  }
  DGifCloseFile(gif, &error);
  return image;
}

TEST_F(Dialogs, ImageFilesInEveryFormatAndGifThroughGiflib) {
  lv::Bitmap picture(64, 48, lv::MakeRgb(255, 255, 255));
  for (int x = 0; x < 64; ++x) {
    picture.SetPixel(x, 24, lv::MakeRgb(200, 0, 0));
    picture.SetPixel(x, x % 48, lv::MakeRgb(0, 0, 160));
  }
  for (const char* name : {"plot.bmp", "plot.png", "plot.jpg", "plot.gif"}) {
    const fs::path path = dir_ / name;
    std::string bytes;
    ASSERT_TRUE(lv::EncodeImage(picture, path.extension().string(), &bytes)) << name;
    EXPECT_GT(bytes.size(), 0u) << name;
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Lossless formats keep every pixel; GIF too while there are few colours.
  const QImage gif = ReadGif((dir_ / "plot.gif").string());
  const QImage png((dir_ / "plot.png").string().c_str());
  ASSERT_EQ(gif.size(), QSize(64, 48));
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb want = static_cast<QRgb>(qRgb(lv::RedOf(picture.Pixel(x, y)), lv::GreenOf(picture.Pixel(x, y)), lv::BlueOf(picture.Pixel(x, y))) & 0xFFFFFF);
      ASSERT_EQ(gif.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
      ASSERT_EQ(png.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
    }
  }
  // An unknown format or no picture: false, saying why.
  std::string bytes;
  std::string why;
  EXPECT_FALSE(lv::EncodeImage(picture, ".tiff", &bytes, &why));
  EXPECT_EQ(why, "\".tiff\" is no image format this program writes");
  EXPECT_FALSE(lv::EncodeImage(lv::Bitmap(), ".png", &bytes, &why));
  EXPECT_EQ(why, "there is no picture");
}

TEST_F(Dialogs, PrintDialogThenAPageIntoPdf) {
  const fs::path pdf = dir_ / "plot.pdf";
  hooks::PushPrintToPdfAnswer(pdf.string());
  lv::Bitmap picture(160, 90, lv::MakeRgb(0, 0, 128));
  bool chosen = false;
  bool printed = false;
  OnWorker([&] {
    lv::PrintJob job;
    chosen = job.ShowPrintDialog(L"Print");
    printed = chosen && job.PrintBitmap(picture);
  });
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(printed);
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // Cancelled: nothing printed.
  hooks::PushResult(0);
  OnWorker([&] {
    lv::PrintJob job;
    chosen = job.ShowPrintDialog(L"Print");
  });
  EXPECT_FALSE(chosen);
}

TEST_F(Dialogs, ClosedBridgeAnswersCancelAtOnce) {
  lv::ShutDownGuiRuntime();
  EXPECT_EQ(lv::ShowMessageBox(L"x", L"y", lv::MessageSeverity::kQuestion, lv::MessageButtons::kOkCancel), lv::kIdCancel);
  EXPECT_EQ(lv::ShowMessageBox(L"x", L"y", lv::MessageSeverity::kQuestion, lv::MessageButtons::kYesNo), lv::kIdNo);
  EXPECT_TRUE(lv::ShowOpenFileDialog({}).empty());
  lv::PrintJob job;
  EXPECT_FALSE(job.ShowPrintDialog(L"Print"));
}

}  // namespace
