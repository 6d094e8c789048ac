// File names: CQFileName keeps a name wide and as the bytes of the file's
// name (files are opened through those bytes); CQFileUtils cuts names and
// extensions.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes a wide file name stands for (bytes that are not UTF-8 kept as
// they came, see lv::FileNameToWide). A name no file can have is refused,
// naming it: a file is never opened or written under another name.
std::string FileNameBytes(std::wstring_view name);

// The base name a pair keeps for name (name without the pair's extension):
// a name that is only an extension (".bin", "/data/.wvd") names no pair
// and is refused, saying so.
void CheckPairBaseName(const wchar_t* name, const std::wstring& base);

// The name of one file of a recording kept in several files: base plus
// ext (given in lower case), in the case of the name the user gave: all
// upper-case when the extension given (the part of given after base) holds
// a letter and no lower-case one ("REC1.WVH" gives "REC1.WVD"), else lower.
std::wstring RecordingFileName(const std::wstring& given, const std::wstring& base, const wchar_t* ext);

// The file of a recording that a read takes for the name path (base plus
// one of the recording's extensions, in some case): path itself when
// anything is there (a dangling link too), else the one file in its folder
// whose name differs from it only in the case of its last extLength bytes
// (the extension): the halves of a pair copied from a medium that keeps
// no case can differ in case. Two such files are refused, naming both.
std::string ExistingCaseOf(const std::string& path, size_t extLength);

// True when the file name other (without folder) differs from name at most
// in the ASCII case of name's last extLength bytes: the names ExistingCaseOf
// takes for name.
bool DiffersOnlyInExtensionCase(std::string_view other, std::string_view name, size_t extLength);

// True when given is the file base + ext itself, its extension in any case
// ("rec.Wvh" is the ".wvh" file of the recording "rec").
bool NamesRecordingFile(const std::wstring& given, const std::wstring& base, const wchar_t* ext);

// The file a read of the recording named given takes for its file of
// extension ext (as bytes): given itself, exactly as named, when given is
// that file; otherwise the partner RecordingFileName gives, or the one file
// that differs from it in the case of the extension (ExistingCaseOf). The
// case rule is for partners only: the name chosen is read as chosen.
std::string RecordingFileToRead(const std::wstring& given, const std::wstring& base, const wchar_t* ext);

class CQFileName {
 public:
  // Null fails with "Null pointer to file name."; an empty name leaves none.
  void Set(const wchar_t* name);
  const wchar_t* Wide() const { return wide_ ? wide_->c_str() : nullptr; }
  const char* Utf8() const { return utf8_ ? utf8_->c_str() : nullptr; }
  bool Empty() const { return !wide_; }

 private:
  std::optional<std::wstring> wide_;
  std::optional<std::string> utf8_;
};

class CQFileUtils {
 public:
  static constexpr int kPathCapacity = 260;
  // The file name without directory and extension, into a buffer of 260 characters.
  static bool GetName(const wchar_t* path, wchar_t* name);
  // The whole path without its extension, into a buffer of 260 characters.
  static bool GetPathWithName(const wchar_t* path, wchar_t* name);
};

// The file-name part of a path (after the last '/'), upper-cased: the format
// tests look at the file name only, never at the folders.
std::wstring UpperFileNamePart(const wchar_t* path);

// The format tests: true when the upper-cased file-name part of path holds
// any of the (upper-case) texts; a null path holds none.
bool FileNameContains(const wchar_t* path, std::initializer_list<const wchar_t*> texts);
