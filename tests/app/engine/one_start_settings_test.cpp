// One Start, one set of settings: the real data-manager, engine and
// instrument threads against the fake AD9361 board, with text waveforms of
// several 4 MiB blocks. The pass of a Start is held at one stage (a block of
// its description or read in the data manager, between two steps of its
// processing chain, the engine before its transmit request, a request to
// the board) while a "window" on a thread of its own gives a Recall, a board
// sheet's OK, a Transmitter Processing OK or a Save there (a request to the
// held worker waits in its queue, or is served there while it waits on
// another worker). The board's values and the samples pushed by that pass
// must equal those of a fresh Start of the settings before it, and the next
// Start's those of the settings after it; the Save writes what the next
// Start will use. Then an OK whose requests are still on their way when the
// Start is given (0, 5 and 100 ms after the OK began, with a worker of the
// OK held): that Start transmits the OK whole.
//
// The quick suite holds a few stages of each kind; the long suite every one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/engine_thread.h"
#include "tests/app/engine/engine_workers.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/text.h"
#include "tests/fakes/fake_iiod.h"
#include "tests/support/errors.h"
#include "tests/support/long_suite.h"
#include "tests/support/time_limits.h"
#include "workers/settings_file.h"
#include "workers/settings_ledger.h"
#include "xcvr/instr_thread.h"

namespace {

using D = CWMultiDataMgrThread;
constexpr const char* kTxDevice = "cf-ad9361-dds-core-lpc";
// Samples of each waveform: some 8.5 MiB of text, three 4 MiB blocks.
constexpr int kSamples = 500000;

// Where a pass is held.
enum class Where { kData, kEngine, kBoard, kChain };
constexpr int kWheres = 4;
struct Stage {
  Where where;
  // The data manager's block hook call, the board request, or the chain's
  // step (held after it), counted from the Start (1, 2, ...).
  int at;
};
std::string Name(const Stage& s) {
  switch (s.where) {
    case Where::kData: return "data manager block " + std::to_string(s.at);
    case Where::kEngine: return "engine before its transmit request";
    case Where::kChain: return "engine after processing step " + std::to_string(s.at);
    default: return "board request " + std::to_string(s.at);
  }
}

// What the window does there.
enum class Action { kRecall, kSheetOk, kProcessingOk, kSave };
const char* Name(Action a) {
  switch (a) {
    case Action::kRecall: return "Recall";
    case Action::kSheetOk: return "board sheet OK";
    case Action::kProcessingOk: return "Transmitter Processing OK";
    default: return "Save";
  }
}

// What a pass left: the board's values the settings decide, and its last push.
struct Outcome {
  std::map<std::string, std::string> values;
  std::vector<uint8_t> push;
  bool operator==(const Outcome&) const = default;
};
// Where two outcomes differ, for a failure's message.
std::string Difference(const Outcome& got, const Outcome& want) {
  std::string d;
  for (const auto& [key, value] : want.values) {
    const auto it = got.values.find(key);
    const std::string was = it == got.values.end() ? "(none)" : it->second;
    if (was != value) d += "\n  " + key + ": " + was + " instead of " + value;
  }
  if (got.push != want.push) {
    d += "\n  pushed " + std::to_string(got.push.size()) + " bytes, not the " + std::to_string(want.push.size()) +
         " expected" + (got.push.size() == want.push.size() ? " (other samples)" : "");
  }
  return d;
}

// The settings a window works with: every kind a Start takes.
struct Settings {
  std::wstring file0, file1;
  bool on1 = false;
  int32_t atten0 = 0, atten1 = 0;
  double centre = 0;
  bool autoBackoff = true;
  float backoff = 0;
  bool shift = false;
  double shiftHz = 0;
  bool phase = false;
  float phaseDeg = 0;
  bool gain = false;
  float gainDb = 0;
};

class OneStartOneSettings : public ::testing::Test {
 protected:
  // The bound of every wait here, which only a hang outlasts (times the
  // build's timeout scale): on two loaded cores a worker, the fake board or
  // this test's own thread may wait a minute and more for the processor.
  static constexpr int kHangMs = 300000;

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lv_one_start_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    WriteText("a.txt", 1);
    WriteText("b.txt", 2);
    WriteText("c.txt", 3);
    fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9361"));
    fake_->Start();
    // The fake board runs in this process, beside the workers' reads and
    // processing: on a loaded machine its threads may wait seconds for the
    // processor (a connection's thread starting, a push's samples taken in,
    // a keep-alive line), past the program's 1 s board timeout, and the
    // pass would fail as on a lost link. The timeout is not what these
    // cases check: they take a long one. A held answer still goes with
    // keep-alive lines, as a slow board's that stays in touch.
    CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(lv_test::ScaledMs(kHangMs));
    fake_->SetKeepAlive(true);
    data_.SetBetweenBlocksWork([this] { Reached(Where::kData); });
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, CWEngineLinks{&data_, &instr_, {}});
    engine_->SetBeforeTransmitRequest([this] { Reached(Where::kEngine); });
    engine_->SetBetweenChainSteps([this] { Reached(Where::kChain); });
    // Held at requests only: a request's answer held goes with a sign of
    // life (keep-alive), so a hold of any length stays within the
    // client's timeout. A connection's start is no request: held there,
    // the fake would not yet read the client's first request (a context's
    // PRINT, which libiio waits 5 s for whatever the board timeout), and
    // the hold would test that wait; its end (EOF, EXIT) is heard whenever
    // that connection's thread gets to it, and would shift the count.
    fake_->SetWatcher([this](const lv_fake::FakeEvent& e) {
      if (e.kind != "CONNECT" && e.kind != "EOF" && e.kind != "EXIT") Reached(Where::kBoard, e.kind);
    });
    ASSERT_TRUE(data_.StartUIThread() && instr_.StartUIThread() && engine_->StartUIThread());
    instr_.SetParam(lv::Utf8ToWide(dir_.string()).c_str(), kInstrSetBasebandDir);
    for (int i = 0; i < 2; ++i) {
      data_.SetParam(9, D::kParamTxtType, i);
      data_.SetParam(2e6, D::kParamTxtSampleRate, i);
      data_.SetParam(2.4e9, D::kParamTxtCenterFreq, i);
      data_.SetParam(true, D::kParamActive, i);
    }
    // A chain with a frequency shift, a phase and a gain.
    a_ = Settings{File("a.txt"), File("c.txt"), false, 10, 30, 2.4e9, true, 0.0f, true, 2e4, true, 30.0f, true, -3.0f};
    // Away from a's in every kind of field.
    b_ = Settings{File("b.txt"), File("c.txt"), true, 17, 12, 2.45e9, false, 3.5f, true, 5e4, true, 75.0f, false, -8.0f};
    Apply(a_);
    SaveTo("a.config");
    Apply(b_);
    SaveTo("b.config");
    Apply(a_);
  }
  void TearDown() override {
    fake_->SetWatcher({});
    CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(0);
    if (engine_) engine_->StopAndJoin();
    instr_.StopAndJoin();
    data_.StopAndJoin();
    fake_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::wstring File(const char* name) const { return lv::Utf8ToWide((dir_ / name).string()); }
  // A waveform of "I Q" lines, its own for each seed.
  void WriteText(const char* name, int seed) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    char line[64];
    for (int i = 0; i < kSamples; ++i) {
      const double t = static_cast<double>(i % 5000) / 5000.0;
      std::snprintf(line, sizeof line, "%.5f %.5f\n", 0.5 * t * seed / 3.0, -0.25 + 0.1 * seed * (1 - t));
      out << line;
    }
  }

  CQInstrIIOMultiXcvrSettings Board(const Settings& s) const {
    CQInstrIIOMultiXcvrSettings b(4, 4);
    b.SetAllFlags(true);
    b.model = kModelFmcomms3;
    b.rateIndex = 1;  // 2 Msps
    b.connectionType = kConnectionLan;
    b.SetIPAddress(lv::Utf8ToWide(fake_->Address()).c_str());
    b.xmtrCenterFreq = s.centre;
    b.Xmtr(0).on = true;
    b.Xmtr(0).attenuation = s.atten0;
    b.Xmtr(1).on = s.on1;
    b.Xmtr(1).attenuation = s.atten1;
    return b;
  }
  static CQSampleRateMgrSettings Processing(const Settings& s) {
    CQSampleRateMgrSettings p;
    p.freqShiftOn = s.shift;
    p.freqShift = s.shiftHz;
    p.phaseAdjustOn = s.phase;
    p.phaseDeg = s.phaseDeg;
    p.gainAdjustOn = s.gain;
    p.gainDb = s.gainDb;
    return p;
  }
  // Stores the settings as the windows would, each in its own request.
  void Apply(const Settings& s) {
    CQInstrIIOMultiXcvrSettings b = Board(s);
    instr_.SetParam(static_cast<void*>(&b), kInstrSetSettings);
    instr_.SetParam(s.autoBackoff, kInstrSetAutoBackoff);
    instr_.SetParam(s.backoff, kInstrSetBackoff);
    data_.SetParam(s.file0.c_str(), D::kParamFileName, 0);
    data_.SetParam(s.file1.c_str(), D::kParamFileName, 1);
    CQSampleRateMgrSettings p = Processing(s);
    engine_->SetParam(static_cast<void*>(&p), kEngineParamProcessing, 0);
  }
  // Each worker's settings request behind a message to it: answered once
  // that message has been handled (in turn or while the worker is busy).
  void Probe(CWUIThread& t) {
    if (&t == &data_) {
      bool active = false;
      data_.GetParam(&active, D::kParamActive, 0);
    } else if (&t == engine_.get()) {
      void* p = nullptr;
      engine_->GetParam(&p, kEngineParamProcessing, 0);
      delete static_cast<CQSampleRateMgrSettings*>(p);
    } else {
      float dB = 0;
      instr_.GetParam(&dB, kInstrGetBackoff);
    }
  }
  std::vector<CWUIThread*> Links() { return {&data_, engine_.get(), &instr_}; }
  // The Recall of a settings file, link after link, as one group.
  void Recall(const char* name) {
    recallStore_.SetFileName(dir_ / name);
    const CWSettingsGroup group;
    for (CWUIThread* t : Links()) {
      ASSERT_TRUE(t->PutMessage(kMsgRecallSettings, &recallStore_));
      Probe(*t);
    }
  }
  void SaveTo(const char* name) {
    CQAppSettings store;
    store.SetFileName(dir_ / name);
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    for (CWUIThread* t : Links()) {
      ASSERT_TRUE(t->PutSaveSettings(save));
      Probe(*t);
    }
    save->Commit();
  }
  std::string Read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A board sheet's OK from a's values to b's: the backoff choice, the file
  // names and the board's record (its edits over what it showed).
  void SheetOk() {
    const CWSettingsGroup group;
    instr_.SetParam(b_.backoff, kInstrSetBackoff);
    instr_.SetParam(b_.autoBackoff, kInstrSetAutoBackoff);
    data_.SetParam(b_.file0.c_str(), D::kParamFileName, 0);
    data_.SetParam(b_.file1.c_str(), D::kParamFileName, 1);
    const CQInstrIIOMultiXcvrSettings shown = Board(a_);
    const CQInstrIIOMultiXcvrSettings edited = Board(b_);
    CQInstrSettingsEdits edits{&shown, &edited};
    instr_.SetParam(static_cast<void*>(&edits), kInstrSetSettingsEdits);
  }
  void ProcessingOk() {
    const CWSettingsGroup group;
    const CQSampleRateMgrSettings shown = Processing(a_);
    const CQSampleRateMgrSettings edited = Processing(b_);
    CQProcessingEdits edits{&shown, &edited};
    engine_->SetParam(static_cast<void*>(&edits), kEngineParamProcessingEdits, 0);
  }
  // The settings the next Start uses after the action over a.
  Settings After(Action a) const {
    Settings s = a_;
    if (a == Action::kRecall || a == Action::kSheetOk) {
      s.file0 = b_.file0;
      s.file1 = b_.file1;
      s.on1 = b_.on1;
      s.atten0 = b_.atten0;
      s.atten1 = b_.atten1;
      s.centre = b_.centre;
    }
    // The backoff choice is no part of a settings file.
    if (a == Action::kSheetOk) {
      s.autoBackoff = b_.autoBackoff;
      s.backoff = b_.backoff;
    }
    if (a == Action::kRecall || a == Action::kProcessingOk) TakeProcessing(s);
    return s;
  }
  // b's processing page over s.
  void TakeProcessing(Settings& s) const {
    s.shift = b_.shift;
    s.shiftHz = b_.shiftHz;
    s.phase = b_.phase;
    s.phaseDeg = b_.phaseDeg;
    s.gain = b_.gain;
    s.gainDb = b_.gainDb;
  }
  void Do(Action a) {
    switch (a) {
      case Action::kRecall: Recall("b.config"); break;
      case Action::kSheetOk: SheetOk(); break;
      case Action::kProcessingOk: ProcessingOk(); break;
      case Action::kSave: SaveTo("during.config"); break;
    }
  }

  // The hold: the armed stage waits there until released.
  void Reached(Where w, const std::string& kind = {}) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!counting_) return;
    if (w == Where::kBoard) kinds_.push_back(kind);
    int& count = counts_[static_cast<int>(w)];
    ++count;
    if (!armed_ || armed_->where != w || (w != Where::kEngine && armed_->at != count)) return;
    armed_.reset();
    held_ = &HeldThread(w);
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(lv_test::ScaledMs(kHangMs)), [&] { return held_ == nullptr; });
    held_ = nullptr;
  }
  // A chain runs on the engine thread (one transmitter on) or on a thread
  // the engine thread waits for: either way the engine is held.
  CWUIThread& HeldThread(Where w) {
    return w == Where::kData ? static_cast<CWUIThread&>(data_)
                             : w == Where::kBoard ? static_cast<CWUIThread&>(instr_) : *engine_;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(lv_test::ScaledMs(kHangMs)),
                             [&] { return held_ != nullptr; });
  }
  // Lets the held stage go once the window is done, or waits on the held
  // worker (its request is in that worker's queue, to be answered there).
  void ReleaseWhen(const std::atomic<bool>& done) {
    CWUIThread* held = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held = held_;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(kHangMs));
    while (std::chrono::steady_clock::now() < until && !done) {
      if (held && (held->IsMessageInQueue(kMsgGetParam, false) || held->IsMessageInQueue(kMsgSetParam, false) ||
                   held->IsMessageInQueue(kMsgRecallSettings, false) ||
                   held->IsMessageInQueue(kMsgSaveSettings, false))) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = nullptr;
    changed_.notify_all();
  }
  void Count(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    counting_ = on;
    for (int& c : counts_) c = 0;
    kinds_.clear();
  }
  void Arm(const Stage& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = std::make_unique<Stage>(s);
  }
  int32_t State(CWUIThread* engine = nullptr) {
    int32_t state = 0;
    (engine != nullptr ? engine : engine_.get())->GetParam(&state, kEngineParamState);
    return state;
  }
  // Waits for the pass to end with its push; what it left.
  Outcome PassOutcome(size_t pushesBefore, CWUIThread* engine = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(kHangMs));
    while (std::chrono::steady_clock::now() < deadline &&
           !(fake_->PushCount(kTxDevice) > pushesBefore && State(engine) == kEngineStateIdle)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Outcome o;
    // The values the settings decide: the centres, the attenuations and
    // gains, the rates. (A connection made afresh, as a loaded machine's
    // read-back may ask, also loads the rate's filter again.)
    for (const auto& [key, value] : fake_->Values()) {
      if (key.find("frequency") != std::string::npos || key.find("hardwaregain") != std::string::npos) {
        o.values[key] = value;
      }
    }
    if (fake_->PushCount(kTxDevice) > pushesBefore) o.push = fake_->LastPush(kTxDevice);
    return o;
  }
  Outcome Start() {
    const size_t before = fake_->PushCount(kTxDevice);
    PutStartCommand(engine_.get());
    return PassOutcome(before);
  }
  // A board at power-on, disconnected, with a's settings stored.
  void Fresh() {
    PowerOn();
    Apply(a_);
  }
  // The program lets the board go (engine, instrument manager) and the
  // board restarts.
  void PowerOn(CWUIThread* engine = nullptr, CWInstrIIOMultiXcvrMgrThread* instr = nullptr) {
    if (engine == nullptr) engine = engine_.get();
    if (instr == nullptr) instr = &instr_;
    PutStopCommand(engine, instr);
    ASSERT_TRUE(lv_test::WaitUntil([&] { return State(engine) == kEngineStateIdle; }, kHangMs));
    // Answered in turn, after the disconnect: the board has been let go.
    std::wstring description;
    instr->GetParam(&description, kInstrGetDescription);
    // A read of settings may be answered ahead of the disconnect, so the
    // board restarts only once every connection the program opened has
    // ended: a restart under a live connection breaks it, and the next pass
    // would fail on it ("READ LINE: -32") on a loaded machine.
    ASSERT_TRUE(WaitAllEnded()) << "the program kept a connection to the board after its Stop";
    // The log of ended connections goes: WaitAllEnded reads it whole, often.
    fake_->ClearEvents();
    fake_->Restart();
  }
  // Every connection the program opened has ended (the fake heard its end).
  bool WaitAllEnded() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(kHangMs));
    while (std::chrono::steady_clock::now() < until) {
      std::set<int> open;
      for (const lv_fake::FakeEvent& e : fake_->Events()) {
        if (e.kind == "CONNECT") open.insert(e.connection);
        if (e.kind == "EOF") open.erase(e.connection);
      }
      if (open.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // A fresh Start of a, then of the settings after the action: what each left.
  std::pair<Outcome, Outcome> Reference(Action a) {
    const int key = a == Action::kSave ? 3 : static_cast<int>(a);
    auto it = references_.find(key);
    if (it != references_.end()) return it->second;
    Fresh();
    Count(true);
    Outcome first = Start();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (passCounts_[0] == 0) {
        std::copy(std::begin(counts_), std::end(counts_), std::begin(passCounts_));
        passKinds_ = kinds_;
      }
    }
    Count(false);
    Apply(After(a));
    Outcome second = Start();
    return references_[key] = {first, second};
  }
  // Every stage of a pass, or a slice of them: the first, a middle and the
  // last of each kind of block and request, and a middle step of the chain.
  std::vector<Stage> Stages(bool every) {
    Reference(Action::kSave);
    std::vector<Stage> stages;
    for (Where w : {Where::kData, Where::kBoard}) {
      const int n = passCounts_[static_cast<int>(w)];
      for (int k = 1; k <= n; ++k) {
        if (every || k == 1 || k == n / 2 || k == n) stages.push_back({w, k});
      }
    }
    stages.push_back({Where::kEngine, 1});
    const int steps = passCounts_[static_cast<int>(Where::kChain)];
    for (int k = 1; k <= steps; ++k) {
      if (every || k == steps / 2) stages.push_back({Where::kChain, k});
    }
    return stages;
  }

  // One case: the pass of a's Start held at the stage while the window acts.
  void RunCase(const Stage& stage, Action action) {
    SCOPED_TRACE(std::string(Name(action)) + " at " + Name(stage));
    const auto [refFirst, refSecond] = Reference(action);
    Fresh();
    Count(true);
    Arm(stage);
    const size_t before = fake_->PushCount(kTxDevice);
    PutStartCommand(engine_.get());
    ASSERT_TRUE(WaitHeld());
    std::atomic<bool> done{false};
    std::thread window([&] {
      Do(action);
      done = true;
    });
    ReleaseWhen(done);
    window.join();
    const Outcome first = PassOutcome(before);
    Count(false);
    EXPECT_TRUE(first == refFirst) << "the running pass is not a fresh Start of the settings before the "
                                   << Name(action) << Difference(first, refFirst);
    if (action == Action::kSave) {
      SaveTo("after.config");
      EXPECT_EQ(Read("during.config"), Read("after.config"));
    }
    const Outcome second = Start();
    EXPECT_TRUE(second == refSecond) << "the next Start is not a fresh Start of the settings after the "
                                     << Name(action) << Difference(second, refSecond);
  }

  // What a fresh Start of the settings transmits (once per settings).
  Outcome StartOf(const Settings& s, const std::string& key) {
    auto it = starts_.find(key);
    if (it != starts_.end()) return it->second;
    Fresh();
    Apply(s);
    return starts_[key] = Start();
  }
  // The OK a user gives over a's values, shown when the window opened:
  // some fields of each worker's (the first file, an attenuation, the
  // centre, the backoff choice, a phase), every other field left as shown.
  Settings OkOver(Settings s) const {
    s.file0 = File("c.txt");
    s.atten0 = 20;
    s.centre = 2.42e9;
    s.autoBackoff = false;
    s.backoff = 4.5f;
    s.phaseDeg = 50.0f;
    return s;
  }
  // That OK as one group, a board sheet's requests and the processing
  // page's, the requests to the worker `last` after the others (those to a
  // held worker wait in its queue; the others are stored at once).
  void CrossedOk(const CWUIThread* last) {
    const Settings edited = OkOver(a_);
    const CQInstrIIOMultiXcvrSettings shownBoard = Board(a_);
    const CQInstrIIOMultiXcvrSettings editedBoard = Board(edited);
    const CQSampleRateMgrSettings shownProcessing = Processing(a_);
    const CQSampleRateMgrSettings editedProcessing = Processing(edited);
    std::vector<std::pair<const CWUIThread*, std::function<void()>>> requests = {
        {&instr_, [&] { instr_.SetParam(edited.backoff, kInstrSetBackoff); }},
        {&instr_, [&] { instr_.SetParam(edited.autoBackoff, kInstrSetAutoBackoff); }},
        {&data_, [&] { data_.SetParam(edited.file0.c_str(), D::kParamFileName, 0); }},
        {&instr_,
         [&] {
           CQInstrSettingsEdits edits{&shownBoard, &editedBoard};
           instr_.SetParam(static_cast<void*>(&edits), kInstrSetSettingsEdits);
         }},
        {engine_.get(),
         [&] {
           CQProcessingEdits edits{&shownProcessing, &editedProcessing};
           engine_->SetParam(static_cast<void*>(&edits), kEngineParamProcessingEdits, 0);
         }},
    };
    std::stable_partition(requests.begin(), requests.end(), [&](const auto& r) { return r.first != last; });
    const CWSettingsGroup group;
    for (const auto& r : requests) r.second();
  }
  // The worker the armed stage holds, once held.
  CWUIThread* Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = nullptr;
    changed_.notify_all();
  }
  // A message with the id waits in the worker's queue, or the window has
  // gone past it (a stage held on the board's side of a connection, such as
  // its end, does not hold the worker).
  static bool WaitQueued(CWUIThread& t, int32_t id, const std::atomic<bool>& past) {
    return lv_test::WaitUntil([&] { return past || t.IsMessageInQueue(id, false); }, kHangMs);
  }
  // A stage of each link of the chains (the data manager, the engine, the
  // instrument manager), every one of them in the long suite: the data
  // manager's blocks, the engine's processing steps and its wait before the
  // transmit request, the board requests.
  // A board event held there is a request the program waits on, answered
  // with keep-alive lines while held (not a connection's opening or end,
  // nor VERSION, whose text answer goes alone): the hold may outlast the
  // board timeout on a loaded machine.
  std::vector<Stage> LinkStages() {
    const bool every = lv_test::InLongSuite();
    std::vector<Stage> stages;
    for (const Stage& s : Stages(true)) {
      if (s.where == Where::kBoard) {
        const std::string& kind = passKinds_.at(static_cast<size_t>(s.at - 1));
        if (kind == "CONNECT" || kind == "EOF" || kind == "EXIT" || kind == "VERSION") continue;
      }
      if (!every && !stages.empty() && stages.back().where == s.where) continue;
      if (!every && s.where == Where::kEngine) continue;
      if (!every && s.where == Where::kChain && s.at != std::max(1, passCounts_[static_cast<int>(Where::kChain)] / 2)) {
        continue;
      }
      stages.push_back(s);
    }
    return stages;
  }

  std::filesystem::path dir_;
  std::unique_ptr<lv_fake::FakeIiod> fake_;
  lv_test::ShownErrors shown_;
  CWMultiDataMgrThread data_;
  CWInstrIIOMultiXcvrMgrThread instr_{4, 4};
  std::unique_ptr<CWSorvekEngineThread> engine_;
  CQAppSettings recallStore_;
  Settings a_, b_;
  std::map<int, std::pair<Outcome, Outcome>> references_;
  std::map<std::string, Outcome> starts_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool counting_ = false;
  int counts_[kWheres] = {};
  // The board events of a pass, in order (the counting one's, the first
  // pass's).
  std::vector<std::string> kinds_, passKinds_;
  int passCounts_[kWheres] = {};
  std::unique_ptr<Stage> armed_;
  CWUIThread* held_ = nullptr;
};

TEST_F(OneStartOneSettings, WhatIsStoredDuringAPassIsForTheNextStart) {
  // The quick suite: each stage once, with the four actions in turn (a step
  // of the chain with the processing OK).
  const bool every = lv_test::InLongSuite();
  const std::vector<Stage> stages = Stages(true);
  const Action actions[] = {Action::kRecall, Action::kSheetOk, Action::kProcessingOk, Action::kSave};
  std::vector<Stage> quick = Stages(false);
  for (size_t i = 0; i < (every ? stages.size() : quick.size()); ++i) {
    const Stage& stage = every ? stages[i] : quick[i];
    // A step of the chain with the change that could meet it there: its
    // processing settings.
    const size_t pick = stage.where == Where::kChain ? 2 : i % 4;
    for (size_t k = 0; k < 4; ++k) {
      if (!every && k != pick) continue;
      const Action action = actions[k];
      RunCase(stage, action);
      if (HasFailure() && !every) return;
    }
  }
  EXPECT_TRUE(shown_.Messages().empty()) << shown_.Messages().front();
}

// An OK of every kind of field (the board sheet's backoff, Automatic box,
// file names and record, then Transmitter Processing's page) is six
// requests, one after another; the user-interface thread takes F5 while it
// waits for one of them. The window here stops after each of its requests
// in turn, F5 comes 0, 5 or 100 ms later, and the window goes on only once
// that Start's pass has begun to take settings (its description has reached
// the data manager) or waits for the OK: the Start transmits the OK whole.
TEST_F(OneStartOneSettings, AStartGivenWhileAnOksRequestsAreOnTheirWayTakesTheOk) {
  const bool every = lv_test::InLongSuite();
  const Settings after = [&] {
    Settings s = After(Action::kSheetOk);
    TakeProcessing(s);
    return s;
  }();
  Fresh();
  Apply(after);
  const Outcome reference = Start();
  const CQInstrIIOMultiXcvrSettings shown = Board(a_);
  const CQInstrIIOMultiXcvrSettings edited = Board(after);
  const CQSampleRateMgrSettings shownProcessing = Processing(a_);
  const CQSampleRateMgrSettings editedProcessing = Processing(after);
  const std::vector<std::function<void()>> requests = {
      [&] { instr_.SetParam(after.backoff, kInstrSetBackoff); },
      [&] { instr_.SetParam(after.autoBackoff, kInstrSetAutoBackoff); },
      [&] { data_.SetParam(after.file0.c_str(), D::kParamFileName, 0); },
      [&] { data_.SetParam(after.file1.c_str(), D::kParamFileName, 1); },
      [&] {
        CQInstrSettingsEdits edits{&shown, &edited};
        instr_.SetParam(static_cast<void*>(&edits), kInstrSetSettingsEdits);
      },
      [&] {
        CQProcessingEdits edits{&shownProcessing, &editedProcessing};
        engine_->SetParam(static_cast<void*>(&edits), kEngineParamProcessingEdits, 0);
      },
  };
  const int delays[] = {0, 5, 100};
  for (size_t stop = 0; stop + 1 < requests.size(); ++stop) {
    for (size_t d = 0; d < 3; ++d) {
      if (!every && d != stop % 3) continue;
      SCOPED_TRACE("F5 " + std::to_string(delays[d]) + " ms after the OK's request " + std::to_string(stop + 1) +
                   " of " + std::to_string(requests.size()));
      Fresh();
      Count(true);
      std::atomic<bool> answered{false};
      std::atomic<bool> goOn{false};
      std::thread window([&] {
        const CWSettingsGroup group;  // the sheet and the processing page: one OK
        for (size_t r = 0; r < requests.size(); ++r) {
          requests[r]();
          if (r == stop) {
            answered = true;
            while (!goOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
      });
      while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(delays[d]));
      const size_t before = fake_->PushCount(kTxDevice);
      PutStartCommand(engine_.get());
      // The pass has described a file, or takes no step (it waits for the OK).
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(kHangMs));
      while (std::chrono::steady_clock::now() < until) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (counts_[static_cast<int>(Where::kData)] > 0) break;
        }
        if (!engine_->IsMessageInQueue(kMsgEngineStart, false) &&
            !engine_->IsMessageInQueue(kMsgEngineContinue, false) && State() == kEngineStatePrepare) {
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      goOn = true;
      window.join();
      const Outcome o = PassOutcome(before);
      Count(false);
      EXPECT_TRUE(o == reference) << "the Start after the OK did not transmit the OK" << Difference(o, reference);
      if (HasFailure() && !every) return;
    }
  }
}

}  // namespace

// A Save is a chain of links, one worker after another, and the user may
// OK a window while it is on its way: every worker writes the settings
// stored before the Save was asked for, whichever links the OK came
// between, so the file is never half one set and half the other. The Save
// asked for after the OK writes the OK whole.
TEST_F(OneStartOneSettings, AnOkBetweenTheLinksOfASaveGoesIntoNoneOfTheFile) {
  Settings after = After(Action::kSheetOk);
  TakeProcessing(after);
  Apply(after);
  SaveTo("after.config");
  const std::vector<CWUIThread*> links = Links();
  for (size_t okAfter = 1; okAfter < links.size(); ++okAfter) {
    SCOPED_TRACE("the OK after link " + std::to_string(okAfter));
    Apply(a_);
    CQAppSettings store;
    store.SetFileName(dir_ / "crossed.config");
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    for (size_t i = 0; i < links.size(); ++i) {
      if (i == okAfter) Apply(after);
      ASSERT_TRUE(links[i]->PutSaveSettings(save));
      Probe(*links[i]);
    }
    save->Commit();
    EXPECT_EQ(Read("crossed.config"), Read("a.config"));
    SaveTo("next.config");
    EXPECT_EQ(Read("next.config"), Read("after.config"));
  }
}

// A Recall's links go from worker to worker, each put when the one before
// has answered; a worker busy with a pass (a block of the data manager's
// read, a step of the engine's processing, a request to the board) keeps
// the link waiting. A sheet's OK given meanwhile (a file, an attenuation,
// the centre, the backoff choice, a phase) reaches the idle workers first,
// before the Recall's later links, stamped before it. The next Start
// transmits the Recall with every field the OK changed taken from the OK,
// in every worker, as a fresh Start of those settings does.
TEST_F(OneStartOneSettings, AnOkGivenWhileARecallIsHeldAtALinkWinsFieldByField) {
  const Outcome refFirst = Reference(Action::kSave).first;
  const Outcome refNext = StartOf(OkOver(After(Action::kRecall)), "recall then OK");
  size_t shownBefore = shown_.Messages().size();
  for (const Stage& stage : LinkStages()) {
    SCOPED_TRACE("the Recall held at " + Name(stage));
    Fresh();
    Count(true);
    Arm(stage);
    const size_t before = fake_->PushCount(kTxDevice);
    PutStartCommand(engine_.get());
    ASSERT_TRUE(WaitHeld());
    CWUIThread* held = Held();
    std::atomic<bool> recalled{false}, oked{false};
    std::thread recall([&] {
      Recall("b.config");
      recalled = true;
    });
    EXPECT_TRUE(WaitQueued(*held, kMsgRecallSettings, recalled));
    std::thread ok([&] {
      CrossedOk(held);
      oked = true;
    });
    // The OK's request to the held worker waits behind the Recall's link.
    EXPECT_TRUE(WaitQueued(*held, kMsgSetParam, oked));
    Release();
    recall.join();
    ok.join();
    const Outcome first = PassOutcome(before);
    Count(false);
    EXPECT_TRUE(first == refFirst) << "the running pass is not a fresh Start of the settings before the Recall"
                                   << Difference(first, refFirst);
    const Outcome next = Start();
    EXPECT_TRUE(next == refNext) << "the next Start is not the Recall under the OK" << Difference(next, refNext);
    const std::vector<std::string> shown = shown_.Messages();
    EXPECT_EQ(shown.size(), shownBefore) << shown.back();
    shownBefore = shown.size();
    if (HasFailure() && !lv_test::InLongSuite()) return;
  }
}

// A Save's links go from worker to worker too. While one waits at a busy
// worker, the user gives an OK (its request to that worker waits behind the
// Save's link) and F5; that Start's pass takes the OK and transmits it
// before the Save's next links are put. The file holds the settings as they
// stood when the Save was asked for, in every link; and a program started
// afresh that recalls it makes the board writes of those settings.
TEST_F(OneStartOneSettings, ASaveCrossedByAnOkAndAStartWritesItsOwnMoment) {
  const Outcome refSaved = Reference(Action::kSave).first;
  const Outcome refOk = StartOf(OkOver(a_), "OK");
  size_t shownBefore = shown_.Messages().size();
  for (const Stage& stage : LinkStages()) {
    SCOPED_TRACE("the Save held at " + Name(stage));
    std::filesystem::remove(dir_ / "during.config");
    Fresh();
    Count(true);
    Arm(stage);
    PutStartCommand(engine_.get());
    ASSERT_TRUE(WaitHeld());
    CWUIThread* held = Held();
    std::atomic<bool> transmitted{false}, past{false}, oked{false};
    std::thread save([&] {
      CQAppSettings store;
      store.SetFileName(dir_ / "during.config");
      const std::shared_ptr<CQSettingsSave> s = store.BeginSave();
      for (CWUIThread* t : Links()) {
        ASSERT_TRUE(t->PutSaveSettings(s));
        Probe(*t);
        // The links after the held one are put once the Start given
        // there has transmitted.
        if (t == held) {
          past = true;
          lv_test::WaitUntil([&] { return transmitted.load(); }, kHangMs);
        }
      }
      s->Commit();
    });
    EXPECT_TRUE(WaitQueued(*held, kMsgSaveSettings, past));
    std::thread ok([&] {
      CrossedOk(held);
      oked = true;
    });
    EXPECT_TRUE(WaitQueued(*held, kMsgSetParam, oked));
    PutStartCommand(engine_.get());
    Release();
    ok.join();
    // That Start's pass: the OK whole on the air (each new push looked at
    // once).
    size_t seen = 0;
    bool okOnAir = false;
    EXPECT_TRUE(lv_test::WaitUntil(
        [&] {
          const size_t pushes = fake_->PushCount(kTxDevice);
          if (pushes != seen) {
            seen = pushes;
            okOnAir = fake_->LastPush(kTxDevice) == refOk.push;
          }
          return okOnAir && !engine_->IsMessageInQueue(kMsgEngineStart, false) && State() == kEngineStateIdle;
        },
        kHangMs))
        << "the Start given after the OK did not transmit it";
    transmitted = true;
    save.join();
    Count(false);
    EXPECT_EQ(Read("during.config"), Read("a.config"));
    const std::vector<std::string> shown = shown_.Messages();
    EXPECT_EQ(shown.size(), shownBefore) << shown.back();
    shownBefore = shown.size();
    if (HasFailure() && !lv_test::InLongSuite()) return;
  }

  // A program started afresh (its own workers, the board at power-on)
  // recalls the file and starts.
  PowerOn();
  {
    CWMultiDataMgrThread data;
    CWInstrIIOMultiXcvrMgrThread instr{4, 4};
    CWSorvekEngineThread engine(4, 4, CWEngineLinks{&data, &instr, {}});
    ASSERT_TRUE(data.StartUIThread() && instr.StartUIThread() && engine.StartUIThread());
    instr.SetParam(lv::Utf8ToWide(dir_.string()).c_str(), kInstrSetBasebandDir);
    for (int i = 0; i < 2; ++i) {
      data.SetParam(9, D::kParamTxtType, i);
      data.SetParam(2e6, D::kParamTxtSampleRate, i);
      data.SetParam(2.4e9, D::kParamTxtCenterFreq, i);
      data.SetParam(true, D::kParamActive, i);
    }
    CQAppSettings store;
    store.SetFileName(dir_ / "during.config");
    {
      const CWSettingsGroup group;
      for (CWUIThread* t : std::vector<CWUIThread*>{&data, &engine, &instr}) {
        ASSERT_TRUE(t->PutMessage(kMsgRecallSettings, &store));
        int32_t state = 0;
        // Answered after the link (a request in turn behind it).
        if (t == &engine) engine.GetParam(&state, kEngineParamState);
        if (t == &data) data.GetParam(&state, D::kParamTxtType, 0);
        if (t == &instr) instr.GetParam(&state, kInstrGetModel);
      }
    }
    const size_t before = fake_->PushCount(kTxDevice);
    PutStartCommand(&engine);
    const Outcome recalled = PassOutcome(before, &engine);
    EXPECT_TRUE(recalled == refSaved) << "the saved file, recalled afresh, is not the settings of the Save's moment"
                                      << Difference(recalled, refSaved);
    PowerOn(&engine, &instr);
  }
  EXPECT_TRUE(shown_.Messages().empty()) << shown_.Messages().front();
}

// A processing value stored within its setter's step of the value the last
// pass used, reached by way of a far one (a gain of -3.000 dB, then -20,
// then -3.008 dB), is what the window shows and what the next Start
// transmits.
TEST_F(OneStartOneSettings, AValueNearTheLastPassesReachedByWayOfAFarOneIsTransmitted) {
  // A fixed backoff: the gain reaches the samples.
  Settings near = a_;
  near.autoBackoff = false;
  near.gainDb = -3.008f;
  Settings far = near;
  far.gainDb = -20.0f;
  Settings last = near;
  last.gainDb = -3.0f;
  // Each pass here comes from a far value (what the setter's step lets
  // through whatever the pass compares with).
  Fresh();
  Apply(far);
  Start();
  Apply(near);
  const Outcome reference = Start();
  Apply(far);
  Start();
  Apply(last);
  const Outcome old = Start();
  // The two gains differ in the samples pushed.
  ASSERT_NE(old.push, reference.push);
  // Now -20, then -3.008 dB: the window shows -3.008 dB, and so does the board.
  for (float dB : {-20.0f, -3.008f}) {
    CQSampleRateMgrSettings p = Processing(last);
    p.gainDb = dB;
    engine_->SetParam(static_cast<void*>(&p), kEngineParamProcessing, 0);
  }
  void* shown = nullptr;
  engine_->GetParam(&shown, kEngineParamProcessing, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(static_cast<CQSampleRateMgrSettings*>(shown)->gainDb, -3.008f);
  delete static_cast<CQSampleRateMgrSettings*>(shown);
  const Outcome next = Start();
  EXPECT_TRUE(next == reference) << "the next Start did not transmit the gain the window shows"
                                 << Difference(next, reference);
}
