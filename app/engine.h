// CWSorvekEngine: what the Start command does, as a resumable state machine.
//
// A pass finds the transmitters that are on, has the data manager describe and
// read each one's IQ file, runs each transmitter's processing chain
// (CQSampleRateMgr) on it, hands each processed waveform to the instrument
// manager (which loads the board's cyclic transmit buffers and transmits) and
// to the transmitter's plot threads. Execute() performs one small step per
// call, so the engine thread can answer requests between steps.
//
// Every request the engine makes blocks the engine thread until the target
// answers; no step waits on the user-interface thread (status texts go
// through lv::StatusSink, which only posts).
//
// Pass: 1 prepare; 2.1 file information, 2.2 "frequency shift first" cleared,
// 2.3 nothing (the backoff choice stays the user's own); 3.1 read, 3.2
// process, 3.3 hand on and transmit, 3.4 disconnect when a Stop arrived; 4 finish; 5 idle. A Stop ends a running
// pass before its next step (Stop()); one that is waiting to be taken when
// 3.3 is about to ask the board to transmit keeps the pass from the board.
// A transmit request that the instrument manager cut short (a Stop came while
// it worked) answers false: the connection text is not shown.
//
// Status panes: the engine writes panes 0, 1 and 3 (blank at the start and
// end of a pass, the connection text in pane 1). Pane 2 belongs to the
// instrument manager, which shows "Transmitting" exactly while the board
// holds a buffer, whatever the passes do.
//
// The engine owns each transmitter's processing settings and saves and
// recalls them under "Xmtr:<i>:" (i from 0). A transmitter whose keys are
// missing from a file keeps its own current values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/processing/sample_rate_mgr_settings.h"
#include "workers/get_set_data.h"
#include "workers/settings_ledger.h"

class CQAppSettings;
class CQSettingsSave;
class CQCArrayTD;
class CQFileDataBlock;
class CQSampleRateMgr;
struct CQFileInfo;
class CQInstrIIOMultiXcvrSettings;
class CWUIThread;
namespace lv {
class StatusSink;
}

// Engine states.
enum : int32_t {
  kEngineStatePrepare = 1,
  kEngineStateFileInfo = 2,
  kEngineStateTransmit = 3,
  kEngineStateFinish = 4,
  kEngineStateIdle = 5,
};

// The memory the chains of one pass may take together, by their estimates
// (CQSampleRateMgr::EstimatePeakBytes): chains start side by side while the
// next one fits, one at a time beyond it.
inline constexpr int64_t kPassChainBudget = int64_t{1200} << 20;

// Request ids of the engine (get and set).
enum : int32_t {
  kEngineParamState = 1,       // int
  // Processing settings of transmitter `index`. Get: a pointer to a new
  // CQSampleRateMgrSettings copied from the manager, which the requester
  // deletes. Set: a pointer to a CQSampleRateMgrSettings the manager copies
  // (the requester keeps it); a field that differs marks the manager changed.
  kEngineParamProcessing = 3,
  kEngineParamStatusBar = 4,   // set only: pointer to an lv::StatusSink (may be null)
  // Set only: a pointer to a CQProcessingEdits (what a window changed in
  // transmitter `index`'s processing settings): the fields in which edited
  // differs from shown are stored, every other field keeps what the engine
  // holds then (a Recall given meanwhile included).
  kEngineParamProcessingEdits = 5,
};

// Request ids the engine uses on the data manager.
enum : int32_t {
  kDataMgrGetFileInfo = 7,  // CQFileInfo*, index = transmitter; a new record the requester owns
  kDataMgrSetReadData = 9,  // CQFileDataBlock*, index = transmitter; filled in place
  kDataMgrFileName = 6,     // get: wide string, index = transmitter
};

// Request id a plot thread takes a waveform with (CQCArrayTD*, copied).
inline constexpr int32_t kPlotSetData = 1;

// Plot threads of one transmitter, in the order they get each waveform.
struct CWEnginePlots {
  CWUIThread* timeDomain = nullptr;
  CWUIThread* spectrum = nullptr;
  CWUIThread* persistence = nullptr;
  CWUIThread* spectrogram = nullptr;
};

// The threads the engine talks to. Not owned; they outlive the engine thread.
struct CWEngineLinks {
  CWUIThread* dataManager = nullptr;
  CWUIThread* instrumentManager = nullptr;
  std::vector<CWEnginePlots> plots;  // one per transmitter; may be shorter (no plots)
};

class CWSorvekEngine {
 public:
  CWSorvekEngine(int transmitters, int receivers, const CWEngineLinks& links);
  ~CWSorvekEngine();
  CWSorvekEngine(const CWSorvekEngine&) = delete;
  CWSorvekEngine& operator=(const CWSorvekEngine&) = delete;

  // Request handlers of the engine thread. Throw CQError* (the thread's base
  // stores it in the request and releases the requester).
  void GetParam(CWGetSetData& request);
  void SetParam(CWGetSetData& request);

  // The requests that only read or store settings (a transmitter's
  // processing settings), answered by the handlers above whether in turn or
  // while a step waits on another worker (the engine thread serves them
  // then). A get reads, and a save writes, what the next Start will use; a
  // set (and a recall) is stored for the Start its message's stamp belongs
  // to (CWSettingsLedger): the pass of a Start takes the sets stamped before
  // it, and a set stamped after it waits for the next Start.
  static bool IsSettingsRequest(int32_t id);
  // The stamp of the message being handled (the engine thread's); unset, each
  // set is stamped anew (it belongs to the next Start).
  void SetMessageStamp(std::function<CWStamp()> stamp) { messageStamp_ = std::move(stamp); }
  // Whether the pass waits to take its settings: a group of settings changes
  // opened before its Start (a window's OK, a Recall) is still open. The
  // engine thread takes no step meanwhile and serves its queue; it is told
  // when a group closes (CWSettingsLedger::AddGroupClosedListener).
  bool AwaitingSettings() const { return awaitingSettings_; }

  // One step of the pass. False only when the engine is idle. On failure the
  // status bar is cleared, the board is disconnected (message 25 to the
  // instrument manager), the engine goes idle and the error is thrown on.
  bool Execute();

  // The processing settings of every transmitter under "Xmtr:<i>:". Errors are
  // thrown on with the operation's name appended.
  void SaveSettings(CQSettingsSave* store);
  void RecallSettings(CQAppSettings* store);

  int32_t State() const { return state_; }
  void SetState(int32_t state);
  // Folds what no record will be asked for again into the base of the
  // processing settings' log (the engine thread, after each message).
  void FoldSettings();
  // A Start (its message's generation): the pass begins at state 1, and an
  // earlier Stop no longer counts.
  void BeginPass(uint64_t startGeneration);
  // A Stop: panes 0, 1 and 3 go blank; a running pass ends now (engine
  // idle, the board let go); while idle it is only marked.
  void Stop();
  bool StopRequested() const { return stopRequest_; }
  // Asks whether a Start or Stop is waiting to be taken (the engine thread's
  // queue); checked before the pass asks the board to transmit.
  void SetStopPending(std::function<bool()> pending) { stopPending_ = std::move(pending); }
  // The number of the last Stop put (the engine thread counts them), read
  // before the pass looks for a waiting Stop; its transmit request and its
  // disconnects carry it, so the instrument manager can refuse a request
  // made before a Stop it has served.
  void SetStopCount(std::function<uint64_t()> count) { stopCount_ = std::move(count); }
  // Runs between the pass's last look for a waiting Stop and its transmit
  // request (tests hold the engine there; empty in the program).
  void SetBeforeTransmitRequest(std::function<void()> hook) { beforeTransmitRequest_ = std::move(hook); }
  // Runs between two steps of a transmitter's processing chain, on the
  // thread that runs that chain (tests hold the pass there; empty in the
  // program).
  void SetBetweenChainSteps(std::function<void()> hook) { betweenChainSteps_ = std::move(hook); }

 private:
  // Transmitter i's processing manager; "Invalid transmitter index." outside 0..n-1.
  CQSampleRateMgr* Processing(int i);
  // The processing settings of every transmitter, as stored for the next
  // Start and as the running pass took them (the managers hold the latter).
  using ProcessingRecords = std::vector<CQSampleRateMgrSettings>;
  // Stores a change of transmitter i's settings: a record (taken as the
  // manager takes it) or, with shown, a window's edits over what it showed.
  void StoreProcessing(int i, const CQSampleRateMgrSettings& settings, const CQSampleRateMgrSettings* shown = nullptr);
  uint64_t MessageGeneration() const;
  // Holds the running pass's generation (CWSettingsLedger) while the engine
  // is not idle: the pass's own change is stored there, and the workers
  // take the pass's records as of it.
  void HoldPass();
  // The pass's settings: false while a group opened before its Start is open.
  bool TakePassSettings();
  void Step();
  // False while the pass waits for its settings (nothing done).
  bool Prepare();
  void ReadFileInfo();
  // Refuses a described file rate that no board could be given (transmitter i).
  void CheckFileRate(int i, double rate);
  void ClearFreqShiftFirst();
  void ReadData();
  void Process();
  // Runs the chains of the transmitters listed, side by side (see engine.cpp).
  void RunChains(const std::vector<int>& todo);
  void HandOn();
  void FinishPass();
  void ClearStatus();
  void Disconnect();

  bool connectionTextShown_ = false;
  int32_t numXmtrs_;
  int32_t numRcvrs_;
  int32_t activeCount_ = 0;
  bool stopRequest_ = false;
  std::function<bool()> stopPending_;
  std::function<uint64_t()> stopCount_;
  std::function<void()> beforeTransmitRequest_;
  std::function<void()> betweenChainSteps_;
  int32_t state_ = kEngineStateIdle;
  int32_t subStep_ = 0;
  lv::StatusSink* statusBar_ = nullptr;
  CWEngineLinks links_;
  std::vector<bool> active_;
  std::vector<bool> newData_;
  std::vector<std::unique_ptr<CQFileInfo>> fileInfo_;
  std::vector<std::unique_ptr<CQFileDataBlock>> dataBlocks_;
  std::vector<std::unique_ptr<CQCArrayTD>> outputs_;
  std::vector<std::unique_ptr<CQSampleRateMgr>> processing_;
  CWSettingsLog<ProcessingRecords> processingLog_;
  std::function<CWStamp()> messageStamp_;
  uint64_t startGeneration_ = 0;  // the running pass's Start
  CWGenerationHold passHold_;
  bool awaitingSettings_ = false;
  // A copy of the instrument manager's settings, fetched at the start of each pass.
  std::unique_ptr<CQInstrIIOMultiXcvrSettings> xcvrSettings_;
};
