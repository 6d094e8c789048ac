// Files: a C stream that closes itself and reads lines with any line end, and
// a writer that replaces its target only when everything was written. The IQ
// file writers and the settings store save through the same writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace lv {

// The longest line File::ReadLine takes: far beyond any line of the files
// the program reads, and a bound on the memory a file without line ends
// can claim.
inline constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Bytes a long read takes between two calls of the work between blocks.
inline constexpr size_t kReadBlockBytes = size_t{4} << 20;

// Work to run on this thread between the blocks of a long read (the data
// manager's thread answers settings requests there); empty: none. File's
// Read and ReadAt call it after each kReadBlockBytes block but the last,
// ReadLine after the line that completes each kReadBlockBytes of lines: so
// a large binary or text file is read with the work done every few MiB.
// The work runs outside any reader's state. Set by the thread for itself;
// the previous work is returned.
std::function<void()> SetBetweenBlocks(std::function<void()> work);

// A C stream that closes itself.
class File {
 public:
  File() = default;
  File(const char* path, const char* mode) { Open(path, mode); }
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A mode for reading ("r" without "+") opens without blocking and takes
  // only a regular file: a FIFO would hold the open until some writer
  // appeared, and a device or a folder holds no file to read. Open is false
  // for them, and NotRegular says why.
  bool Open(const char* path, const char* mode);
  // After a failed open for reading: true when the path names something
  // other than a regular file (FIFO, socket, device, folder).
  bool NotRegular() const { return notRegular_; }
  // Takes an open descriptor; on failure the caller still owns it.
  bool Adopt(int fd, const char* mode);
  // False when the close reported an error (buffered data not written).
  bool Close();
  bool IsOpen() const { return f_ != nullptr; }
  FILE* get() const { return f_; }
  // Exactly n bytes, or false (in blocks, see SetBetweenBlocks).
  bool Read(void* dst, size_t n);
  bool Write(const void* src, size_t n);
  bool WriteText(const std::string& text) { return Write(text.data(), text.size()); }
  bool Seek(int64_t offset);
  // Exactly n bytes from byte offset of the file as it is now, past any
  // buffered bytes (the file may have been rewritten since they were read);
  // in blocks, see SetBetweenBlocks.
  bool ReadAt(int64_t offset, void* dst, size_t n);
  // Size in bytes of the open file, or -1. Reads nothing into the stream's buffer.
  int64_t Size();
  // One whole line without its line end; CR, LF and CR LF each end a line.
  // False at the end of the file. A UTF-8 byte-order mark at the start of the
  // file is not part of the first line. A line longer than kMaxLineBytes is
  // refused (a CQError naming the file and the line) before it takes more
  // memory than that. See SetBetweenBlocks for the work between lines.
  bool ReadLine(std::string& line);
  // The number of the line ReadLine returned last, counted from 1 since the
  // open or the last seek.
  int64_t LineNumber() const { return lineNumber_; }
  // The path the file was opened by ("" when adopted).
  const std::string& Path() const { return path_; }

 private:
  void SkipByteOrderMark();

  FILE* f_ = nullptr;
  std::string path_;
  bool atStart_ = false;  // the next read starts at byte 0
  bool notRegular_ = false;
  int64_t lineNumber_ = 0;
  size_t lineBytes_ = 0;  // bytes of lines since the last work between blocks
};

// What a path that is not a regular file is, for a message: "a FIFO (named
// pipe)", "a socket", "a character device", "a block device", "a folder", or
// "not a regular file".
const char* KindOfFile(const std::string& path);

// The file a save to path replaces: path itself, or the file its symbolic
// link (or chain of links) points to; a relative link is taken from the
// link's folder. The target need not exist yet.
std::string SaveTargetOf(const std::string& path);

// Writes a new file next to the target and renames it over the target on
// Commit, so a failed or interrupted write leaves no partial file and no
// damaged original. Every write is checked; failures are CQError code 4.
// A target that is a symbolic link is followed: the file it points to is
// replaced and the link stays. The new file keeps the mode of the file it
// replaces; a read-only target is refused before anything is written, and
// so is a target that is a FIFO, a socket or a device (naming what it is).
// The temporary file is a short hidden name in the target's folder, so that
// any name the folder can hold can be saved; a name longer than the folder
// takes is refused as such.
//
// With WriterMessages::kNameFileAndCause every failure is the caller's
// message followed by the file and the cause: " The file "<target>" cannot
// be written: <system reason>." where a system call failed, or the refusal
// (" The file "<target>" is read-only.", ... is a FIFO (named pipe), not a
// regular file ...). With kCallerText a failed system call gives the
// caller's message alone and a refusal its own sentence alone.
enum class WriterMessages { kCallerText, kNameFileAndCause };

class AtomicFileWriter {
 public:
  // createError: the message when the file cannot be created (code 0).
  AtomicFileWriter(const std::string& target, const char* createError,
                   WriterMessages messages = WriterMessages::kCallerText);
  ~AtomicFileWriter();  // removes the temporary file unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* src, size_t n, const char* writeError);
  void WriteText(const std::string& text, const char* writeError) { Write(text.data(), text.size(), writeError); }
  // Puts everything written on the disk and closes the temporary file; the
  // target is not touched yet. Commit does it when it has not been done.
  void Finish(const char* writeError);
  // Finishes and renames the temporary file over the target.
  void Commit(const char* writeError);
  // Commits first and then second as one step: when second cannot be put in
  // place, first's target gets back the file it held before (or is removed
  // when it held none), so a failure leaves both old files byte for byte.
  static void CommitTogether(AtomicFileWriter& first, const char* firstError, AtomicFileWriter& second,
                             const char* secondError);
  // The file the commit replaces (symbolic links followed).
  const std::string& Target() const { return target_; }

 private:
  // Throws the failure of a system call (its errno in reason) or a refusal
  // (detail, the sentence naming the file), worded as messages_ says.
  [[noreturn]] void FailCall(int code, const char* callerText, int reason) const;
  [[noreturn]] void Refuse(int code, const char* callerText, const std::string& detail) const;

  std::string target_;  // the file replaced (links followed)
  WriterMessages messages_;
  std::string temp_;
  File file_;
  bool finished_ = false;
  bool committed_ = false;
};

}  // namespace lv
