#include "xcvr/instr_thread.h"

#include <algorithm>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"

namespace {

using lv::Named;

}  // namespace

void CWInstrIIOMultiXcvrMgr::ShowStatusText(const wchar_t* text) {
  if (statusSink_ != nullptr && text != nullptr) {
    statusSink_->SetPaneText(2, text);
  }
}

CWInstrIIOMultiXcvrMgrThread::CWInstrIIOMultiXcvrMgrThread(int transmitters, int receivers)
    : CWUIThread("CWInstrIIOMultiXcvrMgrThread", "instrument"), numXmtrs_(transmitters), numRcvrs_(receivers) {}

CWInstrIIOMultiXcvrMgrThread::~CWInstrIIOMultiXcvrMgrThread() { StopAndJoin(); }

bool CWInstrIIOMultiXcvrMgrThread::InitInstance() {
  lv::Named("CWInstrIIOMultiXcvrMgrThread::InitInstance", [&] {
    manager_ = std::make_unique<CWInstrIIOMultiXcvrMgr>(numXmtrs_, numRcvrs_);
    // A Stop's disconnect put while a transmission works with a slow board
    // cuts it short before its samples go out (Transmit looks before each
    // request to the board).
    manager_->SetStopPending([this] { return IsMessageInQueue(kMsgInstrDisconnect, false); });
    // A window asking for the settings or storing them is answered between
    // the board requests of a job under way, not after the whole job.
    manager_->SetBetweenRequests([this] { ServeWhileBusy(); });
  });
  return true;
}

void CWInstrIIOMultiXcvrMgrThread::ExitInstance() {
  // The board is released here, on the thread that owns its libiio objects.
  manager_.reset();
}

CWInstrIIOMultiXcvrMgr& CWInstrIIOMultiXcvrMgrThread::Manager() {
  if (!manager_) {
    throw new CQError("The instrument manager does not exist.");
  }
  return *manager_;
}

void CWInstrIIOMultiXcvrMgrThread::OnMessage(const CWThreadMessage& msg) {
  switch (msg.id) {
    case kMsgSetParamNoWait:
      // Refused; nobody waits for the request, so it is freed here.
      delete static_cast<CWGetSetData*>(msg.parameter);
      throw new CQError("Unhandled message in thread queue.");
    case kMsgInstrConnect:
      OnMsgInstrConnect();
      return;
    case kMsgInstrDisconnect:
      OnMsgInstrDisconnect(msg.word);
      return;
    case kMsgInstrTransmit:
      OnMsgInstrTransmit();
      return;
    default:
      CWUIThread::OnMessage(msg);
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrConnect() {
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrConnect", [&] { Manager().Connect(); });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrDisconnect(uint64_t stop) {
  // Counted before the board is let go: a request made before this Stop is
  // refused even when the disconnect itself fails.
  servedStop_ = std::max(servedStop_, stop);
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrDisconnect", [&] { Manager().Disconnect(); });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrTransmit() {
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrTransmit", [&] { Manager().Transmit(); });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgGetParam(CWGetSetData& r) {
  CWInstrIIOMultiXcvrMgr& m = Manager();
  switch (r.paramId) {
    case kInstrGetSettings:
      // The requester gets its own copy, never the live object this thread changes.
      r.SetPointer(new CQInstrIIOMultiXcvrSettings(*m.GetSettings()));
      break;
    case kInstrGetRcvrData:
      r.SetArrayTD(m.GetRcvrData(r.index));
      break;
    case kInstrGetModel:
      r.SetInt(m.GetModel());
      break;
    case kInstrGetDescription:
      r.SetStringCopy(m.GetConnectionDescription());
      break;
    case kInstrGetRcvrOn:
      r.SetBool(m.GetRcvrOn(r.index));
      break;
    case kInstrGetAcquireNow:
      r.SetBool(m.GetAcquireNow());
      break;
    case kInstrGetTransmitNow:
      // Made before a Stop already served (its maker looked for a waiting
      // Stop just before that Stop was put): refused, as a transmission
      // cut short by that Stop would be.
      if (static_cast<uint64_t>(static_cast<uint32_t>(r.index)) < servedStop_) {
        r.SetBool(false);
        break;
      }
      r.SetBool(m.GetTransmitNow());
      break;
    case kInstrGetBasebandDir:
      r.SetStringCopy(m.GetBasebandDir());
      break;
    case kInstrGetAutoBackoff:
      r.SetBool(m.GetAutoBackoff());
      break;
    case kInstrGetBackoff:
      r.SetFloat(m.GetBackoff());
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgSetParam(CWGetSetData& r) {
  CWInstrIIOMultiXcvrMgr& m = Manager();
  switch (r.paramId) {
    case kInstrSetSettings:
      m.SetSettings(static_cast<const CQInstrIIOMultiXcvrSettings*>(r.pointerValue));
      break;
    case kInstrSetXmtrData:
      m.SetXmtrData(static_cast<const CQCArrayTD*>(r.pointerValue), r.index);
      break;
    case kInstrSetStatusSink:
      m.SetStatusSink(static_cast<lv::StatusSink*>(r.pointerValue));
      break;
    case kInstrSetBasebandDir:
      m.SetBasebandDir(r.stringValue);
      break;
    case kInstrSetAutoBackoff:
      m.SetAutoBackoff(r.boolValue);
      break;
    case kInstrSetBackoff:
      m.SetBackoff(r.floatValue);
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgSaveSettings(CQSettingsSave& settings) {
  // The base names this handler in the call stack of an error that leaves it.
  Manager().GetSettings()->SaveSettings(&settings);
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgRecallSettings(CQAppSettings& settings) {
  CQInstrIIOMultiXcvrSettings recalled(numXmtrs_, numRcvrs_);
  recalled.RecallSettings(&settings);
  Manager().SetSettings(&recalled);
}

// ---- requests answered while a job runs ---------------------------------------

CWInstrIIOMultiXcvrMgrThread::View::View(const CWInstrIIOMultiXcvrMgr& m)
    : settings(m.Requested()), autoBackoff(m.GetAutoBackoff()), backoff(m.GetBackoff()), basebandDir(m.GetBasebandDir()) {}

CWInstrIIOMultiXcvrMgrThread::View CWInstrIIOMultiXcvrMgrThread::ViewNow() const {
  View view(*manager_);
  for (const KeptSet& set : kept_) Apply(set, view);
  return view;
}

// Each set changes the view as the manager's own setter changes its values.
void CWInstrIIOMultiXcvrMgrThread::Apply(const KeptSet& set, View& view) {
  switch (set.id) {
    case kInstrSetSettings:
      view.settings.CopyChanged(set.settings.get());
      break;
    case kInstrSetAutoBackoff:
      view.autoBackoff = set.on;
      break;
    case kInstrSetBackoff:
      if (!IsNearlyEqualFloat(set.dB, view.backoff, 0.01f)) view.backoff = set.dB;
      break;
    case kInstrSetBasebandDir:
      view.basebandDir = set.dir;
      break;
    default:
      break;
  }
}

void CWInstrIIOMultiXcvrMgrThread::Apply(const KeptSet& set, CWInstrIIOMultiXcvrMgr& m) {
  switch (set.id) {
    case kInstrSetSettings:
      m.SetSettings(set.settings.get());
      break;
    case kInstrSetAutoBackoff:
      m.SetAutoBackoff(set.on);
      break;
    case kInstrSetBackoff:
      m.SetBackoff(set.dB);
      break;
    case kInstrSetBasebandDir:
      m.SetBasebandDir(set.dir.c_str());
      break;
    default:
      break;
  }
}

bool CWInstrIIOMultiXcvrMgrThread::AnswersWhileBusy(int32_t message, const CWGetSetData& r) const {
  if (!manager_) return false;
  if (message == kMsgGetParam) {
    switch (r.paramId) {
      case kInstrGetSettings:
      case kInstrGetModel:
      case kInstrGetAutoBackoff:
      case kInstrGetBackoff:
      case kInstrGetBasebandDir:
        return true;
      default:
        return false;
    }
  }
  switch (r.paramId) {
    case kInstrSetSettings:
    case kInstrSetAutoBackoff:
    case kInstrSetBackoff:
    case kInstrSetBasebandDir:
      return true;
    default:
      return false;
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgGetParamWhileBusy(CWGetSetData& r) {
  const View view = ViewNow();
  switch (r.paramId) {
    case kInstrGetSettings: {
      // As the manager's own answer: every group flagged.
      auto copy = std::make_unique<CQInstrIIOMultiXcvrSettings>(view.settings);
      copy->SetAllFlags(true);
      r.SetPointer(copy.release());
      break;
    }
    case kInstrGetModel:
      r.SetInt(view.settings.model);
      break;
    case kInstrGetAutoBackoff:
      r.SetBool(view.autoBackoff);
      break;
    case kInstrGetBackoff:
      r.SetFloat(view.backoff);
      break;
    case kInstrGetBasebandDir:
      r.SetStringCopy(view.basebandDir.c_str());
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgSetParamWhileBusy(CWGetSetData& r) {
  // A copy of the value, for the manager once the job has ended.
  KeptSet set;
  set.id = r.paramId;
  switch (r.paramId) {
    case kInstrSetSettings: {
      const auto* given = static_cast<const CQInstrIIOMultiXcvrSettings*>(r.pointerValue);
      if (given == nullptr) return;  // the manager takes nothing from it
      set.settings = std::make_shared<const CQInstrIIOMultiXcvrSettings>(*given);
      break;
    }
    case kInstrSetAutoBackoff:
      set.on = r.boolValue;
      break;
    case kInstrSetBackoff:
      set.dB = r.floatValue;
      break;
    case kInstrSetBasebandDir:
      // As the manager keeps it: no folder for an empty name.
      set.dir = r.stringValue != nullptr ? std::wstring(r.stringValue) : std::wstring();
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
  kept_.push_back(std::move(set));
}

void CWInstrIIOMultiXcvrMgrThread::AfterMessage() {
  if (kept_.empty()) return;
  std::vector<KeptSet> kept = std::move(kept_);
  kept_.clear();
  if (!manager_) return;
  for (const KeptSet& set : kept) Apply(set, *manager_);
}
