#include "platform/gui/save_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <xcb/xcb.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/gui/file_dialog_qt.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/qt_bridge.h"
#include "platform/paths.h"

namespace lv {

namespace {

QLineEdit* NameBox(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// The X server's connection under the xcb platform (null elsewhere).
xcb_connection_t* XConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

bool HandKeyboardTo(const QPointer<QWidget>& to) { return gui_internal::HandKeyboardTo(to.data()); }

// The window the X server gives the keyboard to now (XCB_NONE when it
// cannot be asked).
xcb_window_t XFocus(xcb_connection_t* c) {
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (reply == nullptr) {
    return XCB_NONE;
  }
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  return focus;
}

bool IsXWindowOf(const QWidget* w, xcb_window_t x) {
  return w->isVisible() && w->internalWinId() != 0 && static_cast<xcb_window_t>(w->internalWinId()) == x;
}

// Whether a shown window of the program has the keyboard now. Under X the
// X server is asked (Qt hears of a window manager's activation only a
// moment later); elsewhere Qt's active window says it.
bool ProgramHoldsKeyboard() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) {
    return QApplication::activeWindow() != nullptr;
  }
  const xcb_window_t focus = XFocus(c);
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [focus](const QWidget* w) { return IsXWindowOf(w, focus); });
}

// Whether the window has the keyboard now (under X: the X server's focus).
bool HoldsKeyboard(const QWidget* w) {
  xcb_connection_t* c = XConnection();
  return c == nullptr ? QApplication::activeWindow() == w : IsXWindowOf(w, XFocus(c));
}

// Qt's save dialog, with the folder check and the question between the
// user's Save and the dialog's close: a refusal or a No leaves it open as
// the user left it.
class SaveFileDialog : public gui_internal::GuardedEvents<QFileDialog> {
 public:
  SaveFileDialog(const SaveDialogOptions& options, std::shared_ptr<SaveChoice> choice)
      : GuardedEvents(gui_internal::ModalParent(), gui_internal::ToQString(options.file.title)),
        options_(options),
        filters_(gui_internal::FilterTexts(options.file)),
        choice_(std::move(choice)) {}

  // Qt calls it from a button's click as well as from the dialog's events.
  void done(int result) override {
    gui_internal::Guarded(LoopEntry::kDialogCallback, [this, result] { Done(result); });
  }

 private:
  void Done(int result) {
    if (result != QDialog::Accepted) {
      QFileDialog::done(result);
      return;
    }
    if (checking_ || selectedFiles().isEmpty()) {
      return;  // a second Save while the first is checked; or nothing chosen
    }
    checking_ = true;
    chosen_ = selectedFiles().first();
    filter_ = static_cast<int>(filters_.indexOf(selectedNameFilter())) + 1;
    // Checked from the event loop, not inside the key press or click that
    // saved: a Return taken by the name box's list of completions is still
    // being handled there, and the question's wait must not run inside it.
    // However the check ends (answered, refused, thrown, or never run), the
    // dialog takes the next Save once the queued call is gone.
    QPointer<SaveFileDialog> self(this);
    auto end = std::make_shared<CheckEnd>(self, ++checks_);
    QMetaObject::invokeMethod(
        this,
        gui_internal::Guard(LoopEntry::kDialogCallback,
                            [self, end] {
                              if (self) {
                                self->Check();
                              }
                            }),
        Qt::QueuedConnection);
  }

  // Held by the queued check: its end lets the dialog take Saves again
  // (unless a later Save started another check).
  struct CheckEnd {
    CheckEnd(QPointer<SaveFileDialog> dialog, uint64_t check) : dialog(std::move(dialog)), check(check) {}
    ~CheckEnd() {
      if (dialog && dialog->checks_ == check) {
        dialog->checking_ = false;
      }
    }
    CheckEnd(const CheckEnd&) = delete;
    CheckEnd& operator=(const CheckEnd&) = delete;
    QPointer<SaveFileDialog> dialog;
    uint64_t check;
  };

  void Check() {
    // The list of completions holds the keyboard while it is shown: it goes
    // before the question, which must have the keyboard.
    if (QLineEdit* edit = NameBox(this); edit != nullptr && edit->completer() != nullptr) {
      edit->completer()->popup()->hide();
    }
    const std::wstring title = options_.file.title;
    const std::wstring path = gui_internal::ChosenFileName(chosen_);
    std::vector<std::wstring> files;
    bool chosen = false;
    QPointer<SaveFileDialog> self(this);
    // A name the save's writer refuses (filesWritten throws the program's
    // error) is refused like a folder: said over the dialog, which stays.
    std::wstring refusal = SaveFolderRefusal(path);
    bool refused = !refusal.empty();
    if (!refused && options_.filesWritten) {
      try {
        files = options_.filesWritten(path, filter_);
      } catch (...) {
        refused = true;
        refusal = LoopErrorMessage(std::current_exception());
      }
    } else if (!refused) {
      files = {path};
    }
    if (refused) {
      if (!refusal.empty()) {
        gui_internal::MessageBoxOver(this, refusal, title, MessageSeverity::kWarning, MessageButtons::kOk,
                                     MessageDefault::kFirst);
      }
    } else {
      // Yes closes the question and the dialog together: the keyboard
      // goes to the window the save was started from first (keys typed
      // at once after Yes reach it, not a window about to go).
      chosen = gui_internal::AskBeforeReplacingOver(this, files, title, [this, from = QPointer<QWidget>(parentWidget())] {
        handed = HandKeyboardTo(from);
      });
    }
    // Closed while the message was open (the program ending): nothing more.
    if (!self || !isVisible()) {
      return;
    }
    checking_ = false;
    if (chosen) {
      *choice_ = SaveChoice{path, filter_, std::move(files)};
      QFileDialog::done(QDialog::Accepted);
      return;
    }
    // Back to the user, the name and folder as they were: for a scripted
    // answer, the dialog is shown anew.
    gui_internal::ShowAgainToObserver(this);
  }


 public:
  bool handed = false;  // Yes handed the keyboard to the window beneath

 private:
  SaveDialogOptions options_;
  QStringList filters_;
  std::shared_ptr<SaveChoice> choice_;
  bool checking_ = false;
  uint64_t checks_ = 0;  // Saves checked so far
  QString chosen_;
  int filter_ = 0;
};

// The name box follows the type picked through onTypeChange.
void FollowTypeChanges(QFileDialog* dialog, const SaveDialogOptions& options) {
  QLineEdit* edit = NameBox(dialog);
  if (!options.onTypeChange || edit == nullptr) {
    return;
  }
  // Qt's own save dialog rewrites the name's suffix to the first one of a
  // newly picked type, even for a type that lists the typed suffix ("All
  // Supported Files" turning "a.wv" into "a.iqbin"). The callback alone
  // decides, from the name as it stood before the pick: every change of the
  // box (typing, a file clicked in the list) is taken once the event that
  // made it has been handled, and Qt's rewrite happens inside the pick
  // itself, so it is never taken.
  auto settled = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, gui_internal::Guard(LoopEntry::kSlot, [edit, settled](const QString&) {
    QMetaObject::invokeMethod(edit, gui_internal::Guard(LoopEntry::kQueuedCall, [edit, settled] { *settled = edit->text(); }),
                              Qt::QueuedConnection);
  }));
  auto onTypeChange = options.onTypeChange;
  auto apply = [edit, settled, onTypeChange](int index) {
    if (index < 1) {
      return;
    }
    *settled = gui_internal::ToQString(onTypeChange(index, settled->toStdWString()));
    edit->setText(*settled);
    // Once more after everything else the pick set off.
    QMetaObject::invokeMethod(edit, gui_internal::Guard(LoopEntry::kQueuedCall, [edit, settled] { edit->setText(*settled); }),
                              Qt::QueuedConnection);
  };
  if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    // Connected after the dialog's own handler, so it runs after the rewrite.
    QObject::connect(types, &QComboBox::activated, edit,
                     gui_internal::Guard(LoopEntry::kDialogCallback, [apply](int row) { apply(row + 1); }));
  } else {
    const QStringList filters = gui_internal::FilterTexts(options.file);
    QObject::connect(dialog, &QFileDialog::filterSelected, edit,
                     gui_internal::Guard(LoopEntry::kDialogCallback, [apply, filters](const QString& f) {
                       apply(static_cast<int>(filters.indexOf(f)) + 1);
                     }));
  }
}

// After the save dialog (and a question over it) closed: the window the
// save was started from is active again. The question and the dialog close
// together, and a window manager that gives the keyboard back to the
// dialog as the question goes may find the dialog gone as well and leave
// no window active; the request here comes after both closes. It is made
// only while no window of the program has the keyboard: a window that has
// it is left alone (asking the window manager again moves the keyboard
// away and back, which ends the menu bar's keyboard mode a quick user has
// just begun), and so is whatever the user opened since.
//
// A Yes has asked the X server to give the window the keyboard already; a
// window manager may refuse that or take the keyboard back as the windows
// close. So after a Yes this stays armed until the keyboard has arrived
// (the window is Qt's active one and holds the X server's focus), looking
// again every moment for a while, and steps in as soon as no window of the
// program has the keyboard.
void ReturnKeyboardTo(const QPointer<QWidget>& from, bool handedOver) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    return;
  }
  constexpr int kLookEveryMs = 20;
  constexpr int kLooks = 150;  // three seconds
  struct Look {
    static void After(int delayMs, QPointer<QWidget> from, bool handedOver, int looksLeft) {
      QTimer::singleShot(delayMs, gui_internal::RuntimeObject(),
                         gui_internal::Guard(LoopEntry::kTimer, [from, handedOver, looksLeft] {
                           Run(from, handedOver, looksLeft);
                         }));
    }
    static void Run(const QPointer<QWidget>& from, bool handedOver, int looksLeft) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!from || !from->isVisible() || (modal != nullptr && modal != from.data()) ||
          QApplication::activePopupWidget() != nullptr) {
        return;
      }
      if (!ProgramHoldsKeyboard()) {
        from->activateWindow();
        return;
      }
      const bool arrived = QApplication::activeWindow() == from.data() && HoldsKeyboard(from.data());
      if (handedOver && !arrived && looksLeft > 0) {
        After(kLookEveryMs, from, handedOver, looksLeft - 1);
      }
    }
  };
  Look::After(0, from, handedOver, kLooks);
}
}  // namespace

SaveChoice ChooseSaveFile(const SaveDialogOptions& options) {
  auto choice = std::make_shared<SaveChoice>();
  const int result = RunModal(
      [options, choice](ModalDone done) {
        auto* dialog = new SaveFileDialog(options, choice);
        gui_internal::SetUpFileDialog(dialog, options.file, true);
        FollowTypeChanges(dialog, options);
        QObject::connect(dialog, &QDialog::finished,
                         gui_internal::Guard(LoopEntry::kSlot, [done, dialog, from = QPointer<QWidget>(dialog->parentWidget())](int r) {
                           const bool handed = dialog->handed;
                           done(r == QDialog::Accepted ? kIdOk : kIdCancel);
                           ReturnKeyboardTo(from, handed);
                         }));
        dialog->open();
        return dialog;
      },
      kIdCancel);
  // The dialog's side is finished: the choice was made before its close.
  return result == kIdOk ? *choice : SaveChoice{};
}

}  // namespace lv
