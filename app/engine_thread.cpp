#include "app/engine_thread.h"

#include <algorithm>
#include <vector>

#include "core/call_stack.h"
#include "core/error.h"
#include "xcvr/instr_thread.h"

void PutStartCommand(CWUIThread* engine) {
  if (!engine) return;
  // A generation of its own, also inside a group (an OK waiting for one of
  // its requests): everything stamped before it is this Start's.
  // Held until the message holds it: no log folds past it meanwhile.
  CWGenerationHold generation;
  const CWStampScope start(CWStamp{generation.HoldNew(), true});
  engine->PutMessageInPlaceOf(kMsgEngineStart, {kMsgEngineStart, kMsgEngineStop});
  // Known once put: a pass of an earlier Start, seeing it, has a newer one
  // waiting behind it.
  CWSettingsLedger::StartGiven(generation.Generation());
}

void PutStopCommand(CWUIThread* engine, CWUIThread* instrumentManager) {
  uint64_t stop = 0;
  if (engine) {
    engine->PutMessageInPlaceOf(kMsgEngineStop, {kMsgEngineStart, kMsgEngineStop});
    // Counted only now, in its queue: an engine that reads this count
    // before its look into the queue finds the Stop there.
    if (auto* counting = dynamic_cast<CWSorvekEngineThread*>(engine)) stop = counting->CountStop();
  }
  if (instrumentManager) {
    // Known to the board's thread at once, before its disconnect is put:
    // every step of a job asked for before this Stop sees it.
    if (auto* board = dynamic_cast<CWInstrIIOMultiXcvrMgrThread*>(instrumentManager); board && stop != 0) {
      board->StopGiven(stop);
    }
    instrumentManager->PutMessageInPlaceOf(kMsgInstrDisconnect, {kMsgInstrDisconnect}, nullptr, stop);
  }
}

CWSorvekEngineThread::CWSorvekEngineThread(int transmitters, int receivers, const CWEngineLinks& links)
    : CWUIThread("CWSorvekEngineThread", "SorvekEngine"),
      numXmtrs_(transmitters),
      numRcvrs_(receivers),
      links_(links) {}

CWSorvekEngineThread::~CWSorvekEngineThread() { StopAndJoin(); }

bool CWSorvekEngineThread::InitInstance() {
  engine_ = std::make_unique<CWSorvekEngine>(numXmtrs_, numRcvrs_, links_);
  // A Start or Stop put into the queue while a step runs is taken only after
  // it; the engine looks into the queue before it asks the board to transmit.
  engine_->SetStopPending([this] { return Superseded(); });
  engine_->SetStopCount([this] { return stops_.load(); });
  engine_->SetBeforeTransmitRequest(beforeTransmitRequest_);
  engine_->SetBetweenChainSteps(betweenChainSteps_);
  engine_->SetMessageStamp([this] { return MessageStamp(); });
  // A pass waiting for a group of settings changes to close goes on when
  // one closes (a continue with nothing to do otherwise runs no step).
  groupListener_ = CWSettingsLedger::AddGroupClosedListener([this] { PutMessageIfAbsent(kMsgEngineContinue); });
  // A window asking for a transmitter's processing settings, or storing
  // them, is answered while a step waits on the board or another worker.
  ServeWhileWaiting();
  return true;
}

void CWSorvekEngineThread::ExitInstance() {
  CWSettingsLedger::RemoveGroupClosedListener(groupListener_);
  groupListener_ = 0;
  engine_.reset();
}

void CWSorvekEngineThread::OnMessage(const CWThreadMessage& msg) {
  switch (msg.id) {
    case kMsgEngineStart:
      OnMsgEngineStart();
      return;
    case kMsgEngineStop:
      OnMsgEngineStop();
      return;
    case kMsgEngineContinue:
      OnMsgEngineContinue();
      return;
    default:
      CWUIThread::OnMessage(msg);
  }
}

void CWSorvekEngineThread::OnMsgGetParam(CWGetSetData& request) { engine_->GetParam(request); }

void CWSorvekEngineThread::OnMsgSetParam(CWGetSetData& request) { engine_->SetParam(request); }

bool CWSorvekEngineThread::AnswersWhileBusy(int32_t message, const CWGetSetData* request) const {
  // A recall and a save only read the file and store, or read and write
  // the file; a bad index or a missing record is answered by the same
  // handlers, with the error they give in turn.
  if (message == kMsgRecallSettings || message == kMsgSaveSettings) return true;
  return request != nullptr && CWSorvekEngine::IsSettingsRequest(request->paramId);
}

bool CWSorvekEngineThread::MayBeOvertaken(int32_t message) const {
  // A Start only begins a pass, a Stop only ends one, a continue runs a
  // step (which reads the settings as they are then): a settings request
  // behind them gets the answer it would get in order.
  return message == kMsgEngineStart || message == kMsgEngineStop || message == kMsgEngineContinue;
}

void CWSorvekEngineThread::AfterMessage() {
  if (engine_) engine_->FoldSettings();
}

void CWSorvekEngineThread::OnMsgSaveSettings(CQSettingsSave& settings) { engine_->SaveSettings(&settings); }

void CWSorvekEngineThread::OnMsgRecallSettings(CQAppSettings& settings) { engine_->RecallSettings(&settings); }

void CWSorvekEngineThread::OnMsgEngineStart() {
  lv::Named("CWSorvekEngineThread::OnMsgEngineStart", [&] {
    // Starts already queued stand for this one, and a continue token of the
    // pass being restarted must not run a step of the old pass.
    // The newest of them gives the pass its generation.
    uint64_t generation = MessageStamp().generation;
    std::vector<CWThreadMessage> later;
    CWThreadMessage next;
    while (RetrieveMessageIf([](const CWThreadMessage& m) { return m.id == kMsgEngineStart; }, &next,
                             [](const CWThreadMessage&) { return true; })) {
      generation = std::max(generation, next.stamp.generation);
      later.push_back(next);
    }
    while (IsMessageInQueue(kMsgEngineContinue, true)) {
    }
    engine_->BeginPass(generation);
    // The pass holds its generation now.
    for (const CWThreadMessage& m : later) Finished(m);
    PutMessageIfAbsent(kMsgEngineContinue);
  });
}

bool CWSorvekEngineThread::Superseded() {
  return IsMessageInQueue(kMsgEngineStop, false) || IsMessageInQueue(kMsgEngineStart, false);
}

void CWSorvekEngineThread::OnMsgEngineStop() {
  // The pass ends here, before its next step; its continue token goes.
  while (IsMessageInQueue(kMsgEngineContinue, true)) {
  }
  engine_->Stop();
}

void CWSorvekEngineThread::OnMsgEngineContinue() {
  lv::Named("CWSorvekEngineThread::OnMsgEngineContinue", [&] {
    while (IsMessageInQueue(kMsgEngineContinue, true)) {
    }
    // A waiting get or set is older than the next step: the token goes behind it.
    if (IsMessageInQueue(2, false) || IsMessageInQueue(3, false)) {
      PutMessageIfAbsent(kMsgEngineContinue);
      return;
    }
    try {
      if (engine_->Execute() && engine_->State() != kEngineStateIdle && !engine_->AwaitingSettings()) {
        PutMessageIfAbsent(kMsgEngineContinue);
      }
    } catch (CQError* e) {
      // The user pressed Stop (or Start again) while this step waited (on a
      // board that did not answer): the pass has ended as the press asked,
      // and the step's error (a connection lost, "start again") would only
      // contradict it.
      if (Superseded()) {
        delete e;
        return;
      }
      throw;
    }
  });
}
