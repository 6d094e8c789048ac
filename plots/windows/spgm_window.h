// CWPlotSpgmWndw: the spectrogram window of one transmitter. From the last
// waveform it computes a spectrogram through its engine (CWPlotSpgm) and shows
// it as a coloured image, frequency to the right and time upward, with a
// colour scale of the power in dBm at the left, the frequency and time axes,
// the resolution bandwidth and the span. It offers a value read-out, zooms of
// the time axis, the frequency axis or both by dragging a rectangle,
// automatic limits, a settings dialog, image copy, save and print, grid and
// colour-scheme switches and a toolbar.
//
// The window is a child frame window of the main window owned by the
// spectrogram plot thread; everything here runs on that thread. Its toolbar
// is the layer window's, at the left of the client area; the client area
// holds the off-screen surface with the picture, and mouse positions are
// relative to it (CWImagePlotWndw).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/device_context.h"
#include "platform/gui/drawing.h"
#include "platform/gui/window.h"
#include "platform/window_messages.h"
#include "plots/windows/image_plot_window.h"

class CQCArrayTD;
class CWOffScreenDC;
class CWPlotSpgm;
class CWPlot2DValueWndw;

// The values the settings dialog shows and edits.
struct CWPlotSpgmSettings {
  bool autoTimeRange = true;
  double timeRange = 0.001;
  bool autoFreqRange = true;
  double startFreq = -1e6;
  double stopFreq = 1e6;
  bool autoRBW = true;
  double rbw = 100000.0;
  int32_t windowShape = 7;
  float minPower = -100.0f;
  float maxPower = 0.0f;
  int32_t colorMapType = 0;
};

class CWPlotSpgmWndw : public CWImagePlotWndw {
 public:
  // Pop-up menu commands.
  static constexpr uint32_t kCmdCopyImage = 36101;
  static constexpr uint32_t kCmdSaveImage = 36102;
  static constexpr uint32_t kCmdPrintImage = 36103;
  static constexpr uint32_t kCmdSettings = 36104;
  static constexpr uint32_t kCmdGridOn = 36105;
  static constexpr uint32_t kCmdScreenScheme = 36106;
  static constexpr uint32_t kCmdPaperScheme = 36107;
  static constexpr uint32_t kCmdShowHideToolbar = 36108;
  // Toolbar commands.
  static constexpr uint32_t kCmdValueTool = 40052;
  static constexpr uint32_t kCmdTimeZoomTool = 40043;
  static constexpr uint32_t kCmdFreqZoomTool = 40044;
  static constexpr uint32_t kCmdBothZoomTool = 40045;
  static constexpr uint32_t kCmdAutoLimits = 40046;

  // Mouse modes.
  static constexpr int32_t kModeValue = 1;
  static constexpr int32_t kModeTimeZoom = 2;
  static constexpr int32_t kModeFreqZoom = 3;
  static constexpr int32_t kModeBothZoom = 4;

  CWPlotSpgmWndw();
  ~CWPlotSpgmWndw() override;
  CWPlotSpgmWndw(const CWPlotSpgmWndw&) = delete;
  CWPlotSpgmWndw& operator=(const CWPlotSpgmWndw&) = delete;

  // Creates the window hidden inside the parent's plot area and runs the
  // creation steps (fonts, pop-up, toolbar, boxes, layout, colour scale,
  // value window, off-screen surface). A failure is a CQError with
  // "CWPlotSpgmWndw::OnCreate".
  void Create(const lv::FrameWindow& parent, const std::wstring& title, const lv::Rect& geometry);

  // Copies the waveform (null: "Null pointer to input data.") and moves its
  // time origin into its start time, so that time on this window counts
  // from the first sample.
  void SetInputData(const CQCArrayTD* data);
  // Computes the spectrogram of the held waveform into the engine.
  void Compute();
  // The half analysis-window length and the number of input points the rows
  // need; both 0 when the window would be shorter than 2 samples.
  static void CalcInputDataPoints(double sampleRate, double rbw, double timeRange, int32_t shape, int32_t rows,
                                  int32_t* halfLength, int32_t* numPoints);

  // Runs the settings dialog and applies what it returns.
  void DoSettingsDialog();
  // The values the dialog is filled with.
  CWPlotSpgmSettings GetSettings() const;
  // Applies values accepted in the settings dialog: stores what changed and, when
  // anything did, computes and draws again (a new colour map also remakes
  // the colour scale). Errors are shown with "CWPlotSpgmWndw::DoSettingsDialog".
  void ApplySettings(const CWPlotSpgmSettings& s);

  // Shows or hides the toolbar (nothing when unchanged).
  void ShowToolbar(bool shown);
  // Keeps the window inside the rectangle (main window client coordinates).
  void SetBoundingRect(const lv::Rect& bounds);

  // The window's messages (the plot thread's handler calls this).
  void HandleMessage(const lv::WindowMessage& m) override;
  void OnSize(int32_t cx, int32_t cy);
  void OnCommand(uint32_t id);
  void OnLButtonDown(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y);
  void OnLButtonUp(int32_t x, int32_t y);
  void OnRButtonDown(int32_t x, int32_t y);
  // Draws the whole client area (picture, value window, drag rectangle)
  // and hands the frame to the window.
  void OnPaint();
  // The plot thread's clear: blanks the image and repaints.
  void ClearImage();

  // Draws the picture (colour scale, image, axes, notations) into dc; also
  // used for the clipboard, the saved image and the printout. Nothing until
  // the engine has drawn its image.
  void DrawPicture(lv::DeviceContext& dc) override;
  // The size of the saved or printed picture.
  lv::Size PictureSize() const override;

  // Time (s from the first sample) and frequency (Hz relative to the centre)
  // of a pixel of the surface inside the image; false outside it or before a
  // computation.
  bool PixelToValues(int32_t x, int32_t y, double* time, double* freq);

  // Stores every value as given (recalled settings, checked by the caller):
  // nothing is computed or drawn; they take effect at the next Compute (a
  // new colour map also at once in the colour scale).
  void StoreSettings(const CWPlotSpgmSettings& s);
  // The time (s from the first sample) the lowest row is centred on; a time
  // zoom sets it, Auto Limits brings it back to 0. Taken at the next Compute.
  void SetTimeStart(double start) { timeStart_ = start; }

  // State, for the plot thread and tests.
  CWPlotSpgm& Engine() { return *engine_; }
  const CQCArrayTD* Input() const { return input_.get(); }
  const lv::Rect& DragRect() const { return dragRect_; }
  bool Dragging() const { return dragBoth_ || dragFreq_ || dragTime_; }
  int32_t MouseMode() const { return mouseMode_; }
  double TimeStart() const { return timeStart_; }
  // Rectangles of the surface.
  const lv::Rect& ColorScaleRect() const { return colorScaleRect_; }
  const lv::Rect& TimeAxisBox() const { return timeAxisBox_; }
  // The pop-up menu as built now (ticks follow the switches).
  std::vector<lv::MenuItem> PopupMenuItems() const;

 protected:
  // The settings dialog (CWPlotSpgmDlg): fills it with current, returns
  // true when accepted, with the accepted values in result.
  virtual bool RunSettingsDialog(const CWPlotSpgmSettings& current, CWPlotSpgmSettings& result);
  bool IsToolPressed(uint32_t id) const override;
  lv::Color BackgroundRgb() const override;
  void SetScheme(bool screen) override;

 private:
  void OnCreate();
  void Layout(int32_t height, int32_t width);
  // The image's left edge and right gap in a client area cx wide: the full
  // margins where the smallest image fits between them, narrower ones
  // (without the colour scale) otherwise.
  void ImageMargins(int32_t cx, int32_t* left, int32_t* right);
  // Whether the RBW and span read-outs fit left of the time axis's labels.
  bool NotationsFit(lv::DeviceContext& dc) const;
  void MakeColorScale();
  void SetMouseMode(int32_t mode);
  void Invalidate();
  void ComputeAndDraw();
  void DrawColorScale(lv::DeviceContext& dc);
  void DrawFreqAxis(lv::DeviceContext& dc);
  void DrawTimeAxis(lv::DeviceContext& dc);
  void DrawNotations(lv::DeviceContext& dc);
  void UpdateCursor(int32_t x, int32_t y);
  void CopyImage();
  void SaveImage();
  void PrintImage();
  bool InImage(int32_t x, int32_t y) const;
  void FillSubset(int32_t first, int32_t n);

  CWPlotSpgmSettings settings_;  // as asked for, automatic values as last computed
  double timeStart_ = 0.0;
  int32_t mouseMode_ = kModeValue;
  lv::Rect colorScaleRect_{48, 10, 63, 130};
  lv::Rect colorScaleBox_{3, 10, 63, 130};
  lv::Rect rbwBox_{3, 150, 63, 180};
  lv::Rect spanBox_{3, 190, 63, 220};
  lv::Rect timeAxisBox_{};
  std::unique_ptr<CWPlotSpgm> engine_;
  std::unique_ptr<CWOffScreenDC> surface_;
  std::unique_ptr<CQCArrayTD> input_;
  std::unique_ptr<CQCArrayTD> subset_;  // the part of the input the rows analyse
  lv::Bitmap colorScale_;
  bool narrow_ = false;       // the margins are narrowed to the window
  int32_t surfaceWidth_ = 0;  // the client width the image was placed in
  bool dragBoth_ = false;
  bool dragFreq_ = false;
  bool dragTime_ = false;
  lv::Point lastMouse_{};
  lv::Point dragStart_{};
  lv::Rect dragRect_{};
};
