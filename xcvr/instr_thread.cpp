#include "xcvr/instr_thread.h"

#include <algorithm>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "workers/settings_file.h"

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
    // A Stop given while a transmission works with a slow board cuts it
    // short before its samples go out, and ends it before any later request
    // once they are out (Transmit looks before each request to the board):
    // its disconnect waiting, or its number given after the job was asked
    // for (also once the disconnect has gone from the queue).
    manager_->SetStopPending([this] {
      return givenStop_.load() > jobStop_ || IsMessageInQueue(kMsgInstrDisconnect, false);
    });
    // A Start given after the one whose pass put the job in hand.
    manager_->SetSuperseded([this] {
      const CWStamp& stamp = MessageStamp();
      return stamp.ofPass && CWSettingsLedger::LastStartGiven() > stamp.generation;
    });
    // A window asking for the settings or storing them is answered between
    // the board requests of a job under way, not after the whole job.
    manager_->SetBetweenRequests([this] { ServeWhileBusy(); });
    log_ = std::make_unique<CWSettingsLog<CQInstrStoredSettings>>(manager_->Stored());
    pass_.reset();
    passGeneration_ = 0;
    holdsPass_ = false;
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

void CWInstrIIOMultiXcvrMgrThread::StopGiven(uint64_t stop) {
  uint64_t given = givenStop_.load();
  while (given < stop && !givenStop_.compare_exchange_weak(given, stop)) {
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrConnect() {
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrConnect", [&] {
    jobStop_ = givenStop_.load();
    Manager();
    HoldNextSettings();
    Manager().Connect();
  });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrDisconnect(uint64_t stop) {
  // Counted before the board is let go: a request made before this Stop is
  // refused even when the disconnect itself fails.
  servedStop_ = std::max(servedStop_, stop);
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrDisconnect", [&] { Manager().Disconnect(); });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgInstrTransmit() {
  Named("CWInstrIIOMultiXcvrMgrThread::OnMsgInstrTransmit", [&] {
    jobStop_ = givenStop_.load();
    Manager();
    HoldNextSettings();
    Manager().Transmit();
  });
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgGetParam(CWGetSetData& r) {
  CWInstrIIOMultiXcvrMgr& m = Manager();
  if (IsSettingsRequest(true, r.paramId)) {
    // A pass reads the settings of its Start; anyone else what the next
    // Start will use.
    if (MessageStamp().ofPass) {
      HoldPassSettings();
      Read(m.Stored(), r);
    } else {
      Read(log_->Next(), r);
    }
    return;
  }
  if (MessageStamp().ofPass) {
    HoldPassSettings();
  } else if (r.paramId == kInstrGetAcquireNow || r.paramId == kInstrGetTransmitNow) {
    HoldNextSettings();
  }
  switch (r.paramId) {
    case kInstrGetRcvrData:
      r.SetArrayTD(m.GetRcvrData(r.index));
      break;
    case kInstrGetDescription:
      r.SetStringCopy(m.GetConnectionDescription());
      break;
    case kInstrGetRcvrOn:
      r.SetBool(m.GetRcvrOn(r.index));
      break;
    case kInstrGetAcquireNow:
      jobStop_ = givenStop_.load();
      r.SetBool(m.GetAcquireNow());
      break;
    case kInstrGetTransmitNow: {
      // Made before a Stop already served (its maker looked for a waiting
      // Stop just before that Stop was put): refused, as a transmission
      // cut short by that Stop would be.
      const auto seen = static_cast<uint64_t>(static_cast<uint32_t>(r.index));
      if (seen < servedStop_) {
        r.SetBool(false);
        break;
      }
      // A Stop given after the one its maker saw ends it, at whatever step.
      jobStop_ = seen;
      r.SetBool(m.GetTransmitNow());
      break;
    }
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgSetParam(CWGetSetData& r) {
  CWInstrIIOMultiXcvrMgr& m = Manager();
  if (IsSettingsRequest(false, r.paramId)) {
    Keep(CopySet(r));
    return;
  }
  if (MessageStamp().ofPass) HoldPassSettings();
  switch (r.paramId) {
    case kInstrSetXmtrData:
      m.SetXmtrData(static_cast<const CQCArrayTD*>(r.pointerValue), r.index);
      break;
    case kInstrSetStatusSink:
      m.SetStatusSink(static_cast<lv::StatusSink*>(r.pointerValue));
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgSaveSettings(CQSettingsSave& settings) {
  // The base names this handler in the call stack of an error that leaves it.
  Manager();
  log_->AsOf(settings.Generation()).requested.SaveSettings(&settings);
}

void CWInstrIIOMultiXcvrMgrThread::OnMsgRecallSettings(CQAppSettings& settings) {
  Manager();
  // Every group of the file is stored as a set of all of them would be.
  auto recalled = std::make_shared<CQInstrIIOMultiXcvrSettings>(numXmtrs_, numRcvrs_);
  recalled->RecallSettings(&settings);
  SettingsSet set;
  set.id = kInstrSetSettings;
  set.settings = std::move(recalled);
  Keep(set);
}

// ---- settings requests ---------------------------------------------------------

bool CWInstrIIOMultiXcvrMgrThread::IsSettingsRequest(bool get, int32_t id) {
  if (get) {
    return id == kInstrGetSettings || id == kInstrGetModel || id == kInstrGetAutoBackoff || id == kInstrGetBackoff ||
           id == kInstrGetBasebandDir;
  }
  return id == kInstrSetSettings || id == kInstrSetSettingsEdits || id == kInstrSetAutoBackoff ||
         id == kInstrSetBackoff || id == kInstrSetBasebandDir;
}

CWInstrIIOMultiXcvrMgrThread::SettingsSet CWInstrIIOMultiXcvrMgrThread::CopySet(const CWGetSetData& r) {
  SettingsSet set;
  set.id = r.paramId;
  switch (r.paramId) {
    case kInstrSetSettings:
      // A null record stores nothing.
      if (r.pointerValue != nullptr) {
        set.settings = std::make_shared<const CQInstrIIOMultiXcvrSettings>(
            *static_cast<const CQInstrIIOMultiXcvrSettings*>(r.pointerValue));
      }
      break;
    case kInstrSetSettingsEdits: {
      const auto* edits = static_cast<const CQInstrSettingsEdits*>(r.pointerValue);
      if (edits == nullptr || edits->shown == nullptr || edits->edited == nullptr) {
        throw new CQError("Null pointer to input data.");
      }
      set.shown = std::make_shared<const CQInstrIIOMultiXcvrSettings>(*edits->shown);
      set.settings = std::make_shared<const CQInstrIIOMultiXcvrSettings>(*edits->edited);
      break;
    }
    case kInstrSetAutoBackoff:
      set.on = r.boolValue;
      break;
    case kInstrSetBackoff:
      set.dB = r.floatValue;
      break;
    case kInstrSetBasebandDir:
      set.dir = r.stringValue != nullptr ? std::wstring(r.stringValue) : std::wstring();
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
  return set;
}

bool CWInstrIIOMultiXcvrMgrThread::Store(const SettingsSet& set, CQInstrStoredSettings& stored) {
  switch (set.id) {
    case kInstrSetSettings:
      stored.SetSettings(set.settings.get());
      return false;
    case kInstrSetSettingsEdits:
      stored.requested.TakeEdits(*set.shown, *set.settings);
      return false;
    case kInstrSetAutoBackoff:
      return stored.SetAutoBackoff(set.on);
    case kInstrSetBackoff:
      return stored.SetBackoff(set.dB);
    case kInstrSetBasebandDir:
      stored.SetBasebandDir(set.dir.c_str());
      return false;
    default:
      return false;
  }
}

void CWInstrIIOMultiXcvrMgrThread::Read(const CQInstrStoredSettings& stored, CWGetSetData& r) {
  switch (r.paramId) {
    case kInstrGetSettings: {
      // The requester gets its own copy, every group flagged.
      auto copy = std::make_unique<CQInstrIIOMultiXcvrSettings>(stored.requested);
      copy->SetAllFlags(true);
      r.SetPointer(copy.release());
      break;
    }
    case kInstrGetModel:
      r.SetInt(stored.requested.model);
      break;
    case kInstrGetAutoBackoff:
      r.SetBool(stored.autoBackoff);
      break;
    case kInstrGetBackoff:
      r.SetFloat(stored.backoff);
      break;
    case kInstrGetBasebandDir:
      r.SetStringCopy(stored.basebandDir.c_str());
      break;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void CWInstrIIOMultiXcvrMgrThread::Keep(const SettingsSet& set) {
  log_->Store(MessageStamp().generation, [set](CQInstrStoredSettings& stored) { Store(set, stored); });
}

namespace {

// Every field of the record, the receivers' gain modes included.
void Assign(CQInstrStoredSettings& to, const CQInstrStoredSettings& from) {
  to.requested.CopyFrom(&from.requested);
  for (int i = 0; i < to.requested.NumRcvrs() && i < from.requested.NumRcvrs(); ++i) {
    to.requested.Rcvr(i).gainMode = from.requested.Rcvr(i).gainMode;
  }
  to.autoBackoff = from.autoBackoff;
  to.backoff = from.backoff;
  to.basebandDir = from.basebandDir;
}

}  // namespace

void CWInstrIIOMultiXcvrMgrThread::Hold(const CQInstrStoredSettings& record) {
  manager_->ChangeStored([&](CQInstrStoredSettings& stored) {
    // What the pass scales by changes with the backoff choice, as the
    // backoff's own setters say.
    const bool scale = stored.autoBackoff != record.autoBackoff || stored.backoff != record.backoff;
    Assign(stored, record);
    return scale;
  });
  given_ = std::make_unique<CQInstrStoredSettings>(record);
}

void CWInstrIIOMultiXcvrMgrThread::HoldPassSettings() {
  const CWStamp& stamp = MessageStamp();
  if (!stamp.ofPass) return;
  if (!pass_ || stamp.generation != passGeneration_) {
    passGeneration_ = stamp.generation;
    pass_ = std::make_unique<CQInstrStoredSettings>(log_->AsOf(stamp.generation));
    holdsPass_ = false;
  }
  if (!holdsPass_) {
    Hold(*pass_);
    holdsPass_ = true;
  }
}

void CWInstrIIOMultiXcvrMgrThread::HoldNextSettings() {
  Hold(log_->Next());
  holdsPass_ = false;
}

bool CWInstrIIOMultiXcvrMgrThread::AnswersWhileBusy(int32_t message, const CWGetSetData* r) const {
  if (!manager_) return false;
  if (message == kMsgRecallSettings || message == kMsgSaveSettings) return true;
  return r != nullptr && IsSettingsRequest(message == kMsgGetParam, r->paramId);
}

bool CWInstrIIOMultiXcvrMgrThread::MayBeOvertaken(int32_t message) const {
  // A disconnect only lets the board go: it neither reads nor stores the
  // settings, so a settings request behind it gets the answer it would get
  // in order (and a window's OK is not held until the Stop has ended).
  return message == kMsgInstrDisconnect;
}

void CWInstrIIOMultiXcvrMgrThread::AfterMessage() {
  if (!manager_ || !log_) return;
  if (given_) {
    // What the board requests of a job settled (the backoff the family
    // gives, a centre the board shares) stays: stored as a change of the
    // job's message, where the user gave it (a pass's where its Start was
    // given), under every change stamped after it; and in the pass's own
    // record.
    const CQInstrStoredSettings& after = manager_->Stored();
    CQInstrIIOMultiXcvrSettings probe(given_->requested);
    const bool changed = probe.TakeEdits(given_->requested, after.requested) ||
                         after.autoBackoff != given_->autoBackoff || after.backoff != given_->backoff ||
                         after.basebandDir != given_->basebandDir;
    if (changed) {
      auto given = std::make_shared<const CQInstrStoredSettings>(*given_);
      auto settled = std::make_shared<const CQInstrStoredSettings>(after);
      auto settle = [given, settled](CQInstrStoredSettings& into) {
        into.requested.TakeEdits(given->requested, settled->requested);
        if (settled->autoBackoff != given->autoBackoff) into.autoBackoff = settled->autoBackoff;
        if (settled->backoff != given->backoff) into.backoff = settled->backoff;
        if (settled->basebandDir != given->basebandDir) into.basebandDir = settled->basebandDir;
      };
      log_->Store(MessageStamp().generation, settle);
      if (holdsPass_ && pass_) settle(*pass_);
      given_ = std::make_unique<CQInstrStoredSettings>(after);
    }
  }
  // What no record will be asked for again goes into the log's base.
  log_->Fold(CWSettingsLedger::Settled());
}
