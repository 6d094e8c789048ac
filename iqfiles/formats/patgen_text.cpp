/*
 * Reads sample files that hold one number per line, in two passes over the text. The first pass
 * checks and counts the value lines, and half that count becomes the number of complex samples.
 * The second pass opens the file again and fills the output array, pairing the values as the
 * layout says. The name has to be set first; the rate and centre frequency come from the caller
 * and are copied into both the description and the output.
 */
#include "iqfiles/formats/patgen_text.h"

#include <cmath>

#include "core/error.h"
#include "iqfiles/formats/file_io.h"
#include "iqfiles/formats/text_reading.h"
#include "iqfiles/formats/file_name.h"
#include "platform/text.h"

using lv_iq::Named;

namespace {

// A value line: its first number (anything after it is ignored).
bool ValueOf(const std::string& line, double& v) { return lv_iq::ScanNumbers(line, &v, 1, false) == 1; }

// Refuses a value that would not be a finite sample: beyond the float range
// it would read as an infinity (and spoil a normalisation of every sample).
void CheckValue(double v, float scale, int64_t lineNumber, const std::wstring& name) {
  // The cast comes before the scaling, as it does where samples are stored, so the value tested is
  // the value kept: 1e39 is already infinite as a float, even with a valueScale of 0.001.
  lv_iq::CheckSampleValue(static_cast<float>(v) * scale, lv::WideToUtf8(name), lineNumber);
}

}  // namespace

void CQADIDpgTxtFile::SetFileName(const wchar_t* name) {
  Named("CQADIDpgTxtFile::SetFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    fileName_ = name;
    // The count belongs to the previous name; clearing this makes the next ReadData scan again.
    headerRead_ = false;
  });
}

void CQADIDpgTxtFile::SetFileSampleRate(double rate) {
  Named("CQADIDpgTxtFile::SetFileSampleRate", [&] {
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negative rates.
    if (!(rate > 0.0)) {
      throw new CQError("Sample rate being set to an invalid value.");
    }
    sampleRate_ = rate;
  });
}

void CQADIDpgTxtFile::ReadFileParams() {
  Named("CQADIDpgTxtFile::ReadFileParams", [&] {
    if (fileName_.empty()) {
      throw new CQError("Programming error: File name must be set before calling ReadFileParams().");
    }
    lv_iq::File file;
    lv_iq::OpenInput(file, FileNameBytes(fileName_), "Error opening input file.");
    std::string line;
    double v;
    int64_t values = 0;
    int64_t lineNumber = 0;
    while (file.ReadLine(line)) {
      ++lineNumber;
      if (ValueOf(line, v)) {
        CheckValue(v, valueScale, lineNumber, fileName_);
        ++values;
      }
    }
    file.Close();
    // An odd last value is dropped: 7 values give 3 samples, and a single value gives none and is
    // refused below.
    const int64_t n = values / 2;
    if (n == 0) {
      throw new CQError("No valid data found in input file.");
    }
    lv_iq::CheckSampleCount(n, -1, 1);
    numSamples_ = n;
    // Taken from the rate held at this moment, so a rate set later changes the bandwidth only at
    // the next scan.
    bandwidth_ = 0.8 * sampleRate_;
    headerRead_ = true;
  });
}

void CQADIDpgTxtFile::GetFileInfo(CQFileInfo* info) {
  Named("CQADIDpgTxtFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    // Every description looks at the file as it is now: a file rewritten
    // under the same name must not keep the count of its old self.
    ReadFileParams();
    info->complex = true;
    info->floatData = true;
    info->numPoints = numSamples_;
    info->sampleRate = sampleRate_;
    info->centerFreq = centerFreq_;
    // ReadData has already multiplied the samples by valueScale, so no factor is left to report.
    info->scale = 1.0f;
    info->bandwidth = bandwidth_;
    info->firstSampleTime = CQDateTime();
    info->timeReference = CQDateTime();
  });
}

void CQADIDpgTxtFile::ReadData() {
  Named("CQADIDpgTxtFile::ReadData", [&] {
    if (!output_) {
      output_ = std::make_unique<CQCArrayTD>();
    }
    if (!headerRead_) {
      ReadFileParams();
    }
    lv_iq::File file;
    lv_iq::OpenInput(file, FileNameBytes(fileName_), "Error opening input file.");
    const int n = static_cast<int>(numSamples_);
    output_->SetSize(n);
    output_->SetSampleRate(sampleRate_);
    output_->SetCenterFreq(centerFreq_);
    output_->SetBandwidth(bandwidth_);
    output_->SetTimeOrigin(0.0);
    output_->StartDateTime() = CQDateTime();
    CQComplex* out = output_->GetDataPtr();
    std::string line;
    double v = 0.0;
    int64_t lineNumber = 0;
    auto nextLine = [&] {
      if (!file.ReadLine(line)) {
        return false;
      }
      ++lineNumber;
      return true;
    };
    // Skips lines without a number; running out of lines before the counted samples are filled is
    // an error.
    auto nextValue = [&](double& x) {
      while (nextLine()) {
        if (ValueOf(line, x)) {
          CheckValue(x, valueScale, lineNumber, fileName_);
          return;
        }
      }
      throw new CQError("Error reading data from file.");
    };
    // With 7 values n is 3: values 1 to 3 become I, 4 to 6 become Q, and the seventh is never
    // read. Any layout other than 2 is read as alternating lines.
    if (layout == 2) {
      for (int k = 0; k < n; ++k) {
        nextValue(v);
        out[k].re = static_cast<float>(v) * valueScale;
      }
      for (int k = 0; k < n; ++k) {
        nextValue(v);
        out[k].im = static_cast<float>(v) * valueScale;
      }
    } else {
      int k = 0;
      while (k < n) {
        nextValue(v);
        const float i = static_cast<float>(v) * valueScale;
        // The Q must be on the very next line; otherwise the pair is abandoned.
        if (!nextLine()) {
          throw new CQError("Error reading data from file.");
        }
        double q;
        if (ValueOf(line, q)) {
          CheckValue(q, valueScale, lineNumber, fileName_);
          // k advances only on a complete pair. For the lines "1", "x", "2", "3" the count is 3 /
          // 2 = 1; the 1 is dropped at "x" and the sample is (2, 3), times valueScale.
          out[k++] = CQComplex(i, static_cast<float>(q) * valueScale);
        }
      }
    }
    file.Close();
  });
}
