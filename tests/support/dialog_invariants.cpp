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
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/popup_menu.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/test_hooks.h"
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

// The widget whose direct children are the dialog's controls: the
// dialog's own (its window, a page's widget: pages built from one template
// look alike, so the rectangles alone could find another's), of the
// dialog's client size with a child at the rectangle of every addressed
// control (null when it is not).
QWidget* ClientWidget(const lv::Dialog& dialog) {
  auto* w = static_cast<QWidget*>(lv::DialogClientWidget(dialog));
  if (w == nullptr) return nullptr;
  const lv::Size client = dialog.ClientSize();
  std::vector<lv::Rect> rects;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id != -1 && dialog.HasControl(c.id)) rects.push_back(dialog.GetItemRect(c.id));
  }
  if (rects.empty() || w->width() != client.cx || w->height() != client.cy) return nullptr;
  const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const bool all = std::all_of(rects.begin(), rects.end(), [&](const lv::Rect& r) {
    return std::any_of(children.begin(), children.end(),
                       [&](QWidget* c) { return c->geometry() == QRect(r.left, r.top, r.Width(), r.Height()); });
  });
  return all ? w : nullptr;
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

bool IsFieldKind(lv::ControlKind kind) { return kind == lv::ControlKind::kEdit || kind == lv::ControlKind::kComboBox; }

// The dialog's fields, in template order: its edits and editable combo
// boxes, found among the dialog's widgets at their rectangles. A field the
// template has and the widgets do not show there is named in missing.
std::vector<Field> FieldsOf(const lv::Dialog& dialog, const QList<QWidget*>& children,
                            std::vector<std::string>* missing = nullptr) {
  std::vector<Field> fields;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id == -1 || !dialog.HasControl(c.id) || !IsFieldKind(c.kind)) continue;
    const lv::Rect r = dialog.GetItemRect(c.id);
    bool found = false;
    for (QWidget* w : children) {
      if (w->geometry() != QRect(r.left, r.top, r.Width(), r.Height())) continue;
      QLineEdit* edit = qobject_cast<QLineEdit*>(w);
      if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr) edit = combo->lineEdit();
      if (edit == nullptr) continue;
      fields.push_back({&c, w, edit, (c.style & lv::kStylePath) != 0});
      found = true;
      break;
    }
    if (!found && missing != nullptr) {
      missing->push_back("field " + std::to_string(c.id) + " was not found among the dialog's widgets at " +
                         Units(r) + " pixels");
    }
  }
  return fields;
}

// The push button among the widgets at the rectangle, or null.
QPushButton* ButtonAt(const QList<QWidget*>& children, const lv::Rect& r) {
  for (QWidget* w : children) {
    if (auto* b = qobject_cast<QPushButton*>(w); b != nullptr && b->geometry() == QRect(r.left, r.top, r.Width(), r.Height())) {
      return b;
    }
  }
  return nullptr;
}

// The widget among the widgets at the rectangle (not a label), or null.
QWidget* ControlAt(const QList<QWidget*>& children, const lv::Rect& r) {
  for (QWidget* w : children) {
    if (w->geometry() == QRect(r.left, r.top, r.Width(), r.Height()) && qobject_cast<QLabel*>(w) == nullptr) return w;
  }
  return nullptr;
}

// Whether Tab stops at the widget now: shown, enabled, taking the keyboard from Tab.
bool TabStops(const QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0; }

std::string ButtonText(const QAbstractButton* b) { return "'" + QString(b->text()).remove(QLatin1Char('&')).toStdString() + "'"; }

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

// Makes the window the active one for a walk through its controls; gives
// the activation, and the keyboard within the window, back as they were
// when the walk ends.
class ActiveForAWalk {
 public:
  explicit ActiveForAWalk(QWidget* top)
      : top_(top), wasActive_(QApplication::activeWindow()), focus_(top->focusWidget()) {
    if (wasActive_ != top_) QApplication::setActiveWindow(top_);
  }
  ActiveForAWalk(const ActiveForAWalk&) = delete;
  ActiveForAWalk& operator=(const ActiveForAWalk&) = delete;
  ~ActiveForAWalk() {
    if (focus_) {
      focus_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* now = top_->focusWidget()) {
      now->clearFocus();
    }
    if (wasActive_ != top_) QApplication::setActiveWindow(wasActive_);
  }

 private:
  QWidget* top_;
  QWidget* wasActive_;
  QPointer<QWidget> focus_;
};

// Tab into each field the keyboard reaches, with its own text and with the
// longest text of its kind, and out again: each shows its part. The long
// texts go in and out without telling the dialog (its handlers do not
// run), and every field gets its text, cursor and tooltip back; the window
// that was active, and the widget that had the keyboard, get it back too.
std::vector<std::string> TabFaults(const std::vector<Field>& fields, int* walked) {
  std::vector<std::string> faults;
  if (fields.empty()) return faults;
  QWidget* top = fields.front().widget->window();
  if (!top->isVisible()) return faults;  // a page not shown, a dialog not open: said by the caller
  const ActiveForAWalk walk(top);
  for (const Field& f : fields) {
    if (!TabStops(f.widget)) continue;
    ++*walked;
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
  return faults;
}

// The fields' parts as the dialog shows them, then as Tab leaves them.
std::vector<std::string> FieldPartFaults(const lv::Dialog& dialog, const QList<QWidget*>& children,
                                         CheckedControls& checked) {
  std::vector<std::string> faults;
  const std::vector<Field> fields = FieldsOf(dialog, children, &faults);
  checked.fieldsFound = static_cast<int>(fields.size());
  for (const Field& f : fields) {
    if (f.widget->isHidden() || f.widget->hasFocus()) continue;  // being typed in: the user's part shows
    if (std::string fault = PartFault(f, true); !fault.empty()) faults.push_back(fault);
  }
  const std::vector<std::string> tab = TabFaults(fields, &checked.fieldsWalked);
  faults.insert(faults.end(), tab.begin(), tab.end());
  return faults;
}

// Return on every control of the dialog that Tab stops at (ReturnKeyFaults):
// its push buttons (a placeholder a push button took over among them) and,
// on a property page, its sheet's buttons too; its fields and its other
// controls, on which Return presses the default button: the template's,
// or a page's sheet's OK.
std::vector<std::string> DialogReturnFaults(const lv::Dialog& dialog, QWidget* client,
                                            const QList<QWidget*>& children, CheckedControls& checked) {
  std::vector<std::string> faults;
  std::vector<ReturnCase> cases;
  QPushButton* defaultButton = nullptr;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id == -1 || !dialog.HasControl(c.id)) continue;
    const lv::Rect r = dialog.GetItemRect(c.id);
    const bool templateButton = c.kind == lv::ControlKind::kPushButton || c.kind == lv::ControlKind::kDefPushButton;
    QPushButton* button = ButtonAt(children, r);
    if (templateButton || button != nullptr) ++checked.buttons;
    if (button != nullptr) {
      ++checked.buttonsFound;
      if (c.kind == lv::ControlKind::kDefPushButton) defaultButton = button;
      if (TabStops(button)) {
        ++checked.buttonsPressed;
        cases.push_back({button, "button " + std::to_string(c.id) + " " + ButtonText(button)});
      }
      continue;
    }
    if (templateButton) {
      faults.push_back("button " + std::to_string(c.id) + " '" + lv::WideToUtf8(c.text) +
                       "' was not found among the dialog's widgets at " + Units(r) + " pixels");
      continue;
    }
    switch (c.kind) {
      case lv::ControlKind::kEdit:
      case lv::ControlKind::kComboBox:
      case lv::ControlKind::kCheckBox:
      case lv::ControlKind::kRadioButton:
      case lv::ControlKind::kDropDownList:
      case lv::ControlKind::kListBox:
      case lv::ControlKind::kIpAddress:
        break;
      default:
        continue;
    }
    QWidget* w = ControlAt(children, r);
    if (w == nullptr) {
      if (!IsFieldKind(c.kind)) {  // a field's absence the field walk names
        faults.push_back("control " + std::to_string(c.id) + " was not found among the dialog's widgets at " +
                         Units(r) + " pixels");
      }
      continue;
    }
    if (!TabStops(w)) continue;
    if (!IsFieldKind(c.kind)) ++checked.othersPressed;
    cases.push_back({w, "control " + std::to_string(c.id)});
  }
  QWidget* top = client->window();
  if (dynamic_cast<const lv::PropertyPage*>(&dialog) != nullptr) {
    // The sheet's own buttons, outside every page; OK its default.
    for (QPushButton* b : top->findChildren<QPushButton*>()) {
      if (b->parentWidget() != top) continue;
      if (b->text() == QStringLiteral("OK")) defaultButton = b;
      if (!TabStops(b)) continue;
      ++checked.othersPressed;
      cases.push_back({b, "the sheet's button " + ButtonText(b)});
    }
    if (defaultButton == nullptr) faults.push_back("the page's sheet has no OK button");
  }
  const std::vector<std::string> keys = ReturnKeyFaults(top, cases, defaultButton);
  faults.insert(faults.end(), keys.begin(), keys.end());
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

std::vector<std::string> BuiltGeometryFaults(const lv::Dialog& dialog, CheckedControls* checkedOut) {
  std::vector<std::string> faults;
  CheckedControls checked;
  for (const lv::ControlTemplate& c : dialog.Template().controls) {
    if (c.id != -1 && IsFieldKind(c.kind)) ++checked.fields;
  }
  struct Report {
    CheckedControls& checked;
    CheckedControls* out;
    ~Report() {
      if (out != nullptr) *out = checked;
    }
  } report{checked, checkedOut};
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
  const std::vector<std::string> fields = FieldPartFaults(dialog, children, checked);
  faults.insert(faults.end(), fields.begin(), fields.end());
  // Return on each control Tab stops at: a push button presses itself, any
  // other control the default button. A page not shown, a dialog not open:
  // the keyboard reaches nothing, and a check that said nothing of it
  // would pass having checked no field and no button.
  if (!parent->isVisible()) {
    faults.push_back("the dialog is not shown: the keyboard reached none of its controls");
  } else {
    const std::vector<std::string> keys = DialogReturnFaults(dialog, parent, children, checked);
    faults.insert(faults.end(), keys.begin(), keys.end());
  }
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

std::vector<std::string> ReturnKeyFaults(QWidget* top, const std::vector<ReturnCase>& cases,
                                         QPushButton* defaultButton) {
  std::vector<std::string> faults;
  if (cases.empty()) return faults;
  if (!top->isVisible()) return {"the window is not shown: Return was pressed nowhere"};
  // A pop-up menu a button opens is dismissed by this walk's answer; one
  // queued by the test would be taken instead.
  if (const int queued = lv::ClearPopupMenuAnswers(); queued > 0) {
    faults.push_back(std::to_string(queued) + " pop-up menu answers were queued before the walk (dropped)");
  }
  const ActiveForAWalk walk(top);
  // Every push button of the window: a press is seen where its click
  // begins, and its signals are held from then on, so that neither its
  // click nor its action follows.
  std::vector<QPointer<QPushButton>> pressed;
  std::vector<QMetaObject::Connection> watches;
  QList<QPushButton*> buttons;
  for (QPushButton* b : top->findChildren<QPushButton*>()) {
    if (b->window() != top) continue;
    buttons.append(b);
    watches.push_back(QObject::connect(b, &QAbstractButton::pressed, b, [b, &pressed] {
      pressed.emplace_back(b);
      b->blockSignals(true);
    }));
  }
  auto names = [](const std::vector<QPointer<QPushButton>>& list) {
    std::string text;
    for (const QPointer<QPushButton>& b : list) text += (text.empty() ? "" : ", ") + (b ? ButtonText(b) : "(gone)");
    return text.empty() ? std::string("nothing") : text;
  };
  const auto defaultName = defaultButton != nullptr ? ButtonText(defaultButton) : std::string("none");
  for (const ReturnCase& c : cases) {
    // Before the walk's Tab, as before every key the walk presses.
    lv::test_hooks::ServeUntilBusySignEnds();
    auto* asButton = qobject_cast<QPushButton*>(c.control);
    if (!TabInto(c.control)) {
      faults.push_back(c.name + " does not take the keyboard from Tab");
      continue;
    }
    top->setAttribute(Qt::WA_KeyboardFocusChange);  // as Tab sets it: focus is drawn
    // The button drawn as the default is the one Return presses.
    QPushButton* want = asButton != nullptr ? asButton : defaultButton;
    for (QPushButton* b : buttons) {
      if (!b->isVisible() || b->isDefault() == (b == want)) continue;
      faults.push_back("while " + c.name + " has the keyboard, " + ButtonText(b) +
                       (b->isDefault() ? " is drawn as the default button" : " is not drawn as the default button"));
    }
    int menus = 0;
    if (asButton != nullptr) {
      lv::AnswerNextPopupMenu([&menus](const lv::ShownPopupMenu&) {
        ++menus;
        return 0u;
      });
    }
    pressed.clear();
    {
      // A field's or list's own answer to Return (an editable combo box
      // picks the entry its text names) stays within the walk too.
      std::optional<QSignalBlocker> quiet;
      std::optional<QSignalBlocker> quietEdit;
      if (asButton == nullptr) {
        quiet.emplace(c.control);
        if (auto* combo = qobject_cast<QComboBox*>(c.control); combo != nullptr && combo->lineEdit() != nullptr) {
          quietEdit.emplace(combo->lineEdit());
        }
      }
      PressKey(Qt::Key_Return);
    }
    for (const QPointer<QPushButton>& b : pressed) {
      if (b) b->blockSignals(false);
    }
    if (asButton != nullptr && menus == 0) lv::ClearPopupMenuAnswers();
    std::vector<QPointer<QPushButton>> expected;
    if (asButton != nullptr) {
      expected.emplace_back(asButton);
    } else if (defaultButton != nullptr && defaultButton->isVisible() && defaultButton->isEnabled()) {
      expected.emplace_back(defaultButton);
    }
    if (pressed != expected) {
      faults.push_back("Return on " + c.name + " pressed " + names(pressed) + ", not " +
                       (asButton != nullptr ? "itself" : "the default button " + defaultName));
    }
    if (asButton == nullptr && menus > 0) faults.push_back("Return on " + c.name + " opened a pop-up menu");
  }
  for (const QMetaObject::Connection& w : watches) QObject::disconnect(w);
  return faults;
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
  lv::test_hooks::ServeUntilBusySignEnds();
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
  // A request to a worker that outlasted the busy sign's delay (a page
  // reading or checking its settings on a loaded machine, also one an
  // earlier key made) leaves the window's buttons held until the GUI thread
  // serves, as it does once the handler returns and before a person's key
  // arrives.
  lv::test_hooks::ServeUntilBusySignEnds();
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
  CheckedControls c;
  EXPECT_EQ(BuiltGeometryFaults(dialog, &c), std::vector<std::string>{})
      << "dialog " << dialog.Template().name << ": of " << c.fields << " fields " << c.fieldsFound << " found, "
      << c.fieldsWalked << " walked by Tab; of " << c.buttons << " push buttons " << c.buttonsFound << " found, "
      << c.buttonsPressed << " pressed by Return; Return on " << c.othersPressed << " other controls";
}

}  // namespace lv_test
