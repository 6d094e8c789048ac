/*
 * Reads a recording of 16-bit I/Q pairs whose scale, rate and frequencies stand in a text header
 * beside it. The name set yields the paths of both files. The header's values and the sample
 * count, which comes from the data file's size, are kept in members, and the data read depends on
 * them: it scales with yScale_ and places its window with numPoints_, sampleRate_ and timeOrigin_.
 * So the order is SetFileName, then GetFileInfo (or ReadHeader and ReadNumDataPoints), then
 * ReadData.
 */
#include "iqfiles/formats/bin_pair.h"

#include <cmath>
#include <cstring>

#include "core/array_math.h"
#include "core/error.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/text_reading.h"
#include "platform/text.h"

using lv_iq::Named;

std::wstring CQAgilentBinFile::MakeBaseFileName(const wchar_t* name) {
  return Named("CQAgilentBinFile::MakeBaseFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    std::wstring n(name);
    if (IsBinFileName(name)) {
      // One call cuts at the last dot and no further: "a.b.bin" gives "a.b", and "x.bin.txt" gives
      // "x.bin", which needs a second call to reach "x".
      const size_t dot = n.rfind(L'.');
      if (dot != std::wstring::npos) {
        n.erase(dot);
      }
    }
    return n;
  });
}

std::wstring CQAgilentBinFile::MakeHeaderFileName(const wchar_t* name) {
  return Named("CQAgilentBinFile::MakeHeaderFileName", [&] {
    // Twice: a stored base of "x.bin.txt" is "x.bin", and both lead to "x".
    const std::wstring base = MakeBaseFileName(MakeBaseFileName(name).c_str());
    return RecordingFileName(name, base, L".bin.txt");
  });
}

std::wstring CQAgilentBinFile::MakeDataFileName(const wchar_t* name) {
  return Named("CQAgilentBinFile::MakeDataFileName", [&] {
    const std::wstring base = MakeBaseFileName(MakeBaseFileName(name).c_str());
    return RecordingFileName(name, base, L".bin");
  });
}

std::string CQAgilentBinFile::HeaderPath() const {
  // Built from name_ rather than baseName_, because the stored base has lost an extension whose
  // case guides the choice of the partner.
  return RecordingFileToRead(name_, MakeBaseFileName(MakeBaseFileName(name_.c_str()).c_str()), L".bin.txt");
}

std::string CQAgilentBinFile::DataPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(MakeBaseFileName(name_.c_str()).c_str()), L".bin");
}

bool CQAgilentBinFile::IsBinFileName(const wchar_t* name) {
  // ".BIN.TXT" contains ".BIN": one test covers both.
  return FileNameContains(name, {L".BIN"});
}

void CQAgilentBinFile::SetFileName(const wchar_t* name) {
  Named("CQAgilentBinFile::SetFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    // Cleared before the checks, so a refused name leaves no file set and the read methods throw
    // instead of going on with the previous recording. For the same reason name must not point
    // into this object's own strings.
    baseName_.clear();
    name_.clear();
    std::wstring base = MakeBaseFileName(name);
    // "x.bin.txt" is kept as "x.bin"; both lead to the pair's name "x".
    CheckPairBaseName(name, MakeBaseFileName(base.c_str()));
    baseName_ = std::move(base);
    name_ = name;
  });
}

// The first number found for a key wins; later lines with that key are ignored. Values stay in
// locals until the checks are done, so a refused header leaves the members as they were. XDelta
// and YScale are required, the other four fields optional.
void CQAgilentBinFile::ReadHeader() {
  Named("CQAgilentBinFile::ReadHeader", [&] {
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling ReadHeader().");
    }
    const std::string path = HeaderPath();
    lv_iq::File file;
    lv_iq::OpenInput(file, path, "Error opening Agilent bin header file.");
    std::optional<double> yScale, xDelta, centre, validMin, validMax, xStart;
    std::string line;
    while (file.ReadLine(line)) {
      if (!yScale) yScale = lv_iq::NumberAfterKey(line, "YScale");
      if (!xDelta) xDelta = lv_iq::NumberAfterKey(line, "XDelta");
      if (!centre) centre = lv_iq::NumberAfterKey(line, "InputCenter");
      if (!validMin) validMin = lv_iq::NumberAfterKey(line, "FreqValidMin");
      if (!validMax) validMax = lv_iq::NumberAfterKey(line, "FreqValidMax");
      if (!xStart) xStart = lv_iq::NumberAfterKey(line, "XStart");
      if (yScale && xDelta && centre && validMin && validMax && xStart) {
        break;
      }
    }
    file.Close();
    if (!xDelta) {
      throw new CQError("The parameter \"XDelta\" was not found in the Agilent bin file.");
    }
    if (!yScale) {
      throw new CQError("The parameter \"YScale\" was not found in the Agilent bin file.");
    }
    // A step of zero or below (no usable rate) or a zero scale would only fail
    // the read; a step whose rate or period is not finite and numbers that
    // are not finite ("inf", "nan") are refused too, naming the file and the
    // field.
    const double rate = *xDelta > 0.0 ? 1.0 / *xDelta : 0.0;
    if (!std::isfinite(*xDelta)) lv_iq::RefuseHeaderField(path, "XDelta");
    lv_iq::RateField(rate, path, "XDelta");
    // Tested as a float, the form that is stored: 1e-50 is a nonzero double but becomes 0 as a
    // float. ReadData also relies on a zero yScale_ meaning that no header was read.
    if (!std::isfinite(static_cast<float>(*yScale)) || static_cast<float>(*yScale) == 0.0f) {
      lv_iq::RefuseHeaderField(path, "YScale");
    }
    lv_iq::SampleScaleField(static_cast<float>(*yScale), path, "YScale");
    if (centre && !std::isfinite(*centre)) lv_iq::RefuseHeaderField(path, "InputCenter");
    if (xStart && !std::isfinite(*xStart)) lv_iq::RefuseHeaderField(path, "XStart");
    if (validMax && !std::isfinite(*validMax)) lv_iq::RefuseHeaderField(path, "FreqValidMax");
    if (validMin && !std::isfinite(*validMin)) lv_iq::RefuseHeaderField(path, "FreqValidMin");
    // The rate stands in for the bandwidth unless both limits give a usable span. At a rate of 10
    // MHz, limits of 96 and 104 MHz give 8 MHz, 90 and 110 MHz are capped at 10 MHz, and equal
    // limits fall back to the rate.
    double bandwidth = rate;
    if (validMin && validMax) {
      const double band = std::min(std::fabs(rate), std::fabs(*validMax - *validMin));
      if (band != 0.0) {
        bandwidth = band;
      }
    }
    // The sign of every field is kept: a negative scale inverts the samples.
    yScale_ = static_cast<float>(*yScale);
    sampleRate_ = rate;
    centerFreq_ = centre.value_or(0.0);
    bandwidth_ = bandwidth;
    timeOrigin_ = xStart ? -*xStart : 0.0;
  });
}

void CQAgilentBinFile::RefuseDataFileThatIsTheHeader(const std::string& dataPath) const {
  // A data file that is its own header (one a link to the other) would be
  // read as samples made of the header's text.
  const std::string headerPath = HeaderPath();
  if (lv_iq::SameFile(dataPath, headerPath)) {
    lv_iq::RefuseOneFile(dataPath, headerPath);
  }
}

void CQAgilentBinFile::ReadNumDataPoints() {
  Named("CQAgilentBinFile::ReadNumDataPoints", [&] {
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling ReadNumDataPoints().");
    }
    const std::string path = DataPath();
    lv_iq::File file;
    lv_iq::OpenInput(file, path, "Error opening Agilent bin data file.");
    RefuseDataFileThatIsTheHeader(path);
    const int64_t size = file.Size();
    file.Close();
    const int64_t n = size < 0 ? 0 : size / 4;
    // The count was derived from the size, so what this call enforces here is the limit of
    // INT32_MAX samples.
    lv_iq::CheckSampleCount(n, size, 4);
    numPoints_ = n;
  });
}

void CQAgilentBinFile::GetFileInfo(CQFileInfo* info) {
  Named("CQAgilentBinFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    // Both reads come before the first assignment, so a failure leaves info untouched. Its marker
    // count and attenuation are not set here at all.
    ReadHeader();
    ReadNumDataPoints();
    info->complex = true;
    info->floatData = false;
    info->numPoints = numPoints_;
    info->sampleRate = sampleRate_;
    info->centerFreq = centerFreq_;
    info->scale = yScale_;
    info->bandwidth = bandwidth_;
    info->timeOffset = timeOrigin_;
    info->firstSampleTime = CQDateTime();
    info->timeReference = CQDateTime();
  });
}

void CQAgilentBinFile::ReadData() {
  Named("CQAgilentBinFile::ReadData", [&] {
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling ReadData().");
    }
    // ReadHeader refuses a zero scale and stores no zero rate, so a zero here means that it has
    // not yet succeeded.
    if (yScale_ == 0.0f || sampleRate_ == 0.0) {
      throw new CQError(
          "Programming error: ReadHeader() must be called before calling ReadData() for Agilent bin data files.");
    }
    const std::string path = DataPath();
    lv_iq::File file;
    lv_iq::OpenInput(file, path, "Error opening Agilent bin data file.");
    RefuseDataFileThatIsTheHeader(path);
    if (!output_) {
      output_ = std::make_unique<CQCArrayTD>();
    }
    // A whole read needs the count from ReadNumDataPoints, as zero is taken for an empty file. A
    // partial read may go on with zero points: its window then lies outside the data and is filled
    // with zeros.
    if (!partialRead && numPoints_ == 0) {
      lv_iq::RefuseEmptyFile(path);
    }
    const lv_iq::ReadWindow w =
        lv_iq::ComputeReadWindow(partialRead, start, count, numPoints_, sampleRate_, timeOrigin_);
    // The result points into buffers_, or is null when the window touches no sample of the file;
    // FillOutput then builds the output from zeros alone.
    const float* pairs =
        lv_iq::ReadWindowPairs(file, w, yScale_, buffers_, "Error reading data from Agilent bin data file.");
    lv_iq::FillOutput(*output_, w, pairs, sampleRate_, centerFreq_, nullptr);
    // FillOutput was given no date and leaves the field alone, so a reused output could otherwise
    // keep an earlier one.
    output_->StartDateTime() = CQDateTime();
  });
}
