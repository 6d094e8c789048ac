/*
 * Reads the header of a text waveform file and writes whole files of that format. Reading takes
 * the path passed in, checks four header lines, keeps count, rate and centre frequency in members
 * and copies them into the caller's description; the sample lines are not read. Writing takes the
 * path stored by SetFileName, so that call must come first, and its figures come from the array,
 * not from those members.
 */
#include "iqfiles/formats/iqtxt.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/call_stack.h"
#include "core/error.h"
#include "iqfiles/formats/file_io.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/text_reading.h"
#include "platform/text.h"

namespace {

using lv::Named;

// The number right after the key (white space allowed in between), or nothing.
template <typename T>
std::optional<T> NumberAfterKey(const std::string& line, size_t keyEnd) {
  size_t i = keyEnd;
  while (i < line.size() && lv::IsAsciiSpace(line[i])) {
    ++i;
  }
  const std::string_view rest(line.data() + i, line.size() - i);
  if constexpr (std::is_integral_v<T>) {
    // A whole number outside the 32-bit range counts as unparsed, so it cannot wrap into a wrong
    // count.
    auto v = lv::ParseIntC(rest);
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) {
      return static_cast<T>(*v);
    }
    return std::nullopt;
  } else {
    return lv::ParseDoubleC(rest);
  }
}

}  // namespace

void CLumvardTxtFile::SetFileName(const wchar_t* name) {
  Named("CLumvardTxtFile::SetFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    // A null name throws before this point and keeps the old name. An empty one clears it, after
    // which WriteToFile refuses to run.
    name_.reset();
    if (name[0] != L'\0') {
      name_ = FileNameBytes(name);
    }
    headerRead_ = false;
  });
}

bool CLumvardTxtFile::IsIQTxtFileName(const wchar_t* name) {
  return FileNameContains(name, {L".IQTXT"});
}

void CLumvardTxtFile::GetFileInfo(const char* name, CQFileInfo* info) {
  Named("CLumvardTxtFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    ReadFileParams(name);
    SetFloatFileInfo(info, numPoints_, sampleRate_, centerFreq_);
  });
}

// The members are assigned only after every check has passed, so a refused file leaves the figures
// of the previous one in place.
void CLumvardTxtFile::ReadFileParams(const char* name) {
  Named("CLumvardTxtFile::ReadFileParams", [&] {
    headerRead_ = false;
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    lv_iq::File file;
    lv_iq::OpenInput(file, name, "Error opening IQTxt input file.");
    std::string line;
    if (!file.ReadLine(line)) {
      throw new CQError("Error reading from IQTxt file. (Error reading first line.)");
    }
    // The mark may stand anywhere in the line, so text before or after it is accepted.
    if (line.find("IQTxt v1") == std::string::npos) {
      throw new CQError("File is not a correctly formatted IQTxt file. (First line should be \"IQTxt v1\".)");
    }
    struct Key {
      const char* key;
      const char* missing;
      const char* unparsed;
    };
    const Key keys[] = {
        {"NumSamples", "Error reading from IQTxt file. (Error reading NumSamples.)",
         "Error reading from IQTxt file. (Error parsing NumSamples.)"},
        {"SampleRate", "Error reading from IQTxt file. (Error reading SampleRate.)",
         "Error reading from IQTxt file. (Error parsing SampleRate.)"},
        {"CenterFreq", "Error reading from IQTxt file. (Error reading CenterFreq.)",
         "Error reading from IQTxt file. (Error parsing CenterFreq.)"},
    };
    double values[3] = {0, 0, 0};
    // The order is fixed: line two must hold NumSamples, line three SampleRate, line four
    // CenterFreq. A blank or swapped line is refused.
    for (int k = 0; k < 3; ++k) {
      if (!file.ReadLine(line)) {
        throw new CQError("Error reading from IQTxt file. (Error reading header.)");
      }
      const size_t at = line.find(keys[k].key);
      if (at == std::string::npos) {
        throw new CQError(keys[k].missing);
      }
      const size_t end = at + std::strlen(keys[k].key);
      // The count goes through the integer branch and is then widened; a double holds every 32-bit
      // integer exactly, so all three values can share one array.
      const std::optional<double> v =
          k == 0 ? [&]() -> std::optional<double> {
            auto i = NumberAfterKey<int32_t>(line, end);
            return i ? std::optional<double>(*i) : std::nullopt;
          }()
                 : NumberAfterKey<double>(line, end);
      if (!v || !std::isfinite(*v)) {
        throw new CQError(keys[k].unparsed);
      }
      values[k] = *v;
    }
    file.Close();
    // Zero samples is accepted here; only a negative count is refused.
    if (values[0] < 0) {
      throw new CQError("Invalid number of samples for an IQTxt file.");
    }
    if (!(values[1] > 0.0)) {
      throw new CQError("Invalid sample rate for an IQTxt file.");
    }
    // A rate so small that its period is not finite.
    lv_iq::RateField(values[1], name, "SampleRate");
    numPoints_ = static_cast<int64_t>(values[0]);
    sampleRate_ = values[1];
    centerFreq_ = values[2];
    headerRead_ = true;
  });
}

void CLumvardTxtFile::WriteToFile(const CQCArrayTD* array) {
  Named("CLumvardTxtFile::WriteToFile", [&] {
    lv_iq::CheckArrayToWrite(array);
    if (!name_) {
      throw new CQError("Null pointer to file name.");
    }
    // The checks come before the writer is created, so a refused array starts no output.
    lv_iq::CheckFiniteSamples(*array);
    // The header carries three decimals: a rate its reader would refuse as
    // written ("0.000" below half a millihertz, "inf") is refused here, and
    // so is a centre frequency that is not finite.
    const std::string rate = lv::FormatC("%.3lf", array->GetSampleRate());
    const std::optional<double> rateBack = lv::ParseDoubleC(std::string_view(rate));
    // The file states the rounded rate, for example 1234.568 for 1234.5678, so both the exact and
    // the rounded value must be usable.
    if (!lv_iq::IsUsableRate(array->GetSampleRate()) || !rateBack || !lv_iq::IsUsableRate(*rateBack)) {
      throw new CQError("Invalid sample rate.");
    }
    if (!std::isfinite(array->GetCenterFreq())) {
      throw new CQError("Invalid center frequency.");
    }
    const char* writeError = "Error writing the output IQTxt file.";
    lv_iq::AtomicFileWriter out(*name_, "Error creating the output IQTxt file.", lv_iq::kNameFileAndCause);
    // The count is padded to twelve characters; NumberAfterKey skips those spaces when reading.
    out.WriteText(lv::FormatC("IQTxt v1\r\nNumSamples %12d\r\nSampleRate %s\r\nCenterFreq %.3lf\r\n",
                              array->GetNumPoints(), rate.c_str(), array->GetCenterFreq()),
                  writeError);
    const CQComplex* p = array->GetDataPtr();
    std::string chunk;
    for (int i = 0; i < array->GetNumPoints(); ++i) {
      chunk += lv::FormatC("%.6e %.6e\r\n", static_cast<double>(p[i].re), static_cast<double>(p[i].im));
      // Text is gathered to save write calls. A line of two non-negative samples takes 27 bytes,
      // so a batch goes out after 2428 of them (65556 bytes).
      if (chunk.size() > 65536) {
        out.WriteText(chunk, writeError);
        chunk.clear();
      }
    }
    // Writes the last batch, which never passed the limit; for a short array that is all the
    // samples.
    out.WriteText(chunk, writeError);
    // Must stay last: an exception before it leaves the output uncommitted.
    out.Commit(writeError);
  });
}
