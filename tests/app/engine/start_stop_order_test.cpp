// Start and Stop pressed while a Start works with a slow board (the fake
// board answering every request late), given to the engine thread and the
// instrument-manager thread as the main window gives them: the last press
// decides how the board and pane 2 end, nothing reaches the air after a
// Stop, and pane 2 says "Transmitting" whenever the board holds pushed
// samples.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/engine_thread.h"
#include "platform/status_sink.h"
#include "platform/text.h"
#include "tests/app/engine/engine_workers.h"
#include "tests/fakes/fake_iiod.h"
#include "tests/support/errors.h"
#include "tests/support/long_suite.h"
#include "xcvr/instr_thread.h"

namespace {

using lv_fake::FakeEvent;
using lv_test::Ramp;
using lv_test::ShownErrors;
using lv_test::WaitUntil;

constexpr const char* kDds = "cf-ad9361-dds-core-lpc";

// A request the client sent (not a connection's start or end).
bool IsRequest(const FakeEvent& e) { return e.kind != "CONNECT" && e.kind != "EOF" && e.kind != "EXIT"; }

// Whether the board holds pushed samples: a buffer connection that received
// WRITEBUF and has not been closed.
bool OnAir(const std::vector<FakeEvent>& events) {
  std::set<int> pushed;
  for (const FakeEvent& e : events) {
    if (e.kind == "WRITEBUF") pushed.insert(e.connection);
    if (e.kind == "CLOSE" || e.kind == "EOF") pushed.erase(e.connection);
  }
  return !pushed.empty();
}

// Every connection the client opened has ended.
bool LetGo(const std::vector<FakeEvent>& events) {
  std::set<int> open;
  for (const FakeEvent& e : events) {
    if (e.kind == "CONNECT") open.insert(e.connection);
    if (e.kind == "EOF") open.erase(e.connection);
  }
  return open.empty();
}

// Whether a board attribute shapes what the board transmits: everything the
// program writes except a receiver's gain and gain mode, its NCO on a
// converter board and the receive oscillator of a board whose transmit
// oscillator is its own (on the AD9361 the receive path's rate and filter
// share the transmit path's clock).
bool ShapesTransmission(const std::string& device, const std::string& attrKind, const std::string& channel,
                        const std::string& attr) {
  if (attrKind == "INPUT") {
    return device.find("-phy") != std::string::npos && attr != "hardwaregain" && attr != "gain_control_mode";
  }
  const bool ownRxLo = (device == "ad9361-phy" || device == "ad9371-phy") && channel == "altvoltage0";
  return !ownRxLo;
}

// The values the board holds now of every attribute that shapes what it
// transmits.
std::map<std::string, std::string> ShapingValues(const lv_fake::FakeIiod& fake) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : fake.Values()) {
    std::vector<std::string> part;
    size_t from = 0;
    for (size_t bar; (bar = key.find('|', from)) != std::string::npos; from = bar + 1) {
      part.push_back(key.substr(from, bar - from));
    }
    part.push_back(key.substr(from));
    if (part.size() == 4 && ShapesTransmission(part[0], part[1], part[2], part[3])) out[key] = value;
  }
  return out;
}

// The status bar of the engine and the instrument manager, watching pane 2
// against the fake board in the program's own order: at every request the
// client sends while the board holds pushed samples, pane 2 must say
// "Transmitting" (the sink is called on the setting thread, before that
// thread's next request), and pane 2 may stop saying it only once the
// buffer has been let go. Nothing that shapes what the board transmits is
// written while it plays pushed samples: those samples go first. A buffer is let go by its CLOSE (answered before
// the client goes on) or, after a cancel, by the client's closing its
// connection, which the fake's thread for that connection may hear only
// after later requests on other connections: what the client closed is
// asked of the fake (ClientClosed), never read from when the end was heard.
class AirWatch : public lv::StatusSink {
 public:
  explicit AirWatch(lv_fake::FakeIiod& fake) : fake_(fake) {
    fake_.SetWatcher([this](const FakeEvent& e) { OnEvent(e); });
  }
  ~AirWatch() override { fake_.SetWatcher({}); }

  void SetPaneText(int pane, const wchar_t* text) override {
    const std::wstring t = text != nullptr ? text : L"";
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.emplace_back(pane, t);
    if (pane != 2) return;
    pane2_ = t;
    if (t != L"Transmitting" && Held()) {
      faults_.push_back("pane 2 says \"" + lv::WideToUtf8(t) + "\" while the board holds pushed samples");
    }
  }
  // Also called with every event, after the check (null: nothing more).
  // Returns once no call of the earlier one runs any more.
  void Also(std::function<void(const FakeEvent&)> also) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      also_ = std::move(also);
    }
    // Putting the watcher again waits for the fake's calls in flight.
    fake_.SetWatcher([this](const FakeEvent& e) { OnEvent(e); });
  }
  std::vector<std::string> Faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
  }
  std::wstring Pane(int pane) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = texts_.rbegin(); it != texts_.rend(); ++it) {
      if (it->first == pane) return it->second;
    }
    return L"";
  }
  std::vector<std::wstring> Pane2Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> out;
    for (const auto& [pane, text] : texts_) {
      if (pane == 2) out.push_back(text);
    }
    return out;
  }

 private:
  void OnEvent(const FakeEvent& e) {
    std::function<void(const FakeEvent&)> also;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Check(e);
      also = also_;
    }
    if (also) also(e);
  }
  // Whether the board holds pushed samples now, in the client's order: a
  // connection that took a WRITEBUF, neither closed by CLOSE nor by the
  // client. Called on the client's thread or while the client waits for
  // an answer.
  bool Held() {
    for (auto it = pushedOpen_.begin(); it != pushedOpen_.end();) {
      it = fake_.ClientClosed(*it) ? pushedOpen_.erase(it) : std::next(it);
    }
    return !pushedOpen_.empty();
  }
  void Check(const FakeEvent& e) {
    if (IsRequest(e)) {
      const bool held = Held();
      if (held && pane2_ != L"Transmitting") {
        faults_.push_back("request \"" + e.ToString() + "\" while the board holds pushed samples and pane 2 says \"" +
                          lv::WideToUtf8(pane2_) + "\"");
      }
      // The client lets a buffer go before its next request, and pane 2
      // stops saying "Transmitting" as it does.
      if (!held && pane2_ == L"Transmitting") {
        faults_.push_back("request \"" + e.ToString() + "\" while pane 2 says \"Transmitting\" with no buffer held");
      }
    }
    if (e.kind == "WRITE" && ShapesTransmission(e.device, e.attrKind, e.channel, e.attr) && Held()) {
      faults_.push_back("\"" + e.ToString() + "\" changes what the board transmits while it plays pushed samples");
    }
    if (e.kind == "WRITEBUF") pushedOpen_.insert(e.connection);
    if (e.kind == "CLOSE" || e.kind == "EOF") pushedOpen_.erase(e.connection);
  }

  lv_fake::FakeIiod& fake_;
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::wstring>> texts_;
  std::wstring pane2_ = L" ";
  std::set<int> pushedOpen_;
  std::vector<std::string> faults_;
  std::function<void(const FakeEvent&)> also_;
};

// A board family as these tests drive it: the fake board's fixture, the
// model and rate index, the transmit sample rate, and the device the
// samples go to.
struct BoardUnderTest {
  const char* fixture;
  int model;
  int rate;
  double txRate;
  const char* txDevice;
};

constexpr BoardUnderTest kAd9361Board{"ad9361", kModelFmcomms3, 1, 2e6, kDds};
constexpr BoardUnderTest kAd9371Board{"ad9371", kModelAd9371, 100, 245.76e6, "axi-ad9371-tx-hpc"};
constexpr BoardUnderTest kAdrv9009Board{"adrv9009", kModelAdrv9009, 200, 245.76e6, "axi-adrv9009-tx-hpc"};
constexpr BoardUnderTest kAd9081Board{"ad9081", kModelAd9081, 400, 250e6, "axi-ad9081-tx-hpc"};
constexpr BoardUnderTest kAd9082Board{"ad9082", kModelAd9082, 401, 1.5e9, "axi-ad9081-tx-hpc"};

// The fake board (an AD9361 unless a test names another) made slow, the
// real instrument-manager thread, a data manager serving two waveforms from
// memory and the engine thread.
class SlowBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lv_start_stop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture(Board().fixture));
    fake_->Start();
    watch_ = std::make_unique<AirWatch>(*fake_);
    ASSERT_TRUE(data_.StartUIThread());
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    ASSERT_NO_FATAL_FAILURE(MakeEngine({}));
    data_.SetWave(0, Ramp(2000, 0.5f), Board().txRate);
    data_.SetWave(1, Ramp(2000, 0.25f), Board().txRate);
  }
  virtual const BoardUnderTest& Board() const { return kAd9361Board; }
  // The board's settings: transmitters 1 and 2 on at 10 dB, the transmit
  // centre at 2.4 GHz, the receive centre at 1 GHz, the transmitters' NCOs
  // at 100 MHz; other values give the attenuation and move every centre by
  // shift.
  CQInstrIIOMultiXcvrSettings Settings(int attenuation = 10, double shift = 0.0) const {
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = Board().model;
    s.rateIndex = Board().rate;
    s.connectionType = kConnectionLan;
    s.SetIPAddress(lv::Utf8ToWide(fake_->Address()).c_str());
    s.xmtrCenterFreq = 2.4e9 + shift;
    s.rcvrCenterFreq = 1e9 + shift;
    for (int i : {0, 1}) {
      s.Xmtr(i).on = true;
      s.Xmtr(i).attenuation = attenuation;
      s.Xmtr(i).centerFreq = 100e6 + shift;
    }
    return s;
  }
  void Store(CQInstrIIOMultiXcvrSettings s) { instr_->SetParam(static_cast<void*>(&s), kInstrSetSettings); }
  // A new instrument-manager thread (the old one ended first), with the
  // status bar, the baseband folder and the board's settings.
  void StartInstrument() {
    if (instrOwned_) instrOwned_->StopAndJoin(10000);
    instrOwned_ = std::make_unique<CWInstrIIOMultiXcvrMgrThread>(4, 4);
    instr_ = instrOwned_.get();
    ASSERT_TRUE(instr_->StartUIThread());
    auto* sink = static_cast<lv::StatusSink*>(watch_.get());
    instr_->SetParam(static_cast<void*>(sink), kInstrSetStatusSink);
    instr_->SetParam(lv::Utf8ToWide(dir_.string()).c_str(), kInstrSetBasebandDir);
    Store(Settings());
  }
  void TearDown() override {
    if (engine_) engine_->StopAndJoin(10000);
    if (instr_) instr_->StopAndJoin(10000);
    watch_.reset();
    fake_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A new engine thread (the old one ended first), with the hook it runs
  // between its last look for a waiting Stop and its transmit request.
  void MakeEngine(std::function<void()> beforeTransmitRequest) {
    if (engine_) engine_->StopAndJoin(10000);
    CWEngineLinks links;
    links.dataManager = &data_;
    links.instrumentManager = instr_;
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, links);
    engine_->SetBeforeTransmitRequest(std::move(beforeTransmitRequest));
    ASSERT_TRUE(engine_->StartUIThread());
    engine_->SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(watch_.get())), kEngineParamStatusBar);
  }

  void Start() { PutStartCommand(engine_.get()); }
  void Stop() { PutStopCommand(engine_.get(), instr_); }

  // Waits until every press has been served: the engine is idle with an
  // empty queue and the instrument manager has served everything put before
  // (a request to it answers only after those), twice in a row.
  bool Settle(int limitMs = 60000) {
    int quiet = 0;
    return WaitUntil(
        [&] {
          int32_t state = 0;
          engine_->GetParam(&state, kEngineParamState);
          // Not a settings request: those are answered between the board
          // requests of a job under way.
          std::wstring description;
          instr_->GetParam(&description, kInstrGetDescription);
          const bool still = state == kEngineStateIdle && engine_->GetCount() == 0 && instr_->GetCount() == 0;
          quiet = still ? quiet + 1 : 0;
          return quiet >= 2;
        },
        limitMs);
  }
  size_t Requests() const {
    const auto events = fake_->Events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), IsRequest));
  }
  // The board's end as the last press asked: transmitting the pass's
  // samples with pane 2 saying so, or let go with pane 2 blank.
  void ExpectEndedAs(bool transmitting) {
    // The fake hears a connection's end a moment after the client closed it.
    if (!transmitting) WaitUntil([&] { return LetGo(fake_->Events()); }, 30000);
    const auto events = fake_->Events();
    if (transmitting) {
      EXPECT_TRUE(OnAir(events)) << ::testing::PrintToString(fake_->EventStrings());
      EXPECT_EQ(watch_->Pane(2), L"Transmitting");
      EXPECT_EQ(watch_->Pane(1), L"LAN:" + lv::Utf8ToWide(fake_->Address()));
    } else {
      EXPECT_FALSE(OnAir(events)) << ::testing::PrintToString(fake_->EventStrings());
      EXPECT_TRUE(LetGo(events)) << ::testing::PrintToString(fake_->EventStrings());
      EXPECT_EQ(watch_->Pane(2), watch_->Pane2Texts().empty() ? L"" : L" ");
      EXPECT_NE(watch_->Pane(1), L"LAN:" + lv::Utf8ToWide(fake_->Address()));
    }
    EXPECT_EQ(watch_->Faults(), std::vector<std::string>{});
    EXPECT_EQ(shown_.Messages(), std::vector<std::string>{});
  }

  ShownErrors shown_;
  std::filesystem::path dir_;
  std::unique_ptr<lv_fake::FakeIiod> fake_;
  std::unique_ptr<AirWatch> watch_;
  lv_test::MemoryDataManager data_{4};
  std::unique_ptr<CWInstrIIOMultiXcvrMgrThread> instrOwned_;
  CWInstrIIOMultiXcvrMgrThread* instr_ = nullptr;
  std::unique_ptr<CWSorvekEngineThread> engine_;
};

// A run of presses within one slow Start: 'S' Start (F5), 'T' Stop
// (Shift+F5). The first is the Start; the others follow it once the board
// has been asked its first request (the engine waits on the transmission
// then), each after the board's next request, or a moment of quiet, as
// someone types against a board that answers late. A burst comes all at once.
struct PressCase {
  const char* name;
  const char* presses;
  bool burst;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.presses << (c.burst ? " at once" : ""); }

class StartStopOrder : public SlowBoardTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(StartStopOrder, TheLastPressDecidesAndNothingGoesOnTheAirAfterAFinalStop) {
  const std::string presses = GetParam().presses;
  ASSERT_FALSE(presses.empty());
  ASSERT_EQ(presses[0], 'S');
  // Every request answered late; the long suite's as a slow network does.
  const int stallMs = lv_test::QuickOrLong(60, 400);
  fake_->SetStallAll(stallMs);

  Start();
  ASSERT_TRUE(fake_->WaitForEvent("PRINT", 20000));
  size_t finalStopAt = 0;  // events recorded when the final Stop was pressed
  int mostHeld = 0;
  for (size_t i = 1; i < presses.size(); ++i) {
    if (!GetParam().burst) {
      const size_t before = Requests();
      WaitUntil([&] { return Requests() > before; }, 2 * stallMs);
    }
    finalStopAt = fake_->Events().size();
    presses[i] == 'S' ? Start() : Stop();
    mostHeld = std::max(mostHeld, static_cast<int>(engine_->GetCount()));
  }
  ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
  // Only the last of the Starts and Stops waiting is kept: a storm of
  // presses never fills the queue.
  EXPECT_LE(mostHeld, 2);

  const bool transmitting = presses.back() == 'S';
  ExpectEndedAs(transmitting);
  if (!transmitting) {
    const auto events = fake_->Events();
    for (size_t k = finalStopAt; k < events.size(); ++k) {
      EXPECT_TRUE(events[k].kind != "OPEN" && events[k].kind != "WRITEBUF")
          << "after the final Stop: " << events[k].ToString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, StartStopOrder,
    ::testing::Values(PressCase{"StartStop", "ST", false}, PressCase{"StartStopStartStop", "STST", false},
                      PressCase{"StartStopStart", "STS", false}, PressCase{"FiveTimesStartStop", "STSTSTSTST", false},
                      PressCase{"StartStopStop", "STT", false}, PressCase{"StartStartStop", "SSTSSTSST", false},
                      PressCase{"StartStartStart", "SSS", false}, PressCase{"StopsThenStart", "STTTS", false},
                      PressCase{"NineStartsThenStop", "SSSSSSSSST", false},
                      PressCase{"StopStartStart", "STSS", false},
                      PressCase{"StormEndingWithStop", "STSTSTSTSTSTSTSTSTSTSTSTST", true},
                      PressCase{"StormEndingWithStart", "STSTSTSTSTSTSTSTSTSTSTSTSTS", true}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// A Stop pressed while the board holds each request of a slow Start, in
// turn: before the samples go out, the Start ends at its next request and no
// buffer is pushed; after the push, pane 2 says "Transmitting" until the
// buffer is let go. Either way the board ends let go, pane 2 blank.
TEST_F(SlowBoardTest, AStopAtEveryRequestOfASlowStartPushesNothingAfterItOrShowsTransmittingUntilTheEnd) {
  fake_->SetStallAll(lv_test::QuickOrLong(15, 300));
  // The requests of a whole Start from a board not yet connected.
  Start();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
  std::vector<std::string> requests;
  for (const FakeEvent& e : fake_->Events()) {
    if (IsRequest(e)) requests.push_back(e.ToString());
  }
  const auto push = std::find_if(requests.begin(), requests.end(),
                                 [](const std::string& r) { return r.rfind("WRITEBUF", 0) == 0; });
  ASSERT_NE(push, requests.end()) << ::testing::PrintToString(requests);
  const size_t pushAt = static_cast<size_t>(push - requests.begin());
  Stop();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(false));

  for (size_t k = 0; k < requests.size(); ++k) {
    SCOPED_TRACE("Stop during request " + std::to_string(k) + ": " + requests[k]);
    fake_->ClearEvents();
    const size_t pushes = fake_->Pushes(kDds).size();
    // The Stop comes while the board holds request k, as the main window
    // puts it (from the fake's thread: the client waits for the answer).
    std::atomic<size_t> seen{0};
    std::atomic<size_t> stopAt{0};
    watch_->Also([&](const FakeEvent& e) {
      if (!IsRequest(e)) return;
      if (seen++ == k) {
        stopAt = fake_->Events().size();
        Stop();
      }
    });
    Start();
    ASSERT_TRUE(WaitUntil([&] { return stopAt.load() != 0; }, 30000)) << ::testing::PrintToString(fake_->EventStrings());
    ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
    watch_->Also({});
    WaitUntil([&] { return LetGo(fake_->Events()); }, 30000);  // the connections' ends heard
    const auto events = fake_->Events();
    ASSERT_EQ(events[stopAt - 1].ToString(), requests[k]);
    size_t after = 0;  // requests the Start sent after the one the Stop came during
    for (size_t i = stopAt; i < events.size(); ++i) {
      if (!IsRequest(events[i])) continue;
      ++after;
      if (k < pushAt) {
        EXPECT_TRUE(events[i].kind != "OPEN" && events[i].kind != "WRITEBUF") << "after the Stop: " << events[i].ToString();
      }
    }
    if (k < pushAt) {
      EXPECT_EQ(fake_->Pushes(kDds).size(), pushes);
      // At its next request: what one call into libiio sends together may follow.
      EXPECT_LE(after, 2u) << ::testing::PrintToString(fake_->EventStrings());
    } else {
      EXPECT_EQ(fake_->Pushes(kDds).size(), pushes + 1);
    }
    EXPECT_FALSE(OnAir(events));
    EXPECT_TRUE(LetGo(events)) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_EQ(watch_->Pane(2), L" ");
    EXPECT_EQ(watch_->Faults(), std::vector<std::string>{});
    EXPECT_EQ(shown_.Messages(), std::vector<std::string>{});
    if (::testing::Test::HasFailure()) break;
  }
}

// A Stop pressed between the engine's last look into its queue and its
// transmit request (the engine held there by its hook until the instrument
// manager has served the Stop's disconnect): the request comes after the
// Stop and is refused, so nothing at all is asked of the board after it.
TEST_F(SlowBoardTest, AStopBetweenTheEnginesLastLookAndItsTransmitRequestReachesNoBoard) {
  fake_->SetStallAll(lv_test::QuickOrLong(15, 300));
  std::atomic<bool> held{false};
  std::atomic<size_t> stopAt{0};
  ASSERT_NO_FATAL_FAILURE(MakeEngine([&] {
    if (held.exchange(true)) return;
    stopAt = fake_->Events().size();
    Stop();
    // Answered only after the disconnect put before it has been served.
    int model = 0;
    instr_->GetParam(&model, kInstrGetModel);
  }));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }, 30000));
  ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
  const auto events = fake_->Events();
  std::vector<std::string> after;
  for (size_t k = stopAt; k < events.size(); ++k) {
    if (IsRequest(events[k])) after.push_back(events[k].ToString());
  }
  EXPECT_EQ(after, std::vector<std::string>{});
  ExpectEndedAs(false);
  // The next Start transmits as any Start does.
  Start();
  ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
  ExpectEndedAs(true);
}

// A Start while transmitting (F5 again) on a slow board: the old buffer is
// let go before the new one is made, and pane 2 says "Transmitting" only
// while the board holds a buffer: not while the new one is opened (the
// client lets the old one go first), and again once the new one is pushed.
TEST_F(SlowBoardTest, ARestartSaysTransmittingOnlyWhileTheBoardHoldsABuffer) {
  fake_->SetStallAll(lv_test::QuickOrLong(15, 300));
  Start();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
  std::mutex mutex;
  std::vector<std::wstring> atOpen;  // pane 2 whenever the board was asked to open a buffer
  watch_->Also([&](const FakeEvent& e) {
    if (e.kind != "OPEN") return;
    std::lock_guard<std::mutex> lock(mutex);
    atOpen.push_back(watch_->Pane(2));
  });
  data_.SetWave(0, Ramp(2000, 0.4f), 2e6);
  const size_t pushes = fake_->Pushes(kDds).size();
  fake_->ClearEvents();
  Start();
  ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
  watch_->Also({});
  EXPECT_EQ(fake_->Pushes(kDds).size(), pushes + 1);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(atOpen.empty()) << ::testing::PrintToString(fake_->EventStrings());
  for (const std::wstring& pane : atOpen) EXPECT_NE(pane, L"Transmitting");
  ExpectEndedAs(true);
}

// Stop is the last word to the board, and so is the program's end (its Stop
// comes before the workers' quit messages): given while the board holds any
// request of the read-back that follows a push, or of the fresh connection
// that read-back makes when it finds the board changed (back at its
// power-on values as the samples arrived), or while a read of it is
// answered only after the board timeout, no request of any kind reaches the
// board after the answer to the request held, on any connection, until the
// next Start. What one call into libiio sends together is one request here:
// a new context's TIMEOUT follows its PRINT within the call that makes it.
struct LastWordCase {
  const char* name;
  bool resetAtPush;  // the board goes back to its power-on values as the samples arrive
  bool late;         // the read the Stop comes at is answered after the board timeout
  bool exit;         // the program's end instead of Stop
  // The Stop's disconnect is taken from the instrument manager's queue at
  // once (as a disconnect put in its place does while it waits for room in
  // a full queue): the Stop, once given, still counts.
  bool taken = false;
};

void PrintTo(const LastWordCase& c, std::ostream* os) { *os << c.name; }

class StopIsTheLastWord : public SlowBoardTest, public ::testing::WithParamInterface<LastWordCase> {
 protected:
  // What the program's end does first: a Stop, then the workers' quit
  // messages behind it.
  void EndProgram() {
    Stop();
    instr_->PutMessage(kMsgQuit);
    engine_->PutMessage(kMsgQuit);
  }
};

TEST_P(StopIsTheLastWord, NoRequestReachesTheBoardAfterIt) {
  const LastWordCase& c = GetParam();
  // The requests of a whole Start from a board let go: the connection, the
  // pass, the push and the read-back after it (with the fresh connection it
  // makes on a board that changed, and that connection's own pass, push and
  // read-back).
  if (c.resetAtPush) fake_->SetResetValuesOn("WRITEBUF", 1);
  Start();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
  std::vector<FakeEvent> requests;
  for (const FakeEvent& e : fake_->Events()) {
    if (IsRequest(e)) requests.push_back(e);
  }
  const auto push = std::find_if(requests.begin(), requests.end(), [](const FakeEvent& e) { return e.kind == "WRITEBUF"; });
  ASSERT_NE(push, requests.end()) << ::testing::PrintToString(fake_->EventStrings());
  const size_t pushAt = static_cast<size_t>(push - requests.begin());
  if (c.resetAtPush) {
    // The board was found changed and connected afresh.
    ASSERT_GE(std::count_if(requests.begin(), requests.end(), [](const FakeEvent& e) { return e.kind == "PRINT"; }), 2);
  }
  Stop();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(false));

  // The moments: every request after the first push; when the answer comes
  // late, the reads right after it (the quick suite takes a few of them:
  // each waits out the board timeout).
  std::vector<size_t> moments;
  for (size_t k = pushAt + 1; k < requests.size(); ++k) {
    if (c.late && requests[k].kind != "READ") break;
    moments.push_back(k);
  }
  ASSERT_FALSE(moments.empty());
  if (!lv_test::InLongSuite() && c.late) {
    std::vector<size_t> few;
    for (size_t i = 0; i < moments.size(); i += std::max<size_t>(1, moments.size() / 3)) few.push_back(moments[i]);
    moments = few;
  }
  for (size_t k : moments) {
    SCOPED_TRACE("at request " + std::to_string(k) + ": " + requests[k].ToString());
    fake_->ClearEvents();
    if (c.resetAtPush) fake_->SetResetValuesOn("WRITEBUF", 1);
    std::atomic<size_t> seen{0};
    std::atomic<size_t> stopAt{0};
    watch_->Also([&](const FakeEvent& e) {
      if (!IsRequest(e) || seen++ != k) return;
      stopAt = fake_->Events().size();
      c.exit ? EndProgram() : Stop();
      if (c.taken) instr_->IsMessageInQueue(kMsgInstrDisconnect, true);
      if (c.late) {
        // Answered only after the client has given up on it.
        lv_fake::FakeIiod::HoldThisAnswerSilently();
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * CQInstrIIOMultiXcvr::BoardTimeoutMs()));
      }
    });
    Start();
    ASSERT_TRUE(WaitUntil([&] { return stopAt.load() != 0; }, 30000))
        << ::testing::PrintToString(fake_->EventStrings());
    if (c.exit) {
      ASSERT_TRUE(instr_->Join(static_cast<uint32_t>(lv_test::ScaledMs(30000))))
          << ::testing::PrintToString(fake_->EventStrings());
      ASSERT_TRUE(engine_->Join(static_cast<uint32_t>(lv_test::ScaledMs(30000))));
    } else {
      ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
    }
    watch_->Also({});
    WaitUntil([&] { return LetGo(fake_->Events()); }, 30000);  // the connections' ends heard
    const auto events = fake_->Events();
    ASSERT_EQ(events[stopAt - 1].ToString(), requests[k].ToString());
    std::vector<std::string> after;
    for (size_t i = stopAt; i < events.size(); ++i) {
      if (!IsRequest(events[i])) continue;
      // The rest of the call that made a context.
      const bool sameCall = events[stopAt - 1].kind == "PRINT" && events[i].kind == "TIMEOUT" &&
                            events[i].connection == events[stopAt - 1].connection && after.empty() &&
                            events[i].number == 2500;
      if (!sameCall) after.push_back(events[i].ToString());
    }
    EXPECT_EQ(after, std::vector<std::string>{}) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_FALSE(OnAir(events));
    EXPECT_TRUE(LetGo(events)) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_EQ(shown_.Messages(), std::vector<std::string>{});
    if (c.exit) {
      ASSERT_NO_FATAL_FAILURE(StartInstrument());
      ASSERT_NO_FATAL_FAILURE(MakeEngine({}));
    } else {
      EXPECT_EQ(watch_->Pane(2), L" ");
      EXPECT_EQ(watch_->Faults(), std::vector<std::string>{});
    }
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopIsTheLastWord,
    ::testing::Values(LastWordCase{"StopDuringTheReadBack", false, false, false},
                      LastWordCase{"StopAtALateRead", false, true, false},
                      LastWordCase{"StopDuringAFreshConnection", true, false, false},
                      LastWordCase{"ExitDuringTheReadBack", false, false, true},
                      LastWordCase{"ExitAtALateRead", false, true, true},
                      LastWordCase{"ExitDuringAFreshConnection", true, false, true},
                      LastWordCase{"StopWhoseDisconnectIsTakenFromTheQueue", false, false, false, true}),
    [](const ::testing::TestParamInfo<LastWordCase>& info) { return std::string(info.param.name); });

// A Start given while the pass of an earlier Start writes the board, with
// a pass on the air before both (F5 on the air, a sheet's OK and F5, and F5
// again while that pass works): the cut pass ends quietly, and what is on
// the air at every moment is something the user configured. The board
// holds either the samples of the pass on the air with every value that
// shapes what it transmits (rate and filter, oscillators and NCOs,
// attenuations) as that pass left them, or no samples at all, and pane 2
// says "Transmitting" only with them: a pass lets the old samples go before
// it writes anything that changes what is on the air. The last Start's
// processing is held meanwhile; once it goes on, its samples play with the
// settings of the OK, as when nothing was cut.
struct RestartCase {
  const char* name;
  BoardUnderTest board;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartWhileAPassWritesTheBoard : public SlowBoardTest, public ::testing::WithParamInterface<RestartCase> {
 protected:
  const BoardUnderTest& Board() const override { return GetParam().board; }
};

TEST_P(RestartWhileAPassWritesTheBoard, LeavesThePassOnTheAirWholeOrNothing) {
  // The pass on the air (10 dB, 2.4 GHz, NCOs at 100 MHz) and what it left
  // on the board.
  Start();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
  const auto first = ShapingValues(*fake_);
  // The requests of the OK's pass (17 dB, every centre 50 MHz higher) when
  // nothing cuts it, and what it leaves on the board.
  const CQInstrIIOMultiXcvrSettings changed = Settings(17, 50e6);
  Store(changed);
  fake_->ClearEvents();
  Start();
  ASSERT_TRUE(Settle());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
  const auto second = ShapingValues(*fake_);
  ASSERT_NE(second, first);
  std::vector<std::string> requests;
  for (const FakeEvent& e : fake_->Events()) {
    if (IsRequest(e)) requests.push_back(e.ToString());
  }
  for (size_t k = 0; k < requests.size(); ++k) {
    // The quick suite takes every write (where a pass changes what is on
    // the air) and every sixth request besides; the long suite every one.
    if (!lv_test::InLongSuite() && requests[k].rfind("WRITE ", 0) != 0 && k % 6 != 0) continue;
    SCOPED_TRACE("a Start during request " + std::to_string(k) + ": " + requests[k]);
    // The first pass on the air again.
    Store(Settings());
    Start();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(ShapingValues(*fake_), first);
    Store(changed);
    fake_->ClearEvents();
    const size_t pushes = fake_->PushCount(Board().txDevice);
    std::atomic<size_t> seen{0};
    std::atomic<bool> given{false};
    const int infoBefore = data_.infoRequests.load();
    watch_->Also([&](const FakeEvent& e) {
      if (!IsRequest(e) || seen++ != k) return;
      // The later Start's pass waits at its first look at the files.
      data_.infoGate.Close();
      Start();
      given = true;
    });
    Start();
    ASSERT_TRUE(WaitUntil([&] { return given.load(); }, 30000)) << ::testing::PrintToString(fake_->EventStrings());
    ASSERT_TRUE(WaitUntil([&] { return data_.infoRequests.load() > infoBefore + 2; }, 30000));
    // Answered once the cut pass's board job has ended.
    std::wstring description;
    instr_->GetParam(&description, kInstrGetDescription);
    watch_->Also({});
    if (fake_->HoldsSamples(Board().txDevice)) {
      // The first pass's samples, or the cut pass's own once it had pushed
      // them, each with the values it played them at.
      EXPECT_EQ(ShapingValues(*fake_), fake_->PushCount(Board().txDevice) > pushes ? second : first);
      EXPECT_EQ(watch_->Pane(2), L"Transmitting");
    } else {
      EXPECT_EQ(watch_->Pane(2), L" ");
    }
    data_.infoGate.Open();
    ASSERT_TRUE(Settle()) << ::testing::PrintToString(fake_->EventStrings());
    ASSERT_NO_FATAL_FAILURE(ExpectEndedAs(true));
    EXPECT_EQ(ShapingValues(*fake_), second);
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, RestartWhileAPassWritesTheBoard,
    ::testing::Values(RestartCase{"Ad9361", kAd9361Board}, RestartCase{"Ad9371", kAd9371Board},
                      RestartCase{"Adrv9009", kAdrv9009Board}, RestartCase{"Ad9081", kAd9081Board},
                      RestartCase{"Ad9082", kAd9082Board}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

}  // namespace
