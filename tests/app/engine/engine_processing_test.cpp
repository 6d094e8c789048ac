// The engine's processing chain per transmitter: the settings requests, the
// save and recall of four transmitters' settings, and the processing step of
// the pass, against recording test workers.
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <thread>

#include "app/engine_thread.h"
#include "core/processing/sample_rate_mgr.h"
#include "workers/settings_file.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "platform/ui_post.h"
#include "tests/app/engine/engine_workers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/errors.h"
#include "tests/support/bits.h"

namespace {

using lv_test::Catch;
using lv_test::Ramp;
using lv_test::SameBits;
using lv_test::ShownErrors;
using lv_test::WaitUntil;

// Settings that differ in every field between transmitters and from the defaults.
CQSampleRateMgrSettings Distinct(int i) {
  // Worked out for the two ends: i = 0 gives interpolation 2, decimation 7, phase 12.5 and gain
  // -3.25; i = 3 gives 5, 28, 50 and -13. The numbers differ for each index, so a record stored
  // under the wrong transmitter shows up in a comparison.
  CQSampleRateMgrSettings s;
  s.doFreqShiftFirst = (i % 2) == 1;
  s.interpolationOn = true;
  s.interpolationRate = 2 + i;
  s.decimationOn = i >= 2;
  s.decimationRate = 7 * (i + 1);
  s.arbResampleOn = i == 3;
  s.outputSampleRate = 1.2345678912e6 * (i + 1);
  s.freqShiftOn = i != 2;
  s.freqShift = -12345.678901234 * (i + 1);
  s.timeShiftOn = i == 1;
  s.timeDelay = 1.2345678e-7 * (i + 1);
  s.phaseAdjustOn = i == 0;
  s.phaseDeg = 12.5f * static_cast<float>(i + 1);
  s.filterOn = i != 1;
  s.filterType = 2 * (i + 1);
  s.gainAdjustOn = true;
  s.gainDb = -3.25f * static_cast<float>(i + 1);
  s.noiseOn = i == 2;
  s.noiseLevel = -120.5f + static_cast<float>(i);
  s.samplesLimitOn = i == 3;
  s.maxSamples = 1000 * (i + 1);
  return s;
}

// The engine thread with a recording instrument manager, a data manager
// serving memory waveforms and one time-domain test plot per transmitter.
class EngineProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // From here on the workers' window messages land in ui_, where WaitForUi takes them out. The
    // earlier target is kept because TearDown has to put it back.
    previousUi_ = lv::SetUiPostTarget(&ui_);
    ASSERT_TRUE(data_.StartUIThread());
    ASSERT_TRUE(instr_.StartUIThread());
    CWEngineLinks links;
    links.dataManager = &data_;
    links.instrumentManager = &instr_;
    for (auto& p : plots_) {
      ASSERT_TRUE(p.StartUIThread());
      // One row per transmitter with only its first plot linked, so plots_[i] receives what the
      // pass makes for transmitter i + 1.
      links.plots.push_back({&p, nullptr, nullptr, nullptr});
    }
    // Kept so that a test can build a second engine on the same workers.
    links_ = links;
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, links);
    ASSERT_TRUE(engine_->StartUIThread());
  }
  void TearDown() override {
    // A test that ends early may leave the gate closed, with the engine waiting on the data
    // manager behind it. Opening it first lets the join below finish.
    data_.infoGate.Open();
    engine_->StopAndJoin(10000);
    lv::SetUiPostTarget(previousUi_);
  }

  void SetProcessing(CWSorvekEngineThread& engine, const CQSampleRateMgrSettings& s, int i) {
    // SetParam takes a pointer to non-const, so the caller's record is copied. The copy dies when
    // this method returns, which relies on SetParam being finished with it by then.
    CQSampleRateMgrSettings copy = s;
    engine.SetParam(static_cast<void*>(&copy), kEngineParamProcessing, i);
  }
  CQSampleRateMgrSettings GetProcessing(CWSorvekEngineThread& engine, int i) {
    void* p = nullptr;
    engine.GetParam(&p, kEngineParamProcessing, i);
    // The engine hands over a record that the requester must delete; the smart pointer does that
    // on every way out.
    std::unique_ptr<CQSampleRateMgrSettings> owned(static_cast<CQSampleRateMgrSettings*>(p));
    EXPECT_NE(owned, nullptr);
    // A null answer has already failed the test above; the default record only spares the caller a
    // null dereference.
    return owned ? *owned : CQSampleRateMgrSettings{};
  }
  // Waits for the window message id from sender.
  bool WaitForUi(uint32_t id, const void* sender) {
    bool seen = false;
    // Gives up after 100 rounds. The sender is compared as well as the id, because two engines
    // live at once in the recall tests and both can post the same ids.
    for (int k = 0; k < 100 && !seen; ++k) {
      ui_.RunOne([&](const lv::UiMessage& m) { seen = seen || (m.id == id && m.sender == sender); }, 100);
    }
    return seen;
  }
  int32_t State() {
    int32_t s = 0;
    engine_->GetParam(&s, kEngineParamState);
    return s;
  }
  bool RunPass(int transmits) {
    engine_->PutMessage(kMsgEngineStart, nullptr);
    // Both conditions are needed: the engine is also idle before it takes the Start, and the
    // transmit count can rise before the pass is over. The count runs on from the start of the
    // test, so a second pass is awaited with 2.
    return WaitUntil([&] { return instr_.transmits >= transmits && State() == kEngineStateIdle; });
  }

  // Members are destroyed in reverse order, so the engine goes before the plots, instrument and
  // data manager that its links point to. Keep engine_ declared after them.
  lv::HeadlessUiLoop ui_;
  lv::UiPostTarget* previousUi_ = nullptr;
  ShownErrors shown_;
  lv_test::MemoryDataManager data_{4};
  lv_test::RecordingInstrument instr_;
  lv_test::TestPlotWorker plots_[4];
  CWEngineLinks links_;
  std::unique_ptr<CWSorvekEngineThread> engine_;
  lv_test::TempDir dir_;
};

TEST_F(EngineProcessingTest, FourTransmittersSaveUnderTheirOwnPrefixAndRecallIntoAnotherEngine) {
  for (int i = 0; i < 4; ++i) SetProcessing(*engine_, Distinct(i), i);
  CQAppSettings store;
  store.SetFileName(dir_.Path() / "settings.txt");
  {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    engine_->PutSaveSettings(save);
    // The engine adds its keys on its own thread, so the commit has to wait for this message.
    ASSERT_TRUE(WaitForUi(kWmWorkerSaved, engine_.get()));
    save->Commit();
  }

  // Transmitter 1 writes under "Xmtr:0:", transmitter 4 under "Xmtr:3:".
  const std::string text = lv_test::ReadBytes(dir_.Path() / "settings.txt");
  // The line breaks on both sides pin the whole line: the key must start it, and a value such as
  // 25 would not pass for 2.
  EXPECT_NE(text.find("\r\nXmtr:0:SampleRateMgr:Interpolation rate = 2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nXmtr:3:SampleRateMgr:Interpolation rate = 5\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Xmtr:4:"), std::string::npos);

  // This engine starts without the stored settings, so the values compared below can only have
  // come from the file.
  CWSorvekEngineThread other(4, 4, links_);
  ASSERT_TRUE(other.StartUIThread());
  other.PutMessage(kMsgRecallSettings, &store);
  ASSERT_TRUE(WaitForUi(kWmWorkerRecalled, &other));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetProcessing(other, i), Distinct(i)) << i;
  EXPECT_TRUE(shown_.Messages().empty());
  // Joined here because the engine and the store it was given a pointer to are both locals of this
  // test.
  other.StopAndJoin(10000);
}

TEST_F(EngineProcessingTest, AKeyMissingOnRecallKeepsThatTransmittersOwnValue) {
  for (int i = 0; i < 4; ++i) SetProcessing(*engine_, Distinct(i), i);
  CQAppSettings store;
  const auto path = dir_.Path() / "settings.txt";
  store.SetFileName(path);
  {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    engine_->PutSaveSettings(save);
    ASSERT_TRUE(WaitForUi(kWmWorkerSaved, engine_.get()));
    save->Commit();
  }
  // Drop transmitter 3's gain and every key of transmitter 4.
  std::istringstream in(lv_test::ReadBytes(path));
  std::string kept, line;
  // getline cuts at the line feed and leaves the carriage return on the line, so adding a line
  // feed restores the original ending.
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line. The prefixes count from zero, so
    // Xmtr:2 is transmitter 3 and Xmtr:3 is transmitter 4.
    if (line.rfind("Xmtr:2:SampleRateMgr:Gain (dB) = ", 0) == 0 || line.rfind("Xmtr:3:", 0) == 0) continue;
    kept += line + "\n";
  }
  lv_test::WriteBytes(path, kept);

  CWSorvekEngineThread other(4, 4, links_);
  ASSERT_TRUE(other.StartUIThread());
  // Starting from the record of another index makes the recall prove itself: all fields must turn
  // into those of Distinct(2), except the gain, which stays 7.5 because its line (-9.75) was
  // dropped.
  CQSampleRateMgrSettings own2 = Distinct(0);
  own2.gainDb = 7.5f;
  CQSampleRateMgrSettings own3;
  own3.interpolationOn = true;
  own3.interpolationRate = 35;
  own3.freqShift = 4.5e5;
  // Stored before the recall, since these are the values a missing key has to fall back on.
  SetProcessing(other, own2, 2);
  SetProcessing(other, own3, 3);
  other.PutMessage(kMsgRecallSettings, &store);
  ASSERT_TRUE(WaitForUi(kWmWorkerRecalled, &other));
  CQSampleRateMgrSettings expected2 = Distinct(2);
  expected2.gainDb = 7.5f;
  EXPECT_EQ(GetProcessing(other, 0), Distinct(0));
  EXPECT_EQ(GetProcessing(other, 1), Distinct(1));
  EXPECT_EQ(GetProcessing(other, 2), expected2);
  EXPECT_EQ(GetProcessing(other, 3), own3);
  other.StopAndJoin(10000);
}

TEST_F(EngineProcessingTest, AGetAnswersACopyTheRequesterOwns) {
  SetProcessing(*engine_, Distinct(1), 1);
  void* first = nullptr;
  engine_->GetParam(&first, kEngineParamProcessing, 1);
  std::unique_ptr<CQSampleRateMgrSettings> a(static_cast<CQSampleRateMgrSettings*>(first));
  ASSERT_NE(a, nullptr);
  a->gainDb = 99.0f;  // the requester's copy only
  void* second = nullptr;
  engine_->GetParam(&second, kEngineParamProcessing, 1);
  std::unique_ptr<CQSampleRateMgrSettings> b(static_cast<CQSampleRateMgrSettings*>(second));
  // The first record is still held here, so its address cannot have been reused and different
  // pointers do mean two copies.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(*b, Distinct(1));
  // Neither transmitter was set, so both must still hold the same initial record.
  EXPECT_EQ(GetProcessing(*engine_, 0), GetProcessing(*engine_, 3));  // the others untouched
}

TEST_F(EngineProcessingTest, BadIndicesAndANullRecordFailToTheRequester) {
  struct Case {
    bool get;
    int index;
    bool nullRecord;
    const char* message;
    const char* where;
  };
  // With four transmitters the valid indices are 0 to 3, so -1 and 4 lie just outside on either
  // side. The null record goes with the valid index 0, so that the pointer is what fails.
  const Case cases[] = {
      {true, -1, false, "Invalid transmitter index.", "CWSorvekEngine::GetParam"},
      {true, 4, false, "Invalid transmitter index.", "CWSorvekEngine::GetParam"},
      {false, -1, false, "Invalid transmitter index.", "CWSorvekEngine::SetParam"},
      {false, 4, false, "Invalid transmitter index.", "CWSorvekEngine::SetParam"},
      {false, 0, true, "Null pointer to input data.", "CWSorvekEngine::SetParam"},
  };
  CQSampleRateMgrSettings s = Distinct(2);
  for (const Case& c : cases) {
    auto e = Catch([&] {
      if (c.get) {
        void* p = nullptr;
        engine_->GetParam(&p, kEngineParamProcessing, c.index);
      } else {
        engine_->SetParam(c.nullRecord ? nullptr : static_cast<void*>(&s), kEngineParamProcessing, c.index);
      }
    });
    EXPECT_EQ(e.message, c.message) << c.index;
    EXPECT_NE(e.callStack.find(c.where), std::string::npos) << e.callStack;
  }
  // Both still hold their initial record; had a refused call stored Distinct(2) in one of them,
  // they would differ.
  EXPECT_EQ(GetProcessing(*engine_, 0), GetProcessing(*engine_, 1));  // nothing was set
}

TEST_F(EngineProcessingTest, ThePassProcessesEachActiveTransmitterAndHandsTheResultOn) {
  instr_.SetXmtrOn(0, true);
  instr_.SetXmtrOn(1, true);
  const auto w0 = Ramp(100, 0.5f);
  const auto w1 = Ramp(200, 0.25f);
  data_.SetWave(0, w0, 1e6);
  data_.SetWave(1, w1, 2e6);
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  // Interpolating by 2 turns 100 samples at 1 Msps into 200 at 2 Msps, which matches the second
  // transmitter's length and rate.
  s.interpolationRate = 2;
  s.freqShiftOn = true;
  s.freqShift = 1e5;
  SetProcessing(*engine_, s, 0);
  ASSERT_TRUE(RunPass(1));
  // The plots work on their own threads, so an idle engine does not mean they have taken the array
  // yet.
  ASSERT_TRUE(plots_[0].WaitComputed(1, 5000));
  ASSERT_TRUE(plots_[1].WaitComputed(1, 5000));
  const auto expected = lv_test::InterpolatedThenShifted(w0, 1e6, 2, 1e5);
  ASSERT_EQ(expected.size(), 200u);
  EXPECT_TRUE(SameBits(plots_[0].Computed()[0], expected));
  EXPECT_TRUE(SameBits(plots_[1].Computed()[0], w1));  // no processing: as read
  // One hand-over for each of the two active transmitters.
  EXPECT_EQ(instr_.dataSets, 2);
  // A second Start processes the new data again: the same result.
  ASSERT_TRUE(RunPass(2));
  ASSERT_TRUE(plots_[0].WaitComputed(2, 5000));
  EXPECT_TRUE(SameBits(plots_[0].Computed()[1], expected));
  EXPECT_TRUE(shown_.Messages().empty());
}

TEST_F(EngineProcessingTest, ARecalledFrequencyShiftFirstIsClearedAtTheNextStart) {
  instr_.SetXmtrOn(0, true);
  const auto w0 = Ramp(100, 0.5f);
  data_.SetWave(0, w0, 1e6);
  CQSampleRateMgrSettings s;
  s.doFreqShiftFirst = true;
  s.interpolationOn = true;
  s.interpolationRate = 2;
  s.freqShiftOn = true;
  s.freqShift = 1e5;
  SetProcessing(*engine_, s, 0);
  ASSERT_TRUE(RunPass(1));
  // The flag is gone from the stored record itself, not just from what the pass worked with.
  EXPECT_FALSE(GetProcessing(*engine_, 0).doFreqShiftFirst);
  ASSERT_TRUE(plots_[0].WaitComputed(1, 5000));
  // The expected samples are interpolated first and shifted at 2 Msps; with the flag obeyed, the
  // shift would have run on the 100 input samples at 1 Msps.
  EXPECT_TRUE(SameBits(plots_[0].Computed()[0], lv_test::InterpolatedThenShifted(w0, 1e6, 2, 1e5)));
}

TEST_F(EngineProcessingTest, ASettingsChangeWhileThePassWaitsIsAnsweredAndKeptForTheNextStart) {
  instr_.SetXmtrOn(0, true);
  const auto w0 = Ramp(100, 0.5f);
  data_.SetWave(0, w0, 1e6);
  // Closed before the Start, or the pass could run past this step before the settings change is
  // made.
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(data_.infoGate.Entered(5000));  // step 2.1 waits in the data manager
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  s.interpolationRate = 2;
  s.freqShiftOn = true;
  s.freqShift = 1e5;
  // Answered while the step still waits (the gate closed); stored after the
  // Start, so the pass under way keeps the settings of its Start.
  auto answered = std::async(std::launch::async, [&] { SetProcessing(*engine_, s, 0); });
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Rethrows here any error the request raised on the other thread.
  answered.get();
  EXPECT_EQ(GetProcessing(*engine_, 0), s);
  data_.infoGate.Open();
  // RunPass would send another Start, so the pass already under way is awaited by hand.
  ASSERT_TRUE(WaitUntil([&] { return instr_.transmits >= 1 && State() == kEngineStateIdle; }));
  ASSERT_TRUE(plots_[0].WaitComputed(1, 5000));
  EXPECT_TRUE(SameBits(plots_[0].Computed()[0], w0));
  // The next Start takes it.
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return instr_.transmits >= 2 && State() == kEngineStateIdle; }));
  ASSERT_TRUE(plots_[0].WaitComputed(2, 5000));
  EXPECT_TRUE(SameBits(plots_[0].Computed()[1], lv_test::InterpolatedThenShifted(w0, 1e6, 2, 1e5)));
}

TEST_F(EngineProcessingTest, AChainThatFailsEndsThePassOnceAndKeepsTheSettings) {
  instr_.SetXmtrOn(0, true);
  data_.SetWave(0, Ramp(100, 0.5f), 1e6);
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  // 11 is a prime outside 2, 3, 5 and 7, so the chain refuses it when the pass runs, while the set
  // itself succeeds.
  s.interpolationRate = 11;
  SetProcessing(*engine_, s, 0);
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return instr_.disconnects == 1 && !shown_.Messages().empty(); }));
  // Leaves time for a second message to turn up, so that the comparison below really checks for
  // exactly one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(shown_.Messages(), std::vector<std::string>{
                                   "Transmitter 1: Invalid interpolation rate 11: it must be a positive product of the "
                                   "factors 2, 3, 5 and 7."});
  EXPECT_EQ(State(), kEngineStateIdle);
  // The file was read before the chain failed; nothing after that step took place.
  EXPECT_EQ(data_.readRequests, 1);
  EXPECT_EQ(instr_.dataSets, 0);
  EXPECT_EQ(instr_.transmits, 0);
  EXPECT_TRUE(plots_[0].Computed().empty());
  EXPECT_EQ(GetProcessing(*engine_, 0), s);
}

}  // namespace

namespace {

// The four transmitters' chains run side by side, with noise on three of
// them: every result has the bits one thread gives when it runs the chains
// in transmitter order from the same 15-bit sequence, pass after pass (the
// second pass continues the sequence where the first left it).
TEST_F(EngineProcessingTest, ChainsSideBySideGiveTheBitsOfOneThread) {
  std::vector<std::vector<CQComplex>> waves;
  std::vector<CQSampleRateMgrSettings> chains;
  for (int i = 0; i < 4; ++i) {
    instr_.SetXmtrOn(i, true);
    // Lengths of 3000, 3500, 4000 and 4500 give the chains unequal work, so they need not finish
    // in transmitter order.
    waves.push_back(Ramp(3000 + 500 * i, 0.5f));
    data_.SetWave(i, waves.back(), 1e6);
    CQSampleRateMgrSettings s;
    s.interpolationOn = true;
    s.interpolationRate = 4;
    s.freqShiftOn = true;
    s.freqShift = 1e4 * (i + 1);
    s.timeShiftOn = i % 2 == 0;
    s.timeDelay = 3.3e-7;
    s.filterOn = true;
    s.filterType = 8;
    // Transmitters 1, 3 and 4 draw noise; transmitter 2 does not and takes nothing from the
    // sequence.
    s.noiseOn = i != 1;
    s.noiseLevel = -100.0f;
    chains.push_back(s);
    SetProcessing(*engine_, s, i);
  }
  // The expected bits: one thread, the transmitters in order, a fresh sequence.
  std::vector<std::vector<std::vector<CQComplex>>> expected(2);
  std::thread([&] {
    // The managers outlive the pass loop, so the second pass runs on the same objects as the
    // first, as it does in the engine.
    std::vector<std::unique_ptr<CQSampleRateMgr>> mgrs;
    std::vector<std::unique_ptr<CQCArrayTD>> inputs;
    for (int i = 0; i < 4; ++i) {
      mgrs.push_back(std::make_unique<CQSampleRateMgr>());
      mgrs.back()->SetSettings(chains[static_cast<size_t>(i)]);
      inputs.push_back(std::make_unique<CQCArrayTD>());
      inputs.back()->Set(waves[static_cast<size_t>(i)].data(), static_cast<int>(waves[static_cast<size_t>(i)].size()),
                         1e6, 0.0);
    }
    for (auto& pass : expected) {
      // This order fixes who draws which noise numbers: transmitters 1, 3, 4 in the first pass,
      // then 1, 3, 4 again from where it stopped. Swapping the two loops would change the expected
      // bits.
      for (int i = 0; i < 4; ++i) {
        mgrs[static_cast<size_t>(i)]->SetInput(inputs[static_cast<size_t>(i)].get());
        mgrs[static_cast<size_t>(i)]->ComputeAll();
        const CQCArrayTD* out = mgrs[static_cast<size_t>(i)]->GetOutput();
        // Copied out, because the same manager computes again in the next pass.
        pass.emplace_back(out->GetDataPtr(), out->GetDataPtr() + out->GetNumPoints());
      }
    }
  }).join();
  for (size_t pass = 0; pass < 2; ++pass) {
    // The passes run strictly one after the other; two quick Starts could merge into one and the
    // second set of expected bits would never be compared.
    ASSERT_TRUE(RunPass(static_cast<int>(pass) + 1));
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(plots_[i].WaitComputed(pass + 1, 5000)) << i;
      const auto got = plots_[i].Computed()[pass];
      ASSERT_EQ(got.size(), expected[pass][i].size()) << pass << " " << i;
      EXPECT_TRUE(SameBits(got, expected[pass][i])) << "pass " << pass << ", transmitter " << i + 1;
    }
  }
  EXPECT_TRUE(shown_.Messages().empty());
}

}  // namespace
