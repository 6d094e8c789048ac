// Platform-internal widgets of the layer's windows (Qt types). Only
// platform/gui includes this header.
#pragma once

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QWidget>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/drawing.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/window.h"
#include "platform/window_messages.h"

class QPainter;

namespace lv {

// The three-image hand-over: the owner's back image goes in as pending, the
// GUI takes pending as its front image. No image is used by two threads.
struct FrameSlot {
  std::mutex mutex;
  Bitmap pending;
  bool fresh = false;
  // Owner: hands back over, receives the old pending image to draw into next.
  void Present(Bitmap& back);
  // GUI: takes the newest frame into front when there is one.
  bool TakeInto(Bitmap& front);
};

}  // namespace lv

namespace lv::gui_internal {

// Where a widget sends what happens to it.
struct WindowLink {
  uint32_t id = 0;
  std::shared_ptr<WindowMessageQueue> owner;
  bool ownerIsGui = false;
  std::shared_ptr<FrameSlot> slot;
  void Post(const WindowMessage& msg) const;
  // A command taken at once (Start, Stop): it opens nothing, so keys typed
  // after it need not wait for its message. An owner on the GUI thread
  // handles it before this returns (on the GUI thread).
  void PostTakenAtOnce(const WindowMessage& msg) const;
};

// The client area: paints the newest frame, sends mouse and keys.
class FrameView : public GuardedEvents<QWidget> {
 public:
  FrameView(WindowLink link, QWidget* parent);
  Bitmap& Front() { return front_; }
  // Mouse capture: the view takes the mouse wherever the pointer is.
  void SetCaptured(bool captured);
  bool Captured() const { return captured_; }
  // Asks the owner for the pop-up menu a right click opens, at the centre
  // of the client area (the keyboard's way to it).
  void AskForMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SendMouse(WindowMessageKind kind, QMouseEvent* event);
  void SendKey(WindowMessageKind kind, QKeyEvent* event);
  WindowLink link_;
  Bitmap front_;
  bool captured_ = false;
};

// Whether the key press asks for a pop-up menu: the Menu key, or Shift+F10.
bool IsMenuKey(const QKeyEvent* event);

// Names a toolbar's extension button (the one offering the buttons a short
// toolbar cannot show) for screen readers and gives it a tooltip.
void NameToolbarExtension(QToolBar* bar);

// The layer's key codes and modifier flags (window_messages.h) from Qt's and
// back (0 / Qt::Key_unknown for keys the layer does not name).
int32_t LayerKeyOf(int qtKey);
int QtKeyOf(int32_t layerKey);
int32_t LayerModifiersOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers QtModifiersOf(int32_t modifiers);

// A status-bar pane. Its text stays whole (screen readers and the tests
// read it); a text longer than the pane is drawn shortened with an ellipsis,
// and then the pane's tooltip holds it whole.
class StatusPane : public GuardedEvents<QLabel> {
 public:
  using GuardedEvents::GuardedEvents;
  // The text as drawn in the pane's present width.
  QString ShownText() const;
  // The tooltip after a new text or width: the whole text when shortened.
  void UpdateToolTip();
  // The width the pane needs to show text whole (frame and indents too).
  int WidthFor(const QString& text) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect TextRect() const;
};

// Draws the keyboard's focus cue: a 2-pixel frame in the highlight colour
// just inside the rectangle.
void DrawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette);

// The main frame's plot area, where the plot windows live. While it holds
// the keyboard itself (no plot window is shown) it draws the focus cue
// round its inside, as a focused toolbar button does, so that a person sees
// where keys go; screen readers name it "Plot windows".
class PlotAreaWidget : public GuardedEvents<QMdiArea> {
 public:
  explicit PlotAreaWidget(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The main frame: menu bar, toolbar, status bar, plot area.
class FrameWidget : public GuardedEvents<QMainWindow> {
 public:
  explicit FrameWidget(WindowLink link);
  const WindowLink& Link() const { return link_; }
  QMdiArea* PlotArea() const { return plotArea_; }
  QToolBar* Toolbar() const { return toolbar_; }
  std::vector<QPointer<QLabel>>& Panes() { return panes_; }
  // The status panes' right edges as the owner gave them (-1: to the end).
  std::vector<int32_t>& PaneEdges() { return paneEdges_; }
  // Per pane, a text it always has room for ("" for none).
  std::vector<QString>& PaneMinimumTexts() { return paneMinimumTexts_; }
  // Gives the panes their widths for the bar's present width: the owner's
  // widths while they fit, else the fixed panes shrunk in proportion, so
  // that every pane stays in the bar in its order; a pane is never shrunk
  // below its minimum text, the others give up that room.
  void FitStatusPanes();
  // Puts the window's frame (title bar and borders included) at the
  // rectangle, in screen coordinates: the client gets what the frame's
  // borders leave. Until the window manager has said how wide its borders
  // are they count as none; when it says, the frame is placed again.
  void PlaceFrame(const QRect& frame);
  // The window's frame in screen coordinates.
  QRect FrameRect() const { return frameGeometry(); }
  // Keeps the keyboard where the user sees it: a focus widget that is shown
  // stays; one that is hidden or inside hiding (a window being hidden, whose
  // widgets still count as shown), or none, gives way to the shown plot
  // window used last, else to the plot area. Never to a toolbar button.
  void SettleFocus(const QWidget* hiding = nullptr);
  // The keyboard's way between the plot area and the toolbar: Tab and
  // Shift+Tab from the plot area (or from the last or first stop of the
  // active plot window) to the toolbar's first or last button, and from the
  // toolbar's ends back to the plot area. False when the toolbar shows no
  // button that takes the focus.
  bool FocusToolbar(bool first, Qt::FocusReason reason);
  // Tab and Shift+Tab from a plot window's last or first stop: the
  // toolbar's first or last button, or the plot area itself while the
  // toolbar is hidden (where the Menu key offers the bars again).
  void LeavePlotWindow(bool next, Qt::FocusReason reason);
  QSize lastApplied;  // the client size the owner set last

 protected:
  bool HandleEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool FilterEvent(QObject* watched, QEvent* event) override;
  // Keys reach the owner whichever part of the frame has the focus: those
  // its plot area, toolbar, menu or status bar leave pass up to here.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The Menu key (or Shift+F10) where the keyboard is in the frame outside
  // a plot: the menu of the frame's bars ("Toolbar"), so that the keyboard
  // shows again what it hid.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ReportSize();
  void SendKey(WindowMessageKind kind, QKeyEvent* event);
  void ShowBarsMenu();
  // The shown plot window used last (null when none is shown).
  QMdiSubWindow* ShownPlotWindow() const;
  // Puts the keyboard into the plot area: into the shown plot window used
  // last (at its first or last Tab stop, or where its focus was when
  // atStop is false), else on the plot area itself.
  void FocusPlotArea(bool atStop, bool first, Qt::FocusReason reason);
  // Puts the keyboard into the plot window: at its first or last Tab stop
  // when atStop is true, else where its focus was (its plot when that is
  // gone); with handOnMaximized (Ctrl+Tab), a shown maximized plot window
  // hands its state on to it.
  void FocusPlotWindow(QMdiSubWindow* window, bool atStop, bool first, Qt::FocusReason reason,
                       bool handOnMaximized = false);
  // The plot window the keyboard is in (null when it is in none).
  QMdiSubWindow* FocusedPlotWindow() const;
  // F6 and Shift+F6: from the toolbar to the plot area, from anywhere else
  // to the toolbar.
  void SwitchPane();
  // Ctrl+Tab and Ctrl+Shift+Tab: from a plot window to the next (previous)
  // shown one in the order they were made, round; from anywhere else in the
  // frame into the shown plot window used last.
  void CyclePlotWindows(bool forward);
  // Ctrl+F4: closes the active plot window (the one the keyboard is in,
  // else the shown one used last) as its close box does.
  void CloseActivePlotWindow();
  QMargins FrameMargins() const;
  // Places the owner's frame again when the borders changed since it was
  // placed (the window manager decorated the window after it was shown).
  void FollowFrameMargins();

  WindowLink link_;
  // Set while the focus is being settled: moving the keyboard activates
  // plot windows, which Qt may hide and show again meanwhile; those must
  // not start another settling.
  bool settling_ = false;
  QRect placedFrame_;        // the owner's frame, until the user moves or sizes
  QMargins placedMargins_;  // the borders counted when it was placed
  PlotAreaWidget* plotArea_;
  QSize reportedPlotArea_;  // the plot area's size in the last size message
  QToolBar* toolbar_;
  std::vector<QPointer<QLabel>> panes_;
  std::vector<int32_t> paneEdges_;
  std::vector<QString> paneMinimumTexts_;
};

// A child frame window in the plot area: its vertical toolbar at the left,
// its client area (the view) right of it.
class ChildWidget : public GuardedEvents<QMdiSubWindow> {
 public:
  ChildWidget(WindowLink link, QWidget* parent);
  const WindowLink& Link() const { return link_; }
  FrameView* View() const { return view_; }
  QToolBar* Toolbar() const { return toolbar_; }
  // The toolbar as the owner's model says: shown only with buttons.
  void SetToolbarShown(bool shown);
  // The widgets Tab stops at inside the window, in their order.
  QList<QWidget*> TabStops() const;
  // The owner places the window (wanted: what it asks for; ownerView: the
  // plot's size it counts with from now on), restoring a maximized one first
  // when restoreMaximized (else a maximized one stays so). The owner hears
  // only where the window ends, when that is not where it asked (kept inside
  // its bounds), and of the plot's size only when it differs from ownerView.
  // placement: the owner's count of this placement, carried by every report
  // made from now on.
  void Place(const QRect& wanted, const QSize& ownerView, bool restoreMaximized, uint32_t placement);
  // Reports the plot's size when it is not the one the owner counts with:
  // whatever order Qt lays the window out in (a window maximized or
  // restored is hidden meanwhile and its plot takes its size later), and
  // whatever the owner placed meanwhile, the owner ends up drawing at the
  // plot's size.
  void FollowView();
  QRect bounds;         // empty: no limit
  QRect lastApplied;    // the geometry the owner set last

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool FilterEvent(QObject* watched, QEvent* event) override;
  // The Menu key (or Shift+F10) anywhere in the window, on its toolbar as
  // on its plot: the plot's pop-up menu, never the frame's bars menu that
  // the key would reach if it travelled on.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool KeepInBounds();
  void OwnerPlaced(const QRect& geometry, const QSize& ownerView);
  // Tells the owner the plot's size and the window's, and asks it to draw.
  void ReportSize();

  WindowLink link_;
  FrameView* view_;
  QToolBar* toolbar_;
  bool toolbarShown_ = true;
  bool clamping_ = false;
  bool placing_ = false;  // inside Place: the steps on the way are not reported
  // Set while Qt's plot area maximizes or restores the window: it hides
  // the window for that moment and shows it again, which is no hide of the
  // window (the keyboard stays in it, nothing is settled).
  bool changingState_ = false;
  uint32_t placement_ = 0;  // the owner's last placement taken (Place)
  QSize ownerView_;  // the plot's size the owner counts with (told last, or its own when it placed the window)
};

// Measures a child window's caption and frame once (GUI thread, at start-up,
// before any worker makes windows); ChildFrameInsets reads them anywhere.
void MeasureFrameInsets();
Size ChildFrameInsets();
// The width of a child's vertical toolbar (measured with the insets; fixed
// for every child toolbar, so the owner knows its client size at once).
int32_t ChildToolbarWidth();

// The widgets inside scope that Tab stops at now (shown, enabled, taking
// the focus by Tab), in the order of the focus chain.
QList<QWidget*> TabStopsIn(const QWidget* scope);

// Makes the toolbar show the buttons: actions whose ids and order already
// match are updated in place; otherwise the old actions are removed and
// deleted and new ones made. Every button's widget is named by its tooltip,
// takes the focus by Tab (the buttons in their order, then tabNext if given)
// and its key works while the toolbar shows in the active window; where
// keyScope is given, while the focus is inside it (a child window's client)
// or, for a top-level keyScope, while that window is active, whether the
// toolbar shows or not.
void MirrorToolbar(QToolBar* bar, const std::vector<ToolbarButton>& buttons, const WindowLink& link,
                   QWidget* keyScope = nullptr, QWidget* tabNext = nullptr);
// Updates the toolbar action with the id in place.
void MirrorToolbarButton(QToolBar* bar, const ToolbarButton& button);

// The widget of a window id (GUI thread); null when gone.
QWidget* WidgetOf(uint32_t id);
// Every window id with a widget now.
std::vector<uint32_t> WindowIds();

}  // namespace lv::gui_internal
