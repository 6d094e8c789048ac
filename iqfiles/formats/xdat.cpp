/*
 * Reads a recording made of an XML header, a file of 16-bit I/Q pairs and an optional marker file,
 * whose names differ only in the extension. SetFileName must come first; ReadHeader and
 * GetFileInfo both run Parse, which checks the header and stores its values in the members;
 * ReadData then relies on those values for the window, the scale and the times. The data file is
 * opened at the first read and stays open for later ones until the header is parsed again. The
 * time of the first sample comes from the header or, on request, from the first marker. Header and
 * marker attributes are found by plain text search, not by an XML parser.
 */
#include "iqfiles/formats/xdat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/array_math.h"
#include "core/error.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/text_reading.h"
#include "platform/text.h"

using lv_iq::Named;

namespace {

// The text right after name="  (first occurrence), or nothing.
std::optional<std::string_view> AttributeValue(std::string_view text, std::string_view name) {
  // The search wants the equals sign and the double quote directly after the name, with no blanks
  // between. It knows no word boundary, so a name also matches the tail of a longer one; a caller
  // can put a blank in front, as Parse does with " count".
  const std::string key = std::string(name) + "=\"";
  const size_t at = text.find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  // The view runs on to the end of the text, past the closing quote, so callers cut it themselves.
  // It points into the caller's text and must not outlive it.
  return text.substr(at + key.size());
}

// The piece parsed still holds the closing quote and what follows, up to 128 characters, so the
// number has to end by itself. An attribute that is missing and one without a number both give
// nothing.
std::optional<double> DoubleAttribute(std::string_view text, std::string_view name) {
  const auto v = AttributeValue(text, name);
  if (!v) return std::nullopt;
  return lv::ParseDoubleC(v->substr(0, std::min<size_t>(v->size(), 128)));
}

std::optional<long long> IntAttribute(std::string_view text, std::string_view name) {
  const auto v = AttributeValue(text, name);
  if (!v) return std::nullopt;
  return lv::ParseIntC(v->substr(0, std::min<size_t>(v->size(), 128)));
}

// A frequency with its unit: the value times 1e9, 1e6 or 1e3 when the text up
// to the closing quote names GHz, MHz or kHz.
std::optional<double> FrequencyAttribute(std::string_view text, std::string_view name) {
  const auto v = AttributeValue(text, name);
  if (!v) return std::nullopt;
  const auto value = lv::ParseDoubleC(v->substr(0, std::min<size_t>(v->size(), 128)));
  if (!value) return std::nullopt;
  // Cutting at the closing quote keeps the unit of a later attribute out: in
  // center_frequency="100" span="5 MHz" the 100 stays 100 Hz. With no closing quote, find gives
  // npos and the minimum limits the text to 127 characters.
  const std::string unit = lv::AsciiUpper(v->substr(0, std::min<size_t>(v->find('"'), 127)));
  double factor = 1.0;
  if (unit.find("GHZ") != std::string::npos) {
    factor = 1e9;
  } else if (unit.find("MHZ") != std::string::npos) {
    factor = 1e6;
  } else if (unit.find("KHZ") != std::string::npos) {
    factor = 1e3;
  }
  // "2.4 GHz" gives 2.4 x 1e9; a value with no unit, or with plain Hz, keeps the factor 1. The
  // product may overflow to infinity, which Parse tests for.
  return *value * factor;
}

// "year:day-of-year:hour:minute:seconds" up to the closing quote; missing
// fields stay 0. A field out of its range (year 0..9999, day 0..366, hour
// 0..23, minute 0..59, seconds 0..60) is refused naming the file.
std::optional<CQDateTime> TimeAttribute(std::string_view text, std::string_view name, const std::string& file) {
  const auto v = AttributeValue(text, name);
  if (!v) return std::nullopt;
  const std::string_view value = v->substr(0, std::min(v->find('"'), v->size()));
  long long fields[4] = {0, 0, 0, 0};
  double seconds = 0.0;
  size_t pos = 0;
  // The first four pieces are whole numbers and the fifth is the seconds: "2024:45:13:30:10.5"
  // gives the fields 2024, 45, 13, 30 and 10.5 seconds. A piece that is not a number counts as 0,
  // just like a missing one.
  for (int i = 0; i < 5; ++i) {
    const size_t colon = value.find(':', pos);
    const std::string_view piece = value.substr(pos, colon == std::string_view::npos ? value.npos : colon - pos);
    if (i < 4) {
      fields[i] = lv::ParseIntC(piece).value_or(0);
    } else {
      seconds = lv::ParseDoubleC(piece).value_or(0.0);
    }
    if (colon == std::string_view::npos) {
      break;
    }
    pos = colon + 1;
  }
  // The range test on the seconds is written as a negation so that NaN, which fails every
  // comparison, is refused too. The tests also make the later casts to int harmless to the values.
  if (fields[0] < 0 || fields[0] > 9999 || fields[1] < 0 || fields[1] > 366 || fields[2] < 0 || fields[2] > 23 ||
      fields[3] < 0 || fields[3] > 59 || !(seconds >= 0.0 && seconds <= 60.0)) {
    lv_iq::RefuseHeaderField(file, std::string(name).c_str());
  }
  CQDateTime t;
  // With neither year nor day there is no date to convert, so t keeps the date fields it was
  // created with and only the time of day is set.
  if (fields[0] != 0 || fields[1] != 0) {
    t.SetFromDayOfYear(static_cast<int>(fields[1]), static_cast<int>(fields[0]));
  }
  t.hour = static_cast<int>(fields[2]);
  t.minute = static_cast<int>(fields[3]);
  t.second = seconds;
  return t;
}

bool HasDate(const CQDateTime& t) { return t.year != 0 || t.month != 0 || t.day != 0; }
// Exactly 00:00:00 counts as no time of day, so a marker stamped at midnight does not set the
// start time in Parse.
bool HasTimeOfDay(const CQDateTime& t) { return t.hour != 0 || t.minute != 0 || t.second != 0.0; }

// t moved by delta seconds, carried into minutes, hours and the date.
CQDateTime Shift(CQDateTime t, double delta) {
  // Rounding down makes the carry work for negative shifts as well. 00:00:10 moved by -25 s gives
  // -15 s, so one minute is borrowed and 45 s remain; minute -1 becomes 59, hour -1 becomes 23,
  // and the day goes back by one. The carry is done in double because the total of minutes or
  // seconds may be too large for an int.
  double s = t.second + delta;
  const double wholeMinutes = std::floor(s / 60.0);
  s -= wholeMinutes * 60.0;
  double minutes = t.minute + wholeMinutes;
  const double wholeHours = std::floor(minutes / 60.0);
  minutes -= wholeHours * 60.0;
  double hours = t.hour + wholeHours;
  const double wholeDays = std::floor(hours / 24.0);
  hours -= wholeDays * 24.0;
  t.second = s;
  t.minute = static_cast<int>(minutes);
  t.hour = static_cast<int>(hours);
  // Rounding can leave the seconds at exactly 60, for instance when a tiny negative value has 60
  // added, so the time of day is normalised once more and the days it returns are added. The day
  // may then lie outside its month until Normalize has run.
  const int days = NormalizeTimeOfDay(t) + static_cast<int>(wholeDays);
  t.day += days;
  t.Normalize();
  return t;
}

}  // namespace

// Only a name with one of the three known extensions loses what follows its last dot:
// "take.1.xdat" gives "take.1", while "take.1" stays whole, since its ".1" belongs to the name.
std::wstring CQReadXdatFile::MakeBaseFileName(const wchar_t* name) {
  return Named("CQReadXdatFile::MakeBaseFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    std::wstring n(name);
    if (IsXdatFileName(name)) {
      const size_t dot = n.rfind(L'.');
      if (dot != std::wstring::npos) {
        n.erase(dot);
      }
    }
    return n;
  });
}

std::wstring CQReadXdatFile::MakeHeaderFileName(const wchar_t* name) {
  return Named("CQReadXdatFile::MakeHeaderFileName", [&] {
    // The base name is made first because that call refuses a null name before it is used again
    // below.
    const std::wstring base = MakeBaseFileName(name);
    return RecordingFileName(name, base, L".xhdr");
  });
}

std::wstring CQReadXdatFile::MakeDataFileName(const wchar_t* name) {
  return Named("CQReadXdatFile::MakeDataFileName", [&] {
    const std::wstring base = MakeBaseFileName(name);
    return RecordingFileName(name, base, L".xdat");
  });
}

std::wstring CQReadXdatFile::MakeMarkerFileName(const wchar_t* name) {
  return Named("CQReadXdatFile::MakeMarkerFileName", [&] {
    const std::wstring base = MakeBaseFileName(name);
    return RecordingFileName(name, base, L".xmrk");
  });
}

bool CQReadXdatFile::IsXdatFileName(const wchar_t* name) {
  return FileNameContains(name, {L".XDAT", L".XHDR", L".XMRK"});
}

// The path is worked out from the name as it was given, at each call, so nothing has to be kept in
// step when the name changes.
std::string CQReadXdatFile::HeaderPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(name_.c_str()), L".xhdr");
}

std::string CQReadXdatFile::DataPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(name_.c_str()), L".xdat");
}

std::string CQReadXdatFile::MarkerPath() const {
  return RecordingFileToRead(name_, MakeBaseFileName(name_.c_str()), L".xmrk");
}

void CQReadXdatFile::SetFileName(const wchar_t* name) {
  Named("CQReadXdatFile::SetFileName", [&] {
    // Both names are cleared before anything can throw, so after a refused name the object has
    // none and ReadHeader reports that instead of reading the previous recording.
    baseName_.clear();
    name_.clear();
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    // The whole name, however long: a path cut short names another file.
    std::wstring base = MakeBaseFileName(name);
    CheckPairBaseName(name, base);
    // A non-empty baseName_ is what the other methods test to see that a name was set, so it is
    // stored only after the check.
    baseName_ = std::move(base);
    name_ = name;
  });
}

void CQReadXdatFile::ReadHeader() {
  Named("CQReadXdatFile::ReadHeader", [&] {
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling ReadHeader().");
    }
    Parse();
  });
}

void CQReadXdatFile::GetFileInfo(CQFileInfo* info) {
  Named("CQReadXdatFile::GetFileInfo", [&] {
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling GetFileInfo().");
    }
    // Parsing comes before the first write to info, so a header that is refused leaves the
    // caller's structure untouched. The header is read afresh at each call.
    Parse();
    info->complex = true;
    info->floatData = false;
    info->markerCount = markerCount_;
    info->numPoints = numPoints_;
    info->scale = scaleFactor_;
    info->attenuation = attenuation_;
    info->sampleRate = sampleRate_;
    info->centerFreq = centerFreq_;
    info->bandwidth = bandwidth_;
    info->firstSampleTime = startTime_;
    info->timeReference = calibrationTime_;
  });
}

void CQReadXdatFile::Parse() {
  // A data file opened under an earlier header may be an older version of
  // the recording: the next read opens the one that goes with this header.
  dataFile_.Close();
  const std::string path = HeaderPath();
  lv_iq::File file;
  lv_iq::OpenInput(file, path, lv::FormatC("Error opening Xdat header file: %s", path.c_str()).c_str(), true);
  const int64_t size = file.Size();
  // A negative size must be caught before the cast to size_t below, which would turn it into an
  // enormous length.
  if (size < 0) {
    throw new CQError("Error reading from Xdat header file.");
  }
  // A header is a few kilobytes of XML: one far larger is no header, and is
  // refused before it takes that much memory.
  if (size > kMaxHeaderBytes) {
    throw new CQError(lv::FormatC("The Xdat header file \"%s\" is larger than %lld MiB: no Xdat header is that large.",
                                  path.c_str(), static_cast<long long>(kMaxHeaderBytes >> 20))
                          .c_str());
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (!file.Read(text.data(), text.size())) {
    throw new CQError("Error reading from Xdat header file.");
  }
  file.Close();
  // Text functions stop at a zero byte, as the header is a C string.
  text.resize(std::strlen(text.c_str()));

  const auto samples = lv_iq::FieldNumber(text, "samples=\"", path, "samples");
  const auto rate = lv_iq::FieldNumber(text, "sample_rate=\"", path, "sample_rate");
  const auto scale = lv_iq::FieldNumber(text, "scale_factor=\"", path, "scale_factor");
  // Count, rate and scale have no usable default, so a header lacking one is refused; the
  // attributes looked up further down are optional.
  if (!samples) {
    throw new CQError("The number of samples was not found in the Xdat header file.");
  }
  if (!rate) {
    throw new CQError("The sample rate was not found in the Xdat header file.");
  }
  if (!scale) {
    throw new CQError("The scale factor was not found in the Xdat header file.");
  }
  const int64_t sampleCount = lv_iq::SampleCountField(*samples, path, "samples");
  // The data file is not open yet, so -1 stands in for its size and only the count itself can be
  // checked, at 4 bytes per I/Q pair. OpenDataFile repeats the check with the real size.
  lv_iq::CheckSampleCount(sampleCount, -1, 4);
  lv_iq::RateField(*rate, path, "sample_rate");
  // The check is made on the float that will be stored: 1e-60 is positive as a double but becomes
  // 0 as a float, and ReadData takes a zero scale to mean that no header was read.
  lv_iq::PositiveField(static_cast<float>(*scale), path, "scale_factor");
  // A sample is its integer times scale_factor x 65536, in float.
  lv_iq::SampleScaleField(static_cast<float>(*scale) * 65536.0f, path, "scale_factor");
  const auto attenuation = DoubleAttribute(text, "attenuation");
  const auto centre = FrequencyAttribute(text, "center_frequency");
  const auto span = FrequencyAttribute(text, "span");
  // A readable span wins, then acquisition_bandwidth; with neither, the sample rate is stored as
  // the bandwidth.
  auto bandwidth = span;
  if (!bandwidth) {
    bandwidth = FrequencyAttribute(text, "acquisition_bandwidth");
  }
  // "inf", "nan" or numbers beyond the range of their type describe nothing.
  if (attenuation && !std::isfinite(static_cast<float>(*attenuation))) {
    lv_iq::RefuseHeaderField(path, "attenuation");
  }
  if (centre && !std::isfinite(*centre)) {
    lv_iq::RefuseHeaderField(path, "center_frequency");
  }
  if (bandwidth && !std::isfinite(*bandwidth)) {
    lv_iq::RefuseHeaderField(path, span ? "span" : "acquisition_bandwidth");
  }
  // Stays 16 unless a number follows "int" in the encoding, as in "int8". A header with another
  // width is still parsed and described; only ReadData refuses it.
  int resolution = 16;
  if (const auto enc = AttributeValue(text, "data_encoding")) {
    const size_t at = enc->find("int");
    if (at != std::string_view::npos) {
      if (const auto bits = lv::ParseIntC(enc->substr(at + 3, 32))) {
        resolution = static_cast<int>(*bits);
      }
    }
  }
  const auto calibration = TimeAttribute(text, "time_calibration", path);
  const auto capture = TimeAttribute(text, "start_capture", path);

  int markerCount = 0, markerFormat = 0;
  const size_t sectionStart = text.find("<marker_files>");
  if (sectionStart != std::string::npos) {
    // The search is kept to this section, so that a count or format attribute of a later element
    // is not taken for the markers'. Without an end tag it covers at most 16383 characters.
    std::string_view section = std::string_view(text).substr(sectionStart, 16383);
    const size_t sectionEnd = section.find("</marker_files>");
    if (sectionEnd != std::string_view::npos) {
      section = section.substr(0, sectionEnd + std::strlen("</marker_files>"));
    }
    markerCount = static_cast<int>(IntAttribute(section, " count").value_or(0));
    if (const auto format = AttributeValue(section, "format")) {
      const std::string_view f = format->substr(0, std::min(format->find('"'), format->size()));
      // Only format 1 is read by ReadFirstMarker; 2 and 0 make it report no marker.
      markerFormat = f == "XML" ? 1 : f == "BIN1" ? 2 : 0;
    }
  }

  // The members are set only once the header values have passed their checks. This must precede
  // the marker step, which divides by sampleRate_ and passes markerFormat_.
  numPoints_ = sampleCount;
  sampleRate_ = *rate;
  scaleFactor_ = static_cast<float>(*scale);
  attenuation_ = static_cast<float>(attenuation.value_or(0.0));
  centerFreq_ = centre.value_or(0.0);
  bandwidth_ = bandwidth.value_or(sampleRate_);
  resolution_ = resolution;
  markerCount_ = markerCount;
  markerFormat_ = markerFormat;

  CQDateTime start = capture ? *capture : calibration.value_or(CQDateTime());
  CQXdatMarker marker;
  // useFirstMarker is tested first, so the marker file is not opened unless asked for. The stamp
  // needs both a date and a time of day to replace the start time from the header.
  if (useFirstMarker && ReadFirstMarker(&marker, markerFormat_) && HasDate(marker.timeStamp) &&
      HasTimeOfDay(marker.timeStamp)) {
    const bool inFile = marker.fileSampleNumber != -1;
    const int64_t u = inFile ? marker.fileSampleNumber : marker.absoluteSampleNumber;
    // The marker lies u samples after the start, so the start is earlier by u / rate: sample 5000
    // at 1 MHz gives -0.005 s. The limit tested next also refuses NaN and keeps the day count in
    // Shift, about 1.16 million days at 1e11 s, well within an int.
    const double delta = -static_cast<double>(u) / sampleRate_;
    // A shift beyond about 3000 years cannot come from a recording.
    if (!(std::fabs(delta) <= 1e11)) {
      lv_iq::RefuseHeaderField(MarkerPath(),
                               inFile ? "file_sample_number" : "absolute_sample_number");
    }
    start = Shift(marker.timeStamp, delta);
  }
  startTime_ = start;
  // Without a calibration time the start time serves for both, including one taken from a marker.
  calibrationTime_ = calibration ? *calibration : start;
}

bool CQReadXdatFile::ReadFirstMarker(CQXdatMarker* marker, int format) {
  return Named("CQReadXdatFile::ReadFirstMarker", [&] {
    // A format other than 1 or a missing name is an ordinary "no marker", not an error, so Parse
    // simply keeps the time from the header.
    if (marker == nullptr || format != 1 || baseName_.empty()) {
      return false;
    }
    const std::string path = MarkerPath();
    lv_iq::File file;
    if (!file.Open(path.c_str(), "rb")) {
      // No marker file is no marker; a FIFO or device there is refused.
      if (file.NotRegular()) {
        lv_iq::RefuseNotRegular(path);
      }
      return false;
    }
    std::string line;
    while (file.ReadLine(line)) {
      // The blank after "marker" keeps the "<marker_files>" tag from matching. The file is read
      // line by line, so a marker's attributes count only when they stand on the same line as its
      // opening tag.
      if (line.find("<marker ") == std::string::npos) {
        continue;
      }
      const auto number = IntAttribute(line, "marker_number");
      if (!number) {
        continue;
      }
      // The first marker line that has a number decides: unless it is marker 0, the search ends
      // without a result.
      if (*number != 0) {
        return false;
      }
      // Filled as a local copy, since a bad time stamp can still throw; the caller's marker is
      // written only when the whole line was accepted.
      CQXdatMarker m;
      m.markerNumber = 0;
      // -1 means the attribute was absent; Parse tests fileSampleNumber against it to choose
      // between the two sample numbers.
      m.absoluteSampleNumber = IntAttribute(line, "absolute_sample_number").value_or(-1);
      m.fileSampleNumber = IntAttribute(line, "file_sample_number").value_or(-1);
      m.pulseStartSample = IntAttribute(line, "pulse_start_sample").value_or(-1);
      m.pulseEndSample = IntAttribute(line, "pulse_end_sample").value_or(-1);
      if (const auto t = TimeAttribute(line, "time_stamp", path)) m.timeStamp = *t;
      // Both spellings of the attribute are accepted; if a line has both, this one wins.
      if (const auto t = TimeAttribute(line, "timestamp", path)) m.timeStamp = *t;
      for (const char* key : {"time_stamp_source", "timestamp_source"}) {
        // Only the first four characters are compared, so a value such as "IRIG-B" counts too.
        if (const auto v = AttributeValue(line, key); v && v->substr(0, 4) == "IRIG") m.irig = 1;
      }
      // A stamp with a time of day but no year takes the current UTC year. Without a time of day
      // the year stays 0.
      if (HasTimeOfDay(m.timeStamp) && m.timeStamp.year == 0) {
        m.timeStamp.year = CQErrorCurrentUtcTime().year;
      }
      *marker = m;
      return true;
    }
    return false;
  });
}

void CQReadXdatFile::OpenDataFile() {
  Named("CQReadXdatFile::OpenDataFile", [&] {
    dataFile_.Close();
    if (baseName_.empty()) {
      throw new CQError("Programming error: file name must be set before calling OpenDataFile().");
    }
    const std::string path = DataPath();
    lv_iq::OpenInput(dataFile_, path, lv::FormatC("Error opening Xdat data file: %s", path.c_str()).c_str(), true);
    lv_iq::RefuseDataFileThatIsTheHeader(dataFile_, path, HeaderPath());
    // numPoints_ comes from the header, so Parse must have run before. A count of 1000 needs 4000
    // bytes in the file.
    lv_iq::CheckSampleCount(numPoints_, dataFile_.Size(), 4);
  });
}

void CQReadXdatFile::ReadData() {
  Named("CQReadXdatFile::ReadData", [&] {
    // Parse refuses a scale or a rate of zero, so a zero here means that no header has been read.
    if (scaleFactor_ == 0.0f || sampleRate_ == 0.0) {
      throw new CQError("Programming error: ReadHeader() must be called before calling ReadData() for Xdat data files.");
    }
    if (resolution_ != 16) {
      throw new CQError("Reading of Xdat data files is only supported for 16-bit sample resolutions.");
    }
    // Successive partial reads share the open file; Parse closes it, so the first read after a new
    // header opens it again.
    if (!dataFile_.IsOpen()) {
      OpenDataFile();
    }
    if (!output_) {
      output_ = std::make_unique<CQCArrayTD>();
    }
    // Only a whole read refuses an empty recording; for a partial read the window computed below
    // settles what is read.
    if (!partialRead && numPoints_ == 0) {
      lv_iq::RefuseEmptyFile(DataPath());
    }
    // The samples of this window are scaled as they are read: with a scale_factor of 1e-9 a stored
    // 1000 becomes 1000 x 6.5536e-5 = 0.065536.
    const lv_iq::ReadWindow w = lv_iq::ComputeReadWindow(partialRead, start, count, numPoints_, sampleRate_, 0.0);
    // A whole read seeks to the beginning too, wherever earlier reads left the file.
    const float* pairs = lv_iq::ReadWindowPairs(dataFile_, w, scaleFactor_ * 65536.0f, buffers_,
                                                "Error reading data from Xdat data file.");
    lv_iq::FillOutput(*output_, w, pairs, sampleRate_, centerFreq_, &startTime_);
  });
}
