// A GUI test fixture for the board dialogs: the Qt application, the error
// dialog replaced by a recorder, and running instrument-manager and
// data-manager threads; IQ files written into a private temp folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>

#include "core/arrays/carray.h"
#include "core/error_dialog.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/formats/wv.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/file_names.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "platform/ui_post.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"
#include "tests/support/tool_tip.h"
#include "xcvr/instr_thread.h"

namespace lv_test {

struct ShownError {
  std::wstring message;
  std::string callStack;
};

class BoardDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    // The modal bridge: the file dialogs are answered through it.
    ASSERT_TRUE(lv::StartGuiRuntime());
    previousUi_ = lv::SetUiPostTarget(&ui_);
    previousPresenter_ = SetErrorPresenter([this](CQErrorDlg& dlg) {
      shown_.push_back({dlg.Error().GetMessage() != nullptr ? dlg.Error().GetMessage() : L"",
                        dlg.Error().GetCallStack() != nullptr ? dlg.Error().GetCallStack() : ""});
    });
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("board-dialogs-" + std::to_string(getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(instr_.StartUIThread());
    ASSERT_TRUE(data_.StartUIThread());
  }
  void TearDown() override {
    instr_.StopAndJoin(10000);
    data_.StopAndJoin(10000);
    EXPECT_EQ(lv::ClearDialogAnswers(), 0);
    SetErrorPresenter(previousPresenter_);
    lv::SetUiPostTarget(previousUi_);
    lv::test_hooks::ClearAnswers();
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
    std::filesystem::remove_all(dir_);
  }

  static std::unique_ptr<CQCArrayTD> Wave(int n, double rate) {
    std::vector<CQComplex> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = CQComplex(0.5f * static_cast<float>(i % 7) - 1.0f, 0.25f);
    auto a = std::make_unique<CQCArrayTD>();
    a->Set(v.data(), n, rate, 0.0);
    return a;
  }
  // name is the file's bytes (not necessarily UTF-8); the result is the
  // name as the program holds it.
  std::wstring WriteIqbin(const std::string& name, int n, double rate) {
    const std::wstring path = lv::FileNameToWide((dir_ / name).string());
    CLumvardBinFile f;
    f.SetFileName(path.c_str());
    f.WriteToFile(Wave(n, rate).get());
    return path;
  }
  // An IQ file called name whose whole path is length characters: inside a
  // folder of the temp folder as long as that takes.
  std::wstring WriteIqbinOfPathLength(size_t length, const std::string& name) {
    const size_t used = dir_.string().size() + 1 + name.size() + 1;
    EXPECT_LT(used, length) << "the temp folder's path is too long";
    std::string folder = "Site 4 north, sector 2 uplink, captures of the field trials";
    while (folder.size() < length - used) folder += " and more";
    folder.resize(length - used);
    folder.back() = 'x';
    std::filesystem::create_directories(dir_ / folder);
    return WriteIqbin(folder + "/" + name, 1000, 1e6);
  }
  std::wstring WriteWv(const std::string& name, int n, double rate) {
    const std::wstring path = lv::Utf8ToWide((dir_ / name).string());
    CQWriteRSWvFile f;
    f.SetFileName(path.c_str());
    f.clock = rate;
    f.WriteHeader();
    f.WriteData(Wave(n, rate).get());
    return path;
  }
  std::wstring WriteText(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    FILE* f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return lv::Utf8ToWide(p.string());
  }
  std::wstring FileNameOf(int index) {
    std::wstring name;
    data_.GetParam(&name, CWMultiDataMgrThread::kParamFileName, index);
    return name;
  }
  std::unique_ptr<CQInstrIIOMultiXcvrSettings> Settings() {
    void* p = nullptr;
    instr_.GetParam(&p, kInstrGetSettings);
    return std::unique_ptr<CQInstrIIOMultiXcvrSettings>(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
  }
  void SetSettings(CQInstrIIOMultiXcvrSettings& s) { instr_.SetParam(static_cast<void*>(&s), kInstrSetSettings); }

  lv::HeadlessUiLoop ui_;
  lv::UiPostTarget* previousUi_ = nullptr;
  CQErrorPresenter previousPresenter_;
  std::vector<ShownError> shown_;
  std::filesystem::path dir_;
  CWInstrIIOMultiXcvrMgrThread instr_{4, 4};
  CWMultiDataMgrThread data_;
};

// Field id of the shown dialog holds path: it shows its end with the
// file's name (the last nameLength characters) whole, the
// whole path in its tooltip (saved as tipPng as hovering shows it). Tab
// gives it the keyboard with the path selected; Home shows its start and
// typing edits it as any text; once Tab has gone on, the file's name shows
// again. Leaves the field with path.
inline void ExpectShowsTheFileName(lv::Dialog& dialog, int id, const std::wstring& path, size_t nameLength,
                                   const std::string& tipPng) {
  QLineEdit* edit = FieldEditOf(dialog, id);
  ASSERT_NE(edit, nullptr);
  const QString text = QString::fromStdWString(path);
  ASSERT_EQ(edit->text(), text);
  EXPECT_EQ(FieldPartFault(dialog, id), "");
  const InView view = CharactersInView(edit);
  EXPECT_LE(view.first, static_cast<int>(path.size() - nameLength)) << "the file's name is cut";
  EXPECT_EQ(view.last, text.size());
  EXPECT_EQ(edit->toolTip(), text);
  bool whole = false;
  EXPECT_EQ(ShowToolTipPng(edit, tipPng, &whole), text.toStdString());
  EXPECT_TRUE(whole);
  ASSERT_TRUE(TabInto(edit));
  EXPECT_EQ(edit->selectedText(), text);
  PressKey(Qt::Key_Home);
  EXPECT_EQ(CharactersInView(edit).first, 0);
  PressKey(Qt::Key_End);
  TypeKeys(QStringLiteral("x"));
  EXPECT_EQ(edit->text(), text + QStringLiteral("x"));
  PressKey(Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), text);
  PressKey(Qt::Key_Home);
  PressTab();
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(FieldPartFault(dialog, id), "") << "after Tab";
  EXPECT_EQ(CharactersInView(edit).last, text.size()) << "after Tab";
}

}  // namespace lv_test
