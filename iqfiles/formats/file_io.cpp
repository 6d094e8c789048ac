/*
 * Common steps for reading and writing IQ files: opening, range checks, scaled reads of 16-bit
 * pairs and filling the output array. A read passes from ComputeReadWindow through ReadWindowPairs
 * to FillOutput, with ReadWindow carrying the samples to fetch and the zeros to add on either
 * side. WorkBuffers owns the memory between these steps, so the sample pointer handed on lasts
 * only until the buffers are prepared, filled or released again. Refusals are thrown as pointers
 * to CQError, which the catcher deletes.
 */
#include "iqfiles/formats/file_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/array_math.h"
#include "core/error.h"
#include "platform/text.h"

namespace lv_iq {

// Splits the request into leading zeros, samples from the file and trailing zeros, which add up to
// c when c is not negative. With P = 100, s = -3 and c = 200 there are 3 leading zeros, 100
// samples from index 0 and 97 trailing zeros.
ReadWindow ComputeReadWindow(bool partial, int64_t s, int32_t c, int64_t P, double rate, double timeOrigin) {
  ReadWindow w;
  if (!partial) {
    w.readSomething = true;
    w.first = 0;
    w.count = static_cast<int32_t>(std::min<int64_t>(P, INT32_MAX));
    w.time = timeOrigin;
    return w;
  }
  w.first = s;
  int64_t n = c;
  bool nothing = false;
  // The window ends before sample 0: s = -10 with c = 10 covers -10 to -1, all zeros.
  if (s < 0 && -s >= c) {
    nothing = true;
    w.leading = c;
  } else if (s < 0) {
    w.leading = static_cast<int32_t>(-s);
    w.first = 0;
    n = c + s;
  }
  if (!nothing && s + c > P) {
    if (s >= P) {
      nothing = true;
      w.trailing = c;
    } else {
      n = P - w.first;
      w.trailing = static_cast<int32_t>(s + c - P);
    }
  }
  w.readSomething = !nothing && n > 0;
  w.count = w.readSomething ? static_cast<int32_t>(n) : 0;
  // This is the time of the first point after the leading zeros, not of the window's start: s = -3
  // with c = 10 gives timeOrigin itself.
  w.time = static_cast<double>(s + w.leading) / rate + timeOrigin;
  return w;
}

WorkBuffers::~WorkBuffers() { Release(); }

void WorkBuffers::Release() {
  CQArrayMath::Free(ints_);
  CQArrayMath::Free(f1_);
  CQArrayMath::Free(f2_);
  // Prepare allocates wherever it finds null, and the destructor releases again, so no freed
  // pointer may stay behind.
  ints_ = nullptr;
  f1_ = f2_ = nullptr;
  capacity_ = 0;
}

void WorkBuffers::Prepare(int n) {
  const int64_t need = 2 * static_cast<int64_t>(n);
  // Buffers are replaced when too small or more than twice the need by the recorded capacity. For
  // n = 1000 the need is 2000 elements: 3000 is kept, 1500 and 5000 are not.
  if (capacity_ < need || capacity_ > 2 * need) {
    Release();
  }
  // A need beyond the int range is passed as -1, since narrowing it could yield a plausible but
  // wrong size.
  const int elements = need > INT32_MAX || need < 0 ? -1 : static_cast<int>(need);
  if (ints_ == nullptr) {
    ints_ = CQArrayMath::AllocShortInt(elements);
  }
  if (f1_ == nullptr) {
    f1_ = CQArrayMath::AllocFloat(elements);
  }
  if (f2_ == nullptr) {
    f2_ = CQArrayMath::AllocFloat(elements);
  }
  // Recorded last: if an allocation throws, the capacity is still 0 and the next call with samples
  // frees what was obtained.
  capacity_ = elements;
}

void RefuseNotRegular(const std::string& path) {
  throw new CQError(
      lv::FormatC("The file \"%s\" is %s, not a regular file: only regular files can be read.", path.c_str(),
                  lv::KindOfFile(path))
          .c_str());
}

void OpenInput(File& file, const std::string& path, const char* openError, bool messageNamesFile) {
  if (file.Open(path.c_str(), "rb")) {
    return;
  }
  // Saved at once, because the calls that follow may change errno.
  const int reason = errno;
  if (file.NotRegular()) {
    RefuseNotRegular(path);
  }
  if (messageNamesFile) {
    // The message names the file already: the reason follows it.
    throw new CQError(lv::FormatC("%s: %s.", openError, lv::ErrnoText(reason).c_str()).c_str());
  }
  throw new CQError(
      lv::FormatC("%s The file \"%s\" cannot be opened: %s.", openError, path.c_str(), lv::ErrnoText(reason).c_str()).c_str());
}

void RefuseOneFile(const std::string& dataPath, const std::string& headerPath) {
  throw new CQError(lv::FormatC("The data file \"%s\" and the header file \"%s\" are one file.", dataPath.c_str(),
                                headerPath.c_str())
                        .c_str());
}

void RefuseDataFileThatIsTheHeader(File& data, const std::string& dataPath, const std::string& headerPath) {
  struct stat header {}, opened {};
  // Device and inode are compared, so links under other names are caught, and the data side is the
  // file actually opened. If the header cannot be examined, nothing is refused here.
  if (::stat(headerPath.c_str(), &header) == 0 && ::fstat(fileno(data.get()), &opened) == 0 &&
      header.st_dev == opened.st_dev && header.st_ino == opened.st_ino) {
    data.Close();
    RefuseOneFile(dataPath, headerPath);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // Absolute first: a bare relative name has no existing part for
  // weakly_canonical to resolve, and would never equal "./name".
  auto resolved = [](const std::string& path) -> std::optional<std::filesystem::path> {
    std::error_code e;
    const std::filesystem::path whole = std::filesystem::absolute(path, e);
    if (e) return std::nullopt;
    std::filesystem::path p = std::filesystem::weakly_canonical(whole, e);
    if (e) return std::nullopt;
    return p;
  };
  const auto pa = resolved(a), pb = resolved(b);
  // Reached when at least one file cannot be examined, for instance because it does not exist yet.
  // Paths that cannot be resolved count as different.
  return pa && pb && *pa == *pb;
}

std::string ReadableNumber(double v) {
  const std::string fixed = lv::FormatC("%.6lf", v);
  const std::optional<double> back = lv::ParseDoubleC(std::string_view(fixed));
  // Six decimals are kept if they read back within one part in ten million. 1.5e-7 would become
  // "0.000000", so it takes the 17-digit form, which restores a double exactly.
  if (back && (*back == v || std::fabs(*back - v) <= 1e-7 * std::fabs(v))) {
    return fixed;
  }
  return lv::FormatC("%.17g", v);
}

void RefuseEmptyFile(const std::string& file) {
  throw new CQError(lv::FormatC("The file \"%s\" holds no samples.", file.c_str()).c_str());
}

const float* ReadScaledPairs(File& file, int64_t offset, int count, float scale, WorkBuffers& buffers,
                             const char* readError) {
  // The caller must have prepared the buffers for count samples. The integers are widened into
  // floats1 and scaled into floats2, which stays the property of buffers.
  if (!file.ReadAt(offset, buffers.ints(), 4 * static_cast<size_t>(count))) {
    throw new CQError(readError);
  }
  CQArrayMath::CopyArray(buffers.ints(), buffers.floats1(), 2 * count);
  CQArrayMath::ArrayScalarMult(buffers.floats1(), scale, buffers.floats2(), 2 * count);
  return buffers.floats2();
}

const float* ReadWindowPairs(File& file, const ReadWindow& w, float scale, WorkBuffers& buffers,
                             const char* readError) {
  if (!w.readSomething) {
    return nullptr;
  }
  buffers.Prepare(w.count);
  // The samples are taken to start at byte 0 of the file: sample 1000 lies at byte 4000.
  return ReadScaledPairs(file, 4 * w.first, w.count, scale, buffers, readError);
}

void CheckArrayToWrite(const CQCArrayTD* array) {
  if (array == nullptr) {
    throw new CQError("Null pointer to the input data array.");
  }
  if (array->GetDataPtr() == nullptr) {
    throw new CQError("Null pointer to the input data.");
  }
  if (array->GetNumPoints() < 1) {
    throw new CQError("Invalid number of input points.");
  }
  // Written as a negated comparison so that NaN is refused too.
  if (!(array->GetSampleRate() > 0.0)) {
    throw new CQError("Invalid sample rate.");
  }
}

void CheckFiniteSamples(const CQCArrayTD& array) {
  const float* parts = reinterpret_cast<const float*>(array.GetDataPtr());
  const int64_t n = 2 * static_cast<int64_t>(array.GetNumPoints());
  for (int64_t k = 0; parts != nullptr && k < n; ++k) {
    if (!std::isfinite(parts[k])) {
      throw new CQError(4, CQMessage{"The samples to write include values that are not finite."});
    }
  }
}

void CheckSampleCount(int64_t count, int64_t dataBytes, int64_t bytesPerSample) {
  // A negative dataBytes means the size is unknown and skips the second test. With 4 bytes per
  // sample, 100 samples need 400 bytes, so 399 are refused.
  if (count > INT32_MAX || (dataBytes >= 0 && count * bytesPerSample > dataBytes)) {
    throw new CQError("The file is shorter than its header states.");
  }
}

void FillOutput(CQCArrayTD& out, const ReadWindow& w, const float* pairs, double rate, double centerFreq,
                const CQDateTime* date) {
  if (w.readSomething) {
    out.Set(reinterpret_cast<const CQComplex*>(pairs), w.count, rate, w.time);
  } else {
    out.Clear();
    out.SetSampleRate(rate);
    out.SetTimeOrigin(w.time);
  }
  if (date != nullptr) {
    out.StartDateTime() = *date;
  }
  out.SetCenterFreq(centerFreq);
  // Zeros are added after Set or Clear, which would otherwise replace them; 7 samples with 3
  // leading zeros give the 10 points requested.
  if (w.leading > 0) {
    out.PrependZeroData(w.leading);
  }
  if (w.trailing > 0) {
    out.AppendZeroData(w.trailing);
  }
}

}  // namespace lv_iq
