// CQAppSettings: the settings file.
//
// A settings file is 8-bit text with CR LF line ends: the line
// "Settings File v1", then one line per value: key, " = ", value. Keys are
// colon-separated parts composed by their owners ("MainWindow:Rect",
// "Xmtr:0:Gain"). Value forms:
//   bool, int   decimal                       "Key = 1", "Key = -42"
//   float       9 significant digits          "Key = 1.25000000e-01"
//   double      17 significant digits         "Key = 2.4123456780000000e+09"
//   string      between double quotes, nothing escaped   "Key = \"text\""
//               (read up to the last quote of its line, so a text that
//               holds quotes comes back whole; a text with a line end is
//               refused when saved, naming key, value and file)
//   rectangle   top left bottom right         "MainWindow:Rect = 10 100 610 800"
// Floats and doubles are written so that they read back exactly; files with
// six decimals ("%e") read as before. Infinities and NaN are written "inf",
// "-inf", "nan" and read back as such (the owners range-check what they read).
//
// Characters: keys and every value that Latin-1 can hold are written in
// Latin-1, one byte a character, so files stay byte-compatible; a string
// value that Latin-1 cannot hold (a file name in a Cyrillic or CJK folder)
// is written as UTF-8. A value is read as UTF-8 when its bytes are valid
// UTF-8 holding a character beyond ASCII, and as Latin-1 otherwise. A file
// name whose bytes are not UTF-8 (held as U+DC80..U+DCFF, platform/
// file_names.h) is written as those bytes after the word "bytes"
// ("Key = bytes \"/data/caf\xE9.wv\"") and reads back as the same name. A key
// with a character above U+00FF, or a value that no form carries back
// unchanged, is refused naming it and the file.
//
// Reading: only a regular file is opened, without blocking (a FIFO would
// hold the open until a writer came, a device such as /dev/zero never
// ends), and a file larger than kMaxFileBytes is refused, naming it.
//
// Lines: LF, CR LF and CR alone each end a line, and a UTF-8 byte-order mark
// before the first line is skipped, so files from any editor read alike. A
// line may hold at most kMaxLineBytes bytes: a longer value is refused when
// written, and a look-up whose key matches a longer line fails with a
// CQError naming the key and the file (on Linux a path has at most 4095
// bytes, so every file name fits).
//
// Look-ups: a key matches only a line that starts with the key followed by
// "=", with any blanks around the "=" ("Key = 1", "Key=1", "Key  =  1"), so
// neither a longer key nor a string value can shadow it; the first such line
// wins. A missing key or an unreadable value is no error: GetValue
// returns false and leaves the owner's value unchanged. GetValueStrict, for
// the board's and the processing chain's keys, refuses an unreadable value. A missing file is an
// error on every read ("Error opening settings file.").
//
// Sections: an owner with many keys extracts the lines containing its prefix
// once (ExtractSection), switches section mode on (SetUseSection(1)), looks
// its keys up in the cache, and switches it off again, also on its error path.
//
// Saving: a save is an object of its own (CQSettingsSave, made by
// BeginSave), handed from owner to owner along the save chain. Its lines go
// to a temporary file in the settings file's folder, through the writer the
// IQ files use (lv::AtomicFileWriter), which replaces the settings file only
// when the save is committed: a failed, interrupted or abandoned save leaves
// the previous file intact, and a save that has ended (committed or
// abandoned) refuses every further value. The store itself writes nothing.
// A settings file that is a symbolic link keeps the link (its target gets
// the new settings), the replaced file keeps its mode, and a read-only file
// is refused with a message naming it when the save begins.
//
// Errors are CQError* with the operation's "CQAppSettings::..." (or
// "CQSettingsSave::...") name appended. One store is used by one thread at a
// time (the recall chain hands it on); Lock/Unlock serialise the transceiver
// settings' recall. A save may be used from any thread: its values, its
// commit and its abandonment are serialised by its own lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "workers/cw_rect.h"
#include "platform/sync.h"
#include "workers/settings_ledger.h"

class CQSettingsSave;

class CQAppSettings {
 public:
  // The longest line a settings file may hold, in bytes (line end aside).
  static constexpr int32_t kMaxLineBytes = 8192;
  static constexpr const char* kHeader = "Settings File v1";
  // The largest settings file read, in bytes: far beyond any the program
  // writes (a few hundred lines of at most kMaxLineBytes).
  static constexpr int64_t kMaxFileBytes = int64_t{8} << 20;

  CQAppSettings();
  ~CQAppSettings();
  CQAppSettings(const CQAppSettings&) = delete;
  CQAppSettings& operator=(const CQAppSettings&) = delete;

  // True when the file can be read: false when there is no name or the file
  // is missing or cannot be opened (nothing to recall); a CQError naming it
  // when it is not a regular file (a FIFO would block the open, a device
  // never ends) or is larger than kMaxFileBytes. Never blocks.
  bool CanRead() const;

  // Sets the file (a copy is kept). Null: nothing happens. A wide name
  // reaches the file system as its bytes (UTF-8, and U+DC80..U+DCFF as the
  // bytes that are not UTF-8); a name no file name can hold is refused.
  void SetFileName(const wchar_t* path);
  void SetFileName(const std::filesystem::path& path);
  // Empty when no name was set.
  std::filesystem::path GetFileName() const;

  // Starts a save of the settings into the file set now: a temporary file
  // beside it, holding the header line, takes the owners' values. A
  // read-only settings file, and a name that is not a regular file's, are
  // refused here, before anything is written.
  std::shared_ptr<CQSettingsSave> BeginSave() const;

  // Look-ups: true and the value stored when the key is found and its value
  // reads; false (out untouched) otherwise. A bool is true when its integer is
  // non-zero; an int outside the 32-bit range does not read.
  bool GetValue(const wchar_t* key, bool* out);
  bool GetValue(const wchar_t* key, int32_t* out);
  bool GetValue(const wchar_t* key, float* out);
  bool GetValue(const wchar_t* key, double* out);
  bool GetValue(const wchar_t* key, CWRect* out);
  // Strict look-ups, for values that must never pass as a silent default
  // (the board's and the processing chain's keys): false (out untouched)
  // when the key is missing; a value that is present but is not, as a whole,
  // a number of the type (spaces around it aside) fails with a CQError that
  // names the key, the value and the file. A bool is an integer, non-zero
  // true; floats and doubles take the non-finite forms the writers use.
  bool GetValueStrict(const wchar_t* key, bool* out);
  bool GetValueStrict(const wchar_t* key, int32_t* out);
  bool GetValueStrict(const wchar_t* key, float* out);
  bool GetValueStrict(const wchar_t* key, double* out);
  // Strings: the text between the first two double quotes of the value. The
  // buffer is zero-filled over its capacity first; a text longer than
  // capacity - 1 characters fails with a CQError naming the key and the file
  // (a cut file name would name another file). An empty string ("") reads
  // as not found.
  bool GetValue(const wchar_t* key, wchar_t* buffer, int32_t capacity);
  bool GetValue(const wchar_t* key, std::wstring* out);

  // The value text of the key: " = " and the value as written (the blanks
  // around the line's "=" become " = "). False for a null or empty key or no
  // match; a matching line longer than kMaxLineBytes fails with a CQError
  // naming the key and the file.
  bool FindValueString(const wchar_t* key, std::wstring* valueText);

  // Fills the section cache with the lines containing prefix (a null or empty
  // prefix gives an empty section).
  void ExtractSection(const wchar_t* prefix);
  void SetUseSection(int32_t flag) { useSection_ = flag; }
  int32_t GetUseSection() const { return useSection_; }
  int32_t GetSectionLineCount() const { return static_cast<int32_t>(section_.size()); }

  // The store's mutex (waits without limit).
  void Lock() { mutex_.Lock(); }
  void Unlock() { mutex_.Unlock(); }

 private:
  std::filesystem::path FileNameOrThrow(const char* name) const;
  // Opens path for reading without blocking: "Error opening settings file."
  // when it cannot be opened, and a message naming it and what it is when it
  // is not a regular file (a FIFO, a device, a folder).
  static void OpenForReading(lv::File& file, const std::filesystem::path& path);
  [[noreturn]] static void FailTooLarge(const std::filesystem::path& path);
  // The file's bytes as stored; "Error reading settings file." on a read
  // error, and a refusal naming the file when it is larger than kMaxFileBytes.
  std::string ReadBytes() const;
  // Calls f with each line of bytes (without its line end, a leading
  // byte-order mark skipped) until f returns false.
  template <typename F>
  static void ForEachLine(const std::string& bytes, F&& f);
  std::optional<std::wstring> FindNumberText(const wchar_t* key, void* out, const char* name);
  // The float or double value of key, non-finite forms included.
  std::optional<double> FloatingOf(const wchar_t* key, void* out);
  // The value text of key with " = " and surrounding blanks removed;
  // nothing when the key is missing.
  std::optional<std::wstring> StrictValueText(const wchar_t* key, void* out);
  // "The value of the key ... in the settings file ... is <what>."
  [[noreturn]] void FailTooLong(const wchar_t* key, const char* what) const;
  // The file's name for a message.
  std::string ShownFileName() const;
  [[noreturn]] void FailUnreadable(const wchar_t* key, const std::wstring& value, const char* expected) const;

  mutable std::mutex nameMutex_;  // guards fileName_
  std::filesystem::path fileName_;
  int32_t useSection_ = 0;
  std::vector<std::string> section_;  // the extracted lines as stored
  lv::PlatformMutex mutex_;
};

// One save of the settings, from BeginSave to Commit or Abandon. The save
// chain hands it from owner to owner (each owner's thread writes its keys
// through it); the lines go to a temporary file beside the settings file,
// which replaces that file only on Commit. Once the save has ended,
// committed or abandoned, it refuses every value: nothing reaches any file
// after the end, and an owner still at work when the save is abandoned
// (the program ending while a link is busy) writes nowhere. Destroying a
// save that has not ended abandons it. Any thread may use a save; its
// lock serialises values, commit and abandonment, so a value is either
// wholly in the temporary file or refused.
class CQSettingsSave {
 public:
  ~CQSettingsSave();
  CQSettingsSave(const CQSettingsSave&) = delete;
  CQSettingsSave& operator=(const CQSettingsSave&) = delete;

  // The settings file the save replaces.
  const std::filesystem::path& FileName() const { return fileName_; }
  // The settings generation when the save was asked for: every owner
  // writes the settings stored before it (CWSettingsLog::AsOf), so that a
  // window's OK given while the chain is on its way (between two owners)
  // goes into none of the file, not into the owners after it, also when a
  // Start given after that OK has taken it for its pass.
  uint64_t Generation() const { return generation_; }

  // Writes one line (value forms as the store reads them). A null key:
  // "Null pointer to input string."; a save that has ended refuses the
  // value, naming the key. A null string value writes nothing and is no
  // error.
  void SetValue(const wchar_t* key, bool value);
  void SetValue(const wchar_t* key, int32_t value);
  void SetValue(const wchar_t* key, float value);
  void SetValue(const wchar_t* key, double value);
  void SetValue(const wchar_t* key, const wchar_t* value);
  void SetValue(const wchar_t* key, const std::wstring& value) { SetValue(key, value.c_str()); }
  void SetValue(const wchar_t* key, const CWRect& value);

  // Puts the lines on the disk and renames them over the settings file. The
  // save has ended, committed or not: a failure leaves the previous file.
  void Commit();
  // Ends the save without writing anything: the temporary file goes, the
  // settings file stays as it was. Waits for a value being written. Nothing
  // happens to a save that has already ended.
  void Abandon();
  // True once Abandon has ended the save (not after a commit).
  bool IsAbandoned() const;

 private:
  friend class CQAppSettings;
  enum class State { kOpen, kCommitted, kAbandoned };
  // Begins the save: the temporary file with the header line.
  explicit CQSettingsSave(std::filesystem::path fileName);
  // Writes "key = value"; the value as shownValue in a refusal's message.
  void AppendLine(const wchar_t* key, const std::wstring& valueText, std::wstring_view shownValue);
  void AppendLine(const wchar_t* key, const std::wstring& valueText) { AppendLine(key, valueText, valueText); }

  const std::filesystem::path fileName_;
  // The generation stays held until the save ends, so that every worker's
  // log can still replay the settings as of it.
  CWGenerationHold hold_;
  const uint64_t generation_;
  mutable std::mutex mutex_;                      // guards writer_ and state_
  std::unique_ptr<lv::AtomicFileWriter> writer_;  // the temporary file; null once ended
  State state_ = State::kOpen;
};
