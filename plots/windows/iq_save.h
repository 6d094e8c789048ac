// Saving a waveform as an IQ file: one writer, chosen by the final extension
// of the file name (".iqbin", ".iqtxt", ".wvd" or ".wvh", ".wv", ".txt";
// upper or lower case), writes the whole waveform into one format. A name
// that ends in none of them, or an empty waveform, is refused with a message
// and nothing is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "iqfiles/formats/recording_save.h"

class CQCArrayTD;

enum class IQSaveFormat { kNone, kIQBin, kIQTxt, kRSWvdh, kRSWv, kADIVSATxt };

// The format of a path by the extension of its file-name part (after the last
// '/' and its last '.'); kNone without one or for any other.
IQSaveFormat IQSaveFormatOf(const wchar_t* path);

// A save to a path, worked out once before anything is written; the
// question before the save, its refusal and the writer all use it.
struct IQSaveTarget {
  std::wstring path;
  // Every file the save writes, for the question before replacing: path,
  // and for the .wvh/.wvd pair the partner too (its extension in the case
  // of the one given: "rec.WVH" gives "rec.WVD"); nothing for a name no
  // writer takes.
  std::vector<std::wstring> files;
  // The .wvh/.wvd pair's save, which its writer follows; for a text file
  // named as a .bin.txt/.bin pair's header, the save of that half.
  std::optional<RecordingSave> pair;
};

// The save to path. A pair that a file of its folder stands in the way of
// is refused (CQError naming that file and the way out; see RecordingSave),
// before any question, and so is a text file named as a .bin.txt/.bin
// pair's header that a play would take with another file; no save removes
// a file.
IQSaveTarget PlanIQSave(const std::wstring& path);

// Writes the samples, rate and centre frequency of input to the target's
// path in the format of its extension, under the names the target gives (a
// pair refused when its folder changed since the target was made so that
// the save would not be the one planned). Failures are CQError* with
// "SaveIQData" appended.
void SaveIQData(const CQCArrayTD* input, const IQSaveTarget& target);
// The same for a target made now (PlanIQSave).
void SaveIQData(const CQCArrayTD* input, const wchar_t* path);

// The save dialog's type list, in order (index 1 is "All Supported Files").
// The extension (with the dot) a file-type index gives a typed name; empty for
// index 1 and for any index beyond the list.
std::wstring IQSaveExtensionOfFilter(int filterIndex);
// What the name box holds after the user chose filter index: unchanged for
// index 1, an empty name or an index without an extension; otherwise the
// name without its extension (from the last '.' of the file's own name, not
// of a folder's) plus the type's extension.
std::wstring IQSaveNameForFilter(const std::wstring& name, int filterIndex);

inline constexpr const char* kIQSaveNoDataMessage = "There is no IQ data to save.";
inline constexpr const char* kIQSaveUnknownTypeMessage =
    "The file name must end in .iqbin, .iqtxt, .wvd, .wvh, .wv or .txt to choose the format of the IQ file.";
