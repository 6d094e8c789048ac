// Showing numbers with their units in dialog fields, and the description of
// an IQ file (total time, number of points, sample rate) that the board
// transmitter pages and the AD9081 single-file dialog display.
//
// The value helpers write a scaled number into a value control and its unit
// text into a unit control, the unit chosen by the magnitude: a frequency or
// a rate with every digit it has down to a millihertz (the rate a file or a
// configuration holds, "1.47456" Gsps), a time with as many decimals as it
// needs (0 to 4). A value that is not a finite
// number writes "0" and leaves the unit as it was. A null dialog does
// nothing. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"

struct CQFileInfo;

namespace lv_xcvr_gui {

// The styles of the board dialogs' fields: an edit typed into, a file's
// path typed into (its file's name in view, the whole path in its tooltip),
// and a read-only value aligned right.
inline constexpr uint32_t kEditStyle = lv::kStyleTabStop | lv::kStyleBorder | lv::kStyleHScroll;
inline constexpr uint32_t kPathStyle = kEditStyle | lv::kStylePath;
inline constexpr uint32_t kReadOnlyStyle = lv::kStyleBorder | lv::kStyleReadOnly | lv::kStyleRight;

}  // namespace lv_xcvr_gui

void ShowTimeWithUnits(double seconds, lv::Dialog* dialog, int valueId, int unitId);
void ShowFrequencyWithUnits(double hertz, lv::Dialog* dialog, int valueId, int unitId);
void ShowSampleRateWithUnits(double samplesPerSecond, lv::Dialog* dialog, int valueId, int unitId);

// "1234567" -> "1,234,567": a comma before each group of three characters
// counted from the end, never before the first character.
std::wstring GroupThousands(const std::wstring& digits);

// The controls of one file display.
struct CQFileDisplayIds {
  int totalTime;
  int totalTimeUnits;
  int points;
  int sampleRate;
  int sampleRateUnits;
};

// Describes the file with the reader its name calls for and shows it:
// resets the display (total time 0, points "0"; the sample-rate fields keep
// what they showed), fills info through the reader, then shows points /
// rate, the points grouped by thousands and the rate. Throws a CQError for a
// name of no supported format ("The extension of the specified file does not
// match a supported file format.") and the readers' errors. A null name does
// nothing.
void DescribeIQFile(const wchar_t* name, lv::Dialog& dialog, const CQFileDisplayIds& ids, CQFileInfo& info);

// DescribeIQFile for a dialog's file field: true when the file was
// described. A failure is shown with where (the caller's name) when report
// is set and dropped otherwise.
bool ShowIQFileDescription(const wchar_t* name, bool report, const std::string& where, lv::Dialog& dialog,
                           const CQFileDisplayIds& ids, CQFileInfo& info);

// The file name a dialog's file field stands for. A name is bytes, which
// need not be UTF-8 (held as U+DC80..U+DCFF); the field shows such bytes as
// U+FFFD and its text would name another file. So the name put in the field
// is kept beside it: Name gives the kept name while the field still shows
// what was put there, and the field's text once the user has edited it.
class CQFileNameField {
 public:
  explicit CQFileNameField(int id) : id_(id) {}
  // Shows name in the field and keeps it.
  void Set(lv::Dialog& dialog, const std::wstring& name);
  std::wstring Name(const lv::Dialog& dialog) const;
  int Id() const { return id_; }

 private:
  int id_;
  std::wstring kept_;
  std::wstring shown_;  // the field's text as Set left it
};

// The Browse button of a file field: asks for an IQ file (the dialog
// starts at the file the field names, or its folder, else in the folder of
// the last file picked: IQFileDialogStart in iq_file_browse.h), puts its path in
// the field (outside any fill of the window: the user's change,
// lv::Dialog::IsItemChanged) and describes it; a file that cannot be described is reported
// (the display then shows no time and no points). True when a file was
// picked, false when the user cancelled.
bool BrowseIQFileIntoField(lv::Dialog& dialog, CQFileNameField& field, const std::string& where,
                           const CQFileDisplayIds& ids, CQFileInfo& info);
