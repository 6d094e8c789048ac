/*
 * Compares and merges records of transceiver settings whose channel counts are fixed at
 * construction. CopyFrom takes over a record together with its flags, CopyChanged only the groups
 * the source has flagged, and TakeEdits only the fields that differ between two other records.
 * Each of the three checks the channel counts it depends on before it writes anything, so a
 * mismatch leaves the object untouched, without an error. The comparisons look past the values of
 * channels that are off in both records.
 */
#include "xcvr/instr_settings.h"

#include "core/numbers.h"

namespace {

// Records at index 4 and above never compare equal: the boards have at most four channels.
constexpr int kMaxComparedRecords = 4;

// Null and empty text both become an empty optional, so a missing address has a single form and
// SameConnection need not treat an empty string as a separate case.
std::optional<std::wstring> CopyText(const wchar_t* text) {
  if (text == nullptr || text[0] == L'\0') {
    return std::nullopt;
  }
  return std::wstring(text);
}

}  // namespace

// Clamped before the cast: -1 converted to size_t would ask the vector for a huge number of
// records.
CQInstrIIOMultiXcvrSettings::CQInstrIIOMultiXcvrSettings(int transmitters, int receivers)
    : xmtrs_(static_cast<size_t>(transmitters > 0 ? transmitters : 0)),
      rcvrs_(static_cast<size_t>(receivers > 0 ? receivers : 0)) {}

void CQInstrIIOMultiXcvrSettings::Reset() {
  SetAllFlags(false);
  model = 0;
  xmtrCenterFreq = 0.0;
  rcvrNumSamples = 0;
  rcvrCalFactor = 0.0f;
  rcvrCenterFreq = 0.0;
  rateIndex = 0;
  connectionType = kConnectionLan;
  for (auto& x : xmtrs_) {
    x = CQInstrXmtrSettings{};
  }
  for (auto& r : rcvrs_) {
    r = CQInstrRcvrSettings{};
  }
  ip_.reset();
  uri_.reset();
}

bool CQInstrIIOMultiXcvrSettings::AnyXmtrOn() const {
  for (const auto& x : xmtrs_) {
    if (x.on) {
      return true;
    }
  }
  return false;
}

bool CQInstrIIOMultiXcvrSettings::SameConnection(const CQInstrIIOMultiXcvrSettings* other) const {
  if (other == nullptr || other->connectionType != connectionType) {
    return false;
  }
  if (connectionType != kConnectionLan) {
    return true;  // USB connections compare equal whatever their URIs
  }
  // Two records without an address match, one with and one without do not; this also keeps the
  // dereference below off an empty optional.
  if (!ip_ || !other->ip_) {
    return !ip_ && !other->ip_;
  }
  return *ip_ == *other->ip_;
}

bool CQInstrIIOMultiXcvrSettings::SameXmtrSettings(const CQInstrIIOMultiXcvrSettings* other, int n) const {
  if (other == nullptr) {
    return false;
  }
  // 0 stands for this object's count, so a full comparison fails when other has fewer records but
  // ignores extra ones it has.
  if (n == 0) {
    n = NumXmtrs();
  }
  if (n > NumXmtrs() || n > other->NumXmtrs() || n < 0) {
    return false;
  }
  if (!IsNearlyEqual(xmtrCenterFreq, other->xmtrCenterFreq, 1.0)) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    // With n = 5 and four equal records the loop returns false at i = 4.
    if (i >= kMaxComparedRecords) {
      return false;
    }
    const auto& a = xmtrs_[static_cast<size_t>(i)];
    const auto& b = other->xmtrs_[static_cast<size_t>(i)];
    if (a.on != b.on) {
      return false;
    }
    if (a.on && (a.attenuation != b.attenuation || !IsNearlyEqualFloat(a.phase, b.phase, 0.01f) ||
                 !IsNearlyEqual(a.centerFreq, b.centerFreq, 1.0))) {
      return false;
    }
  }
  return true;
}

bool CQInstrIIOMultiXcvrSettings::SameRcvrSettings(const CQInstrIIOMultiXcvrSettings* other, int n) const {
  if (other == nullptr) {
    return false;
  }
  if (n == 0) {
    n = NumRcvrs();
  }
  if (n > NumRcvrs() || n > other->NumRcvrs() || n < 0) {
    return false;
  }
  if (!IsNearlyEqual(rcvrCenterFreq, other->rcvrCenterFreq, 1.0)) {
    return false;
  }
  bool same = rcvrNumSamples == other->rcvrNumSamples && IsNearlyEqualFloat(rcvrCalFactor, other->rcvrCalFactor, 0.01f);
  for (int i = 0; i < n; ++i) {
    if (i >= kMaxComparedRecords) {
      return false;
    }
    const auto& a = rcvrs_[static_cast<size_t>(i)];
    const auto& b = other->rcvrs_[static_cast<size_t>(i)];
    if (a.on != b.on) {
      same = false;
    } else if (a.on) {
      // Gain counts only in manual mode: gains of 10 and 30 match when both modes are 2, and
      // differ when both are 1.
      if (a.gainMode != b.gainMode || (a.gainMode == 1 && b.gainMode == 1 && a.gain != b.gain) ||
          !IsNearlyEqualFloat(a.phase, b.phase, 0.01f) || !IsNearlyEqual(a.centerFreq, b.centerFreq, 1.0)) {
        same = false;
      }
    }
  }
  return same;
}

void CQInstrIIOMultiXcvrSettings::CopyFrom(const CQInstrIIOMultiXcvrSettings* other) {
  if (other == nullptr || other->NumXmtrs() != NumXmtrs() || other->NumRcvrs() != NumRcvrs()) {
    return;
  }
  modelSet = other->modelSet;
  xmtrsSet = other->xmtrsSet;
  rcvrsSet = other->rcvrsSet;
  rateSet = other->rateSet;
  connectionSet = other->connectionSet;
  model = other->model;
  xmtrCenterFreq = other->xmtrCenterFreq;
  rcvrCenterFreq = other->rcvrCenterFreq;
  rcvrNumSamples = other->rcvrNumSamples;
  rcvrCalFactor = other->rcvrCalFactor;
  rateIndex = other->rateIndex;
  connectionType = other->connectionType;
  xmtrs_ = other->xmtrs_;
  for (size_t i = 0; i < rcvrs_.size(); ++i) {
    // The whole record is assigned, so this object's mode is saved first and put back after; a
    // field added to the record later is then copied without a change here.
    const int32_t gainMode = rcvrs_[i].gainMode;  // not copied
    rcvrs_[i] = other->rcvrs_[i];
    rcvrs_[i].gainMode = gainMode;
  }
  ip_ = other->ip_;
  uri_ = other->uri_;
}

namespace {

// The test is edited against shown, not against field: with shown 10, edited 20 and field 15 the
// field becomes 20, but with edited 10 it stays 15. Equality is exact, with no tolerance for
// floats, and any is only ever set, so one flag gathers the result of many calls.
template <typename T>
void TakeEdit(T& field, const T& shown, const T& edited, bool* any) {
  if (!(edited == shown)) {
    field = edited;
    *any = true;
  }
}

}  // namespace

bool CQInstrIIOMultiXcvrSettings::TakeEdits(const CQInstrIIOMultiXcvrSettings& shown,
                                            const CQInstrIIOMultiXcvrSettings& edited) {
  if (shown.NumXmtrs() != NumXmtrs() || edited.NumXmtrs() != NumXmtrs() || shown.NumRcvrs() != NumRcvrs() ||
      edited.NumRcvrs() != NumRcvrs()) {
    return false;
  }
  bool any = false;
  TakeEdit(model, shown.model, edited.model, &any);
  TakeEdit(xmtrCenterFreq, shown.xmtrCenterFreq, edited.xmtrCenterFreq, &any);
  TakeEdit(rcvrNumSamples, shown.rcvrNumSamples, edited.rcvrNumSamples, &any);
  TakeEdit(rcvrCalFactor, shown.rcvrCalFactor, edited.rcvrCalFactor, &any);
  TakeEdit(rcvrCenterFreq, shown.rcvrCenterFreq, edited.rcvrCenterFreq, &any);
  TakeEdit(rateIndex, shown.rateIndex, edited.rateIndex, &any);
  TakeEdit(connectionType, shown.connectionType, edited.connectionType, &any);
  for (size_t i = 0; i < xmtrs_.size(); ++i) {
    const CQInstrXmtrSettings& a = shown.xmtrs_[i];
    const CQInstrXmtrSettings& b = edited.xmtrs_[i];
    TakeEdit(xmtrs_[i].on, a.on, b.on, &any);
    TakeEdit(xmtrs_[i].attenuation, a.attenuation, b.attenuation, &any);
    TakeEdit(xmtrs_[i].phase, a.phase, b.phase, &any);
    TakeEdit(xmtrs_[i].centerFreq, a.centerFreq, b.centerFreq, &any);
  }
  for (size_t i = 0; i < rcvrs_.size(); ++i) {
    const CQInstrRcvrSettings& a = shown.rcvrs_[i];
    const CQInstrRcvrSettings& b = edited.rcvrs_[i];
    TakeEdit(rcvrs_[i].on, a.on, b.on, &any);
    TakeEdit(rcvrs_[i].gain, a.gain, b.gain, &any);
    TakeEdit(rcvrs_[i].phase, a.phase, b.phase, &any);
    TakeEdit(rcvrs_[i].centerFreq, a.centerFreq, b.centerFreq, &any);
    // Unlike in CopyFrom and CopyChanged, an edited gain mode is taken.
    TakeEdit(rcvrs_[i].gainMode, a.gainMode, b.gainMode, &any);
  }
  TakeEdit(ip_, shown.ip_, edited.ip_, &any);
  TakeEdit(uri_, shown.uri_, edited.uri_, &any);
  return any;
}

void CQInstrIIOMultiXcvrSettings::CopyChanged(const CQInstrIIOMultiXcvrSettings* other) {
  if (other == nullptr) {
    return;
  }
  // Only flagged groups have to match in count, so a record with just rateSet can come from an
  // object of any size. The test precedes the first assignment, so a mismatch in one group also
  // holds back the others.
  if ((other->xmtrsSet && other->NumXmtrs() != NumXmtrs()) || (other->rcvrsSet && other->NumRcvrs() != NumRcvrs())) {
    return;
  }
  if (other->modelSet) {
    model = other->model;
  }
  if (other->xmtrsSet) {
    xmtrCenterFreq = other->xmtrCenterFreq;
    xmtrs_ = other->xmtrs_;
  }
  if (other->rcvrsSet) {
    rcvrNumSamples = other->rcvrNumSamples;
    rcvrCalFactor = other->rcvrCalFactor;
    rcvrCenterFreq = other->rcvrCenterFreq;
    for (size_t i = 0; i < rcvrs_.size(); ++i) {
      const int32_t gainMode = rcvrs_[i].gainMode;
      rcvrs_[i] = other->rcvrs_[i];
      rcvrs_[i].gainMode = gainMode;
    }
  }
  if (other->rateSet) {
    rateIndex = other->rateIndex;
  }
  // Type, address and URI move together, so an absent address in other erases the one held here.
  if (other->connectionSet) {
    connectionType = other->connectionType;
    ip_ = other->ip_;
    uri_ = other->uri_;
  }
}

void CQInstrIIOMultiXcvrSettings::SetIPAddress(const wchar_t* text) { ip_ = CopyText(text); }

void CQInstrIIOMultiXcvrSettings::SetURI(const wchar_t* text) { uri_ = CopyText(text); }
