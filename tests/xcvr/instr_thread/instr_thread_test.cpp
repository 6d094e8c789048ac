// The instrument-manager thread with the fake board behind it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_dialog.h"
#include "tests/fakes/fake_iiod.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"
#include "workers/settings_file.h"
#include "xcvr/instr_thread.h"

namespace {

using lv_test::Catch;
using lv_test::RecordingSink;

class InstrThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9371"));
    fake_->Start();
    ASSERT_TRUE(thread_.StartUIThread());
  }
  void TearDown() override { thread_.StopAndJoin(10000); }

  lv_test::ShownErrors shown_;  // outlives the thread
  CWInstrIIOMultiXcvrMgrThread thread_{4, 4};
  std::unique_ptr<lv_fake::FakeIiod> fake_;
  RecordingSink sink_;
};

TEST_F(InstrThreadTest, TransmitThroughRequestsAndStatusTexts) {
  thread_.SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&sink_)), kInstrSetStatusSink);
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = kModelAd9371;
  s.rateIndex = 100;
  s.SetIPAddress(lv::Utf8ToWide(fake_->Address()).c_str());
  s.xmtrCenterFreq = 2.4e9;
  s.Xmtr(0).on = true;
  thread_.SetParam(static_cast<void*>(&s), kInstrSetSettings);

  // The settings come back as a copy the requester owns.
  void* p = nullptr;
  thread_.GetParam(&p, kInstrGetSettings);
  std::unique_ptr<CQInstrIIOMultiXcvrSettings> copy(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->model, kModelAd9371);
  EXPECT_TRUE(copy->modelSet && copy->connectionSet);

  std::vector<CQComplex> v(256, CQComplex(0.25f, -0.5f));
  CQCArrayTD wave;
  wave.Set(v.data(), 256, 245.76e6, 0.0);
  thread_.SetParam(&wave, kInstrSetXmtrData, 0);
  bool ok = false;
  thread_.GetParam(&ok, kInstrGetTransmitNow);
  EXPECT_TRUE(ok);
  EXPECT_EQ(fake_->EventStrings({"OPEN"}), std::vector<std::string>{"OPEN axi-ad9371-tx-hpc 256 00000003 CYCLIC"});
  std::wstring description;
  thread_.GetParam(&description, kInstrGetDescription);
  EXPECT_EQ(description, L"LAN:" + lv::Utf8ToWide(fake_->Address()));
  float backoff = 0;
  thread_.GetParam(&backoff, kInstrGetBackoff);
  EXPECT_FLOAT_EQ(backoff, 2.0f);
  const auto texts = sink_.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), (std::pair<int, std::wstring>{2, L"Transmitting"}));

  // Message 25 disconnects: the buffer is closed and the context ends.
  thread_.PutMessage(kMsgInstrDisconnect, nullptr);
  EXPECT_TRUE(fake_->WaitForEvent("EXIT", 5000));
}

TEST_F(InstrThreadTest, UnknownIdsAndRefusedMessages) {
  int value = 0;
  auto e = Catch([&] { thread_.GetParam(&value, 3); });
  EXPECT_EQ(e.message, "Unknown parameter type.");
  e = Catch([&] { thread_.GetParam(&value, 7); });
  EXPECT_EQ(e.message, "Unknown parameter type.");
  EXPECT_NE(e.callStack.find("CWInstrIIOMultiXcvrMgrThread::OnMsgGetParam"), std::string::npos);
  thread_.SetParamNoWait(true, 11);
  ASSERT_TRUE(shown_.WaitFor(1, std::chrono::seconds(5)));
  EXPECT_EQ(shown_.Messages()[0], "Unhandled message in thread queue.");
  // With every transmitter off a transmit answers true and touches nothing.
  bool ok = false;
  e = Catch([&] { thread_.GetParam(&ok, kInstrGetTransmitNow); });
  EXPECT_FALSE(e.thrown);
  EXPECT_TRUE(ok);
  // A transmit that fails comes back to the requester with both threads' names.
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = 99;
  s.SetIPAddress(lv::Utf8ToWide(fake_->Address()).c_str());
  s.Xmtr(0).on = true;
  thread_.SetParam(static_cast<void*>(&s), kInstrSetSettings);
  e = Catch([&] { thread_.GetParam(&ok, kInstrGetTransmitNow); });
  EXPECT_EQ(e.message, "Unsupported instrument model.");
  EXPECT_NE(e.callStack.find("CQInstrIIOMultiXcvr::Transmit\nCQInstrIIOMultiXcvr::GetTransmitNow\nCWInstrIIOMultiXcvrMgrThread::OnMsgGetParam"), std::string::npos)
      << e.callStack;
}

// A save that fails inside the handler reaches the error dialog with the
// handler named once in its call stack.
TEST_F(InstrThreadTest, FailedSaveNamesTheHandlerOnce) {
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  const std::wstring address = L"127.0.0.1:30431" + std::wstring(9000, L'0');
  s.SetIPAddress(address.c_str());  // too long for a settings line
  thread_.SetParam(static_cast<void*>(&s), kInstrSetSettings);

  const lv_test::TempDir dir;  // the run's own: other runs of this program go on beside it
  const std::filesystem::path file = dir.Path() / "instr-save-failure.txt";
  CQAppSettings store;
  store.SetFileName(file);
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  thread_.PutSaveSettings(save);
  ASSERT_TRUE(shown_.WaitFor(1, std::chrono::seconds(5)));
  save->Abandon();
  const std::string stack = shown_.Entries()[0].callStack;
  const std::string name = "CWInstrIIOMultiXcvrMgrThread::OnMsgSaveSettings\n";
  const size_t first = stack.find(name);
  ASSERT_NE(first, std::string::npos) << stack;
  EXPECT_EQ(stack.find(name, first + 1), std::string::npos) << stack;
}

// A window's requests that only read or store settings, made while a
// transmission works on a slow board, are answered before the board gets
// the samples; what they store is applied once the transmission has ended,
// with the same writes as when it is stored after it.
class SettingsDuringATransmission : public ::testing::Test {
 protected:
  struct Session {
    std::unique_ptr<lv_fake::FakeIiod> fake;
    std::unique_ptr<CWInstrIIOMultiXcvrMgrThread> thread;
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> pushes;
    bool answeredBeforePush = false;
    std::string firstPass;  // the first pass's attenuation write
    int32_t attenuationSeen = 0;
    float backoffSeen = 0;
    // With a file: a Recall of it is given first, and the sheet, opened
    // after it, changes transmitter 2 only; the sheet shows these
    // attenuations (transmitters 1 and 2).
    std::filesystem::path recall;
    int32_t shownAttenuations[2] = {0, 0};
  };

  static void SetUpBoard(CWInstrIIOMultiXcvrMgrThread& thread, const lv_fake::FakeIiod& fake) {
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = kModelAd9371;
    s.rateIndex = 100;
    s.SetIPAddress(lv::Utf8ToWide(fake.Address()).c_str());
    s.xmtrCenterFreq = 2.4e9;
    s.Xmtr(0).on = true;
    s.Xmtr(0).attenuation = 10;
    thread.SetParam(static_cast<void*>(&s), kInstrSetSettings);
    std::vector<CQComplex> v(256, CQComplex(0.25f, -0.5f));
    CQCArrayTD wave;
    wave.Set(v.data(), 256, 245.76e6, 0.0);
    thread.SetParam(&wave, kInstrSetXmtrData, 0);
  }

  // What a board sheet's OK does: a fresh copy, the attenuation changed,
  // the transmitters sent back; then the backoff typed and automatic off.
  static void StoreAsASheet(CWInstrIIOMultiXcvrMgrThread& thread, Session& out) {
    CQAppSettings store;
    if (!out.recall.empty()) {
      store.SetFileName(out.recall);
      ASSERT_TRUE(thread.PutMessage(kMsgRecallSettings, &store));
    }
    void* p = nullptr;
    thread.GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    out.shownAttenuations[0] = record->Xmtr(0).attenuation;
    out.shownAttenuations[1] = record->Xmtr(1).attenuation;
    record->Xmtr(out.recall.empty() ? 0 : 1).attenuation = 25;
    record->modelSet = record->rcvrsSet = record->connectionSet = false;
    thread.SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
    thread.SetParam(5.0f, kInstrSetBackoff);
    thread.SetParam(false, kInstrSetAutoBackoff);
    // What the sheet would show when opened again.
    thread.GetParam(&p, kInstrGetSettings);
    record.reset(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    out.attenuationSeen = record->Xmtr(0).attenuation;
    thread.GetParam(&out.backoffSeen, kInstrGetBackoff);
  }

  // A settings file of the board as set up, transmitter 1 at 33 dB and
  // transmitter 2 at 20 dB.
  static void WriteRecallFile(CWInstrIIOMultiXcvrMgrThread& thread, const std::filesystem::path& file) {
    void* p = nullptr;
    thread.GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    record->Xmtr(0).attenuation = 33;
    record->Xmtr(1).attenuation = 20;
    CQAppSettings store;
    store.SetFileName(file);
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    record->SaveSettings(save.get());
    save->Commit();
  }

  static void Run(Session& s, bool duringThePass) {
    s.fake = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9371"));
    s.fake->Start();
    s.thread = std::make_unique<CWInstrIIOMultiXcvrMgrThread>(4, 4);
    ASSERT_TRUE(s.thread->StartUIThread());
    SetUpBoard(*s.thread, *s.fake);
    if (!s.recall.empty()) WriteRecallFile(*s.thread, s.recall);
    // A slow link: every request answered late.
    s.fake->SetStallAll(20);
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool pushSeen = false;
    // The board's push waits for the requests' answers (the limit only
    // bounds the hang where they come after the transmission).
    if (duringThePass) s.fake->SetWatcher([&](const lv_fake::FakeEvent& e) {
      if (e.kind != "WRITEBUF") return;
      std::unique_lock<std::mutex> lock(mutex);
      if (pushSeen) return;
      pushSeen = true;
      s.answeredBeforePush = changed.wait_for(lock, std::chrono::seconds(20), [&] { return answered; });
    });
    bool firstOk = false;
    lv_test::CaughtError passError;
    std::thread pass([&] { passError = Catch([&] { s.thread->GetParam(&firstOk, kInstrGetTransmitNow); }); });
    if (duringThePass) {
      // Once the pass writes to the board.
      ASSERT_TRUE(s.fake->WaitForEvent("WRITE", 30000));
      StoreAsASheet(*s.thread, s);
      {
        std::lock_guard<std::mutex> lock(mutex);
        answered = true;
      }
      changed.notify_all();
      pass.join();
    } else {
      pass.join();
      StoreAsASheet(*s.thread, s);
    }
    s.fake->SetWatcher({});
    EXPECT_FALSE(passError.thrown) << passError.message << "\n" << passError.callStack;
    EXPECT_TRUE(firstOk);
    // The first pass wrote the attenuation it started with.
    for (const std::string& w : s.fake->EventStrings({"WRITE"})) {
      if (w.find("hardwaregain") != std::string::npos && w.find("voltage0") != std::string::npos) {
        s.firstPass = w;
        break;
      }
    }
    // The next pass: what was stored, applied.
    bool ok = false;
    s.thread->GetParam(&ok, kInstrGetTransmitNow);
    EXPECT_TRUE(ok);
    s.events = s.fake->EventStrings({"CONNECT", "WRITE", "OPEN", "WRITEBUF", "CLOSE"});
    s.pushes = s.fake->Pushes("axi-ad9371-tx-hpc");
    s.thread->StopAndJoin(10000);
  }

  lv_test::ShownErrors shown_;
};

TEST_F(SettingsDuringATransmission, AreAnsweredBeforeThePushAndAppliedAfterItAsToday) {
  Session during;
  Session after;
  ASSERT_NO_FATAL_FAILURE(Run(during, true));
  ASSERT_NO_FATAL_FAILURE(Run(after, false));
  EXPECT_TRUE(during.answeredBeforePush) << "the sheet's requests waited for the whole transmission";
  EXPECT_EQ(during.attenuationSeen, 25);
  EXPECT_FLOAT_EQ(during.backoffSeen, 5.0f);
  EXPECT_EQ(after.attenuationSeen, 25);
  EXPECT_FLOAT_EQ(after.backoffSeen, 5.0f);
  // The pass under way kept its settings; the board got the same writes,
  // in the same order, and the same samples as when OK came after the pass.
  EXPECT_NE(during.firstPass.find("-10"), std::string::npos) << during.firstPass;
  EXPECT_EQ(during.firstPass, after.firstPass);
  EXPECT_EQ(during.events, after.events);
  EXPECT_EQ(during.pushes, after.pushes);
  ASSERT_EQ(during.pushes.size(), 2u);
  EXPECT_NE(during.pushes[0], during.pushes[1]) << "the second pass did not take the stored backoff";
  EXPECT_TRUE(shown_.Messages().empty());
}

// A Recall given while a transmission works on a slow board, then a board
// sheet opened and transmitter 2 changed by its OK: the sheet shows the
// recalled values before the board gets the samples, and the next pass
// writes the recalled attenuation of transmitter 1, as when it all came
// after the transmission.
TEST_F(SettingsDuringATransmission, ARecallBeforeASheetIsWhatTheSheetShowsAndKeeps) {
  Session during;
  Session after;
  // The run's own folder: copies of this program run beside it (other
  // builds, other checkouts), and one's file must never be another's.
  const lv_test::TempDir dir;
  during.recall = dir.Path() / "instr-recall-during.config";
  after.recall = dir.Path() / "instr-recall-after.config";
  ASSERT_NO_FATAL_FAILURE(Run(during, true));
  ASSERT_NO_FATAL_FAILURE(Run(after, false));
  EXPECT_TRUE(during.answeredBeforePush) << "the sheet's requests waited for the whole transmission";
  EXPECT_EQ(during.shownAttenuations[0], 33);
  EXPECT_EQ(during.shownAttenuations[1], 20);
  EXPECT_EQ(during.attenuationSeen, 33);
  EXPECT_EQ(after.shownAttenuations[0], 33);
  EXPECT_EQ(after.attenuationSeen, 33);
  EXPECT_NE(during.firstPass.find("-10"), std::string::npos) << during.firstPass;
  EXPECT_EQ(during.events, after.events);
  EXPECT_EQ(during.pushes, after.pushes);
  bool recalledWritten = false;
  for (const std::string& e : during.events) {
    if (e.find("voltage0 hardwaregain -33") != std::string::npos) recalledWritten = true;
  }
  EXPECT_TRUE(recalledWritten) << ::testing::PrintToString(during.events);
  EXPECT_TRUE(shown_.Messages().empty());
  std::filesystem::remove(during.recall);
  std::filesystem::remove(after.recall);
}

// A board sheet opened once a Stop waits behind a transmission on a slow
// board: its request for the settings passes the waiting disconnect (which
// reads no settings) and is answered between the board requests, before
// the board is let go, not after the Stop has ended.
TEST_F(SettingsDuringATransmission, AreAnsweredPastAWaitingDisconnect) {
  auto fake = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9371"));
  fake->Start();
  // The status bar, which outlives the thread: it calls onDisconnect when
  // the thread says "Disconnecting".
  struct DisconnectWatch : lv::StatusSink {
    std::function<void()> onDisconnect;
    void SetPaneText(int, const wchar_t* text) override {
      if (onDisconnect && std::wstring(text) == L"Disconnecting") onDisconnect();
    }
  } status;
  CWInstrIIOMultiXcvrMgrThread thread(4, 4);
  ASSERT_TRUE(thread.StartUIThread());
  SetUpBoard(thread, *fake);
  fake->SetStallAll(20);
  // The first write waits until the Stop and the sheet's request are both
  // queued; the disconnect (its status text, on the instrument thread)
  // waits for the sheet's answer. The limits only bound a hang.
  std::mutex mutex;
  std::condition_variable changed;
  bool queued = false;
  bool writeHeld = false;
  bool answered = false;
  bool disconnectSeen = false;
  bool answeredBeforeDisconnect = false;
  fake->SetWatcher([&](const lv_fake::FakeEvent& e) {
    std::unique_lock<std::mutex> lock(mutex);
    if (e.kind == "WRITE" && !writeHeld) {
      writeHeld = true;
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return queued; });
    }
  });
  status.onDisconnect = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (disconnectSeen) return;
    disconnectSeen = true;
    answeredBeforeDisconnect = changed.wait_for(lock, std::chrono::seconds(10), [&] { return answered; });
  };
  thread.SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&status)), kInstrSetStatusSink);
  bool ok = true;
  lv_test::CaughtError passError;
  std::thread pass([&] { passError = Catch([&] { thread.GetParam(&ok, kInstrGetTransmitNow); }); });
  ASSERT_TRUE(fake->WaitForEvent("WRITE", 30000));
  ASSERT_TRUE(thread.PutMessage(kMsgInstrDisconnect, nullptr, 1));
  int32_t attenuation = 0;
  std::thread sheet([&] {
    void* p = nullptr;
    thread.GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    if (record) attenuation = record->Xmtr(0).attenuation;
    std::lock_guard<std::mutex> lock(mutex);
    answered = true;
    changed.notify_all();
  });
  for (int i = 0; i < 20000 && !thread.IsMessageInQueue(kMsgGetParam, false); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    queued = true;
  }
  changed.notify_all();
  sheet.join();
  pass.join();
  EXPECT_TRUE(fake->WaitForEvent("EXIT", 15000));
  fake->SetWatcher({});
  thread.StopAndJoin(10000);
  EXPECT_TRUE(disconnectSeen);
  EXPECT_TRUE(answeredBeforeDisconnect) << "the sheet's request waited for the Stop to let the board go";
  EXPECT_EQ(attenuation, 10);
  // The Stop cut the transmission short before its samples went out.
  EXPECT_TRUE(passError.thrown || !ok);
  EXPECT_TRUE(fake->Pushes("axi-ad9371-tx-hpc").empty());
  EXPECT_TRUE(shown_.Messages().empty()) << shown_.Messages()[0];
}

}  // namespace
