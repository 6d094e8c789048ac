/*
 * Describes the dialog's controls and moves values between them, a band list and the inherited
 * measOn. The constructor gives the base its fields in the order offset, bandwidth, offset,
 * bandwidth, so band i owns field indices 2 * i and 2 * i + 1; showing and accepting both depend
 * on that order. The base calls OnShowWindow once the unit buttons exist. OnAccept gathers
 * everything in local bands first, so a refused field throws before measOn or the list is touched.
 */
#include "plots/windows/pib_dialog.h"

#include "core/error.h"
#include "core/error_dialog.h"

// The template pieces and the field helpers of the settings dialogs.
using namespace lv_plot_dlg;

namespace {


// Per band: its box, and offset and bandwidth fields with their buttons.
struct BandIds {
  int on;
  int offset;
  int offsetUnits;
  int bw;
  int bwUnits;
};
// Spelled out because the ids follow no common pattern: the box of band 1 comes before its fields
// (1289), that of band 2 after them (1298).
constexpr BandIds kBands[2] = {
    {kIdcPiBBand1On, kIdcPiBBand1Offset, kIdcPiBBand1OffsetUnits, kIdcPiBBand1BW, kIdcPiBBand1BWUnits},
    {kIdcPiBBand2On, kIdcPiBBand2Offset, kIdcPiBBand2OffsetUnits, kIdcPiBBand2BW, kIdcPiBBand2BWUnits},
};

void AddBand(std::vector<lv::ControlTemplate>& c, const wchar_t* group, const BandIds& b, int y) {
  c.push_back(Group(group, 7, y, 226, 60));
  c.push_back(Check(b.on, L"Band on", 14, y + 12, 100));
  c.push_back(Label(L"Offset frequency", 14, y + 28, 114));
  c.push_back(Edit(b.offset, 130, y + 26, 60));
  c.push_back(Placeholder(b.offsetUnits, 194, y + 26, 36));
  c.push_back(Label(L"Bandwidth", 14, y + 44, 114));
  c.push_back(Edit(b.bw, 130, y + 42, 60));
  c.push_back(Placeholder(b.bwUnits, 194, y + 42, 36));
}

}  // namespace

lv::DialogTemplate PiBDialogTemplate() {
  lv::DialogTemplate t;
  t.name = "PIBDialog";
  t.caption = L"Power in A Band";
  t.width = 240;
  t.height = 232;
  auto& c = t.controls;
  c.push_back(Check(kIdcPiBOn, L"Power in a band measurement on", 7, 7, 200));
  // Each band group is 60 high, so tops of 22 and 88 leave a gap of 6 (22 + 60 = 82), and the
  // averaging group at 154 keeps the same gap.
  AddBand(c, L"Band 1", kBands[0], 22);
  AddBand(c, L"Band 2", kBands[1], 88);
  lv_plot_dlg::AddAveragingGroup(c, kIdcPiBAvgOn, kIdcPiBNumAvgs, 154);
  c.push_back(Button(kIdcPiBAccept, L"Accept", 129, 210, true));
  c.push_back(Button(kIdcPiBCancel, L"Cancel", 183, 210, false));
  return t;
}

CWPiBDlg::CWPiBDlg()
    : CWMeasBandsDlgBase(PiBDialogTemplate(), kIdcPiBAccept, kIdcPiBCancel,
                         {{kBands[0].offset, kBands[0].offsetUnits},
                          {kBands[0].bw, kBands[0].bwUnits},
                          {kBands[1].offset, kBands[1].offsetUnits},
                          {kBands[1].bw, kBands[1].bwUnits}}),
      list_(std::make_unique<CQPiBMeasBandList>(2)) {
  std::vector<Reaction> reactions;
  for (const BandIds& b : kBands) {
    reactions.push_back({b.on, kIdcPiBOn, lv::kChecked});
    // Touching a field or its unit button ticks two boxes, the measurement's and the band's own,
    // hence two rows for each source.
    for (int source : {b.offset, b.offsetUnits, b.bw, b.bwUnits}) {
      reactions.push_back({source, kIdcPiBOn, lv::kChecked});
      reactions.push_back({source, b.on, lv::kChecked});
    }
  }
  reactions.push_back({kIdcPiBNumAvgs, kIdcPiBAvgOn, lv::kChecked});
  reactions.push_back({kIdcPiBNumAvgs, kIdcPiBOn, lv::kChecked});
  SetReactions(std::move(reactions));
}

CWPiBDlg::~CWPiBDlg() = default;

void CWPiBDlg::OnShowWindow() {
  lv::NamedShown("CWPiBDlg::OnShowWindow", [&] {
    // Only a list of two bands is shown; any other keeps the empty fields.
    if (list_->GetSize() != 2) {
      return;
    }
    for (int i = 0; i < 2; ++i) {
      const CQPiBMeasBand* band = list_->GetItem(i);
      ShowField(static_cast<size_t>(2 * i), band->freq);
      ShowField(static_cast<size_t>(2 * i + 1), band->bandwidth);
      // Must follow both ShowField calls: writing a text reports an edit, and the reactions would
      // tick the box of a band that is off.
      SetCheck(kBands[i].on, band->on ? lv::kChecked : lv::kUnchecked);
    }
    // The averaging is shown from the first band alone; OnAccept writes one common setting to
    // both.
    const CQPiBMeasBand* first = list_->GetItem(0);
    SetItemText(kIdcPiBNumAvgs, lv_plot_dlg::FormatInt(first->avgFactor));
    SetCheck(kIdcPiBAvgOn, first->avgOn ? lv::kChecked : lv::kUnchecked);
    // Comes last because writing any of the texts above ticks this box through the reactions.
    SetCheck(kIdcPiBOn, measOn ? lv::kChecked : lv::kUnchecked);
  });
}

void CWPiBDlg::OnAccept() {
  lv::NamedShown("CWPiBDlg::OnAccept", [&] {
    // The values that were shown: those of a two-band list, else the
    // defaults of a new band.
    CQPiBMeasBand shown[2];
    const bool filled = list_->GetSize() == 2;
    if (filled) {
      shown[0].Set(list_->GetItem(0));
      shown[1].Set(list_->GetItem(1));
    }
    CQPiBMeasBand bands[2];
    for (int i = 0; i < 2; ++i) {
      bands[i].on = GetCheck(kBands[i].on) == lv::kChecked;
      // The fields of a band that is off are not read, so their text cannot refuse Accept; that
      // band keeps the values of a new CQPiBMeasBand.
      if (bands[i].on) {
        // A refused field is named with its group: "Band 2: Bandwidth". A
        // field of an unfilled list, shown empty and left empty, keeps the
        // default it stood for.
        const std::wstring band = L"Band " + std::to_wstring(i + 1) + L": ";
        // Here units is the index of the field in the base, not a control id: band 2 reads its
        // offset as field 2 and its bandwidth as field 3.
        const auto read = [&](int id, int units, const wchar_t* label, double shownValue) {
          if (!filled && GetItemText(id).empty()) return shownValue;
          return RequireField(static_cast<size_t>(units), (band + label).c_str());
        };
        bands[i].freq = read(kBands[i].offset, 2 * i, L"Offset frequency", shown[i].freq);
        bands[i].bandwidth = read(kBands[i].bw, 2 * i + 1, L"Bandwidth", shown[i].bandwidth);
      }
    }
    const lv_plot_dlg::Averaging avg = lv_plot_dlg::ReadAveraging(*this, kIdcPiBAvgOn, kIdcPiBNumAvgs);
    for (CQPiBMeasBand& band : bands) {
      band.avgOn = avg.on;
      band.avgFactor = avg.factor;
    }
    // Storing starts only here, after the last read that can throw.
    measOn = GetCheck(kIdcPiBOn) == lv::kChecked;
    if (list_->GetSize() != 2) {
      list_->SetSize(2);
    }
    list_->SetItem(0, &bands[0]);
    list_->SetItem(1, &bands[1]);
    EndDialog(1);
  });
}
