// The save of a recording kept in several files (a header and its data
// file), worked out once before anything is written: the question before the
// save names its files, its refusal is said over the save dialog, and the
// writer writes exactly those files.
//
// A save writes its files under the names given (the name chosen, and its
// partner with the extension in the case of the one given) and never
// removes a file. A read of a pair takes the half named as named and its
// partner under the partner's name in the case of the named half's
// extension, or, when that is missing, the one file whose name differs from
// it only in the case of the extension (two such are refused). So a save is
// refused, before anything is written, wherever after it a play of either
// written name, or of another half in the folder, would take a file just
// written together with a file that was not saved with it, or could not tell
// two such files apart. The refusal names the file in the way and the way
// out: another name, or that file renamed or removed.
//
// Files are told apart by what they are, never by how their names are
// spelled: a name reaches the entry its folder (known by device and inode)
// lists for it, so on a medium that ignores case "rec.Wvh" reaches the
// entry listed as "rec.wvh"; symbolic links are followed to the entry that
// the save replaces; two names of one inode are one file only where they
// reach one entry (a hard link is replaced apart from its twin). Another
// name for the very file written is therefore no conflict. A folder that
// cannot be listed cannot be checked, and its save is refused.
//
// A written name that is a link writes where the link leads (a dangling
// link too: its target is created), so the save is checked by the same rule
// in every folder a written name's links pass through or end in, and a
// file in the way there is named with its folder. A name a play of a
// written half would take that leads to no file (a dangling link, links in
// a loop) is in the way: the pair saved would not play. A written name
// whose links lead round, which no file can be written through, is refused.
//
// A check lists each of its folders once and tells the files they list by
// the listing's entries (name and type): its cost does not grow with the
// number of files beyond that listing. Only links, names a folder does not
// list as spelled and media that do not say what their entries are cost a
// call of their own.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

class RecordingSave {
 public:
  // The save of the recording named given (base plus one of exts in some
  // case; exts in lower case with the dot, the header's first). Refuses
  // (CQError) a save that a file of the folder stands in the way of, one
  // whose files are one file (a link), and one in a folder that cannot be
  // listed. A folder that does not exist is left to the writer, which says so.
  static RecordingSave Plan(const std::wstring& given, const std::wstring& base,
                            std::initializer_list<const wchar_t*> exts);
  // The same for a save that writes the one file given names, a half of
  // that recording by its name (a text file named as a pair's header):
  // refused where a play would take it with another file of the folder.
  static RecordingSave PlanOneFile(const std::wstring& given, const std::wstring& base,
                                   std::initializer_list<const wchar_t*> exts);

  // The name the save was planned for.
  const std::wstring& Given() const { return given_; }
  // The files written, one per extension in the order of exts: given
  // itself for its own extension, the partner (RecordingFileName) for the
  // others (PlanOneFile: given alone). The question before the save names
  // those that exist.
  const std::vector<std::wstring>& Written() const { return written_; }

  // Refuses as Plan does when the folder no longer lets the save go as it
  // was planned: a file now in the way, or a file the save would replace
  // that appeared, or was replaced by another file, since (the question
  // asked about what was there then). A replaced file is told by its inode;
  // on media that give a file another inode number when mounted again (FAT,
  // exFAT, FUSE, SMB) by its size and modification time, so that an
  // unchanged folder is never refused. The writer calls it before it writes
  // and again just before its files take their names (after both are
  // written out and synced).
  void CheckUnchanged() const;

 private:
  // What a written name held when the save was planned (links followed).
  struct Held {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t mtime = 0;
    bool inodesKept = true;  // the medium keeps a file's inode number
    // True when this is the file then was: the same inode where the medium
    // keeps inode numbers, else the same size and modification time.
    bool SameFileAs(const Held& then) const;
  };
  static Held HeldBy(const std::string& path);
  static RecordingSave Make(const std::wstring& given, const std::wstring& base, const std::vector<std::wstring>& exts,
                            bool wholePair);

  std::wstring given_;
  std::wstring base_;
  std::vector<std::wstring> exts_;
  bool wholePair_ = true;
  std::vector<std::wstring> written_;
  std::vector<Held> held_;
};
