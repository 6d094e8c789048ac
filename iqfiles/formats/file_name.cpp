/*
 * Turns wide file names into the bytes used to open files, finds the files that belong to one
 * recording, and cuts names out of paths. A read of a recording goes through RecordingFileToRead:
 * the name the user gave is kept if it already is the wanted file, else a partner name is built,
 * turned into bytes and looked up in its folder regardless of extension case. Failures are thrown
 * as pointers to CQError. The functions share no state; CQFileName holds one name in both forms.
 */
#include "iqfiles/formats/file_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "core/call_stack.h"
#include "core/error.h"
#include "platform/file_names.h"
#include "platform/text.h"

std::string FileNameBytes(std::wstring_view name) {
  std::optional<std::string> bytes = lv::WideToFileName(name);
  if (!bytes) {
    throw new CQError(
        lv::FormatC("The file name \"%s\" holds characters that no file name can hold.", lv::WideToUtf8(name).c_str())
            .c_str());
  }
  return *std::move(bytes);
}

void CheckPairBaseName(const wchar_t* name, const std::wstring& base) {
  // For base "/data/" the slash is at 5 and the size is 6, so the file part is empty although base
  // is not.
  const size_t slash = base.rfind(L'/');
  const bool nothingBeforeExtension = slash == std::wstring::npos ? base.empty() : slash + 1 == base.size();
  // A base equal to name means no extension was cut off, so an empty name or a bare folder passes
  // here.
  if (nothingBeforeExtension && base != name) {
    throw new CQError(
        lv::FormatC("The file name \"%s\" has no name before its extension.", lv::WideToUtf8(name).c_str()).c_str());
  }
}

std::wstring RecordingFileName(const std::wstring& given, const std::wstring& base, const wchar_t* ext) {
  bool anyLetter = false, anyLower = false;
  // When given does not start with base, or adds nothing to it, no letter is seen and ext stays as
  // passed in.
  if (given.size() > base.size() && given.compare(0, base.size(), base) == 0) {
    for (size_t k = base.size(); k < given.size(); ++k) {
      const wchar_t c = given[k];
      anyLetter = anyLetter || lv::IsAsciiLetter(c);
      anyLower = anyLower || lv::IsAsciiLower(c);
    }
  }
  // The letter test matters for an extension such as ".123": it has no lower-case letter, yet it
  // says nothing about case, so ext is not raised.
  return base + (anyLetter && !anyLower ? lv::AsciiUpper(ext) : std::wstring(ext));
}

namespace {

// The files of path's folder whose names differ from path's name at most in
// the ASCII case of its last extLength bytes (path itself among them when it
// is there), as paths, in byte order.
std::vector<std::string> CaseVariantsOf(const std::string& path, size_t extLength) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash, so folder plus entry name gives a path again without a
  // separator being added.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  std::vector<std::string> found;
  if (extLength > name.size()) {
    return found;
  }
  // A folder that cannot be opened counts as holding no variants; ExistingCaseOf then returns the
  // path it was given.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) {
    return found;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (DiffersOnlyInExtensionCase(entry->d_name, name, extLength)) {
      // The name is copied into a string at once, because the next readdir may overwrite the
      // entry.
      found.push_back(folder + entry->d_name);
    }
  }
  // readdir gives no fixed order; sorting makes the refusal in ExistingCaseOf name the same two
  // files every time.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

bool DiffersOnlyInExtensionCase(std::string_view other, std::string_view name, size_t extLength) {
  if (extLength > name.size() || other.size() != name.size()) {
    return false;
  }
  // For "rec.wvd" with extLength 4 the stem is 3 bytes, compared exactly: "rec.WVD" matches,
  // "Rec.wvd" does not.
  const size_t stem = name.size() - extLength;
  return other.substr(0, stem) == name.substr(0, stem) &&
         lv::EqualIgnoringAsciiCase(other.substr(stem), name.substr(stem));
}

std::string ExistingCaseOf(const std::string& path, size_t extLength) {
  struct stat st {};
  // lstat looks at a link itself, not its target. An exact match ends the search, so variants
  // beside it cause no refusal.
  if (::lstat(path.c_str(), &st) == 0) {
    return path;
  }
  const std::vector<std::string> found = CaseVariantsOf(path, extLength);
  if (found.empty()) {
    return path;
  }
  if (found.size() > 1) {
    throw new CQError(lv::FormatC("The files \"%s\" and \"%s\" differ only in the case of their extension: "
                                  "which of them belongs to the recording is not clear.",
                                  found[0].c_str(), found[1].c_str())
                          .c_str());
  }
  return found[0];
}

bool NamesRecordingFile(const std::wstring& given, const std::wstring& base, const wchar_t* ext) {
  const std::wstring_view e(ext);
  // The size test comes first: it keeps substr(base.size()) in range and rules out names with text
  // after the extension.
  return given.size() == base.size() + e.size() && given.compare(0, base.size(), base) == 0 &&
         lv::EqualIgnoringAsciiCase(std::wstring_view(given).substr(base.size()), e);
}

std::string RecordingFileToRead(const std::wstring& given, const std::wstring& base, const wchar_t* ext) {
  if (NamesRecordingFile(given, base, ext)) {
    return FileNameBytes(given);
  }
  // ExistingCaseOf counts bytes while wcslen counts wide characters; the two agree as long as ext
  // is plain ASCII.
  return ExistingCaseOf(FileNameBytes(RecordingFileName(given, base, ext)), std::wcslen(ext));
}

void CQFileName::Set(const wchar_t* name) {
  lv::Named("CQFileName::Set", [&] {
    // Null is refused before the reset, so the name set earlier survives that failure.
    if (name == nullptr) {
      throw new CQError("Null pointer to file name.");
    }
    wide_.reset();
    utf8_.reset();
    if (name[0] != L'\0') {
      wide_ = std::wstring(name);
      utf8_ = FileNameBytes(name);
    }
  });
}

namespace {

// Shared argument checks of the two cutting functions; name is their output buffer, path the
// input, which must not be empty.
void CommonChecks(const wchar_t* path, const wchar_t* name) {
  if (path == nullptr) {
    throw new CQError("Null pointer to file name string.");
  }
  if (name == nullptr) {
    throw new CQError("Null pointer to name string.");
  }
  if (path[0] == L'\0') {
    throw new CQError("Invalid length for file name string.");
  }
}

}  // namespace

bool CQFileUtils::GetName(const wchar_t* path, wchar_t* name) {
  return lv::Named("CQFileUtils::GetName", [&] {
    CommonChecks(path, name);
    // Working on a copy lets path and name be the same buffer, since name is cleared before the
    // result is written.
    const std::wstring p(path);
    const size_t dot = p.rfind(L'.');
    const size_t slash = p.rfind(L'/');
    size_t end = dot == std::wstring::npos ? p.size() : dot;
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    // In "/data.v1/rec" the dot is at 5 and the name starts at 9; without this correction the
    // unsigned end - start would wrap round.
    if (dot != std::wstring::npos && slash != std::wstring::npos && dot < slash) {
      end = p.size();  // a dot in a folder name only
    }
    // At most 259 characters pass, which leaves one for the terminator.
    if (end - start >= kPathCapacity) {
      throw new CQError("Name string not long enough for path.");
    }
    // Clearing writes all 260 characters and supplies the terminator, so the caller's buffer must
    // have the full size even for a short name.
    std::wmemset(name, L'\0', kPathCapacity);
    std::wmemcpy(name, p.data() + start, end - start);
    return true;
  });
}

bool CQFileUtils::GetPathWithName(const wchar_t* path, wchar_t* name) {
  return lv::Named("CQFileUtils::GetPathWithName", [&] {
    CommonChecks(path, name);
    const std::wstring p(path);
    const size_t dot = p.rfind(L'.');
    const size_t slash = p.rfind(L'/');
    // A dot in a folder name is not an extension.
    const size_t end = (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) ? p.size() : dot;
    // The folders count here too: 259 characters plus the terminator fill kPathCapacity.
    if (end > 259) {
      throw new CQError("Name string not long enough for path.");
    }
    std::wmemset(name, L'\0', kPathCapacity);
    std::wmemcpy(name, p.data(), end);
    return true;
  });
}

std::wstring UpperFileNamePart(const wchar_t* path) {
  if (path == nullptr) {
    return {};
  }
  std::wstring p(path);
  const size_t slash = p.rfind(L'/');
  if (slash != std::wstring::npos) {
    p.erase(0, slash + 1);
  }
  return lv::AsciiUpper(p);
}

bool FileNameContains(const wchar_t* path, std::initializer_list<const wchar_t*> texts) {
  if (path == nullptr) {
    return false;
  }
  const std::wstring upper = UpperFileNamePart(path);
  for (const wchar_t* text : texts) {
    // The text may stand anywhere in the name, so "a.iqbin.bak" matches ".IQBIN"; a lower-case
    // letter in text could not match the upper-cased name.
    if (upper.find(text) != std::wstring::npos) {
      return true;
    }
  }
  return false;
}
