/*
 * Reads and writes IQ binary files: a header, in version 2 a fixed-size extra block, then the
 * samples as pairs of floats, 8 bytes a sample. Reading takes three calls in order: SetFileName,
 * GetFileInfo, which checks the header and stores its values, and ReadFromFile, which uses those
 * values to fetch the chosen window into the output array. WriteToFile needs only the name and an
 * array, and refuses header values that the reader would reject. The extra block travels through
 * CQModFileInfo, which copies known fields by byte position.
 */
#include "iqfiles/formats/iqbin.h"

#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <span>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "iqfiles/formats/iqbin_layout.h"
#include "iqfiles/formats/text_reading.h"

namespace {

using lv::Named;

// A field as its byte position and length within the extra block. Bytes that no span covers, such
// as 12 to 15, are not copied.
struct FieldSpan {
  int offset;
  int size;
};

// Fields copied for every kind, then those of each kind.
constexpr FieldSpan kCommon[] = {{0, 4}, {4, 4}, {8, 4}, {16, 8}, {24, 4}, {28, 4}, {32, 8}, {40, 4}};
// The lists of the kinds overlap from byte 48 on, so what those bytes hold depends on the kind
// stored at byte 4.
constexpr FieldSpan kKind4[] = {{48, 1}, {52, 4}};
// This list reaches furthest, to byte 96; the block must be at least that long.
constexpr FieldSpan kKind5[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}, {72, 1},
                                {73, 1}, {76, 4}, {80, 4}, {84, 4}, {88, 4}, {92, 4}};
constexpr FieldSpan kKind7[] = {{48, 8}, {56, 8}, {64, 8}, {72, 8}};
constexpr FieldSpan kKind8[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}, {72, 1}, {76, 4}, {80, 8}};
constexpr FieldSpan kKind9[] = {{48, 4}, {52, 4}, {56, 4}};
constexpr FieldSpan kKind10[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4}};

// The fields of each kind that has its own.
struct KindFields {
  int32_t kind;
  std::span<const FieldSpan> fields;
};
// A kind without an entry here has just its common fields copied.
constexpr KindFields kKinds[] = {{4, kKind4}, {5, kKind5}, {7, kKind7}, {8, kKind8}, {9, kKind9}, {10, kKind10}};

void CopyFields(uint8_t* dst, const uint8_t* src, std::span<const FieldSpan> fields) {
  for (const auto& f : fields) {
    std::memcpy(dst + f.offset, src + f.offset, static_cast<size_t>(f.size));
  }
}

// Opens the .iqbin file path and reads its header, its version checked.
lv_iqbin::Header OpenAndReadHeader(lv_iq::File& file, const std::string& path) {
  lv_iq::OpenInput(file, path, "Error opening IQ binary input file.");
  lv_iqbin::Header h;
  // The header is read as raw bytes straight into the struct, so the struct's layout is the file's
  // layout.
  if (!file.Read(&h, sizeof h)) {
    throw new CQError("Error reading the header from an IQ binary file.");
  }
  // Checked before DataOffset is asked for this version's data position. The file is left just
  // after the header, where GetFileInfo goes on to read the extra block.
  if (h.version != 1 && h.version != 2) {
    throw new CQError("Invalid file version for an IQ binary file.");
  }
  return h;
}

// Marks the whole 2 MiB pages inside [p, p + n) for transparent huge pages.
// A block freshly allocated for a whole read is otherwise mapped one 4 KiB
// page at a time while the read fills it, and those faults (131072 for a
// 64 M-sample file; each far dearer on a virtual machine) cost more than the
// read itself. Only a hint: when the system refuses it, nothing changes.
void AdviseHugePages(void* p, size_t n) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  // The start is rounded up and the end down, so no neighbouring memory is touched: 6 MiB starting
  // at 3 MiB gives the range from 4 to 8 MiB.
  const uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (at + n) & ~(kHuge - 1);
  // A block without a whole 2 MiB page can give an end below begin, and the unsigned length would
  // wrap.
  if (end > begin) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

}  // namespace

// Leaves all bytes zero but the first integer, which is 1. Kind then reads as 0, which has no
// fields of its own.
void CQModFileInfo::Reset() {
  bytes_.fill(0);
  const int32_t one = 1;
  std::memcpy(bytes_.data(), &one, 4);
}

int32_t CQModFileInfo::Kind() const {
  int32_t kind;
  // The kind sits at byte 4 and is among the common fields, so CopyFrom carries it over with them.
  std::memcpy(&kind, bytes_.data() + 4, 4);
  return kind;
}

// Reads kSize bytes, then passes them through CopyFrom, so that bytes outside the known fields do
// not get in from a file.
void CQModFileInfo::CopyFromBytes(const uint8_t* bytes) {
  CQModFileInfo source;
  std::memcpy(source.bytes_.data(), bytes, kSize);
  CopyFrom(&source);
}

void CQModFileInfo::CopyFrom(const CQModFileInfo* source) {
  if (source == nullptr) {
    return;
  }
  uint8_t* d = bytes_.data();
  const uint8_t* s = source->bytes_.data();
  CopyFields(d, s, kCommon);
  // The source's kind picks the list. Bytes outside the copied fields keep what this object held
  // before; a null source changes nothing.
  const int32_t kind = source->Kind();
  for (const KindFields& k : kKinds) {
    if (k.kind == kind) {
      CopyFields(d, s, k.fields);
    }
  }
}

// GetFileInfo resets this same block, so information meant for a later WriteToFile has to be set
// after it.
void CLumvardBinFile::SetModInfo(const CQModFileInfo& info) {
  if (!modInfo_) {
    modInfo_ = std::make_unique<CQModFileInfo>();
  }
  modInfo_->CopyFrom(&info);
}

void CLumvardBinFile::SetFileName(const wchar_t* name) {
  Named("CLumvardBinFile::SetFileName", [&] {
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    name_.Set(name);
    // The stored header values belong to the earlier name; ReadFromFile refuses to run until
    // GetFileInfo has succeeded again.
    headerRead_ = false;
  });
}

bool CLumvardBinFile::IsIQBinFileName(const wchar_t* name) {
  return FileNameContains(name, {L".IQBIN"});
}

void CLumvardBinFile::GetFileInfo(const char* name, CQFileInfo* info) {
  Named("CLumvardBinFile::GetFileInfo", [&] {
    // Cleared first and set again as the last step, so a failure anywhere between leaves
    // ReadFromFile locked.
    headerRead_ = false;
    if (!modInfo_) {
      modInfo_ = std::make_unique<CQModFileInfo>();
    } else {
      // CopyFrom does not clear old bytes, so they go first; after a version 1 file, which has no
      // extra block, the reset state remains.
      modInfo_->Reset();
    }
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    if (info == nullptr) {
      throw new CQError("Null pointer to file info.");
    }
    lv_iq::File file;
    const lv_iqbin::Header h = OpenAndReadHeader(file, name);
    if (h.version == 2) {
      uint8_t extra[lv_iqbin::kExtraSize];
      if (!file.Read(extra, sizeof extra)) {
        throw new CQError("Error reading the header extra from an IQ binary file.");
      }
      modInfo_->CopyFromBytes(extra);
    }
    // What remains after the header, and after the extra block in version 2, is the room for
    // samples.
    const int64_t dataBytes = file.Size() - lv_iqbin::DataOffset(h.version);
    file.Close();
    if (h.numPoints < 0) {
      throw new CQError("Invalid number of data points for an IQ binary file.");
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(h.sampleRate > 0.0)) {
      throw new CQError("Invalid sample rate for an IQ binary file.");
    }
    // An infinite rate, or one so small that its period is not finite.
    lv_iq::RateField(h.sampleRate, name, "SampleRate");
    if (!std::isfinite(h.centerFreq)) {
      lv_iq::RefuseHeaderField(name, "CenterFreq");
    }
    if (!std::isfinite(h.timeOrigin)) {
      lv_iq::RefuseHeaderField(name, "TimeOrigin");
    }
    // At 8 bytes a sample, a header claiming 1000 samples needs 8000 data bytes.
    lv_iq::CheckSampleCount(h.numPoints, dataBytes, 8);
    // The caller's info and the members below are filled after the last check, so a refused file
    // changes neither.
    SetFloatFileInfo(info, h.numPoints, h.sampleRate, h.centerFreq);
    version_ = h.version;
    numPoints_ = h.numPoints;
    sampleRate_ = h.sampleRate;
    centerFreq_ = h.centerFreq;
    timeOrigin_ = h.timeOrigin;
    headerRead_ = true;
  });
}

void CLumvardBinFile::ReadFromFile() {
  Named("CLumvardBinFile::ReadFromFile", [&] {
    if (name_.Empty()) {
      throw new CQError("Null pointer to file name.");
    }
    if (!headerRead_) {
      throw new CQError("Programming error: ReadFileParams() must be called prior to ReadFromFile().");
    }
    if (!output_) {
      output_ = std::make_unique<CQCArrayTD>();
    }
    // The window comes from the values GetFileInfo stored, so the name given there must lead to
    // the same file as name_.
    const lv_iq::ReadWindow w =
        lv_iq::ComputeReadWindow(partialRead, start, count, numPoints_, sampleRate_, timeOrigin_);
    if (w.readSomething) {
      if (w.count <= 0) {
        lv_iq::RefuseEmptyFile(name_.Utf8());
      }
      lv_iq::File file;
      // The header is read again for its version alone, which fixes where the samples begin;
      // count, rate and times stay those stored.
      const lv_iqbin::Header h = OpenAndReadHeader(file, name_.Utf8());
      // A window starting at sample 100 begins 800 bytes into the data; w.first is 64 bits wide,
      // so the product does not overflow an int.
      if (!file.Seek(lv_iqbin::DataOffset(h.version) + 8 * w.first)) {
        throw new CQError("Error seeking to start of read in an IQ binary file.");
      }
      // The samples are stored as the array holds them: read straight into its storage.
      CQCArrayTD& out = *output_;
      // Has to be taken before SetSize, which changes the count it compares.
      const bool newBlock = out.GetNumPoints() != w.count;
      out.SetSize(w.count);
      if (newBlock) {
        AdviseHugePages(out.GetDataPtr(), 8 * static_cast<size_t>(w.count));
      }
      // The cast keeps the byte count out of 32-bit arithmetic: 300 million samples are 2.4
      // billion bytes, more than an int32 holds.
      if (!file.Read(out.GetDataPtr(), 8 * static_cast<size_t>(w.count))) {
        // A failed read may have filled part of the array; clearing it keeps those samples from
        // passing for a result.
        out.Clear();
        throw new CQError("Error reading the data from an IQ binary file.");
      }
      out.SetSampleRate(sampleRate_);
      // This is the time of the first returned sample, a leading zero if the window starts before
      // the file.
      out.SetTimeOrigin(w.time);
      out.SetValid(true);
      out.SetCenterFreq(centerFreq_);
      // A window of 20 samples from -5 on a file of 100 reads 15 and gets 5 zeros in front.
      if (w.leading > 0) {
        out.PrependZeroData(w.leading);
      }
      if (w.trailing > 0) {
        out.AppendZeroData(w.trailing);
      }
      return;
    }
    // Nothing is read when the window lies outside the file: FillOutput gets no pairs, empties the
    // array and pads it with the window's zeros.
    const float* pairs = nullptr;
    lv_iq::FillOutput(*output_, w, pairs, sampleRate_, centerFreq_, nullptr);
  });
}

void CLumvardBinFile::WriteToFile(const CQCArrayTD* array) {
  Named("CLumvardBinFile::WriteToFile", [&] {
    // All checks on the array and the name come before the writer is created, so a refused array
    // does not touch the target file.
    lv_iq::CheckArrayToWrite(array);
    if (name_.Empty()) {
      throw new CQError("Null pointer to file name.");
    }
    lv_iq::CheckFiniteSamples(*array);
    // The header numbers are written as they are: what its reader would
    // refuse (a rate that is infinite, subnormal or without a finite period,
    // a centre or time origin that is not finite) is refused here.
    if (!lv_iq::IsUsableRate(array->GetSampleRate())) {
      throw new CQError("Invalid sample rate.");
    }
    if (!std::isfinite(array->GetCenterFreq())) {
      throw new CQError("Invalid center frequency.");
    }
    if (!std::isfinite(array->GetTimeOrigin())) {
      throw new CQError("Invalid time origin.");
    }
    lv_iq::AtomicFileWriter out(name_.Utf8(), "Error creating the output IQ binary file.", lv_iq::kNameFileAndCause);
    // Version 2 is written whether or not there is modInfo_. The values follow the order of the
    // struct's fields, with the time origin before the centre frequency.
    lv_iqbin::Header h{2, array->GetNumPoints(), array->GetSampleRate(), array->GetTimeOrigin(),
                       array->GetCenterFreq()};
    out.Write(&h, sizeof h, "Error writing the header to an IQ binary file.");
    // Starts as zeros and is written even without modInfo_, because the reader expects this block
    // in every version 2 file.
    uint8_t extra[lv_iqbin::kExtraSize] = {};
    if (modInfo_) {
      std::memcpy(extra, modInfo_->Bytes(), CQModFileInfo::kSize);
    }
    out.Write(extra, sizeof extra, "Error writing the header extra to an IQ binary file.");
    // The samples go out as the array holds them, the same form ReadFromFile reads straight back
    // into its storage.
    out.Write(array->GetDataPtr(), 8 * static_cast<size_t>(array->GetNumPoints()),
              "Error writing the data to an IQ binary file.");
    // Comes last, once header, extra block and samples are all written, since this step completes
    // the replacement of the target.
    out.Commit("Error writing the data to an IQ binary file.");
  });
}
