/*
 * Answers the data manager's requests on its own thread and keeps the inputs' settings twice: in
 * log_, which the settings requests read and store, and in the manager, which descriptions and
 * reads use. A stored change reaches the manager later, through AfterMessage or EndPasses;
 * AfterMessage passes over inputs flagged in inPass_. A set answered between the blocks of a long
 * read stores in log_ only. InitInstance must run before the first request, because it creates
 * log_.
 */
#include "iqfiles/manager/data_manager_thread.h"

#include <optional>
#include <string>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/files.h"
#include "core/on_exit.h"
#include "iqfiles/formats/iqbin.h"
#include "workers/settings_file.h"

CWMultiDataMgrThread::CWMultiDataMgrThread(CQMultiDataMgr* manager)
    : CWUIThread("CWMultiDataMgrThread", "lv-datamgr"),
      manager_(manager != nullptr ? manager : new CQMultiDataMgr()) {}

// Joins here, while manager_, log_ and this class's overrides still exist; the base destructor
// runs after the members are gone.
CWMultiDataMgrThread::~CWMultiDataMgrThread() { StopAndJoin(); }

bool CWMultiDataMgrThread::InitInstance() {
  // The log starts from the manager's settings at this moment, so what was set through GetDataMgr
  // before the start is kept.
  log_ = std::make_unique<CWSettingsLog<CQDataMgrSettings>>(manager_->Settings());
  pass_.reset();
  passGeneration_ = 0;
  inPass_.fill(false);
  return CWUIThread::InitInstance();
}

void CWMultiDataMgrThread::ServingBetweenBlocks(const std::function<void()>& work) {
  // Only the pass's file reads serve: a settings file read by a recall,
  // however long, is never interrupted by the requests behind it.
  std::function<void()> previous = lv::SetBetweenBlocks([this] {
    if (betweenBlocksWork_) betweenBlocksWork_();
    ServeWhileBusy();
  });
  // Puts the earlier hook back also when work throws; otherwise a later file read would still
  // answer requests through it.
  lv::OnExit restore([&] { lv::SetBetweenBlocks(std::move(previous)); });
  work();
}

bool CWMultiDataMgrThread::IsSettingsRequest(int32_t id) {
  return id == kParamActive || id == kParamTxtType || id == kParamTxtSampleRate || id == kParamTxtCenterFreq ||
         id == kParamFileName;
}

// Admits requests whose handlers touch only the log. The type code and the root name are left out:
// they call EndPasses, which could bring the input to another file in the middle of its read.
bool CWMultiDataMgrThread::AnswersWhileBusy(int32_t message, const CWGetSetData* r) const {
  if (message == kMsgRecallSettings || message == kMsgSaveSettings) return true;
  return (message == kMsgGetParam || message == kMsgSetParam) && r != nullptr && IsSettingsRequest(r->paramId);
}

void CWMultiDataMgrThread::BringUp(int32_t index) { manager_->TakeSettings(log_->Next(), index); }

const CQDataMgrSettings& CWMultiDataMgrThread::PassSettings() {
  const CWStamp& stamp = MessageStamp();
  // The null test is needed because passGeneration_ starts at 0, which a stamp of generation 0
  // would match. For pass requests stamped 4, 4, 5 the log is asked twice; the second 4 gets the
  // record of the first.
  if (!pass_ || stamp.generation != passGeneration_) {
    passGeneration_ = stamp.generation;
    pass_ = std::make_unique<CQDataMgrSettings>(log_->AsOf(stamp.generation));
  }
  return *pass_;
}

CQDataMgrSettings CWMultiDataMgrThread::Settings() {
  return MessageStamp().ofPass ? PassSettings() : log_->Next();
}

void CWMultiDataMgrThread::Store(const std::function<void(CQDataMgrSettings&)>& change) {
  log_->Store(MessageStamp().generation, change);
}

void CWMultiDataMgrThread::AfterMessage() {
  // What no record will be asked for again goes into the log's base.
  log_->Fold(CWSettingsLedger::Settled());
  const CQDataMgrSettings next = log_->Next();
  // With input 0 described and input 1 idle, a new rate stored for both reaches input 1 here,
  // while input 0 waits until its flag is cleared.
  for (int32_t i = 0; i < CQMultiDataMgr::kNumInputs; ++i) {
    if (!inPass_[static_cast<size_t>(i)]) manager_->TakeSettings(next, i);
  }
}

void CWMultiDataMgrThread::OnMessage(const CWThreadMessage& msg) {
  const int32_t index = static_cast<int32_t>(msg.word);
  switch (msg.id) {
    case kMsgOpenDataFile:
      EndPasses();
      OnMsgDataOpenDataFile(index);
      return;
    case kMsgCloseDataFile:
      EndPasses();
      OnMsgDataCloseDataFile(index);
      return;
    case kMsgHandleNewFile:
      EndPasses();
      OnMsgDataHandleNewFile();
      return;
    default:
      CWUIThread::OnMessage(msg);
  }
}

void CWMultiDataMgrThread::OnMsgDataOpenDataFile(int32_t index) {
  lv::Named("CWMultiDataMgrThread::OnMsgDataOpenDataFile", [&] { manager_->OpenDataFile(index); });
}

void CWMultiDataMgrThread::OnMsgDataCloseDataFile(int32_t index) {
  lv::Named("CWMultiDataMgrThread::OnMsgDataCloseDataFile", [&] { manager_->CloseDataFile(index); });
}

void CWMultiDataMgrThread::OnMsgDataHandleNewFile() {
  lv::Named("CWMultiDataMgrThread::OnMsgDataHandleNewFile", [&] { manager_->HandleNewFile(0); });
}

const wchar_t* CWMultiDataMgrThread::SelectedName(int32_t index) const {
  const wchar_t* name = manager_->GetIQFileName(index);
  if (name == nullptr || *name == L'\0') {
    throw new CQError("No input file selected.");
  }
  return name;
}

void CWMultiDataMgrThread::OnMsgGetParam(CWGetSetData& r) {
  const int32_t index = r.index;
  switch (r.paramId) {
    case kParamActive:
      r.SetBool(Settings().At(index).active);
      return;
    case kParamTxtType:
      r.SetInt(Settings().At(index).txtType);
      return;
    case kParamTxtSampleRate:
      r.SetDouble(Settings().At(index).txtSampleRate);
      return;
    case kParamTxtCenterFreq:
      r.SetDouble(Settings().At(index).txtCenterFreq);
      return;
    case kParamFileType:
      EndPasses();
      r.SetInt(manager_->GetInputFileType(index));
      return;
    case kParamFileName: {
      // A named copy, because c_str() points into it; a reference taken from Settings().At(index)
      // would outlive its temporary.
      const CQDataMgrSettings settings = Settings();
      const CQDataMgrSettings::Input& in = settings.At(index);
      r.SetStringCopy(in.name ? in.name->c_str() : nullptr);
      return;
    }
    case kParamFileInfo:
      // SelectedName runs inside the description, after InPass has brought the input up; called
      // earlier it would test the previous name.
      InPass(index, [&] { r.SetFileInfo(manager_->GetIQFileInfo(SelectedName(index), index)); });
      return;
    case kParamModFileInfo:
      InPass(index, [&] { r.SetPointer(manager_->GetModFileInfo(SelectedName(index), index)); });
      return;
    case kParamRootFileName:
      EndPasses();
      r.SetStringCopy(manager_->GetRootFileName(index));
      return;
    case kParamNormalize:
      r.SetBool(manager_->GetNormalize());
      return;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWMultiDataMgrThread::OnMsgSetParam(CWGetSetData& r) {
  const int32_t index = r.index;
  switch (r.paramId) {
    case kParamActive: {
      const bool active = r.GetBool();
      Store([index, active](CQDataMgrSettings& s) { s.At(index).active = active; });
      return;
    }
    case kParamTxtType: {
      const int32_t type = r.GetInt();
      Store([index, type](CQDataMgrSettings& s) { CQDataMgrSettings::SetTxtFileType(s.At(index), type); });
      return;
    }
    case kParamTxtSampleRate: {
      const double rate = r.GetDouble();
      Store([index, rate](CQDataMgrSettings& s) { s.At(index).txtSampleRate = rate; });
      return;
    }
    case kParamTxtCenterFreq: {
      const double centre = r.GetDouble();
      Store([index, centre](CQDataMgrSettings& s) { s.At(index).txtCenterFreq = centre; });
      return;
    }
    case kParamFileName: {
      // A null name is refused by the setter, before anything is stored.
      const wchar_t* given = r.GetString();
      // An owned copy, so the change does not depend on the request's string. The empty optional
      // keeps null, which is refused, apart from an empty name, which leaves the input without a
      // file.
      const std::optional<std::wstring> name = given ? std::optional<std::wstring>(given) : std::nullopt;
      Store([index, name](CQDataMgrSettings& s) {
        CQDataMgrSettings::SetFileName(s.At(index), name ? name->c_str() : nullptr);
      });
      return;
    }
    case kParamReadData: {
      CQFileDataBlock* block = r.GetFileDataBlock();
      // A window is no part of a pass: it reads what is stored. A whole
      // read ends the input's pass, also when it fails.
      const bool whole = block == nullptr || !block->partialRead;
      // Ends the passes of all inputs, not just this one, so a pass's later whole read of another
      // input relies on the TakeSettings below.
      if (!whole) EndPasses();
      // A pass reads the file of its Start, also when a window's request
      // since its description brought the input to what is stored now.
      if (whole && MessageStamp().ofPass) manager_->TakeSettings(PassSettings(), index);
      try {
        // Called for its refusal only; inside the try, so that a missing name ends the pass too.
        SelectedName(index);
        ServingBetweenBlocks([&] { manager_->ReadFileData(block, index); });
      } catch (...) {
        if (whole) inPass_.at(static_cast<size_t>(index)) = false;
        throw;
      }
      if (whole) inPass_.at(static_cast<size_t>(index)) = false;
      return;
    }
    case kParamNormalize:
      manager_->SetNormalize(r.GetBool());
      return;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWMultiDataMgrThread::InPass(int32_t index, const std::function<void()>& description) {
  // A description begins the input's pass with the settings of its Start,
  // which the pass then keeps until its read; a failed one ends it. A
  // description that is no part of a pass has what is stored now.
  const CQDataMgrSettings settings = Settings();
  // Throws for an index outside 0 to 3; the unchecked inPass_ subscripts below depend on it.
  settings.At(index);
  manager_->TakeSettings(settings, index);
  inPass_[static_cast<size_t>(index)] = true;
  // Acts only when the description throws; after a success the flag stays set until the whole read
  // or EndPasses.
  lv::OnError endPass([&] { inPass_[static_cast<size_t>(index)] = false; });
  ServingBetweenBlocks(description);
}

// Clearing the flags alone would leave the manager on the pass's settings for the request that
// called this, so each input is also brought up at once.
void CWMultiDataMgrThread::EndPasses() {
  for (int32_t i = 0; i < CQMultiDataMgr::kNumInputs; ++i) {
    inPass_[static_cast<size_t>(i)] = false;
    BringUp(i);
  }
}

// Writes the record as of the save's own generation, not the newest one. The manager is not
// touched, which allows a save in the middle of a read.
void CWMultiDataMgrThread::OnMsgSaveSettings(CQSettingsSave& settings) {
  lv::Named("CQMultiDataMgr::SaveSettings", [&] { log_->AsOf(settings.Generation()).SaveSettings(&settings); });
}

void CWMultiDataMgrThread::OnMsgRecallSettings(CQAppSettings& settings) {
  lv::Named("CQMultiDataMgr::RecallSettings", [&] {
    // Read now (the file is read once), over what the next Start would use;
    // stored as one change of every input.
    auto recalled = std::make_shared<const CQDataMgrSettings>([&] {
      // Starts from the stored settings because the change below replaces the whole record; a key
      // the settings file lacks thus keeps its value.
      CQDataMgrSettings record = log_->Next();
      record.RecallSettings(&settings);
      return record;
    }());
    Store([recalled](CQDataMgrSettings& s) { s = *recalled; });
  });
}
