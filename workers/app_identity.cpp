/*
 * Keeps one process-wide record of the running product, its user directory and the settings type,
 * and points the settings store at a file in that directory. Name lookups pass a type code through
 * one check and give back fixed texts, while the Initialize methods fill the record that the
 * getters read under its mutex. The settings paths are built on the user directory, so
 * CWAppDirectories::Initialize has to succeed before CWAppSettings::Initialize can.
 */
#include "workers/app_identity.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/call_stack.h"
#include "core/error.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/version.h"

namespace {

constexpr const wchar_t* kProductName = L"Lumvard Sorvek";
// The program file on this platform.
constexpr const wchar_t* kExecutableName = L"lumvard-sorvek";
constexpr const wchar_t* kDefaultSettingsFile = L"Lumvard Sorvek Settings.config";
constexpr const wchar_t* kStartupSettingsFile = L"Lumvard Sorvek Startup Settings.config";

// The mutex is not recursive, so code that holds it must not call a getter that locks it again. An
// empty userDirectory means that the directory is not set up. appType and settingsAppType are
// filled by different Initialize methods.
struct Identity {
  std::mutex mutex;
  std::wstring productName;
  std::wstring versionText;
  int32_t appType = 0;
  std::optional<std::filesystem::path> userDirectory;
  int32_t settingsAppType = 0;
};

// Built on first use, so static initialisers can reach it in any order. It takes no lock itself;
// callers lock the mutex before they touch a field.
Identity& Data() {
  static Identity data;
  return data;
}

// Created by static initialisation, like the store it stands for.
[[maybe_unused]] CQAppSettings& g_storeAtStart = CWAppSettings::GetSettings();

void CopyInto(const std::wstring& text, wchar_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 1) {
    throw new CQError("Null pointer to input string.");
  }
  // The capacity includes the terminator: the 14 characters of kProductName with a capacity of 4
  // give n = 3, so the buffer gets "Lum" and a zero. The check above keeps capacity - 1 from going
  // negative and becoming a huge size_t.
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), n * sizeof(wchar_t));
  buffer[n] = L'\0';
}

const wchar_t* ForCode(int32_t code, const wchar_t* text) {
  if (code != CQAppType::kLumvardSorvek) {
    throw new CQError("Unknown application type.");
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// CQAppType

std::wstring CQAppType::CutVersionText(std::wstring_view version) {
  size_t dots = 0;
  for (size_t i = 0; i < version.size(); ++i) {
    if (version[i] == L'.' && ++dots == 3) {
      return std::wstring(version.substr(0, i));
    }
  }
  return std::wstring(version);
}

void CQAppType::Initialize() {
  lv::Named("CQAppType::Initialize", [&] {
    const std::wstring name = AppName(kLumvardSorvek);
    std::lock_guard<std::mutex> lock(Data().mutex);
    Data().productName = name;
    Data().appType = kLumvardSorvek;
    Data().versionText = CutVersionText(lv::kVersionTextW);
  });
}

std::wstring CQAppType::AppName(int32_t code) {
  return lv::Named("CQAppType::MakeAppNameString", [&] {
    return ForCode(code, kProductName);
  });
}

std::wstring CQAppType::AppFileName(int32_t code) {
  return lv::Named("CQAppType::MakeAppFileNameString", [&] {
    return ForCode(code, kExecutableName);
  });
}

void CQAppType::MakeAppNameString(int32_t code, wchar_t* buffer, int32_t capacity) {
  // Called outside the lambda below because AppName already runs under the same operation name.
  // The code is therefore checked before the buffer is.
  const std::wstring text = AppName(code);
  lv::Named("CQAppType::MakeAppNameString", [&] {
    CopyInto(text, buffer, capacity);
  });
}

void CQAppType::MakeAppFileNameString(int32_t code, wchar_t* buffer, int32_t capacity) {
  const std::wstring text = AppFileName(code);
  lv::Named("CQAppType::MakeAppFileNameString", [&] {
    CopyInto(text, buffer, capacity);
  });
}

std::wstring CQAppType::DefaultSettingsFileName(int32_t code) {
  return lv::Named("CQAppType::DefaultSettingsFileName", [&] {
    return ForCode(code, kDefaultSettingsFile);
  });
}

std::wstring CQAppType::StartupSettingsFileName(int32_t code) {
  return lv::Named("CQAppType::StartupSettingsFileName", [&] {
    return ForCode(code, kStartupSettingsFile);
  });
}

std::wstring CQAppType::GetProductName() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  return Data().productName;
}

std::wstring CQAppType::GetVersionText() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  return Data().versionText;
}

int32_t CQAppType::GetAppType() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  return Data().appType;
}

// ---------------------------------------------------------------------------
// CWAppDirectories

void CWAppDirectories::Initialize() {
  lv::Named("CWAppDirectories::Initialize", [&] {
    {
      std::lock_guard<std::mutex> lock(Data().mutex);
      // Cleared first, so that a repeated call that fails leaves no old directory behind and
      // GetUserDirectory raises its error instead.
      Data().userDirectory.reset();
    }
    const std::optional<std::filesystem::path> dir = lv::UserDirectoryPath();
    // Both folder levels are created; an existing folder is fine.
    if (!dir || !lv::EnsureDirectory(*dir)) {
      throw new CQError("Cannot determine the user settings folder.");
    }
    std::lock_guard<std::mutex> lock(Data().mutex);
    Data().userDirectory = *dir;
  });
}

std::filesystem::path CWAppDirectories::GetUserDirectory() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  if (!Data().userDirectory) {
    throw new CQError(
        "Programming error: CWAppDirectories::Initialize() must be called during application start up.",
        "CWAppDirectories::GetUserDirectory");
  }
  return *Data().userDirectory;
}

std::wstring CWAppDirectories::GetUserDirectoryText() {
  std::wstring text = lv::NarrowToWide(GetUserDirectory().string());
  // The empty test comes first because back() needs at least one character.
  if (text.empty() || text.back() != L'/') {
    text += L'/';
  }
  return text;
}

void CWAppDirectories::ResetForTesting() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  Data().userDirectory.reset();
}

// ---------------------------------------------------------------------------
// CWAppSettings

CQAppSettings& CWAppSettings::GetSettings() {
  static CQAppSettings store;
  return store;
}

int32_t CWAppSettings::GetAppType() {
  std::lock_guard<std::mutex> lock(Data().mutex);
  return Data().settingsAppType;
}

std::filesystem::path CWAppSettings::DefaultSettingsPath() {
  return CWAppDirectories::GetUserDirectory() / lv::WideToUtf8(kDefaultSettingsFile);
}

std::filesystem::path CWAppSettings::StartupSettingsPath() {
  return CWAppDirectories::GetUserDirectory() / lv::WideToUtf8(kStartupSettingsFile);
}

void CWAppSettings::Initialize() {
  lv::Named("CWAppSettings::Initialize", [&] {
    {
      // The inner scope releases the mutex before DefaultSettingsPath runs, which locks it again
      // through GetUserDirectory; holding it across both would deadlock.
      std::lock_guard<std::mutex> lock(Data().mutex);
      Data().settingsAppType = CQAppType::kLumvardSorvek;
    }
    GetSettings().SetFileName(DefaultSettingsPath());
  });
}

void CWAppSettings::SetFileName(const wchar_t* path) {
  lv::Named("CWAppSettings::SetFileName", [&] {
    GetSettings().SetFileName(path);
  });
}

void CWAppSettings::SetFileNameToStartupSettings() {
  lv::Named("CWAppSettings::SetFileNameToStartupSettings", [&] {
    // This is the class's own GetAppType, which reads settingsAppType, so running
    // CQAppType::Initialize alone does not satisfy the test.
    if (GetAppType() != CQAppType::kLumvardSorvek) {
      throw new CQError("Invalid app type.");
    }
    GetSettings().SetFileName(StartupSettingsPath());
  });
}

