// CWMultiDataMgrThread: the worker on which the data manager lives. Other
// threads reach the data manager only through this thread's queue:
//
// Get requests (index = input 0..3):
//   1 active flag (bool)        2 text-file type (int)
//   3 text-file rate (double)   4 text-file centre frequency (double)
//   5 type code (int)           6 file name (string copy, null when none)
//   7 new CQFileInfo (the requester owns it)
//   8 new CQModFileInfo (pointer; the requester owns it)
//   10 root file name (string copy)   11 normalise flag (index unused)
// Set requests:
//   1 bool active, 2 int text type, 3 double rate, 4 double centre,
//   6 string file name, 9 CQFileDataBlock* read (whole or partial) while the
//   requester waits, 11 bool normalise flag.
// Messages: 5/6 save/recall the "DataManager:File %d:" keys; 14 open and 15
// close the data file of the input given in the message's word; 17 re-type
// input 0 and hand its name to its reader again.
//
// String answers are copies made on this thread while the requester waits,
// never pointers into the data manager.
//
// The settings requests (gets and sets 1 to 4 and 6) and the save and
// recall read and store the thread's record of the inputs' settings (the
// settings themselves), in turn and between the blocks of a long read alike
// (the worker base's ServeWhileBusy), by the same handlers. The thread keeps
// what they store for the Start each belongs to (CWSettingsLedger): a
// request of a pass (the engine's descriptions, reads and name lookups)
// takes the settings stored before its Start, and its input is brought to
// them from its description (7 or 8) until its whole read (9) has ended or
// failed, or until a request that is no part of a pass (see EndPasses);
// every other input, and every window, has what the next Start will use.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "workers/settings_ledger.h"
#include "workers/ui_thread.h"
#include "iqfiles/manager/data_manager.h"

class CWMultiDataMgrThread : public CWUIThread {
 public:
  enum Message : int32_t {
    kMsgOpenDataFile = 14,
    kMsgCloseDataFile = 15,
    kMsgHandleNewFile = 17,
  };
  enum Param : int32_t {
    kParamActive = 1,
    kParamTxtType = 2,
    kParamTxtSampleRate = 3,
    kParamTxtCenterFreq = 4,
    kParamFileType = 5,
    kParamFileName = 6,
    kParamFileInfo = 7,
    kParamModFileInfo = 8,
    kParamReadData = 9,
    kParamRootFileName = 10,
    kParamNormalize = 11,
  };

  // Takes ownership of manager; null builds a new one.
  explicit CWMultiDataMgrThread(CQMultiDataMgr* manager = nullptr);
  ~CWMultiDataMgrThread() override;

  // The data manager, for the application before the thread starts.
  CQMultiDataMgr* GetDataMgr() { return manager_.get(); }

  // Work run between the blocks of a read, before the settings requests are
  // answered there (tests hold a read mid-way with it). Set before the
  // thread starts.
  void SetBetweenBlocksWork(std::function<void()> work) { betweenBlocksWork_ = std::move(work); }

 protected:
  void OnMessage(const CWThreadMessage& msg) override;
  void OnMsgGetParam(CWGetSetData& request) override;
  void OnMsgSetParam(CWGetSetData& request) override;
  void OnMsgSaveSettings(CQSettingsSave& settings) override;
  void OnMsgRecallSettings(CQAppSettings& settings) override;
  bool InitInstance() override;
  bool AnswersWhileBusy(int32_t message, const CWGetSetData* request) const override;
  void AfterMessage() override;

 private:
  // Messages 14, 15 and 17: open and close input index's data file, and
  // re-type input 0 and hand its name to its reader again.
  void OnMsgDataOpenDataFile(int32_t index);
  void OnMsgDataCloseDataFile(int32_t index);
  void OnMsgDataHandleNewFile();

  // The input's name, or "No input file selected." when it has none.
  const wchar_t* SelectedName(int32_t index) const;

  // The settings requests: the one list of them.
  static bool IsSettingsRequest(int32_t id);
  // Brings the data manager's input to the settings the next Start will use.
  void BringUp(int32_t index);
  // The settings of the pass the message under way belongs to (taken at the
  // pass's first request here), or what the next Start will use.
  const CQDataMgrSettings& PassSettings();
  CQDataMgrSettings Settings();
  // A change stored for the Start of the message's stamp.
  void Store(const std::function<void(CQDataMgrSettings&)>& change);
  // Runs the input's description, which begins its pass: the input is
  // brought up, then kept; a failed description ends the pass.
  void InPass(int32_t index, const std::function<void()>& description);
  // Runs a description or read with the settings requests answered between
  // its blocks (lv::SetBetweenBlocks).
  void ServingBetweenBlocks(const std::function<void()>& work);
  // Every pass ends, every input brought up: before a request that is no
  // part of a pass (a window's read, the type code, the root name, a data
  // file opened or closed, a re-typing).
  void EndPasses();

  std::unique_ptr<CQMultiDataMgr> manager_;
  std::function<void()> betweenBlocksWork_;
  // Owner thread only: the settings as stored for each Start, those the
  // pass taken last uses (and its Start), and the inputs whose pass is under
  // way (described, not yet wholly read).
  std::unique_ptr<CWSettingsLog<CQDataMgrSettings>> log_;
  std::unique_ptr<CQDataMgrSettings> pass_;
  uint64_t passGeneration_ = 0;
  std::array<bool, CQMultiDataMgr::kNumInputs> inPass_{};
};
