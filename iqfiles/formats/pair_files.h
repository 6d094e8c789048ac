// IQ recordings kept as a pair of files with one base name: a text header and
// a data file of 16-bit little-endian I/Q pairs. CQRSWvdhFile reads and writes
// the ".wvh"/".wvd" pair of vector signal generators; CQSIQFile reads the
// ".siqh"/".siqd" pair of real-time spectrum analysers. Both share the
// reading machinery of CQIntPairFile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "iqfiles/formats/file_info.h"
#include "iqfiles/formats/file_io.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/recording_save.h"

namespace lv_iq {
struct PairFormat;
}

class CQIntPairFile {
 public:
  CQIntPairFile(const CQIntPairFile&) = delete;
  CQIntPairFile& operator=(const CQIntPairFile&) = delete;
  ~CQIntPairFile();

  void SetFileName(const wchar_t* name);
  void SetTimeOrigin(const CQDateTime* time);
  void OpenDataFile();
  void CloseDataFile();
  void ReadData();
  // The base name (without extension); empty when none is set.
  const std::wstring& GetBaseName() const { return baseName_; }
  // name with the pair's extension cut off (when it has one).
  std::wstring MakeBaseFileName(const wchar_t* name) const;
  // The base name plus the header's or data file's extension, in the case of
  // the extension name has ("A.WVD" gives "A.WVH"; lower case by default).
  std::wstring MakeHeaderFileName(const wchar_t* name) const;
  std::wstring MakeDataFileName(const wchar_t* name) const;
  // The save to name, worked out before anything is written: the files it
  // writes (header, then data file: name itself for the half whose
  // extension it ends with, the partner with its extension in the case of
  // the extension given, never another file whose name differs from these
  // only in case). Refuses (CQError) a save that a file of the folder stands
  // in the way of (RecordingSave::Plan); removes nothing.
  RecordingSave PlanSave(const wchar_t* name) const;
  // Sets the name of save and the save itself for the next save: the writer
  // writes its files, and refuses when the folder has changed since it was
  // planned (RecordingSave::CheckUnchanged). SetFileName drops it.
  void SetSave(const RecordingSave& save);

  bool partialRead = false;
  int64_t start = 0;
  int32_t count = 0;

  int64_t GetNumPoints() const { return numPoints_; }
  float GetScale() const { return scale_; }
  double GetSampleRate() const { return sampleRate_; }
  double GetCenterFreq() const { return centerFreq_; }
  double GetBandwidth() const { return bandwidth_; }
  const CQDateTime* GetTimeOriginDate() const { return date_.get(); }
  CQCArrayTD* GetOutput() { return output_.get(); }

  void SetScale(float s) { scale_ = s; }
  void SetSampleRate(double r) { sampleRate_ = r; }
  void SetCenterFreq(double f) { centerFreq_ = f; }
  void SetBandwidth(double b) { bandwidth_ = b; }

 protected:
  explicit CQIntPairFile(const lv_iq::PairFormat& format);
  // Stores what a header read found and measures the data file.
  void StoreHeader(CQFileInfo* info, float scale, double rate, double centre, double bandwidth,
                   const std::optional<CQDateTime>& date);
  // The header and data files a read of the name set takes: the half named,
  // as named; its partner with the extension in the case of the name given,
  // or the one that differs from that in the case of its extension.
  std::string HeaderPath() const;
  std::string DataPath() const;
  // The running save: the one set by SetSave, or else planned for the name
  // set when the save began.
  const RecordingSave& SaveFiles();
  std::string SavedHeaderPath();
  std::string SavedDataPath();
  // Opens the data file the description goes with (closing any earlier one)
  // and returns its number of samples; the reads that follow use this handle.
  int64_t OpenDescribedDataFile(const char* openError);

  const lv_iq::PairFormat& format_;
  int64_t numPoints_ = 0;
  float scale_ = 0.0f;
  double sampleRate_ = 0.0;
  double centerFreq_ = 0.0;
  double bandwidth_ = 0.0;
  double timeOrigin_ = 0.0;
  std::unique_ptr<CQDateTime> date_;
  std::wstring baseName_;
  std::wstring name_;  // the name set, with its extension
  lv_iq::File dataFile_;
  lv_iq::WorkBuffers buffers_;
  std::unique_ptr<CQCArrayTD> output_;
  std::optional<RecordingSave> planned_;  // set by SetSave, for the next save
  std::optional<RecordingSave> save_;     // of the running save
};

class CQRSWvdhFile : public CQIntPairFile {
 public:
  CQRSWvdhFile();
  ~CQRSWvdhFile();

  void GetFileInfo(CQFileInfo* info);
  void CreateDataFile();
  // A save is WriteHeader, one or more WriteData, then FinishDataFile. It is
  // committed whole, only after every check has passed; a refusal in any
  // step drops the whole save and the old pair stays byte for byte.
  //
  // Writes the header under a temporary name; it replaces the old header
  // only together with the data file. Refuses (code 4) a scale whose level
  // the header cannot carry back to its reader as the same scale.
  void WriteHeader();
  // Appends samples to the data file (under a temporary name). Samples that
  // are not finite are refused.
  void WriteData(const CQCArrayTD* array);
  // Commits the pair: refuses a save without samples, one whose samples
  // would all be written as zero, one whose data file and header are one
  // file, and one whose folder has changed since the save was planned so
  // that a file now stands in its way or a file it replaces is not the one
  // asked about; then both files complete on the disk, and the data file and
  // the header renamed over the old ones. No other file is touched. A save
  // that never reaches this call is dropped by the destructor: nothing of it
  // is committed.
  void FinishDataFile();

  static bool IsWvdhFileName(const wchar_t* name);
  static float MakeScaleFromPeak(float peak);
  static float ScaleFromLevel(float levelDbm);
  static bool ParseDate(const char* line, CQDateTime* result);

 private:
  void CommitPair();
  void DropPair();
  template <typename F>
  void SaveStep(F&& step);

  std::unique_ptr<lv_iq::AtomicFileWriter> writer_;        // the data file
  std::unique_ptr<lv_iq::AtomicFileWriter> headerWriter_;  // the header, waiting for the data
  float headerScale_ = 0.0f;  // the scale the header states
  bool anySample_ = false;    // the save has a sample that is not zero
  bool anyWritten_ = false;   // ... and one written as other than zero
};

class CQSIQFile : public CQIntPairFile {
 public:
  CQSIQFile();
  void GetFileInfo(CQFileInfo* info);
  static bool IsSIQFileName(const wchar_t* name);
  static bool ParseDate(const char* line, CQDateTime* result);
};
