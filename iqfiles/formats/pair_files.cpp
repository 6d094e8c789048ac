#include "iqfiles/formats/pair_files.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/text_reading.h"
#include "platform/text.h"

namespace lv_iq {

struct PairFormat {
  const char* cls;                // class name for call stacks
  const wchar_t* headerUpper;     // ".WVH"
  const wchar_t* dataUpper;       // ".WVD"
  const wchar_t* headerExt;       // ".wvh"
  const wchar_t* dataExt;         // ".wvd"
  const char* openDataError;      // "...: %s"
  const char* readBeforeHeader;   // programming error of ReadData
  const char* readError;          // too few values
};

const PairFormat kWvdh{"CQRSWvdhFile",
                       L".WVH",
                       L".WVD",
                       L".wvh",
                       L".wvd",
                       "Error opening R&S wvd data file: %s",
                       "Programming error: ReadHeader() must be called before calling ReadData() for R&S wvd data files.",
                       "Error reading data from R&S wvd data file."};

const PairFormat kSiq{"CQSIQFile",
                      L".SIQH",
                      L".SIQD",
                      L".siqh",
                      L".siqd",
                      "Error opening SIQ data file: %s",
                      "Programming error: ReadHeader() must be called before calling ReadData() for SIQ data files.",
                      "Error reading data from SIQ data file."};

}  // namespace lv_iq

namespace {

using lv::Named;

// Reads "<key>yyyy-m-d<sep>hh:mm:ss.sss" from a line.
bool ParseDateAfter(const char* line, CQDateTime* result, const char* key, char daySeparator) {
  if (line == nullptr || result == nullptr || line[0] == '\0') {
    return false;
  }
  const std::string text(line);
  size_t i = text.find(key);
  if (i == std::string::npos) {
    return false;
  }
  i += std::strlen(key);
  auto toDigit = [&] {
    while (i < text.size() && !lv::IsAsciiDigit(text[i])) ++i;
    return i < text.size();
  };
  // The piece up to the delimiter: at most 63 characters and found before the end of the line.
  auto piece = [&](char delimiter, std::string& out) {
    const size_t end = text.find(delimiter, i);
    if (end == std::string::npos || end - i > 63) {
      return false;
    }
    out = text.substr(i, end - i);
    i = end + 1;
    return true;
  };
  auto toInt = [](const std::string& s, int& v) {
    auto p = lv::ParseIntC(std::string_view(s));
    if (!p) return false;
    v = static_cast<int>(*p);
    return true;
  };
  std::string y, mo, d, h, mi;
  int year, month, day, hour, minute;
  if (!toDigit() || !piece('-', y) || !piece('-', mo) || !piece(daySeparator, d) || !toDigit() || !piece(':', h) ||
      !piece(':', mi) || !toDigit()) {
    return false;
  }
  if (!toInt(y, year) || !toInt(mo, month) || !toInt(d, day) || !toInt(h, hour) || !toInt(mi, minute)) {
    return false;
  }
  const std::string rest = text.substr(i, 63);
  const auto second = lv::ParseDoubleC(std::string_view(rest));
  if (!second) {
    return false;
  }
  result->day = day;
  result->month = month;
  result->year = year;
  result->hour = hour;
  result->minute = minute;
  result->second = *second;
  return true;
}


}  // namespace

// ---- the shared pair reader ---------------------------------------------------------

CQIntPairFile::CQIntPairFile(const lv_iq::PairFormat& format) : format_(format) {}

CQIntPairFile::~CQIntPairFile() = default;

std::string CQIntPairFile::HeaderPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(name_.c_str()), format_.headerExt);
}

std::string CQIntPairFile::DataPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(name_.c_str()), format_.dataExt);
}

std::wstring CQIntPairFile::MakeBaseFileName(const wchar_t* name) const {
  return Named(std::string(format_.cls) + "::MakeBaseFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    std::wstring n(name);
    // Only the file-name part decides; folders named like an extension do not.
    const std::wstring upperName = UpperFileNamePart(name);
    if (upperName.find(format_.headerUpper) != std::wstring::npos ||
        upperName.find(format_.dataUpper) != std::wstring::npos) {
      const size_t dot = n.rfind(L'.');
      if (dot != std::wstring::npos) {
        n.erase(dot);
      }
    }
    return n;
  });
}

std::wstring CQIntPairFile::MakeHeaderFileName(const wchar_t* name) const {
  return Named(std::string(format_.cls) + "::MakeHeaderFileName", [&] {
    const std::wstring base = MakeBaseFileName(name);
    return RecordingFileName(name, base, format_.headerExt);
  });
}

std::wstring CQIntPairFile::MakeDataFileName(const wchar_t* name) const {
  return Named(std::string(format_.cls) + "::MakeDataFileName", [&] {
    const std::wstring base = MakeBaseFileName(name);
    return RecordingFileName(name, base, format_.dataExt);
  });
}

RecordingSave CQIntPairFile::PlanSave(const wchar_t* name) const {
  return Named(std::string(format_.cls) + "::PlanSave", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    // The name given is kept as typed ("rec.Wvh" stays so); only the partner
    // takes its case from it.
    const std::wstring base = MakeBaseFileName(name);
    CheckPairBaseName(name, base);
    return RecordingSave::Plan(name, base, {format_.headerExt, format_.dataExt});
  });
}

void CQIntPairFile::SetSave(const RecordingSave& save) {
  SetFileName(save.Given().c_str());
  planned_ = save;
}

const RecordingSave& CQIntPairFile::SaveFiles() {
  if (!save_) {
    save_ = PlanSave(name_.c_str());
  }
  return *save_;
}

std::string CQIntPairFile::SavedHeaderPath() { return FileNameBytes(SaveFiles().Written()[0]); }

std::string CQIntPairFile::SavedDataPath() { return FileNameBytes(SaveFiles().Written()[1]); }

void CQIntPairFile::SetFileName(const wchar_t* name) {
  Named(std::string(format_.cls) + "::SetFileName", [&] {
    baseName_.clear();
    name_.clear();
    planned_.reset();
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    std::wstring base = MakeBaseFileName(name);
    CheckPairBaseName(name, base);
    baseName_ = std::move(base);
    name_ = name;
  });
}

void CQIntPairFile::SetTimeOrigin(const CQDateTime* time) {
  Named(std::string(format_.cls) + "::SetTimeOrigin", [&] {
    if (time == nullptr) {
      return;
    }
    if (!date_) {
      date_ = std::make_unique<CQDateTime>();
    }
    date_->Set(time);
  });
}

void CQIntPairFile::OpenDataFile() {
  Named(std::string(format_.cls) + "::OpenDataFile", [&] {
    dataFile_.Close();
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling OpenDataFile().");
    }
    const std::string path = DataPath();
    lv_iq::OpenInput(dataFile_, path, lv::FormatC(format_.openDataError, path.c_str()).c_str(), true);
    lv_iq::RefuseDataFileThatIsTheHeader(dataFile_, path, HeaderPath());
  });
}

void CQIntPairFile::CloseDataFile() { dataFile_.Close(); }

int64_t CQIntPairFile::OpenDescribedDataFile(const char* openError) {
  // The data file is opened once per description and the reads use that
  // handle: a file replaced or rewritten after the description is not
  // mixed with it, and no bytes buffered from an earlier version remain.
  dataFile_.Close();
  const std::string path = DataPath();
  lv_iq::OpenInput(dataFile_, path, openError);
  lv_iq::RefuseDataFileThatIsTheHeader(dataFile_, path, HeaderPath());
  const int64_t points = dataFile_.Size() / 4;
  lv_iq::CheckSampleCount(points, -1, 4);
  return points;
}

void CQIntPairFile::StoreHeader(CQFileInfo* info, float scale, double rate, double centre, double bandwidth,
                                const std::optional<CQDateTime>& date) {
  info->complex = true;
  info->floatData = false;
  info->numPoints = numPoints_;
  info->scale = scale;
  info->sampleRate = rate;
  info->centerFreq = centre;
  info->bandwidth = bandwidth;
  info->timeOffset = 0.0;
  info->firstSampleTime = date.value_or(CQDateTime());
  info->timeReference = date.value_or(CQDateTime());
  scale_ = scale;
  sampleRate_ = rate;
  centerFreq_ = centre;
  bandwidth_ = bandwidth;
  timeOrigin_ = 0.0;
  const CQDateTime value = date.value_or(CQDateTime());
  SetTimeOrigin(&value);
}

void CQIntPairFile::ReadData() {
  Named(std::string(format_.cls) + "::ReadData", [&] {
    if (scale_ == 0.0f || sampleRate_ == 0.0) {
      throw new CQError(format_.readBeforeHeader);
    }
    if (!dataFile_.IsOpen()) {
      OpenDataFile();
    }
    if (!output_) {
      output_ = std::make_unique<CQCArrayTD>();
    }
    if (!partialRead && numPoints_ == 0) {
      lv_iq::RefuseEmptyFile(DataPath());
    }
    const lv_iq::ReadWindow w =
        lv_iq::ComputeReadWindow(partialRead, start, count, numPoints_, sampleRate_, timeOrigin_);
    const float* pairs = lv_iq::ReadWindowPairs(dataFile_, w, scale_, buffers_, format_.readError);
    lv_iq::FillOutput(*output_, w, pairs, sampleRate_, centerFreq_, date_.get());
  });
}

// ---- .wvh / .wvd ------------------------------------------------------------------

namespace {
constexpr const char* kHeaderWriteError = "Error writing to R&S wvh header file.";
constexpr const char* kDataWriteError = "Error writing data to R&S wvd data file.";
constexpr const char* kLevelBeyondHeader =
    "The level of the samples to write is beyond what an R&S wvh header file holds.";
}  // namespace

CQRSWvdhFile::CQRSWvdhFile() : CQIntPairFile(lv_iq::kWvdh) {}

CQRSWvdhFile::~CQRSWvdhFile() {
  // A save that was not finished (its data may have more calls to come) is
  // dropped: the temporary files go and the old pair stays.
  DropPair();
}

void CQRSWvdhFile::DropPair() {
  save_.reset();
  writer_.reset();
  headerWriter_.reset();
  anySample_ = false;
  anyWritten_ = false;
}

template <typename F>
void CQRSWvdhFile::SaveStep(F&& step) {
  // Any refusal in any step of a save drops the whole save: nothing of it
  // reaches the disk, and the old pair stays byte for byte as it was.
  try {
    step();
  } catch (CQError*) {
    DropPair();
    throw;
  }
}

void CQRSWvdhFile::CommitPair() {
  if (!writer_ && !headerWriter_) {
    return;  // no save under way
  }
  SaveStep([&] {
    // The pair is committed whole, and only once every check has passed.
    if (!headerWriter_) {
      throw new CQError("Programming error: WriteHeader() must be called before the data of R&S wvd data files.");
    }
    if (!writer_) {
      // A header alone would make the old samples play at the new rate and level.
      throw new CQError(4, CQMessage{"There are no samples to write to the R&S wvd data file."});
    }
    if (anySample_ && !anyWritten_) {
      throw new CQError(4, CQMessage{"The samples to write are too small for their level: all would be written as zero."});
    }
    if (lv_iq::SameFile(writer_->Target(), headerWriter_->Target())) {
      lv_iq::RefuseOneFile(SavedDataPath(), SavedHeaderPath());
    }
    // Both files are complete on the disk before either replaces an old
    // one; the data file goes first and its old file is kept until the
    // header is in place too, so that a half that cannot be placed leaves
    // the old pair as it was.
    writer_->Finish(kDataWriteError);
    headerWriter_->Finish(kHeaderWriteError);
    // As late as it can be, just before the renames (the flushes and syncs
    // of a large pair take a while): a file that came into the pair's way
    // while it was written refuses it now, and nothing of it is placed.
    save_->CheckUnchanged();
    lv_iq::AtomicFileWriter::CommitTogether(*writer_, kDataWriteError, *headerWriter_, kHeaderWriteError);
  });
  DropPair();
}

bool CQRSWvdhFile::IsWvdhFileName(const wchar_t* name) {
  return FileNameContains(name, {L".WVH", L".WVD"});
}

bool CQRSWvdhFile::ParseDate(const char* line, CQDateTime* result) { return ParseDateAfter(line, result, "DATE", ';'); }

float CQRSWvdhFile::ScaleFromLevel(float level) {
  const float p = static_cast<float>(std::pow(10.0, (static_cast<double>(level) - 30.0) / 10.0));
  const float q = p * 100.0f;
  const float root = static_cast<float>(std::sqrt(static_cast<double>(q)));
  return root / 32767.0f;
}

namespace {
float LevelOf(float x) {
  const float y = x * x / 100.0f;
  return y <= 0.0f ? -200.0f : static_cast<float>(10.0 * std::log10(static_cast<double>(y)) + 30.0);
}
}  // namespace

float CQRSWvdhFile::MakeScaleFromPeak(float peak) { return ScaleFromLevel(LevelOf(peak * 1.4142135f)); }

namespace {

// The level text a header gets for a scale, when its reader takes it back
// as the same scale (to the two decimals of the level); nothing otherwise: a
// scale so large that the level is not finite, one so small (zero, or a
// denormal whose level underflows to the -200 dBm of silence) that the
// header would state another scale than the data is written with.
std::optional<std::string> LevelText(float scale) {
  const float level = LevelOf(scale * 32767.0f);
  if (!std::isfinite(level)) {
    return std::nullopt;
  }
  std::string text = lv::FormatC("%.2f", static_cast<double>(level));
  const std::optional<double> back = lv::ParseDoubleC(std::string_view(text));
  if (!back) {
    return std::nullopt;
  }
  const float readScale = CQRSWvdhFile::ScaleFromLevel(static_cast<float>(*back));
  // Two decimals of a level are within 0.005 dB: a scale within 0.06 %.
  if (!std::isfinite(readScale) || !(readScale > 0.0f) || !(scale > 0.0f) ||
      std::fabs(static_cast<double>(readScale) / scale - 1.0) > 1e-3) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

void CQRSWvdhFile::GetFileInfo(CQFileInfo* info) {
  Named("CQRSWvdhFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling GetFileInfo().");
    }
    Named("CQRSWvdhFile::GetFileInfo", [&] {
      // Whatever this description finds, the data file read before belongs to an older one.
      dataFile_.Close();
      const std::string headerName = HeaderPath();
      lv_iq::File header;
      lv_iq::OpenInput(header, headerName, "Error opening R&S wvh header file.");
      bool type = false, components = false;
      std::optional<double> clock, frequency, reflevel;
      std::optional<CQDateTime> date;
      std::string line;
      while (header.ReadLine(line)) {
        type = type || line.find("TYPE:RAW16LE") != std::string::npos;
        components = components || line.find("COMPONENTS:IQ") != std::string::npos;
        if (!clock) clock = lv_iq::FieldNumber(line, "CLOCK", headerName, "CLOCK");
        if (!frequency) frequency = lv_iq::FieldNumber(line, "FREQUENCY", headerName, "FREQUENCY");
        if (!reflevel) reflevel = lv_iq::FieldNumber(line, "REFLEVEL", headerName, "REFLEVEL");
        if (!date) {
          CQDateTime d;
          if (ParseDate(line.c_str(), &d)) date = d;
        }
        // The tags may come in any order on any line: stop only when all were seen.
        if (type && clock && frequency && reflevel && components && date) {
          break;
        }
      }
      header.Close();
      if (!type) {
        throw new CQError("The data type descriptor \"{TYPE:RAW16LE}\" was not found in the R&S wvh header file.");
      }
      if (!clock) {
        throw new CQError("The parameter \"CLOCK\" was not found in the R&S wvh header file.");
      }
      lv_iq::RateField(*clock, headerName, "CLOCK");
      // A level whose scale is zero or infinite in float (beyond about +-380 dBm) is refused.
      const float scale = reflevel ? ScaleFromLevel(static_cast<float>(*reflevel)) : 1.0f / 32767.0f;
      if (reflevel) {
        lv_iq::PositiveField(scale, headerName, "REFLEVEL");
      }
      numPoints_ = OpenDescribedDataFile("Error opening R&S wvd data file.");
      StoreHeader(info, scale, *clock, frequency.value_or(0.0), 0.8 * *clock, date);
    });
  });
}

void CQRSWvdhFile::CreateDataFile() {
  Named("CQRSWvdhFile::CreateDataFile", [&] {
    SaveStep([&] {
      writer_.reset();
      if (baseName_.empty()) {
        throw new CQError("Programming error: file name must be set before calling CreateDataFile().");
      }
      // The names given, never a file that differs from them only in case.
      const std::string path = SavedDataPath();
      writer_ = std::make_unique<lv_iq::AtomicFileWriter>(path, "Error creating R&S wvd data file.",
                                                          lv_iq::kNameFileAndCause);
      // Refused as early as it can be seen: the data file is the header
      // file under another name (a link), and the save would leave one of them.
      if (headerWriter_ && lv_iq::SameFile(writer_->Target(), headerWriter_->Target())) {
        lv_iq::RefuseOneFile(path, SavedHeaderPath());
      }
    });
  });
}

void CQRSWvdhFile::WriteHeader() {
  Named("CQRSWvdhFile::WriteHeader", [&] {
    DropPair();  // a header starts a new save
    SaveStep([&] {
      if (baseName_.empty()) {
        throw new CQError("Programming error: file name must be set before calling WriteHeader().");
      }
      // The files this save writes: those the question before it named,
      // checked to be as they were then; else worked out now. A save that a
      // file of the folder stands in the way of is refused before anything
      // is written.
      if (planned_ && planned_->Given() == name_) {
        save_ = std::move(planned_);
        planned_.reset();
        save_->CheckUnchanged();
      }
      SaveFiles();
      // A header its own reader would refuse, or would read with another
      // rate or level than the data is written with, is not written at all.
      if (!lv_iq::IsUsableRate(sampleRate_)) {
        throw new CQError("Invalid sample rate.");
      }
      if (!std::isfinite(centerFreq_)) {
        throw new CQError("Invalid center frequency.");
      }
      const std::optional<std::string> level = LevelText(scale_);
      if (!level) {
        throw new CQError(4, CQMessage{kLevelBeyondHeader});
      }
      const CQErrorReportTime now = CQErrorCurrentUtcTime();
      std::string text = "{TYPE:RAW16LE}{COMPONENTS:IQ}{RESOLUTION:16}";
      text += lv::FormatC("{DATE:%d-%d-%d;%02d:%02d:%02d}", now.year, now.month, now.day, now.hour, now.minute,
                          static_cast<int>(now.second));
      text += "{CLOCK:" + lv_iq::ReadableNumber(sampleRate_) + "}";
      text += "{REFLEVEL:" + *level + "}";
      text += "{FREQUENCY:" + lv_iq::ReadableNumber(centerFreq_) + "}";
      // The header is written now but replaces the old one only together
      // with the data file (FinishDataFile).
      auto header =
          std::make_unique<lv_iq::AtomicFileWriter>(SavedHeaderPath(), "Error creating R&S wvh header file.",
                                                    lv_iq::kNameFileAndCause);
      header->WriteText(text, kHeaderWriteError);
      headerWriter_ = std::move(header);
      headerScale_ = scale_;
    });
  });
}

void CQRSWvdhFile::WriteData(const CQCArrayTD* array) {
  Named("CQRSWvdhFile::WriteData", [&] {
    SaveStep([&] {
      if (array == nullptr) {
        throw new CQError("Null pointer to input data.");
      }
      const int n = array->GetNumPoints();
      if (n == 0) {
        return;
      }
      if (scale_ == 0.0f) {
        throw new CQError(
            "Programming error: Scale factor must be set before calling WriteData() for R&S wvd data files.");
      }
      lv_iq::CheckFiniteSamples(*array);
      if (!std::isfinite(scale_) || !(scale_ > 0.0f) || (headerWriter_ && scale_ != headerScale_)) {
        // The data must be written with the scale the header states.
        throw new CQError(4, CQMessage{kLevelBeyondHeader});
      }
      if (!writer_) {
        CreateDataFile();
      }
      buffers_.Prepare(n);
      const float* parts = reinterpret_cast<const float*>(array->GetDataPtr());
      CQArrayMath::ArrayScalarMult(parts, 1.0f / scale_, buffers_.floats1(), 2 * n);
      CQArrayMath::LimitMaxValue(buffers_.floats1(), 32767.0f, 2 * n);
      CQArrayMath::LimitMinValue(buffers_.floats1(), -32767.0f, 2 * n);
      CQArrayMath::CopyArray(buffers_.floats1(), buffers_.ints(), 2 * n);
      // Samples so small against the scale that every one rounds to zero
      // would be saved as silence: the save is refused when that holds for
      // the whole save (FinishDataFile); one quiet chunk among others is
      // part of the waveform. An all-zero waveform stays zero.
      for (int k = 0; k < 2 * n && !(anySample_ && anyWritten_); ++k) {
        anySample_ = anySample_ || parts[k] != 0.0f;
        anyWritten_ = anyWritten_ || buffers_.ints()[k] != 0;
      }
      writer_->Write(buffers_.ints(), 4 * static_cast<size_t>(n), kDataWriteError);
    });
  });
}

void CQRSWvdhFile::FinishDataFile() {
  Named("CQRSWvdhFile::FinishDataFile", [&] {
    if (!writer_ && !headerWriter_) {
      throw new CQError("Programming error: WriteHeader() must be called before calling FinishDataFile().");
    }
    CommitPair();
  });
}

// ---- .siqh / .siqd ------------------------------------------------------------------

CQSIQFile::CQSIQFile() : CQIntPairFile(lv_iq::kSiq) {}

bool CQSIQFile::IsSIQFileName(const wchar_t* name) {
  return FileNameContains(name, {L".SIQH", L".SIQD"});
}

bool CQSIQFile::ParseDate(const char* line, CQDateTime* result) {
  return ParseDateAfter(line, result, "TimeRefWallTime", 'T');
}

void CQSIQFile::GetFileInfo(CQFileInfo* info) {
  Named("CQSIQFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling GetFileInfo().");
    }
    Named("CQSIQFile::GetFileInfo", [&] {
      // Whatever this description finds, the data file read before belongs to an older one.
      dataFile_.Close();
      const std::string headerName = HeaderPath();
      lv_iq::File header;
      lv_iq::OpenInput(header, headerName, "Error opening SIQ header file.");
      bool designation = false, format = false;
      std::optional<double> rate, dataScale, centre, acqBw;
      std::optional<CQDateTime> date;
      std::string line;
      while (header.ReadLine(line)) {
        designation = designation || line.find("RSASIQHT:") != std::string::npos;
        format = format || line.find("NumberFormat:IQ-Int16") != std::string::npos;
        if (!rate) rate = lv_iq::NumberAfterKey(line, "SampleRate");
        if (!dataScale) dataScale = lv_iq::NumberAfterKey(line, "DataScale");
        if (!centre) centre = lv_iq::NumberAfterKey(line, "CenterFrequency");
        if (!acqBw) acqBw = lv_iq::NumberAfterKey(line, "AcqBandwidth");
        if (!date) {
          CQDateTime d;
          if (ParseDate(line.c_str(), &d)) date = d;
        }
        if (designation && format && rate && dataScale && centre && acqBw && date) {
          break;
        }
      }
      header.Close();
      if (!designation) {
        throw new CQError("The file designation \"RSASIQHT\" was not found in the SIQ file.");
      }
      if (!format) {
        throw new CQError("The number format was not found, or was not a known format, in the SIQ file.");
      }
      if (!rate) {
        throw new CQError("The parameter \"SampleRate\" was not found in the SIQ file.");
      }
      if (!dataScale) {
        throw new CQError("The parameter \"DataScale\" was not found in the SIQ file.");
      }
      lv_iq::RateField(*rate, headerName, "SampleRate");
      lv_iq::PositiveField(static_cast<float>(*dataScale), headerName, "DataScale");
      lv_iq::SampleScaleField(static_cast<float>(*dataScale), headerName, "DataScale");
      if (centre && !std::isfinite(*centre)) lv_iq::RefuseHeaderField(headerName, "CenterFrequency");
      if (acqBw && !std::isfinite(*acqBw)) lv_iq::RefuseHeaderField(headerName, "AcqBandwidth");
      numPoints_ = OpenDescribedDataFile("Error opening SIQ data file.");
      StoreHeader(info, static_cast<float>(*dataScale), *rate, centre.value_or(0.0), acqBw.value_or(0.0), date);
    });
  });
}
