/*
 * Answers a plot window's requests from a few stored values and writes down what it was asked, so
 * a test can check the traffic. Message handlers fill the request list, waveforms and prefix under
 * mutex_, and the accessors return copies taken under the same lock. Atomics and gates let a test
 * hold or fail a start, a set, a save or a quit while it is under way. Requests it does not know
 * raise an error instead of being ignored.
 */
#include "tests/app/main_window/fake_plot_thread.h"

#include <chrono>
#include <thread>

#include "app/engine.h"
#include "core/arrays/carray.h"
#include "core/error.h"
#include "platform/text.h"
#include "workers/settings_file.h"

namespace lv_test {

// The log is held by reference and must outlive this thread, which can add entries until it ends.
FakePlotThread::FakePlotThread(CWPlotKind kind, int xmtrNumber, std::wstring title, EventLog& log, int startDelayMs)
    : CWUIThread("FakePlotThread"),
      kind_(kind),
      xmtr_(xmtrNumber),
      title_(lv::WideToUtf8(title)),
      log_(log),
      startDelayMs_(startDelayMs) {}

std::wstring FakePlotThread::Prefix() {
  std::lock_guard<std::mutex> lock(mutex_);
  return prefix_;
}

std::vector<std::string> FakePlotThread::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakePlotThread::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::vector<std::vector<CQComplex>> FakePlotThread::Waveforms() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waveforms_;
}

// Takes mutex_ itself, and std::mutex is not recursive, so a caller must not already hold it.
void FakePlotThread::Record(std::string r) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(r));
}

bool FakePlotThread::InitInstance() {
  // Tested before the plain delay because kUntilReleased is positive too: 1 << 30 ms would be a
  // sleep of about 12 days.
  if (startDelayMs_ == kUntilReleased) {
    while (startsHeld_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else if (startDelayMs_ > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(startDelayMs_));
  }
  return startDelayMs_ >= 0;  // a negative delay: the start fails
}

bool FakePlotThread::OnIdle(long count) {
  if (!announced_) {
    announced_ = true;
    log_.Add("ready " + title_);  // the base announces itself in this call
  }
  return CWUIThread::OnIdle(count);
}

void FakePlotThread::OnMessage(const CWThreadMessage& msg) {
  if (msg.id == kMsgQuit) {
    ++quits;
    log_.Add("quit " + title_);
    if (refuseQuit) {
      // Holding here delays the base's quit handling below. keep is read after the gate opens, so
      // its target must still exist then.
      quitGate.Wait();
      if (lv::StatusSink* sink = keep.load()) {
        sink->SetPaneText(0, L"late");
        ++lateWrites;
      }
    }
  } else if (msg.id == kMsgPlotShowWindow) {
    Record("show-window " + std::to_string(msg.word));
    return;
  }
  CWUIThread::OnMessage(msg);
}

void FakePlotThread::OnMsgGetParam(CWGetSetData& r) {
  if (r.paramId != PlotIds(kind_).shown) throw new CQError("Unknown parameter type.");
  r.SetBool(shown_);
}

void FakePlotThread::OnMsgSetParam(CWGetSetData& r) {
  const CWPlotIds& ids = PlotIds(kind_);
  if (r.paramId == kPlotSetData) {
    if (!shown_) return;  // a hidden window takes nothing
    const CQCArrayTD* a = r.GetArrayTD();
    std::vector<CQComplex> copy(a->GetDataPtr(), a->GetDataPtr() + a->GetNumPoints());
    std::lock_guard<std::mutex> lock(mutex_);
    waveforms_.push_back(std::move(copy));
  } else if (r.paramId == ids.shown) {
    // failShown is read after the gate, so a test can set it while the request is held. A failed
    // request leaves shown_ unchanged and records nothing.
    setGate.Wait();
    if (failShown) throw new CQError("The plot window did not answer.");
    shown_ = r.GetBool();
    Record(std::string("shown ") + (r.GetBool() ? "1" : "0"));
  } else if (r.paramId == ids.prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    prefix_ = r.GetString();
  } else if (r.paramId == ids.toolbar) {
    Record(std::string("toolbar ") + (r.GetBool() ? "1" : "0"));
  } else {
    throw new CQError("Unknown parameter type.");
  }
}

void FakePlotThread::OnMsgSetParamNoWait(CWGetSetData& r) {
  const CWPlotIds& ids = PlotIds(kind_);
  const CWRect c = r.GetRect();
  // Edges 0, 0, 640, 480 are recorded as "arrange 0 0 640 480".
  const std::string rect = std::to_string(c.left) + " " + std::to_string(c.top) + " " + std::to_string(c.right) +
                           " " + std::to_string(c.bottom);
  if (r.paramId == ids.arrange) {
    Record("arrange " + rect);
  } else if (r.paramId == ids.plotArea) {
    Record("area " + rect);
  } else {
    throw new CQError("Unknown parameter type.");
  }
}

void FakePlotThread::OnMsgSaveSettings(CQSettingsSave& s) {
  // True while the save stands at the gate, and cleared before a failure is thrown.
  inSave = true;
  saveGate.Wait(lv::kWaitForever);
  inSave = false;
  if (failSave) throw new CQError(4);  // "Error while writing to a file."
  s.SetValue((Prefix() + L"Shown").c_str(), static_cast<bool>(shown_));
}

void FakePlotThread::OnMsgRecallSettings(CQAppSettings& s) {
  log_.Add("recall " + title_);
  bool shown = false;
  // Without a stored key the current visibility stays.
  if (s.GetValue((Prefix() + L"Shown").c_str(), &shown)) shown_ = shown;
}

}  // namespace lv_test
