#include "iqfiles/formats/recording_save.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "core/error.h"
#include "core/files.h"
#include "iqfiles/formats/file_io.h"
#include "iqfiles/formats/file_name.h"
#include "platform/file_names.h"
#include "platform/text.h"

namespace {

// The folder part of a path with its '/' ("" for a bare name), and the name.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

const char* OrHere(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

// A folder part as a message names it: without its last '/' ("/" stays).
std::string ShownFolder(const std::string& folder) {
  if (folder.empty()) return ".";
  return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

// A folder by what it is (device and inode); by its path only where it
// cannot be looked at.
struct FolderId {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;
  bool operator==(const FolderId& o) const {
    return known == o.known && (known ? dev == o.dev && ino == o.ino : path == o.path);
  }
};

FolderId IdOfFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(OrHere(folder), &st) == 0) {
    return {true, st.st_dev, st.st_ino, {}};
  }
  return {false, 0, 0, folder};
}

// A folder entry: the folder, and the entry's name as the folder lists it.
// A rename replaces exactly one entry, so this is what a save replaces and
// what stays another file after it (a hard link of the same inode is).
struct Entry {
  FolderId folder;
  std::string name;
  bool operator==(const Entry& o) const { return folder == o.folder && name == o.name; }
};

class Folders {
 public:
  // The names a folder lists, sorted; nullptr (and the reason in error)
  // when it cannot be listed.
  const std::vector<std::string>* Listing(const std::string& folder, int* error = nullptr) {
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
      Listed listed;
      errno = 0;
      const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(OrHere(folder)), ::closedir);
      if (!dir) {
        listed.error = errno != 0 ? errno : EIO;
      } else {
        while (const dirent* entry = ::readdir(dir.get())) {
          const std::string_view n(entry->d_name);
          if (n != "." && n != "..") {
            listed.names.emplace_back(n);
          }
        }
        std::sort(listed.names.begin(), listed.names.end());
      }
      found = listings_.emplace(folder, std::move(listed)).first;
    }
    if (error != nullptr) {
      *error = found->second.error;
    }
    return found->second.error == 0 ? &found->second.names : nullptr;
  }

  // The name folder lists for the entry name reaches: name itself where it
  // is listed or reaches nothing; on a medium that ignores case, the one
  // listed name it equals but for case (or, failing that, the one listed
  // entry of its inode).
  std::string ListedName(const std::string& folder, const std::string& name) {
    const std::vector<std::string>* names = Listing(folder);
    if (names == nullptr || std::binary_search(names->begin(), names->end(), name)) {
      return name;
    }
    struct stat st {};
    if (::lstat((folder + name).c_str(), &st) != 0) {
      return name;
    }
    std::vector<std::string> same;
    for (const std::string& n : *names) {
      if (lv::EqualIgnoringAsciiCase(n, name)) same.push_back(n);
    }
    if (same.size() != 1) {
      same.clear();
      for (const std::string& n : *names) {
        struct stat other {};
        if (::lstat((folder + n).c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
          same.push_back(n);
        }
      }
    }
    return same.size() == 1 ? same[0] : name;
  }

  // The entry path reaches once links are followed: the one a save to path
  // replaces and a read of path opens.
  Entry EntryOf(const std::string& path) {
    const std::string target = lv::SaveTargetOf(path);
    const std::string folder = FolderPart(target);
    return {IdOfFolder(folder), ListedName(folder, NamePart(target))};
  }

 private:
  struct Listed {
    int error = 0;
    std::vector<std::string> names;
  };
  std::map<std::string, Listed> listings_;
};

// What a name reaches once the save is written.
struct After {
  enum Kind { kNothing, kWritten, kOther } kind = kNothing;
  size_t half = 0;  // kWritten: which written file
};

// The folder as the save would leave it, and the reads of its pairs.
class Simulation {
 public:
  // written: the files written, writtenExt: the extension (index into
  // exts) of each.
  Simulation(Folders& folders, std::string folder, const std::vector<std::wstring>& written,
             std::vector<size_t> writtenExt, const std::vector<std::wstring>& exts)
      : folders_(folders), folder_(std::move(folder)), exts_(exts), writtenExt_(std::move(writtenExt)) {
    for (const std::wstring& w : written) {
      writtenPaths_.push_back(FileNameBytes(w));
      writtenEntries_.push_back(folders_.EntryOf(writtenPaths_.back()));
    }
    names_ = *folders_.Listing(folder_);
    const FolderId here = IdOfFolder(folder_);
    for (const Entry& e : writtenEntries_) {
      if (e.folder == here && !std::binary_search(names_.begin(), names_.end(), e.name)) {
        names_.insert(std::upper_bound(names_.begin(), names_.end(), e.name), e.name);
      }
    }
    for (const std::string& n : names_) {
      byFold_[lv::AsciiLower(n)].push_back(n);
    }
  }

  // Refuses at the first read that would pair a written file with another
  // or could not tell two files apart: of the written names first, then of
  // every other half in the folder.
  void CheckReads() {
    for (size_t k = 0; k < writtenPaths_.size(); ++k) {
      CheckRead(writtenPaths_[k], writtenExt_[k]);
    }
    for (const std::string& n : names_) {
      if (const std::optional<size_t> k = HalfOf(n)) {
        CheckRead(folder_ + n, *k);
      }
    }
  }

 private:
  std::optional<size_t> HalfOf(const std::string& name) const {
    std::optional<size_t> found;
    for (size_t k = 0; k < exts_.size(); ++k) {
      const size_t n = exts_[k].size();
      if (name.size() > n && lv::EqualIgnoringAsciiCase(std::string_view(name).substr(name.size() - n),
                                                        lv::WideToUtf8(exts_[k])) &&
          (!found || n > exts_[*found].size())) {
        found = k;
      }
    }
    return found;
  }

  After FileAfter(const std::string& path) {
    const Entry e = folders_.EntryOf(path);
    for (size_t k = 0; k < writtenEntries_.size(); ++k) {
      if (e == writtenEntries_[k]) return {After::kWritten, k};
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? After{After::kOther, 0} : After{};
  }

  bool ExistsAfter(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      return true;
    }
    const Entry e = folders_.EntryOf(path);
    return std::find(writtenEntries_.begin(), writtenEntries_.end(), e) != writtenEntries_.end();
  }

  std::string Shown(size_t k) const { return writtenPaths_[k]; }

  // The written file of extension j, if the save writes one.
  std::optional<size_t> WrittenOfExt(size_t j) const {
    for (size_t k = 0; k < writtenExt_.size(); ++k) {
      if (writtenExt_[k] == j) return k;
    }
    return std::nullopt;
  }

  // Every file the reads meet is in the folder: named without it, the
  // folder said once.
  [[noreturn]] void InTheWay(const std::string& file, const std::string& why) const {
    const std::string saving = writtenPaths_.size() > 1
                                   ? "\"" + NamePart(Shown(0)) + "\" and \"" + NamePart(Shown(1)) + "\""
                                   : "\"" + NamePart(Shown(0)) + "\"";
    throw new CQError(lv::FormatC("The file \"%s\" is in the way of saving %s in the folder \"%s\": %s\n"
                                  "Choose another name, or rename or remove \"%s\".",
                                  NamePart(file).c_str(), saving.c_str(), ShownFolder(folder_).c_str(), why.c_str(),
                                  NamePart(file).c_str())
                          .c_str());
  }

  // A read of path (a half of extension k): the half as named, each partner
  // by the reader's rule, in the folder as the save would leave it.
  void CheckRead(const std::string& path, size_t k) {
    const After own = FileAfter(path);
    if (own.kind == After::kNothing) {
      return;  // nothing to read: the read fails and says so
    }
    const std::wstring name = lv::FileNameToWide(path);
    const std::wstring base = name.substr(0, name.size() - exts_[k].size());
    for (size_t j = 0; j < exts_.size(); ++j) {
      if (j == k) continue;
      const std::string partner = FileNameBytes(RecordingFileName(name, base, exts_[j].c_str()));
      std::vector<std::string> found;
      if (ExistsAfter(partner)) {
        found.push_back(partner);
      } else {
        const auto same = byFold_.find(lv::AsciiLower(NamePart(partner)));
        for (const std::string& n : same == byFold_.end() ? std::vector<std::string>() : same->second) {
          if (DiffersOnlyInExtensionCase(n, NamePart(partner), exts_[j].size())) found.push_back(folder_ + n);
        }
      }
      if (found.empty()) {
        continue;  // no partner: the read fails and says so
      }
      std::vector<After> after;
      bool anyWritten = false;
      for (const std::string& f : found) {
        after.push_back(FileAfter(f));
        anyWritten = anyWritten || after.back().kind == After::kWritten;
      }
      if (own.kind == After::kWritten) {
        const size_t mine = own.half;
        const std::optional<size_t> expected = WrittenOfExt(j);
        const auto isPartner = [&](size_t f) {
          return after[f].kind == After::kWritten && expected && after[f].half == *expected;
        };
        if (found.size() > 1) {
          // Named: a file that is not the partner written; where every one
          // reaches it (links), one not spelled as it was written.
          size_t f = 0;
          while (f < found.size() && isPartner(f)) ++f;
          if (f == found.size()) {
            f = found[0] == writtenPaths_[*expected] ? 1 : 0;
          }
          InTheWay(found[f], lv::FormatC("a play of \"%s\" could then not tell it from \"%s\", whose name differs "
                                         "from it only in the case of its extension.",
                                         NamePart(path).c_str(), NamePart(found[f == 0 ? 1 : 0]).c_str()));
        }
        if (after[0].kind == After::kWritten && after[0].half == mine && writtenPaths_.size() > 1) {
          lv_iq::RefuseOneFile(Shown(1), Shown(0));
        }
        if (after[0].kind != After::kNothing && !isPartner(0)) {
          InTheWay(found[0], expected ? lv::FormatC("a play of \"%s\" would then take it instead of \"%s\".",
                                                    NamePart(path).c_str(), NamePart(Shown(*expected)).c_str())
                                      : lv::FormatC("a play of \"%s\" would then take it with the file saved.",
                                                    NamePart(path).c_str()));
        }
        continue;
      }
      // An older half: it must not be taken with a file written now.
      if (found.size() > 1 && anyWritten) {
        InTheWay(path, lv::FormatC("a play of it could then not tell \"%s\" from \"%s\", whose names differ only "
                                   "in the case of their extension.",
                                   NamePart(found[0]).c_str(), NamePart(found[1]).c_str()));
      }
      if (found.size() == 1 && anyWritten) {
        InTheWay(path, lv::FormatC("a play of it would then take the file saved as \"%s\" with it.",
                                   NamePart(Shown(after[0].half)).c_str()));
      }
    }
  }

  Folders& folders_;
  std::string folder_;
  std::vector<std::wstring> exts_;
  std::vector<size_t> writtenExt_;
  std::vector<std::string> writtenPaths_;
  std::vector<Entry> writtenEntries_;
  std::vector<std::string> names_;  // the folder's names once the save is written
  std::map<std::string, std::vector<std::string>> byFold_;  // names_ by their ASCII lower case
};

}  // namespace

RecordingSave RecordingSave::Plan(const std::wstring& given, const std::wstring& base,
                                  std::initializer_list<const wchar_t*> exts) {
  return Make(given, base, std::vector<std::wstring>(exts.begin(), exts.end()), true);
}

RecordingSave RecordingSave::PlanOneFile(const std::wstring& given, const std::wstring& base,
                                         std::initializer_list<const wchar_t*> exts) {
  return Make(given, base, std::vector<std::wstring>(exts.begin(), exts.end()), false);
}

RecordingSave RecordingSave::Make(const std::wstring& given, const std::wstring& base,
                                  const std::vector<std::wstring>& exts, bool wholePair) {
  RecordingSave save;
  save.given_ = given;
  save.base_ = base;
  save.exts_ = exts;
  save.wholePair_ = wholePair;
  std::vector<size_t> writtenExt;
  for (size_t k = 0; k < exts.size(); ++k) {
    const bool named = NamesRecordingFile(given, base, exts[k].c_str());
    if (wholePair || named) {
      save.written_.push_back(named ? given : RecordingFileName(given, base, exts[k].c_str()));
      writtenExt.push_back(k);
    }
  }
  for (const std::wstring& w : save.written_) {
    struct stat st {};
    Held held;
    if (::stat(FileNameBytes(w).c_str(), &st) == 0) {
      held = {true, st.st_dev, st.st_ino};
    }
    save.held_.push_back(held);
  }
  if (save.written_.empty()) {
    return save;
  }
  Folders folders;
  if (save.written_.size() > 1) {
    // A data file that is the header under another name would leave one of them.
    const std::string header = FileNameBytes(save.written_[0]);
    const std::string data = FileNameBytes(save.written_[1]);
    if (folders.EntryOf(data) == folders.EntryOf(header) || lv_iq::SameFile(data, header)) {
      lv_iq::RefuseOneFile(data, header);
    }
  }
  const std::string first = FileNameBytes(save.written_.front());
  const std::string folder = FolderPart(first);
  int error = 0;
  if (folders.Listing(folder, &error) == nullptr) {
    if (error == ENOENT || error == ENOTDIR) {
      return save;  // no folder: the writer cannot create the files, and says so
    }
    const std::string shown = ShownFolder(folder);
    const std::string plays = save.written_.size() > 1
                                  ? "a play of \"" + NamePart(first) + "\" or \"" +
                                        NamePart(FileNameBytes(save.written_[1])) +
                                        "\" would take another file of it with them"
                                  : "a play of \"" + NamePart(first) + "\" would take another file of it with it";
    throw new CQError(lv::FormatC("The folder \"%s\" cannot be listed: %s. Whether %s cannot be told.\n"
                                  "Choose another folder.",
                                  shown.c_str(), lv::ErrnoText(error).c_str(), plays.c_str())
                          .c_str());
  }
  Simulation(folders, folder, save.written_, writtenExt, exts).CheckReads();
  return save;
}

void RecordingSave::CheckUnchanged() const {
  const RecordingSave now = Make(given_, base_, exts_, wholePair_);
  for (size_t k = 0; k < held_.size(); ++k) {
    const Held& then = held_[k];
    const Held& is = now.held_[k];
    if (is.exists && (!then.exists || is.dev != then.dev || is.ino != then.ino)) {
      throw new CQError(lv::FormatC("The file \"%s\" appeared, or was replaced by another file, after the save "
                                    "asked about the files it replaces; nothing was saved.\nSave again to be "
                                    "asked about it.",
                                    FileNameBytes(written_[k]).c_str())
                            .c_str());
    }
  }
}
