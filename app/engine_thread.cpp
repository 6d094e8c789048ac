#include "app/engine_thread.h"

#include "core/call_stack.h"
#include "core/error.h"

CWSorvekEngineThread::CWSorvekEngineThread(int transmitters, int receivers, const CWEngineLinks& links)
    : CWUIThread("CWSorvekEngineThread", "SorvekEngine"),
      numXmtrs_(transmitters),
      numRcvrs_(receivers),
      links_(links) {}

CWSorvekEngineThread::~CWSorvekEngineThread() { StopAndJoin(); }

bool CWSorvekEngineThread::InitInstance() {
  engine_ = std::make_unique<CWSorvekEngine>(numXmtrs_, numRcvrs_, links_);
  // A Stop put into the queue while a step runs is taken only after it; the
  // engine looks into the queue before it asks the board to transmit.
  engine_->SetStopPending([this] { return IsMessageInQueue(kMsgEngineStop, false); });
  return true;
}

void CWSorvekEngineThread::ExitInstance() { engine_.reset(); }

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

void CWSorvekEngineThread::OnMsgSaveSettings(CQSettingsSave& settings) { engine_->SaveSettings(&settings); }

void CWSorvekEngineThread::OnMsgRecallSettings(CQAppSettings& settings) { engine_->RecallSettings(&settings); }

void CWSorvekEngineThread::OnMsgEngineStart() {
  lv::Named("CWSorvekEngineThread::OnMsgEngineStart", [&] {
    // Starts already queued stand for this one, and a continue token of the
    // pass being restarted must not run a step of the old pass.
    while (IsMessageInQueue(kMsgEngineStart, true)) {
    }
    while (IsMessageInQueue(kMsgEngineContinue, true)) {
    }
    engine_->BeginPass();
    PutMessageIfAbsent(kMsgEngineContinue);
  });
}

void CWSorvekEngineThread::OnMsgEngineStop() { engine_->RequestStop(); }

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
      if (engine_->Execute() && engine_->State() != kEngineStateIdle) {
        PutMessageIfAbsent(kMsgEngineContinue);
      }
    } catch (CQError* e) {
      // The user pressed Stop while this step waited (on a board that did
      // not answer): the pass has ended as the Stop asked, and the step's
      // error (a connection lost, "start again") would only contradict it.
      if (IsMessageInQueue(kMsgEngineStop, false)) {
        delete e;
        return;
      }
      throw;
    }
  });
}
