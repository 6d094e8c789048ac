#include "plots/windows/iq_save_dialog.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "platform/gui/save_dialog.h"
#include "plots/windows/iq_save.h"
#include "plots/windows/time_domain_model.h"

IQSaveTarget CWPlotCTDSaveFileDlg::DoModal() const {
  lv::SaveDialogOptions o;
  o.file.title = L"Save IQ Data";
  o.file.filters = {
      {L"All Supported Files", L"*.iqbin;*.iqtxt;*.wvd;*.wv;*.txt"},
      {L"IQBin Files", L"*.iqbin"},
      {L"IQTxt Files", L"*.iqtxt"},
      {L"R&S wvd File", L"*.wvd"},
      {L"R&S wv File", L"*.wv"},
      {L"ADI VSA txt Files", L"*.txt"},
  };
  o.file.selectedFilter = 1;
  // The folder as bytes (the current folder's name need not be ASCII, nor
  // UTF-8), shown through the file-name conversion that keeps those bytes.
  std::filesystem::path folder;
  if (folder_.empty()) {
    std::error_code ec;
    folder = std::filesystem::current_path(ec);  // none (a removed folder): the name alone
  } else {
    const std::optional<std::string> bytes = lv::WideToFileName(folder_);
    if (!bytes) {
      throw new CQError(lv::FormatC("The folder name \"%s\" holds characters that no file name can hold.",
                                    lv::WideToUtf8(folder_).c_str())
                            .c_str());
    }
    folder = *bytes;
  }
  o.file.initialPath = lv::FileNameToWide((folder / lv::WideToUtf8(kInitialName)).string());
  o.onTypeChange = [](int index, const std::wstring& name) { return IQSaveNameForFilter(name, index); };
  // Both halves of a pair are asked about: the dialog knows only the name
  // typed. The save worked out for the question is the one written, so the
  // writer writes exactly what was asked about (and refuses if the folder
  // changed since); a save refused outright throws, said over the dialog.
  auto planned = std::make_shared<std::optional<IQSaveTarget>>();
  o.filesWritten = [planned](const std::wstring& path, int) {
    planned->reset();
    *planned = PlanIQSave(path);
    return (*planned)->files;
  };
  const lv::SaveChoice choice = lv::ChooseSaveFile(o);
  if (choice.path.empty()) {
    return {};
  }
  if (!*planned || (*planned)->path != choice.path) {
    throw new CQError("Programming error: the save dialog closed without the save of the name chosen.");
  }
  return **planned;
}

bool RunSaveIQDataCommand(const CWTimeDomainModel& model, bool plotHasData, const std::wstring& folder) {
  return lv::NamedShown("CWPlotCTDWndw::OnPopupMenuSaveIQData", [&] {
    // Said at once: with nothing to save, no name is asked for.
    if (!plotHasData || !model.HasInput()) {
      throw new CQError(kIQSaveNoDataMessage);
    }
    const IQSaveTarget target = CWPlotCTDSaveFileDlg(folder).DoModal();
    if (target.path.empty()) {
      return false;
    }
    model.SaveIQDataToFile(target, plotHasData);
    return true;
  });
}
