// CWSorvekEngineThread: the worker that hosts the engine.
//
// Start (message 30) restarts the pass at state 1 and queues one continue
// token (33) to the thread's own queue; each continue runs one engine step and
// queues the next token, unless a get or set request is waiting, which is
// older and goes first. At most one continue token is queued at any time.
// A pass whose Start was given while a group of settings changes was open
// (a window's OK on its way, a Recall going from worker to worker) takes no
// step until the group has closed: the thread serves its queue meanwhile, and
// the group's close puts the token again.
// Stop (31) blanks panes 0, 1 and 3 and ends a running pass at once,
// between two steps: the pass takes no further step and the board is let go
// (message 25 to the instrument manager); a Stop while idle only marks.
// A Start or Stop waiting in the queue supersedes the pass: it does not ask
// the board to transmit, and an error of its step is not shown (the user
// stopped or restarted it while it waited). An error in a step ends the pass
// (the engine clears its panes and disconnects) and is shown once by the
// thread's OnIdle. Save (5) and recall (6) write and read the processing
// settings of every transmitter.
//
// The main window's Start and Stop go through PutStartCommand and
// PutStopCommand: each press goes to the back of the queue in place of a
// Start or Stop still waiting there, so the last press decides how the board
// ends, and a storm of presses never takes more than one slot.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "app/engine.h"
#include "workers/ui_thread.h"

// Messages of the engine thread.
enum : int32_t { kMsgEngineStart = 30, kMsgEngineStop = 31, kMsgEngineContinue = 33 };

// Start (F5): a message 30 at the back of the engine thread's queue, in place
// of a Start or Stop still waiting there. Does nothing without an engine.
void PutStartCommand(CWUIThread* engine);
// Stop (Shift+F5): a message 31 at the back of the engine thread's queue in
// place of a Start or Stop still waiting there, and a disconnect (25) at the
// back of the instrument manager's in place of one still waiting there, so it
// comes after any transmit request already made, which it cuts short before
// the samples go out. The Stop is counted once it is in the engine's queue,
// and its disconnect carries the count: a transmit request the engine made
// before it saw this Stop is refused once the disconnect has been served.
// Only puts messages (it waits only for room in a full queue). Either thread
// may be null.
void PutStopCommand(CWUIThread* engine, CWUIThread* instrumentManager);

class CWSorvekEngineThread : public CWUIThread {
 public:
  // links: the threads the engine talks to; they must outlive this thread.
  CWSorvekEngineThread(int transmitters, int receivers, const CWEngineLinks& links);
  ~CWSorvekEngineThread() override;

  // Counts a Stop put into the queue; its number.
  uint64_t CountStop() { return stops_.fetch_add(1) + 1; }
  // The engine's hook between its last look for a waiting Stop and its
  // transmit request (tests); set before the thread starts.
  void SetBeforeTransmitRequest(std::function<void()> hook) { beforeTransmitRequest_ = std::move(hook); }
  // The engine's hook between two steps of a processing chain (tests); set
  // before the thread starts.
  void SetBetweenChainSteps(std::function<void()> hook) { betweenChainSteps_ = std::move(hook); }

 protected:
  bool InitInstance() override;
  void ExitInstance() override;
  void OnMessage(const CWThreadMessage& msg) override;
  void OnMsgGetParam(CWGetSetData& request) override;
  void OnMsgSetParam(CWGetSetData& request) override;
  void OnMsgSaveSettings(CQSettingsSave& settings) override;
  void OnMsgRecallSettings(CQAppSettings& settings) override;
  bool AnswersWhileBusy(int32_t message, const CWGetSetData* request) const override;
  bool MayBeOvertaken(int32_t message) const override;
  void AfterMessage() override;

 private:
  void OnMsgEngineStart();
  void OnMsgEngineStop();
  void OnMsgEngineContinue();
  // A Start or Stop is waiting in the queue: the pass running now is over.
  bool Superseded();

  int numXmtrs_;
  int numRcvrs_;
  CWEngineLinks links_;
  std::unique_ptr<CWSorvekEngine> engine_;
  std::atomic<uint64_t> stops_{0};  // Stops put so far (any thread counts, the engine reads)
  std::function<void()> beforeTransmitRequest_;
  std::function<void()> betweenChainSteps_;
  int groupListener_ = 0;
};
