/*
 * Turns an error into lines of text and hands them to whichever presenter is installed, or to
 * standard error. ShowErrorDialog works on a copy: the dialog object owns that copy, while the
 * original is deleted at the end. Each dialog action rebuilds the list of lines from scratch, so
 * actions can be repeated in any order. The presenter and the report counter are shared by the
 * whole process, the first under a mutex, the second as an atomic.
 */
#include "core/error_dialog.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/file_names.h"
#include "platform/text.h"

namespace {

std::atomic<int> g_reportCounter{1};

std::mutex g_presenterMutex;
CQErrorPresenter g_presenter;

// Text that ends in a line feed yields a last empty line: "A\nB\n" gives "A", "B" and "". Empty
// text gives one empty line.
void AppendSplit(std::vector<std::wstring>& lines, const std::wstring& text) {
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(L'\n', start);
    if (lf == std::wstring::npos) {
      lines.push_back(text.substr(start));
      return;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace

void PresentErrorOnStderr(CQErrorDlg& dlg) {
  dlg.OnShowDetails();
  std::string text = "Lumvard Sorvek: " + lv::WideToUtf8(CQErrorDlg::kCaption) + "\n";
  for (const auto& line : dlg.Lines()) {
    text += "  " + lv::WideToUtf8(line) + "\n";
  }
  // One call for the whole text keeps lines that other threads print through stdio from landing in
  // between.
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// error_ is never null after this, which the methods rely on. Code 0 sets no message, so a null
// error shows as "No error information".
CQErrorDlg::CQErrorDlg(CQError* ownedCopy) : error_(ownedCopy != nullptr ? ownedCopy : new CQError(0)) {}

void CQErrorDlg::ShowMessage() {
  lines_.clear();
  if (const wchar_t* msg = error_->GetMessage()) {
    AppendSplit(lines_, msg);
  } else {
    lines_.emplace_back(L"No error information");
  }
}

void CQErrorDlg::OnInitDialog() { ShowMessage(); }

void CQErrorDlg::OnShowDetails() {
  ShowMessage();
  const char* stack = error_->GetCallStack();
  if (stack == nullptr) {
    return;
  }
  lines_.emplace_back(L" ");
  lines_.emplace_back(L"Call stack:");
  // Each byte of the narrow call stack becomes one character.
  AppendSplit(lines_, lv::Latin1ToWide(stack));
}

void CQErrorDlg::OnWriteToFile() {
  // The number is used up even if the write fails; fetch_add gives two threads different ones.
  const int number = g_reportCounter.fetch_add(1);
  // The report goes into the current folder; the dialog names it with its
  // folder, so the user can find it.
  const std::wstring relative = lv::FormatCW(L"Error Details %d.txt", number);
  // The folder's name is bytes, which need be neither ASCII nor UTF-8.
  std::error_code ec;
  const std::filesystem::path where = std::filesystem::absolute(lv::WideToUtf8(relative), ec);
  const std::wstring name = ec ? relative : lv::FileNameToWide(where.string());
  const bool written = error_->WriteToFile(name.c_str());
  lines_.clear();
  lines_.emplace_back(written ? L"Error details written to the file:"
                              : L"The error details could not be written to the file:");
  lines_.push_back(name);
}

CQErrorPresenter SetErrorPresenter(CQErrorPresenter presenter) {
  std::lock_guard<std::mutex> lock(g_presenterMutex);
  CQErrorPresenter previous = std::move(g_presenter);
  g_presenter = std::move(presenter);
  return previous;
}

void ShowErrorDialog(CQError* error) {
  if (IsShutDownError(error)) {
    delete error;
    return;
  }
  try {
    CQErrorDlg dlg(error != nullptr ? error->MakeCopy() : nullptr);
    dlg.OnInitDialog();
    CQErrorPresenter presenter;
    {
      std::lock_guard<std::mutex> lock(g_presenterMutex);
      // Copied under the lock but called outside it: a presenter may stay open for long, and one
      // that itself shows an error or installs another presenter would otherwise deadlock.
      presenter = g_presenter;
    }
    if (presenter) {
      presenter(dlg);
    } else {
      PresentErrorOnStderr(dlg);
    }
  } catch (CQError* e) {
    delete e;  // showing an error must not raise another
  } catch (...) {
  }
  // Reached after a caught failure too, so the original is freed on this path as well; deleting
  // null does nothing.
  delete error;
}

int NextErrorReportNumber() { return g_reportCounter.load(); }

void ResetErrorReportNumberForTesting(int next) { g_reportCounter.store(next); }
