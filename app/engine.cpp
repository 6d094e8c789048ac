#include "app/engine.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <cwchar>
#include <string>

#include "core/call_stack.h"
#include "workers/settings_file.h"
#include "workers/ui_thread.h"
#include "core/arrays/carray.h"
#include "core/arrays/work_blocks.h"
#include "core/error.h"
#include "core/processing/sample_rate_mgr.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "iqfiles/formats/file_info.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/random.h"
#include "platform/status_sink.h"
#include "core/value_text.h"
#include "platform/text.h"
#include "xcvr/instr_adi.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"
#include "xcvr/multi_xcvr.h"

// The processing chain refuses results the transmitter could not play.
static_assert(kMaxProcessedSamples == kMaxTransmitSamples);
static_assert(static_cast<int>(kDataMgrFileName) == static_cast<int>(CWMultiDataMgrThread::kParamFileName));

namespace {

constexpr int kStatusPanes = 4;
constexpr int kInstrumentPane = 2;

void Require(CWUIThread* thread, const char* what) {
  if (thread == nullptr) {
    throw new CQError((std::string("Programming error: no ") + what + " thread.").c_str(),
                      "CWSorvekEngine::Execute");
  }
}

// "Xmtr:<i>:", the key prefix of transmitter i's processing settings.
struct XmtrPrefix {
  explicit XmtrPrefix(int i) { std::swprintf(text, sizeof text / sizeof text[0], L"Xmtr:%d:", i); }
  wchar_t text[32] = {};
};

}  // namespace

CWSorvekEngine::CWSorvekEngine(int transmitters, int receivers, const CWEngineLinks& links)
    : numXmtrs_(transmitters < 0 ? 0 : transmitters),
      numRcvrs_(receivers < 0 ? 0 : receivers),
      links_(links),
      active_(static_cast<size_t>(numXmtrs_), false),
      newData_(static_cast<size_t>(numXmtrs_), false),
      fileInfo_(static_cast<size_t>(numXmtrs_)),
      dataBlocks_(static_cast<size_t>(numXmtrs_)),
      outputs_(static_cast<size_t>(numXmtrs_)),
      processingLog_(ProcessingRecords{}) {
  processing_.reserve(static_cast<size_t>(numXmtrs_));
  ProcessingRecords records(static_cast<size_t>(numXmtrs_));
  for (int i = 0; i < numXmtrs_; ++i) {
    processing_.push_back(std::make_unique<CQSampleRateMgr>());
    records[static_cast<size_t>(i)].CopyFrom(processing_.back()->GetSettings());
  }
  processingLog_ = CWSettingsLog<ProcessingRecords>(std::move(records));
}

CWSorvekEngine::~CWSorvekEngine() = default;

void CWSorvekEngine::SetState(int32_t state) {
  state_ = state;
  subStep_ = 1;
  HoldPass();
}

void CWSorvekEngine::HoldPass() {
  if (state_ == kEngineStateIdle) {
    passHold_.Reset();
  } else {
    passHold_.Hold(startGeneration_);
  }
}

void CWSorvekEngine::FoldSettings() { processingLog_.Fold(CWSettingsLedger::Settled()); }

void CWSorvekEngine::BeginPass(uint64_t startGeneration) {
  // Cleared when the Start is taken, not in the first step: a Stop that
  // follows the Start before that step runs belongs to this pass.
  stopRequest_ = false;
  startGeneration_ = startGeneration;
  SetState(kEngineStatePrepare);
}

void CWSorvekEngine::Stop() {
  // The connection text goes whether a pass runs or not: the Stop lets the
  // board go.
  ClearStatus();
  if (state_ == kEngineStateIdle) {
    stopRequest_ = true;
    return;
  }
  // The pass takes no further step, and whatever it handed the board is let go.
  state_ = kEngineStateIdle;
  subStep_ = 0;
  stopRequest_ = false;
  awaitingSettings_ = false;
  HoldPass();
  Disconnect();
}

CQSampleRateMgr* CWSorvekEngine::Processing(int i) {
  if (i < 0 || i >= numXmtrs_) throw new CQError("Invalid transmitter index.");
  return processing_[static_cast<size_t>(i)].get();
}

uint64_t CWSorvekEngine::MessageGeneration() const {
  return messageStamp_ ? messageStamp_().generation : CWSettingsLedger::NewGeneration();
}

void CWSorvekEngine::StoreProcessing(int i, const CQSampleRateMgrSettings& settings,
                                     const CQSampleRateMgrSettings* shown) {
  Processing(i);  // a bad index fails to the requester
  auto taken = std::make_shared<const CQSampleRateMgrSettings>(settings);
  std::shared_ptr<const CQSampleRateMgrSettings> before;
  if (shown != nullptr) before = std::make_shared<const CQSampleRateMgrSettings>(*shown);
  const size_t at = static_cast<size_t>(i);
  processingLog_.Store(MessageGeneration(), [at, taken, before](ProcessingRecords& records) {
    CQSampleRateMgrSettings& into = records[at];
    if (!before) {
      CQSampleRateMgr::TakeSettings(into, *taken);
      return;
    }
    CQSampleRateMgrSettings edited = into;
    edited.TakeEdits(*before, *taken);
    CQSampleRateMgr::TakeSettings(into, edited);
  });
}

bool CWSorvekEngine::IsSettingsRequest(int32_t id) {
  return id == kEngineParamProcessing || id == kEngineParamProcessingEdits;
}

void CWSorvekEngine::GetParam(CWGetSetData& request) {
  lv::Named("CWSorvekEngine::GetParam", [&] {
    switch (request.paramId) {
      case kEngineParamState:
        request.SetInt(state_);
        break;
      case kEngineParamProcessing:
        // A copy the requester owns: the manager's record changes with the
        // next request and must not be read from another thread.
        Processing(request.index);
        request.SetPointer(new CQSampleRateMgrSettings(processingLog_.Next()[static_cast<size_t>(request.index)]));
        break;
      default:
        throw new CQError("Unknown parameter type.");
    }
  });
}

void CWSorvekEngine::SetParam(CWGetSetData& request) {
  lv::Named("CWSorvekEngine::SetParam", [&] {
    switch (request.paramId) {
      case kEngineParamState:
        // A pass begun this way belongs to the request, as a Start would.
        if (request.intValue == kEngineStatePrepare) startGeneration_ = MessageGeneration();
        SetState(request.intValue);
        break;
      case kEngineParamProcessing: {
        const auto* settings = static_cast<const CQSampleRateMgrSettings*>(request.pointerValue);
        Processing(request.index);
        if (settings == nullptr) throw new CQError("Null pointer to input data.");
        StoreProcessing(request.index, *settings);
        break;
      }
      case kEngineParamProcessingEdits: {
        const auto* edits = static_cast<const CQProcessingEdits*>(request.pointerValue);
        Processing(request.index);
        if (edits == nullptr || edits->shown == nullptr || edits->edited == nullptr) {
          throw new CQError("Null pointer to input data.");
        }
        StoreProcessing(request.index, *edits->edited, edits->shown);
        break;
      }
      case kEngineParamStatusBar:
        statusBar_ = static_cast<lv::StatusSink*>(request.pointerValue);
        break;
      default:
        throw new CQError("Unknown parameter type.");
    }
  });
}

bool CWSorvekEngine::TakePassSettings() {
  // A group opened before the Start (a window's OK whose requests are still
  // on their way, a Recall going from worker to worker) is the Start's: the
  // pass takes nothing before it has closed.
  awaitingSettings_ = CWSettingsLedger::OpenBefore(startGeneration_);
  if (awaitingSettings_) return false;
  // The record the log's setters made, as it is: the setters' tolerances
  // were applied there, against the values each change met in the user's
  // order, not against the last pass's.
  const ProcessingRecords taken = processingLog_.AsOf(startGeneration_);
  for (int i = 0; i < numXmtrs_; ++i) processing_[static_cast<size_t>(i)]->UseSettings(taken[static_cast<size_t>(i)]);
  return true;
}

bool CWSorvekEngine::Execute() {
  if (state_ == kEngineStateIdle) return false;
  try {
    // What the step puts belongs to the pass: the workers it asks take the
    // settings of its Start.
    const CWStampScope pass(CWStamp{startGeneration_, true});
    Step();
  } catch (CQError* e) {
    // The pass ends here: blank status panes, the board let go, engine idle.
    state_ = kEngineStateIdle;
    subStep_ = 0;
    HoldPass();
    ClearStatus();
    Disconnect();
    e->AddToCallStack("CWSorvekEngine::Execute");
    throw;
  }
  HoldPass();
  return true;
}

void CWSorvekEngine::Step() {
  switch (state_) {
    case kEngineStatePrepare:
      if (!Prepare()) return;
      state_ = kEngineStateFileInfo;
      subStep_ = 1;
      return;
    case kEngineStateFileInfo:
      switch (subStep_) {
        case 1:
          ReadFileInfo();
          subStep_ = 2;
          return;
        case 2:
          ClearFreqShiftFirst();
          subStep_ = 3;
          return;
        case 3:
          // The backoff choice stays the user's own (the board's common page):
          // nothing is sent, so a choice stored meanwhile is never written over.
          state_ = kEngineStateTransmit;
          subStep_ = 1;
          return;
        default:
          return;
      }
    case kEngineStateTransmit:
      switch (subStep_) {
        case 1:
          ReadData();
          subStep_ = 2;
          return;
        case 2:
          Process();
          subStep_ = 3;
          return;
        case 3:
          HandOn();
          subStep_ = 4;
          return;
        case 4:
          FinishPass();
          state_ = kEngineStateFinish;
          subStep_ = 0;
          return;
        default:
          return;
      }
    case kEngineStateFinish:
      state_ = kEngineStateIdle;
      subStep_ = 0;
      return;
    default:
      return;
  }
}

bool CWSorvekEngine::Prepare() {
  Require(links_.instrumentManager, "instrument-manager");
  if (!TakePassSettings()) return false;
  for (int i = 0; i < numXmtrs_; ++i) {
    if (outputs_[i]) {
      outputs_[i]->Clear();
    } else {
      outputs_[i] = std::make_unique<CQCArrayTD>();
    }
    if (dataBlocks_[i]) {
      dataBlocks_[i]->Reset();
    } else {
      dataBlocks_[i] = std::make_unique<CQFileDataBlock>();
    }
  }
  // The instrument manager answers with a copy of its settings that we own,
  // so nothing here reads its live object while it changes.
  void* p = nullptr;
  links_.instrumentManager->GetParam(&p, kInstrGetSettings);
  xcvrSettings_.reset(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
  if (!xcvrSettings_) throw new CQError("Null pointer to input data.", "CWSorvekEngine::Execute");
  activeCount_ = 0;
  for (int i = 0; i < numXmtrs_; ++i) {
    active_[i] = i < xcvrSettings_->NumXmtrs() && xcvrSettings_->Xmtr(i).on;
    if (active_[i]) ++activeCount_;
  }
  if (activeCount_ == 0) throw new CQError("No transmitters are active. At least one must be active.");
  ClearStatus();
  connectionTextShown_ = false;
  return true;
}

void CWSorvekEngine::ReadFileInfo() {
  Require(links_.dataManager, "data-manager");
  for (int i = 0; i < numXmtrs_; ++i) {
    newData_[i] = false;
    fileInfo_[i].reset();
  }
  for (int i = 0; i < numXmtrs_; ++i) {
    if (!active_[i]) continue;
    CQFileInfo* info = nullptr;
    links_.dataManager->GetParam(&info, kDataMgrGetFileInfo, i);
    fileInfo_[i].reset(info);
    if (!info) throw new CQError("Null pointer to input data.", "CWSorvekEngine::Execute");
    CheckFileRate(i, info->sampleRate);
  }
}

void CWSorvekEngine::CheckFileRate(int i, double rate) {
  // The one check of every description, whatever the file's format: a rate
  // the processing chain could bring to some board's rate. The chain changes
  // a rate by at most the working limit either way (interpolation and
  // resampling lengthen the waveform by the same factor, decimation shortens
  // it), so a file rate beyond the board rates' range widened by that factor
  // can never be played; 1e300 Hz or 5e-324 Hz would fail only after connecting.
  const double low = CQInstrADI::LowestTxSampleRate() / kMaxWorkingSamples;
  const double high = CQInstrADI::HighestTxSampleRate() * kMaxWorkingSamples;
  if (std::isfinite(rate) && rate >= low && rate <= high) return;
  std::wstring name;
  lv::Swallowed("the name only helps the message", [&] { links_.dataManager->GetParam(&name, kDataMgrFileName, i); });
  std::string text = "The input file of transmitter " + std::to_string(i + 1) +
                     (name.empty() ? std::string() : " (\"" + lv::WideToUtf8(name) + "\")") + " gives a sample rate of ";
  if (!std::isfinite(rate)) {
    text += lv::FormatQuantity(rate, 6, "Hz", false) + ", which is not a finite number.";
  } else {
    const bool below = rate < low;
    const auto [value, limit] = lv::FormatApart(rate, below ? low : high, "Hz", true);
    text += value + (below ? ", below the lowest" : ", above the highest") +
            " rate the processing can bring to a board's rate (" + limit + ").";
  }
  throw new CQError(text.c_str(),
      "CWSorvekEngine::Execute");
}

void CWSorvekEngine::ClearFreqShiftFirst() {
  // The frequency shift always follows the rate changes, the order the
  // processing page shows, even when a recalled file asked for it first.
  // So it stays for the next Start too: a change of the pass's own, where
  // its Start was given, under any change stored after the Start that asks
  // for it again.
  processingLog_.Store(startGeneration_, [](ProcessingRecords& records) {
    for (CQSampleRateMgrSettings& record : records) record.doFreqShiftFirst = false;
  });
  for (auto& mgr : processing_) {
    CQSampleRateMgrSettings* s = mgr->GetSettings();
    if (!s->doFreqShiftFirst) continue;
    CQSampleRateMgrSettings cleared;
    cleared.CopyFrom(s);
    cleared.doFreqShiftFirst = false;
    mgr->SetSettings(cleared);
    mgr->SetChanged(true);
  }
}

void CWSorvekEngine::ReadData() {
  for (int i = 0; i < numXmtrs_; ++i) {
    if (!active_[i]) continue;
    CQFileDataBlock* block = dataBlocks_[i].get();
    block->Reset();
    const int64_t points = fileInfo_[i]->numPoints;
    if (points <= 0 || points > INT32_MAX) {
      throw new CQError("The input file holds no samples or more than can be transmitted.",
                        "CWSorvekEngine::Execute");
    }
    block->partialRead = false;
    block->start = 0;
    block->count = static_cast<int32_t>(points);
    links_.dataManager->SetParam(block, kDataMgrSetReadData, i);
    // Not copied into the output array yet: every transmitter read here is
    // processed in the next step, which moves its result there, and a copy
    // of each waveform would only add to the peak of the pass.
    newData_[i] = true;
  }
}

void CWSorvekEngine::Process() {
  std::vector<int> todo;
  for (int i = 0; i < numXmtrs_; ++i) {
    if (!active_[i]) continue;
    if (!newData_[i] && !processing_[static_cast<size_t>(i)]->IsChanged()) continue;
    todo.push_back(i);
  }
  RunChains(todo);
  for (int i : todo) {
    // The result moves into the output array (no copy), and the input read
    // for it goes: neither is needed again in this pass.
    processing_[static_cast<size_t>(i)]->TakeResult(outputs_[i].get());
    dataBlocks_[i]->samples->Clear();
    newData_[i] = true;
  }
}

void CWSorvekEngine::RunChains(const std::vector<int>& todo) {
  // The transmitters' chains are independent and run side by side, on a
  // thread each, as many at a time as there are cores and as the memory
  // budget of the pass allows (the next chain in transmitter order starts
  // when the estimates of those running leave room for its own; one always
  // may). Everything but the noise is computed the same on any thread. The
  // noise draws come from the calling thread's 15-bit sequence, which a
  // single thread would continue from one transmitter to the next: so the
  // noise steps take turns in transmitter order, each continuing the
  // sequence where the one before left it, and the engine thread goes on
  // from where the last left it. The results are the bits of one thread.
  const size_t count = todo.size();
  if (count == 0) return;
  // The blocks a step frees are kept for the next steps of any chain of the
  // pass (taken again with their pages present, not mapped and faulted in
  // afresh). Blocks in use and kept together stay within the most the pass
  // has had in use at once and within its budget; released when the chains end.
  lv_arrays::KeepWorkBlocks keep(kPassChainBudget);
  struct Chain {
    int index = 0;
    int64_t bytes = 0;
    CQError* error = nullptr;
    uint32_t randAfter = 0;  // the sequence's state when this chain passed the turn
  };
  std::vector<Chain> chains(count);
  std::mutex mutex;
  std::condition_variable changed;
  size_t turn = 0;  // whose noise goes next (position in todo)
  uint32_t randState = lv::RandState();
  int64_t inUse = 0;
  size_t running = 0;

  // Waits for this chain's turn and runs f (with the sequence at the state
  // the chains before it left), then hands the turn on. Once per chain.
  auto inTurn = [&](size_t p, const std::function<void()>& f) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return turn == p; });
    lv::SeedRand(randState);
    lock.unlock();
    try {
      f();
    } catch (...) {
      lock.lock();
      randState = chains[p].randAfter = lv::RandState();
      ++turn;
      changed.notify_all();
      throw;
    }
    lock.lock();
    randState = chains[p].randAfter = lv::RandState();
    ++turn;
    changed.notify_all();
  };
  auto run = [&](size_t p) {
    Chain& c = chains[p];
    CQSampleRateMgr* mgr = processing_[static_cast<size_t>(c.index)].get();
    bool tookTurn = false;
    try {
      mgr->SetInput(dataBlocks_[c.index]->samples.get());
      mgr->BeginPass();
      while (true) {
        if (!tookTurn && mgr->GetRunStage() == CQSampleRateMgr::kNoiseStage) {
          tookTurn = true;
          bool more = true;
          inTurn(p, [&] { more = mgr->ComputeIncremental(); });
          if (!more) break;
        } else {
          const bool starting = mgr->GetState() == CQSampleRateMgr::kStart;
          if (!mgr->ComputeIncremental()) break;
          // The chain has taken its copy of the input: the block read for it goes.
          if (starting) dataBlocks_[c.index]->samples->Clear();
        }
        if (betweenChainSteps_) betweenChainSteps_();
      }
    } catch (CQError* e) {
      c.error = e;
    }
    if (!tookTurn) inTurn(p, [] {});
    std::lock_guard<std::mutex> lock(mutex);
    inUse -= c.bytes;
    --running;
    changed.notify_all();
  };

  const int64_t budget = kPassChainBudget;
  const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (size_t p = 0; p < count; ++p) {
    Chain& c = chains[p];
    c.index = todo[p];
    const CQCArrayTD* input = dataBlocks_[c.index]->samples.get();
    c.bytes = processing_[static_cast<size_t>(c.index)]->EstimatePeakBytes(input->GetNumPoints(),
                                                                          input->GetSampleRate());
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return running == 0 || (running < cores && inUse + c.bytes <= budget); });
    inUse += c.bytes;
    ++running;
    lock.unlock();
    if (count == 1) {
      run(p);  // one chain: on the engine thread itself
    } else {
      threads.emplace_back(run, p);
    }
  }
  for (auto& t : threads) t.join();
  // The first failing transmitter's error, as one thread would have given it;
  // the sequence goes on from where that chain left it.
  CQError* first = nullptr;
  uint32_t after = randState;
  for (Chain& c : chains) {
    if (c.error == nullptr) continue;
    if (first == nullptr) {
      first = c.error;
      after = c.randAfter;
    } else {
      delete c.error;
    }
  }
  lv::SeedRand(after);
  if (first != nullptr) {
    const int i = chains[static_cast<size_t>(std::find_if(chains.begin(), chains.end(),
                                                          [&](const Chain& c) { return c.error == first; }) -
                                             chains.begin())]
                      .index;
    // The chain's refusal names its step; the transmitter is named here.
    if (first->GetMessage() != nullptr) {
      first->SetMessage((L"Transmitter " + std::to_wstring(i + 1) + L": " + first->GetMessage()).c_str());
    }
    first->AddToCallStack("CQSampleRateMgr::ComputeAll");
    throw first;
  }
}

void CWSorvekEngine::HandOn() {
  bool handedOn = false;
  for (int i = 0; i < numXmtrs_; ++i) {
    if (!active_[i]) continue;
    CQCArrayTD* out = outputs_[i].get();
    out->SetCenterFreq(xcvrSettings_->Xmtr(i).centerFreq);
    if (!newData_[i]) continue;
    links_.instrumentManager->SetParam(out, kInstrSetXmtrData, i);
    newData_[i] = false;
    handedOn = true;
    if (static_cast<size_t>(i) < links_.plots.size()) {
      const CWEnginePlots& p = links_.plots[i];
      for (CWUIThread* plot : {p.timeDomain, p.spectrum, p.persistence, p.spectrogram}) {
        if (plot) plot->SetParam(out, kPlotSetData, 0);
      }
    }
  }
  if (!handedOn) return;
  // A Stop pressed while the files were read or the chains ran must not
  // reach the board: the last moment to see it is before the transmit
  // request, whose connection and attribute writes would come first.
  // The Stop count is read before the look: a Stop counted by then is in
  // the queue already (it is put before it is counted), and one counted
  // after it makes the instrument manager refuse this request once it has
  // served that Stop's disconnect.
  const uint64_t stopsSeen = stopCount_ ? stopCount_() : 0;
  if (stopRequest_ || (stopPending_ && stopPending_())) return;
  if (beforeTransmitRequest_) beforeTransmitRequest_();
  bool ok = false;
  links_.instrumentManager->GetParam(&ok, kInstrGetTransmitNow, static_cast<int32_t>(static_cast<uint32_t>(stopsSeen)));
  // Cut short by a Stop, or a Stop or Start came while it worked: the pass
  // ends with the press that is waiting, and says nothing of a connection.
  if (!ok || (stopPending_ && stopPending_())) return;
  if (!connectionTextShown_) {
    std::wstring description;
    links_.instrumentManager->GetParam(&description, kInstrGetDescription);
    if (statusBar_) statusBar_->SetPaneText(1, description.c_str());
    connectionTextShown_ = true;
  }
}

void CWSorvekEngine::FinishPass() {
  if (stopRequest_) {
    Disconnect();
    stopRequest_ = false;
  }
}

void CWSorvekEngine::ClearStatus() {
  if (!statusBar_) return;
  // Pane 2 is the instrument manager's: it says "Transmitting" while the
  // board holds a buffer, and a pass started or ended here does not change that.
  for (int pane = 0; pane < kStatusPanes; ++pane) {
    if (pane != kInstrumentPane) statusBar_->SetPaneText(pane, L" ");
  }
}

void CWSorvekEngine::Disconnect() {
  // One disconnect waiting is enough: a Stop's may be there already.
  if (links_.instrumentManager) {
    // It may take the place of a Stop's: it carries the Stops counted so
    // far, so the instrument manager still learns of that Stop.
    links_.instrumentManager->PutMessageInPlaceOf(kMsgInstrDisconnect, {kMsgInstrDisconnect}, nullptr,
                                                  stopCount_ ? stopCount_() : 0);
  }
}

void CWSorvekEngine::SaveSettings(CQSettingsSave* store) {
  lv::Named("CWSorvekEngine::SaveSettings", [&] {
    // What the next Start will use, as the save found it.
    const ProcessingRecords records = processingLog_.AsOf(store->Generation());
    for (int i = 0; i < numXmtrs_; ++i) {
      const XmtrPrefix prefix(i);
      records[static_cast<size_t>(i)].SaveSettings(store, prefix.text);
    }
  });
}

void CWSorvekEngine::RecallSettings(CQAppSettings* store) {
  lv::Named("CWSorvekEngine::RecallSettings", [&] {
    const ProcessingRecords records = processingLog_.Next();
    for (int i = 0; i < numXmtrs_; ++i) {
      // Each transmitter starts from its own stored values, so a key missing
      // from the file keeps that transmitter's value, not its neighbour's.
      CQSampleRateMgrSettings record = records[static_cast<size_t>(i)];
      const XmtrPrefix prefix(i);
      record.RecallSettings(store, prefix.text);
      StoreProcessing(i, record);
    }
  });
}
