#include "plots/windows/image_file_name.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/gui/dialogs.h"
#include "platform/gui/save_file_choice.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

struct TypeEntry {
  const wchar_t* filterName;
  const wchar_t* pattern;
  const wchar_t* extension;  // appended to a name without it; chooses the encoder
  const wchar_t* alsoKnown;  // another spelling a name may already carry, or null
};

constexpr TypeEntry kTypes[] = {
    {L"Bitmap Files (*.bmp)", L"*.bmp", L".bmp", nullptr},
    {L"JPEG Files (*.jpg)", L"*.jpg", L".jpg", L".jpeg"},
    {L"GIF Files (*.gif)", L"*.gif", L".gif", nullptr},
    {L"PNG Files (*.png)", L"*.png", L".png", nullptr},
};
constexpr int kTypeCount = static_cast<int>(std::size(kTypes));

const TypeEntry& EntryOf(ImageFileType type) {
  const int i = static_cast<int>(type);
  return kTypes[i >= 0 && i < kTypeCount ? i : static_cast<int>(ImageFileType::kPng)];
}

// Lower-case ASCII copy, for finding an extension anywhere in a name.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  return s;
}

}  // namespace

ImageFileChoice AskImageFile(const std::wstring& initialName, ImageFileType preselected) {
  lv::FileDialogOptions options;
  options.title = L"Save Image";
  for (const TypeEntry& t : kTypes) {
    options.filters.push_back({t.filterName, t.pattern});
  }
  options.initialPath = initialName;
  const lv::SaveFileChoice answer =
      lv::ShowSaveFileDialogWithFilter(options, static_cast<int>(preselected), true);
  if (answer.path.empty()) {
    return {};
  }
  ImageFileChoice choice;
  choice.type = answer.filterIndex >= 0 && answer.filterIndex < kTypeCount ? static_cast<ImageFileType>(answer.filterIndex)
                                                                           : preselected;
  const TypeEntry& entry = EntryOf(choice.type);
  std::wstring name = answer.path;
  const std::wstring lower = Lower(name);
  const bool hasExtension = lower.find(entry.extension) != std::wstring::npos ||
                            (entry.alsoKnown != nullptr && lower.find(entry.alsoKnown) != std::wstring::npos);
  if (!hasExtension) {
    name += entry.extension;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(name), ec)) {
      const std::wstring question =
          std::filesystem::path(name).filename().wstring() + L" already exists.\nDo you want to replace it?";
      if (lv::ShowMessageBox(question, L"Save Image", lv::MessageSeverity::kWarning, lv::MessageButtons::kYesNo) !=
          lv::kIdYes) {
        return {};
      }
    }
  }
  choice.path = std::move(name);
  return choice;
}

bool WriteImageFile(const lv::Bitmap& picture, const std::wstring& path, ImageFileType type) {
  // The encoder follows the type: the picture is written under a name with
  // the type's extension next to the target, then renamed into place.
  const std::filesystem::path target(path);
  std::filesystem::path temp = target;
  temp += std::wstring(L".part") + EntryOf(type).extension;
  return lv::ReplaceThroughTemporary(target, temp,
                                     [&] { return lv::SaveImageFile(picture, lv::WideToUtf8(temp.wstring())); });
}
