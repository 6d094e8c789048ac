// The plot tool window's commands: mouse tools, locks, the axes limits
// dialogs, the pop-up menu's image, data, colour and memory commands.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/printing.h"
#include "platform/gui/save_dialog.h"
#include "platform/gui/svg_dc.h"
#include "platform/text.h"
#include "plots/windows/image_file_name.h"
#include "plots/windows/tool_window.h"

namespace {

using Item = lv::MenuItem;

// The mark is a snapshot of the flag passed in; it does not follow the flag afterwards.
Item Checkable(uint32_t id, const wchar_t* text, bool checked) {
  Item m = Item::Command(id, text);
  m.checkable = true;
  m.checked = checked;
  return m;
}

// For failures that arrive as a return value instead of a thrown CQError, such as PrintPage
// returning false; where names the method in the error's call stack.
void ShowError(const char* message, const char* where) {
  CQError* e = new CQError(message);
  e->AddToCallStack(where);
  ShowErrorDialog(e);
}

}  // namespace

// The marks are read from the flags at the time of the call, so a list kept from an earlier
// opening would show old states. Lines On and Symbols On take their mark from dataset 0 alone,
// although their commands change the flags of all datasets.
std::vector<lv::MenuItem> CWPlot2DToolWndw::BuildPopupMenu() {
  return {
      Item::Command(kCmdCopyImage, L"Copy Image"),
      Item::Command(kCmdSaveImage, L"Save Image..."),
      Item::Command(kCmdPrintImage, L"Print Image..."),
      Item::Separator(),
      Item::Command(kCmdSaveData, L"Save Formatted Data..."),
      Item::Separator(),
      Checkable(kCmdScreenScheme, L"Screen Color Scheme", screenSchemeOn_),
      Checkable(kCmdPaperScheme, L"Paper Color Scheme", paperSchemeOn_),
      Item::Command(kCmdShowHideToolbar, L"Show/Hide Toolbar"),
      Item::Separator(),
      Checkable(kCmdLinesOn, L"Lines On", linesOn[0]),
      Checkable(kCmdSymbolsOn, L"Symbols On", symbolsOn[0]),
      Item::Separator(),
      Item::Command(kCmdSaveMemory1, L"Save to Memory 1"),
      Checkable(kCmdMemory1On, L"Memory 1 On", memoryShown[0]),
      Item::Command(kCmdSaveMemory2, L"Save to Memory 2"),
      Checkable(kCmdMemory2On, L"Memory 2 On", memoryShown[1]),
  };
}

// Ids without a case fall through to default and do nothing, so a derived window can pass on
// whatever it does not handle itself.
void CWPlot2DToolWndw::OnCommand(uint32_t id) {
  switch (id) {
    case kCmdLocationTool: SetMouseMode(kModeLocation); break;
    case kCmdVerticalZoom: SetMouseMode(kModeVerticalZoom); break;
    case kCmdHorizontalZoom: SetMouseMode(kModeHorizontalZoom); break;
    case kCmdBothZoom: SetMouseMode(kModeBothZoom); break;
    case kCmdPlaceMarker: SetMouseMode(kModeMarker); break;
    case kCmdMarkerOnOff:
      markerOn = !markerOn;
      Redraw();
      break;
    // Switching auto-scaling off leaves the limits as they are, so the off-screen bitmap still
    // holds and Present is enough to update the button's pressed state. Switching it on can change
    // the limits, which needs a full Redraw.
    case kCmdLockVertical:
      yAutoScale = !yAutoScale;
      if (yAutoScale) {
        Redraw();
      } else {
        Present();
      }
      break;
    case kCmdLockHorizontal:
      xAutoScale = !xAutoScale;
      if (xAutoScale) {
        Redraw();
      } else {
        Present();
      }
      break;
    case kCmdAxesLimits: RunAxesLimitsDialog(); break;
    case kCmdCopyImage: CopyImage(); break;
    case kCmdSaveImage: SaveImage(); break;
    case kCmdPrintImage: PrintImage(); break;
    case kCmdSaveData: SaveFormattedData(); break;
    case kCmdScreenScheme: ApplyColorScheme(true); Redraw(); break;
    case kCmdPaperScheme: ApplyColorScheme(false); Redraw(); break;
    case kCmdShowHideToolbar: ShowToolbar(!toolbarShown_); break;
    // Each flag is inverted on its own, not set to a common value: flags of on, off would become
    // off, on, and the menu mark, which reads the first, would clear.
    case kCmdLinesOn:
      for (bool& on : linesOn) {
        on = !on;
      }
      Redraw();
      break;
    case kCmdSymbolsOn:
      for (bool& on : symbolsOn) {
        on = !on;
      }
      Redraw();
      break;
    case kCmdSaveMemory1: SaveMemory1(); break;
    case kCmdSaveMemory2: SaveMemory2(); break;
    // Only the showing of the memory changes; its contents stay, so a second click brings the same
    // curve back.
    case kCmdMemory1On:
      memoryShown[0] = !memoryShown[0];
      Redraw();
      break;
    case kCmdMemory2On:
      memoryShown[1] = !memoryShown[1];
      Redraw();
      break;
    default:
      break;
  }
}

// Only sets colours and flags; the caller must Redraw before the bitmap shows them. The two scheme
// flags are kept opposite here, so exactly one of the two menu entries is checked.
void CWPlot2DToolWndw::ApplyColorScheme(bool screen) {
  const CWColorScheme s = screen ? CWColorScheme::Screen() : CWColorScheme::Paper();
  SetColors(s.axesLabel, s.notation, 0, s.background);
  for (int i = 0; i < kMaxDatasets; ++i) {
    datasetColor[i] = s.dataset[i];
  }
  gridColor = s.grid;
  memoryColor[0] = s.memory[0];
  memoryColor[1] = s.memory[1];
  // Kept in a member as well as in offDc_, because CopyImage needs the same background for a
  // context of its own.
  offScreenBackground_ = s.offScreenBackground;
  offDc_.SetBkColor(s.offScreenBackground);
  screenSchemeOn_ = screen;
  paperSchemeOn_ = !screen;
}

// Draws the plot a second time as a vector picture, at the bitmap's size so that both forms have
// the same proportions, and puts the two on the clipboard together.
void CWPlot2DToolWndw::CopyImage() {
  lv::NamedShown("CWPlot2DToolWndw::CopyImage", [&] {
    lv::SvgDc svg(lv::Size{offDc_.Width(), offDc_.Height()});
    svg.SetBkColor(offScreenBackground_);
    DrawAll(svg, false);
    lv::CopyPictureToClipboard(svg.Document(), offDc_.GetBitmap());
  });
}

// Writes the off-screen bitmap, not the composed frame, so a zoom's tracking rectangle and the
// value window do not appear in the file. An empty path means no file was chosen.
void CWPlot2DToolWndw::SaveImage() {
  lv::NamedShown("CWPlot2DToolWndw::SaveImage", [&] {
    const ImageFileChoice choice = AskImageFile(L"Plot.png", ImageFileType::kPng);
    if (!choice.path.empty()) {
      WriteImageFile(offDc_.GetBitmap(), choice.path, choice.type, "Error saving the image file.");
    }
  });
}

void CWPlot2DToolWndw::PrintImage() {
  lv::NamedShown("CWPlot2DToolWndw::PrintImage", [&] {
    lv::PrintJob job;
    if (!job.ShowPrintDialog(L"Print")) {
      return;
    }
    const int32_t w = offDc_.Width();
    const int32_t h = offDc_.Height();
    // Printed in the scheme the window shows (a user who wants paper colours
    // chooses the paper scheme first).
    const bool printed = job.PrintPage(kPrintJobName, [&](lv::DeviceContext& dc) {
      // The largest scale at which the plot fits a square of 5 by 5 inches with its proportions
      // kept. For a 600 x 400 bitmap at 600 dots per inch the candidates are 5.0 and 7.5; the
      // smaller gives 3000 x 2000 dots, 5 inches wide.
      const float f = std::min(5.0f * static_cast<float>(dc.DpiX()) / static_cast<float>(w),
                               5.0f * static_cast<float>(dc.DpiY()) / static_cast<float>(h));
      const int32_t vw = static_cast<int32_t>(static_cast<float>(w) * f);
      const int32_t vh = static_cast<int32_t>(static_cast<float>(h) * f);
      const lv::Size page = dc.DeviceSize();
      // DrawAll goes on working in the window's pixels while the mapping enlarges and centres
      // them. On a page of 4800 x 6600 dots, a plot of 3000 x 2000 starts at (900, 2300).
      dc.SetIsotropicMapping(lv::Size{w, h}, lv::Size{vw, vh}, lv::Point{(page.cx - vw) / 2, (page.cy - vh) / 2});
      try {
        DrawAll(dc, true);
      } catch (...) {
        // The mapping must not outlast the drawing, so it is undone on the error path too before
        // the exception goes on to PrintPage.
        dc.ResetMapping();
        throw;
      }
      dc.ResetMapping();
    });
    if (!printed) {
      ShowError("Error printing the plot.", "CWPlot2DToolWndw::PrintImage");
    }
    // The page was laid out for the printer's size: lay the window out again.
    Redraw();
  });
}

void CWPlot2DToolWndw::SaveFormattedData() {
  lv::NamedShown("CWPlot2DToolWndw::SaveFormattedData", [&] {
    // Said at once: before the first data (before the first Start) there is
    // nothing to write, and no name is asked for.
    if (!hasData) {
      throw new CQError(kNoDataToSaveMessage);
    }
    lv::SaveDialogOptions options;
    options.file.title = L"Save Formatted Data";
    options.file.initialPath = L"data.txt";
    const lv::SaveChoice choice = lv::ChooseSaveFile(options);
    // An empty path means the dialog gave no file name; nothing is written then.
    if (!choice.path.empty()) {
      SaveDataToFile(choice.path.c_str());
    }
  });
}
