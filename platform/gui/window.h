// Windows owned by threads.
//
// A window object belongs to the thread that creates it: its geometry, client
// size, visibility, title, menu, toolbar, cursor, bounding rectangle and
// off-screen frame are read there synchronously. Its Qt widget lives on the
// GUI thread and mirrors it asynchronously: every change is posted, no call
// here waits for the GUI thread, and a widget gone meanwhile drops the late
// update. What happens on the widget (commands from the menu, the toolbar or a
// pop-up menu, the close box, a user's resize, paint requests, mouse and
// keys) comes back as window messages in the owner's window-message queue
// (platform/window_messages.h) and reaches the handler given with
// SetMessageHandler on the owner's thread. A programmatic MoveSize does not
// come back as a size message.
//
// The frame is drawn by the owner into a bitmap (through ImageDc) and handed
// over with PresentFrame: the owner's back image, a pending image and the
// widget's front image are three separate images, so none is ever shared
// between threads.
//
// Creating a window needs no running event loop; its widget is made when the
// GUI thread next serves its events. No Qt type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/drawing.h"
#include "platform/status_sink.h"
#include "platform/window_messages.h"

namespace lv {

enum class CursorKind : int32_t { kArrow, kCross, kSizeAll, kSizeHorizontal, kSizeVertical };

// One entry of a menu: a command item, a separator or a pop-up of entries.
struct MenuItem {
  uint32_t id = 0;  // command id of an item (0 for separators and pop-ups)
  std::wstring text;
  bool separator = false;
  bool popup = false;
  bool checkable = false;  // shows a check mark when checked
  bool checked = false;
  bool enabled = true;
  std::vector<MenuItem> children;  // of a pop-up

  static MenuItem Command(uint32_t id, std::wstring text) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    return m;
  }
  static MenuItem Separator() {
    MenuItem m;
    m.separator = true;
    return m;
  }
  static MenuItem Popup(std::wstring text, std::vector<MenuItem> children) {
    MenuItem m;
    m.popup = true;
    m.text = std::move(text);
    m.children = std::move(children);
    return m;
  }
};

// A toolbar button (24 x 24 image) or a separator.
struct ToolbarButton {
  uint32_t id = 0;
  Bitmap image;        // 24 x 24
  std::wstring text;   // the button's name
  std::wstring tooltip;  // also its name for screen readers
  // The key that runs the command, written as menus show keys ("F5",
  // "Shift+F5", "Ctrl+L"); "" for none. The tooltip shows it after the
  // name. A frame's keys work wherever the focus is in the frame (outside
  // its child windows' own keys); a child's only while the focus is in
  // that child, so that children may share keys.
  std::wstring shortcut;
  bool separator = false;
  bool checkable = false;
  bool checked = false;  // shows pressed
  bool enabled = true;
  // A frame's command that only puts messages (the main window's Start and
  // Stop): taken the moment it is given, whatever the program is doing (a
  // wait on a worker holds the frame's other input back), never kept for
  // later: a click on the button, its key typed into the frame, Space on
  // the focused button; also its key typed into another window of the
  // program (a sheet, a dialog, one closing or gone) while no modal window
  // is over the frame.
  bool takenAtOnce = false;
  // Of such commands, one that only ends what runs (the main window's
  // Stop): its key typed behind a command still to be handled (a menu's
  // item whose dialog has yet to get the keyboard) is taken at once all the
  // same, never handed to that dialog; the other such keys (Start's) wait
  // for the command.
  bool overtakesCommands = false;

  static ToolbarButton Command(uint32_t id, Bitmap image, std::wstring tooltip) {
    ToolbarButton b;
    b.id = id;
    b.image = std::move(image);
    b.tooltip = std::move(tooltip);
    return b;
  }
  static ToolbarButton Separator() {
    ToolbarButton b;
    b.separator = true;
    return b;
  }
};

class FrameWindow;

// The state both kinds of window share.
class LayerWindow {
 public:
  virtual ~LayerWindow();
  LayerWindow(const LayerWindow&) = delete;
  LayerWindow& operator=(const LayerWindow&) = delete;

  uint32_t Id() const { return id_; }

  // The owner's handler of this window's messages (owner thread). Before it
  // sees a size or move message the window's geometry already follows it.
  void SetMessageHandler(WindowMessageHandler handler);

  void SetTitle(const std::wstring& title);
  const std::wstring& Title() const { return title_; }

  // Shows or hides without waiting.
  void Show(bool visible);
  bool IsVisible() const { return visible_; }
  // Shows the window, raises it above its siblings and gives it the focus.
  void BringToFront();

  // Moves and sizes the window (in its parent: the screen for a frame, the
  // plot area for a child); a child is kept inside its bounding rectangle.
  // A frame's geometry is its outer rectangle, title bar and borders
  // included. No size message comes back.
  void MoveSize(const Rect& geometry);
  const Rect& Geometry() const { return geometry_; }
  // How many moves and bounds the owner has set on a child: a size or move
  // message the owner posts to itself carries this as its placement, being
  // as new as the owner's last.
  uint32_t Placements() const { return placements_; }
  // The client area's size: the geometry less the caption and frame (for a
  // child measured once at start-up, then taken from each size report; a
  // frame's client is its plot area, known from its first size report) and
  // less a child's shown toolbar.
  Size ClientSize() const;

  void SetCursor(CursorKind cursor);
  CursorKind Cursor() const { return cursor_; }
  // The toolbar: a frame's lies along its top, a child's stands at the left
  // edge of its client area, outside the client (a child's client size is
  // what is right of its shown toolbar). Buttons are commands: a click comes
  // back as a command message; their pressed (checked) and enabled states
  // are the owner's and change only through the calls below, each of which
  // updates the one button in place (nothing is posted when unchanged). A
  // toolbar too long for its window keeps every button reachable through
  // its extension button. The buttons take the focus by Tab (in their
  // order, a child's before its client area; Tab goes on from a child's
  // last stop to the frame's toolbar and from the frame's last button back
  // into the child, and F6 moves between the frame's plot area and its
  // toolbar), are drawn with a frame while they have it, and Space runs the
  // focused one. SetToolbar replaces the buttons whole.
  void SetToolbar(std::vector<ToolbarButton> buttons);
  const std::vector<ToolbarButton>& Toolbar() const { return toolbar_; }
  // False when no button has the id.
  bool SetToolbarButtonChecked(uint32_t id, bool checked);
  bool SetToolbarButtonEnabled(uint32_t id, bool enabled);
  const ToolbarButton* FindToolbarButton(uint32_t id) const;
  // Shows or hides the toolbar (shown at creation).
  void ShowToolbar(bool shown);
  bool ToolbarShown() const { return toolbarShown_; }
  // The width the toolbar takes from a child's client area (0 for a frame,
  // a hidden toolbar or one without buttons).
  int32_t ToolbarWidth() const;

  // Mouse capture (owner thread): while captured, moves and button messages
  // of the mouse reach this window wherever the pointer is, in client
  // coordinates (negative or past the client size outside it), until the
  // owner releases. A button release does not end a capture.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const { return captured_; }

  // Asks for a paint message (coalesced).
  void Invalidate();
  // Hands the finished frame over to the widget; frame receives an image to
  // draw the next frame into (the size of the one given, contents unknown).
  void PresentFrame(Bitmap& frame);

  // Shows a pop-up menu at a point of the client area; the chosen command
  // comes back as a command message.
  void TrackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint);

 protected:
  LayerWindow(std::wstring title, const Rect& geometry);
  virtual Rect Clamp(const Rect& geometry) const { return geometry; }
  // Runs fn with the widget on the GUI thread, when it still exists.
  template <typename Fn>
  void Mirror(Fn fn);

  uint32_t id_;
  std::wstring title_;
  Rect geometry_;
  Size insets_{};  // outer size less client size
  // A child's moves and bounds set by its owner, counted: a size or move
  // report made before the window took the last of them is dropped.
  uint32_t placements_ = 0;
  bool visible_ = false;
  CursorKind cursor_ = CursorKind::kArrow;
  std::vector<ToolbarButton> toolbar_;
  bool toolbarShown_ = true;
  bool captured_ = false;
  std::shared_ptr<WindowMessageQueue> ownerQueue_;
  std::shared_ptr<struct FrameSlot> slot_;
  friend class FrameWindow;
  friend class ChildWindow;
};

// A top-level frame window with a menu bar, a toolbar, a status bar and a
// plot area for child windows.
class FrameWindow : public LayerWindow, public StatusSink {
 public:
  FrameWindow(std::wstring title, const Rect& geometry);
  ~FrameWindow() override;

  // The menu bar: its pop-ups, replaced whole (the old menus are deleted).
  void SetMenu(std::vector<MenuItem> popups);
  const std::vector<MenuItem>& Menu() const { return menu_; }
  // Changes at run time (false when no item has the id / no pop-up the
  // index). Each updates the one item's action in place, so an open menu
  // stays open; nothing is posted when the state is unchanged.
  bool SetMenuItemText(uint32_t id, const std::wstring& text);
  bool SetMenuItemChecked(uint32_t id, bool checked);
  bool SetMenuItemEnabled(uint32_t id, bool enabled);
  bool AppendMenuItem(size_t popupIndex, MenuItem item);
  const MenuItem* FindMenuItem(uint32_t id) const;

  // The toolbar button shows pressed (SetToolbarButtonChecked).
  void SetToolbarButtonPressed(uint32_t id, bool pressed) { SetToolbarButtonChecked(id, pressed); }

  // Status-bar panes ending at the given right edges (pixels; -1: to the end).
  // A window too narrow for them shrinks the fixed panes in proportion.
  void SetStatusPanes(const std::vector<int32_t>& rightEdges);
  // The pane always has room for this text (in the bar's font), however
  // narrow the window: the other panes give up the room. "" removes it.
  void SetStatusPaneMinimumText(int pane, const std::wstring& text);
  // Any thread, never waits: the text is copied and posted.
  void SetPaneText(int pane, const wchar_t* text) override;

 private:
  void MirrorMenu();
  void MirrorMenuItem(const MenuItem& item);
  std::vector<MenuItem> menu_;
};

// A child frame window inside a frame's plot area: caption, close box,
// maximise box and sizing frame; hidden at creation. Its owner may be any
// thread (plot threads own theirs); the close box only sends the close
// message (the owner decides, e.g. to hide it).
class ChildWindow : public LayerWindow {
 public:
  ChildWindow(const FrameWindow& parent, std::wstring title, const Rect& geometry);
  ~ChildWindow() override;

  // Keeps the window inside the rectangle (plot-area coordinates) when moved
  // or sized, by the owner or the user. Empty: no limit.
  void SetBoundingRect(const Rect& bounds);
  const Rect& BoundingRect() const { return bounds_; }

 protected:
  Rect Clamp(const Rect& geometry) const override;

 private:
  Rect bounds_{};
  uint32_t parentId_;
};

// Keeps the rectangle inside the bounds: sized down to fit, then moved in.
// An empty bounds rectangle leaves it as it is.
Rect KeepInside(const Rect& r, const Rect& bounds);

}  // namespace lv
