/*
 * Turns an input's file name into samples and a description, whatever the file's format. A name is
 * first mapped to a type code by the extension in it; that code then selects one of the readers
 * the input owns, and the reader's results are copied into the caller's block or info record.
 * Settings travel separately as plain snapshots, which are saved, recalled and applied back
 * through the same name-setting path. Text files need a text type, and some also a rate, given by
 * the user, so these have to be in place before the name is set or the file is read. Failures
 * leave as thrown CQError pointers.
 */
#include "iqfiles/manager/data_manager.h"

#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "core/call_stack.h"
#include "workers/settings_file.h"
#include "core/array_math.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "iqfiles/formats/bin_pair.h"
#include "iqfiles/formats/file_io.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/generic_text.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/patgen_text.h"
#include "iqfiles/formats/vsa_text.h"
#include "iqfiles/formats/wv.h"
#include "iqfiles/formats/xdat.h"
#include "platform/file_names.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxPath = 260;

// The upper-cased file-name part of the path (at most 260 characters): the
// format tests never look at the folders.
std::wstring UpperName(const wchar_t* name) {
  std::wstring upper = UpperFileNamePart(name);
  if (upper.size() > kMaxPath) {
    upper.resize(kMaxPath);
  }
  return upper;
}

// Matches anywhere in the name, not only at its end: "REC.XDAT.OLD" still counts as ".XDAT". The
// caller passes text that is already upper-case.
bool Contains(const std::wstring& upper, const wchar_t* text) { return upper.find(text) != std::wstring::npos; }

// Saving and recalling both build their keys here, so a change of this format loses the settings
// already stored. Input 0 with leaf "File active" gives "DataManager:File 0:File active".
std::wstring Key(int32_t input, const wchar_t* leaf) {
  wchar_t buffer[128];
  std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"DataManager:File %d:%ls", input, leaf);
  return buffer;
}

// The rate multiplier of ADI VSA text: XDelta in microseconds for text type
// 8, in seconds for type 7. Set before every use, so a file's rate never
// depends on which type the input was read as before.
double AdiRateMultiplier(int32_t typeCode) {
  return typeCode == CQMultiDataMgr::kTypeAdiVsaTxtMHz ? 1e6 : 1.0;
}

// The generic text reader takes a 32-bit start; a window that begins
// further out lies wholly outside any such file either way.
int32_t ClampToInt32(int64_t v) {
  // The bounds are 64-bit so that the comparison happens before the value is narrowed: a start of
  // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
  constexpr int64_t lo = INT32_MIN;
  constexpr int64_t hi = INT32_MAX;
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Copies a reader's output array into the block's samples (the block keeps
// its own array object).
void TakeSamples(CQFileDataBlock* block, const CQCArrayTD* output) {
  if (output != nullptr) {
    block->samples->Set(output);
  } else {
    // A reader without output empties the block, so samples of an earlier read are not taken for
    // this one's.
    block->samples->Clear();
  }
}

// Hands the block's read window (the whole file, or start and count) to a reader.
template <typename Reader>
void GiveWindow(Reader& r, const CQFileDataBlock* block) {
  // The window must be set before each read, because the readers live as long as the input and
  // would otherwise keep the window of the read before.
  r.partialRead = block->partialRead;
  r.start = block->start;
  r.count = block->count;
}

// Copies what a reader read into the block: samples, count, centre and rate.
template <typename Reader>
void TakeResults(CQFileDataBlock* block, Reader& r) {
  TakeSamples(block, r.GetOutput());
  block->numPoints = r.GetNumPoints();
  block->centerFreq = r.GetCenterFreq();
  block->sampleRate = r.GetSampleRate();
}

// Runs body, the description or read of input index; a CQError on the way
// gets the transmitter's number in front of its message, so that a refusal
// says whose file it is (the readers' messages name the file).
template <typename F>
auto ForTransmitter(int32_t index, F&& body) -> decltype(body()) {
  try {
    return std::forward<F>(body)();
  } catch (CQError* e) {
    // The caught object itself is changed and thrown on, so its other contents survive and
    // ownership passes to the next handler. Index 0 gives "Transmitter 1: ..."; an error without a
    // message passes through unchanged.
    if (e->GetMessage() != nullptr) {
      e->SetMessage((L"Transmitter " + std::to_wstring(index + 1) + L": " + e->GetMessage()).c_str());
    }
    throw;
  }
}

// The data manager has no reader for .iqtxt files: a missing one gives the
// open error every reader gives, an existing one says what to play instead
// (its header alone would describe a waveform of no samples at 0 Hz).
[[noreturn]] void RefuseIqTxt(const wchar_t* name) {
  const std::optional<std::string> path = lv::WideToFileName(name != nullptr ? name : L"");
  // A name that cannot be converted to a file name skips the open test and goes straight to the
  // refusal below.
  if (path) {
    lv_iq::File file;
    lv_iq::OpenInput(file, *path, "Error opening IQTxt input file.");
  }
  // Only formats that play as they are named: a .txt or .csv file plays only
  // with the text type the settings give it, so neither is offered here.
  throw new CQError(lv::FormatC("The file \"%s\" cannot be played: .iqtxt files are not read as a transmitter's "
                                "input. Use the waveform as an .iqbin, .wv or .wvh/.wvd file instead.",
                                lv::WideToUtf8(name != nullptr ? name : L"").c_str())
                        .c_str());
}

}  // namespace

// The state of one input. The type code is derived from the name and txtType, and it decides which
// reader is used; txtType, the text rate and the text centre come from the user and outlast a
// change of file. An empty optional means that no name is set.
struct CQMultiDataMgr::Input {
  bool active = false;
  double txtSampleRate = 0.0;
  double txtCenterFreq = 0.0;
  int32_t typeCode = 0;
  int32_t txtType = 0;
  std::optional<std::wstring> name;
  std::optional<std::wstring> rootName;
  // The reader of the type code has parsed the current file's header (a
  // description, a read or an opening did). Xdat and VSA reads and the
  // opening of an Xdat data file need that parse; done before any
  // description they make it, so they never work from an older file's header.
  bool headerRead = false;
  // One reader per format (.iqtxt has none).
  std::unique_ptr<CQReadXdatFile> xdat;
  std::unique_ptr<CQSIQFile> siq;
  std::unique_ptr<CLumvardBinFile> iqbin;
  std::unique_ptr<CQAgilentBinFile> agilentBin;
  std::unique_ptr<CQAgilentVSATxtFile> agilentVsa;
  std::unique_ptr<CQADIVSATxtFile> adiVsa;
  std::unique_ptr<CQADIDpgTxtFile> dpg;
  std::unique_ptr<CQGenericTxtIQInputFile> generic;
  std::unique_ptr<CQRSWvdhFile> wvdh;
  std::unique_ptr<CQReadRSWvFile> wv;
};

CQMultiDataMgr::CQMultiDataMgr() {
  // Every slot gets its Input before any reader is made, so At can dereference each slot without a
  // null test.
  for (auto& in : inputs_) {
    in = std::make_unique<Input>();
  }
  lv::NamedShown("CQMultiDataMgr::CQMultiDataMgr", [&] {
    try {
      for (auto& in : inputs_) {
        in->xdat = std::make_unique<CQReadXdatFile>();
        in->siq = std::make_unique<CQSIQFile>();
        in->iqbin = std::make_unique<CLumvardBinFile>();
        in->agilentBin = std::make_unique<CQAgilentBinFile>();
        in->agilentVsa = std::make_unique<CQAgilentVSATxtFile>();
        in->adiVsa = std::make_unique<CQADIVSATxtFile>();
        in->dpg = std::make_unique<CQADIDpgTxtFile>();
        in->generic = std::make_unique<CQGenericTxtIQInputFile>();
        in->wvdh = std::make_unique<CQRSWvdhFile>();
        in->wv = std::make_unique<CQReadRSWvFile>();
      }
    } catch (const std::bad_alloc&) {
      throw new CQError(1, "CQMultiDataMgr::CQMultiDataMgr");
    }
  });
}

// Defined here and not in the header because destroying the inputs needs the complete Input type,
// which only this file has.
CQMultiDataMgr::~CQMultiDataMgr() = default;

CQMultiDataMgr::Input& CQMultiDataMgr::At(int32_t index, const char* name) {
  // The unsigned comparison refuses both ends with one test: -1 becomes 4294967295, which is
  // beyond kNumInputs.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kNumInputs)) {
    // Callers running inside lv::Named or lv::Swallowed pass null for the name; the plain setters
    // and getters pass their own.
    throw name != nullptr ? new CQError("Invalid file index.", name) : new CQError("Invalid file index.");
  }
  return *inputs_[static_cast<size_t>(index)];
}

const CQMultiDataMgr::Input& CQMultiDataMgr::At(int32_t index, const char* name) const {
  return const_cast<CQMultiDataMgr*>(this)->At(index, name);
}

void CQMultiDataMgr::SetIsFileActive(bool active, int32_t index) { At(index, "CQMultiDataMgr::SetIsFileActive").active = active; }

// A type outside the text range is ignored and the old one stays. The type code of a file already
// named is not recomputed here, so the text type should be set before the name.
void CQMultiDataMgr::SetTxtFileType(int32_t type, int32_t index) {
  Input& in = At(index, "CQMultiDataMgr::SetTxtFileType");
  if (type >= kTypeAgilentVsaTxt && type <= kTypeDpgTxt2) {
    in.txtType = type;
  }
}

void CQMultiDataMgr::SetTxtSampleRate(double rate, int32_t index) {
  At(index, "CQMultiDataMgr::SetTxtSampleRate").txtSampleRate = rate;
}

void CQMultiDataMgr::SetTxtCenterFreq(double freq, int32_t index) {
  At(index, "CQMultiDataMgr::SetTxtCenterFreq").txtCenterFreq = freq;
}

// Tests the name and the index without changing the input. Errors carry the name of SetIQFileName,
// the method that starts with this check.
void CQMultiDataMgr::CheckFileName(const wchar_t* name, int32_t index) const {
  lv::Named("CQMultiDataMgr::SetIQFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Attempt to set file name to a Null string.");
    }
    At(index, nullptr);
  });
}

void CQMultiDataMgr::SetIQFileName(const wchar_t* name, int32_t index) {
  CheckFileName(name, index);
  lv::Named("CQMultiDataMgr::SetIQFileName", [&] {
    Input& in = At(index, nullptr);
    in.name.reset();
    // An empty name stops here with just the stored name cleared; the root name, type code and
    // readers are left as they are.
    if (*name == L'\0') {
      return;
    }
    in.name = std::wstring(name);
    // This must come before HandleNewFile: it resets the type code to none, so the other order
    // would wipe the type just found.
    SetRootFileName(index);
    HandleNewFile(index);
  });
}

void CQMultiDataMgr::SetRootFileName(int32_t index) {
  lv::Swallowed("a root name is only shown; failing to make one is not an error", [&] {
    Input& in = At(index, nullptr);
    in.rootName.reset();
    in.typeCode = kTypeNone;
    if (in.name) {
      // Zero-filled, so the test of root[0] below also holds when GetName writes nothing.
      wchar_t root[CQFileUtils::kPathCapacity] = {};
      if (CQFileUtils::GetName(in.name->c_str(), root) && root[0] != L'\0') {
        in.rootName = std::wstring(root);
      }
    }
  });
}

// The type code must be set before this is called, since it picks the reader that receives the
// name. A null name still closes the data files and drops the header state, but renames no reader.
void CQMultiDataMgr::GiveNameToReader(Input& in, const wchar_t* name) {
  // A reader's data file stays open between reads; a new name must not read
  // on from the previous file's data.
  in.xdat->CloseDataFile();
  in.siq->CloseDataFile();
  in.wvdh->CloseDataFile();
  in.headerRead = false;
  if (name == nullptr) {
    return;
  }
  switch (in.typeCode) {
    case kTypeXdat:
      in.xdat->SetFileName(name);
      break;
    case kTypeSiq:
      in.siq->SetFileName(name);
      break;
    case kTypeIqBin:
      in.iqbin->SetFileName(name);
      break;
    case kTypeAgilentBin:
      in.agilentBin->SetFileName(name);
      break;
    case kTypeAgilentVsaTxt:
      in.agilentVsa->SetFileName(name);
      break;
    case kTypeAdiVsaTxt:
    case kTypeAdiVsaTxtMHz:
      in.adiVsa->SetFileName(name);
      break;
    case kTypeGenericTxt3:
    case kTypeGenericTxt5:
    case kTypeGenericCsv5:
      in.generic->SetFileName(name);
      break;
    case kTypeDpgTxt1:
    case kTypeDpgTxt2:
      in.dpg->SetFileName(name);
      break;
    case kTypeWvdh:
      in.wvdh->SetFileName(name);
      break;
    case kTypeWv:
      in.wv->SetFileName(name);
      break;
    default:
      break;  // types 0 and 4 have no reader
  }
}

// Fills in a type only while it is none; a known type is kept and name is not looked at. This lets
// a .txt file that was named before its text type was set be recognised later, when it is
// described or opened.
void CQMultiDataMgr::DetermineType(Input& in, const wchar_t* name) {
  if (in.typeCode != kTypeNone) {
    return;
  }
  in.typeCode = FindFileType(name, in.txtType);
  if (in.typeCode != kTypeNone) {
    // The input's stored name goes to the reader when there is one; the name passed in is the
    // fallback.
    GiveNameToReader(in, in.name ? in.name->c_str() : name);
  }
}

// Unlike DetermineType, this replaces whatever type was there, as the name is new. A null name
// gives type none.
void CQMultiDataMgr::HandleNewFile(int32_t index) {
  lv::Named("CQMultiDataMgr::HandleNewFile", [&] {
    Input& in = At(index, nullptr);
    const wchar_t* name = in.name ? in.name->c_str() : nullptr;
    in.typeCode = FindFileType(name, in.txtType);
    GiveNameToReader(in, name);
  });
}

bool CQMultiDataMgr::GetIsFileActive(int32_t index) const { return At(index, "CQMultiDataMgr::GetIsFileActive").active; }
int32_t CQMultiDataMgr::GetTxtFileType(int32_t index) const { return At(index, "CQMultiDataMgr::GetTxtFileType").txtType; }
double CQMultiDataMgr::GetTxtSampleRate(int32_t index) const {
  return At(index, "CQMultiDataMgr::GetTxtSampleRate").txtSampleRate;
}
double CQMultiDataMgr::GetTxtCenterFreq(int32_t index) const {
  return At(index, "CQMultiDataMgr::GetTxtCenterFreq").txtCenterFreq;
}
int32_t CQMultiDataMgr::GetInputFileType(int32_t index) const {
  return At(index, "CQMultiDataMgr::GetInputFileType").typeCode;
}
// The pointer belongs to the input and lasts only until its name is next set or cleared. Null
// means that no name is set.
const wchar_t* CQMultiDataMgr::GetIQFileName(int32_t index) const {
  const Input& in = At(index, "CQMultiDataMgr::GetIQFileName");
  return in.name ? in.name->c_str() : nullptr;
}
const wchar_t* CQMultiDataMgr::GetRootFileName(int32_t index) const {
  const Input& in = At(index, "CQMultiDataMgr::GetRootFileName");
  return in.rootName ? in.rootName->c_str() : nullptr;
}

// The first match wins, so the order of the tests is part of the result: "A.BIN.TXT" is an Agilent
// binary file, not text. A text extension alone does not settle the type; txtType has to name the
// format, otherwise the result is none.
int32_t CQMultiDataMgr::FindFileType(const wchar_t* name, int32_t txtType) {
  if (name == nullptr) {
    return kTypeNone;
  }
  const std::wstring upper = UpperName(name);
  if (Contains(upper, L".XHDR") || Contains(upper, L".XDAT") || Contains(upper, L".XMRK")) {
    return kTypeXdat;
  }
  if (Contains(upper, L".SIQH") || Contains(upper, L".SIQD")) {
    return kTypeSiq;
  }
  // ".BIN.TXT" contains ".BIN"; ".IQBIN" does not (the dot precedes IQ).
  if (Contains(upper, L".BIN")) {
    return kTypeAgilentBin;
  }
  if (Contains(upper, L".IQBIN")) {
    return kTypeIqBin;
  }
  if (Contains(upper, L".IQTXT")) {
    return kTypeIqTxt;
  }
  // Has to be tested before ".WV", which is contained in both of these extensions and would claim
  // every .wvh and .wvd file.
  if (Contains(upper, L".WVH") || Contains(upper, L".WVD")) {
    return kTypeWvdh;
  }
  if (Contains(upper, L".WV")) {
    return kTypeWv;
  }
  if (Contains(upper, L".TXT")) {
    return (txtType >= kTypeAgilentVsaTxt && txtType <= kTypeDpgTxt2) ? txtType : kTypeNone;
  }
  if (Contains(upper, L".CSV")) {
    // A .csv file is accepted with this one text type only, while .txt takes any type of the text
    // range.
    return txtType == kTypeGenericCsv5 ? kTypeGenericCsv5 : kTypeNone;
  }
  return kTypeNone;
}

// ".IQTXT" does not count as text here, because its dot stands before IQ and ".TXT" is therefore
// not found in it.
bool CQMultiDataMgr::IsTxtFileName(const wchar_t* name) { return name != nullptr && Contains(UpperName(name), L".TXT"); }
bool CQMultiDataMgr::IsCsvFileName(const wchar_t* name) { return name != nullptr && Contains(UpperName(name), L".CSV"); }

void CQMultiDataMgr::DescribeByType(Input& in, CQFileInfo* info) {
  switch (in.typeCode) {
    case kTypeXdat:
      // Parsed again for each description, so the record reflects the header as it is now. This
      // also ends the use of a data file left open by earlier reads.
      in.xdat->ReadHeader();
      in.xdat->GetFileInfo(info);
      return;
    case kTypeSiq:
      in.siq->GetFileInfo(info);
      return;
    case kTypeIqBin:
      in.iqbin->GetFileInfo(in.iqbin->GetFileNameUtf8(), info);
      return;
    case kTypeIqTxt:
      return;  // no reader: the record stays in its initial state
    case kTypeAgilentBin:
      in.agilentBin->GetFileInfo(info);
      return;
    case kTypeAgilentVsaTxt:
      in.agilentVsa->GetFileInfo(in.agilentVsa->GetFileNameUtf8(), info);
      return;
    case kTypeAdiVsaTxt:
    case kTypeAdiVsaTxtMHz:
      // One reader serves both ADI types, so the multiplier has to follow the type code each time.
      in.adiVsa->SetRateMultiplier(AdiRateMultiplier(in.typeCode));
      in.adiVsa->GetFileInfo(in.adiVsa->GetFileNameUtf8(), info);
      return;
    case kTypeGenericTxt3:
      // "I Q" lines carry no rate: the user's rate and centre describe them.
      in.generic->layout = 3;
      in.generic->SetFileSampleRate(in.txtSampleRate);
      in.generic->GetFileInfo(info);
      info->sampleRate = in.txtSampleRate;
      info->centerFreq = in.txtCenterFreq;
      return;
    case kTypeGenericTxt5:
    case kTypeGenericCsv5:
      // With layout 5 the rate reported by the reader stays in the record; only the centre is
      // replaced by the user's.
      in.generic->layout = 5;
      in.generic->GetFileInfo(info);
      info->centerFreq = in.txtCenterFreq;
      return;
    case kTypeDpgTxt1:
    case kTypeDpgTxt2:
      // Comes first so that a missing rate stops the description before the file is looked at: the
      // input's initial 0.0 is refused.
      in.dpg->SetFileSampleRate(in.txtSampleRate);  // refuses a rate of 0 or below
      in.dpg->SetFileCenterFreq(in.txtCenterFreq);
      in.dpg->GetFileInfo(info);
      info->sampleRate = in.txtSampleRate;
      info->centerFreq = in.txtCenterFreq;
      return;
    case kTypeWvdh:
      in.wvdh->GetFileInfo(info);
      return;
    case kTypeWv:
      in.wv->GetFileInfo(info);
      return;
    default:
      throw new CQError("Unsupported input file type.");
  }
}

// The caller owns the returned record and must delete it. The name is only used while the input
// has no type yet; otherwise the file the input already holds is described.
CQFileInfo* CQMultiDataMgr::GetIQFileInfo(const wchar_t* name, int32_t index) {
  return lv::Named("CQMultiDataMgr::GetIQFileInfo", [&] {
    if (name == nullptr) {
      throw new CQError("No input file selected.");
    }
    Input& in = At(index, nullptr);
    // Owned here until it is handed out: an error on the way deletes it.
    std::unique_ptr<CQFileInfo> info;
    try {
      info = std::make_unique<CQFileInfo>();
    } catch (const std::bad_alloc&) {
      throw new CQError(1, "CQMultiDataMgr::GetIQFileInfo");
    }
    ForTransmitter(index, [&] {
      DetermineType(in, name);
      // Refused before DescribeByType, which would leave the record untouched and make the call
      // look successful.
      if (in.typeCode == kTypeIqTxt) {
        RefuseIqTxt(in.name ? in.name->c_str() : name);
      }
      DescribeByType(in, info.get());
    });
    // Reached only when the description succeeded, so the flag is not set on behalf of a header
    // that failed to parse.
    in.headerRead = true;
    return info.release();
  });
}

// The caller owns the returned record. For types other than .iqbin, and for an .iqbin reader
// without modulation data, the record is returned in its initial state.
CQModFileInfo* CQMultiDataMgr::GetModFileInfo(const wchar_t* name, int32_t index) {
  return lv::Named("CQMultiDataMgr::GetModFileInfo", [&] {
    if (name == nullptr) {
      throw new CQError("No input file selected.");
    }
    Input& in = At(index, nullptr);
    // Owned here until it is handed out: an error on the way deletes it.
    auto mod = std::make_unique<CQModFileInfo>();
    DetermineType(in, name);
    if (in.typeCode == kTypeNone) {
      throw new CQError("Unsupported input file type.");
    }
    if (in.typeCode == kTypeIqBin && in.iqbin->GetModInfo() != nullptr) {
      mod->CopyFrom(in.iqbin->GetModInfo());
    }
    return mod.release();
  });
}

// Works with the type code as it stands: the read path does not call DetermineType. With type none
// the block's samples and count stay as they were passed in, and no error is raised.
void CQMultiDataMgr::ReadByType(Input& in, CQFileDataBlock* block) {
  switch (in.typeCode) {
    case kTypeNone:
    case kTypeIqTxt:
      return;  // nothing to read
    case kTypeSiq:
    case kTypeWvdh: {
      // Both readers derive from CQIntPairFile and are driven through it. The cast on one branch
      // gives the conditional expression its common type.
      CQIntPairFile& r = in.typeCode == kTypeSiq ? static_cast<CQIntPairFile&>(*in.siq) : *in.wvdh;
      GiveWindow(r, block);
      r.ReadData();
      TakeResults(block, r);
      // Without a time origin the start time is left as it stands after the samples were taken.
      if (r.GetTimeOriginDate() != nullptr) {
        block->samples->StartDateTime() = *r.GetTimeOriginDate();
      }
      return;
    }
    case kTypeIqBin: {
      CLumvardBinFile& r = *in.iqbin;
      GiveWindow(r, block);
      r.ReadFromFile();
      TakeResults(block, r);
      return;
    }
    case kTypeAgilentBin: {
      CQAgilentBinFile& r = *in.agilentBin;
      GiveWindow(r, block);
      r.ReadData();
      TakeResults(block, r);
      return;
    }
    case kTypeWv: {
      CQReadRSWvFile& r = *in.wv;
      GiveWindow(r, block);
      r.ReadData();
      // TakeResults does not fit here, because this reader reports its rate through GetClock.
      TakeSamples(block, r.GetOutput());
      // A missing date is written as a default CQDateTime, so the date of an earlier file cannot
      // remain in the block.
      block->samples->StartDateTime() = r.GetStartDate() != nullptr ? *r.GetStartDate() : CQDateTime{};
      block->numPoints = r.GetNumPoints();
      block->centerFreq = r.GetCenterFreq();
      block->sampleRate = r.GetClock();
      return;
    }
    case kTypeXdat: {
      CQReadXdatFile& r = *in.xdat;
      // The header is parsed once per file and not for each window: reading it again would end the
      // use of the open data file, which is what makes successive partial reads cheap.
      if (!in.headerRead) {
        r.ReadHeader();
        in.headerRead = true;
      }
      GiveWindow(r, block);
      r.ReadData();
      TakeResults(block, r);
      block->samples->StartDateTime() = r.GetStartTime();
      // Xdat is the only type for which this method fills firstSampleTime.
      block->firstSampleTime = r.GetStartTime();
      return;
    }
    case kTypeAgilentVsaTxt:
    case kTypeAdiVsaTxt:
    case kTypeAdiVsaTxtMHz: {
      // These readers always read the whole file.
      CQVSATxtReader* r = in.agilentVsa.get();
      if (in.typeCode != kTypeAgilentVsaTxt) {
        in.adiVsa->SetRateMultiplier(AdiRateMultiplier(in.typeCode));
        r = in.adiVsa.get();
      }
      if (!in.headerRead) {
        r->ReadHeader();
        in.headerRead = true;
      }
      r->ReadData();
      TakeResults(block, *r);
      return;
    }
    case kTypeGenericTxt3:
    case kTypeGenericTxt5:
    case kTypeGenericCsv5: {
      CQGenericTxtIQInputFile& r = *in.generic;
      const bool userRate = in.typeCode == kTypeGenericTxt3;
      // The layout is a setting of a shared reader, so it is set for each read: type 3 text gives
      // layout 3, while type 5 text and CSV give layout 5.
      r.layout = userRate ? 3 : 5;
      if (userRate) {
        r.SetFileSampleRate(in.txtSampleRate);  // places a window's first sample in time
      }
      // The window is handed over by hand and not through GiveWindow, because the start has to be
      // clamped to 32 bits.
      r.partialRead = block->partialRead;
      r.start = ClampToInt32(block->start);
      r.count = block->count;
      r.ReadData();
      // Only the "I Q" layout takes the user's rate; for layout 5 the reader's own rate goes into
      // the block below.
      if (userRate) {
        r.SetSampleRate(in.txtSampleRate);
      }
      r.SetCenterFreq(in.txtCenterFreq);
      // The reader is itself the sample array, so it is passed in place of a GetOutput result. For
      // the same reason the block's count is taken from GetFileNumPoints and not through
      // TakeResults.
      TakeSamples(block, &r);
      block->numPoints = r.GetFileNumPoints();
      block->centerFreq = in.txtCenterFreq;
      block->sampleRate = r.GetSampleRate();
      return;
    }
    case kTypeDpgTxt1:
    case kTypeDpgTxt2: {
      // These files carry neither rate nor centre: the user's are used. The
      // reader always reads the whole file.
      CQADIDpgTxtFile& r = *in.dpg;
      r.SetFileSampleRate(in.txtSampleRate);  // refuses a rate of 0 or below
      r.SetFileCenterFreq(in.txtCenterFreq);
      r.layout = in.typeCode == kTypeDpgTxt1 ? 1 : 2;
      r.valueScale = 1.0f;
      r.ReadData();
      TakeResults(block, r);
      return;
    }
    default:
      return;
  }
}

// Reads the block's window from the file the input holds. The name and text settings have to be
// set beforehand; the block's partialRead, start and count are input, the rest is result.
void CQMultiDataMgr::ReadFileData(CQFileDataBlock* block, int32_t index) {
  lv::Named("CQMultiDataMgr::ReadFileData", [&] {
    if (block == nullptr) {
      throw new CQError("Null pointer to input data.");
    }
    Input& in = At(index, nullptr);
    // A window of no samples gives a reset block without touching the file, so a missing file
    // raises no error in this case. The count does not matter when the whole file is read.
    if (block->partialRead && block->count <= 0) {
      block->Reset();
      return;
    }
    try {
      ForTransmitter(index, [&] { ReadByType(in, block); });
    } catch (CQError*) {
      // The raw samples are emptied on failure as well as on success, so the caller never finds
      // those of an earlier read next to a new result.
      block->rawSamples->Empty();
      throw;
    }
    block->rawSamples->Empty();
    // Only DPG text is normalized, and only when normalize_ is set. It happens in place after the
    // whole file was read; an empty array is left out.
    if ((in.typeCode == kTypeDpgTxt1 || in.typeCode == kTypeDpgTxt2) && normalize_ &&
        block->samples->GetNumPoints() > 0) {
      CQArrayMath::NormalizeToOne(block->samples->GetDataPtr(), block->samples->GetNumPoints());
    }
  });
}

void CQMultiDataMgr::OpenDataFile(int32_t index) {
  lv::Named("CQMultiDataMgr::OpenDataFile", [&] {
    Input& in = At(index, nullptr);
    ForTransmitter(index, [&] { OpenDataFileByType(in); });
  });
}

// Only the Xdat, SIQ and WVH/WVD readers keep a data file open. For the other types the call
// succeeds without opening anything, so a missing file shows up only when it is read.
void CQMultiDataMgr::OpenDataFileByType(Input& in) {
  // An input without a name or a type yields none here and is refused just below.
  DetermineType(in, in.name ? in.name->c_str() : nullptr);
  if (in.typeCode == kTypeNone) {
    throw new CQError("Unsupported file type.");
  }
  const wchar_t* name = in.name ? in.name->c_str() : L"";
  switch (in.typeCode) {
    case kTypeXdat:
      in.xdat->SetFileName(name);
      // Opening checks the data file's size against the header's count.
      if (!in.headerRead) {
        in.xdat->ReadHeader();
        in.headerRead = true;
      }
      in.xdat->OpenDataFile();
      break;
    case kTypeSiq:
      in.siq->SetFileName(name);
      in.siq->OpenDataFile();
      break;
    case kTypeWvdh:
      in.wvdh->SetFileName(name);
      in.wvdh->OpenDataFile();
      break;
    default:
      break;
  }
}

void CQMultiDataMgr::CloseDataFile(int32_t index) {
  lv::Named("CQMultiDataMgr::CloseDataFile", [&] {
    Input& in = At(index, nullptr);
    // All three are closed whatever the type code says. The header state is kept, so opening the
    // same Xdat file again does not parse its header a second time.
    in.xdat->CloseDataFile();
    in.siq->CloseDataFile();
    in.wvdh->CloseDataFile();
  });
}

CQDataMgrSettings::Input& CQDataMgrSettings::At(int32_t index) {
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kNumInputs)) {
    throw new CQError("Invalid file index.", "CQDataMgrSettings::At");
  }
  return inputs[static_cast<size_t>(index)];
}

const CQDataMgrSettings::Input& CQDataMgrSettings::At(int32_t index) const {
  return const_cast<CQDataMgrSettings*>(this)->At(index);
}

// Applies the same range rule as the manager's setter, so a stored number outside the text range
// leaves the present type alone.
void CQDataMgrSettings::SetTxtFileType(Input& in, int32_t type) {
  if (type >= CQMultiDataMgr::kTypeAgilentVsaTxt && type <= CQMultiDataMgr::kTypeDpgTxt2) {
    in.txtType = type;
  }
}

void CQDataMgrSettings::SetFileName(Input& in, const wchar_t* name) {
  if (name == nullptr) {
    throw new CQError("Attempt to set file name to a Null string.");
  }
  // An empty string and no name are the same thing: both end as an empty optional, which
  // TakeSettings relies on when it compares names.
  in.name.reset();
  if (*name != L'\0') in.name = std::wstring(name);
}

void CQDataMgrSettings::SaveSettings(CQSettingsSave* settings) const {
  if (settings == nullptr) {
    return;
  }
  for (int32_t i = 0; i < kNumInputs; ++i) {
    const Input& in = inputs[static_cast<size_t>(i)];
    // An input without a name writes no name entry, while its other four values are written in any
    // case.
    if (in.name) {
      settings->SetValue(Key(i, L"Input file").c_str(), in.name->c_str());
    }
    settings->SetValue(Key(i, L"File active").c_str(), in.active);
    settings->SetValue(Key(i, L"Txt file type").c_str(), in.txtType);
    settings->SetValue(Key(i, L"Txt file sample rate").c_str(), in.txtSampleRate);
    settings->SetValue(Key(i, L"Txt file center freq").c_str(), in.txtCenterFreq);
  }
}

// An entry missing from the store leaves the field as it is, so the object should hold the wanted
// fallback values before the call. The optional found array tells the caller which names and text
// types the store really had.
void CQDataMgrSettings::RecallSettings(CQAppSettings* settings, std::array<Found, kNumInputs>* found) {
  if (settings == nullptr) {
    return;
  }
  for (int32_t i = 0; i < kNumInputs; ++i) {
    Input& in = inputs[static_cast<size_t>(i)];
    Found f;
    bool active = false;
    if (settings->GetValue(Key(i, L"File active").c_str(), &active)) {
      in.active = active;
    }
    int32_t txtType = 0;
    // Records that the entry exists, even when SetTxtFileType then ignores its value as out of
    // range.
    f.txtType = settings->GetValue(Key(i, L"Txt file type").c_str(), &txtType);
    if (f.txtType) {
      SetTxtFileType(in, txtType);
    }
    double value = 0.0;
    if (settings->GetValue(Key(i, L"Txt file sample rate").c_str(), &value)) {
      in.txtSampleRate = value;
    }
    if (settings->GetValue(Key(i, L"Txt file center freq").c_str(), &value)) {
      in.txtCenterFreq = value;
    }
    // The whole name, however long the store lets a line be: a name cut
    // to a buffer would name another file.
    std::wstring name;
    f.name = settings->GetValue(Key(i, L"Input file").c_str(), &name);
    if (f.name) {
      SetFileName(in, name.c_str());
    }
    if (found != nullptr) (*found)[static_cast<size_t>(i)] = f;
  }
}

// A copy of what the user sets, independent of the manager afterwards. The type code, root name
// and header state are left out because they are derived again from the name.
CQDataMgrSettings CQMultiDataMgr::Settings() const {
  CQDataMgrSettings s;
  for (int32_t i = 0; i < kNumInputs; ++i) {
    const Input& in = *inputs_[static_cast<size_t>(i)];
    CQDataMgrSettings::Input& out = s.inputs[static_cast<size_t>(i)];
    out.name = in.name;
    out.active = in.active;
    out.txtType = in.txtType;
    out.txtSampleRate = in.txtSampleRate;
    out.txtCenterFreq = in.txtCenterFreq;
  }
  return s;
}

void CQMultiDataMgr::TakeSettings(const CQDataMgrSettings& settings, int32_t index) {
  lv::Named("CQMultiDataMgr::TakeSettings", [&] {
    const CQDataMgrSettings::Input& s = settings.At(index);
    Input& in = At(index, nullptr);
    // Must be compared before the fields are overwritten. When only the rate, centre or active
    // flag differs, the name is not set again, so an open data file and the parsed header stay in
    // use.
    const bool retype = s.name != in.name || s.txtType != in.txtType;
    in.active = s.active;
    in.txtType = s.txtType;
    in.txtSampleRate = s.txtSampleRate;
    in.txtCenterFreq = s.txtCenterFreq;
    // Comes after txtType is stored, since setting the name derives the type code from it. No name
    // is passed on as an empty string, because null would be refused.
    if (retype) SetIQFileName(s.name ? s.name->c_str() : L"", index);
  });
}

void CQMultiDataMgr::SaveSettings(CQSettingsSave* settings) {
  lv::Named("CQMultiDataMgr::SaveSettings", [&] { Settings().SaveSettings(settings); });
}

void CQMultiDataMgr::RecallSettings(CQAppSettings* settings) {
  if (settings == nullptr) {
    return;
  }
  lv::Named("CQMultiDataMgr::RecallSettings", [&] {
    // Starts from the present settings, so entries missing from the store come back as the values
    // the inputs already have.
    CQDataMgrSettings s = Settings();
    std::array<CQDataMgrSettings::Found, kNumInputs> found;
    s.RecallSettings(settings, &found);
    for (int32_t i = 0; i < kNumInputs; ++i) {
      const CQDataMgrSettings::Input& r = s.inputs[static_cast<size_t>(i)];
      Input& in = *inputs_[static_cast<size_t>(i)];
      in.active = r.active;
      in.txtType = r.txtType;
      in.txtSampleRate = r.txtSampleRate;
      in.txtCenterFreq = r.txtCenterFreq;
      // An input whose name is not in the store keeps its present name and type code, even if its
      // text type was recalled.
      if (found[static_cast<size_t>(i)].name) {
        SetIQFileName(r.name ? r.name->c_str() : L"", i);
        // Replaces the type that SetIQFileName just derived. If the store names "A.TXT" but holds
        // no text type, 0 is used here and the type becomes none, although the input may still
        // have a text type from before. With a stored text type the result is the same as before
        // this line.
        in.typeCode = FindFileType(r.name ? r.name->c_str() : nullptr, found[static_cast<size_t>(i)].txtType ? in.txtType : 0);
      }
    }
  });
}
