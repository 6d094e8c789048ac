// CWImagePlotWndw: what the persistence-spectrum and spectrogram windows
// share. Each is a child window of the main window's plot area, owned by its
// plot thread, showing a picture drawn into an off-screen surface. The base
// holds:
// - the layer window with its vertical toolbar: the buttons are the layer's
//   (commands come back as command messages, the pressed states are set
//   from IsToolPressed whenever the window changes a mode), and the client
//   area is what lies right of the toolbar;
// - the value window of the location tool;
// - composing the frame (surface, the derived window's overlay, value
//   window) and handing it to the widget;
// - copying (SVG and bitmap), saving and printing the picture, through the
//   derived window's DrawPicture, PictureSize and colour schemes;
// - the state both pictures have, which the derived window sets: the
//   image's rectangle and the frequency axis's box under it, the RBW of the
//   last computation, the grid switch and the colour scheme (which scheme,
//   its text, grid and background colour indices).
// Everything runs on the owning thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/window.h"
#include "platform/window_messages.h"
#include "plots/windows/image_file_name.h"

class CWPlot2DValueWndw;

namespace lv {
class DeviceContext;
}

// The frequency axis under the image of the persistence and spectrogram
// windows, in a window whose margins are narrowed (narrow) or not.
// Draws the axis title centred on the bottom line of box; a narrowed window
// shortens it with an ellipsis to the box's width.
void DrawFrequencyAxisTitle(lv::DeviceContext& dc, std::wstring title, bool narrow, const lv::Rect& box);
// Draws one label centred at x on line y. A narrowed window moves an end
// label inside box and leaves out a label that would run into the one before
// it; labelsRight holds the right end of the last label drawn (start it at
// box.left).
void DrawFrequencyAxisLabel(lv::DeviceContext& dc, int32_t x, int32_t y, const std::wstring& label, bool narrow,
                            const lv::Rect& box, int32_t& labelsRight);

class CWImagePlotWndw {
 public:
  // One toolbar button (id 0: a separator) and its name, which is also its
  // tooltip and its name for screen readers. A mouse-mode button shows
  // pressed while its mode is on (a toggle to screen readers); a command
  // button (a dialog, an action) is a plain push button.
  enum class ToolKind { kMode, kCommand };
  struct ToolEntry {
    uint32_t id;
    const wchar_t* name;
    ToolKind kind = ToolKind::kMode;
  };

  virtual ~CWImagePlotWndw();
  CWImagePlotWndw(const CWImagePlotWndw&) = delete;
  CWImagePlotWndw& operator=(const CWImagePlotWndw&) = delete;

  lv::ChildWindow* Window() { return window_.get(); }
  const lv::ChildWindow* Window() const { return window_.get(); }
  CWPlot2DValueWndw& ValueWindow() { return *valueWindow_; }
  bool ToolbarShown() const { return toolbarShown_; }
  // The toolbar's buttons as the window has them (names, pressed states).
  std::vector<lv::ToolbarButton> ToolbarButtons() const;
  // The composed client area as the last paint handed it over.
  const lv::Bitmap& LastFrame() const { return lastFrame_; }
  bool GridOn() const { return gridOn_; }
  // The screen colours (true) or the paper ones.
  bool ScreenScheme() const { return screenScheme_; }
  int32_t TextColor() const { return textColor_; }
  int32_t BackgroundColor() const { return backgroundColor_; }

  // The picture (no toolbar, no value window) as saved and printed.
  lv::Bitmap RenderPicture();
  // Draws the picture into dc, in surface coordinates.
  virtual void DrawPicture(lv::DeviceContext& dc) = 0;
  // The size of the saved or printed picture.
  virtual lv::Size PictureSize() const = 0;
  // Where the image and the frequency axis under it lie on the surface.
  const lv::Rect& ImageRect() const { return imageRect_; }
  const lv::Rect& FreqAxisBox() const { return freqAxisBox_; }
  // The RBW of the last computation (the settings hold the one asked for).
  double EffectiveRBW() const { return effectiveRBW_; }

 protected:
  CWImagePlotWndw();

  // Creates the hidden child window with the toolbar (shown or not) and the
  // value window; its messages go to HandleMessage on the calling thread.
  void CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title, const lv::Rect& geometry,
                        const std::vector<ToolEntry>& tools);
  virtual void HandleMessage(const lv::WindowMessage& m) = 0;
  // Whether the toolbar button shows pressed (the current mouse mode).
  virtual bool IsToolPressed(uint32_t id) const = 0;
  // The background colour of the picture (the current scheme).
  virtual lv::Color BackgroundRgb() const = 0;
  // Switches the colours to the screen (true) or paper scheme.
  virtual void SetScheme(bool screen) = 0;

  // Shows or hides the toolbar; false when it was already so.
  bool SetToolbarShown(bool shown);
  // The pressed state of every button from IsToolPressed (only changes are
  // posted).
  void UpdateToolbar();
  // The frame: the surface at the client origin, then overlay (drag
  // rectangles and the like), then the value window when shown; handed over.
  void PresentFrame(const lv::Bitmap& surface, const std::function<void(lv::DeviceContext&)>& overlay);

  // The picture at size on the clipboard, as SVG and as a bitmap.
  void CopyPicture(lv::Size size);
  // Asks for the image file (initialName typed in, preselected chosen at
  // first) and writes RenderPicture in the type chosen (image_file_name.h).
  // A CQError on failure.
  void SavePicture(const std::wstring& initialName, ImageFileType preselected);
  // Asks for a printer and prints RenderPicture in the paper scheme; the
  // scheme comes back on every path. A CQError on failure.
  void PrintPicture(const wchar_t* jobName);

  std::unique_ptr<lv::ChildWindow> window_;
  std::unique_ptr<CWPlot2DValueWndw> valueWindow_;
  bool toolbarShown_ = true;
  lv::Rect imageRect_{};
  lv::Rect freqAxisBox_{};
  double effectiveRBW_ = 0.0;
  bool gridOn_ = true;
  bool screenScheme_ = true;
  int32_t textColor_ = 10;  // CWColors indices
  int32_t gridColor_ = 2;
  int32_t backgroundColor_ = 0;

 private:
  lv::Bitmap frame_;
  lv::Bitmap lastFrame_;
};
