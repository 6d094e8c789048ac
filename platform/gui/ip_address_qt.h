// Platform-internal: the Qt widget of the IPv4 address control
// (ip_address.h). Only platform/gui includes this header.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "platform/gui/loop_guard_qt.h"

class QLabel;
class QLineEdit;

namespace lv::gui_internal {

class IpAddressWidget : public GuardedEvents<QWidget> {
 public:
  // A field's value, or kBlank.
  static constexpr int kBlank = -1;
  using Values = std::array<int, 4>;

  explicit IpAddressWidget(QWidget* parent);
  ~IpAddressWidget() override;

  // Called once per change of the fields (typed, clamped or set).
  std::function<void()> changed;

  Values GetValues() const;
  // Sets every field (kBlank blanks one; others are clamped into the
  // field's range); reports one change when anything changed.
  void SetValues(const Values& values);
  // The dotted text ("" when blank, blank fields as 0), and dotted text in.
  QString Text() const;
  void SetText(const QString& text);
  bool SetRange(int field, int low, int high);

  // The field that has the input, and moving it (the text selected, or the
  // cursor at a position: -1 its end).
  int InputField() const { return current_; }
  void FocusField(int field, bool selectAll, int cursor = -1);
  // The program sends the keyboard back to the control (a refused address):
  // no edit is under way, and while the control holds the keyboard the
  // whole address is selected.
  void TakeBack();
  QLineEdit* Field(int i) const { return fields_[static_cast<size_t>(i)]; }
  // Names the control and its four fields for screen readers ("IP address",
  // then "IP address, octet 1" ... "octet 4").
  void SetFieldNames(const QString& name);

  // Typed since the fields were filled, and not yet handed over.
  bool UnderWay() const;

 protected:
  bool FilterEvent(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The edit's frame and background and the three dots, drawn rather than
  // made of widgets, so the fields are the control's only parts.
  void paintEvent(QPaintEvent* event) override;

 private:
  int IndexOf(QObject* o) const;
  bool OnKey(int field, QKeyEvent* key);
  void OnEdited(int field);
  // Clamps a finished field into its range and drops leading zeros.
  void Complete(int field);
  void LayOut();
  void FieldChanged();
  // Selects every part's text: the whole address, which a typed address or
  // Backspace replaces. EndWhole leaves only the part with the input
  // selected.
  void SelectWhole();
  void EndWhole();

  std::array<QLineEdit*, 4> fields_{};
  std::array<QRect, 3> dots_{};
  std::array<int, 4> low_{0, 0, 0, 0};
  std::array<int, 4> high_{255, 255, 255, 255};
  int current_ = 0;
  int quiet_ = 0;          // > 0 while several fields change as one
  bool quietChanged_ = false;
  bool justAdvanced_ = false;  // the input moved on by a third digit; a dot now is that move's
  bool whole_ = false;         // the whole address is selected
  bool moving_ = false;        // the control moves the input between its parts
  bool dying_ = false;
};

}  // namespace lv::gui_internal
