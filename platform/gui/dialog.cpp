#include "platform/gui/dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/gui/dialog_window.h"
#include "platform/gui/field_edit_qt.h"
#include "platform/gui/file_dialog_qt.h"
#include "platform/gui/fonts.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/ip_address_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/window_qt.h"

namespace lv {

namespace {

// v * mul / div rounded to nearest, halves away from zero.
int MulDivRound(int v, int mul, int div) {
  if (div == 0) {
    return 0;
  }
  const int64_t p = static_cast<int64_t>(v) * mul;
  const int64_t half = div / 2;
  return static_cast<int>(p >= 0 ? (p + half) / div : -((-p + half) / div));
}

std::wstring ToWide(const QString& s) { return s.toStdWString(); }

QString Letters() { return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"); }

}  // namespace

bool WindowSystemAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}


const ControlTemplate* FindControl(const DialogTemplate& tmpl, int id) {
  for (const auto& c : tmpl.controls) {
    if (c.id == id) {
      return &c;
    }
  }
  return nullptr;
}

int DialogXToPixels(int x, Size base) { return MulDivRound(x, base.cx, 4); }
int DialogYToPixels(int y, Size base) { return MulDivRound(y, base.cy, 8); }

Rect DialogRectToPixels(int x, int y, int w, int h, Size base) {
  const int left = DialogXToPixels(x, base);
  const int top = DialogYToPixels(y, base);
  return Rect{left, top, left + DialogXToPixels(w, base), top + DialogYToPixels(h, base)};
}

Size DialogBaseUnits(const DialogFont& font) { return gui_internal::BaseUnitsOf(gui_internal::DialogQFont(font)); }

namespace gui_internal {

QFont DialogQFont(const DialogFont& font) {
  QFont f(QString::fromLatin1(RequestedFontFamily(font.face)));
  // Points at 96 pixels per inch, as the classic dialog fonts were sized.
  f.setPixelSize(std::max(1, MulDivRound(font.pointSize, 96, 72)));
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  f.setStyleHint(font.face == FontFace::kMono ? QFont::TypeWriter : QFont::SansSerif);
  f.setStyleStrategy(QFont::NoSubpixelAntialias);
  return f;
}

Size BaseUnitsOf(const QFont& font) {
  const QFontMetrics m(font);
  const int letters = m.horizontalAdvance(Letters());
  return Size{(letters / 26 + 1) / 2, m.height()};
}

void BringToFront(QWidget* w) {
  w->show();
  // The offscreen platform has no stacking order (and says so on raise()).
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    w->raise();
    w->activateWindow();
  }
  if (!w->isModal()) {
    KeepModalInFront(w);
  }
}

namespace {

// Watches the window a modal dialog was shown over: when that window hides
// while the dialog is open (a sheet that ends while an error it waited for
// is shown), the dialog moves over the window a modal dialog would be shown
// over now (the main window) and comes to the front.
class OwnerWatch : public GuardedEvents<QObject> {
 public:
  OwnerWatch(QWidget* dialog, QWidget* owner) : GuardedEvents(dialog), dialog_(dialog), owner_(owner) {
    setObjectName(QStringLiteral("lv-owner-watch"));
    owner->installEventFilter(this);
  }
  ~OwnerWatch() override {
    if (owner_) {
      owner_->removeEventFilter(this);
    }
  }

  bool FilterEvent(QObject* watched, QEvent* event) override {
    if (watched == owner_ && event->type() == QEvent::Hide && dialog_ && dialog_->isVisible()) {
      QPointer<QWidget> dialog = dialog_;
      QTimer::singleShot(0, dialog_, Guard(LoopEntry::kTimer, [dialog] {
        if (dialog && dialog->isVisible()) {
          ShowOverOwner(dialog);
        }
      }));
    }
    return false;
  }

 private:
  QPointer<QWidget> dialog_;
  QPointer<QWidget> owner_;
};

}  // namespace

void ShowOverOwner(QWidget* w) {
  delete w->findChild<OwnerWatch*>(QStringLiteral("lv-owner-watch"), Qt::FindDirectChildrenOnly);
  if (QWidget* owner = ModalOwnerFor(w)) {
    w->createWinId();  // its native window, so that it can name its owner
    if (w->windowHandle() != nullptr && owner->windowHandle() != nullptr) {
      w->windowHandle()->setTransientParent(owner->windowHandle());
    }
    new OwnerWatch(w, owner);
  }
  BringToFront(w);
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    // Again once its show events have been served: over any window brought
    // forward meanwhile (the owner raised by a click during a wait).
    QTimer::singleShot(0, w, Guard(LoopEntry::kTimer, [w] {
      if (w->isVisible()) {
        w->raise();
        w->activateWindow();
      }
    }));
  }
}

void ShowOwnedByFrame(QWidget* w) {
  QWidget* frame = ModelessOwner();
  if (frame != nullptr && frame != w) {
    // Both native windows, so that the dialog can name its owner before it
    // is mapped (the window manager reads the owner when it maps it).
    w->createWinId();
    frame->createWinId();
    QWindow* own = w->windowHandle();
    QWindow* owner = frame->windowHandle();
    if (own != nullptr && owner != nullptr && own->transientParent() != owner) {
      own->setTransientParent(owner);
    }
  }
  BringToFront(w);
}

void CenterWindowOn(QWidget* w, const Rect& owner) {
  if (owner.Width() <= 0 || owner.Height() <= 0) {
    return;
  }
  const QPoint centre(owner.left + owner.Width() / 2, owner.top + owner.Height() / 2);
  QRect frame = w->frameGeometry();
  frame.moveCenter(centre);
  const QScreen* screen = QGuiApplication::screenAt(centre);
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen != nullptr) {
    // A window larger than the screen keeps its caption on it.
    const QRect room = screen->availableGeometry();
    frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
  }
  w->move(frame.topLeft());
}

Rect ScreenRectOf(const QWidget* w) {
  const QRect r = w->frameGeometry();
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void RunReportingFailure(const std::function<void()>& handler) { Guarded(LoopEntry::kDialogCallback, handler); }

namespace {

// Draws push buttons as the application's style does, and the button that
// Return presses now (the default button: a push button while it has the
// keyboard, else the window's default) with a frame in the highlight
// colour; the styles mark it with no more than a faint outline.
class DefaultButtonStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton) {
      return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (button != nullptr && (button->features & QStyleOptionButton::DefaultButton) != 0 &&
        (button->state & State_Enabled) != 0) {
      DrawFocusFrame(painter, option->rect, option->palette);
    }
  }
};

}  // namespace

QStyle* DialogButtonStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new DefaultButtonStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

namespace {

// Gives a button's command at the key that presses it (see ClickAtItsKey).
class ClickAtKey : public GuardedEvents<QObject> {
 public:
  using GuardedEvents::GuardedEvents;

 protected:
  bool FilterEvent(QObject* watched, QEvent* event) override {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr) {
      return false;
    }
    switch (event->type()) {
      case QEvent::Shortcut:
        // Its mnemonic; one that several controls share only moves the
        // keyboard (Qt's way).
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled()) {
          return false;
        }
        button->click();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
          return false;
        }
        // Space presses the button at its press; its repeats and its
        // release do nothing more.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && button->isEnabled()) {
          button->click();
        }
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void ClickAtItsKey(QAbstractButton* button) {
  static const char* const kName = "lv-click-at-key";
  if (button->findChild<ClickAtKey*>(QLatin1String(kName), Qt::FindDirectChildrenOnly) != nullptr) {
    return;
  }
  auto* filter = new ClickAtKey(button);
  filter->setObjectName(QLatin1String(kName));
  button->installEventFilter(filter);
}

DialogWidget::DialogWidget(QWidget* parent) : GuardedEvents(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void DialogWidget::reject() {
  // Also called from outside the dialog's own events (a button's click).
  Guarded(LoopEntry::kDialogCallback, [this] {
    if (cancel) {
      cancel();
    } else {
      QDialog::reject();
    }
  });
}

bool DialogWindow::KeepsUsersValue(Control& c, const QString& value) {
  if (filling == 0 || !fillingShown || !c.changedAtFill || !HoldsUserValue(c)) {
    return false;
  }
  c.shown = value;
  return true;
}

Control* DialogWindow::Find(int id) {
  for (auto& c : controls) {
    if (c.id == id && c.widget != nullptr) {
      return &c;
    }
  }
  return nullptr;
}

const Control* DialogWindow::Find(int id) const { return const_cast<DialogWindow*>(this)->Find(id); }

namespace {

// The height of one list-box entry: the font's cell plus a pixel above and below.
int ListItemHeight(const QWidget* list) { return QFontMetrics(list->font()).height() + 2; }

void ApplyExtent(QListWidget* list, int extent) {
  const QFontMetrics m(list->font());
  const int h = ListItemHeight(list);
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    const int textWidth = m.horizontalAdvance(item->text()) + 6;
    item->setSizeHint(QSize(std::max(extent, textWidth), h));
  }
}

void InsertListItem(Control& c, QListWidget* list, const QString& text, int& index) {
  index = list->count();
  if ((c.style & kStyleSort) != 0) {
    index = 0;
    while (index < list->count() && QString::compare(list->item(index)->text(), text, Qt::CaseInsensitive) <= 0) {
      ++index;
    }
  }
  auto* item = new QListWidgetItem(text);
  list->insertItem(index, item);
  ApplyExtent(list, c.extent);
}

// Controls that hold a value the user reads or types, named by a label.
bool IsField(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEdit:
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
    case ControlKind::kListBox:
    case ControlKind::kIpAddress:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HoldsUserValue(const Control& c) {
  if (c.widget == nullptr) {
    return false;
  }
  switch (c.kind) {
    case ControlKind::kEdit:
      return (c.style & kStyleReadOnly) == 0;
    case ControlKind::kComboBox:
    case ControlKind::kDropDownList:
    case ControlKind::kListBox:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
    case ControlKind::kIpAddress:
      return true;
    default:
      return false;
  }
}

QString ValueOf(const Control& c) {
  switch (c.kind) {
    case ControlKind::kEdit:
      return static_cast<const QLineEdit*>(c.widget)->text();
    case ControlKind::kComboBox:
      return static_cast<const QComboBox*>(c.widget)->currentText();
    case ControlKind::kDropDownList: {
      // The entry and its text: a list filled anew may hold another entry
      // at the same place.
      const auto* combo = static_cast<const QComboBox*>(c.widget);
      return QString::number(combo->currentIndex()) + QLatin1Char('\n') + combo->currentText();
    }
    case ControlKind::kListBox: {
      const auto* list = static_cast<const QListWidget*>(c.widget);
      const QListWidgetItem* item = list->currentItem();
      return QString::number(list->currentRow()) + QLatin1Char('\n') + (item != nullptr ? item->text() : QString());
    }
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      return static_cast<const QAbstractButton*>(c.widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
      return static_cast<const QAbstractButton*>(c.widget)->text();
    case ControlKind::kIpAddress: {
      // Each part as it reads, a blank one blank (not 0).
      QStringList parts;
      for (int v : static_cast<const IpAddressWidget*>(c.widget)->GetValues()) {
        parts << (v == IpAddressWidget::kBlank ? QString() : QString::number(v));
      }
      return parts.join(QLatin1Char('.'));
    }
    default:
      return {};
  }
}

namespace {

// A label's text as a name: without its mnemonic marks, a trailing colon
// and surrounding blanks.
QString LabelName(const QString& text) {
  QString name = QString(text).remove(QLatin1Char('&')).simplified();
  while (name.endsWith(QLatin1Char(':'))) {
    name.chop(1);
  }
  return name.trimmed();
}

// The titled group box around the rectangle (the innermost one), or null.
QGroupBox* GroupAround(const std::vector<Control>& controls, const QRect& r) {
  QGroupBox* group = nullptr;
  for (const Control& c : controls) {
    if (c.kind != ControlKind::kGroupBox || c.widget == nullptr) {
      continue;
    }
    auto* box = static_cast<QGroupBox*>(c.widget);
    const QRect g = box->geometry();
    if (g.contains(r) && !box->title().isEmpty() && (group == nullptr || group->geometry().contains(g))) {
      group = box;
    }
  }
  return group;
}

// The nearest label on the rectangle's row to its left, or null.
QLabel* LabelLeftOf(const std::vector<Control>& controls, const QRect& r) {
  QLabel* best = nullptr;
  for (const Control& c : controls) {
    if (c.kind != ControlKind::kStaticText || c.widget == nullptr || !c.widget->isVisibleTo(c.widget->parentWidget())) {
      continue;
    }
    auto* label = static_cast<QLabel*>(c.widget);
    const QRect l = label->geometry();
    const int middle = l.center().y();
    if (!LabelName(label->text()).isEmpty() && middle >= r.top() && middle <= r.bottom() && l.right() <= r.left() + 2 &&
        (best == nullptr || l.right() > best->geometry().right())) {
      best = label;
    }
  }
  return best;
}

}  // namespace

void DialogWindow::NameFieldsByLabels() {
  // A candidate label's place: its distance from the field, then whether it
  // comes after the field in the template, then how far apart the two are
  // in it (two labels can share a place, one of them hidden, as the limits
  // dialogs' "Min" and "/Div" do: each field takes the one written for it).
  struct Rank {
    int gap = 0;
    int after = 0;
    int order = 0;
    bool operator<(const Rank& o) const {
      return gap != o.gap ? gap < o.gap : after != o.after ? after < o.after : order < o.order;
    }
  };
  // The fields named by a label, with the box around each (if any).
  struct Named {
    Control* field;
    QString name;
    QGroupBox* group;
  };
  std::vector<Named> byLabel;
  for (size_t fi = 0; fi < controls.size(); ++fi) {
    Control& field = controls[fi];
    if (!IsField(field.kind) || field.widget == nullptr || !field.widget->accessibleName().isEmpty()) {
      continue;
    }
    const QRect f = field.widget->geometry();
    QLabel* left = nullptr;
    Rank leftRank;
    QLabel* above = nullptr;
    Rank aboveRank;
    QGroupBox* group = GroupAround(controls, f);
    for (size_t ci = 0; ci < controls.size(); ++ci) {
      const Control& c = controls[ci];
      if (c.widget == nullptr) {
        continue;
      }
      const QRect r = c.widget->geometry();
      if (c.kind != ControlKind::kStaticText) {
        continue;
      }
      auto* label = static_cast<QLabel*>(c.widget);
      if (LabelName(label->text()).isEmpty()) {
        continue;
      }
      const int after = ci > fi ? 1 : 0;
      const int order = static_cast<int>(ci > fi ? ci - fi : fi - ci);
      const int middle = r.center().y();
      if (middle >= f.top() && middle <= f.bottom() && r.right() <= f.left() + 2) {
        const Rank rank{f.left() - r.right(), after, order};
        if (left == nullptr || rank < leftRank) {
          left = label;
          leftRank = rank;
        }
      } else if (r.bottom() <= f.top() + 2 && f.top() - r.bottom() <= 2 * r.height() && r.left() < f.right() &&
                 r.right() > f.left()) {
        const Rank rank{f.top() - r.bottom(), after, order};
        if (above == nullptr || rank < aboveRank) {
          above = label;
          aboveRank = rank;
        }
      }
    }
    QLabel* label = left != nullptr ? left : above;
    QString name;
    if (label != nullptr) {
      name = LabelName(label->text());
      label->setBuddy(field.widget);
    } else if (group != nullptr) {
      name = LabelName(group->title());
    }
    if (field.kind == ControlKind::kIpAddress) {
      static_cast<IpAddressWidget*>(field.widget)->SetFieldNames(name.isEmpty() ? QStringLiteral("IP address") : name);
    } else if (!name.isEmpty()) {
      byLabel.push_back({&field, name, label != nullptr ? group : nullptr});
    }
  }
  // Two fields with one label text ("Bandwidth" in the boxes "Band 1" and
  // "Band 2") are told apart by the titles of their boxes.
  for (const Named& n : byLabel) {
    const auto same = std::count_if(byLabel.begin(), byLabel.end(), [&n](const Named& o) { return o.name == n.name; });
    const QString title = n.group != nullptr ? LabelName(n.group->title()) : QString();
    const QString name = same > 1 && !title.isEmpty() ? title + QStringLiteral(": ") + n.name : n.name;
    n.field->widget->setAccessibleName(name);
    // An editable combo box's edit field is a field of its own to a reader.
    if (auto* combo = qobject_cast<QComboBox*>(n.field->widget); combo != nullptr && combo->lineEdit() != nullptr) {
      combo->lineEdit()->setAccessibleName(name);
    }
  }
}

void DialogWindow::NameTwinButtonsByPlace() {
  // Check boxes and radio buttons with one text ("Auto" beside three
  // fields, "Band on" in the boxes "Band 1" and "Band 2") are told apart by
  // the title of the box around each, else by the label on its row.
  for (Control& c : controls) {
    if ((c.kind != ControlKind::kCheckBox && c.kind != ControlKind::kRadioButton) || c.widget == nullptr || c.ownName) {
      continue;
    }
    const QString text = static_cast<QAbstractButton*>(c.widget)->text().remove(QLatin1Char('&'));
    const auto twins = std::count_if(controls.begin(), controls.end(), [&](const Control& o) {
      return (o.kind == ControlKind::kCheckBox || o.kind == ControlKind::kRadioButton) && o.widget != nullptr &&
             static_cast<QAbstractButton*>(o.widget)->text().remove(QLatin1Char('&')) == text;
    });
    if (twins < 2) {
      continue;
    }
    const QRect r = c.widget->geometry();
    if (QGroupBox* group = GroupAround(controls, r)) {
      c.place = LabelName(group->title());
    } else if (QLabel* label = LabelLeftOf(controls, r)) {
      c.place = LabelName(label->text());
    }
    if (!c.place.isEmpty()) {
      c.widget->setAccessibleName(c.place + QStringLiteral(": ") + text);
    }
  }
}

Control* DialogWindow::AddControl(const ControlTemplate& t, const QRect& rect) {
  const QString text = gui_internal::ToQString(t.text);
  QWidget* w = nullptr;
  const int id = t.id;
  Qt::Alignment textAlign = Qt::AlignLeft;
  if ((t.style & kStyleRight) != 0) {
    textAlign = Qt::AlignRight;
  } else if ((t.style & kStyleCenter) != 0) {
    textAlign = Qt::AlignHCenter;
  }
  switch (t.kind) {
    case ControlKind::kStaticText: {
      auto* label = new QLabel(text, root);
      label->setWordWrap(true);
      label->setAlignment(textAlign | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      w = label;
      break;
    }
    case ControlKind::kFrame: {
      auto* frame = new QFrame(root);
      if ((t.style & kStyleBorder) != 0) {
        // The classic black frame: a plain line in black, whatever the style's palette.
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
      } else {
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      }
      w = frame;
      break;
    }
    case ControlKind::kEdit: {
      auto* edit = new FieldEdit(text, (t.style & kStylePath) != 0 ? FieldPart::kEnd : FieldPart::kStart, root);
      if ((t.style & kStyleReadOnly) != 0) {
        // A value to read, not to type: it says so to screen readers and
        // shows the dialog's face instead of a field's white.
        edit->setReadOnly(true);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
      }
      edit->setAlignment(textAlign | Qt::AlignVCenter);
      if ((t.style & kStyleNumber) != 0) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      QObject::connect(edit, &QLineEdit::textChanged, edit, [this, id] { EditChanged(id); });
      w = edit;
      break;
    }
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton: {
      auto* button = new QPushButton(text, root);
      button->setDefault(t.kind == ControlKind::kDefPushButton);
      // Return on a focused push button presses that button, on a property
      // page as in a dialog: while it has the keyboard it is the default
      // button of the window it stands in (drawn as such), and the window's
      // default button is again the default once the keyboard leaves it.
      // Return in a field or on any other control presses the default.
      button->setAutoDefault(true);
      button->setStyle(DialogButtonStyle());
      ClickAtItsKey(button);
      QObject::connect(button, &QPushButton::clicked, button, [this, id, button] {
        HandOverFields(button->window());
        Clicked(id);
      });
      w = button;
      break;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(text, root);
      if ((t.style & kStyleLeftText) != 0) {
        // The box at the right end of the control, the text before it.
        box->setLayoutDirection(Qt::RightToLeft);
      }
      ClickAtItsKey(box);
      QObject::connect(box, &QCheckBox::clicked, box, [this, id] { Clicked(id); });
      w = box;
      break;
    }
    case ControlKind::kRadioButton: {
      auto* radio = new QRadioButton(text, root);
      // A run of radio buttons is one group; kStyleGroup starts a new run.
      // The group decides which button is checked. A radio button stays
      // auto-exclusive (the group overrides that): Qt exposes a checkable
      // button that is not as a check box to screen readers.
      QButtonGroup* group = nullptr;
      if (!controls.empty() && (t.style & kStyleGroup) == 0 && controls.back().kind == ControlKind::kRadioButton &&
          controls.back().widget != nullptr) {
        group = static_cast<QRadioButton*>(controls.back().widget)->group();
      }
      if (group == nullptr) {
        group = new QButtonGroup(root);
        group->setExclusive(true);
      }
      group->addButton(radio);
      ClickAtItsKey(radio);
      QObject::connect(radio, &QRadioButton::clicked, radio, [this, id] { Clicked(id); });
      w = radio;
      break;
    }
    case ControlKind::kGroupBox: {
      auto* group = new QGroupBox(text, root);
      // The classic group box: its frame line runs through the middle of the
      // title, so the template's rectangle is the frame's outer edge with the
      // title on its top line.
      const int half = QFontMetrics(root->font()).height() / 2;
      group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 0px;"
                                          " margin-top: %1px; }"
                                          " QGroupBox::title { subcontrol-origin: margin;"
                                          " subcontrol-position: top left; left: 6px; padding: 0px 2px; }")
                               .arg(half));
      w = group;
      break;
    }
    case ControlKind::kDropDownList: {
      auto* combo = new QComboBox(root);
      combo->setEditable(false);
      combo->setMaxVisibleItems(std::max(1, (rect.height() - 24) / std::max(1, QFontMetrics(combo->font()).height())));
      QObject::connect(combo, &QComboBox::activated, combo, [this, id] { SelectionChanged(id); });
      w = combo;
      break;
    }
    case ControlKind::kComboBox: {
      // The edit field reports typing (and a pick, which writes the entry's
      // text into it) as an edit change; a pick from the list also reports
      // the selection change.
      auto* combo = new QComboBox(root);
      combo->setEditable(true);
      auto* edit = new FieldEdit(QString(), FieldPart::kStart, combo);
      edit->setPalette(combo->palette());
      combo->setLineEdit(edit);  // in place of the plain one
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setMaxVisibleItems(std::max(1, (rect.height() - 24) / std::max(1, QFontMetrics(combo->font()).height())));
      QObject::connect(combo, &QComboBox::editTextChanged, combo, [this, id] { EditChanged(id); });
      QObject::connect(combo, &QComboBox::activated, combo, [this, id] { SelectionChanged(id); });
      w = combo;
      break;
    }
    case ControlKind::kListBox: {
      auto* list = new QListWidget(root);
      list->setSelectionMode((t.style & kStyleNoSelection) != 0 ? QAbstractItemView::NoSelection
                                                                 : QAbstractItemView::SingleSelection);
      list->setVerticalScrollBarPolicy((t.style & kStyleVScroll) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollBarPolicy((t.style & kStyleHScroll) != 0 ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
      list->setUniformItemSizes(true);
      list->setTextElideMode(Qt::ElideNone);
      list->setWordWrap(false);
      if ((t.style & kStyleBorder) == 0) {
        list->setFrameShape(QFrame::NoFrame);
      }
      if ((t.style & kStyleNotify) != 0) {
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this, id] { SelectionChanged(id); });
      }
      w = list;
      break;
    }
    case ControlKind::kTabControl: {
      auto* tabs = new QTabWidget(root);
      QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, id] { SelectionChanged(id); });
      w = tabs;
      break;
    }
    case ControlKind::kIcon: {
      auto* picture = new QLabel(root);
      picture->setAlignment(Qt::AlignCenter);
      w = picture;
      break;
    }
    case ControlKind::kIpAddress: {
      auto* ip = new IpAddressWidget(root);
      ip->changed = [this, id] { EditChanged(id); };
      w = ip;
      break;
    }
  }
  Control c;
  c.id = id;
  c.kind = t.kind;
  c.style = t.style;
  c.widget = w;
  c.font = owner->template_.font;
  QRect r = rect;
  if (t.kind == ControlKind::kDropDownList || t.kind == ControlKind::kComboBox) {
    // The template's height is that of the open list; closed, the control
    // is as high as its font needs.
    r.setHeight(std::min(rect.height(), w->sizeHint().height()));
  } else if (t.kind == ControlKind::kListBox && (t.style & kStyleNoIntegralHeight) == 0) {
    auto* list = static_cast<QListWidget*>(w);
    const int frame = 2 * list->frameWidth();
    const int item = ListItemHeight(list);
    r.setHeight(frame + std::max(1, (rect.height() - frame) / item) * item);
  }
  w->setGeometry(r);
  // A field's text is its content, not its name (NameFieldsByLabels names it).
  if (!text.isEmpty() && !IsField(t.kind)) {
    w->setAccessibleName(QString(text).remove(QLatin1Char('&')));
  }
  const bool tabStop = (t.style & kStyleTabStop) != 0;
  switch (t.kind) {
    case ControlKind::kStaticText:
    case ControlKind::kFrame:
    case ControlKind::kGroupBox:
    case ControlKind::kIcon:
      w->setFocusPolicy(Qt::NoFocus);
      break;
    default:
      w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      break;
  }
  if ((t.style & kStyleDisabled) != 0) {
    w->setEnabled(false);
  }
  w->setVisible((t.style & kStyleHidden) == 0);
  if (HoldsUserValue(c)) {
    c.shown = ValueOf(c);
  }
  controls.push_back(c);
  return &controls.back();
}

DialogWindow* DialogWindow::Build(Dialog& owner, QWidget* root) {
  auto* win = new DialogWindow;
  win->owner = &owner;
  win->root = root;
  win->dialog = dynamic_cast<DialogWidget*>(root);
  if (win->dialog != nullptr) {
    win->dialog->dialogOwner = &owner;
  }
  win->font = DialogQFont(owner.template_.font);
  win->base = BaseUnitsOf(win->font);
  root->setFont(win->font);
  root->setWindowTitle(ToQString(owner.template_.caption));
  if (owner.template_.message) {
    MarkAsMessage(root);
  }
  const Rect client = DialogRectToPixels(0, 0, owner.template_.width, owner.template_.height, win->base);
  if (win->dialog != nullptr) {
    win->dialog->setFixedSize(client.Width(), client.Height());
    win->dialog->setSizeGripEnabled(false);
  } else {
    root->setMinimumSize(client.Width(), client.Height());
    root->resize(client.Width(), client.Height());
  }
  for (const auto& t : owner.template_.controls) {
    const Rect r = DialogRectToPixels(t.x, t.y, t.w, t.h, win->base);
    win->AddControl(t, QRect(r.left, r.top, r.Width(), r.Height()));
  }
  win->NameFieldsByLabels();
  win->NameTwinButtonsByPlace();
  if (win->dialog != nullptr) {
    win->dialog->cancel = [win] { win->CancelRequested(); };
    QObject::connect(win->dialog, &QDialog::finished, win->dialog,
                     Guard(LoopEntry::kSlot, [win](int r) { win->Finished(r); }));
  }
  return win;
}

void DialogWindow::Dispose(bool later) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!OnGuiThread() && app != nullptr) {
    // Widgets are touched on the GUI thread only: the owner lets go now, the
    // widgets go there.
    owner = nullptr;
    gui_internal::PostToAppThread([this] { Dispose(false); });
    return;
  }
  for (auto& c : controls) {
    if (c.widget != nullptr) {
      SilenceForTeardown(c.widget);
      if (c.kind == ControlKind::kIpAddress) {
        static_cast<IpAddressWidget*>(c.widget)->changed = nullptr;  // it may outlive this window
      }
    }
  }
  if (dialog != nullptr) {
    SilenceForTeardown(dialog);
    dialog->cancel = nullptr;
    dialog->hide();
  }
  if (later) {
    root->deleteLater();
  } else {
    delete root;
  }
  delete this;
}

void DialogWindow::Clicked(int id) {
  Dialog* d = owner;
  if (d == nullptr) {
    return;
  }
  RunReportingFailure([d, id] { d->OnButtonClicked(id); });
}

void DialogWindow::EditChanged(int id) {
  Dialog* d = owner;
  if (d == nullptr) {
    return;
  }
  RunReportingFailure([d, id] { d->OnEditChanged(id); });
}

void DialogWindow::SelectionChanged(int id) {
  Dialog* d = owner;
  if (d == nullptr) {
    return;
  }
  RunReportingFailure([d, id] { d->OnSelectionChanged(id); });
}

void DialogWindow::CancelRequested() {
  Dialog* d = owner;
  if (d == nullptr) {
    return;
  }
  RunReportingFailure([d] { d->OnCancel(); });
}

void DialogWindow::Finished(int result) {
  if (!modal || owner == nullptr) {
    return;
  }
  Dialog* d = owner;
  ModalDone finish = std::move(done);
  d->result_ = result;
  d->window_ = nullptr;
  Dispose(true);
  if (finish) {
    finish(result);
  }
}

}  // namespace gui_internal

using gui_internal::Control;
using gui_internal::DialogWindow;

Dialog::Dialog(DialogTemplate tmpl) : template_(std::move(tmpl)) {}

Dialog::~Dialog() {
  if (window_ != nullptr) {
    window_->Dispose(!OnGuiThread());
    window_ = nullptr;
  }
}

int Dialog::DoModal() {
  if (!WindowSystemAvailable()) {
    result_ = kIdCancel;
    return result_;
  }
  result_ = RunModal(
      [this](gui_internal::ModalDone done) -> QWidget* {
        if (window_ != nullptr) {  // already open modeless
          done(kIdCancel);
          return nullptr;
        }
        auto* widget = new gui_internal::DialogWidget;
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        window_ = DialogWindow::Build(*this, widget);
        window_->modal = true;
        window_->done = std::move(done);
        result_ = kIdCancel;
        {
          const ShowingValues filling(*this);
          gui_internal::RunReportingFailure([this] { OnInitDialog(); });
        }
        if (window_ == nullptr) {  // ended during OnInitDialog
          return nullptr;
        }
        // Over a board sheet (an error its OK refused) it holds that sheet
        // only; else every window of the program.
        if (!gui_internal::HoldOnlyItsOwners(widget, gui_internal::ModalOwnerFor(widget))) {
          widget->setWindowModality(Qt::ApplicationModal);
        }
        gui_internal::ShowOverOwner(widget);
        return widget;
      },
      kIdCancel);
  return result_;
}

bool Dialog::Create() {
  if (!WindowSystemAvailable() || !OnGuiThread() || window_ != nullptr) {
    return false;
  }
  auto* widget = new gui_internal::DialogWidget;
  window_ = DialogWindow::Build(*this, widget);
  window_->modal = false;
  {
    const ShowingValues filling(*this);
    gui_internal::RunReportingFailure([this] { OnInitDialog(); });
  }
  return window_ != nullptr;
}

void Dialog::Show(bool show) {
  if (window_ == nullptr || window_->dialog == nullptr) {
    return;
  }
  if (show) {
    // Shown again after it was hidden with the keyboard on a push button
    // (the Close that hid it, a unit button), it starts as a dialog opened
    // for the first time does (Qt's choice for a window that has no focus
    // yet: its first control), not on that button. A field keeps the
    // keyboard, with its whole text selected.
    const bool opening = !window_->dialog->isVisible();
    if (opening) {
      if (QWidget* focus = window_->dialog->focusWidget(); qobject_cast<QPushButton*>(focus) != nullptr) {
        focus->clearFocus();
      }
    }
    gui_internal::ShowOwnedByFrame(window_->dialog);
    if (opening) {
      // The control the keyboard starts on is drawn with its focus frame,
      // as after Tab (a sheet's first control is too): the user sees where
      // typing goes.
      window_->dialog->setAttribute(Qt::WA_KeyboardFocusChange);
    }
  } else {
    window_->dialog->hide();
  }
}

bool Dialog::IsVisible() const { return window_ != nullptr && window_->root->isVisible(); }

void Dialog::CenterOn(const Rect& owner) {
  if (window_ != nullptr && window_->dialog != nullptr) {
    gui_internal::CenterWindowOn(window_->dialog, owner);
  }
}

Rect Dialog::ScreenRect() const {
  if (window_ == nullptr || window_->dialog == nullptr) {
    return Rect{};
  }
  return gui_internal::ScreenRectOf(window_->dialog);
}

void Dialog::Destroy() {
  if (window_ == nullptr) {
    return;
  }
  DialogWindow* w = window_;
  window_ = nullptr;
  if (w->modal) {
    gui_internal::ModalDone finish = std::move(w->done);
    w->Dispose(true);
    if (finish) {
      finish(kIdCancel);
    }
    return;
  }
  w->Dispose(false);
}

bool Dialog::HasWindow() const { return window_ != nullptr; }

void Dialog::EndDialog(int result) {
  result_ = result;
  if (window_ == nullptr || embedded_ || window_->dialog == nullptr) {
    return;
  }
  // The keyboard goes at once to the window the dialog was shown over, so
  // that a key typed right after the one that closed it reaches that window
  // rather than none.
  if (QWidget* over = window_->dialog->parentWidget(); over != nullptr && window_->dialog->isActiveWindow()) {
    gui_internal::HandKeyboardTo(over->window());
  }
  if (window_->modal) {
    window_->dialog->done(result);  // finished -> Finished
  } else {
    window_->dialog->hide();
  }
}

void Dialog::OnButtonClicked(int id) {
  if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  }
}

std::wstring Dialog::GetCaption() const {
  return window_ != nullptr ? ToWide(window_->root->windowTitle()) : template_.caption;
}

void Dialog::SetCaption(std::wstring_view caption) {
  template_.caption = std::wstring(caption);
  if (window_ != nullptr) {
    window_->root->setWindowTitle(gui_internal::ToQString(caption));
  }
}

Size Dialog::BaseUnits() const {
  if (window_ != nullptr) {
    return window_->base;
  }
  return WindowSystemAvailable() ? DialogBaseUnits(template_.font) : Size{};
}

Rect Dialog::MapDialogRect(int x, int y, int w, int h) const { return DialogRectToPixels(x, y, w, h, BaseUnits()); }

Size Dialog::ClientSize() const {
  if (window_ != nullptr) {
    return Size{window_->root->width(), window_->root->height()};
  }
  const Rect r = MapDialogRect(0, 0, template_.width, template_.height);
  return Size{r.Width(), r.Height()};
}

bool Dialog::HasControl(int id) const { return window_ != nullptr && window_->Find(id) != nullptr; }

std::wstring Dialog::GetItemText(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return {};
  }
  QWidget* w = c->widget;
  switch (c->kind) {
    case ControlKind::kStaticText:
      return ToWide(static_cast<QLabel*>(w)->text());
    case ControlKind::kEdit:
      return ToWide(static_cast<QLineEdit*>(w)->text());
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      return ToWide(static_cast<QAbstractButton*>(w)->text());
    case ControlKind::kGroupBox:
      return ToWide(static_cast<QGroupBox*>(w)->title());
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      return ToWide(static_cast<QComboBox*>(w)->currentText());
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(w);
      return list->currentItem() != nullptr ? ToWide(list->currentItem()->text()) : std::wstring();
    }
    case ControlKind::kTabControl: {
      auto* tabs = static_cast<QTabWidget*>(w);
      return tabs->currentIndex() >= 0 ? ToWide(tabs->tabText(tabs->currentIndex())) : std::wstring();
    }
    case ControlKind::kFrame:
    case ControlKind::kIcon:
      return ToWide(w->accessibleName());
    case ControlKind::kIpAddress:
      return ToWide(static_cast<gui_internal::IpAddressWidget*>(w)->Text());
  }
  return {};
}

bool Dialog::SetItemText(int id, std::wstring_view text) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  const QString q = gui_internal::ToQString(text);
  QWidget* w = c->widget;
  if (c->kind != ControlKind::kIpAddress && window_->KeepsUsersValue(*c, q)) {
    return true;  // what the user changed stays; the window shows q for the settings
  }
  switch (c->kind) {
    case ControlKind::kStaticText:
      static_cast<QLabel*>(w)->setText(q);
      break;
    case ControlKind::kEdit: {
      auto* edit = static_cast<gui_internal::FieldEdit*>(w);
      if (window_->filling > 0 && window_->fillingShown && edit->text() == q) {
        return true;  // a shown window read again: the field as the user sees it
      }
      edit->setText(q);  // reports the change, as an edit does
      // Its part shows also while it holds the keyboard (Qt leaves the
      // cursor at the end, which hides a longer number's sign and leading
      // digits).
      edit->ShowPart();
      break;
    }
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      static_cast<QAbstractButton*>(w)->setText(q);
      break;
    case ControlKind::kGroupBox:
      static_cast<QGroupBox*>(w)->setTitle(q);
      break;
    case ControlKind::kFrame:
    case ControlKind::kIcon:
      break;
    case ControlKind::kComboBox:
      if (window_->filling > 0 && window_->fillingShown && static_cast<QComboBox*>(w)->currentText() == q) {
        return true;
      }
      static_cast<QComboBox*>(w)->setEditText(q);  // the edit field reports the change
      break;
    case ControlKind::kIpAddress:
      static_cast<gui_internal::IpAddressWidget*>(w)->SetText(q);  // reports the change
      return true;
    case ControlKind::kDropDownList:
    case ControlKind::kListBox:
    case ControlKind::kTabControl:
      return false;  // their texts are their entries
  }
  // A button or label is named by its text; a field keeps its label's name.
  if (!c->ownName && !gui_internal::IsField(c->kind)) {
    const QString name = QString(q).remove(QLatin1Char('&'));
    w->setAccessibleName(c->place.isEmpty() ? name : c->place + QStringLiteral(": ") + name);
  }
  return true;
}

bool Dialog::IsItemEdited(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  switch (c->kind) {
    case ControlKind::kEdit:
      return static_cast<QLineEdit*>(c->widget)->isModified();
    case ControlKind::kComboBox: {
      const QLineEdit* edit = static_cast<QComboBox*>(c->widget)->lineEdit();
      return edit != nullptr && edit->isModified();
    }
    case ControlKind::kIpAddress:
      return static_cast<const gui_internal::IpAddressWidget*>(c->widget)->UnderWay();
    default:
      return false;
  }
}

bool Dialog::IsItemChanged(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || !gui_internal::HoldsUserValue(*c)) {
    return false;
  }
  return window_->filling > 0 ? c->changedAtFill : gui_internal::ValueOf(*c) != c->shown;
}

void Dialog::KeepUsersValue(int id) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c != nullptr && window_->filling > 0 && window_->fillingShown && gui_internal::HoldsUserValue(*c)) {
    c->changedAtFill = true;
  }
}

bool Dialog::IsKeptByFill(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  return c != nullptr && window_->filling > 0 && window_->fillingShown && c->changedAtFill &&
         gui_internal::HoldsUserValue(*c);
}

bool Dialog::HasChangedItems() const {
  if (window_ == nullptr) {
    return false;
  }
  const bool filling = window_->filling > 0;
  return std::any_of(window_->controls.begin(), window_->controls.end(), [filling](const Control& c) {
    return gui_internal::HoldsUserValue(c) && (filling ? c.changedAtFill : gui_internal::ValueOf(c) != c.shown);
  });
}

void Dialog::TakeValuesAsShown() {
  if (window_ == nullptr) {
    return;
  }
  for (Control& c : window_->controls) {
    if (gui_internal::HoldsUserValue(c)) {
      c.shown = gui_internal::ValueOf(c);
      c.changedAtFill = false;
    }
  }
}

ShowingValues::ShowingValues(Dialog& dialog) : dialog_(dialog), window_(dialog.window_) {
  if (window_ == nullptr) {
    return;
  }
  if (window_->filling++ > 0) {
    again_ = window_->fillingShown;
    return;
  }
  // A window about to be shown starts afresh; one that is shown keeps what
  // the user changed in it.
  window_->fillingShown = window_->root->window()->isVisible();
  again_ = window_->fillingShown;
  for (Control& c : window_->controls) {
    if (!gui_internal::HoldsUserValue(c)) {
      continue;
    }
    if (window_->fillingShown) {
      c.changedAtFill = gui_internal::ValueOf(c) != c.shown;
    } else {
      c.shown = gui_internal::ValueOf(c);
      c.changedAtFill = false;
    }
  }
}

ShowingValues::~ShowingValues() {
  // Nothing to record for a window that went during the fill.
  if (window_ == nullptr || dialog_.window_ != window_ || --window_->filling > 0) {
    return;
  }
  for (Control& c : window_->controls) {
    if (!gui_internal::HoldsUserValue(c)) {
      continue;
    }
    if (!c.changedAtFill) {
      c.shown = gui_internal::ValueOf(c);
    }
    c.changedAtFill = false;
  }
}

int Dialog::GetCheck(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kRadioButton)) {
    return kUnchecked;
  }
  return static_cast<QAbstractButton*>(c->widget)->isChecked() ? kChecked : kUnchecked;
}

bool Dialog::SetCheck(int id, int state) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kRadioButton)) {
    return false;
  }
  if (window_->KeepsUsersValue(*c, state != kUnchecked ? QStringLiteral("1") : QStringLiteral("0"))) {
    return true;
  }
  auto* b = static_cast<QAbstractButton*>(c->widget);
  if (c->kind == ControlKind::kRadioButton && b->group() != nullptr && state != kUnchecked) {
    b->setChecked(true);  // the group unchecks the others
  } else if (c->kind == ControlKind::kRadioButton && b->group() != nullptr) {
    // An exclusive group cannot uncheck its checked button directly.
    QButtonGroup* g = b->group();
    g->setExclusive(false);
    b->setChecked(false);
    g->setExclusive(true);
  } else {
    b->setChecked(state != kUnchecked);
  }
  return true;
}

bool Dialog::EnableItem(int id, bool enable) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  gui_internal::SetControlEnabled(c->widget, enable);
  return true;
}

bool Dialog::IsItemEnabled(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  return c != nullptr && gui_internal::IsControlEnabled(c->widget);
}

bool Dialog::ShowItem(int id, bool show) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  c->widget->setVisible(show);
  return true;
}

bool Dialog::IsItemVisible(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  // Visible as the control's own style says, whether or not the dialog shows.
  return c != nullptr && !c->widget->isHidden();
}

Rect Dialog::GetItemRect(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return {};
  }
  const QRect g = c->widget->geometry();
  return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

std::wstring Dialog::GetItemAccessibleName(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  return c != nullptr ? c->widget->accessibleName().toStdWString() : std::wstring();
}

bool Dialog::SetItemAccessibleName(int id, std::wstring_view name) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  c->ownName = true;
  c->widget->setAccessibleName(gui_internal::ToQString(name));
  return true;
}

int Dialog::NearestItemLeftOf(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return 0;
  }
  const QRect me = c->widget->geometry();
  int best = 0;
  int bestGap = 0;
  for (const Control& other : window_->controls) {
    const QRect r = other.widget != nullptr ? other.widget->geometry() : QRect();
    if (other.id == id || other.id == -1 || other.widget == nullptr || r.right() > me.left() + 2) {
      continue;
    }
    const int middle = r.center().y();
    if (middle < me.top() || middle > me.bottom()) {
      continue;
    }
    const int gap = me.left() - r.right();
    if (best == 0 || gap < bestGap) {
      best = other.id;
      bestGap = gap;
    }
  }
  return best;
}

bool Dialog::SetItemIcon(int id, const WindowIcon& icon) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || c->kind != ControlKind::kIcon) {
    return false;
  }
  auto* picture = static_cast<QLabel*>(c->widget);
  const int side = std::min(picture->width(), picture->height());
  picture->setPixmap(gui_internal::IconPixmapForSide(icon, side));
  return true;
}

int Dialog::GetItemIconWidth(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || c->kind != ControlKind::kIcon) {
    return 0;
  }
  const QPixmap shown = static_cast<QLabel*>(c->widget)->pixmap();
  return shown.isNull() ? 0 : shown.width();
}

bool Dialog::MoveItem(int id, const Rect& pixels) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  c->widget->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
  return true;
}

bool Dialog::SetItemFont(int id, const DialogFont& font) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  c->font = font;
  c->widget->setFont(gui_internal::DialogQFont(font));
  if (c->kind == ControlKind::kListBox) {
    gui_internal::ApplyExtent(static_cast<QListWidget*>(c->widget), c->extent);
  }
  return true;
}

DialogFont Dialog::GetItemFont(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  return c != nullptr ? c->font : template_.font;
}

bool Dialog::SetFocusTo(int id) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  c->widget->setFocus(Qt::OtherFocusReason);
  // A field (also one that held the keyboard already, as one whose value
  // was refused does) comes with its whole text selected.
  if (c->kind == ControlKind::kEdit) {
    static_cast<gui_internal::FieldEdit*>(c->widget)->TakeBack();
  } else if (c->kind == ControlKind::kComboBox) {
    if (auto* edit = dynamic_cast<gui_internal::FieldEdit*>(static_cast<QComboBox*>(c->widget)->lineEdit())) {
      edit->TakeBack();
    }
  } else if (c->kind == ControlKind::kIpAddress) {
    static_cast<gui_internal::IpAddressWidget*>(c->widget)->TakeBack();
  }
  return true;
}

bool Dialog::ResetContent(int id) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return false;
  }
  QSignalBlocker block(c->widget);
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      static_cast<QComboBox*>(c->widget)->clear();
      return true;
    case ControlKind::kListBox:
      static_cast<QListWidget*>(c->widget)->clear();
      return true;
    case ControlKind::kTabControl: {
      auto* tabs = static_cast<QTabWidget*>(c->widget);
      while (tabs->count() > 0) {
        QWidget* page = tabs->widget(0);
        tabs->removeTab(0);
        delete page;
      }
      return true;
    }
    default:
      return false;
  }
}

int Dialog::AddString(int id, std::wstring_view text) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return -1;
  }
  const QString q = gui_internal::ToQString(text);
  QSignalBlocker block(c->widget);
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox: {
      auto* combo = static_cast<QComboBox*>(c->widget);
      const QString edited = combo->currentText();
      int index = combo->count();
      if ((c->style & kStyleSort) != 0) {
        index = 0;
        while (index < combo->count() && QString::compare(combo->itemText(index), q, Qt::CaseInsensitive) <= 0) {
          ++index;
        }
      }
      const int selected = combo->currentIndex();
      combo->insertItem(index, q);
      // A drop-down list starts without a selection, as the classic one does.
      combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
      if (c->kind == ControlKind::kComboBox) {
        combo->setEditText(edited);  // adding entries leaves the edit field alone
      }
      return index;
    }
    case ControlKind::kListBox: {
      int index = -1;
      gui_internal::InsertListItem(*c, static_cast<QListWidget*>(c->widget), q, index);
      return index;
    }
    case ControlKind::kTabControl: {
      auto* tabs = static_cast<QTabWidget*>(c->widget);
      return tabs->addTab(new QWidget, q);
    }
    default:
      return -1;
  }
}

int Dialog::GetCount(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return 0;
  }
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      return static_cast<QComboBox*>(c->widget)->count();
    case ControlKind::kListBox:
      return static_cast<QListWidget*>(c->widget)->count();
    case ControlKind::kTabControl:
      return static_cast<QTabWidget*>(c->widget)->count();
    default:
      return 0;
  }
}

std::wstring Dialog::GetListText(int id, int index) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || index < 0 || index >= GetCount(id)) {
    return {};
  }
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      return ToWide(static_cast<QComboBox*>(c->widget)->itemText(index));
    case ControlKind::kListBox:
      return ToWide(static_cast<QListWidget*>(c->widget)->item(index)->text());
    case ControlKind::kTabControl:
      return ToWide(static_cast<QTabWidget*>(c->widget)->tabText(index));
    default:
      return {};
  }
}

int Dialog::GetCurSel(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr) {
    return -1;
  }
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      return static_cast<QComboBox*>(c->widget)->currentIndex();
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(c->widget);
      return list->selectionMode() == QAbstractItemView::NoSelection ? -1 : list->currentRow();
    }
    case ControlKind::kTabControl:
      return static_cast<QTabWidget*>(c->widget)->currentIndex();
    default:
      return -1;
  }
}

bool Dialog::SetCurSel(int id, int index) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || index < -1 || index >= GetCount(id)) {
    return false;
  }
  if (c->kind == ControlKind::kDropDownList || c->kind == ControlKind::kListBox) {
    const QString entry = index >= 0 ? gui_internal::ToQString(GetListText(id, index)) : QString();
    if (window_->KeepsUsersValue(*c, QString::number(index) + QLatin1Char('\n') + entry)) {
      return true;
    }
  }
  QSignalBlocker block(c->widget);
  switch (c->kind) {
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      static_cast<QComboBox*>(c->widget)->setCurrentIndex(index);
      return true;
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(c->widget);
      if (list->selectionMode() == QAbstractItemView::NoSelection) {
        return false;
      }
      list->setCurrentRow(index);
      return true;
    }
    case ControlKind::kTabControl:
      if (index < 0) {
        return false;
      }
      static_cast<QTabWidget*>(c->widget)->setCurrentIndex(index);
      return true;
    default:
      return false;
  }
}

bool Dialog::SetHorizontalExtent(int id, int pixels) {
  Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || c->kind != ControlKind::kListBox) {
    return false;
  }
  c->extent = std::max(0, pixels);
  gui_internal::ApplyExtent(static_cast<QListWidget*>(c->widget), c->extent);
  return true;
}

std::vector<std::wstring> Dialog::FitListLines(int id, std::wstring_view text) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  if (c == nullptr || c->kind != ControlKind::kListBox) {
    return {std::wstring(text)};
  }
  auto* list = static_cast<QListWidget*>(c->widget);
  const QFontMetrics m(list->font());
  // The room an entry's text has: the list inside its frame, less the
  // vertical scroll bar and the entry's margins (ApplyExtent's 6 pixels).
  const int room = list->width() - 2 * list->frameWidth() -
                   list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) - 6;
  auto fits = [&](const std::wstring& line) { return m.horizontalAdvance(gui_internal::ToQString(line)) <= room; };
  std::vector<std::wstring> lines;
  std::wstring line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t blank = text.find(L' ', start);
    if (blank == std::wstring_view::npos) {
      blank = text.size();
    }
    const std::wstring_view word = text.substr(start, blank - start);
    std::wstring longer = line;
    if (start > 0) {
      longer += L' ';
    }
    longer += word;
    if (!line.empty() && !word.empty() && !fits(longer)) {
      lines.push_back(line);  // the word starts the next line
      line.assign(word);
    } else {
      line = std::move(longer);
    }
    start = blank + 1;
  }
  lines.push_back(line);
  return lines;
}

int Dialog::GetHorizontalExtent(int id) const {
  const Control* c = window_ != nullptr ? window_->Find(id) : nullptr;
  return c != nullptr && c->kind == ControlKind::kListBox ? c->extent : 0;
}

bool Dialog::CreateControl(const ControlTemplate& control, const Rect& pixels) {
  if (window_ == nullptr) {
    return false;
  }
  // A control that takes an existing id takes the place of that control:
  // its place in the template's order and in the Tab order too (a unit
  // button made in place of its placeholder comes right after its field).
  std::vector<Control>& controls = window_->controls;
  size_t place = controls.size();
  for (auto it = controls.begin(); it != controls.end(); ++it) {
    if (it->id == control.id && it->widget != nullptr && control.id != -1) {
      gui_internal::SilenceForTeardown(it->widget);
      delete it->widget;
      place = static_cast<size_t>(it - controls.begin());
      controls.erase(it);
      break;
    }
  }
  window_->AddControl(control, QRect(pixels.left, pixels.top, pixels.Width(), pixels.Height()));
  std::rotate(controls.begin() + static_cast<std::ptrdiff_t>(place), controls.end() - 1, controls.end());
  QWidget* made = controls[place].widget;
  made->raise();
  if ((made->focusPolicy() & Qt::TabFocus) != 0) {
    for (size_t i = place; i-- > 0;) {
      QWidget* before = controls[i].widget;
      if (before != nullptr && (before->focusPolicy() & Qt::TabFocus) != 0) {
        QWidget::setTabOrder(before, made);
        break;
      }
    }
  }
  return true;
}

}  // namespace lv
