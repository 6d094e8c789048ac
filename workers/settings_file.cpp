#include "workers/settings_file.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/files.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "workers/settings_ledger.h"

namespace {

constexpr const char* kNullString = "Null pointer to input string.";
constexpr const char* kNullFileName = "Null pointer to input file name.";
constexpr const char* kWriteError = "Error writing to settings file.";
constexpr const char* kOpenError = "Error opening settings file.";

using lv::Named;

// The value bytes of line when the line holds the key at its start, then
// any blanks, "=" and any blanks ("Key = 1", "Key=1", "Key  =  1"); nothing
// otherwise. A longer key ("Key Limit = 1") does not match: after the key and
// its blanks comes a character other than "=".
std::optional<std::string_view> MatchLine(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) {
    return std::nullopt;
  }
  size_t at = key.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at == line.size() || line[at] != '=') {
    return std::nullopt;
  }
  ++at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return line.substr(at);
}

bool HasNonAscii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A string value that holds a file name with bytes that are not UTF-8 is
// written as those bytes, marked by this word before its opening quote
// (Key = bytes "...") so that it reads back as the same name; a string the
// program writes otherwise always starts with its quote.
constexpr std::string_view kBytesMark = "bytes \"";

bool IsFileNameByte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The text of a value's bytes: a marked file name as its bytes; UTF-8 when
// they are valid UTF-8 holding a character beyond ASCII (a name Latin-1
// cannot hold, or one typed in a UTF-8 editor), Latin-1 otherwise.
std::wstring DecodeValue(std::string_view bytes) {
  if (bytes.substr(0, kBytesMark.size()) == kBytesMark) {
    return lv::FileNameToWide(bytes.substr(kBytesMark.size() - 1));
  }
  return HasNonAscii(bytes) && lv::IsValidUtf8(bytes) ? lv::Utf8ToWide(bytes) : lv::Latin1ToWide(bytes);
}

// The bytes of a value: Latin-1 when Latin-1 holds every character and the
// bytes read back as the same text, UTF-8 otherwise (a character above
// U+00FF, or a Latin-1 text whose bytes happen to form UTF-8, such as the
// two characters of the bytes C3 A9, which would read back as one); a
// quoted file name with bytes that are not UTF-8 (held as U+DC80..U+DCFF)
// as those bytes after the mark. Nothing when no form carries the text back
// unchanged.
std::optional<std::string> EncodeValue(std::wstring_view text) {
  if (std::any_of(text.begin(), text.end(), IsFileNameByte)) {
    const std::optional<std::string> bytes = lv::WideToFileName(text);
    if (!bytes || text.empty() || text.front() != L'"') {
      return std::nullopt;
    }
    std::string marked = std::string(kBytesMark.substr(0, kBytesMark.size() - 1)) + *bytes;
    if (DecodeValue(marked) != text) {
      return std::nullopt;
    }
    return marked;
  }
  std::optional<std::string> latin1 = lv::WideToLatin1(text);
  if (latin1 && DecodeValue(*latin1) == text) {
    return latin1;
  }
  std::string utf8 = lv::WideToUtf8(text);
  if (DecodeValue(utf8) != text) {
    return std::nullopt;
  }
  return utf8;
}

// The file's name in a message: its bytes shown as text.
std::string Shown(const std::filesystem::path& path) { return lv::WideToUtf8(lv::FileNameToWide(path.string())); }

// "The value ... of the key ... cannot be saved in the settings file ...: <why>."
[[noreturn]] void FailUnsavable(const std::filesystem::path& path, const wchar_t* key, std::wstring_view value,
                                const char* why) {
  // Line ends shown as \r and \n, so that the message names the value on one line.
  std::string shown;
  for (const char c : lv::WideToUtf8(value)) {
    shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  throw new CQError(lv::FormatC("The value \"%s\" of the key \"%s\" cannot be saved in the settings file \"%s\": %s.",
                                shown.c_str(), lv::WideToUtf8(key).c_str(), Shown(path).c_str(), why)
                        .c_str());
}

// message, then the file and the system's reason (errno value reason):
// "Error opening settings file. The file "/x/a.config" cannot be opened: No
// such file or directory."
std::string WithCause(const char* message, const std::filesystem::path& path, const char* cannot, int reason) {
  return lv::FormatC("%s The file \"%s\" cannot be %s: %s.", message, Shown(path).c_str(), cannot,
                     lv::ErrnoText(reason).c_str());
}

// The part of the value text where a number starts: the first digit, sign or
// full stop.
std::optional<std::wstring> NumberStart(const std::wstring& valueText) {
  const size_t at = valueText.find_first_of(L"0123456789+-.");
  if (at == std::wstring::npos) {
    return std::nullopt;
  }
  return valueText.substr(at);
}

std::optional<int32_t> ParseInt32(std::wstring_view text, size_t* end) {
  const std::optional<long long> v = lv::ParseIntC(text, end);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*v);
}

// The number a value text starts with, as an int32 or a double; nothing
// when there is no text or it does not parse.
std::optional<int32_t> IntOf(const std::optional<std::wstring>& text) {
  size_t end = 0;
  return text ? ParseInt32(*text, &end) : std::nullopt;
}

std::optional<double> DoubleOf(const std::optional<std::wstring>& text) {
  return text ? lv::ParseDoubleC(*text) : std::nullopt;
}

// A non-finite number as the writers put it ("inf", "-inf", "nan", "-nan"),
// right after " = ". NumberStart looks for a digit, sign or full stop, so
// without this "inf" and "nan" would read as absent and the owner would go
// on with its old value.
std::optional<double> NonFiniteOf(const std::wstring& valueText) {
  std::wstring_view t(valueText);
  if (t.substr(0, 3) != L" = ") return std::nullopt;
  t.remove_prefix(3);
  const bool negative = !t.empty() && t[0] == L'-';
  if (!t.empty() && (t[0] == L'-' || t[0] == L'+')) t.remove_prefix(1);
  const std::wstring_view word = t.substr(0, 3);
  const bool ends = t.size() == 3 || (t.size() > 3 && (t[3] == L' ' || t[3] == L'\t'));
  if (!ends) return std::nullopt;
  if (word == L"inf") return negative ? -HUGE_VAL : HUGE_VAL;
  if (word == L"nan") return negative ? -std::nan("") : std::nan("");
  return std::nullopt;
}

}  // namespace

CQAppSettings::CQAppSettings() = default;

CQAppSettings::~CQAppSettings() = default;

void CQAppSettings::SetFileName(const wchar_t* path) {
  if (path == nullptr) {
    return;
  }
  Named("CQAppSettings::SetFileName", [&] {
    // The name's own bytes, also those that are not UTF-8 (held as U+DC80
    // and up), so that the file opened is the one chosen.
    const std::optional<std::string> bytes = lv::WideToFileName(path);
    if (!bytes) {
      throw new CQError(
          lv::FormatC("The file name \"%s\" holds characters that no file name can hold.", lv::WideToUtf8(path).c_str())
              .c_str());
    }
    SetFileName(std::filesystem::path(*bytes));
  });
}

void CQAppSettings::SetFileName(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(nameMutex_);
  fileName_ = path;
}

std::filesystem::path CQAppSettings::GetFileName() const {
  std::lock_guard<std::mutex> lock(nameMutex_);
  return fileName_;
}

std::filesystem::path CQAppSettings::FileNameOrThrow(const char* name) const {
  std::lock_guard<std::mutex> lock(nameMutex_);
  if (fileName_.empty()) {
    throw new CQError(kNullFileName, name);
  }
  return fileName_;
}

std::shared_ptr<CQSettingsSave> CQAppSettings::BeginSave() const {
  return Named("CQAppSettings::BeginSave", [&] {
    return std::shared_ptr<CQSettingsSave>(new CQSettingsSave(FileNameOrThrow(nullptr)));
  });
}

// ---- one save ---------------------------------------------------------------------

CQSettingsSave::CQSettingsSave(std::filesystem::path fileName)
    : fileName_(std::move(fileName)), generation_(hold_.HoldNew()) {
  // The same writer as the IQ files': a temporary file next to the target
  // that replaces it only when the whole chain was written. A link is
  // followed (its target gets the new settings), the replaced file's mode
  // is kept, and a read-only file is refused here, before anything is
  // written. The temporary file stays open until the save ends: a chain of
  // a few hundred values then costs one open, not one per value.
  // Every failure names the file and the system's reason.
  writer_ =
      std::make_unique<lv::AtomicFileWriter>(fileName_.string(), kOpenError, lv::WriterMessages::kNameFileAndCause);
  writer_->WriteText(std::string(CQAppSettings::kHeader) + "\r\n", kWriteError);
}

// An open save is abandoned: the writer removes its temporary file.
CQSettingsSave::~CQSettingsSave() = default;

void CQSettingsSave::Commit() {
  Named("CQSettingsSave::Commit", [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::kOpen) {
      throw new CQError(state_ == State::kCommitted ? "The settings have already been saved."
                                                    : "The settings save was abandoned: nothing was saved.");
    }
    // Ended whatever the commit does: a failure leaves the previous file
    // (the writer's destructor removes the temporary one).
    state_ = State::kCommitted;
    hold_.Reset();
    const std::unique_ptr<lv::AtomicFileWriter> writer = std::move(writer_);
    writer->Commit(kWriteError);
  });
}

void CQSettingsSave::Abandon() {
  std::unique_ptr<lv::AtomicFileWriter> writer;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::kOpen) {
    return;
  }
  state_ = State::kAbandoned;
  hold_.Reset();
  writer.swap(writer_);  // removes the temporary file (before the lock is released)
}

bool CQSettingsSave::IsAbandoned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::kAbandoned;
}

void CQSettingsSave::AppendLine(const wchar_t* key, const std::wstring& valueText, std::wstring_view shownValue) {
  if (key == nullptr) {
    throw new CQError(kNullString);
  }
  // Keys are the program's own names: Latin-1 always. A value is Latin-1
  // when Latin-1 holds it, so files stay byte-compatible, UTF-8 when not (a
  // file name with Cyrillic or CJK characters), and a file name's own bytes
  // when they are not UTF-8.
  std::optional<std::string> bytes = lv::WideToLatin1(key);
  if (!bytes) {
    throw new CQError(lv::FormatC("The key \"%s\" cannot be written to the settings file \"%s\": a key may hold "
                                  "only characters up to U+00FF.",
                                  lv::WideToUtf8(key).c_str(), Shown(fileName_).c_str())
                          .c_str());
  }
  // A line end would end the line: the rest would be read as a line of its
  // own, which could even pass for another key.
  if (valueText.find_first_of(L"\r\n") != std::wstring::npos) {
    FailUnsavable(fileName_, key, shownValue, "it holds a line end, which a settings line cannot hold");
  }
  const std::optional<std::string> value = EncodeValue(valueText);
  if (!value) {
    FailUnsavable(fileName_, key, shownValue, "it holds characters that would not read back the same");
  }
  *bytes += " = ";
  *bytes += *value;
  if (bytes->size() > static_cast<size_t>(CQAppSettings::kMaxLineBytes)) {
    throw new CQError(lv::FormatC("The value of the key \"%s\" is too long for a settings line (at most %d bytes).",
                                  lv::WideToUtf8(key).c_str(), CQAppSettings::kMaxLineBytes)
                          .c_str());
  }
  *bytes += "\r\n";
  // Under the lock: an abandonment waits until this line is written, and
  // after it (or after the commit) no line goes anywhere.
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::kOpen) {
    throw new CQError(lv::FormatC(state_ == State::kCommitted
                                      ? "The settings have already been saved to \"%s\": the key \"%s\" came too "
                                        "late and was not written."
                                      : "The settings save to \"%s\" was abandoned: the key \"%s\" was not written.",
                                  Shown(fileName_).c_str(), lv::WideToUtf8(key).c_str())
                          .c_str());
  }
  writer_->WriteText(*bytes, kWriteError);
}

void CQSettingsSave::SetValue(const wchar_t* key, bool value) {
  Named("CQSettingsSave::SetValue", [&] { AppendLine(key, value ? L"1" : L"0"); });
}

void CQSettingsSave::SetValue(const wchar_t* key, int32_t value) {
  Named("CQSettingsSave::SetValue", [&] { AppendLine(key, lv::FormatCW(L"%d", value)); });
}

void CQSettingsSave::SetValue(const wchar_t* key, float value) {
  // Nine significant digits bring every float back exactly.
  Named("CQSettingsSave::SetValue", [&] { AppendLine(key, lv::FormatCW(L"%.8e", static_cast<double>(value))); });
}

void CQSettingsSave::SetValue(const wchar_t* key, double value) {
  // Seventeen significant digits bring every double back exactly.
  Named("CQSettingsSave::SetValue", [&] { AppendLine(key, lv::FormatCW(L"%.16e", value)); });
}

void CQSettingsSave::SetValue(const wchar_t* key, const wchar_t* value) {
  Named("CQSettingsSave::SetValue", [&] {
    if (key == nullptr) {
      throw new CQError(kNullString);
    }
    if (value == nullptr) {
      return;
    }
    // Nothing escaped: a look-up reads up to the last quote of the line,
    // so quotes inside the text come back as they were.
    AppendLine(key, L"\"" + std::wstring(value) + L"\"", value);
  });
}

void CQSettingsSave::SetValue(const wchar_t* key, const CWRect& value) {
  Named("CQSettingsSave::SetValue", [&] {
    AppendLine(key, lv::FormatCW(L"%d %d %d %d", value.top, value.left, value.bottom, value.right));
  });
}

// ---- reading ----------------------------------------------------------------------

std::string CQAppSettings::ReadBytes() const {
  const std::filesystem::path path = FileNameOrThrow(nullptr);
  lv::File file;
  OpenForReading(file, path);
  // A settings file holds a few hundred short lines; a file far beyond that
  // is not one, and reading it whole would only claim memory.
  const int64_t size = file.Size();
  std::string bytes;
  if (size > kMaxFileBytes) {
    FailTooLarge(path);
  }
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(size, 0)));
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + n > static_cast<size_t>(kMaxFileBytes)) {
      FailTooLarge(path);  // it grew while being read
    }
    bytes.append(chunk, n);
  }
  if (std::ferror(file.get()) != 0) {
    throw new CQError(WithCause("Error reading settings file.", path, "read", errno != 0 ? errno : EIO).c_str(),
                      "CQAppSettings::OpenFileForReading");
  }
  // Text in an encoding with zero bytes (UTF-16, UTF-32) matches no key, so
  // every value would quietly keep its default: such a file is refused whole.
  const char* wide = nullptr;
  if (bytes.compare(0, 4, std::string("\xFF\xFE\0\0", 4)) == 0 ||
      bytes.compare(0, 4, std::string("\0\0\xFE\xFF", 4)) == 0) {
    wide = "it is saved as UTF-32";
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
    wide = "it is saved as UTF-16";
  } else if (bytes.find('\0') != std::string::npos) {
    wide = "it holds zero bytes, as UTF-16 text does";
  }
  if (wide != nullptr) {
    throw new CQError(lv::FormatC("The file \"%s\" is not a settings file in a supported encoding: %s. Settings "
                                  "files are Latin-1 or UTF-8 text.",
                                  path.string().c_str(), wide)
                          .c_str(),
                      "CQAppSettings::OpenFileForReading");
  }
  return bytes;
}

void CQAppSettings::OpenForReading(lv::File& file, const std::filesystem::path& path) {
  // Without blocking, and only a regular file: a FIFO would hold the open
  // until some writer came, and a device such as /dev/zero never ends.
  if (file.Open(path.c_str(), "rb")) {
    return;
  }
  if (file.NotRegular()) {
    const std::string name = lv::WideToUtf8(lv::FileNameToWide(path.string()));
    throw new CQError(lv::FormatC("The settings file \"%s\" is %s, not a regular file: only regular files can be read.",
                                  name.c_str(), lv::KindOfFile(path.string()))
                          .c_str(),
                      "CQAppSettings::OpenFileForReading");
  }
  throw new CQError(WithCause(kOpenError, path, "opened", errno).c_str(), "CQAppSettings::OpenFileForReading");
}

void CQAppSettings::FailTooLarge(const std::filesystem::path& path) {
  const std::string name = lv::WideToUtf8(lv::FileNameToWide(path.string()));
  throw new CQError(lv::FormatC("The settings file \"%s\" is larger than %lld MiB: no settings file is that large.",
                                name.c_str(), static_cast<long long>(kMaxFileBytes >> 20))
                        .c_str(),
                    "CQAppSettings::OpenFileForReading");
}

bool CQAppSettings::CanRead() const {
  return Named("CQAppSettings::CanRead", [&]() -> bool {
    const std::filesystem::path path = GetFileName();
    if (path.empty()) {
      return false;
    }
    lv::File file;
    if (!file.Open(path.c_str(), "rb") && !file.NotRegular()) {
      return false;  // missing or unreadable: nothing to recall
    }
    OpenForReading(file, path);  // refuses what is not a regular file, naming it
    if (file.Size() > kMaxFileBytes) {
      FailTooLarge(path);
    }
    return true;
  });
}

template <typename F>
void CQAppSettings::ForEachLine(const std::string& bytes, F&& f) {
  // A UTF-8 byte-order mark (an editor's) is not part of the first line; CR
  // alone, LF alone and CR LF each end a line, as in the IQ text files.
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    size_t next = bytes.size();
    if (end != std::string::npos) {
      next = end + 1;
      if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') {
        ++next;
      }
    }
    if (!f(std::string_view(bytes).substr(start, (end == std::string::npos ? bytes.size() : end) - start))) {
      return;
    }
    start = next;
  }
}

bool CQAppSettings::FindValueString(const wchar_t* key, std::wstring* valueText) {
  return Named("CQAppSettings::FindValueString", [&]() -> bool {
    if (key == nullptr || key[0] == L'\0' || valueText == nullptr) {
      return false;
    }
    FileNameOrThrow(nullptr);
    // Lines are compared as stored: the key in Latin-1 against the line's
    // bytes (a key with a character above U+00FF matches no line); only the
    // matching line's value is decoded.
    const std::optional<std::string> latin1Key = lv::WideToLatin1(key);
    if (!latin1Key) {
      return false;
    }
    bool found = false;
    const auto take = [&](std::string_view line) {
      const std::optional<std::string_view> value = MatchLine(line, *latin1Key);
      if (!value) {
        return true;
      }
      if (line.size() > static_cast<size_t>(kMaxLineBytes)) {
        FailTooLong(key, lv::FormatC("longer than a settings line may be (%d bytes)", kMaxLineBytes).c_str());
      }
      *valueText = L" = " + DecodeValue(*value);
      found = true;
      return false;
    };
    if (useSection_ != 0) {
      for (const std::string& line : section_) {
        if (!take(line)) break;
      }
    } else {
      ForEachLine(ReadBytes(), take);
    }
    return found;
  });
}

std::optional<std::wstring> CQAppSettings::FindNumberText(const wchar_t* key, void* out, const char* name) {
  if (key == nullptr || out == nullptr) {
    throw new CQError(kNullString, name);
  }
  FileNameOrThrow(name);
  std::wstring valueText;
  if (!Named(name, [&] { return FindValueString(key, &valueText); })) {
    return std::nullopt;
  }
  return NumberStart(valueText);
}

bool CQAppSettings::GetValue(const wchar_t* key, bool* out) {
  const auto v = IntOf(FindNumberText(key, out, "CQAppSettings::GetValue"));
  if (v) {
    *out = *v != 0;
  }
  return v.has_value();
}

bool CQAppSettings::GetValue(const wchar_t* key, int32_t* out) {
  const auto v = IntOf(FindNumberText(key, out, "CQAppSettings::GetValue"));
  if (v) {
    *out = *v;
  }
  return v.has_value();
}

bool CQAppSettings::GetValue(const wchar_t* key, float* out) {
  const auto v = FloatingOf(key, out);
  if (v) {
    // Rounds to nearest; beyond the float range (IEEE, with infinities) the
    // result is an infinity, as scanning "%f" gives.
    *out = static_cast<float>(*v);
  }
  return v.has_value();
}

std::optional<double> CQAppSettings::FloatingOf(const wchar_t* key, void* out) {
  const auto v = DoubleOf(FindNumberText(key, out, "CQAppSettings::GetValue"));
  if (v) {
    return v;
  }
  std::wstring valueText;
  if (!Named("CQAppSettings::GetValue", [&] { return FindValueString(key, &valueText); })) {
    return std::nullopt;
  }
  return NonFiniteOf(valueText);
}

bool CQAppSettings::GetValue(const wchar_t* key, double* out) {
  const auto v = FloatingOf(key, out);
  if (v) {
    *out = *v;
  }
  return v.has_value();
}

std::optional<std::wstring> CQAppSettings::StrictValueText(const wchar_t* key, void* out) {
  if (key == nullptr || out == nullptr) {
    throw new CQError(kNullString, "CQAppSettings::GetValueStrict");
  }
  FileNameOrThrow("CQAppSettings::GetValueStrict");
  std::wstring valueText;
  if (!Named("CQAppSettings::GetValueStrict", [&] { return FindValueString(key, &valueText); })) {
    return std::nullopt;
  }
  std::wstring_view t(valueText);
  if (t.substr(0, 3) == L" = ") t.remove_prefix(3);
  while (!t.empty() && (t.front() == L' ' || t.front() == L'\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == L' ' || t.back() == L'\t')) t.remove_suffix(1);
  return std::wstring(t);
}

std::string CQAppSettings::ShownFileName() const { return lv::WideToUtf8(lv::FileNameToWide(GetFileName().string())); }

void CQAppSettings::FailTooLong(const wchar_t* key, const char* what) const {
  const std::string message = lv::FormatC("The value of the key \"%s\" in the settings file \"%s\" is %s.",
                                          lv::WideToUtf8(key).c_str(), ShownFileName().c_str(), what);
  throw new CQError(message.c_str());
}

void CQAppSettings::FailUnreadable(const wchar_t* key, const std::wstring& value, const char* expected) const {
  const std::string message =
      lv::FormatC("The value \"%s\" of the key \"%s\" in the settings file \"%s\" is not %s.",
                  lv::WideToUtf8(value).c_str(), lv::WideToUtf8(key).c_str(), ShownFileName().c_str(), expected);
  throw new CQError(message.c_str(), "CQAppSettings::GetValueStrict");
}

namespace {

// A whole 32-bit integer: optional sign and digits, nothing else.
std::optional<int32_t> WholeInt32(const std::wstring& text) {
  if (text.empty() || text.find_first_not_of(L"+-0123456789") != std::wstring::npos) return std::nullopt;
  size_t end = 0;
  const std::optional<int32_t> v = ParseInt32(text, &end);
  return v && end == text.size() ? v : std::nullopt;
}

// A whole floating-point number in the C locale, or a non-finite form.
std::optional<double> WholeDouble(const std::wstring& text) {
  if (text.empty()) return std::nullopt;
  size_t end = 0;
  const std::optional<double> v = lv::ParseDoubleC(text, &end);
  return v && end == text.size() ? v : std::nullopt;
}

}  // namespace

bool CQAppSettings::GetValueStrict(const wchar_t* key, bool* out) {
  int32_t v = 0;
  if (!GetValueStrict(key, &v)) return false;
  *out = v != 0;
  return true;
}

bool CQAppSettings::GetValueStrict(const wchar_t* key, int32_t* out) {
  const std::optional<std::wstring> text = StrictValueText(key, out);
  if (!text) return false;
  const std::optional<int32_t> v = WholeInt32(*text);
  if (!v) FailUnreadable(key, *text, "a whole number from -2147483648 to 2147483647");
  *out = *v;
  return true;
}

bool CQAppSettings::GetValueStrict(const wchar_t* key, float* out) {
  double v = 0.0;
  if (!GetValueStrict(key, &v)) return false;
  *out = static_cast<float>(v);
  return true;
}

bool CQAppSettings::GetValueStrict(const wchar_t* key, double* out) {
  const std::optional<std::wstring> text = StrictValueText(key, out);
  if (!text) return false;
  const std::optional<double> v = WholeDouble(*text);
  if (!v) FailUnreadable(key, *text, "a number");
  *out = *v;
  return true;
}

bool CQAppSettings::GetValue(const wchar_t* key, CWRect* out) {
  const auto text = FindNumberText(key, out, "CQAppSettings::GetValue");
  if (!text) {
    return false;
  }
  int32_t v[4];
  size_t pos = 0;
  for (int32_t& x : v) {
    size_t used = 0;
    const auto parsed = ParseInt32(std::wstring_view(*text).substr(pos), &used);
    if (!parsed) {
      return false;
    }
    x = *parsed;
    pos += used;
  }
  *out = CWRect{v[1], v[0], v[3], v[2]};  // stored as top, left, bottom, right
  return true;
}

bool CQAppSettings::GetValue(const wchar_t* key, wchar_t* buffer, int32_t capacity) {
  if (key == nullptr || buffer == nullptr) {
    throw new CQError(kNullString, "CQAppSettings::GetValue");
  }
  if (capacity < 1) {
    throw new CQError("Invalid buffer size.", "CQAppSettings::GetValue");
  }
  std::memset(buffer, 0, sizeof(wchar_t) * static_cast<size_t>(capacity));
  std::wstring text;
  if (!GetValue(key, &text)) {
    return false;
  }
  // A value the buffer cannot hold is refused rather than cut: a cut file
  // name would name another file.
  if (text.size() > static_cast<size_t>(capacity - 1)) {
    Named("CQAppSettings::GetValue", [&] {
      FailTooLong(key, lv::FormatC("longer than %d characters", capacity - 1).c_str());
    });
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(wchar_t));
  return true;
}

bool CQAppSettings::GetValue(const wchar_t* key, std::wstring* out) {
  if (key == nullptr || out == nullptr) {
    throw new CQError(kNullString, "CQAppSettings::GetValue");
  }
  FileNameOrThrow("CQAppSettings::GetValue");
  std::wstring valueText;
  if (!Named("CQAppSettings::GetValue", [&] { return FindValueString(key, &valueText); })) {
    return false;
  }
  // The text runs from the first quote to the last quote of the line (files
  // the program writes end each string line with its closing quote), so a
  // text that holds quotes itself ("sweep 10" dish") comes back whole.
  const size_t first = valueText.find(L'"');
  const size_t last = valueText.rfind(L'"');
  if (first == std::wstring::npos || last <= first + 1) {
    return false;  // fewer than two quotes, or an empty string
  }
  out->assign(valueText, first + 1, last - first - 1);
  return true;
}

void CQAppSettings::ExtractSection(const wchar_t* prefix) {
  Named("CQAppSettings::ExtractSection", [&] {
    section_.clear();
    if (prefix == nullptr || prefix[0] == L'\0') {
      return;
    }
    // As for look-ups, the prefix is compared in Latin-1 against the stored
    // bytes; the lines are kept as stored and decoded when a key matches.
    const std::optional<std::string> latin1Prefix = lv::WideToLatin1(prefix);
    if (!latin1Prefix) {
      return;  // a character above U+00FF: no stored line holds it
    }
    ForEachLine(ReadBytes(), [&](std::string_view line) {
      if (line.find(*latin1Prefix) != std::string_view::npos) {
        section_.emplace_back(line);
      }
      return true;
    });
  });
}
