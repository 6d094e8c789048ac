/*
 * Stands in for the engine's neighbours, so a test can see which requests were made and decide how
 * they are answered. Requests are handled in the message handlers, while the test's own thread
 * sets up waveforms and settings and reads atomic counters, so the data both sides touch sits
 * behind a mutex. A refusal is a thrown CQError. Where a handler has a gate, the request is
 * counted before it, and no handler waits at one with its mutex held.
 */
#include "tests/app/engine/engine_workers.h"

#include <string>

#include <chrono>
#include <thread>

#include "core/error.h"
#include "core/processing/freq_shift.h"
#include "core/processing/interpolate.h"
#include "iqfiles/formats/file_info.h"
#include "xcvr/instr_thread.h"

namespace lv_test {

std::vector<CQComplex> InterpolatedThenShifted(const std::vector<CQComplex>& in, double rate, int factor,
                                               double shiftHz) {
  CQCArrayTD a;
  a.Set(in.data(), static_cast<int>(in.size()), rate, 0.0);
  CQCInterpolate interpolate;
  // A factor the interpolator refuses gives an empty vector, not an error.
  if (!interpolate.SetInterpolationRate(factor)) return {};
  interpolate.Compute(&a);
  CQFrequencyShift shift;
  shift.Compute(interpolate.GetOutput(), shiftHz);
  const CQCArrayTD& out = *shift.GetOutput();
  return std::vector<CQComplex>(out.GetDataPtr(), out.GetDataPtr() + out.GetNumPoints());
}

void MemoryDataManager::SetWave(int i, std::vector<CQComplex> samples, double rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any earlier waveform of that index; at() throws for an index beyond the constructor's
  // count, as for a negative one, which the cast makes huge.
  waves_.at(static_cast<size_t>(i)) = Wave{std::move(samples), rate, true};
}

void MemoryDataManager::OnMsgGetParam(CWGetSetData& r) {
  // Answered before the counter and the gate, so asking for a name neither raises infoRequests nor
  // waits. Index 0 gives "memory-0.iqbin" even with no waveform set.
  if (r.paramId == 6) {  // the file name, as the data manager gives it
    r.SetStringCopy((L"memory-" + std::to_wstring(r.index) + L".iqbin").c_str());
    return;
  }
  if (r.paramId != 7) throw new CQError("Unknown parameter type.");
  ++infoRequests;
  // Passed before the lock is taken: SetWave can still run while the handler is held, and the
  // answer then describes the new waveform.
  infoGate.Pass();
  std::lock_guard<std::mutex> lock(mutex_);
  const Wave& w = waves_.at(static_cast<size_t>(r.index));
  if (!w.present) throw new CQError("No input file selected.");
  auto* info = new CQFileInfo();
  info->numPoints = static_cast<int64_t>(w.samples.size());
  info->sampleRate = w.rate;
  r.SetFileInfo(info);
}

void MemoryDataManager::OnMsgSetParam(CWGetSetData& r) {
  if (r.paramId != 9) throw new CQError("Unknown parameter type.");
  // Counted ahead of the checks, so refused reads count too.
  ++readRequests;
  std::lock_guard<std::mutex> lock(mutex_);
  const Wave& w = waves_.at(static_cast<size_t>(r.index));
  CQFileDataBlock* block = r.GetFileDataBlock();
  if (!w.present) throw new CQError("No input file selected.");
  if (failRead) throw new CQError("Error reading the data from an IQ binary file.");
  const int64_t end = block->start + block->count;
  // The end is exclusive: of 10 samples, start 6 with count 4 ends at 10 and is served, while
  // count 5 ends at 11 and throws.
  if (block->start < 0 || block->count < 0 || end > static_cast<int64_t>(w.samples.size())) {
    throw new CQError("Read past the end of the file.");
  }
  block->samples->Set(w.samples.data() + block->start, block->count, w.rate, 0.0);
  // The length of the whole waveform, not of this block: reading 4 of 10 samples reports 10.
  block->numPoints = static_cast<int64_t>(w.samples.size());
  block->sampleRate = w.rate;
}

std::vector<std::vector<CQComplex>> TestPlotWorker::Computed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return computed_;
}

// The count is checked before the deadline, so arrays already there succeed even with a timeout of
// 0.
bool TestPlotWorker::WaitComputed(size_t n, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Computed().size() < n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void TestPlotWorker::OnMessage(const CWThreadMessage& msg) {
  if (msg.id != 40) {
    CWUIThread::OnMessage(msg);
    return;
  }
  // Copies whatever pending_ holds now: if two sets are handled before the first message 40, both
  // messages record the later array.
  std::vector<CQComplex> copy(static_cast<size_t>(pending_.GetNumPoints()));
  for (int i = 0; i < pending_.GetNumPoints(); ++i) copy[static_cast<size_t>(i)] = pending_.GetDataPtr()[i];
  std::lock_guard<std::mutex> lock(mutex_);
  computed_.push_back(std::move(copy));
}

void TestPlotWorker::OnMsgSetParam(CWGetSetData& r) {
  if (r.paramId != 1) throw new CQError("Unknown parameter type.");
  if (!shown_) return;  // a hidden window takes nothing
  pending_.Set(r.GetArrayTD());
  // The requester is released when this handler returns; the plot is
  // computed afterwards, from the worker's own message.
  PutMessage(40, nullptr);
}

void TestPlotWorker::OnMsgGetParam(CWGetSetData& r) {
  if (r.paramId != 2) throw new CQError("Unknown parameter type.");
  r.SetBool(shown_);
}

void RecordingInstrument::SetXmtrOn(int i, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.Xmtr(i).on = on;
  // Gives each transmitter its own frequency, 1e6 for index 0 and 4e6 for index 3, whether it is
  // switched on or off.
  settings_.Xmtr(i).centerFreq = 1e6 * (i + 1);
}

void RecordingInstrument::OnMessage(const CWThreadMessage& msg) {
  if (msg.id == kMsgInstrDisconnect) {
    ++disconnects;
    return;
  }
  CWUIThread::OnMessage(msg);
}

void RecordingInstrument::OnMsgGetParam(CWGetSetData& r) {
  switch (r.paramId) {
    case kInstrGetSettings: {
      ++settingsRequests;
      // Here the settings are read after the gate, so a SetXmtrOn made during the hold is in the
      // answer.
      settingsGate.Pass();
      std::lock_guard<std::mutex> lock(mutex_);
      // A copy of its own, which later SetXmtrOn calls leave unchanged.
      r.SetPointer(new CQInstrIIOMultiXcvrSettings(settings_));
      return;
    }
    case kInstrGetTransmitNow:
      // Thrown before the count, so transmits holds successful requests only.
      if (failTransmit) throw new CQError("Error creating transmit buffer.");
      ++transmits;
      r.SetBool(true);
      return;
    case kInstrGetDescription:
      r.SetStringCopy(L"LAN:test");
      return;
    case kInstrGetAutoBackoff:
      // The flag is read first: what is stored while the gate holds the
      // answer comes after it, as a sheet's OK between a read and a write.
      r.SetBool(autoBackoff);
      autoBackoffGate.Pass();
      return;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

void RecordingInstrument::OnMsgSetParam(CWGetSetData& r) {
  switch (r.paramId) {
    case kInstrSetXmtrData:
      ++dataSets;
      return;
    case kInstrSetAutoBackoff:
      ++autoBackoffSets;
      autoBackoff = r.boolValue;
      return;
    default:
      throw new CQError("Unknown parameter type.");
  }
}

}  // namespace lv_test
