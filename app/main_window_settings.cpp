// The main window's part of saving and recalling settings: the four menu
// commands, its own key "MainWindow:Rect" and the chain that hands the
// settings store from worker to worker. The GUI thread never waits here: each
// link answers with a posted message, on which the next link gets the store.
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/save_dialog.h"
#include "platform/gui/screens.h"
#include "platform/text.h"
#include "workers/app_identity.h"
#include "workers/get_set_data.h"
#include "workers/gui/settings_views.h"
#include "workers/settings_file.h"
#include "workers/settings_ledger.h"

namespace {

constexpr const wchar_t* kMainWindowRectKey = L"MainWindow:Rect";

lv::FileDialogOptions SettingsFileDialog(const wchar_t* title) {
  lv::FileDialogOptions o;
  o.title = title;
  o.filters = {{L"Settings Files (*.config)", L"*.config"}, {L"All Files (*.*)", L"*.*"}};
  std::wstring folder;
  lv::Swallowed("no folder yet: the dialog starts wherever it likes",
                [&] { folder = CWAppDirectories::GetUserDirectoryText(); });
  o.initialPath = folder + CQAppType::DefaultSettingsFileName(CQAppType::kLumvardSorvek);
  return o;
}

}  // namespace

std::wstring CWSorvekMainWndw::WithConfigExtension(const std::wstring& name) {
  static const std::wstring kExt = L".config";
  if (name.size() >= kExt.size() && name.compare(name.size() - kExt.size(), kExt.size(), kExt) == 0) return name;
  return name + kExt;
}

void CWSorvekMainWndw::RefuseWhileChainRuns() {
  if (chain_ != Chain::kNone) {
    throw new CQError("Settings are being saved or recalled. Try again when that has finished.");
  }
}

void CWSorvekMainWndw::DoSaveSettingsDialog() {
  lv::NamedShown("CWSorvekMainWndw::DoSaveSettingsDialog", [&] {
    RefuseWhileChainRuns();
    lv::SaveDialogOptions options;
    options.file = SettingsFileDialog(L"Save Settings");
    // The file written, and asked about: a name typed without ".config"
    // gets it once chosen.
    options.filesWritten = [](const std::wstring& chosen, int) {
      return std::vector<std::wstring>{WithConfigExtension(chosen)};
    };
    const lv::SaveChoice choice = lv::ChooseSaveFile(options);
    if (choice.path.empty()) return;
    CWAppSettings::SetFileName(choice.files.front().c_str());
    lv::PostToUi(kWmBeginSaveSettings, nullptr);
  });
}

void CWSorvekMainWndw::DoRecallSettingsDialog() {
  bool given = false;
  lv::NamedShown("CWSorvekMainWndw::DoRecallSettingsDialog", [&] {
    RefuseWhileChainRuns();
    lv::FileDialogOptions options = SettingsFileDialog(L"Recall Settings");
    // The Recall is given at the dialog's Return: its group opens there, so
    // a Start typed right after it is for the recalled settings.
    options.onChosen = [this](const std::wstring&) {
      if (givenRecallGroup_ == 0) givenRecallGroup_ = CWSettingsLedger::OpenGroup();
    };
    const std::wstring chosen = lv::ShowOpenFileDialog(options);
    if (chosen.empty()) return;
    CWAppSettings::SetFileName(chosen.c_str());
    lv::PostToUi(kWmBeginRecallSettings, nullptr);
    given = true;
  });
  // Cancelled, or failed before its chain could be asked for.
  if (!given) CloseGivenRecallGroup();
}

void CWSorvekMainWndw::DoMenuFileSaveStartupSettings() {
  lv::NamedShown("CWSorvekMainWndw::DoMenuFileSaveStartupSettings", [&] {
    RefuseWhileChainRuns();
    CWAppSettings::SetFileNameToStartupSettings();
    OnMsgBeginSaveSettings();
  });
}

void CWSorvekMainWndw::DoMenuFileRecallStartupSettings() {
  lv::NamedShown("CWSorvekMainWndw::DoMenuFileRecallStartupSettings", [&] {
    RefuseWhileChainRuns();
    CWAppSettings::SetFileNameToStartupSettings();
    // A file that cannot be opened is no error (there may be none yet); one
    // that is not a regular file or far too large is refused, naming it.
    if (CWAppSettings::GetSettings().CanRead()) OnMsgBeginRecallSettings();
  });
}

void CWSorvekMainWndw::OnMsgBeginSaveSettings() {
  lv::NamedShown("CWSorvekMainWndw::OnMsgBeginSaveSettings", [&] {
    RefuseWhileChainRuns();
    // Everything goes to a temporary file beside the target until the last
    // link has written; the save refuses values once it has ended.
    const std::shared_ptr<CQSettingsSave> save = CWAppSettings::GetSettings().BeginSave();
    const lv::Rect g = frame_->Geometry();
    save->SetValue(kMainWindowRectKey, CWRect{g.left, g.top, g.right, g.bottom});
    save_ = save;
    chain_ = Chain::kSave;
    chainLinks_ = ChainLinks();
    chainFailed_ = false;
    ContinueChain(0);
  });
}

void CWSorvekMainWndw::OnMsgBeginRecallSettings() {
  CQAppSettings& settings = CWAppSettings::GetSettings();
  // A Recall given at its dialog's Return brings the group opened there.
  const uint64_t given = std::exchange(givenRecallGroup_, 0);
  struct CloseUnused {
    uint64_t group;
    ~CloseUnused() {
      if (group != 0) CWSettingsLedger::CloseGroup(group);
    }
  } unused{given};
  lv::NamedShown("CWSorvekMainWndw::OnMsgBeginRecallSettings", [&] {
    RefuseWhileChainRuns();
    if (!settings.CanRead()) return;
    CWRect r;
    if (settings.GetValue(kMainWindowRectKey, &r)) {
      // A rectangle stored on another desktop (a larger screen, a monitor
      // since removed) comes back inside the free area of a screen.
      const lv::Rect stored{r.left, r.top, r.right, r.bottom};
      const lv::Rect rect = lv::FitOnScreen(stored);
      if (!stored.IsEmpty()) {
        const bool resized = rect.Width() != frame_->Geometry().Width() || rect.Height() != frame_->Geometry().Height();
        frame_->MoveSize(rect);
        // A move made here reports no size: tell the plot threads as a
        // user's resize would.
        if (resized) OnWindowPosChanged(true);
      }
    }
    chain_ = Chain::kRecall;
    recallGroup_ = given != 0 ? std::exchange(unused.group, 0) : CWSettingsLedger::OpenGroup();
    chainLinks_ = ChainLinks();
    chainFailed_ = false;
    ContinueChain(0);
  });
}

std::vector<CWUIThread*> CWSorvekMainWndw::ChainLinks() const {
  std::vector<CWUIThread*> links;
  for (CWUIThread* t : {threads_.dataManager.get(), threads_.engine.get(), threads_.instrumentManager.get()}) {
    if (t != nullptr) links.push_back(t);
  }
  for (CWPlotKind kind :
       {CWPlotKind::kTimeDomain, CWPlotKind::kPersistence, CWPlotKind::kSpectrum, CWPlotKind::kSpectrogram}) {
    for (int i = 0; i < numXmtrs_; ++i) {
      if (CWUIThread* t = threads_.Plot(kind, i)) links.push_back(t);
    }
  }
  return links;
}

void CWSorvekMainWndw::ContinueChain(size_t index) {
  for (; index < chainLinks_.size(); ++index) {
    // A link that no longer runs cannot answer; it is passed over (and a
    // save then keeps the previous file).
    CWUIThread* link = chainLinks_[index];
    std::optional<CWStampScope> group;
    if (recallGroup_ != 0) group.emplace(CWStamp{recallGroup_, false});
    if (chain_ == Chain::kSave ? link->PutSaveSettings(save_)
                               : link->PutMessage(kMsgRecallSettings, &CWAppSettings::GetSettings())) {
      chainIndex_ = index;
      return;
    }
    chainFailed_ = true;
  }
  EndChain();
}

void CWSorvekMainWndw::CloseRecallGroup() {
  if (recallGroup_ == 0) return;
  const uint64_t group = recallGroup_;
  recallGroup_ = 0;
  CWSettingsLedger::CloseGroup(group);
}

void CWSorvekMainWndw::CloseGivenRecallGroup() {
  if (givenRecallGroup_ == 0) return;
  CWSettingsLedger::CloseGroup(std::exchange(givenRecallGroup_, 0));
}

void CWSorvekMainWndw::EndChain() {
  CloseRecallGroup();
  const Chain ended = chain_;
  chain_ = Chain::kNone;
  chainLinks_.clear();
  chainIndex_ = 0;
  const std::shared_ptr<CQSettingsSave> save = std::move(save_);
  // The startup recall's end readies the workers.
  if (startupRecallDone_) WorkersBecameReady();
  // The windows open over a Recall show what the next Start will use.
  if (ended == Chain::kRecall) SettingsChanged();
  if (ended != Chain::kSave) return;
  if (chainFailed_) {
    save->Abandon();
    ShowErrorDialog(new CQError(
        "The settings were not saved: part of them could not be written. The previous settings file is unchanged.",
        "CWSorvekMainWndw::OnMsgSaveSettingsDone"));
    return;
  }
  lv::NamedShown("CWSorvekMainWndw::OnMsgSaveSettingsDone", [&] { save->Commit(); });
}

void CWSorvekMainWndw::OnMsgSaveSettingsDone(const void* thread, bool failed) {
  if (chain_ != Chain::kSave || chainIndex_ >= chainLinks_.size() || chainLinks_[chainIndex_] != thread) return;
  if (failed) chainFailed_ = true;
  ContinueChain(chainIndex_ + 1);
}

void CWSorvekMainWndw::OnMsgRecallSettingsDone(const void* thread) {
  if (chain_ != Chain::kRecall || chainIndex_ >= chainLinks_.size() || chainLinks_[chainIndex_] != thread) return;
  ContinueChain(chainIndex_ + 1);
}

void CWSorvekMainWndw::AbandonSettingsChain() {
  // A link still busy with the save, or with its message still queued,
  // holds the save itself: once abandoned it refuses what the link writes.
  if (save_) save_->Abandon();
  save_.reset();
  CloseRecallGroup();
  CloseGivenRecallGroup();
  chain_ = Chain::kNone;
  chainLinks_.clear();
  chainIndex_ = 0;
}
