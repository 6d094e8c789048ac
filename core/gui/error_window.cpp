#include "core/gui/error_window.h"

#include <exception>

#include "core/error.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/loop_guard.h"

namespace {

lv::DialogTemplate MakeTemplate() {
  using lv::ControlKind;
  lv::DialogTemplate t;
  t.name = "ErrorDialog";
  t.caption = CQErrorDlg::kCaption;
  t.width = 316;
  t.height = 165;
  t.message = true;
  t.controls = {
      {kErrorListId, ControlKind::kListBox, L"", 6, 6, 300, 114,
       lv::kStyleBorder | lv::kStyleVScroll | lv::kStyleHScroll | lv::kStyleNoSelection |
           lv::kStyleNoIntegralHeight | lv::kStyleNotify | lv::kStyleTabStop},
      {kErrorOkId, ControlKind::kDefPushButton, L"OK", 126, 132, 60, 18, lv::kStyleTabStop},
      {kErrorShowDetailsId, ControlKind::kPushButton, L"Show Details", 240, 126, 60, 12, lv::kStyleTabStop},
      {kErrorWriteToFileId, ControlKind::kPushButton, L"Write to File", 240, 144, 60, 12, lv::kStyleTabStop},
  };
  return t;
}

// One list entry holds at most 1023 characters, as the list's line buffer
// did; longer lines are cut there.
constexpr size_t kMaxEntry = 1023;

}  // namespace

const lv::DialogTemplate& ErrorDialogTemplate() {
  static const lv::DialogTemplate t = MakeTemplate();
  return t;
}

CWErrorDialogWindow::CWErrorDialogWindow(CQErrorDlg& content) : lv::Dialog(ErrorDialogTemplate()), content_(content) {}

void CWErrorDialogWindow::FillList() {
  ResetContent(kErrorListId);
  // A long line is broken at its blanks so that it reads without scrolling
  // sideways; only a word wider than the list (a long file name) scrolls.
  for (const auto& line : content_.Lines()) {
    for (const std::wstring& part : FitListLines(kErrorListId, line)) {
      AddString(kErrorListId, part.size() > kMaxEntry ? std::wstring_view(part).substr(0, kMaxEntry) : part);
    }
  }
}

bool CWErrorDialogWindow::OnInitDialog() {
  shown_ = true;
  // The list scrolls sideways only as far as its widest line: a fixed
  // extent wider than the list would give short messages a scroll bar.
  SetHorizontalExtent(kErrorListId, 0);
  FillList();
  return true;
}

void CWErrorDialogWindow::OnButtonClicked(int id) {
  switch (id) {
    case kErrorOkId:
      EndDialog(lv::kIdOk);
      break;
    case kErrorShowDetailsId:
      content_.OnShowDetails();
      FillList();
      break;
    case kErrorWriteToFileId:
      content_.OnWriteToFile();
      FillList();
      break;
    default:
      lv::Dialog::OnButtonClicked(id);
      break;
  }
}

namespace {

void PresentInWindow(CQErrorDlg& content) {
  if (!lv::WindowSystemAvailable() || !lv::IsGuiRuntimeStarted()) {
    PresentErrorOnStderr(content);
    return;
  }
  CWErrorDialogWindow window(content);
  window.DoModal();
  if (!window.WasShown()) {  // the windows are closing: keep the report
    PresentErrorOnStderr(content);
  }
}

// A CQError that the loop guard caught (a dialog handler's, or any other
// code Qt called from its event loop) is shown like any other.
void ShowHandlerFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (CQError* e) {
    ShowErrorDialog(e);
  } catch (const std::exception& e) {
    ShowErrorDialog(new CQError(e.what()));
  } catch (...) {
    ShowErrorDialog(new CQError("Unknown error in a dialog."));
  }
}

// The message of a caught error, said over an open dialog; the error is
// deleted. A shut-down says nothing.
std::wstring MessageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (CQError* e) {
    std::wstring text;
    if (!IsShutDownError(e)) {
      const wchar_t* message = e->GetMessage();
      if (message == nullptr) {
        message = CQErrorCodeMessage(e->GetCode());
      }
      text = message != nullptr ? message : L"";
    }
    delete e;
    return text;
  } catch (const std::exception& e) {
    const CQError converted(e.what());  // its text as the error dialog would show it
    return converted.GetMessage() != nullptr ? converted.GetMessage() : L"";
  } catch (...) {
    return L"Unknown error in a dialog.";
  }
}

}  // namespace

void InstallLoopErrorReporting() {
  lv::SetLoopErrorReporter(ShowHandlerFailure);
  lv::SetLoopErrorText(MessageOf);
}

bool InstallErrorDialogWindow() {
  if (!lv::WindowSystemAvailable()) {
    return false;
  }
  SetErrorPresenter(PresentInWindow);
  InstallLoopErrorReporting();
  return true;
}

void UninstallErrorDialogWindow() {
  SetErrorPresenter(nullptr);
  lv::SetLoopErrorReporter(nullptr);
  lv::SetLoopErrorText(nullptr);
}
