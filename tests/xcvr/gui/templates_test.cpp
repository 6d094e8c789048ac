// The dialog templates of the board sheets' pages: each holds the dialog
// invariants (inside the page, no overlap, ids used once); the file-contents
// fields are read-only.
#include <gtest/gtest.h>

#include "tests/support/dialog_invariants.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/gui/board_xmtr_pages.h"

namespace {

TEST(BoardTemplates, EveryPageHoldsTheDialogInvariants) {
  for (lv::DialogTemplate (*make)() :
       {AD9081CommonPageTemplate, AD9361CommonPageTemplate, AD9371CommonPageTemplate, ADRV9009CommonPageTemplate,
        AD9081XmtrPageTemplate, AD9361XmtrPageTemplate, AD9371XmtrPageTemplate, ADRV9009XmtrPageTemplate}) {
    lv_test::ExpectTemplateInvariants(make());
  }
}

TEST(BoardTemplates, TheFileContentsAreReadOnlyAndTheFileNameIsTypedInto) {
  const lv::DialogTemplate t = AD9361XmtrPageTemplate();
  for (int id : {kIdcAD9361XmtrTotalTime, kIdcAD9361XmtrPoints, kIdcAD9361XmtrSampleRate}) {
    ASSERT_NE(lv::FindControl(t, id), nullptr) << id;
    EXPECT_TRUE(lv::FindControl(t, id)->style & lv::kStyleReadOnly) << id;
  }
  ASSERT_NE(lv::FindControl(t, kIdcAD9361XmtrFileName), nullptr);
  EXPECT_FALSE(lv::FindControl(t, kIdcAD9361XmtrFileName)->style & lv::kStyleReadOnly);
}

}  // namespace
