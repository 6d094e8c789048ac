#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "platform/text.h"

namespace lv {

namespace {

// Opens path for reading only when it is a regular file; -1 otherwise, with
// notRegular set when the path names something else. O_NONBLOCK keeps the
// open of a FIFO from waiting for a writer; it is cleared again once the
// file is known to be regular (where it changes nothing anyway).
int OpenRegularForReading(const char* path, bool& notRegular) {
  notRegular = false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    // A socket cannot be opened at all (ENXIO): still say what it is.
    const int reason = errno;
    notRegular = ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    errno = reason;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int reason = errno;
    notRegular = true;
    ::close(fd);
    errno = reason;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

bool File::Open(const char* path, const char* mode) {
  Close();
  notRegular_ = false;
  lineNumber_ = 0;
  path_ = path != nullptr ? path : "";
  if (path != nullptr && mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr) {
    const int fd = OpenRegularForReading(path, notRegular_);
    f_ = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    if (fd >= 0 && f_ == nullptr) {
      ::close(fd);
    }
  } else {
    f_ = path != nullptr ? std::fopen(path, mode) : nullptr;
  }
  atStart_ = f_ != nullptr;
  return f_ != nullptr;
}

bool File::Adopt(int fd, const char* mode) {
  Close();
  notRegular_ = false;
  lineNumber_ = 0;
  path_.clear();
  f_ = ::fdopen(fd, mode);
  atStart_ = f_ != nullptr;
  return f_ != nullptr;
}

bool File::Close() {
  if (f_ == nullptr) {
    return true;
  }
  const bool ok = std::fclose(f_) == 0;
  f_ = nullptr;
  return ok;
}

namespace {

thread_local std::function<void()> betweenBlocks;

// Reads n bytes in blocks with read(at, count) (false: failed), the work
// between blocks after each block but the last.
template <typename ReadBlock>
bool ReadInBlocks(size_t n, ReadBlock read) {
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(kReadBlockBytes, n - done);
    if (!read(done, count)) {
      return false;
    }
    done += count;
    if (done < n && betweenBlocks) {
      betweenBlocks();
    }
  }
  return true;
}

}  // namespace

std::function<void()> SetBetweenBlocks(std::function<void()> work) {
  std::function<void()> previous = std::move(betweenBlocks);
  betweenBlocks = std::move(work);
  return previous;
}

bool File::Read(void* dst, size_t n) {
  atStart_ = atStart_ && n == 0;
  char* at = static_cast<char*>(dst);
  return ReadInBlocks(n, [&](size_t done, size_t count) { return std::fread(at + done, 1, count, f_) == count; });
}

bool File::Write(const void* src, size_t n) { return n == 0 || std::fwrite(src, 1, n, f_) == n; }

bool File::Seek(int64_t offset) {
  const bool ok = fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0;
  atStart_ = ok && offset == 0;
  lineNumber_ = 0;
  return ok;
}

bool File::ReadAt(int64_t offset, void* dst, size_t n) {
  // pread goes to the file itself: bytes the stream buffered earlier may be
  // those of an older version of a file rewritten in place.
  char* start = static_cast<char*>(dst);
  return ReadInBlocks(n, [&](size_t done, size_t count) {
    char* at = start + done;
    off_t from = static_cast<off_t>(offset) + static_cast<off_t>(done);
    while (count > 0) {
      const ssize_t got = ::pread(fileno(f_), at, count, from);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        return false;
      }
      at += got;
      count -= static_cast<size_t>(got);
      from += got;
    }
    return true;
  });
}

int64_t File::Size() {
  // fstat rather than a seek to the end: such a seek fills the stream's
  // buffer with the file's last block, which a later read at that position
  // would take as the file's contents even after the file was rewritten.
  struct stat st {};
  if (::fstat(fileno(f_), &st) != 0) {
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

void File::SkipByteOrderMark() {
  atStart_ = false;
  unsigned char head[3] = {0, 0, 0};
  const size_t got = std::fread(head, 1, sizeof head, f_);
  if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    return;
  }
  fseeko(f_, 0, SEEK_SET);  // no mark: the first line starts at byte 0
}

bool File::ReadLine(std::string& line) {
  line.clear();
  if (atStart_) {
    SkipByteOrderMark();
  }
  int ch;
  bool any = false;
  while ((ch = getc_unlocked(f_)) != EOF) {
    if (!any) {
      any = true;
      ++lineNumber_;
    }
    if (ch == '\n') {
      break;
    }
    if (ch == '\r') {
      // CR alone ends a line too (older tools); CR LF is one line end.
      const int next = getc_unlocked(f_);
      if (next != '\n' && next != EOF) {
        ungetc(next, f_);
      }
      break;
    }
    if (line.size() >= kMaxLineBytes) {
      // A file without line ends (one huge line) would otherwise be read
      // into one ever-growing string until memory runs out.
      line.clear();
      line.shrink_to_fit();
      throw new CQError(lv::FormatC("Line %lld of the file \"%s\" is longer than 1 MiB: no line of a file this "
                                    "program reads is that long.",
                                    static_cast<long long>(lineNumber_), path_.c_str())
                            .c_str());
    }
    line.push_back(static_cast<char>(ch));
  }
  lineBytes_ += line.size() + 1;
  if (lineBytes_ >= kReadBlockBytes) {
    lineBytes_ = 0;
    if (betweenBlocks) betweenBlocks();
  }
  return any;
}

const char* KindOfFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return "not a regular file";
  }
  if (S_ISFIFO(st.st_mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "not a regular file";
}

namespace {
std::atomic<unsigned> g_tempCounter{0};

// A short hidden name in folder (which ends in '/' or is empty) that no
// other writer of this process uses.
std::string HiddenName(const std::string& folder) {
  return folder + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string SaveTargetOf(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return p;
    }
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) {
      return p;
    }
    to.resize(static_cast<size_t>(n));
    if (to.empty() || to[0] != '/') {
      const size_t slash = p.rfind('/');
      to = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + to;
    }
    p = to;
  }
  return p;
}

void AtomicFileWriter::FailCall(int code, const char* callerText, int reason) const {
  if (messages_ == WriterMessages::kCallerText) {
    throw new CQError(code, CQMessage{callerText});
  }
  throw new CQError(code, CQMessage{lv::FormatC("%s The file \"%s\" cannot be written: %s.", callerText,
                                                target_.c_str(), lv::ErrnoText(reason).c_str())
                                        .c_str()});
}

void AtomicFileWriter::Refuse(int code, const char* callerText, const std::string& detail) const {
  if (messages_ == WriterMessages::kCallerText) {
    throw new CQError(code, CQMessage{detail.c_str()});
  }
  throw new CQError(code, CQMessage{(std::string(callerText) + " " + detail).c_str()});
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, const char* createError, WriterMessages messages)
    : target_(SaveTargetOf(target)), messages_(messages) {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    FailCall(0, createError, EISDIR);
  }
  // A FIFO, a socket or a device is not a file to replace: the rename would
  // put a regular file in its place.
  if (exists && !S_ISREG(old.st_mode)) {
    Refuse(0, createError,
           lv::FormatC("The file \"%s\" is %s, not a regular file: a save replaces only a regular file.",
                       target_.c_str(), KindOfFile(target_)));
  }
  // A file without write permission is not replaced (the rename would
  // succeed: only the folder's permission counts for it). No write bit at
  // all counts as read-only for every user, the superuser included.
  if (exists && S_ISREG(old.st_mode) && ((old.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    Refuse(4, createError, lv::FormatC("The file \"%s\" is read-only.", target_.c_str()));
  }
  const std::string folder = FolderOf(target_);
  const std::string name = target_.substr(folder.size());
  // A name the folder cannot take would fail only at the rename, after all
  // the writing: refused now, saying why.
  const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (name.size() > static_cast<size_t>(nameMax > 0 ? nameMax : 255)) {
    Refuse(0, createError, lv::FormatC("The file name \"%s\" is too long for its folder.", target_.c_str()));
  }
  // The temporary name's length does not depend on the target's, so a name
  // at the folder's limit can be saved too. O_EXCL: a name left behind by an
  // earlier process with the same id is skipped, never reused.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = HiddenName(folder);
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0 || !file_.Adopt(fd, "wb")) {
    const int reason = errno;
    if (fd >= 0) {
      ::close(fd);
      std::remove(temp_.c_str());
    }
    temp_.clear();
    FailCall(0, createError, reason);
  }
  if (exists && S_ISREG(old.st_mode)) {
    // The replacement keeps the permissions of the file it replaces.
    ::fchmod(fileno(file_.get()), old.st_mode & 07777);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_ && !temp_.empty()) {
    file_.Close();
    std::remove(temp_.c_str());
  }
}

void AtomicFileWriter::Write(const void* src, size_t n, const char* writeError) {
  errno = 0;
  if (!file_.Write(src, n)) {
    FailCall(4, writeError, errno != 0 ? errno : EIO);
  }
}

void AtomicFileWriter::Finish(const char* writeError) {
  if (finished_) {
    return;
  }
  errno = 0;
  if (std::fflush(file_.get()) != 0 || fsync(fileno(file_.get())) != 0 || !file_.Close()) {
    FailCall(4, writeError, errno != 0 ? errno : EIO);
  }
  finished_ = true;
}

void AtomicFileWriter::Commit(const char* writeError) {
  Finish(writeError);
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    FailCall(4, writeError, errno);
  }
  committed_ = true;
}

void AtomicFileWriter::CommitTogether(AtomicFileWriter& first, const char* firstError, AtomicFileWriter& second,
                                      const char* secondError) {
  first.Finish(firstError);
  second.Finish(secondError);
  // The file first replaces is kept under a hidden name until second is in
  // place: a hard link where the file system has them (the target is never
  // missing), else the file itself moved aside.
  const std::string& target = first.target_;
  struct stat st {};
  const bool hadOld = ::lstat(target.c_str(), &st) == 0;
  std::string kept;
  bool movedAside = false;
  if (hadOld) {
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100 && kept.empty(); ++attempt) {
      std::string name = HiddenName(folder);
      if (::link(target.c_str(), name.c_str()) == 0) {
        kept = std::move(name);
      } else if (errno != EEXIST) {
        if (std::rename(target.c_str(), name.c_str()) != 0) {
          first.FailCall(4, firstError, errno);
        }
        kept = std::move(name);
        movedAside = true;
      }
    }
    if (kept.empty()) {
      first.FailCall(4, firstError, EEXIST);
    }
  }
  // Puts the old file back (or takes the new one away); best effort, as the
  // caller reports the failure anyway.
  auto restore = [&] {
    if (hadOld) {
      std::rename(kept.c_str(), target.c_str());
    } else {
      ::unlink(target.c_str());
    }
  };
  if (std::rename(first.temp_.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    if (movedAside) {
      restore();
    } else if (hadOld) {
      ::unlink(kept.c_str());
    }
    first.FailCall(4, firstError, reason);
  }
  first.committed_ = true;
  if (std::rename(second.temp_.c_str(), second.target_.c_str()) != 0) {
    const int reason = errno;
    restore();
    second.FailCall(4, secondError, reason);
  }
  second.committed_ = true;
  if (hadOld) {
    ::unlink(kept.c_str());
  }
}

}  // namespace lv
