#include "xcvr/gui/value_display.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "iqfiles/formats/file_info.h"
#include "iqfiles/formats/file_name.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/iqtxt.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/wv.h"
#include "platform/text.h"
#include "workers/gui/field_text.h"
#include "xcvr/gui/iq_file_browse.h"

namespace {

// Value and unit texts are built in buffers of this many characters.
constexpr size_t kValueTextChars = 16;

struct Scale {
  double limit;  // used while |value| < limit
  double divisor;
  const wchar_t* unit;
};

// resolution: the step below which a rate's or frequency's digits are noise
// (every digit above it shown); 0 for a time, shown with 0 to 4 decimals.
void ShowScaled(double value, lv::Dialog* dialog, int valueId, int unitId, const Scale* scales, int count,
                double lastDivisor, const wchar_t* lastUnit, double resolution) {
  if (dialog == nullptr) return;
  if (!std::isfinite(value)) {
    dialog->SetItemText(valueId, L"0");
    return;
  }
  const double a = std::fabs(value);
  double divisor = lastDivisor;
  const wchar_t* unit = lastUnit;
  for (int i = 0; i < count; ++i) {
    if (a < scales[i].limit) {
      divisor = scales[i].divisor;
      unit = scales[i].unit;
      break;
    }
  }
  const double scaled = value / divisor;
  std::wstring text = resolution > 0.0 ? lv_fields::FormatFieldNumber(scaled, {0, resolution}, divisor)
                                       : lv::FormatCW(L"%.*lf", CountSignificantDecimals(scaled), scaled);
  if (text.size() >= kValueTextChars && resolution == 0.0) {
    // Too long for the field (a huge number in the largest unit): the short
    // exponent form always fits.
    text = lv::FormatCW(L"%.6lg", scaled);
  }
  dialog->SetItemText(valueId, text);
  dialog->SetItemText(unitId, unit);
}

// What the display needs of any reader.
struct Reader {
  virtual ~Reader() = default;
  virtual void Describe(const wchar_t* name, CQFileInfo* info) = 0;
};

template <typename R>
struct NamedReader : Reader {
  void Describe(const wchar_t* name, CQFileInfo* info) override {
    r.SetFileName(name);
    r.GetFileInfo(info);
  }
  R r;
};

// The .iqbin and .iqtxt readers take the name they stored.
template <typename R>
struct StoredNameReader : Reader {
  void Describe(const wchar_t* name, CQFileInfo* info) override {
    r.SetFileName(name);
    r.GetFileInfo(r.GetFileNameUtf8(), info);
  }
  R r;
};

std::unique_ptr<Reader> ReaderFor(const wchar_t* name) {
  // Tested in this order on the file-name part only; ".WV" comes after the
  // header/data pair whose extensions contain it.
  if (FileNameContains(name, {L".SIQH", L".SIQD"})) return std::make_unique<NamedReader<CQSIQFile>>();
  if (FileNameContains(name, {L".IQBIN"})) return std::make_unique<StoredNameReader<CLumvardBinFile>>();
  if (FileNameContains(name, {L".IQTXT"})) return std::make_unique<StoredNameReader<CLumvardTxtFile>>();
  if (FileNameContains(name, {L".WVH", L".WVD"})) return std::make_unique<NamedReader<CQRSWvdhFile>>();
  if (FileNameContains(name, {L".WV"})) return std::make_unique<NamedReader<CQReadRSWvFile>>();
  throw new CQError("The extension of the specified file does not match a supported file format.");
}

}  // namespace

void ShowTimeWithUnits(double seconds, lv::Dialog* dialog, int valueId, int unitId) {
  static const Scale kScales[] = {
      {1e-9, 1e-12, L"psec"}, {1e-6, 1e-9, L"nsec"}, {1e-3, 1e-6, L"\u00B5sec"}, {1.0, 1e-3, L"msec"}};
  ShowScaled(seconds, dialog, valueId, unitId, kScales, 4, 1.0, L"sec", 0.0);
}

void ShowFrequencyWithUnits(double hertz, lv::Dialog* dialog, int valueId, int unitId) {
  static const Scale kScales[] = {{1e3, 1.0, L"Hz"}, {1e6, 1e3, L"kHz"}, {1e9, 1e6, L"MHz"}};
  ShowScaled(hertz, dialog, valueId, unitId, kScales, 3, 1e9, L"GHz", lv_fields::kHertzResolution);
}

void ShowSampleRateWithUnits(double samplesPerSecond, lv::Dialog* dialog, int valueId, int unitId) {
  static const Scale kScales[] = {{1e3, 1.0, L"sps"}, {1e6, 1e3, L"ksps"}, {1e9, 1e6, L"Msps"}};
  // A rate has the resolution of a frequency.
  ShowScaled(samplesPerSecond, dialog, valueId, unitId, kScales, 3, 1e9, L"Gsps", lv_fields::kHertzResolution);
}

std::wstring GroupThousands(const std::wstring& digits) {
  // Built in a buffer of 1024 characters; a text whose grouped form would not
  // fit stays ungrouped.
  constexpr size_t kCapacity = 1024;
  const size_t n = digits.size();
  if (n <= 3) return digits;
  const size_t grouped = n + (n - 1) / 3;
  if (grouped + 1 > kCapacity) return digits;
  std::wstring out;
  out.reserve(grouped);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(L',');
    out.push_back(digits[i]);
  }
  return out;
}

void DescribeIQFile(const wchar_t* name, lv::Dialog& dialog, const CQFileDisplayIds& ids, CQFileInfo& info) {
  if (name == nullptr) return;
  ShowTimeWithUnits(0.0, &dialog, ids.totalTime, ids.totalTimeUnits);
  dialog.SetItemText(ids.points, L"0");
  std::unique_ptr<Reader> reader = ReaderFor(name);
  reader->Describe(name, &info);
  reader.reset();
  const double duration = static_cast<double>(info.numPoints) / info.sampleRate;
  ShowTimeWithUnits(duration, &dialog, ids.totalTime, ids.totalTimeUnits);
  wchar_t points[32];
  std::swprintf(points, 32, L"%lld", static_cast<long long>(info.numPoints));
  dialog.SetItemText(ids.points, GroupThousands(points));
  ShowSampleRateWithUnits(info.sampleRate, &dialog, ids.sampleRate, ids.sampleRateUnits);
}

bool ShowIQFileDescription(const wchar_t* name, bool report, const std::string& where, lv::Dialog& dialog,
                           const CQFileDisplayIds& ids, CQFileInfo& info) {
  const auto describe = [&] { DescribeIQFile(name, dialog, ids, info); };
  if (report) return lv::NamedShown(where, describe);
  return lv::Swallowed("a description nobody asked for leaves the fields it could not fill", describe);
}

void CQFileNameField::Set(lv::Dialog& dialog, const std::wstring& name) {
  dialog.SetItemText(id_, name);
  kept_ = name;
  // A field whose change of the user's a fill keeps holds the user's text:
  // the name's own text stands for it.
  shown_ = dialog.IsKeptByFill(id_) ? name : dialog.GetItemText(id_);
}

std::wstring CQFileNameField::Name(const lv::Dialog& dialog) const {
  std::wstring text = dialog.GetItemText(id_);
  return text == shown_ ? kept_ : text;
}

bool BrowseIQFileIntoField(lv::Dialog& dialog, CQFileNameField& field, const std::string& where,
                           const CQFileDisplayIds& ids, CQFileInfo& info) {
  // The dialog starts at the file the field names (the name it stands for,
  // its bytes), or where the last pick was made.
  const std::wstring chosen = BrowseForIQFile(field.Name(dialog));
  if (chosen.empty()) return false;
  // The field takes the picked name whether or not its header can be
  // described: the user sees what was picked and why it cannot play, and the
  // Start check refuses the file all the same.
  // The pick is the user's change, as a typed name would be: the field
  // holds another name than the window showed (lv::Dialog::IsItemChanged),
  // which a settings change read in meanwhile leaves.
  field.Set(dialog, chosen);
  ShowIQFileDescription(chosen.c_str(), true, where, dialog, ids, info);
  return true;
}
