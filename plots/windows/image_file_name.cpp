#include "plots/windows/image_file_name.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "platform/file_names.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/save_dialog.h"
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

// True when the last component of name ends with extension, in any case of
// ASCII letters ("shot.PNG" ends with ".png"); a folder's name ("old.png.d/x")
// or an earlier part of the name ("plot.png.bak") does not count.
bool NameEndsWith(const std::wstring& name, const wchar_t* extension) {
  const std::wstring_view ext(extension);
  const size_t slash = name.rfind(L'/');
  const std::wstring_view last = std::wstring_view(name).substr(slash == std::wstring::npos ? 0 : slash + 1);
  if (last.size() <= ext.size()) {
    return false;  // nothing before the extension: no name of its own
  }
  const std::wstring_view tail = last.substr(last.size() - ext.size());
  return lv::EqualIgnoringAsciiCase(tail, ext);
}

// The type of the dialog's filter (from 1); preselected for none.
ImageFileType TypeOfFilter(int filter, ImageFileType preselected) {
  return filter >= 1 && filter <= kTypeCount ? static_cast<ImageFileType>(filter - 1) : preselected;
}

// The name written for the name chosen: with the type's extension appended
// unless its own name already ends with it.
std::wstring NameWritten(const std::wstring& chosen, ImageFileType type) {
  const TypeEntry& entry = EntryOf(type);
  const bool hasExtension =
      NameEndsWith(chosen, entry.extension) || (entry.alsoKnown != nullptr && NameEndsWith(chosen, entry.alsoKnown));
  return hasExtension ? chosen : chosen + entry.extension;
}

// The bytes of a chosen name, which reach the file system as they are.
std::string FileNameBytes(const std::wstring& name) {
  const std::optional<std::string> bytes = lv::WideToFileName(name);
  if (!bytes) {
    throw new CQError(
        lv::FormatC("The file name \"%s\" holds characters that no file name can hold.", lv::WideToUtf8(name).c_str())
            .c_str());
  }
  return *bytes;
}

}  // namespace

ImageFileChoice AskImageFile(const std::wstring& initialName, ImageFileType preselected) {
  lv::SaveDialogOptions options;
  options.file.title = L"Save Image";
  for (const TypeEntry& t : kTypes) {
    options.file.filters.push_back({t.filterName, t.pattern});
  }
  options.file.initialPath = initialName;
  options.file.selectedFilter = static_cast<int>(preselected) + 1;
  // Asked about the name written, with or without an extension appended.
  options.filesWritten = [preselected](const std::wstring& chosen, int filter) {
    return std::vector<std::wstring>{NameWritten(chosen, TypeOfFilter(filter, preselected))};
  };
  const lv::SaveChoice answer = lv::ChooseSaveFile(options);
  if (answer.path.empty()) {
    return {};
  }
  return ImageFileChoice{answer.files.front(), TypeOfFilter(answer.filter, preselected)};
}

void WriteImageFile(const lv::Bitmap& picture, const std::wstring& path, ImageFileType type, const char* failure) {
  // The encoder follows the type, whatever the name's extension says.
  const std::string bytes = FileNameBytes(path);
  std::string encoded;
  std::string why;
  if (!lv::EncodeImage(picture, lv::WideToUtf8(EntryOf(type).extension), &encoded, &why)) {
    throw new CQError(lv::FormatC("%s The file \"%s\" cannot be written: %s.", failure,
                                  lv::WideToUtf8(lv::FileNameToWide(bytes)).c_str(), why.c_str())
                          .c_str());
  }
  // The writer of the IQ and settings files: a file beside the target,
  // renamed into place; a link's target is replaced and the link kept, the
  // replaced file's mode is kept, and a read-only file, a FIFO, a socket or
  // a device is refused, naming it.
  lv::AtomicFileWriter out(bytes, failure, lv::WriterMessages::kNameFileAndCause);
  out.WriteText(encoded, failure);
  out.Commit(failure);
}
