// CWPiBDlg ("Power in A Band") on real widgets: its template, a two-band list
// shown with units, an unfilled list shown empty, the boxes that edits tick,
// and the two bands Accept stores.
#include "plots/windows/pib_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/plots/windows/dialog_fixture.h"

namespace {

using lv::DialogStep;

// Fill gives the dialog a known list before Run, and Band reads the list back afterwards. Tests
// that skip Fill start from a dialog whose list has no bands.
class PiBDlgTest : public lv_test::SettingsDialogTest {
 protected:
  // A window's list of two bands: band 1 on, band 2 off, averaging on.
  static void Fill(CWPiBDlg& d, bool on = true) {
    // The constructor's 2 does not yet give the list any bands; SetSize makes the two places that
    // SetItem fills below.
    CQPiBMeasBandList list(2);
    list.SetSize(2);
    CQPiBMeasBand b1;
    b1.on = true;
    b1.freq = -1.25e6;
    b1.bandwidth = 500e3;
    b1.avgOn = true;
    b1.avgFactor = 6;
    CQPiBMeasBand b2;
    b2.on = false;
    b2.freq = 3e6;
    b2.bandwidth = 2e6;
    // Both bands carry the same averaging because the dialog has one box and one count for the
    // two.
    b2.avgOn = true;
    b2.avgFactor = 6;
    list.SetItem(0, &b1);
    list.SetItem(1, &b2);
    // The bands and the list are locals that end with this function, so the tests rely on the
    // dialog holding its own copies.
    d.BandList().Set(&list);
    d.measOn = on;
  }
  // There is no check of the index or the pointer: i must be below the list's size, which is why
  // tests starting from an unfilled list assert the size first.
  static const CQPiBMeasBand& Band(CWPiBDlg& d, int i) { return *d.BandList().GetItem(i); }
};

TEST_F(PiBDlgTest, TemplateControlsSitAtTheirRectangles) {
  CWPiBDlg d;
  EXPECT_EQ(d.Template().name, "PIBDialog");
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      EXPECT_EQ(dlg.GetCaption(), L"Power in A Band");
                      ExpectDialogInvariants(dlg);
                    }),
                    DialogStep::Click(kIdcPiBCancel)}),
            0);
}

TEST_F(PiBDlgTest, ShowsTwoBandsInTheirUnitsWithTheStoredSwitches) {
  CWPiBDlg d;
  // The measurement is stored as off although band 1 is on. An edit of a band would tick the
  // measurement box, so finding it clear below shows that filling the controls does not count as
  // an edit.
  Fill(d, false);
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      // The unit follows the size of the value: -1.25e6 shows as -1.250 MHz, while
                      // 500e3 is under a million and shows as 500.000 kHz.
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand1Offset), L"-1.250");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand1OffsetUnits), L"MHz");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand1BW), L"500.000");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand1BWUnits), L"kHz");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand2Offset), L"3.000");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand2BW), L"2.000");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBNumAvgs), L"6");
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBBand1On), lv::kChecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBBand2On), lv::kUnchecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBAvgOn), lv::kChecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBOn), lv::kUnchecked);
                    }),
                    DialogStep::Escape()}),
            0);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PiBDlgTest, AnUnfilledListShowsEmptyFieldsThenTheStoredBands) {
  CWPiBDlg d;
  ASSERT_EQ(d.BandList().GetSize(), 0);
  // With no band to show, the fields are blank rather than "0.000" or "0", and every box is clear.
  auto empty = [](lv::Dialog& dlg) {
    for (int id : {kIdcPiBBand1Offset, kIdcPiBBand1BW, kIdcPiBBand2Offset, kIdcPiBBand2BW, kIdcPiBNumAvgs}) {
      EXPECT_EQ(dlg.GetItemText(id), L"") << id;
    }
    for (int id : {kIdcPiBBand1On, kIdcPiBBand2On, kIdcPiBAvgOn, kIdcPiBOn}) {
      EXPECT_EQ(dlg.GetCheck(id), lv::kUnchecked) << id;
    }
  };
  // Typing 40 ticks band 2 and the measurement, as no step here touches those boxes. The unit is
  // chosen after the number, and Accept reads the two together: 40 times 1e3 gives 40e3.
  EXPECT_EQ(Run(d, {Read(empty), DialogStep::Type(kIdcPiBBand2BW, L"40"),
                    ChooseUnit(kIdcPiBBand2BWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz)),
                    DialogStep::Click(kIdcPiBAccept)}),
            1);
  // Accept grows the list from no bands to two, even though one band was edited. The ASSERT also
  // keeps the Band calls below within the list.
  ASSERT_EQ(d.BandList().GetSize(), 2);
  EXPECT_TRUE(d.measOn);
  // Band 1 was left off: the band defaults.
  EXPECT_FALSE(Band(d, 0).on);
  EXPECT_EQ(Band(d, 0).freq, 0.0);
  EXPECT_EQ(Band(d, 0).bandwidth, 1e6);
  // Band 2: its offset text was empty, so the shown default stays.
  EXPECT_TRUE(Band(d, 1).on);
  EXPECT_EQ(Band(d, 1).freq, 0.0);
  EXPECT_DOUBLE_EQ(Band(d, 1).bandwidth, 40e3);
  // The averaging box was off and its count blank, so both bands get no averaging and a factor of
  // 1.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Band(d, i).avgOn);
    EXPECT_EQ(Band(d, i).avgFactor, 1);
  }
  // The next opening shows what was stored.
  EXPECT_EQ(Run(d, {Read([](lv::Dialog& dlg) {
                      // The same object is opened a second time. Band 2's 40e3 comes back as
                      // 40.000 kHz, and band 1, though off, now shows its default width of 1e6 as
                      // 1.000 instead of a blank.
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand2BW), L"40.000");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand2BWUnits), L"kHz");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBBand1BW), L"1.000");
                      EXPECT_EQ(dlg.GetItemText(kIdcPiBNumAvgs), L"1");
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBBand2On), lv::kChecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcPiBOn), lv::kChecked);
                    }),
                    DialogStep::Escape()}),
            0);
}

TEST_F(PiBDlgTest, EditsAndBandBoxesTickTheMeasurementAndTheirBand) {
  struct Case {
    const char* name;
    DialogStep step;
    int band;  // the band box it ticks (0: none)
  };
  const Case cases[] = {
      {"band 1 box", DialogStep::Check(kIdcPiBBand1On, lv::kChecked), kIdcPiBBand1On},
      {"band 1 offset", DialogStep::Type(kIdcPiBBand1Offset, L"1"), kIdcPiBBand1On},
      {"band 1 bandwidth unit", ChooseUnit(kIdcPiBBand1BWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kHz)),
       kIdcPiBBand1On},
      {"band 2 offset", DialogStep::Type(kIdcPiBBand2Offset, L"2"), kIdcPiBBand2On},
      {"band 2 bandwidth", DialogStep::Type(kIdcPiBBand2BW, L"3"), kIdcPiBBand2On},
      {"number of averages", DialogStep::Type(kIdcPiBNumAvgs, L"4"), kIdcPiBAvgOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPiBDlg d;
    // The boxes are read while the dialog is open, straight after the step, and Cancel ends it, so
    // this covers the live controls and not what is stored.
    EXPECT_EQ(Run(d, {c.step, Read([&](lv::Dialog& dlg) {
                        EXPECT_EQ(dlg.GetCheck(kIdcPiBOn), lv::kChecked);
                        for (int box : {kIdcPiBBand1On, kIdcPiBBand2On, kIdcPiBAvgOn}) {
                          // The unfilled dialog starts with its boxes clear, so a tick comes from
                          // the step: "band 2 offset" must tick band 2 and leave band 1 and
                          // averaging alone.
                          EXPECT_EQ(dlg.GetCheck(box), box == c.band ? lv::kChecked : lv::kUnchecked) << box;
                        }
                      }),
                      DialogStep::Click(kIdcPiBCancel)}),
              0);
  }
}

TEST_F(PiBDlgTest, AcceptStoresBothBandsAndTheirCommonAveraging) {
  struct Case {
    const char* name;
    const wchar_t* count;
    int box;
    bool on;
    int factor;
  };
  // The count is held to at least 1, so "0" is stored as 1. With the box cleared the typed 10 is
  // dropped and the factor is 1 again.
  const Case cases[] = {
      {"count", L"10", lv::kChecked, true, 10},
      {"zero becomes one", L"0", lv::kChecked, true, 1},
      {"box cleared", L"10", lv::kUnchecked, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPiBDlg d;
    Fill(d, false);
    // The averaging box is set after the count is typed, because typing a count ticks it; in the
    // other order the "box cleared" row would end up ticked. The offset and the width are read in
    // the MHz shown, so 0.25 becomes 0.25e6.
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcPiBBand1Offset, L"-2"), DialogStep::Type(kIdcPiBBand2BW, L"0.25"),
                      DialogStep::Type(kIdcPiBNumAvgs, c.count), DialogStep::Check(kIdcPiBAvgOn, c.box),
                      DialogStep::Click(kIdcPiBAccept)}),
              1);
    EXPECT_TRUE(d.measOn);
    ASSERT_EQ(d.BandList().GetSize(), 2);
    EXPECT_TRUE(Band(d, 0).on);
    EXPECT_DOUBLE_EQ(Band(d, 0).freq, -2e6);
    // This width was not edited: it went out as 500.000 kHz and must come back as the same value.
    EXPECT_DOUBLE_EQ(Band(d, 0).bandwidth, 500e3);
    EXPECT_TRUE(Band(d, 1).on);  // typing ticked it
    EXPECT_DOUBLE_EQ(Band(d, 1).freq, 3e6);
    EXPECT_DOUBLE_EQ(Band(d, 1).bandwidth, 0.25e6);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Band(d, i).avgOn, c.on) << i;
      EXPECT_EQ(Band(d, i).avgFactor, c.factor) << i;
    }
  }
}

TEST_F(PiBDlgTest, ABandSwitchedOffIsStoredWithTheDefaults) {
  CWPiBDlg d;
  Fill(d);
  // Clearing the box discards what the band held: -1.25e6 becomes 0 and 500e3 becomes 1e6. Band 2
  // was already off when loaded, and Accept replaces its 3e6 offset in the same way.
  EXPECT_EQ(Run(d, {DialogStep::Check(kIdcPiBBand1On, lv::kUnchecked), DialogStep::Click(kIdcPiBAccept)}), 1);
  EXPECT_FALSE(Band(d, 0).on);
  EXPECT_EQ(Band(d, 0).freq, 0.0);
  EXPECT_EQ(Band(d, 0).bandwidth, 1e6);
  EXPECT_FALSE(Band(d, 1).on);
  EXPECT_EQ(Band(d, 1).freq, 0.0);
}

// A field of a band that is on, or the number of averages while averaging
// is on, whose text is not wholly a number refuses Accept naming it with its
// band; the dialog stays open and the list stays as it was. Band 2 is off:
// its fields are not read.
TEST_F(PiBDlgTest, TextsThatAreNotWhollyANumberAreRefusedNamingTheirField) {
  // A band's field is named with its band, while the number of averages, shared by both, has no
  // such prefix. "500 kHz" is refused because the unit belongs to the button, not the text.
  const FieldText cases[] = {
      {kIdcPiBBand1Offset, L"-1,25", L"Band 1: Offset frequency"},
      {kIdcPiBBand1BW, L"500 kHz", L"Band 1: Bandwidth"},
      {kIdcPiBNumAvgs, L"six", L"Number of averages"},
  };
  for (const FieldText& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    CWPiBDlg d;
    Fill(d, false);
    // Typing "?" ticks band 2, so its box must be cleared afterwards. Were it left on, the "?"
    // would be read too and could be refused as well as the field under test.
    ExpectRefused(d, c, kIdcPiBAccept, kIdcPiBCancel,
                  {DialogStep::Type(kIdcPiBBand2BW, L"?"), DialogStep::Check(kIdcPiBBand2On, lv::kUnchecked)});
    // The edits tick the measurement box on screen, so measOn still being false shows that the
    // refused Accept stored nothing of it.
    EXPECT_FALSE(d.measOn);
    EXPECT_EQ(Band(d, 0).freq, -1.25e6);
    EXPECT_EQ(Band(d, 0).bandwidth, 500e3);
    EXPECT_EQ(Band(d, 0).avgFactor, 6);
    EXPECT_FALSE(Band(d, 1).on);
  }
}

TEST_F(PiBDlgTest, CancelEscapeAndCloseBoxAnswerZeroAndChangeNothing) {
  for (const DialogStep& end : {DialogStep::Click(kIdcPiBCancel), DialogStep::Escape(), DialogStep::CloseBox()}) {
    CWPiBDlg d;
    // The typed offset ticks band 1 and the measurement on screen, yet measOn stays false and the
    // list stays without bands.
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcPiBBand1Offset, L"5"), end}), 0);
    EXPECT_FALSE(d.measOn);
    EXPECT_EQ(d.BandList().GetSize(), 0);
  }
}

TEST_F(PiBDlgTest, Gallery) {
  CWPiBDlg d;
  Fill(d);
  EXPECT_EQ(Run(d, {DialogStep::SavePng(lv_test::DialogPngPath("pib_dialog")), ExpectAccessible(), DialogStep::Escape()}), 0);
}

// A screen reader tells the two "Band on" boxes apart by their bands, and
// Tab goes through each band in its order: box, field, unit button.
TEST_F(PiBDlgTest, BandBoxesAreNamedByTheirBandsAndUnitButtonsFollowTheirFields) {
  CWPiBDlg d;
  Fill(d);
  std::vector<std::string> order;
  EXPECT_EQ(Run(d, {ReadTabOrder(order), DialogStep::Escape()}), 0);
  // The unit is part of each button's spoken name and follows the filled values: band 1's width of
  // 500e3 reads kHz, band 2's 2e6 reads MHz.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Power in a band measurement on", "Band 1: Band on", "Band 1: Offset frequency",
                       "Band 1: Offset frequency unit: MHz", "Band 1: Bandwidth", "Band 1: Bandwidth unit: kHz",
                       "Band 2: Band on", "Band 2: Offset frequency", "Band 2: Offset frequency unit: MHz",
                       "Band 2: Bandwidth", "Band 2: Bandwidth unit: MHz", "Averaging on", "Number of averages",
                       "Accept", "Cancel"}));
}

}  // namespace
