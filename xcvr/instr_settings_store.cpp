// The "Instr:MultiXcvr:" keys of the transceiver settings.
#include <string>

#include "core/call_stack.h"
#include "workers/settings_file.h"
#include "core/error.h"
#include "core/on_exit.h"
#include "platform/text.h"
#include "xcvr/instr_settings.h"

namespace {

// Puts the channel number in the key: index 1 in "Instr:MultiXcvr:%d:Xmtr on" gives
// "Instr:MultiXcvr:1:Xmtr on". Callers use the result as a temporary, so its c_str() holds only
// until the end of that call.
std::wstring Key(const wchar_t* format, int index) { return lv::FormatCW(format, index); }

}  // namespace

// Writes the groups whatever their flags say. The key texts are repeated in RecallSettings, so a
// key renamed here has to be renamed there. Receiver gain modes and the URI are not saved.
void CQInstrIIOMultiXcvrSettings::SaveSettings(CQSettingsSave* store) const {
  if (store == nullptr) {
    throw new CQError("Null pointer to settings.", "CQInstrIIOMultiXcvrSettings::SaveSettings");
  }
  // The save serialises its own values: no lock of the store is needed.
  lv::Named("CQInstrIIOMultiXcvrSettings::SaveSettings", [&] {
    store->SetValue(L"Instr:MultiXcvr:Model", model);
    store->SetValue(L"Instr:MultiXcvr:Xmtr center freq", xmtrCenterFreq);
    for (int i = 0; i < NumXmtrs(); ++i) {
      const CQInstrXmtrSettings& x = Xmtr(i);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Xmtr on", i).c_str(), x.on);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Xmtr atten dB", i).c_str(), x.attenuation);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Xmtr phase deg", i).c_str(), x.phase);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Xmtr center freq", i).c_str(), x.centerFreq);
    }
    store->SetValue(L"Instr:MultiXcvr:Rcvr num samples", rcvrNumSamples);
    store->SetValue(L"Instr:MultiXcvr:Rcvr cal factor dB", rcvrCalFactor);
    store->SetValue(L"Instr:MultiXcvr:Rcvr center freq", rcvrCenterFreq);
    for (int i = 0; i < NumRcvrs(); ++i) {
      const CQInstrRcvrSettings& r = Rcvr(i);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Rcvr on", i).c_str(), r.on);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Rcvr gain dB", i).c_str(), r.gain);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Rcvr phase deg", i).c_str(), r.phase);
      store->SetValue(Key(L"Instr:MultiXcvr:%d:Rcvr center freq", i).c_str(), r.centerFreq);
    }
    store->SetValue(L"Instr:MultiXcvr:Xcvr rate", rateIndex);
    store->SetValue(L"Instr:MultiXcvr:Connection type", connectionType);
    // SetIPAddress stores empty text as no address, so the key is written only with a non-empty
    // value.
    if (GetIPAddress() != nullptr) {
      store->SetValue(L"Instr:MultiXcvr:IP address", GetIPAddress());
    }
  });
}

// Fills the object in place, field by field, so an error part way leaves the earlier fields
// already replaced. OnMsgRecallSettings recalls into a fresh object, which keeps such an error
// away from the stored settings. Gain modes and the URI have no key and stay as they were.
void CQInstrIIOMultiXcvrSettings::RecallSettings(CQAppSettings* store) {
  if (store == nullptr) {
    throw new CQError("Null pointer to settings.", "CQInstrIIOMultiXcvrSettings::RecallSettings");
  }
  store->Lock();
  lv::Named("CQInstrIIOMultiXcvrSettings::RecallSettings", [&] {
    // Section mode off, then the lock released, on every exit.
    lv::OnExit unlock([store] { store->Unlock(); });
    // Locals are destroyed in reverse order, so this guard has to be declared second for section
    // mode to end while the lock is still held. It stands before ExtractSection so that an error
    // there is covered too.
    lv::OnExit sectionOff([store] { store->SetUseSection(0); });
    store->ExtractSection(L"Instr:MultiXcvr:");
    store->SetUseSection(1);
    // A value that is present but unreadable is an error naming it, never a
    // silent default: an attenuation left at 0 dB would be full power.
    store->GetValueStrict(L"Instr:MultiXcvr:Model", &model);
    store->GetValueStrict(L"Instr:MultiXcvr:Xmtr center freq", &xmtrCenterFreq);
    // The counts come from this object, not from the file: channels the file holds beyond them are
    // not read.
    for (int i = 0; i < NumXmtrs(); ++i) {
      CQInstrXmtrSettings& x = Xmtr(i);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Xmtr on", i).c_str(), &x.on);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Xmtr atten dB", i).c_str(), &x.attenuation);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Xmtr phase deg", i).c_str(), &x.phase);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Xmtr center freq", i).c_str(), &x.centerFreq);
    }
    store->GetValueStrict(L"Instr:MultiXcvr:Rcvr num samples", &rcvrNumSamples);
    store->GetValueStrict(L"Instr:MultiXcvr:Rcvr cal factor dB", &rcvrCalFactor);
    store->GetValueStrict(L"Instr:MultiXcvr:Rcvr center freq", &rcvrCenterFreq);
    for (int i = 0; i < NumRcvrs(); ++i) {
      CQInstrRcvrSettings& r = Rcvr(i);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Rcvr on", i).c_str(), &r.on);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Rcvr gain dB", i).c_str(), &r.gain);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Rcvr phase deg", i).c_str(), &r.phase);
      store->GetValueStrict(Key(L"Instr:MultiXcvr:%d:Rcvr center freq", i).c_str(), &r.centerFreq);
    }
    // As unsigned, -1 becomes 4294967295 and fails the same test as 900; both give 0, while 801,
    // the highest index in the rate table, passes. The test is only an upper bound: 50 passes too,
    // and GetSampleRate throws when asked for it.
    int32_t rate = 0;
    if (store->GetValueStrict(L"Instr:MultiXcvr:Xcvr rate", &rate)) {
      // Read as unsigned: a negative or too large index is no index at all.
      rateIndex = static_cast<uint32_t>(rate) <= 801u ? rate : 0;
    }
    store->GetValueStrict(L"Instr:MultiXcvr:Connection type", &connectionType);
    // The size counts wide characters and has to match the 512 passed below.
    wchar_t address[512];
    if (store->GetValue(L"Instr:MultiXcvr:IP address", address, 512)) {
      SetIPAddress(address);
    }
  });
  // Groups are flagged even where the file had no key, so CopyChanged would take all of them from
  // this object.
  SetAllFlags(true);
}
