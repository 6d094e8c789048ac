#include "xcvr/gui/iq_file_browse.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/file_names.h"
#include "platform/gui/dialogs.h"

namespace {

namespace fs = std::filesystem;

std::vector<lv::FileFilter> ParseFilter(const std::wstring& text) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t bar = text.find(L'|', start);
    const size_t end = bar == std::wstring::npos ? text.size() : bar;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<lv::FileFilter> out;
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    out.push_back({parts[i], parts[i + 1]});
  }
  return out;
}

// The folder of the last file picked in this run ("" before the first).
std::wstring& LastPickedFolder() {
  static std::wstring folder;
  return folder;
}

// A name the dialog can be given: its bytes are UTF-8 (a byte that is not
// is held as U+DC80..U+DCFF, which the dialog would turn into another name).
bool DialogCanName(const std::wstring& name) {
  for (const wchar_t c : name) {
    if (c >= 0xDC80 && c <= 0xDCFF) return false;
  }
  return true;
}

// The name as an absolute path of its bytes (relative to the working
// folder); none for a name no file can have.
std::optional<fs::path> AbsolutePath(const std::wstring& name) {
  const std::optional<std::string> bytes = lv::WideToFileName(name);
  if (!bytes || bytes->empty()) return std::nullopt;
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(*bytes), ec);
  if (ec) return std::nullopt;
  return path;
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

// The single-file waveform (.wv), which the data manager plays, is offered
// beside the formats of the header/data pairs and the system's own files.
const wchar_t* const kIQFileDialogFilter =
    L"All Files|*.iqbin;*.iqtxt;*.siqd;*.wvd;*.wv|IQBin Files|*.iqbin|IQTxt Files|*.iqtxt|Siqd Files|*.siqd|"
    L"RS wvd Files|*.wvd|RS wv Files|*.wv||";

std::wstring IQFileDialogStart(const std::wstring& current) {
  if (const std::optional<fs::path> file = AbsolutePath(current)) {
    const fs::path folder = file->parent_path();
    const std::wstring folderName = lv::FileNameToWide(folder.string());
    if (DialogCanName(folderName) && IsFolder(folder)) {
      std::error_code ec;
      const std::wstring fileName = lv::FileNameToWide(file->string());
      // A name that ends in "/" names its folder itself.
      if (file->has_filename() && DialogCanName(fileName) && fs::is_regular_file(*file, ec)) return fileName;
      return folderName;
    }
  }
  const std::wstring& last = LastPickedFolder();
  if (!last.empty() && DialogCanName(last)) {
    const std::optional<fs::path> folder = AbsolutePath(last);
    if (folder && IsFolder(*folder)) return last;
  }
  // Named, not left to the dialog: Qt's own start is the folder of the last
  // file any file dialog of the run accepted.
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  return ec ? std::wstring() : lv::FileNameToWide(working.string());
}

std::wstring BrowseForIQFile(const std::wstring& current) {
  lv::FileDialogOptions options;
  options.filters = ParseFilter(kIQFileDialogFilter);
  options.initialPath = IQFileDialogStart(current);
  std::wstring chosen = lv::ShowOpenFileDialog(options);
  if (!chosen.empty()) {
    if (const std::optional<fs::path> file = AbsolutePath(chosen)) {
      LastPickedFolder() = lv::FileNameToWide(file->parent_path().string());
    }
  }
  return chosen;
}
