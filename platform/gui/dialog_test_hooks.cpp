/*
 * Drives dialogs and property sheets from a script, through their real Qt widgets.
 * AnswerNextDialog hands a callback to the modal test hooks; once a window is shown, the callback
 * walks through the steps and passes each to RunDialogStep or RunSheetStep. A sheet handles its
 * own buttons and tabs and forwards other control steps to the page that has the id. Steps act on
 * the live window, so one may end it, and window pointers are looked up again for each step.
 */
#include "platform/gui/dialog_test_hooks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QPointer>

#include "platform/gui/dialog_window.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"

namespace lv {

class DialogTestAccess {
 public:
  static gui_internal::DialogWindow* Window(Dialog& d) { return d.window_; }
  static gui_internal::SheetWindow* Window(PropertySheet& s) { return s.window_; }
  static const std::vector<PropertyPage*>& Pages(PropertySheet& s) { return s.pages_; }
};

namespace {

// Draws the widget itself rather than copying the screen, so windows lying over it do not show in
// the picture. False for a null widget or when the file cannot be written.
bool SavePng(QWidget* w, const std::string& path) {
  if (w == nullptr) {
    return false;
  }
  return w->grab().save(QString::fromStdString(path), "PNG");
}

// sendEvent delivers the key before it returns, so whatever the key sets off directly has run by
// the time the next step starts.
void PressEscape(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

}  // namespace

// The results of the steps are not looked at: a step that returns false, such as a click on a
// disabled button, does not stop the ones after it.
void AnswerNextDialog(DialogScript script) {
  test_hooks::PushAnswer([script = std::move(script)](test_hooks::ShownModal& shown) {
    auto* widget = static_cast<QWidget*>(shown.Widget());
    auto* top = dynamic_cast<gui_internal::DialogWidget*>(widget);
    if (top == nullptr || (top->dialogOwner == nullptr && top->sheetOwner == nullptr)) {
      // Not one of ours: the script cannot apply; end the thing as cancelled.
      shown.Finish(kIdCancel);
      return;
    }
    // A step can delete the window, which would leave a plain pointer dangling; the QPointer turns
    // null instead.
    QPointer<QWidget> guard(widget);
    Dialog* dialog = top->dialogOwner;
    PropertySheet* sheet = top->sheetOwner;
    for (const DialogStep& step : script) {
      // A step that ended the window ends the script.
      if (guard.isNull() || !guard->isVisible()) {
        return;
      }
      if (dialog != nullptr && DialogTestAccess::Window(*dialog) == nullptr) {
        return;
      }
      if (sheet != nullptr && DialogTestAccess::Window(*sheet) == nullptr) {
        return;
      }
      gui_internal::RunReportingFailure([&] {
        if (dialog != nullptr) {
          RunDialogStep(*dialog, step);
        } else {
          RunSheetStep(*sheet, step);
        }
      });
    }
  });
}

// The count is taken first, because after clearing there is nothing left to count. A result above
// zero tells the caller that some scripts were never used.
int ClearDialogAnswers() {
  const int n = static_cast<int>(test_hooks::PendingAnswers());
  test_hooks::ClearAnswers();
  return n;
}

// Returns false when the step does not fit the control or its state. The control found here may be
// null, since steps such as kEscape and kSavePng need none; each case that uses it checks first.
bool RunDialogStep(Dialog& dialog, const DialogStep& step) {
  gui_internal::DialogWindow* win = DialogTestAccess::Window(dialog);
  if (win == nullptr) {
    return false;
  }
  using Kind = DialogStep::Kind;
  gui_internal::Control* c = win->Find(step.id);
  switch (step.kind) {
    case Kind::kClick:
      return ClickControl(dialog, step.id);
    case Kind::kType:
      if (c != nullptr && c->kind == ControlKind::kIpAddress && c->widget->isEnabled()) {
        return dialog.SetItemText(step.id, step.text);  // dotted text into the four fields
      }
      if (c == nullptr || !c->widget->isEnabled()) {
        return false;
      }
      if (c->kind == ControlKind::kComboBox) {
        static_cast<QComboBox*>(c->widget)->setEditText(gui_internal::ToQString(step.text));
        return true;
      }
      if (c->kind != ControlKind::kEdit) {
        return false;
      }
      static_cast<QLineEdit*>(c->widget)->setText(gui_internal::ToQString(step.text));
      return true;
    case Kind::kCheck:
      if (c == nullptr || (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kRadioButton)) {
        return false;
      }
      // A click toggles, so it is sent only when the state differs. With value 1 an unticked box
      // gets one click, and repeating the step sends none. Going through click() lets the handlers
      // run, which SetCheck would not.
      if (dialog.GetCheck(step.id) != (step.value != 0 ? kChecked : kUnchecked)) {
        static_cast<QAbstractButton*>(c->widget)->click();
      }
      return true;
    case Kind::kPick: {
      // With three entries the values 0 to 2 pass, while -1 and 3 are refused.
      if (c == nullptr || !c->widget->isEnabled() || step.value < 0 || step.value >= dialog.GetCount(step.id)) {
        return false;
      }
      if (c->kind == ControlKind::kDropDownList || c->kind == ControlKind::kComboBox) {
        auto* combo = static_cast<QComboBox*>(c->widget);
        combo->setCurrentIndex(step.value);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user.
        // Emitting it here also reports a pick of the entry that is already current.
        emit combo->activated(step.value);  // what a user's pick reports
        return true;
      }
      if (c->kind == ControlKind::kListBox) {
        auto* list = static_cast<QListWidget*>(c->widget);
        if (list->selectionMode() == QAbstractItemView::NoSelection) {
          return false;
        }
        list->setCurrentRow(step.value);
        return true;
      }
      if (c->kind == ControlKind::kTabControl) {
        static_cast<QTabWidget*>(c->widget)->setCurrentIndex(step.value);
        return true;
      }
      return false;
    }
    case Kind::kEscape:
      if (win->dialog == nullptr) {
        return false;
      }
      PressEscape(win->dialog);
      return true;
    case Kind::kCloseBox:
      if (win->dialog == nullptr) {
        return false;
      }
      win->dialog->close();
      return true;
    case Kind::kSavePng:
      return SaveDialogPng(dialog, WideToUtf8(step.text));
    case Kind::kInspect:
      if (step.inspect) {
        step.inspect(&dialog);
      }
      return true;
  }
  return false;
}

// Takes the steps meant for the sheet itself first; what breaks out of the switch is looked for on
// the pages.
bool RunSheetStep(PropertySheet& sheet, const DialogStep& step) {
  gui_internal::SheetWindow* win = DialogTestAccess::Window(sheet);
  if (win == nullptr) {
    return false;
  }
  using Kind = DialogStep::Kind;
  switch (step.kind) {
    case Kind::kClick: {
      // An id other than OK, Cancel or Apply gives null and goes on to the pages.
      QPushButton* b = step.id == kIdOk       ? win->ok
                       : step.id == kIdCancel ? win->cancel
                       : step.id == kIdApply  ? win->apply
                                              : nullptr;
      if (b != nullptr) {
        // The button may be deleted during the wait below, so it is read back from the QPointer
        // and its state is tested only afterwards.
        QPointer<QPushButton> button(b);
        gui_internal::ServeUntilBusySignEnds();
        b = button.data();
        if (b == nullptr || !b->isEnabled() || !b->isVisible()) {
          return false;
        }
        b->click();
        return true;
      }
      break;  // a page's control
    }
    case Kind::kPick:
      // Id 0 stands for the sheet's row of tabs; with another id the pick belongs to a control on
      // a page.
      if (step.id == 0) {
        if (step.value < 0 || step.value >= win->tabs->count()) {
          return false;
        }
        win->tabs->setCurrentIndex(step.value);  // as a click on the tab
        return true;
      }
      break;
    case Kind::kEscape:
      PressEscape(win->dialog);
      return true;
    case Kind::kCloseBox:
      win->dialog->close();
      return true;
    case Kind::kSavePng:
      return SaveSheetPng(sheet, WideToUtf8(step.text));
    case Kind::kInspect:
      if (step.inspect) {
        // A sheet is not a Dialog, so the inspect function must be ready for a null pointer here.
        step.inspect(nullptr);
      }
      return true;
    default:
      break;
  }
  // A page's control: the active page first, then the others.
  const auto& pages = DialogTestAccess::Pages(sheet);
  const int active = sheet.GetActiveIndex();
  // The active page goes first because two pages may use the same id: if pages 0 and 2 both have
  // it and 2 is active, page 2 gets the step. A negative index means no active page and must not
  // be used as a subscript.
  if (active >= 0 && pages[static_cast<size_t>(active)]->HasControl(step.id)) {
    return RunDialogStep(*pages[static_cast<size_t>(active)], step);
  }
  for (PropertyPage* page : pages) {
    if (page->HasControl(step.id)) {
      return RunDialogStep(*page, step);
    }
  }
  return false;
}

// The wait comes before the window and control are looked up, since pointers taken earlier could
// be stale after it.
bool ClickControl(Dialog& dialog, int id) {
  gui_internal::ServeUntilBusySignEnds();
  gui_internal::DialogWindow* win = DialogTestAccess::Window(dialog);
  gui_internal::Control* c = win != nullptr ? win->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  auto* b = qobject_cast<QAbstractButton*>(c->widget);
  // A click reaches only an enabled, visible button, as a mouse click would.
  if (b == nullptr || !b->isEnabled() || b->isHidden()) {
    return false;
  }
  b->click();
  return true;
}

bool SaveDialogPng(Dialog& dialog, const std::string& path) {
  gui_internal::DialogWindow* win = DialogTestAccess::Window(dialog);
  return win != nullptr && SavePng(win->root, path);
}

// Takes the sheet's whole dialog, with tabs and buttons, where SaveDialogPng takes only the root
// widget of one dialog.
bool SaveSheetPng(PropertySheet& sheet, const std::string& path) {
  gui_internal::SheetWindow* win = DialogTestAccess::Window(sheet);
  return win != nullptr && SavePng(win->dialog, path);
}

// The cast only satisfies the accessor's signature; nothing is changed. The pointer is good only
// as long as the window exists, and null means there is none.
void* DialogClientWidget(const Dialog& dialog) {
  gui_internal::DialogWindow* win = DialogTestAccess::Window(const_cast<Dialog&>(dialog));
  return win != nullptr ? win->root : nullptr;
}


}  // namespace lv
