// Shared pieces of the IQ file readers and writers: the read window of a
// partial read and the reusable work buffers (the file handle and the writer
// that replaces its target whole come from core/files.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/arrays/carray.h"
#include "core/files.h"

namespace lv_iq {

// The samples a read takes from a file of P points, and the zeros around them.
struct ReadWindow {
  bool readSomething = false;
  int64_t first = 0;     // first file sample
  int32_t count = 0;     // samples read from the file
  int32_t leading = 0;   // zeros before them
  int32_t trailing = 0;  // zeros after them
  double time = 0.0;     // time of the first returned sample
};

// A whole read (partial false) takes all P points; a partial read of c
// samples from s always returns c samples, zeros where the window leaves the
// file, the first at time origin + s / rate.
ReadWindow ComputeReadWindow(bool partial, int64_t s, int32_t c, int64_t P, double rate, double timeOrigin);

// Three work buffers (16-bit integers, floats, floats) of a common capacity,
// reused while the capacity lies between 2n and 4n elements.
class WorkBuffers {
 public:
  WorkBuffers() = default;
  ~WorkBuffers();
  WorkBuffers(const WorkBuffers&) = delete;
  WorkBuffers& operator=(const WorkBuffers&) = delete;

  // Room for n complex samples (2n elements each). Allocation failures are
  // CQError code 1 naming the allocator.
  void Prepare(int n);
  int16_t* ints() { return ints_; }
  float* floats1() { return f1_; }
  float* floats2() { return f2_; }

 private:
  void Release();
  int16_t* ints_ = nullptr;
  float* f1_ = nullptr;
  float* f2_ = nullptr;
  int capacity_ = 0;
};

// The file handle and the replacing writer live in core/files.h, where the
// settings store uses the same writer.
using File = lv::File;
using AtomicFileWriter = lv::AtomicFileWriter;
// The writers' failures name the file and the system's reason, as every
// save of the program does.
inline constexpr lv::WriterMessages kNameFileAndCause = lv::WriterMessages::kNameFileAndCause;

// Opens an input file for reading (File::Open: without blocking, regular
// files only) or throws a CQError: for a path that is not a regular file, a
// message naming the file and what it is; for a file that cannot be opened,
// openError followed by the file's name and the system's reason, or (when
// messageNamesFile says that openError ends with the file's name) openError,
// ": " and the reason.
void OpenInput(File& file, const std::string& path, const char* openError, bool messageNamesFile = false);
// The refusal of a path that is not a regular file, naming it and what it is.
[[noreturn]] void RefuseNotRegular(const std::string& path);

// A pair whose data file is its header file (one a link to the other): a
// CQError naming both.
[[noreturn]] void RefuseOneFile(const std::string& dataPath, const std::string& headerPath);
// Refuses the data file just opened (closing it) when it is the header file
// under another name, a symbolic or a hard link: its samples would be the
// header's text.
void RefuseDataFileThatIsTheHeader(File& data, const std::string& dataPath, const std::string& headerPath);

// True when the two names lead to one file: the same device and inode when
// both exist, else the same path once links and dots are resolved.
bool SameFile(const std::string& a, const std::string& b);

// A header number in the six-decimal form, or with 17 significant digits
// when six decimals would not bring it back (a rate below a microhertz would
// be written as 0 and refused by the reader).
std::string ReadableNumber(double v);

// Refuses a whole read of a file that holds no samples, naming the file.
[[noreturn]] void RefuseEmptyFile(const std::string& file);

// A sample count from a header checked against what the file holds (bytes of
// data after the header), the int32 range and the allocator's limit.
void CheckSampleCount(int64_t count, int64_t dataBytes, int64_t bytesPerSample);

// Reads count 16-bit I/Q pairs from byte offset `offset` of the file into
// the buffers' integers (in blocks, see lv::SetBetweenBlocks) and returns them as floats times scale (the second
// float buffer); fails with readError. The buffers must be prepared for count.
const float* ReadScaledPairs(File& file, int64_t offset, int count, float scale, WorkBuffers& buffers,
                             const char* readError);
// The same for the samples of a read window from a data file whose pairs
// start at byte 0: prepares the buffers and reads; null when the window reads
// nothing from the file.
const float* ReadWindowPairs(File& file, const ReadWindow& w, float scale, WorkBuffers& buffers,
                             const char* readError);

// The checks of the system's own writers (.iqbin, .iqtxt) on the array to
// write: an array with samples, at least one, and a positive sample rate.
void CheckArrayToWrite(const CQCArrayTD* array);

// Writers refuse samples that are not finite (a NaN or an infinity would be
// written as a number, or spoil the scaling of every other sample): CQError
// code 4, before anything is written.
void CheckFiniteSamples(const CQCArrayTD& array);

// Sets the output array from n interleaved float pairs at the given rate and
// time, or (nothing read) empties it with that rate and time; then pads.
void FillOutput(CQCArrayTD& out, const ReadWindow& w, const float* pairs, double rate, double centerFreq,
                const CQDateTime* date);

}  // namespace lv_iq
