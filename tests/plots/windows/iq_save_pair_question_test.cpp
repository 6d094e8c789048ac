// Save IQ Data to a pair named in a mixed case beside an older pair: a play
// of the new pair's data file would take the older header, so the save is
// refused over the open dialog, naming that header and the way out, and
// nothing is written; the dialog stays with the name typed, and the pair
// saved under the older pair's own case is asked about and then plays as
// saved by either name. The refusal and the question go to the gallery.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QMessageBox>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/gui/error_window.h"
#include "iqfiles/manager/data_manager.h"
#include "tests/plots/windows/played.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/save_dialog.h"
#include "platform/text.h"
#include "plots/plot2d.h"
#include "plots/windows/iq_save.h"
#include "plots/windows/iq_save_dialog.h"
#include "plots/windows/time_domain_model.h"
#include "tests/support/errors.h"
#include "tests/support/gui_app.h"

namespace {

namespace fs = std::filesystem;

TEST(IQSavePairQuestion, AnOlderHeaderInTheWayIsSaidOverTheDialogAndNothingIsWritten) {
  lv_test::EnsureGuiApplication();
  ASSERT_TRUE(lv::StartGuiRuntime());
  InstallLoopErrorReporting();  // as the program does: a refusal is said over the dialog
  const fs::path dir = fs::temp_directory_path() / ("lv_iqsave_question_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto W = [&](const char* name) { return lv::Utf8ToWide((dir / name).string()); };

  // The window's waveform: 64 samples of a tone at 4 MHz.
  std::vector<CQComplex> v(64);
  for (size_t k = 0; k < v.size(); ++k) {
    v[k] = CQComplex(static_cast<float>(0.5 * std::cos(0.3 * k)), static_cast<float>(0.5 * std::sin(0.3 * k)));
  }
  CQCArrayTD wave;
  wave.Set(v.data(), static_cast<int>(v.size()), 4e6, 0.0);
  CWTimeDomainModel model;
  CWPlot2D plot;
  model.plotType = 0;
  model.SetData(&wave);
  ASSERT_TRUE(model.BuildDatasets(plot));

  // An older pair in lower case, at another rate, with other samples.
  std::ofstream(dir / "rec.wvh", std::ios::binary) << "{TYPE:RAW16LE}{CLOCK:1000}{REFLEVEL:-20}";
  std::ofstream(dir / "rec.wvd", std::ios::binary) << std::string("\x10\x00\x20\x00", 4);

  const std::string oldHeader = "{TYPE:RAW16LE}{CLOCK:1000}{REFLEVEL:-20}";
  const std::string oldData("\x10\x00\x20\x00", 4);
  const auto unchanged = [&] {
    std::ifstream h(dir / "rec.wvh", std::ios::binary), d(dir / "rec.wvd", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(h), {}), oldHeader);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(d), {}), oldData);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  };

  std::vector<std::wstring> boxes;
  lv::test_hooks::SetModalShownObserver([&](lv::test_hooks::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      boxes.push_back(box->text().toStdWString());
      box->adjustSize();
      box->grab().save(QString::fromStdString(lv_test::GalleryFolder("iq_save") +
                                              (boxes.size() == 1 ? "/pair_refusal.png" : "/pair_question.png")));
    }
  });
  std::vector<lv::test_hooks::ShownSaveDialog> seen;
  lv_test::ShownErrors shown;
  lv::test_hooks::PushTypedSaveAnswer(W("rec.Wvh"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
  lv::test_hooks::PushSaveDialogCancel([&](const lv::test_hooks::ShownSaveDialog& d) { seen.push_back(d); });
  EXPECT_FALSE(RunSaveIQDataCommand(model, plot.hasData, dir.wstring()));
  EXPECT_EQ(boxes, std::vector<std::wstring>{
                       L"The file \"rec.wvh\" is in the way of saving \"rec.Wvh\" and \"rec.wvd\" in the folder \"" +
                       dir.wstring() +
                       L"\": a play of \"rec.wvd\" would then take it instead of \"rec.Wvh\".\nChoose another name, "
                       L"or rename or remove \"rec.wvh\"."});
  ASSERT_EQ(seen.size(), 1u) << "the dialog stays open after the refusal";
  EXPECT_EQ(seen[0].name, L"rec.Wvh");
  EXPECT_EQ(fs::path(seen[0].folder), dir);
  EXPECT_TRUE(shown.Entries().empty());
  unchanged();

  // Again: after the refusal the dialog that stayed open takes the name in
  // the older pair's case, which is asked about with its partner, and Yes.
  boxes.clear();
  lv::test_hooks::PushTypedSaveAnswer(W("rec.Wvh"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
  lv::test_hooks::PushTypedSaveAnswer(W("rec.wvh"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  EXPECT_TRUE(RunSaveIQDataCommand(model, plot.hasData, dir.wstring()));
  lv::test_hooks::SetModalShownObserver({});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], L"rec.wvh and rec.wvd already exist.\nDo you want to replace them?");
  EXPECT_TRUE(shown.Entries().empty());

  // The pair written under the names given, nothing else in the folder;
  // either name plays the waveform saved at its rate.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  const lv_test::PlayedData header = lv_test::PlayWhole(W("rec.wvh"));
  const lv_test::PlayedData data = lv_test::PlayWhole(W("rec.wvd"));
  EXPECT_EQ(header.rate, 4e6);
  ASSERT_EQ(header.samples.size(), v.size());
  for (size_t k = 0; k < v.size(); ++k) {
    EXPECT_NEAR(header.samples[k].re, v[k].re, 1e-4) << k;
    EXPECT_NEAR(header.samples[k].im, v[k].im, 1e-4) << k;
  }
  EXPECT_EQ(data.rate, header.rate);
  EXPECT_EQ(data.samples, header.samples);

  lv::test_hooks::ClearAnswers();
  lv::ServeGuiEvents(50);
  lv::ShutDownGuiRuntime();
  fs::remove_all(dir);
}

}  // namespace
