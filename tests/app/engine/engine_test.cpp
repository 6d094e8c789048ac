// The engine thread: its pass, its coalescing and its error path, first
// against recording test workers, then end to end with the real
// instrument-manager thread (and the real data-manager thread) and the fake
// board.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/engine_thread.h"
#include "core/array_math.h"
#include "core/numbers.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "core/error_dialog.h"
#include "core/on_exit.h"
#include "tests/fakes/fake_iiod.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/text.h"
#include "platform/ui_post.h"
#include "workers/settings_file.h"
#include "tests/app/engine/engine_workers.h"
#include "tests/app/engine/pushed_samples.h"
#include "tests/iqfiles/formats/write_iqbin.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir.h"
#include "xcvr/instr_thread.h"
#include "xcvr/multi_xcvr.h"
#include "tests/support/bits.h"

namespace {

using lv_test::Catch;
using lv_test::Ramp;
using lv_test::SameBits;
using lv_test::ShownErrors;
using lv_test::WaitUntil;

// The engine thread between recording test workers.
class EngineThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.StartUIThread());
    ASSERT_TRUE(instr_.StartUIThread());
    for (auto& p : plots_) ASSERT_TRUE(p.StartUIThread());
    CWEngineLinks links;
    links.dataManager = &data_;
    links.instrumentManager = &instr_;
    links.plots.push_back({&plots_[0], &plots_[1], &plots_[2], &plots_[3]});
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, links);
    ASSERT_TRUE(engine_->StartUIThread());
    engine_->SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&sink_)), kEngineParamStatusBar);
  }
  void TearDown() override {
    data_.infoGate.Open();
    instr_.settingsGate.Open();
    instr_.autoBackoffGate.Open();
    engine_->StopAndJoin(10000);
  }
  int32_t State() {
    int32_t s = 0;
    engine_->GetParam(&s, kEngineParamState);
    return s;
  }
  bool WaitIdleAfter(int transmits) {
    return WaitUntil([&] { return instr_.transmits >= transmits && State() == kEngineStateIdle; });
  }

  ShownErrors shown_;
  lv_test::MemoryDataManager data_{4};
  lv_test::RecordingInstrument instr_;
  lv_test::TestPlotWorker plots_[4];
  lv_test::RecordingSink sink_;
  std::unique_ptr<CWSorvekEngineThread> engine_;
};

TEST_F(EngineThreadTest, OnePassHandsTheWaveformsOnAndTheDescriptionReachesPaneOne) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(100, 0.5f), 2e6);
  plots_[2].SetShown(false);
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(instr_.settingsRequests, 1);
  EXPECT_EQ(instr_.dataSets, 1);
  EXPECT_EQ(instr_.transmits, 1);
  EXPECT_EQ(instr_.disconnects, 0);
  EXPECT_EQ(instr_.autoBackoffSets, 0);  // the user's choice is left alone
  EXPECT_FALSE(instr_.autoBackoff);
  EXPECT_EQ(data_.infoRequests, 1);
  EXPECT_EQ(data_.readRequests, 1);
  for (int k : {0, 1, 3}) {
    ASSERT_TRUE(plots_[k].WaitComputed(1, 5000)) << k;
    const auto got = plots_[k].Computed()[0];
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got[99].re, 0.5f);
  }
  EXPECT_TRUE(plots_[2].Computed().empty());  // hidden: takes nothing
  // Panes 0, 1 and 3 cleared (pane 2 is the instrument manager's), then the description.
  const auto texts = sink_.Texts();
  ASSERT_EQ(texts.size(), 4u);
  const int panes[] = {0, 1, 3};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(texts[k], (std::pair<int, std::wstring>{panes[k], L" "}));
  EXPECT_EQ(texts[3], (std::pair<int, std::wstring>{1, L"LAN:test"}));  // after the blank panes
  EXPECT_TRUE(shown_.Messages().empty());
}

// The automatic backoff switched on by a board sheet's OK while a Start
// works stays on: the pass never writes the flag back from an older read.
TEST_F(EngineThreadTest, ABackoffChoiceStoredDuringAStartIsNotWrittenOver) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(100, 0.5f), 2e6);
  instr_.autoBackoff = false;
  instr_.autoBackoffGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  // Wherever the pass may read the flag, the sheet's OK comes right after
  // the read; a pass that reads none ends first.
  ASSERT_TRUE(WaitUntil([&] {
    return instr_.autoBackoffGate.Entered(0) || (instr_.transmits >= 1 && State() == kEngineStateIdle);
  }));
  instr_.SetParamNoWait(true, kInstrSetAutoBackoff);
  instr_.autoBackoffGate.Open();
  ASSERT_TRUE(WaitIdleAfter(1));
  // Everything the instrument was sent has been served once this answers.
  void* p = nullptr;
  instr_.GetParam(&p, kInstrGetSettings);
  delete static_cast<CQInstrIIOMultiXcvrSettings*>(p);
  EXPECT_TRUE(instr_.autoBackoff) << "the pass wrote the flag it had read over the sheet's choice";
  EXPECT_TRUE(shown_.Messages().empty());
}

// Four processing records, each unlike the defaults and unlike each other
// in every field.
std::vector<CQSampleRateMgrSettings> UnusualProcessing() {
  std::vector<CQSampleRateMgrSettings> out;
  for (int i = 0; i < 4; ++i) {
    CQSampleRateMgrSettings s;
    s.doFreqShiftFirst = true;
    s.interpolationOn = true;
    s.interpolationRate = 2 + i;
    s.decimationOn = true;
    s.decimationRate = 3 + i;
    s.arbResampleOn = true;
    s.outputSampleRate = 1.5e6 + 1000.0 * i;
    s.freqShiftOn = true;
    s.freqShift = -12345.0 - i;
    s.timeShiftOn = true;
    s.timeDelay = 3.5e-7 * (i + 1);
    s.phaseAdjustOn = true;
    s.phaseDeg = 30.12f + static_cast<float>(i);
    s.filterOn = true;
    s.filterType = 4 + 2 * i;
    s.gainAdjustOn = true;
    s.gainDb = -6.12f - static_cast<float>(i);
    s.noiseOn = true;
    s.noiseLevel = -150.5f + static_cast<float>(i);
    s.samplesLimitOn = true;
    s.maxSamples = 777 + i;
    out.push_back(s);
  }
  return out;
}

// Transmitter Processing opened while a step waits on another worker reads
// what it would read in turn, for every transmitter and field; a set made
// then, some of its changes within the fields' tolerances, reads back as it
// reads in turn once the step is over.
TEST_F(EngineThreadTest, ProcessingSettingsReadWhileAStepWaitsAreTheSettingsReadInTurn) {
  auto get = [&](int i) {
    void* p = nullptr;
    engine_->GetParam(&p, kEngineParamProcessing, i);
    std::unique_ptr<CQSampleRateMgrSettings> record(static_cast<CQSampleRateMgrSettings*>(p));
    return record ? *record : CQSampleRateMgrSettings{};
  };
  std::vector<CQSampleRateMgrSettings> stored = UnusualProcessing();
  for (int i = 0; i < 4; ++i) engine_->SetParam(static_cast<void*>(&stored[i]), kEngineParamProcessing, i);
  std::vector<CQSampleRateMgrSettings> inTurn;
  for (int i = 0; i < 4; ++i) {
    inTurn.push_back(get(i));
    EXPECT_TRUE(inTurn.back() == stored[i]) << "transmitter " << i + 1 << " did not keep what was stored";
  }
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(100, 0.5f), 2e6);
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(data_.infoGate.Entered(10000));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(get(i) == inTurn[i]) << "transmitter " << i + 1 << " read during the step differs from in turn";
  }
  CQSampleRateMgrSettings changed = stored[1];
  changed.gainDb += 0.004f;          // within 0.01 dB: kept as it was
  changed.outputSampleRate += 0.5;   // within 1 Hz
  changed.phaseDeg = 0.5f;
  changed.maxSamples = 5;
  changed.noiseOn = false;
  engine_->SetParam(static_cast<void*>(&changed), kEngineParamProcessing, 1);
  const CQSampleRateMgrSettings duringStep = get(1);
  // The pass ends here, before it processes anything.
  engine_->PutMessage(kMsgEngineStop, nullptr);
  data_.infoGate.Open();
  ASSERT_TRUE(WaitUntil([&] { return State() == kEngineStateIdle; }));
  const CQSampleRateMgrSettings after = get(1);
  EXPECT_TRUE(duringStep == after) << "a get during the step saw another rule than the set applies";
  EXPECT_EQ(after.gainDb, stored[1].gainDb);
  EXPECT_EQ(after.outputSampleRate, stored[1].outputSampleRate);
  EXPECT_EQ(after.phaseDeg, 0.5f);
  EXPECT_EQ(after.maxSamples, 5);
  EXPECT_FALSE(after.noiseOn);
  for (int i : {0, 2, 3}) EXPECT_TRUE(get(i) == inTurn[i]) << "transmitter " << i + 1;
}

// A Start pressed again while a step waits (F5 twice) does not hold up a
// window's settings request put behind it: the request is answered during
// the wait, and the second Start still restarts the pass.
TEST_F(EngineThreadTest, ASettingsRequestBehindASecondStartIsAnsweredDuringTheWait) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(100, 0.5f), 2e6);
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(data_.infoGate.Entered(10000));
  engine_->PutMessage(kMsgEngineStart, nullptr);
  std::atomic<bool> answered{false};
  std::thread sheet([&] {
    void* p = nullptr;
    engine_->GetParam(&p, kEngineParamProcessing, 2);
    delete static_cast<CQSampleRateMgrSettings*>(p);
    answered = true;
  });
  const bool duringTheWait = WaitUntil([&] { return answered.load(); }, 10000);
  data_.infoGate.Open();
  sheet.join();
  EXPECT_TRUE(duringTheWait) << "the request waited for the step behind the second Start";
  ASSERT_TRUE(WaitUntil([&] { return data_.infoRequests >= 2 && instr_.transmits >= 1 && State() == kEngineStateIdle; }));
  EXPECT_TRUE(shown_.Messages().empty());
}

TEST_F(EngineThreadTest, NoTransmitterOnFailsOnceAndDisconnects) {
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !shown_.Messages().empty(); }));
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 1; }));
  EXPECT_EQ(State(), kEngineStateIdle);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(shown_.Messages(), std::vector<std::string>{"No transmitters are active. At least one must be active."});
  EXPECT_EQ(instr_.disconnects, 1);
  EXPECT_EQ(data_.infoRequests, 0);
}

TEST_F(EngineThreadTest, AnErrorInALaterStateClearsTheStatusDisconnectsAndIsShownOnce) {
  instr_.SetXmtrOn(0, true);
  instr_.SetXmtrOn(2, true);
  data_.SetWave(0, Ramp(10, 0.5f), 2e6);  // transmitter 3 has no file
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return !shown_.Messages().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(shown_.Messages(), std::vector<std::string>{"No input file selected."});
  EXPECT_EQ(State(), kEngineStateIdle);
  EXPECT_EQ(instr_.transmits, 0);
  EXPECT_EQ(data_.readRequests, 0);
  // Cleared at the start of the pass and again on the failure (panes 0, 1
  // and 3: pane 2 is the instrument manager's, blanked by its disconnect).
  const auto texts = sink_.Texts();
  ASSERT_EQ(texts.size(), 6u);
  const int panes[] = {0, 1, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(texts[k], (std::pair<int, std::wstring>{panes[k % 3], L" "}));
  // The next Start begins again at state 1.
  data_.SetWave(2, Ramp(10, 0.5f), 2e6);
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(instr_.dataSets, 2);
  EXPECT_EQ(shown_.Messages().size(), 1u);
}

TEST_F(EngineThreadTest, AnErrorInEachStateEndsThePassBlankDisconnectedAndShownOnce) {
  CQSampleRateMgrSettings plain;
  CQSampleRateMgrSettings badRate;
  badRate.interpolationOn = true;
  badRate.interpolationRate = 11;
  auto setChain = [&](CQSampleRateMgrSettings s) {
    engine_->SetParam(static_cast<void*>(&s), kEngineParamProcessing, 0);
  };
  struct Case {
    const char* state;
    std::function<void()> arrange;
    const char* message;
    size_t blankings;  // the pass's own blanking of panes 0, 1 and 3 (after the checks of state 1), then the failure's
  };
  const Case cases[] = {
      {"1 prepare", [&] {}, "No transmitters are active. At least one must be active.", 1},
      {"2.1 file information", [&] { instr_.SetXmtrOn(0, true); }, "No input file selected.", 2},
      {"3.1 read",
       [&] {
         data_.SetWave(0, Ramp(100, 0.5f), 2e6);
         data_.failRead = true;
       },
       "Error reading the data from an IQ binary file.", 2},
      {"3.2 process",
       [&] {
         data_.failRead = false;
         setChain(badRate);
       },
       "Transmitter 1: Invalid interpolation rate 11: it must be a positive product of the factors 2, 3, 5 and 7.",
       2},
      {"3.3 transmit",
       [&] {
         setChain(plain);
         instr_.failTransmit = true;
       },
       "Error creating transmit buffer.", 2},
  };
  size_t errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.arrange();
    const int disconnects = instr_.disconnects;
    const size_t textsBefore = sink_.Texts().size();
    engine_->PutMessage(kMsgEngineStart, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return instr_.disconnects == disconnects + 1 && shown_.Messages().size() == errors + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++errors;
    const auto shown = shown_.Messages();
    ASSERT_EQ(shown.size(), errors);
    EXPECT_EQ(shown.back(), c.message);
    EXPECT_EQ(instr_.disconnects, disconnects + 1);
    EXPECT_EQ(State(), kEngineStateIdle);
    // The pass wrote nothing but blank panes 0, 1 and 3, the failure
    // blanking them last (pane 2 is the instrument manager's).
    const auto texts = sink_.Texts();
    ASSERT_EQ(texts.size(), textsBefore + 3 * c.blankings);
    const int panes[] = {0, 1, 3};
    for (size_t k = textsBefore; k < texts.size(); ++k) {
      EXPECT_EQ(texts[k], (std::pair<int, std::wstring>{panes[(k - textsBefore) % 3], L" "}));
    }
  }
  EXPECT_EQ(instr_.transmits, 0);
  // Everything in order again: the next Start begins at state 1 and transmits.
  instr_.failTransmit = false;
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(shown_.Messages().size(), errors);
  EXPECT_EQ(sink_.Texts().back(), (std::pair<int, std::wstring>{1, L"LAN:test"}));
}

TEST_F(EngineThreadTest, QuickStartsCoalesceIntoOnePass) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(10, 0.5f), 2e6);
  instr_.settingsGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(instr_.settingsGate.Entered(5000));
  // The Starts are queued while the first pass still waits for its settings,
  // so it cannot reach its next step before they are there.
  for (int k = 0; k < 3; ++k) engine_->PutMessage(kMsgEngineStart, nullptr);
  instr_.settingsGate.Open();  // later fetches pass at once
  ASSERT_TRUE(WaitIdleAfter(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The first pass was restarted before it read anything; the three Starts made one more pass.
  EXPECT_EQ(instr_.settingsRequests, 2);
  EXPECT_EQ(data_.infoRequests, 1);
  EXPECT_EQ(instr_.transmits, 1);
  EXPECT_TRUE(shown_.Messages().empty());
}

TEST_F(EngineThreadTest, AGetWaitingBehindTheContinueTokenIsAnsweredBeforeTheNextStep) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(10, 0.5f), 2e6);
  instr_.settingsGate.Close();
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(instr_.settingsGate.Entered(5000));
  // While the first step runs, a continue token and then a get are queued.
  engine_->PutMessage(kMsgEngineContinue, nullptr);
  auto answer = std::async(std::launch::async, [&] {
    int32_t s = 0;
    engine_->GetParam(&s, kEngineParamState);
    return s;
  });
  ASSERT_TRUE(WaitUntil([&] { return engine_->GetCount() == 2; }));
  instr_.settingsGate.Open();
  // The next step would block in the data manager; the get comes first.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), kEngineStateFileInfo);
  data_.infoGate.Open();
  ASSERT_TRUE(WaitIdleAfter(1));
}

TEST_F(EngineThreadTest, StopWhileIdleOnlyMarksAndStopDuringAPassDisconnectsAfterIt) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(10, 0.5f), 2e6);
  engine_->PutMessage(kMsgEngineStop, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(instr_.settingsRequests, 0);
  EXPECT_EQ(instr_.disconnects, 0);
  // The Start clears the earlier stop request: the pass ends connected.
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(instr_.disconnects, 0);
  // A Stop during the pass ends it before its next step: nothing more is
  // read, handed on or transmitted, and the board is disconnected.
  instr_.settingsGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(instr_.settingsGate.Entered(5000));
  engine_->PutMessage(kMsgEngineStop, nullptr);
  instr_.settingsGate.Open();
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 1 && State() == kEngineStateIdle; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(data_.infoRequests, 1);  // the first pass's only
  EXPECT_EQ(instr_.dataSets, 1);
  EXPECT_EQ(instr_.transmits, 1);
  EXPECT_EQ(plots_[0].Computed().size(), 1u);
}

// A Stop taken at any point before the transmit request keeps the pass from
// the board and ends it before its next step, also one that follows the
// Start before the pass's first step (it used to be cleared by that step,
// and the board went on transmitting).
TEST_F(EngineThreadTest, AStopBeforeTheTransmitRequestNeverReachesTheBoard) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(10, 0.5f), 2e6);
  // Start and Stop at once: at most the first step runs (held here until
  // the Stop is queued behind it), the files are never described.
  instr_.settingsGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  engine_->PutMessage(kMsgEngineStop, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  instr_.settingsGate.Open();
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 1 && State() == kEngineStateIdle; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(data_.infoRequests, 0);
  EXPECT_EQ(instr_.transmits, 0);
  // A Stop during the reading of the files (state 2.1 here): nothing is
  // read or handed on after it.
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(data_.infoGate.Entered(5000));
  engine_->PutMessage(kMsgEngineStop, nullptr);
  data_.infoGate.Open();
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 2 && State() == kEngineStateIdle; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(instr_.transmits, 0);
  EXPECT_EQ(data_.readRequests, 0);
  EXPECT_EQ(instr_.dataSets, 0);
  // Without a Stop the next Start transmits again.
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(instr_.disconnects, 2);
}

// A described file rate that no board could be given is refused at the
// description, before the file is read, processed or handed to the board.
TEST_F(EngineThreadTest, AFileRateNoBoardCanUseIsRefusedAtTheDescription) {
  struct Case {
    double rate;
    const char* message;
  } cases[] = {
      {1e300, "The input file of transmitter 2 (\"memory-1.iqbin\") gives a sample rate of 1e+300 Hz, above the "
              "highest rate the processing can bring to a board's rate (3.29853e+16 Hz)."},
      {5e-324, "The input file of transmitter 2 (\"memory-1.iqbin\") gives a sample rate of 4.94066e-324 Hz, below "
               "the lowest rate the processing can bring to a board's rate (0.0968575 Hz)."},
      {NAN, "The input file of transmitter 2 (\"memory-1.iqbin\") gives a sample rate of nan Hz, which is not a "
            "finite number."},
      {0.0, "The input file of transmitter 2 (\"memory-1.iqbin\") gives a sample rate of 0 Hz, below the lowest "
            "rate the processing can bring to a board's rate (0.0968575 Hz)."},
  };
  instr_.SetXmtrOn(1, true);
  size_t shown = 0;
  for (const Case& c : cases) {
    data_.SetWave(1, Ramp(100, 0.5f), c.rate);
    engine_->PutMessage(kMsgEngineStart, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return shown_.Messages().size() == shown + 1; }));
    ++shown;
    EXPECT_EQ(shown_.Messages().back(), c.message);
  }
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 4 && State() == kEngineStateIdle; }));
  EXPECT_EQ(data_.readRequests, 0);
  EXPECT_EQ(instr_.dataSets, 0);
  EXPECT_EQ(instr_.transmits, 0);
  // The ends of the range are rates like any other.
  data_.SetWave(1, Ramp(100, 0.5f), 2e6);
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitIdleAfter(1));
  EXPECT_EQ(shown_.Messages().size(), shown);
}

TEST_F(EngineThreadTest, UnknownIdsFailToTheRequester) {
  int32_t v = 0;
  auto e = Catch([&] { engine_->GetParam(&v, 99); });
  EXPECT_EQ(e.message, "Unknown parameter type.");
  EXPECT_NE(e.callStack.find("CWSorvekEngine::GetParam"), std::string::npos) << e.callStack;
  e = Catch([&] { engine_->SetParam(1, 99); });
  EXPECT_EQ(e.message, "Unknown parameter type.");
  EXPECT_NE(e.callStack.find("CWSorvekEngine::SetParam"), std::string::npos) << e.callStack;
}

// The one cyclic buffer of two transmitters as the AD9361 family gets it:
// w0 and w1, each normalised to its peak and scaled with the family's 2 dB
// backoff, interleaved frame by frame.
std::vector<uint8_t> TwoTransmitterFrames(const std::vector<CQComplex>& w0, const std::vector<CQComplex>& w1) {
  const int n = static_cast<int>(w0.size());
  std::vector<uint8_t> frames(w0.size() * 8);
  const float gain = DbToAmplitude(-2.0f) * 32767.0f;
  for (int t = 0; t < 2; ++t) {
    std::vector<CQComplex> v = t == 0 ? w0 : w1;
    CQArrayMath::NormalizeToOne(v.data(), n);
    ScaleIntoFrames(v.data(), n, gain, false, frames.data() + 4 * t, 8);
  }
  return frames;
}

// End to end: the real instrument-manager thread and the fake AD9361 board.
// Both transmitters' waveforms, 2000 samples each at the board's 2 Msps (one
// shared buffer needs equal lengths): a ramp, and its mirror on a constant
// imaginary part.
std::pair<std::vector<CQComplex>, std::vector<CQComplex>> MirroredRamps() {
  std::vector<CQComplex> w0 = Ramp(2000, 0.5f);
  std::vector<CQComplex> w1(w0.size());
  for (size_t i = 0; i < w0.size(); ++i) w1[i] = CQComplex(-w0[i].re, 0.125f);
  return {std::move(w0), std::move(w1)};
}

class EngineEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lv_engine_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9361"));
    fake_->Start();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
  }
  // The fake AD9361 over LAN at 2 Msps, transmitting at 2.4 GHz, with the
  // transmitters `on` switched on.
  CQInstrIIOMultiXcvrSettings BoardSettings(std::initializer_list<int> on) const {
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = kModelFmcomms3;
    s.rateIndex = 1;  // 2 Msps
    s.connectionType = kConnectionLan;
    s.SetIPAddress(lv::Utf8ToWide(fake_->Address()).c_str());
    s.xmtrCenterFreq = 2.4e9;
    for (int k : on) s.Xmtr(k).on = true;
    return s;
  }
  // Gives instr the folder of the board's filter file, then the settings.
  void Configure(CWInstrIIOMultiXcvrMgrThread& instr, CQInstrIIOMultiXcvrSettings s) const {
    instr.SetParam(lv::Utf8ToWide(dir_.string()).c_str(), kInstrSetBasebandDir);
    instr.SetParam(static_cast<void*>(&s), kInstrSetSettings);
  }
  // Starts the data-manager and instrument-manager threads, then an engine
  // thread linked to them and to the plots (a row for each transmitter, or
  // none); null when a thread did not start.
  static std::unique_ptr<CWSorvekEngineThread> StartEngine(CWUIThread& data, CWUIThread& instr,
                                                           std::vector<CWEnginePlots> plots = {}) {
    if (!data.StartUIThread() || !instr.StartUIThread()) return nullptr;
    CWEngineLinks links;
    links.dataManager = &data;
    links.instrumentManager = &instr;
    links.plots = std::move(plots);
    auto engine = std::make_unique<CWSorvekEngineThread>(4, 4, links);
    if (!engine->StartUIThread()) return nullptr;
    return engine;
  }
  // A data-manager test worker that hands out waveforms from memory and the
  // real instrument-manager thread, with an engine thread between them
  // (null when a thread did not start).
  struct MemoryDataRig {
    lv_test::MemoryDataManager data{4};
    CWInstrIIOMultiXcvrMgrThread instr{4, 4};
    std::unique_ptr<CWSorvekEngineThread> engine = StartEngine(data, instr);
  };
  // The engine thread's state: kEngineStateIdle between passes.
  static int32_t State(CWSorvekEngineThread& engine) {
    int32_t state = 0;
    engine.GetParam(&state, kEngineParamState);
    return state;
  }
  std::filesystem::path dir_;
  std::unique_ptr<lv_fake::FakeIiod> fake_;
};

TEST_F(EngineEndToEndTest, StartLoadsOneCyclicBufferOfBothTransmittersAndStopDisconnects) {
  ShownErrors shown;
  lv_test::MemoryDataManager data(4);
  CWInstrIIOMultiXcvrMgrThread instr(4, 4);
  lv_test::TestPlotWorker plots[2];
  lv_test::RecordingSink sink;
  for (auto& p : plots) ASSERT_TRUE(p.StartUIThread());
  const auto engine =
      StartEngine(data, instr, {{&plots[0], nullptr, nullptr, nullptr}, {&plots[1], nullptr, nullptr, nullptr}});
  ASSERT_TRUE(engine);
  engine->SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&sink)), kEngineParamStatusBar);

  CQInstrIIOMultiXcvrSettings s = BoardSettings({0, 1});
  s.rcvrCenterFreq = 1e9;
  Configure(instr, s);
  // Both waveforms 2000 samples at the board's 2 Msps, as one shared buffer requires.
  const auto waves = MirroredRamps();
  const std::vector<CQComplex>& w0 = waves.first;
  const std::vector<CQComplex>& w1 = waves.second;
  data.SetWave(0, w0, 2e6);
  data.SetWave(1, w1, 2e6);

  engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(fake_->WaitForEvent("WRITEBUF", 10000));
  ASSERT_TRUE(WaitUntil([&] { return State(*engine) == kEngineStateIdle; }));
  // Stop as the main window gives it: the engine marks it, the instrument
  // manager disconnects.
  engine->PutMessage(kMsgEngineStop, nullptr);
  instr.PutMessage(kMsgInstrDisconnect, nullptr);
  const bool exited = fake_->WaitForEvent("EXIT", 10000);
  ASSERT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  ASSERT_TRUE(exited) << ::testing::PrintToString(fake_->EventStrings());

  const auto writes = fake_->EventStrings({"WRITE"});
  EXPECT_NE(std::find(writes.begin(), writes.end(), "WRITE ad9361-phy DEV filter_fir_config RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n"),
            writes.end())
      << ::testing::PrintToString(writes);
  EXPECT_EQ(fake_->EventStrings({"OPEN"}),
            std::vector<std::string>{"OPEN cf-ad9361-dds-core-lpc 2000 0000000f CYCLIC"});
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  ASSERT_EQ(pushes[0].size(), 2000u * 4 * 2);
  // Largest component 0.5 over both transmitters, 2 dB backoff, truncated.
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectTwoTransmittersAtTwoDbBackoff(pushes[0], w0, w1));
  // The description reached pane 1; the plots got the arrays.
  const auto texts = sink.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      std::pair<int, std::wstring>{1, L"LAN:" + lv::Utf8ToWide(fake_->Address())}),
            texts.end());
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(plots[k].WaitComputed(1, 5000));
    const auto got = plots[k].Computed()[0];
    ASSERT_EQ(got.size(), 2000u);
    EXPECT_EQ(got[1999].re, (k == 0 ? w0 : w1)[1999].re);
  }
  engine->StopAndJoin(10000);
}

// Transmitter Processing opened and taken while the pass waits on a slow
// board: the engine answers its get and its set before the board gets the
// samples (the board's push waits for the answers; the limit only bounds
// the hang where they come after the pass). The pass goes out with the
// settings it started with; the next one takes what was stored.
TEST_F(EngineEndToEndTest, AProcessingGetAndSetDuringTheTransmitAreAnsweredBeforeThePush) {
  ShownErrors shown;
  MemoryDataRig rig;
  ASSERT_TRUE(rig.engine);
  Configure(rig.instr, BoardSettings({0, 1}));
  const auto waves = MirroredRamps();
  const std::vector<CQComplex>& w0 = waves.first;
  const std::vector<CQComplex>& w1 = waves.second;
  rig.data.SetWave(0, w0, 2e6);
  rig.data.SetWave(1, w1, 2e6);
  fake_->SetStallAll(20);
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  bool answeredBeforePush = false;
  bool pushSeen = false;
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    if (e.kind != "WRITEBUF") return;
    std::unique_lock<std::mutex> lock(mutex);
    if (pushSeen) return;
    pushSeen = true;
    answeredBeforePush = changed.wait_for(lock, std::chrono::seconds(20), [&] { return answered; });
  });
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(fake_->WaitForEvent("WRITE", 10000));
  // What the sheet does: its settings on opening, then its OK.
  void* p = nullptr;
  rig.engine->GetParam(&p, kEngineParamProcessing, 0);
  std::unique_ptr<CQSampleRateMgrSettings> record(static_cast<CQSampleRateMgrSettings*>(p));
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->gainAdjustOn);
  record->gainAdjustOn = true;
  record->gainDb = -6.0;
  rig.engine->SetParam(static_cast<void*>(record.get()), kEngineParamProcessing, 0);
  rig.engine->GetParam(&p, kEngineParamProcessing, 0);
  record.reset(static_cast<CQSampleRateMgrSettings*>(p));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->gainAdjustOn) << "a get after the set did not see it";
  {
    std::lock_guard<std::mutex> lock(mutex);
    answered = true;
  }
  changed.notify_all();
  ASSERT_TRUE(fake_->WaitForEvent("WRITEBUF", 30000));
  ASSERT_TRUE(WaitUntil([&] { return State(*rig.engine) == kEngineStateIdle; }, 30000));
  fake_->SetWatcher({});
  EXPECT_TRUE(answeredBeforePush) << "the engine answered only after the transmission";
  // The pass under way went out as it started: no gain.
  auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectTwoTransmittersAtTwoDbBackoff(pushes[0], w0, w1));
  // The next pass takes the stored gain.
  fake_->SetStallAll(0);
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return fake_->Pushes("cf-ad9361-dds-core-lpc").size() == 2u; }, 30000));
  pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  EXPECT_NE(pushes[1], pushes[0]) << "the stored gain was not applied to the next pass";
  EXPECT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  rig.engine->StopAndJoin(10000);
}

// Requests put at every moment while the pass waits on the board's push:
// several windows' askers at once, each request following its last answer
// straight away, so that one lands as the engine ends a round of serving.
// Every one is answered while the board still holds the push (held with
// signs of life, however long), each asker reads back what it stored, and
// the pass under way goes out with the settings it started with.
TEST_F(EngineEndToEndTest, ProcessingRequestsPutAtEveryMomentOfTheTransmitAreAnsweredBeforeThePush) {
  ShownErrors shown;
  MemoryDataRig rig;
  ASSERT_TRUE(rig.engine);
  Configure(rig.instr, BoardSettings({0, 1}));
  const auto waves = MirroredRamps();
  const std::vector<CQComplex>& w0 = waves.first;
  const std::vector<CQComplex>& w1 = waves.second;
  rig.data.SetWave(0, w0, 2e6);
  rig.data.SetWave(1, w1, 2e6);
  fake_->SetKeepAlive(true);
  constexpr int kAskers = 4;  // one for each transmitter's chain
  constexpr int kRounds = 1500;
  std::mutex mutex;
  std::condition_variable changed;
  int askersDone = 0;
  int doneAtThePush = -1;
  bool pushSeen = false;
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    if (e.kind != "WRITEBUF") return;
    std::unique_lock<std::mutex> lock(mutex);
    if (pushSeen) return;
    pushSeen = true;
    changed.notify_all();
    // Only a hang's bound: the requests take milliseconds in all.
    changed.wait_for(lock, lv_test::Scaled(std::chrono::seconds(60)), [&] { return askersDone == kAskers; });
    doneAtThePush = askersDone;
  });
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, lv_test::Scaled(std::chrono::seconds(60)), [&] { return pushSeen; }));
  }
  std::vector<int> wrongReads(kAskers, 0);
  std::vector<std::string> errors(kAskers);
  std::vector<std::thread> askers;
  for (int a = 0; a < kAskers; ++a) {
    askers.emplace_back([&, a] {
      errors[static_cast<size_t>(a)] = lv_test::Catch([&] {
        for (int i = 0; i < kRounds; ++i) {
          // What Transmitter Processing does: the record it shows, then
          // its OK's edits over it.
          void* p = nullptr;
          rig.engine->GetParam(&p, kEngineParamProcessing, a);
          std::unique_ptr<CQSampleRateMgrSettings> shownRecord(static_cast<CQSampleRateMgrSettings*>(p));
          if (!shownRecord) {
            ++wrongReads[static_cast<size_t>(a)];
            continue;
          }
          CQSampleRateMgrSettings edited = *shownRecord;
          edited.gainAdjustOn = true;
          edited.gainDb = -static_cast<float>(1 + (i % 20));
          CQProcessingEdits edits;
          edits.shown = shownRecord.get();
          edits.edited = &edited;
          rig.engine->SetParam(static_cast<void*>(&edits), kEngineParamProcessingEdits, a);
          rig.engine->GetParam(&p, kEngineParamProcessing, a);
          std::unique_ptr<CQSampleRateMgrSettings> after(static_cast<CQSampleRateMgrSettings*>(p));
          if (!after || !after->gainAdjustOn || after->gainDb != edited.gainDb) ++wrongReads[static_cast<size_t>(a)];
        }
      }).message;
      std::lock_guard<std::mutex> lock(mutex);
      ++askersDone;
      changed.notify_all();
    });
  }
  for (std::thread& t : askers) t.join();
  ASSERT_TRUE(WaitUntil([&] { return State(*rig.engine) == kEngineStateIdle; }, 60000));
  fake_->SetWatcher({});
  EXPECT_EQ(doneAtThePush, kAskers) << "a request was answered only after the transmission";
  for (int a = 0; a < kAskers; ++a) {
    EXPECT_EQ(errors[static_cast<size_t>(a)], "") << "transmitter " << a + 1;
    EXPECT_EQ(wrongReads[static_cast<size_t>(a)], 0) << "transmitter " << a + 1;
  }
  // The pass under way went out as it started: no gain.
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectTwoTransmittersAtTwoDbBackoff(pushes[0], w0, w1));
  EXPECT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  rig.engine->StopAndJoin(10000);
}

// A board restarted between two Starts without a Stop (power cycle, its
// daemon restarted on the same port) is configured again: the second Start
// writes every attribute of the first before its samples go out, where it
// used to open a buffer on the unconfigured board and push. A Start while
// the board is gone shows that the connection was lost, and where.
TEST_F(EngineEndToEndTest, ABoardRestartedBetweenTwoStartsIsConfiguredAgain) {
  ShownErrors shown;
  MemoryDataRig rig;
  ASSERT_TRUE(rig.engine);
  CQInstrIIOMultiXcvrSettings s = BoardSettings({0});
  s.rcvrCenterFreq = 1e9;
  s.Xmtr(0).attenuation = 20;
  Configure(rig.instr, s);
  rig.data.SetWave(0, Ramp(1000, 0.5f), 2e6);
  const char* dds = "cf-ad9361-dds-core-lpc";
  auto startAndWait = [&](size_t pushes) {
    rig.engine->PutMessage(kMsgEngineStart, nullptr);
    return WaitUntil([&] { return fake_->Pushes(dds).size() == pushes && State(*rig.engine) == kEngineStateIdle; },
                     10000);
  };
  ASSERT_TRUE(startAndWait(1)) << ::testing::PrintToString(fake_->EventStrings());
  const auto first = fake_->EventStrings({"WRITE", "OPEN"});
  ASSERT_NE(std::find(first.begin(), first.end(), "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -20.000000"),
            first.end());

  fake_->Restart();
  fake_->ClearEvents();
  ASSERT_TRUE(startAndWait(2)) << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  EXPECT_EQ(fake_->EventStrings({"WRITE", "OPEN"}), first);
  const auto pushes = fake_->Pushes(dds);
  EXPECT_EQ(pushes[1], pushes[0]);

  fake_->Stop();
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !shown.Messages().empty(); }, 10000));
  EXPECT_EQ(shown.Messages()[0].rfind("The connection to the board at " + fake_->Address() + " was lost", 0), 0u)
      << shown.Messages()[0];
  rig.engine->StopAndJoin(10000);
}

// Stop pressed while the pass describes the files, as the main window gives
// it (the engine ends the pass, the instrument manager disconnects): the
// pass reads nothing more and ends without the board ever being connected
// or written to.
TEST_F(EngineEndToEndTest, AStopDuringProcessingLeavesTheBoardUntouched) {
  ShownErrors shown;
  MemoryDataRig rig;
  ASSERT_TRUE(rig.engine);
  Configure(rig.instr, BoardSettings({0}));
  rig.data.SetWave(0, Ramp(1000, 0.5f), 1e6);
  CQSampleRateMgrSettings chain;
  chain.interpolationOn = true;
  chain.interpolationRate = 2;
  rig.engine->SetParam(static_cast<void*>(&chain), kEngineParamProcessing, 0);

  rig.data.infoGate.Close();
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(rig.data.infoGate.Entered(5000));
  rig.engine->PutMessage(kMsgEngineStop, nullptr);
  rig.instr.PutMessage(kMsgInstrDisconnect, nullptr);
  rig.data.infoGate.Open();
  ASSERT_TRUE(WaitUntil([&] { return State(*rig.engine) == kEngineStateIdle && rig.data.infoRequests == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the disconnect that follows the pass
  EXPECT_TRUE(shown.Messages().empty());
  EXPECT_EQ(rig.data.readRequests, 0);
  EXPECT_TRUE(fake_->EventStrings().empty()) << ::testing::PrintToString(fake_->EventStrings());
  rig.engine->StopAndJoin(10000);
}

// Stop pressed while the Start waits on a board that does not answer, as the
// main window gives it: when the wait ends in a lost connection, the pass
// ends without that Start's error (the user stopped it), and the board is
// let go.
TEST_F(EngineEndToEndTest, AStopWhileTheStartWaitsOnTheBoardShowsNoErrorAfterIt) {
  ShownErrors shown;
  MemoryDataRig rig;
  ASSERT_TRUE(rig.engine);
  Configure(rig.instr, BoardSettings({0}));
  rig.data.SetWave(0, Ramp(1000, 0.5f), 2e6);
  fake_->SetStall("OPEN", 8000);
  rig.engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(fake_->WaitForEvent("OPEN", 10000)) << ::testing::PrintToString(fake_->EventStrings());
  rig.engine->PutMessage(kMsgEngineStop, nullptr);
  rig.instr.PutMessage(kMsgInstrDisconnect, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return State(*rig.engine) == kEngineStateIdle; }, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // an error would be shown by now
  EXPECT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  EXPECT_TRUE(fake_->Pushes("cf-ad9361-dds-core-lpc").empty());
  rig.engine->StopAndJoin(10000);
}

// The main road with the real threads: the data-manager thread reads two
// .iqbin files, the engine runs the first one's chain (interpolation by 2 and
// a 100 kHz shift) and hands both to the instrument-manager thread, which
// loads one cyclic buffer of the fake AD9361 board at 2 Msps.
TEST_F(EngineEndToEndTest, TwoIqbinFilesGoThroughTheRealThreadsIntoOneCyclicBuffer) {
  ShownErrors shown;
  CWMultiDataMgrThread data;
  CWInstrIIOMultiXcvrMgrThread instr(4, 4);
  lv_test::TestPlotWorker plots[2][4];
  lv_test::RecordingSink sink;
  std::vector<CWEnginePlots> rows;
  for (auto& row : plots) {
    for (auto& p : row) ASSERT_TRUE(p.StartUIThread());
    rows.push_back({&row[0], &row[1], &row[2], &row[3]});
  }
  const auto engine = StartEngine(data, instr, rows);
  ASSERT_TRUE(engine);
  engine->SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&sink)), kEngineParamStatusBar);

  // Transmitter 1: a 50 kHz tone with a slow ramp, 1000 samples at 1 Msps;
  // transmitter 2: a ramp, 2000 samples at 2 Msps.
  std::vector<CQComplex> w0(1000);
  for (int k = 0; k < 1000; ++k) {
    const double ph = 2 * std::numbers::pi * 5e4 * k / 1e6;
    w0[static_cast<size_t>(k)] = CQComplex(static_cast<float>(0.4 * std::cos(ph) + 1e-4 * k),
                                           static_cast<float>(0.4 * std::sin(ph)));
  }
  const auto w1 = Ramp(2000, 0.3f);
  const std::wstring f0 = lv_test::WriteIqbinFile(dir_ / "first.iqbin", w0, 1e6);
  const std::wstring f1 = lv_test::WriteIqbinFile(dir_ / "second.iqbin", w1, 2e6);
  data.SetParam(f0.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  data.SetParam(f1.c_str(), CWMultiDataMgrThread::kParamFileName, 1);

  CQInstrIIOMultiXcvrSettings s = BoardSettings({0, 1});
  s.rcvrCenterFreq = 1e9;
  Configure(instr, s);
  CQSampleRateMgrSettings chain;
  chain.interpolationOn = true;
  chain.interpolationRate = 2;
  chain.freqShiftOn = true;
  chain.freqShift = 1e5;
  engine->SetParam(static_cast<void*>(&chain), kEngineParamProcessing, 0);

  engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(fake_->WaitForEvent("WRITEBUF", 10000)) << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_TRUE(WaitUntil([&] { return State(*engine) == kEngineStateIdle; }));
  ASSERT_TRUE(shown.Messages().empty()) << shown.Messages()[0];

  // The board's attributes were written before the buffer was opened.
  const auto events = fake_->EventStrings();
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  const auto open = at("OPEN cf-ad9361-dds-core-lpc 2000 0000000f CYCLIC");
  ASSERT_LT(open, static_cast<long>(events.size())) << ::testing::PrintToString(events);
  for (const std::string w : {"WRITE ad9361-phy DEV filter_fir_config RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n",
                              "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2400000000",
                              "WRITE ad9361-phy OUTPUT voltage0 filter_fir_en 1",
                              "WRITE ad9361-phy OUTPUT voltage1 filter_fir_en 1"}) {
    EXPECT_LT(at(w), open) << w << "\n" << ::testing::PrintToString(events);
  }
  EXPECT_EQ(fake_->EventStrings({"OPEN"}).size(), 1u);

  // The one buffer holds both processed waveforms, each normalised to its
  // peak and scaled with the 2 dB backoff of the AD9361 family, interleaved.
  const auto p0 = lv_test::InterpolatedThenShifted(w0, 1e6, 2, 1e5);
  ASSERT_EQ(p0.size(), 2000u);
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  const std::vector<uint8_t> expected = TwoTransmitterFrames(p0, w1);
  ASSERT_EQ(pushes[0].size(), expected.size());
  size_t firstDiff = 0;
  while (firstDiff < expected.size() && pushes[0][firstDiff] == expected[firstDiff]) ++firstDiff;
  EXPECT_EQ(firstDiff, expected.size()) << "first differing byte";
  // Not a trivial buffer: the shifted tone uses most of the 16-bit range.
  int16_t i0 = 0;
  std::memcpy(&i0, pushes[0].data(), 2);
  EXPECT_NE(i0, 0);

  // The connection description reached pane 1; every test plot got its
  // transmitter's processed array.
  const auto texts = sink.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      std::pair<int, std::wstring>{1, L"LAN:" + lv::Utf8ToWide(fake_->Address())}),
            texts.end());
  for (int t = 0; t < 2; ++t) {
    for (auto& p : plots[t]) {
      ASSERT_TRUE(p.WaitComputed(1, 5000)) << t;
      EXPECT_TRUE(SameBits(p.Computed()[0], t == 0 ? p0 : w1)) << t;
    }
  }

  // Stop as the main window gives it: the engine marks it, the instrument
  // manager disconnects. The cancelled cyclic buffer's connection ends (libiio
  // only closes it), then the context says EXIT on its own connection.
  int contextConn = 0, bufferConn = 0;
  for (const auto& e : fake_->Events()) {
    if (e.kind == "PRINT") contextConn = e.connection;
    if (e.kind == "OPEN") bufferConn = e.connection;
  }
  ASSERT_NE(contextConn, bufferConn);
  fake_->ClearEvents();
  engine->PutMessage(kMsgEngineStop, nullptr);
  instr.PutMessage(kMsgInstrDisconnect, nullptr);
  auto ended = [&](const char* kind, int conn) {
    const auto ev = fake_->Events();
    return std::any_of(ev.begin(), ev.end(), [&](const lv_fake::FakeEvent& e) { return e.kind == kind && e.connection == conn; });
  };
  ASSERT_TRUE(WaitUntil([&] { return ended("EOF", bufferConn) && ended("EXIT", contextConn); }, 10000))
      << ::testing::PrintToString(fake_->EventStrings());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fake_->EventStrings({"OPEN", "WRITEBUF", "WRITE"}).empty());  // nothing new after Stop
  EXPECT_TRUE(shown.Messages().empty());
  engine->StopAndJoin(10000);
}

// A waveform in a folder whose name Latin-1 cannot hold (Cyrillic and CJK):
// one data-manager thread saves its name into a settings file, a fresh one
// recalls it from there, and the pass plays it out of the fake board.
TEST_F(EngineEndToEndTest, AWaveformUnderACyrillicAndCjkFolderIsSavedRecalledAndPlayed) {
  ShownErrors shown;
  lv::HeadlessUiLoop ui;
  lv::UiPostTarget* previousUi = lv::SetUiPostTarget(&ui);
  lv::OnExit restoreUi([&] { lv::SetUiPostTarget(previousUi); });
  auto waitForUi = [&](uint32_t id, const void* sender, int64_t* lParam) {
    bool seen = false;
    for (int k = 0; k < 100 && !seen; ++k) {
      ui.RunOne([&](const lv::UiMessage& m) {
        if (m.id == id && m.sender == sender) {
          seen = true;
          *lParam = m.lParam;
        }
      }, 100);
    }
    return seen;
  };
  const std::filesystem::path folder = dir_ / "\xD0\xA1\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB\xD1\x8B \xE6\xB3\xA2\xE5\xBD\xA2";
  std::filesystem::create_directories(folder);
  const auto w0 = Ramp(2000, 0.5f);
  std::vector<CQComplex> w1(2000);
  for (int i = 0; i < 2000; ++i) w1[static_cast<size_t>(i)] = CQComplex(0.25f, -w0[static_cast<size_t>(i)].re);
  const std::wstring names[2] = {
      lv_test::WriteIqbinFile(folder / "\xD0\xB2\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB0.iqbin", w0, 2e6),
      lv_test::WriteIqbinFile(folder / "\xE6\xB3\xA2.iqbin", w1, 2e6)};

  CQAppSettings store;
  store.SetFileName(dir_ / "saved.config");
  int64_t failed = 0;
  {
    CWMultiDataMgrThread saving;
    ASSERT_TRUE(saving.StartUIThread());
    for (int i = 0; i < 2; ++i) saving.SetParam(names[i].c_str(), CWMultiDataMgrThread::kParamFileName, i);
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    saving.PutSaveSettings(save);
    ASSERT_TRUE(waitForUi(kWmWorkerSaved, &saving, &failed));
    ASSERT_EQ(failed, 0) << (shown.Messages().empty() ? "" : shown.Messages()[0]);
    save->Commit();
    saving.StopAndJoin(10000);
  }
  // The name went into the file as UTF-8.
  const std::string saved = lv_test::ReadBytes(dir_ / "saved.config");
  EXPECT_NE(saved.find("DataManager:File 0:Input file = \"" + (folder / "\xD0\xB2\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB0.iqbin").string() + "\"\r\n"),
            std::string::npos) << saved;

  CWMultiDataMgrThread data;
  CWInstrIIOMultiXcvrMgrThread instr(4, 4);
  const auto engine = StartEngine(data, instr);
  ASSERT_TRUE(engine);
  data.PutMessage(kMsgRecallSettings, &store);
  ASSERT_TRUE(waitForUi(kWmWorkerRecalled, &data, &failed));
  ASSERT_TRUE(shown.Messages().empty()) << shown.Messages()[0];
  CQInstrIIOMultiXcvrSettings s = BoardSettings({0, 1});
  s.rcvrCenterFreq = 1e9;
  Configure(instr, s);

  engine->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(fake_->WaitForEvent("WRITEBUF", 10000))
      << ::testing::PrintToString(fake_->EventStrings()) << (shown.Messages().empty() ? "" : shown.Messages()[0]);
  ASSERT_TRUE(WaitUntil([&] { return State(*engine) == kEngineStateIdle; }));
  ASSERT_TRUE(shown.Messages().empty()) << shown.Messages()[0];

  // The board's one cyclic buffer holds both waveforms, each normalised to
  // its peak and scaled with the family's 2 dB backoff, interleaved.
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  const std::vector<uint8_t> expected = TwoTransmitterFrames(w0, w1);
  ASSERT_EQ(pushes[0].size(), expected.size());
  EXPECT_TRUE(pushes[0] == expected);

  engine->PutMessage(kMsgEngineStop, nullptr);
  instr.PutMessage(kMsgInstrDisconnect, nullptr);
  EXPECT_TRUE(fake_->WaitForEvent("EXIT", 10000));
  engine->StopAndJoin(10000);
}

}  // namespace
