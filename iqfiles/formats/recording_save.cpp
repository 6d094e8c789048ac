#include "iqfiles/formats/recording_save.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// A folder entry: the folder, and the entry's name as the folder lists it.
// A rename replaces exactly one entry, so this is what a save replaces and
// what stays another file after it (a hard link of the same inode is).
struct Entry {
  FolderId folder;
  std::string name;
  bool operator==(const Entry& o) const { return folder == o.folder && name == o.name; }
};

// What a name is, its links not followed.
enum class Kind { kNone, kLink, kOther };

// Where a name leads once its links are followed, as a save to it and a
// read of it go (lv::SaveTargetOf's way): the entry at the end, the paths
// met on the way (the name first), whether a file is there. A chain longer
// than the system follows (a loop) ends at a link, and so does a link that
// cannot be read.
struct Reach {
  Entry entry;
  std::vector<std::string> chain;
  bool exists = false;
  bool loop = false;
  bool unreadable = false;
};

// The links the system follows in one path at most: a longer chain does not
// lead to a file.
constexpr int kMaxHops = 40;

// The folders one check looks at, each listed once: a name the folder lists
// is told by the listing's entry (its name and type), so the check makes no
// file-system call per file; only a link, a name the folder does not list
// as spelled (a medium that ignores case), or a medium that does not say
// what its entries are, is asked about by a call of its own.
class Folders {
 public:
  struct Listed {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    bool operator<(const Listed& o) const { return name < o.name; }
  };
  struct FolderListing {
    int error = 0;
    std::vector<Listed> entries;
  };

  // A folder's entries, sorted by name; nullptr (and the reason in error)
  // when it cannot be listed.
  const std::vector<Listed>* Listing(const std::string& folder, int* error = nullptr) {
    Listed* unused = nullptr;
    FolderListing* l = Find(folder, {}, &unused, true);
    if (error != nullptr) {
      *error = l->error;
    }
    return l->error == 0 ? &l->entries : nullptr;
  }

  FolderId IdOf(const std::string& folder) {
    auto found = ids_.find(folder);
    if (found == ids_.end()) {
      struct stat st {};
      const FolderId id = ::stat(OrHere(folder), &st) == 0 ? FolderId{true, st.st_dev, st.st_ino, {}}
                                                           : FolderId{false, 0, 0, folder};
      found = ids_.emplace(folder, id).first;
    }
    return found->second;
  }

  // What path is (lstat's answer), from its folder's listing where the
  // check has listed that folder and it lists the name as spelled and says
  // what it is. A folder the check does not look into (one a link of
  // another file leads to) is not listed for it.
  Kind KindOf(const std::string& path) {
    Listed* listed = nullptr;
    Find(FolderPart(path), NamePart(path), &listed, false);
    if (listed != nullptr && listed->type != DT_UNKNOWN) {
      return listed->type == DT_LNK ? Kind::kLink : Kind::kOther;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      return Kind::kNone;
    }
    if (listed != nullptr) {
      listed->type = S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;  // told once
    }
    return S_ISLNK(st.st_mode) ? Kind::kLink : Kind::kOther;
  }

  // The name folder lists for the entry name reaches: name itself where it
  // is listed or reaches nothing; on a medium that ignores case, the one
  // listed name it equals but for case (or, failing that, the one listed
  // entry of its inode). Only a folder the check has listed (by any path)
  // can hold a file it writes, so elsewhere the name is taken as spelled.
  std::string ListedName(const std::string& folder, const std::string& name) {
    Listed* listed = nullptr;
    const FolderListing* l = Find(folder, name, &listed, false);
    if (l == nullptr) {
      const FolderId id = IdOf(folder);
      for (const auto& [otherId, otherPath] : listedIds_) {
        if (id.known && otherId == id) {
          l = Find(otherPath, name, &listed, false);
          break;
        }
      }
    }
    if (l == nullptr || l->error != 0 || listed != nullptr) {
      return name;
    }
    struct stat st {};
    if (::lstat((folder + name).c_str(), &st) != 0) {
      return name;
    }
    std::vector<std::string> same;
    for (const Listed& e : l->entries) {
      if (lv::EqualIgnoringAsciiCase(e.name, name)) same.push_back(e.name);
    }
    if (same.size() != 1) {
      // Another case beyond ASCII: the entries' inodes (rare enough to ask each).
      same.clear();
      for (const Listed& e : l->entries) {
        struct stat other {};
        if (::lstat((folder + e.name).c_str(), &other) == 0 && other.st_dev == st.st_dev &&
            other.st_ino == st.st_ino) {
          same.push_back(e.name);
        }
      }
    }
    return same.size() == 1 ? same[0] : name;
  }

  // Where path leads: the entry a save to path replaces and a read of path
  // opens. Asked once a path while no folder is newly listed (the check
  // lists its folders before it asks about their files).
  const Reach& Follow(const std::string& path) {
    auto found = followed_.find(path);
    if (found == followed_.end()) {
      found = followed_.emplace(path, FollowNow(path)).first;
    }
    return found->second;
  }

  Entry EntryOf(const std::string& path) { return Follow(path).entry; }

 private:
  Reach FollowNow(const std::string& path) {
    Reach r;
    std::string p = path;
    r.chain.push_back(p);
    for (int hops = 0;; ++hops) {
      const Kind kind = KindOf(p);
      if (kind != Kind::kLink) {
        r.exists = kind == Kind::kOther;
        break;
      }
      if (hops == kMaxHops) {
        r.loop = true;
        break;
      }
      std::string to(4096, '\0');
      const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
      if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
        r.unreadable = true;
        break;
      }
      to.resize(static_cast<size_t>(n));
      p = to[0] == '/' ? to : FolderPart(p) + to;
      r.chain.push_back(p);
    }
    const std::string folder = FolderPart(p);
    r.entry = {IdOf(folder), ListedName(folder, NamePart(p))};
    return r;
  }

  // The listing of folder (made at the first question about it where make
  // says so, else nullptr), and in *listed the entry it lists as name, if any.
  FolderListing* Find(const std::string& folder, const std::string& name, Listed** listed, bool make) {
    *listed = nullptr;
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
      if (!make) {
        return nullptr;
      }
      FolderListing l;
      errno = 0;
      const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(OrHere(folder)), ::closedir);
      if (!dir) {
        l.error = errno != 0 ? errno : EIO;
      } else {
        while (const dirent* entry = ::readdir(dir.get())) {
          const std::string_view n(entry->d_name);
          if (n != "." && n != "..") {
            l.entries.push_back({std::string(n), entry->d_type});
          }
        }
        std::sort(l.entries.begin(), l.entries.end());
      }
      found = listings_.emplace(folder, std::move(l)).first;
      listedIds_.emplace_back(IdOf(folder), folder);
      followed_.clear();  // a name is now told by the folder's listing
    }
    FolderListing& l = found->second;
    if (!name.empty()) {
      const auto at = std::lower_bound(l.entries.begin(), l.entries.end(), Listed{name, DT_UNKNOWN});
      if (at != l.entries.end() && at->name == name) {
        *listed = &*at;
      }
    }
    return &l;
  }

  std::map<std::string, FolderListing> listings_;
  std::vector<std::pair<FolderId, std::string>> listedIds_;  // the folders listed, by what they are
  std::map<std::string, FolderId> ids_;
  std::map<std::string, Reach> followed_;
};

// The refusal of a save where a folder its files land in cannot be listed.
[[noreturn]] void RefuseUnlisted(const std::string& folder, int error, const std::vector<std::string>& written) {
  const std::string plays = written.size() > 1
                                ? "a play of \"" + NamePart(written[0]) + "\" or \"" + NamePart(written[1]) +
                                      "\" would take another file of it with them"
                                : "a play of \"" + NamePart(written[0]) + "\" would take another file of it with it";
  throw new CQError(lv::FormatC("The folder \"%s\" cannot be listed: %s. Whether %s cannot be told.\n"
                                "Choose another folder.",
                                ShownFolder(folder).c_str(), lv::ErrnoText(error).c_str(), plays.c_str())
                        .c_str());
}

// What a name reaches once the save is written.
struct After {
  enum Kind {
    kNothing,  // no such name
    kWritten,  // a file the save writes
    kOther,    // a file the save leaves
    kBroken,   // a link that leads to no file (dangling, a loop, unreadable)
  } kind = kNothing;
  size_t half = 0;  // kWritten: which written file
};

// The folders as the save would leave them, and the reads of their pairs:
// the folder saved to, and every folder a written name's links pass through
// or end in (a save through a link writes there).
class Simulation {
 public:
  // written: the files written, writtenExt: the extension (index into
  // exts) of each.
  Simulation(Folders& folders, const std::vector<std::wstring>& written, std::vector<size_t> writtenExt,
             const std::vector<std::wstring>& exts)
      : folders_(folders), exts_(exts), writtenExt_(std::move(writtenExt)) {
    for (const std::wstring& e : exts_) extBytes_.push_back(lv::WideToUtf8(e));
    for (const std::wstring& w : written) {
      writtenPaths_.push_back(FileNameBytes(w));
    }
    here_ = FolderPart(writtenPaths_.front());
    // The folders first (each listed once), then where the written names
    // lead, told by those listings.
    for (const std::string& w : writtenPaths_) {
      const std::vector<std::string> chain = folders_.Follow(w).chain;  // listing forgets what was followed
      for (const std::string& p : chain) {
        AddFolder(FolderPart(p));
      }
    }
    for (const std::string& w : writtenPaths_) {
      writtenReach_.push_back(folders_.Follow(w));
      writtenEntries_.push_back(writtenReach_.back().entry);
    }
    for (Folder& f : simulated_) {
      for (const Entry& e : writtenEntries_) {
        if (e.folder == f.id && !std::binary_search(f.names.begin(), f.names.end(), e.name)) {
          f.names.insert(std::upper_bound(f.names.begin(), f.names.end(), e.name), e.name);
        }
      }
      for (const std::string& n : f.names) {
        f.byFold[lv::AsciiLower(n)].push_back(n);
      }
    }
  }

  // Refuses at the first read that would pair a written file with another
  // or could not tell two files apart: of the written names first, then of
  // every other half in each folder. A written name that no file can be
  // written through (its links lead round) is refused first.
  void CheckReads() {
    for (size_t k = 0; k < writtenReach_.size(); ++k) {
      const Reach& r = writtenReach_[k];
      if (r.loop || r.unreadable) {
        InTheWay(writtenPaths_[k], BrokenLink(writtenPaths_[k], r) + ", so no file can be saved through it.");
      }
    }
    for (size_t k = 0; k < writtenPaths_.size(); ++k) {
      CheckRead(writtenPaths_[k], writtenExt_[k]);
    }
    for (const Folder& f : simulated_) {
      for (const std::string& n : f.names) {
        if (const std::optional<size_t> k = HalfOf(n)) {
          CheckRead(f.path + n, *k);
        }
      }
    }
  }

 private:
  // A folder as the save would leave it: its names (those it lists and
  // those the save adds to it) and those names by their ASCII lower case.
  // The names are in byte order.
  struct Folder {
    std::string path;
    FolderId id;
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::string>> byFold;
  };

  // Takes folder into the check, once by what it is. One that does not
  // exist holds no file a play would take (the writer cannot write into it
  // and says so); one that cannot be listed cannot be checked.
  void AddFolder(const std::string& path) {
    const FolderId id = folders_.IdOf(path);
    for (const Folder& f : simulated_) {
      if (f.path == path || (id.known && f.id == id)) return;
    }
    int error = 0;
    const std::vector<Folders::Listed>* listing = folders_.Listing(path, &error);
    if (listing == nullptr) {
      if (error == ENOENT || error == ENOTDIR) return;
      RefuseUnlisted(path, error, writtenPaths_);
    }
    Folder f{path, id, {}, {}};
    for (const Folders::Listed& e : *listing) f.names.push_back(e.name);
    simulated_.push_back(std::move(f));
  }

  const Folder* SimulatedFolder(const std::string& path) {
    for (const Folder& f : simulated_) {
      if (f.path == path) return &f;
    }
    const FolderId id = folders_.IdOf(path);
    for (const Folder& f : simulated_) {
      if (id.known && f.id == id) return &f;
    }
    return nullptr;
  }

  std::optional<size_t> HalfOf(const std::string& name) const {
    std::optional<size_t> found;
    for (size_t k = 0; k < exts_.size(); ++k) {
      const size_t n = extBytes_[k].size();
      if (name.size() > n &&
          lv::EqualIgnoringAsciiCase(std::string_view(name).substr(name.size() - n), extBytes_[k]) &&
          (!found || n > extBytes_[*found].size())) {
        found = k;
      }
    }
    return found;
  }

  After FileAfter(const std::string& path) {
    const Reach& r = folders_.Follow(path);
    for (size_t k = 0; k < writtenEntries_.size(); ++k) {
      if (r.entry == writtenEntries_[k]) return {After::kWritten, k};
    }
    if (r.exists) return {After::kOther, 0};
    return r.chain.size() > 1 || r.unreadable ? After{After::kBroken, 0} : After{};
  }

  bool ExistsAfter(const std::string& path) {
    if (folders_.KindOf(path) != Kind::kNone) {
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

  // True when path, which reaches written file k, is in another folder than
  // the name written (the save reaches it through a link).
  bool Elsewhere(const std::string& path, size_t k) {
    const std::string a = FolderPart(path), b = FolderPart(writtenPaths_[k]);
    return a != b && !(folders_.IdOf(a).known && folders_.IdOf(a) == folders_.IdOf(b));
  }

  // A play of path, which reaches written file k, as a message names it:
  // with the name the save writes it under where that is elsewhere.
  std::string PlayOf(const std::string& path, size_t k) {
    if (!Elsewhere(path, k)) {
      return "\"" + NamePart(path) + "\"";
    }
    return lv::FormatC("\"%s\" (which leads to the file saved as \"%s\")", NamePart(path).c_str(),
                       NamePart(Shown(k)).c_str());
  }

  // Written file k, reached as path, as a message names it.
  std::string SavedAs(const std::string& path, size_t k) {
    if (!Elsewhere(path, k)) {
      return "\"" + NamePart(Shown(k)) + "\"";
    }
    return lv::FormatC("\"%s\" (through a link, as \"%s\")", NamePart(Shown(k)).c_str(), NamePart(path).c_str());
  }

  // What a link that leads to no file is, for a message.
  static std::string BrokenLink(const std::string& link, const Reach& r) {
    if (r.loop) {
      return "it is a symbolic link whose links lead round in a loop";
    }
    if (r.unreadable) {
      return "it is a symbolic link that cannot be read";
    }
    return lv::FormatC("it is a symbolic link to \"%s\", which does not exist",
                       (r.chain.size() > 1 ? r.chain.back() : link).c_str());
  }

  // Every file the reads meet is named without its folder, the folder said
  // once; a folder other than the one saved to is named with the file.
  [[noreturn]] void InTheWay(const std::string& file, const std::string& why) {
    const std::string saving = writtenPaths_.size() > 1
                                   ? "\"" + NamePart(Shown(0)) + "\" and \"" + NamePart(Shown(1)) + "\""
                                   : "\"" + NamePart(Shown(0)) + "\"";
    const std::string folder = FolderPart(file);
    std::string where;
    if (folder != here_ && !(folders_.IdOf(folder).known && folders_.IdOf(folder) == folders_.IdOf(here_))) {
      where = " in the folder \"" + RealFolder(folder) + "\"";
    }
    throw new CQError(lv::FormatC("The file \"%s\"%s is in the way of saving %s in the folder \"%s\": %s\n"
                                  "Choose another name, or rename or remove \"%s\".",
                                  NamePart(file).c_str(), where.c_str(), saving.c_str(), ShownFolder(here_).c_str(),
                                  why.c_str(), NamePart(file).c_str())
                          .c_str());
  }

  // A folder reached through links, as a message names it: its own path.
  static std::string RealFolder(const std::string& folder) {
    char* real = ::realpath(OrHere(folder), nullptr);
    if (real == nullptr) {
      return ShownFolder(folder);
    }
    std::string shown(real);
    std::free(real);
    return shown;
  }

  // A read of path (a half of extension k): the half as named, each partner
  // by the reader's rule, in the folder as the save would leave it.
  void CheckRead(const std::string& path, size_t k) {
    const After own = FileAfter(path);
    if (own.kind == After::kNothing || own.kind == After::kBroken) {
      return;  // nothing to read: the read fails and says so
    }
    const Folder* folder = SimulatedFolder(FolderPart(path));
    const std::wstring name = lv::FileNameToWide(path);
    const std::wstring base = name.substr(0, name.size() - exts_[k].size());
    for (size_t j = 0; j < exts_.size(); ++j) {
      if (j == k) continue;
      const std::string partner = FileNameBytes(RecordingFileName(name, base, exts_[j].c_str()));
      std::vector<std::string> found;
      if (ExistsAfter(partner)) {
        found.push_back(partner);
      } else if (folder != nullptr) {
        const auto same = folder->byFold.find(lv::AsciiLower(NamePart(partner)));
        if (same != folder->byFold.end()) {
          for (const std::string& n : same->second) {
            if (DiffersOnlyInExtensionCase(n, NamePart(partner), exts_[j].size())) {
              found.push_back(FolderPart(path) + n);
            }
          }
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
          InTheWay(found[f], lv::FormatC("a play of %s could then not tell it from \"%s\", whose name differs "
                                         "from it only in the case of its extension.",
                                         PlayOf(path, mine).c_str(), NamePart(found[f == 0 ? 1 : 0]).c_str()));
        }
        if (after[0].kind == After::kWritten && after[0].half == mine && writtenPaths_.size() > 1) {
          lv_iq::RefuseOneFile(Shown(1), Shown(0));
        }
        if (after[0].kind == After::kBroken) {
          // The play would fail: the written half would not play at all.
          InTheWay(found[0], lv::FormatC("a play of %s would then take it%s and fail: %s.", PlayOf(path, mine).c_str(),
                                         expected ? (" instead of \"" + NamePart(Shown(*expected)) + "\"").c_str()
                                                  : "",
                                         BrokenLink(found[0], folders_.Follow(found[0])).c_str()));
        }
        if (after[0].kind != After::kNothing && !isPartner(0)) {
          InTheWay(found[0], expected ? lv::FormatC("a play of %s would then take it instead of \"%s\".",
                                                    PlayOf(path, mine).c_str(), NamePart(Shown(*expected)).c_str())
                                      : lv::FormatC("a play of %s would then take it with the file saved.",
                                                    PlayOf(path, mine).c_str()));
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
        InTheWay(path, lv::FormatC("a play of it would then take the file saved as %s with it.",
                                   SavedAs(found[0], after[0].half).c_str()));
      }
    }
  }

  Folders& folders_;
  std::vector<std::wstring> exts_;
  std::vector<std::string> extBytes_;  // exts_ as UTF-8
  std::vector<size_t> writtenExt_;
  std::vector<std::string> writtenPaths_;
  std::vector<Reach> writtenReach_;
  std::vector<Entry> writtenEntries_;
  std::string here_;               // the folder saved to
  std::vector<Folder> simulated_;  // here_ first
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
    save.held_.push_back(HeldBy(FileNameBytes(w)));
  }
  if (save.written_.empty()) {
    return save;
  }
  Folders folders;
  int error = 0;
  const bool listed = folders.Listing(FolderPart(FileNameBytes(save.written_.front())), &error) != nullptr;
  if (save.written_.size() > 1) {
    // A data file that is the header under another name would leave one of them.
    const std::string header = FileNameBytes(save.written_[0]);
    const std::string data = FileNameBytes(save.written_[1]);
    if (folders.EntryOf(data) == folders.EntryOf(header) || lv_iq::SameFile(data, header)) {
      lv_iq::RefuseOneFile(data, header);
    }
  }
  if (!listed && (error == ENOENT || error == ENOTDIR)) {
    return save;  // no folder: the writer cannot create the files, and says so
  }
  Simulation(folders, save.written_, writtenExt, exts).CheckReads();
  return save;
}

RecordingSave::Held RecordingSave::HeldBy(const std::string& path) {
  Held held;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return held;
  }
  held.exists = true;
  held.dev = st.st_dev;
  held.ino = st.st_ino;
  held.size = st.st_size;
  held.mtime = st.st_mtim.tv_sec;
  // FAT, exFAT (also through FUSE), any file system through FUSE and SMB
  // shares give a file another inode number when the medium is mounted
  // again, or when the kernel lets go of a file it had in memory.
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x4d44UL:      // FAT
      case 0x2011BAB0UL:  // exFAT
      case 0x65735546UL:  // FUSE
      case 0x517BUL:      // SMB
      case 0xFF534D42UL:  // CIFS
      case 0xFE534D42UL:  // SMB2
        held.inodesKept = false;
        break;
      default:
        break;
    }
  }
  return held;
}

bool RecordingSave::Held::SameFileAs(const Held& then) const {
  if (!exists || !then.exists) {
    return exists == then.exists;
  }
  if (inodesKept && then.inodesKept) {
    return dev == then.dev && ino == then.ino;
  }
  // Where inode numbers do not last, a replaced file is told by its size
  // and modification time. FAT keeps that time to two seconds: a time the
  // kernel held finer comes back rounded once the medium is mounted again.
  const time_t apart = mtime > then.mtime ? mtime - then.mtime : then.mtime - mtime;
  return size == then.size && apart < 2;
}

void RecordingSave::CheckUnchanged() const {
  const RecordingSave now = Make(given_, base_, exts_, wholePair_);
  for (size_t k = 0; k < held_.size(); ++k) {
    const Held& is = now.held_[k];
    if (is.exists && !is.SameFileAs(held_[k])) {
      throw new CQError(lv::FormatC("The file \"%s\" appeared, or was replaced by another file, after the save "
                                    "asked about the files it replaces; nothing was saved.\nSave again to be "
                                    "asked about it.",
                                    FileNameBytes(written_[k]).c_str())
                            .c_str());
    }
  }
}
