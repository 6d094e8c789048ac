#include "iqfiles/manager/data_manager_thread.h"

#include "core/call_stack.h"
#include "core/error.h"
#include "core/files.h"
#include "core/on_exit.h"
#include "iqfiles/formats/iqbin.h"

CWMultiDataMgrThread::CWMultiDataMgrThread(CQMultiDataMgr* manager)
    : CWUIThread("CWMultiDataMgrThread", "lv-datamgr"),
      manager_(manager != nullptr ? manager : new CQMultiDataMgr()) {}

CWMultiDataMgrThread::~CWMultiDataMgrThread() { StopAndJoin(); }

bool CWMultiDataMgrThread::InitInstance() {
  stored_ = manager_->Settings();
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
  lv::OnExit restore([&] { lv::SetBetweenBlocks(std::move(previous)); });
  work();
}

bool CWMultiDataMgrThread::IsSettingsRequest(int32_t id) {
  return id == kParamActive || id == kParamTxtType || id == kParamTxtSampleRate || id == kParamTxtCenterFreq ||
         id == kParamFileName;
}

bool CWMultiDataMgrThread::AnswersWhileBusy(int32_t message, const CWGetSetData* r) const {
  if (message == kMsgRecallSettings || message == kMsgSaveSettings) return true;
  return (message == kMsgGetParam || message == kMsgSetParam) && r != nullptr && IsSettingsRequest(r->paramId);
}

void CWMultiDataMgrThread::BringUp(int32_t index) { manager_->TakeSettings(stored_, index); }

void CWMultiDataMgrThread::AfterMessage() {
  for (int32_t i = 0; i < CQMultiDataMgr::kNumInputs; ++i) {
    if (!inPass_[static_cast<size_t>(i)]) BringUp(i);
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
      r.SetBool(stored_.At(index).active);
      return;
    case kParamTxtType:
      r.SetInt(stored_.At(index).txtType);
      return;
    case kParamTxtSampleRate:
      r.SetDouble(stored_.At(index).txtSampleRate);
      return;
    case kParamTxtCenterFreq:
      r.SetDouble(stored_.At(index).txtCenterFreq);
      return;
    case kParamFileType:
      EndPasses();
      r.SetInt(manager_->GetInputFileType(index));
      return;
    case kParamFileName: {
      const CQDataMgrSettings::Input& in = stored_.At(index);
      r.SetStringCopy(in.name ? in.name->c_str() : nullptr);
      return;
    }
    case kParamFileInfo:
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
    case kParamActive:
      stored_.At(index).active = r.GetBool();
      return;
    case kParamTxtType:
      CQDataMgrSettings::SetTxtFileType(stored_.At(index), r.GetInt());
      return;
    case kParamTxtSampleRate:
      stored_.At(index).txtSampleRate = r.GetDouble();
      return;
    case kParamTxtCenterFreq:
      stored_.At(index).txtCenterFreq = r.GetDouble();
      return;
    case kParamFileName:
      CQDataMgrSettings::SetFileName(stored_.At(index), r.GetString());
      return;
    case kParamReadData: {
      CQFileDataBlock* block = r.GetFileDataBlock();
      // A window is no part of a pass: it reads what is stored. A whole
      // read ends the input's pass, also when it fails.
      const bool whole = block == nullptr || !block->partialRead;
      if (!whole) EndPasses();
      try {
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
  // A description begins the input's pass with what is stored now, which
  // the pass then keeps until its read; a failed one ends it.
  stored_.At(index);
  BringUp(index);
  inPass_[static_cast<size_t>(index)] = true;
  lv::OnError endPass([&] { inPass_[static_cast<size_t>(index)] = false; });
  ServingBetweenBlocks(description);
}

void CWMultiDataMgrThread::EndPasses() {
  for (int32_t i = 0; i < CQMultiDataMgr::kNumInputs; ++i) {
    inPass_[static_cast<size_t>(i)] = false;
    BringUp(i);
  }
}

void CWMultiDataMgrThread::OnMsgSaveSettings(CQSettingsSave& settings) {
  lv::Named("CQMultiDataMgr::SaveSettings", [&] { stored_.SaveSettings(&settings); });
}

void CWMultiDataMgrThread::OnMsgRecallSettings(CQAppSettings& settings) {
  lv::Named("CQMultiDataMgr::RecallSettings", [&] { stored_.RecallSettings(&settings); });
}
