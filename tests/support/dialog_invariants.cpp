#include "tests/support/dialog_invariants.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QGroupBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/gui/property_sheet.h"
#include "platform/text.h"

namespace lv_test {

namespace {

bool IsList(const lv::ControlTemplate& c) {
  return c.kind == lv::ControlKind::kDropDownList || c.kind == lv::ControlKind::kComboBox;
}

// The rectangle a control takes in dialog units (a list: its closed field).
lv::Rect Area(const lv::ControlTemplate& c) {
  const int h = IsList(c) ? std::min(c.h, kClosedListHeight) : c.h;
  return lv::Rect{c.x, c.y, c.x + c.w, c.y + h};
}

bool Overlap(const lv::Rect& a, const lv::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const lv::Rect& inner, const lv::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Name(const lv::ControlTemplate& c) {
  if (c.id != -1) return std::to_string(c.id);
  return "'" + lv::WideToUtf8(c.text) + "'";
}

std::string Units(const lv::Rect& r) {
  std::ostringstream s;
  s << "(" << r.left << "," << r.top << " " << r.Width() << "x" << r.Height() << ")";
  return s.str();
}

bool Matches(const ControlRef& ref, const lv::ControlTemplate& c) {
  if (ref.text != nullptr) return c.id == -1 && c.text == ref.text;
  return ref.id != -1 && c.id == ref.id;
}

std::string RefName(const ControlRef& ref) {
  return ref.text != nullptr ? "'" + lv::WideToUtf8(ref.text) + "'" : std::to_string(ref.id);
}

// One value in dialog units to pixels, rounded to nearest.
int ToPixels(int v, int base, int per) {
  const long long n = static_cast<long long>(v) * base;
  return static_cast<int>(n >= 0 ? (n + per / 2) / per : -((-n + per / 2) / per));
}

// The widget whose direct children are the dialog's controls: the one of
// the dialog's client size with a child at the rectangle of every
// addressed control (null when none is).
QWidget* ClientWidget(const lv::Dialog& dialog) {
  const lv::Size client = dialog.ClientSize();
  std::vector<lv::Rect> rects;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id != -1 && dialog.HasControl(c.id)) rects.push_back(dialog.GetItemRect(c.id));
  }
  if (rects.empty()) return nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->width() != client.cx || w->height() != client.cy) continue;
    const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const bool all = std::all_of(rects.begin(), rects.end(), [&](const lv::Rect& r) {
      return std::any_of(children.begin(), children.end(), [&](QWidget* c) {
        return c->geometry() == QRect(r.left, r.top, r.Width(), r.Height());
      });
    });
    if (all) return w;
  }
  return nullptr;
}

// Whether a widget shows an unaddressed control of the template: a label
// its text, a group box its title, a frame a plain frame.
bool Shows(QWidget* w, const lv::ControlTemplate& c) {
  const QString text = QString::fromStdWString(c.text);
  switch (c.kind) {
    case lv::ControlKind::kStaticText: {
      auto* label = qobject_cast<QLabel*>(w);
      return label != nullptr && label->text() == text;
    }
    case lv::ControlKind::kGroupBox: {
      auto* box = qobject_cast<QGroupBox*>(w);
      return box != nullptr && box->title() == text;
    }
    default:
      return true;
  }
}

// A field of the dialog: its control, the widget Tab gives the keyboard
// to (an editable combo box for its edit part) and the edit that shows
// the text.
struct Field {
  const lv::ControlTemplate* control;
  QWidget* widget;
  QLineEdit* edit;
  bool path;
};

// The dialog's fields, in template order: its edits and editable combo
// boxes, found among the dialog's widgets at their rectangles.
std::vector<Field> FieldsOf(const lv::Dialog& dialog, const QList<QWidget*>& children) {
  std::vector<Field> fields;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id == -1 || !dialog.HasControl(c.id) ||
        (c.kind != lv::ControlKind::kEdit && c.kind != lv::ControlKind::kComboBox)) {
      continue;
    }
    const lv::Rect r = dialog.GetItemRect(c.id);
    for (QWidget* w : children) {
      if (w->geometry() != QRect(r.left, r.top, r.Width(), r.Height())) continue;
      QLineEdit* edit = qobject_cast<QLineEdit*>(w);
      if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr) edit = combo->lineEdit();
      if (edit == nullptr) continue;
      fields.push_back({&c, w, edit, (c.style & lv::kStylePath) != 0});
      break;
    }
  }
  return fields;
}

// How many pixels of a field's first (a path's last) character may lie
// outside its text area: the check finds a character's edge to a pixel.
constexpr int kHiddenPixels = 1;

std::string Quoted(const QString& text) { return "'" + text.toStdString() + "'"; }

// What is wrong with the part of its text a field shows: a number (or any
// text) from its first character, a path its end (the file's name) with
// the whole path as its tooltip when tip is set.
std::string PartFault(const Field& f, bool tip) {
  QLineEdit* edit = f.edit;
  const QString text = edit->text();
  if (text.isEmpty()) return {};
  const InView view = CharactersInView(edit);
  const std::string name = "field " + std::to_string(f.control->id) + " " + Quoted(text);
  if (!f.path && view.first != 0) {
    return name + " shows its text from character " + std::to_string(view.first) + " on";
  }
  if (!f.path && view.firstHidden > kHiddenPixels) {
    return name + " hides " + std::to_string(view.firstHidden) + " pixels of its first character";
  }
  if (f.path && view.last != text.size()) {
    return name + " shows its path up to character " + std::to_string(view.last) + " of " +
           std::to_string(text.size()) + ", not its file's name";
  }
  if (f.path && view.lastHidden > kHiddenPixels) {
    return name + " hides " + std::to_string(view.lastHidden) + " pixels of its last character";
  }
  if (f.path && tip && edit->toolTip() != text) {
    return name + " has the tooltip " + Quoted(edit->toolTip()) + ", not its whole path";
  }
  return {};
}

// The name a screen reader says for the field.
QString ReaderName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a != nullptr ? a->text(QAccessible::Name) : QString();
}

// Tab into each field the keyboard reaches, with its own text and with the
// longest text of its kind, and out again: each shows its part. The long
// texts go in and out without telling the dialog (its handlers do not
// run), and every field gets its text, cursor and tooltip back; the window
// that was active, and the widget that had the keyboard, get it back too.
std::vector<std::string> TabFaults(const std::vector<Field>& fields) {
  std::vector<std::string> faults;
  if (fields.empty()) return faults;
  QWidget* top = fields.front().widget->window();
  if (!top->isVisible()) return faults;  // a page not shown, a dialog not open: nothing for Tab
  QWidget* wasActive = QApplication::activeWindow();
  QPointer<QWidget> topFocus = top->focusWidget();
  if (wasActive != top) QApplication::setActiveWindow(top);
  for (const Field& f : fields) {
    if (!f.widget->isVisible() || !f.widget->isEnabled() || (f.widget->focusPolicy() & Qt::TabFocus) == 0) continue;
    const QString own = f.edit->text();
    const int cursor = f.edit->cursorPosition();
    const QString name = ReaderName(f.edit);
    const QString longest = QString::fromWCharArray(f.path ? kLongPathText : kLongNumberText);
    for (const QString& text : {own, longest}) {
      if (text != own) {
        const QSignalBlocker quiet(f.edit);
        f.edit->setText(text);
      }
      if (!TabInto(f.widget)) {
        faults.push_back("field " + std::to_string(f.control->id) + " does not take the keyboard from Tab");
        break;
      }
      f.edit->grab();  // in view with the keyboard: Qt selects the text and scrolls to its end
      PressTab();
      if (f.widget->hasFocus()) {
        faults.push_back("field " + std::to_string(f.control->id) + " keeps the keyboard after Tab");
        break;
      }
      if (std::string fault = PartFault(f, text == own); !fault.empty()) faults.push_back(fault + " after Tab");
      if (ReaderName(f.edit) != name || (!text.isEmpty() && name == text)) {
        faults.push_back("field " + std::to_string(f.control->id) + " is named " + Quoted(ReaderName(f.edit)) +
                         " for screen readers with the text " + Quoted(text) + ", not by its label");
      }
    }
    const QSignalBlocker quiet(f.edit);
    f.edit->setText(own);
    f.edit->setCursorPosition(cursor);
  }
  if (topFocus) {
    topFocus->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* now = top->focusWidget()) {
    now->clearFocus();
  }
  if (wasActive != top) QApplication::setActiveWindow(wasActive);
  return faults;
}

// The fields' parts as the dialog shows them, then as Tab leaves them.
std::vector<std::string> FieldPartFaults(const lv::Dialog& dialog, const QList<QWidget*>& children) {
  std::vector<std::string> faults;
  const std::vector<Field> fields = FieldsOf(dialog, children);
  for (const Field& f : fields) {
    if (f.widget->isHidden() || f.widget->hasFocus()) continue;  // being typed in: the user's part shows
    if (std::string fault = PartFault(f, true); !fault.empty()) faults.push_back(fault);
  }
  const std::vector<std::string> tab = TabFaults(fields);
  faults.insert(faults.end(), tab.begin(), tab.end());
  return faults;
}

}  // namespace

std::vector<std::string> TemplateFaults(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed) {
  std::vector<std::string> faults;
  if (t.width <= 0 || t.height <= 0) faults.push_back("the dialog has no size");
  if (t.controls.empty()) faults.push_back("the dialog has no controls");
  const lv::Rect client{0, 0, t.width, t.height};
  std::map<int, int> ids;
  for (const lv::ControlTemplate& c : t.controls) {
    if (c.w <= 0 || c.h <= 0) faults.push_back("control " + Name(c) + " has no size " + Units(Area(c)));
    if (!Inside(Area(c), client)) {
      faults.push_back("control " + Name(c) + " " + Units(Area(c)) + " is not inside the dialog " + Units(client));
    }
    if (c.id != -1 && ++ids[c.id] == 2) faults.push_back("id " + std::to_string(c.id) + " is used twice");
  }
  // Each listed pair must name controls of the template that do overlap.
  std::vector<int> used(allowed.size(), 0);
  auto listed = [&](const lv::ControlTemplate& a, const lv::ControlTemplate& b) {
    for (size_t k = 0; k < allowed.size(); ++k) {
      const AllowedOverlap& o = allowed[k];
      if ((Matches(o.first, a) && Matches(o.second, b)) || (Matches(o.first, b) && Matches(o.second, a))) {
        ++used[k];
        return true;
      }
    }
    return false;
  };
  for (size_t i = 0; i < t.controls.size(); ++i) {
    for (size_t j = i + 1; j < t.controls.size(); ++j) {
      const lv::ControlTemplate& a = t.controls[i];
      const lv::ControlTemplate& b = t.controls[j];
      const lv::Rect ra = Area(a);
      const lv::Rect rb = Area(b);
      if (!Overlap(ra, rb)) continue;
      // A group box stands behind the controls it frames.
      if (a.kind == lv::ControlKind::kGroupBox && b.kind != lv::ControlKind::kGroupBox && Inside(rb, ra)) continue;
      if (b.kind == lv::ControlKind::kGroupBox && a.kind != lv::ControlKind::kGroupBox && Inside(ra, rb)) continue;
      if (listed(a, b)) continue;
      faults.push_back("controls " + Name(a) + " " + Units(ra) + " and " + Name(b) + " " + Units(rb) + " overlap");
    }
  }
  for (size_t k = 0; k < allowed.size(); ++k) {
    if (used[k] == 0) {
      faults.push_back("the overlap of " + RefName(allowed[k].first) + " and " + RefName(allowed[k].second) +
                       " listed as allowed (" + allowed[k].reason + ") does not happen");
    }
  }
  return faults;
}

std::vector<std::string> BuiltGeometryFaults(const lv::Dialog& dialog) {
  std::vector<std::string> faults;
  if (!dialog.HasWindow()) return {"the dialog has no window"};
  const lv::DialogTemplate& t = dialog.Template();
  const lv::Size base = lv::DialogBaseUnits(t.font);
  if (!(dialog.BaseUnits() == base)) faults.push_back("the dialog's base units are not those of its font");
  auto px = [&](int x, int y, int w, int h) {
    const int left = ToPixels(x, base.cx, 4);
    const int top = ToPixels(y, base.cy, 8);
    return lv::Rect{left, top, left + ToPixels(w, base.cx, 4), top + ToPixels(h, base.cy, 8)};
  };
  const lv::Rect whole = px(0, 0, t.width, t.height);
  const lv::Size client = dialog.ClientSize();
  // A property page fills the sheet's page area, which takes the largest
  // page: it holds its template there; a dialog is its template's size.
  const bool page = dynamic_cast<const lv::PropertyPage*>(&dialog) != nullptr;
  const bool fits = page ? client.cx >= whole.Width() && client.cy >= whole.Height()
                         : client.cx == whole.Width() && client.cy == whole.Height();
  if (!fits) {
    faults.push_back("the client area is " + std::to_string(client.cx) + "x" + std::to_string(client.cy) +
                     " pixels, the template says " + std::to_string(whole.Width()) + "x" +
                     std::to_string(whole.Height()) + (page ? " or less" : ""));
  }
  int addressed = 0;
  for (const lv::ControlTemplate& c : t.controls) {
    if (c.id == -1) continue;
    ++addressed;
    if (!dialog.HasControl(c.id)) {
      faults.push_back("control " + Name(c) + " was not built");
      continue;
    }
    const lv::Rect want = px(c.x, c.y, c.w, c.h);
    const lv::Rect got = dialog.GetItemRect(c.id);
    bool ok = got.left == want.left && got.top == want.top && got.right == want.right;
    if (IsList(c)) {
      // Closed, as high as its field needs: no higher than the open list,
      // nor than the height the template checks give it.
      const int closed = ToPixels(kClosedListHeight, base.cy, 8);
      ok = ok && got.Height() > 0 && got.Height() <= want.Height() && got.Height() <= closed;
    } else {
      ok = ok && got.bottom == want.bottom;
    }
    if (!ok) {
      faults.push_back("control " + Name(c) + " stands at " + Units(got) + " pixels, its template rectangle " +
                       Units(lv::Rect{c.x, c.y, c.x + c.w, c.y + c.h}) + " converts to " + Units(want));
    }
  }
  if (addressed == 0) faults.push_back("no control of the dialog has an id to check");
  // The controls nobody addresses: found by their place among the widgets.
  QWidget* parent = ClientWidget(dialog);
  if (parent == nullptr) {
    faults.push_back("the dialog's widgets were not found");
    return faults;
  }
  const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // A label's text must fit it whole: every wrapped line, the last one's
  // descenders too. The label lays its lines out at a whole number of
  // pixels each; the last needs its ascent and descent.
  for (QWidget* w : children) {
    auto* label = qobject_cast<QLabel*>(w);
    if (label == nullptr || label->isHidden() || label->text().isEmpty() || !label->wordWrap()) continue;
    const QFontMetricsF fm(label->font());
    const int laidOut = label->heightForWidth(label->width()) - label->contentsMargins().top() -
                        label->contentsMargins().bottom() - 2 * label->margin();
    const int lines = std::max(1, static_cast<int>(std::lround(laidOut / fm.lineSpacing())));
    const int need = (lines - 1) * (laidOut / lines) + static_cast<int>(std::lround(fm.ascent() + fm.descent()));
    if (need > label->contentsRect().height() - 2 * label->margin()) {
      faults.push_back("label '" + label->text().toStdString() + "' needs " + std::to_string(need) +
                       " pixels of height for its " + std::to_string(lines) + " lines, it has " +
                       std::to_string(label->height()));
    }
  }
  // Each field shows its part while the keyboard is elsewhere, also after
  // Tab has taken the keyboard into it and out again.
  const std::vector<std::string> fields = FieldPartFaults(dialog, children);
  faults.insert(faults.end(), fields.begin(), fields.end());
  for (const lv::ControlTemplate& c : t.controls) {
    if (c.id != -1) continue;
    const lv::Rect want = px(c.x, c.y, c.w, c.h);
    const QRect r(want.left, want.top, want.Width(), want.Height());
    const bool found = std::any_of(children.begin(), children.end(),
                                   [&](QWidget* w) { return w->geometry() == r && Shows(w, c); });
    if (!found) {
      faults.push_back("control " + Name(c) + " is not shown at its template rectangle " +
                       Units(lv::Rect{c.x, c.y, c.x + c.w, c.y + c.h}) + ", " + Units(want) + " pixels");
    }
  }
  return faults;
}

InView CharactersInView(QLineEdit* edit) {
  edit->grab();
  const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
  const QRect area = edit->contentsRect().adjusted(frame + 2, 0, -(frame + 2), 0);
  const auto at = [&](int x) { return edit->cursorPositionAt(QPoint(x, area.center().y())); };
  InView view{at(area.left()), at(area.right()), 0, 0};
  const QString text = edit->text();
  if (text.isEmpty()) return view;
  // Where the nearest position changes is halfway across a character: the
  // first one's middle lies half its width right of where it starts.
  const QFontMetricsF metrics(edit->font());
  if (view.first == 0) {
    int x = area.left();
    while (x < area.right() && at(x) == 0) ++x;
    const double hidden = metrics.horizontalAdvance(text.left(1)) / 2 - (x - area.left());
    view.firstHidden = std::max(0, static_cast<int>(std::lround(hidden)));
  }
  if (view.last == text.size()) {
    int x = area.right();
    while (x > area.left() && at(x) == text.size()) --x;
    const double hidden = metrics.horizontalAdvance(text.right(1)) / 2 - (area.right() - x);
    view.lastHidden = std::max(0, static_cast<int>(std::lround(hidden)));
  }
  return view;
}

QLineEdit* FieldEditOf(const lv::Dialog& dialog, int id) {
  QWidget* parent = dialog.HasWindow() ? ClientWidget(dialog) : nullptr;
  if (parent == nullptr) return nullptr;
  for (const Field& f : FieldsOf(dialog, parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))) {
    if (f.control->id == id) return f.edit;
  }
  return nullptr;
}

std::string FieldPartFault(const lv::Dialog& dialog, int id) {
  QWidget* parent = dialog.HasWindow() ? ClientWidget(dialog) : nullptr;
  if (parent == nullptr) return "the dialog's widgets were not found";
  for (const Field& f : FieldsOf(dialog, parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))) {
    if (f.control->id == id) return PartFault(f, true);
  }
  return "the dialog has no field " + std::to_string(id);
}

bool TabInto(QWidget* field) {
  QWidget* top = field->window();
  if (QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
  // Tab comes from another widget: a field that has the keyboard already
  // (its window gives it to its first stop when it becomes active) lets it go.
  if (field->hasFocus()) field->clearFocus();
  field->setFocus(Qt::TabFocusReason);
  return field->hasFocus();
}

void TypeKeys(const QString& text) {
  for (const QChar c : text) {
    // A printable ASCII character's key code is its upper case.
    const int key = c.toUpper().unicode();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
  }
}

void PressKey(int key) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, Qt::NoModifier);
    if (QWidget* w = QApplication::focusWidget()) QApplication::sendEvent(w, &event);
  }
}

void PressTab() { PressKey(Qt::Key_Tab); }

void ExpectTemplateInvariants(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed) {
  EXPECT_EQ(TemplateFaults(t, allowed), std::vector<std::string>{}) << "template " << t.name;
}

void ExpectBuiltGeometryMatches(const lv::Dialog& dialog) {
  EXPECT_EQ(BuiltGeometryFaults(dialog), std::vector<std::string>{}) << "dialog " << dialog.Template().name;
}

}  // namespace lv_test
