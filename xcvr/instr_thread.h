// The instrument-manager thread: every access to the transceiver board goes
// through this worker. Other threads use its queue: get and set requests,
// save and recall, and the instrument messages connect (24), disconnect (25)
// and transmit (27). A disconnect put while a transmission works (a Stop)
// cuts it short before its samples go out; pane 2 of the status bar is this
// thread's: "Transmitting" from the push until the buffer is let go.
//
// Stops are numbered by whoever puts them (the engine thread counts the
// user's Stops): a Stop's disconnect carries its number as the message's
// word, and a transmit request (kInstrGetTransmitNow) carries in its index
// the number of the last Stop its maker had seen before it last looked for
// a waiting Stop. A request made before a Stop this thread has already
// served is refused (answered false, nothing sent to the board): whatever
// order the threads run in, nothing goes on the air after a Stop. The
// giver of a Stop also tells this thread its number at once (StopGiven),
// before the disconnect is put: a transmission asked for before that Stop
// sees it before each of its requests to the board for the rest of its
// job, however the disconnect fares meanwhile (waiting, taken from the
// queue, served), so nothing at all reaches the board after a Stop: no
// write, no read-back and no fresh connection.
//
// Requests that only read or store settings (the transceiver settings,
// model, backoff, automatic backoff, baseband folder) are answered between
// the board requests of a connection or transmission under way, also past
// a disconnect waiting behind the job (it reads no settings). The thread
// keeps what they store for the Start each belongs to (CWSettingsLedger): a
// pass's first request here gives the manager the settings stored before
// its Start, which it keeps for every request of that pass; a window reads,
// and a save writes, what the next Start will use.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workers/settings_ledger.h"
#include "workers/ui_thread.h"
#include "platform/status_sink.h"
#include "xcvr/multi_xcvr.h"

// The transceiver with its progress texts going to pane 2 of the status bar.
class CWInstrIIOMultiXcvrMgr : public CQInstrIIOMultiXcvr {
 public:
  CWInstrIIOMultiXcvrMgr(int transmitters, int receivers) : CQInstrIIOMultiXcvr(transmitters, receivers) {}
  void ShowStatusText(const wchar_t* text) override;
  void SetStatusSink(lv::StatusSink* sink) { statusSink_ = sink; }

 private:
  lv::StatusSink* statusSink_ = nullptr;
};

// Message ids of the instrument thread.
enum : int32_t { kMsgInstrConnect = 24, kMsgInstrDisconnect = 25, kMsgInstrTransmit = 27 };

// Get request ids.
enum : int32_t {
  kInstrGetSettings = 1,        // pointer: a new copy of the transceiver settings; the requester deletes it
  kInstrGetRcvrData = 2,        // CQCArrayTD* owned by the manager
  kInstrGetModel = 4,           // int
  kInstrGetDescription = 5,     // string copy
  kInstrGetRcvrOn = 6,          // bool
  kInstrGetAcquireNow = 8,      // bool, runs a reception
  kInstrGetTransmitNow = 9,     // bool, runs a transmission; index: the last Stop its maker saw
  kInstrGetBasebandDir = 10,    // string copy
  kInstrGetAutoBackoff = 11,    // bool
  kInstrGetBackoff = 12,        // float dB
};

// Set request ids.
enum : int32_t {
  kInstrSetSettings = 1,     // pointer to a CQInstrIIOMultiXcvrSettings, merged by its flags
  kInstrSetXmtrData = 3,     // CQCArrayTD*, index = transmitter; copied
  kInstrSetStatusSink = 7,   // pointer to an lv::StatusSink
  kInstrSetBasebandDir = 10, // string, copied
  kInstrSetAutoBackoff = 11, // bool
  kInstrSetBackoff = 12,     // float dB
  kInstrSetSettingsEdits = 13,  // pointer to a CQInstrSettingsEdits: what a window changed
};

// What a window changed in the transceiver settings: the fields in which
// edited differs from shown (the record the window showed) are stored, every
// other field keeps what the manager holds then (a Recall given meanwhile
// included). Both records stay the requester's.
struct CQInstrSettingsEdits {
  const CQInstrIIOMultiXcvrSettings* shown = nullptr;
  const CQInstrIIOMultiXcvrSettings* edited = nullptr;
};

class CWInstrIIOMultiXcvrMgrThread : public CWUIThread {
 public:
  CWInstrIIOMultiXcvrMgrThread(int transmitters = 4, int receivers = 4);
  ~CWInstrIIOMultiXcvrMgrThread() override;

  // A Stop of that number has been given (any thread, before its disconnect
  // is put): every job asked for before it ends at its next request to the
  // board.
  void StopGiven(uint64_t stop);

 protected:
  bool InitInstance() override;
  void ExitInstance() override;
  void OnMessage(const CWThreadMessage& msg) override;
  void OnMsgGetParam(CWGetSetData& request) override;
  void OnMsgSetParam(CWGetSetData& request) override;
  void OnMsgSaveSettings(CQSettingsSave& settings) override;
  void OnMsgRecallSettings(CQAppSettings& settings) override;
  bool AnswersWhileBusy(int32_t message, const CWGetSetData* request) const override;
  bool MayBeOvertaken(int32_t message) const override;
  void AfterMessage() override;

 private:
  // The requests that only read or store settings: the one list of them,
  // answered the same in turn and while a job runs.
  static bool IsSettingsRequest(bool get, int32_t id);
  // A settings set's value, copied from its request.
  struct SettingsSet {
    int32_t id = 0;
    std::shared_ptr<const CQInstrIIOMultiXcvrSettings> settings;
    std::shared_ptr<const CQInstrIIOMultiXcvrSettings> shown;  // an edit's
    bool on = false;
    float dB = 0;
    std::wstring dir;
  };
  static SettingsSet CopySet(const CWGetSetData& request);
  // Stores a set with the stored settings' own setters; true when it changed
  // what the pass scales by.
  static bool Store(const SettingsSet& set, CQInstrStoredSettings& stored);
  static void Read(const CQInstrStoredSettings& stored, CWGetSetData& request);
  // A change stored for the Start of the message's stamp.
  void Keep(const SettingsSet& set);
  // Gives the manager the settings of the pass the message belongs to (taken
  // at the pass's first message here); nothing for a message of no pass.
  void HoldPassSettings();
  // Gives the manager what the next Start will use, for a job that is no
  // part of a pass (a connection, a reception).
  void HoldNextSettings();
  void Hold(const CQInstrStoredSettings& record);

  // Messages 24, 25 and 27: the manager's Connect, Disconnect and Transmit.
  void OnMsgInstrConnect();
  // stop: the number of the Stop whose disconnect this is (0: none).
  void OnMsgInstrDisconnect(uint64_t stop);
  void OnMsgInstrTransmit();

  CWInstrIIOMultiXcvrMgr& Manager();

  int numXmtrs_;
  int numRcvrs_;
  std::unique_ptr<CWInstrIIOMultiXcvrMgr> manager_;
  // The highest Stop number among the disconnects served.
  uint64_t servedStop_ = 0;
  // The highest Stop number given (StopGiven), and the last one the job in
  // hand was asked for after (its request's, for a transmission).
  std::atomic<uint64_t> givenStop_{0};
  uint64_t jobStop_ = 0;
  // The settings as stored for each Start (created with the manager).
  std::unique_ptr<CWSettingsLog<CQInstrStoredSettings>> log_;
  uint64_t passGeneration_ = 0;  // the pass whose settings were taken last
  std::unique_ptr<CQInstrStoredSettings> pass_;  // and those settings
  bool holdsPass_ = false;  // the manager holds them now
  std::unique_ptr<CQInstrStoredSettings> given_;  // what the manager was given last
};
