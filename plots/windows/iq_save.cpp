#include "plots/windows/iq_save.h"

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/iqtxt.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/vsa_text.h"
#include "iqfiles/formats/wv.h"
#include "platform/text.h"

namespace {

// The upper-cased extension of the file-name part, without the dot.
std::wstring FinalExtension(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || dot < nameStart) {
    return std::wstring();
  }
  return lv::AsciiUpper(std::wstring_view(path).substr(dot + 1));
}

// A text file whose name is the header name of a .bin.txt/.bin pair: a play
// of it, or of that pair's data file, takes the two together. Its save is
// worked out as the save of that half; nothing for any other name.
std::optional<RecordingSave> BinPairHeaderSave(const std::wstring& path) {
  constexpr std::wstring_view kHeader = L".BIN.TXT";
  const std::wstring upper = UpperFileNamePart(path.c_str());
  if (upper.size() <= kHeader.size() || !upper.ends_with(kHeader)) {
    return std::nullopt;
  }
  const std::wstring base = path.substr(0, path.size() - kHeader.size());
  return RecordingSave::PlanOneFile(path, base, {L".bin.txt", L".bin"});
}

}  // namespace

IQSaveFormat IQSaveFormatOf(const wchar_t* path) {
  if (path == nullptr) {
    return IQSaveFormat::kNone;
  }
  const std::wstring ext = FinalExtension(path);
  if (ext == L"IQBIN") return IQSaveFormat::kIQBin;
  if (ext == L"IQTXT") return IQSaveFormat::kIQTxt;
  if (ext == L"WVD" || ext == L"WVH") return IQSaveFormat::kRSWvdh;
  if (ext == L"WV") return IQSaveFormat::kRSWv;
  if (ext == L"TXT") return IQSaveFormat::kADIVSATxt;
  return IQSaveFormat::kNone;
}

IQSaveTarget PlanIQSave(const std::wstring& path) {
  IQSaveTarget target;
  target.path = path;
  switch (IQSaveFormatOf(path.c_str())) {
    case IQSaveFormat::kNone:
      break;
    case IQSaveFormat::kRSWvdh:
      target.pair = CQRSWvdhFile().PlanSave(path.c_str());
      target.files = target.pair->Written();
      break;
    case IQSaveFormat::kADIVSATxt:
      target.pair = BinPairHeaderSave(path);
      target.files = {path};
      break;
    default:
      target.files = {path};
      break;
  }
  return target;
}

namespace {

void Save(const CQCArrayTD* input, const wchar_t* path, const IQSaveTarget* target) {
  lv::Named("SaveIQData", [&] {
    if (input == nullptr || input->GetDataPtr() == nullptr || input->GetNumPoints() <= 0) {
      throw new CQError(kIQSaveNoDataMessage);
    }
    if (path == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    switch (IQSaveFormatOf(path)) {
      case IQSaveFormat::kIQBin: {
        CLumvardBinFile f;
        f.SetFileName(path);
        f.WriteToFile(input);
        break;
      }
      case IQSaveFormat::kIQTxt: {
        CLumvardTxtFile f;
        f.SetFileName(path);
        f.WriteToFile(input);
        break;
      }
      case IQSaveFormat::kRSWvdh: {
        CQRSWvdhFile f;
        f.SetScale(CQRSWvdhFile::MakeScaleFromPeak(CQArrayMath::FindMaxMag(input->GetDataPtr(), input->GetNumPoints())));
        f.SetSampleRate(input->GetSampleRate());
        f.SetCenterFreq(input->GetCenterFreq());
        if (target != nullptr && target->pair) {
          f.SetSave(*target->pair);  // the save the question asked about
        } else {
          f.SetFileName(path);
        }
        f.WriteHeader();
        f.WriteData(input);
        f.FinishDataFile();
        break;
      }
      case IQSaveFormat::kRSWv: {
        CQWriteRSWvFile f;
        f.clock = input->GetSampleRate();
        f.centerFreq = input->GetCenterFreq();
        f.SetFileName(path);
        f.WriteHeader();
        f.WriteData(input);
        break;
      }
      case IQSaveFormat::kADIVSATxt: {
        // Named as a .bin.txt/.bin pair's header: the save asked about, or
        // one worked out now, refused where a play would take the file with
        // another one.
        if (target != nullptr && target->pair) {
          target->pair->CheckUnchanged();
        } else if (target == nullptr) {
          BinPairHeaderSave(path);
        }
        CQADIVSATxtFile f;
        f.SetFileName(path);
        f.WriteToFile(input);
        break;
      }
      case IQSaveFormat::kNone:
        throw new CQError(kIQSaveUnknownTypeMessage);
    }
  });
}

}  // namespace

void SaveIQData(const CQCArrayTD* input, const IQSaveTarget& target) { Save(input, target.path.c_str(), &target); }

void SaveIQData(const CQCArrayTD* input, const wchar_t* path) { Save(input, path, nullptr); }

std::wstring IQSaveExtensionOfFilter(int filterIndex) {
  static const wchar_t* const kExtensions[] = {L".iqbin", L".iqtxt", L".wvd", L".wv", L".txt"};
  if (filterIndex < 2 || filterIndex > 6) {
    return std::wstring();
  }
  return kExtensions[filterIndex - 2];
}

std::wstring IQSaveNameForFilter(const std::wstring& name, int filterIndex) {
  const std::wstring ext = IQSaveExtensionOfFilter(filterIndex);
  if (name.empty() || ext.empty()) {
    return name;
  }
  // The extension of the file's own name: a dot in a folder's name ("sub.d/rec") is none.
  const size_t slash = name.find_last_of(L'/');
  const size_t dot = name.find_last_of(L'.');
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + ext;
}
