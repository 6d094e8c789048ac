// Fuzz target: the settings store and the recall chains.
//
// Input: the bytes of a settings file. The processing settings of the four
// transmitters, the transceiver settings and the data manager's inputs are
// recalled from it, saved into a new file (through the save chain the
// program uses), recalled from that and saved again.
//
// Oracle: a bad file or value fails with a CQError or is left unread, never
// a crash; a refused save leaves neither the file nor its temporary file;
// settings survive save and recall: the second save is byte-equal
// to the first, and the processing records and the input file names
// recalled from the saved file equal the ones recalled from the input
// (where they hold no NaN).
//
// The input's bytes are also one string value (up to its first zero byte),
// taken as a file name's bytes and as Latin-1 text: saved between two other
// keys it comes back exactly (quotes inside it, a last quote followed by
// more text, bytes that are not UTF-8 included) and leaves the keys around
// it as they were; a value holding a line end is refused at save, and the
// previous file then stays byte for byte.
#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "iqfiles/manager/data_manager.h"
#include "workers/settings_file.h"
#include "xcvr/instr_settings.h"

namespace {

constexpr const char* kTarget = "settings";
const wchar_t* const kPrefixes[] = {L"Xmtr:0:", L"Xmtr:1:", L"Xmtr:2:", L"Xmtr:3:"};

struct Everything {
  std::array<CQSampleRateMgrSettings, 4> processing;
  CQInstrIIOMultiXcvrSettings xcvr{4, 4};
  CQMultiDataMgr files;
};

// Recalls everything from the file; false when the store failed.
bool Recall(const std::string& name, Everything& all) {
  CQAppSettings store;
  store.SetFileName(lv_fuzz::ScratchDir() / name);
  try {
    for (size_t i = 0; i < all.processing.size(); ++i) all.processing[i].RecallSettings(&store, kPrefixes[i]);
    all.xcvr.RecallSettings(&store);
    all.files.RecallSettings(&store);
    return true;
  } catch (CQError* e) {
    delete e;
    return false;
  }
}

// Saves everything into the file as the program's save chain does (a
// temporary file that replaces the target at the end); false when the store
// refused a value, and the target is then left as it was.
bool Save(const std::string& name, Everything& all) {
  CQAppSettings store;
  store.SetFileName(lv_fuzz::ScratchDir() / name);
  try {
    // A save that is not committed is abandoned when it goes.
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    for (size_t i = 0; i < all.processing.size(); ++i) all.processing[i].SaveSettings(save.get(), kPrefixes[i]);
    all.xcvr.SaveSettings(save.get());
    all.files.SaveSettings(save.get());
    save->Commit();
    return true;
  } catch (CQError* e) {
    // A recalled value the store cannot write back unchanged is refused;
    // that is the one failure a save may have here.
    delete e;
    return false;
  }
}

// One string value saved between two keys and read back (see above).
void CheckStringValue(const std::wstring& text) {
  const std::string old = "Settings File v1\r\nOld = 1\r\n";
  lv_fuzz::WriteFile("value.config", old);
  CQAppSettings store;
  store.SetFileName(lv_fuzz::ScratchDir() / "value.config");
  bool refused = false;
  try {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    save->SetValue(L"A:Before", L"before");
    save->SetValue(L"A:Text", text.c_str());
    save->SetValue(L"A:After", L"after");
    save->Commit();
  } catch (CQError* e) {
    delete e;
    refused = true;
  }
  const bool lineEnd = text.find_first_of(L"\r\n") != std::wstring::npos;
  LV_FUZZ_CHECK(kTarget, refused || !lineEnd, "a value with a line end was saved");
  if (refused) {
    // Beyond a line end, only a line too long for a settings line is refused.
    LV_FUZZ_CHECK(kTarget, lineEnd || text.size() * 4 + 16 > CQAppSettings::kMaxLineBytes,
                  "a string value was refused");
    LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("value.config") == old, "a refused save changed the file");
    return;
  }
  try {
    std::wstring back;
    const bool found = store.GetValue(L"A:Text", &back);
    LV_FUZZ_CHECK(kTarget, found == !text.empty(), "a saved string value is not found (or an empty one is)");
    LV_FUZZ_CHECK(kTarget, !found || back == text, "a string value did not come back as saved");
    for (const auto& [key, want] : {std::pair{L"A:Before", L"before"}, std::pair{L"A:After", L"after"}}) {
      std::wstring other;
      LV_FUZZ_CHECK(kTarget, store.GetValue(key, &other) && other == want,
                    "a string value changed the key next to it");
    }
    int32_t shadow = 0;
    LV_FUZZ_CHECK(kTarget, !store.GetValue(L"Old", &shadow), "a string value passed for another key");
  } catch (CQError* e) {
    const std::string message = lv::WideToUtf8(e->GetMessage() != nullptr ? e->GetMessage() : L"");
    delete e;
    lv_fuzz::Fail(kTarget, "a saved string value does not read back: " + message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view value = input.substr(0, std::min(input.find('\0'), size_t{4096}));
  CheckStringValue(lv::FileNameToWide(value));
  CheckStringValue(lv::Latin1ToWide(value));
  std::filesystem::remove(lv_fuzz::ScratchDir() / "value.config");
  lv_fuzz::WriteFile("in.config", input);
  std::filesystem::remove(lv_fuzz::ScratchDir() / "one.config");
  std::filesystem::remove(lv_fuzz::ScratchDir() / "two.config");
  Everything first;
  if (!Recall("in.config", first)) return 0;
  if (!Save("one.config", first)) {
    // Only the input is left: neither the target nor a temporary file.
    bool left = false;
    for (const auto& e : std::filesystem::directory_iterator(lv_fuzz::ScratchDir())) {
      left = left || e.path().filename() != "in.config";
    }
    LV_FUZZ_CHECK(kTarget, !left, "a refused save left a file behind");
    return 0;
  }
  Everything second;
  LV_FUZZ_CHECK(kTarget, Recall("one.config", second), "a saved file does not recall");
  LV_FUZZ_CHECK(kTarget, Save("two.config", second), "settings recalled from a saved file do not save");
  LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("one.config") == lv_fuzz::ReadFile("two.config"),
                "save, recall and save again changed the file");
  for (int32_t i = 0; i < CQMultiDataMgr::kNumInputs; ++i) {
    const wchar_t* a = first.files.GetIQFileName(i);
    const wchar_t* b = second.files.GetIQFileName(i);
    LV_FUZZ_CHECK(kTarget, std::wstring(a != nullptr ? a : L"") == std::wstring(b != nullptr ? b : L""),
                  "the file name of input " + std::to_string(i) + " changed in save and recall");
  }
  for (size_t i = 0; i < first.processing.size(); ++i) {
    const bool noNaN = first.processing[i] == first.processing[i];
    LV_FUZZ_CHECK(kTarget, !noNaN || first.processing[i] == second.processing[i],
                  "processing settings of transmitter " + std::to_string(i) + " changed in save and recall");
  }
  return 0;
}
