// The settings ledger: which Start each settings change belongs to.
//
// A Start's pass runs on several workers (the data manager describes and
// reads, the engine processes, the instrument manager writes the board),
// each taking its settings at its own message, at its own time. So that the
// pass transmits one set of settings, whatever arrives where meanwhile, every
// message carries a stamp taken when it is put, from one counter:
//
// - a Start takes a new generation s, and every message the engine puts
//   while it runs that Start's pass carries s, marked as the pass's;
// - a settings change (a set, a recall) carries a generation too: a new one
//   of its own, or that of the group it is part of.
//
// A change stamped before the Start s (generation below s) is that Start's;
// one stamped after it is for the next Start. Each worker keeps what it is
// given in a CWSettingsLog, in the order of the stamps whatever order the
// messages arrive in: the record the next Start will use (what windows read),
// the record of a pass (the changes stamped before its Start) and the record
// a Save writes (those stamped before the Save was asked for) are replays of
// that one order, so the user's order wins field by field everywhere.
//
// A group: the requests of one OK (or the links of one Recall) are put one
// after another, and a Start given while they are on their way (during the
// user-interface thread's wait for one of them) would land between them. All
// the group's changes carry the generation taken when it opened, so they
// belong to any Start given after it opened; a pass does not begin (the
// engine takes no settings) while a group opened before its Start is open.
//
// Holds: a log folds the changes no replay will need again into its base,
// and only those. A generation is held while something may still store a
// change stamped with it or ask for a record as of it: an open group, a
// message put and not yet handled (from the put until its handler and the
// worker's after-message work are done), a Start's pass while it runs, a
// Save until it ends. Settled() is below every one of them, so a change that
// arrives late, stamped before changes already stored, still sorts to its
// place, and a pass or a Save finds its record whatever was folded since.
//
// Generations only grow. The counter, the open groups and the holds are
// process-wide.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"

// What a message carries: its generation, and whether it is a pass's.
struct CWStamp {
  uint64_t generation = 0;
  bool ofPass = false;
};

class CWSettingsLedger {
 public:
  // The stamp of a message the calling thread puts now: the innermost scope's
  // (a pass, a group, a Start), else a new generation of its own. Its
  // generation is held (taken under the ledger's lock, so Settled never
  // passes it) until ReleasePut: the queue does that once the message has
  // been handled, or at once when it is not queued.
  static CWStamp StampPut();
  static void ReleasePut(const CWStamp& stamp);
  // A new generation.
  static uint64_t NewGeneration();
  // A new generation, held until Release.
  static uint64_t HoldNew();
  // Holds a generation that is held already (by a message being handled, a
  // group), so that it stays held past that; Release lets it go. Each hold
  // is let go once.
  static void Hold(uint64_t generation);
  static void Release(uint64_t generation);
  // Below every generation held, every open group and every generation yet
  // to be taken: a change stored from now on, and a record asked for from
  // now on, is stamped at or above it. A log may fold what is below it.
  static uint64_t Settled();

  // A Start was given with the generation: a pass of an earlier Start is
  // superseded (it ends where it may, and its board job goes no further
  // than it must). The newest such generation (0: none yet).
  static void StartGiven(uint64_t generation);
  static uint64_t LastStartGiven();

  // Opens a group: its generation, open until CloseGroup.
  static uint64_t OpenGroup();
  static void CloseGroup(uint64_t generation);
  // Whether a group opened before the generation is still open.
  static bool OpenBefore(uint64_t generation);
  // Work called (on the closing thread, outside the ledger's lock) each time
  // a group closes; the id removes it.
  static int AddGroupClosedListener(std::function<void()> listener);
  static void RemoveGroupClosedListener(int id);
};

// A hold of one generation for the life of the object (none: 0).
class CWGenerationHold {
 public:
  CWGenerationHold() = default;
  ~CWGenerationHold() { Reset(); }
  CWGenerationHold(const CWGenerationHold&) = delete;
  CWGenerationHold& operator=(const CWGenerationHold&) = delete;
  // Holds a new generation in place of the one held.
  uint64_t HoldNew() {
    Reset();
    generation_ = CWSettingsLedger::HoldNew();
    return generation_;
  }
  // Holds the generation (one held already by its caller) in place of the
  // one held; 0 holds nothing.
  void Hold(uint64_t generation) {
    if (generation == generation_) return;
    if (generation != 0) CWSettingsLedger::Hold(generation);
    Reset();
    generation_ = generation;
  }
  void Reset() {
    if (generation_ != 0) CWSettingsLedger::Release(generation_);
    generation_ = 0;
  }
  uint64_t Generation() const { return generation_; }

 private:
  uint64_t generation_ = 0;
};

// While alive, the messages the calling thread puts carry the stamp.
class CWStampScope {
 public:
  explicit CWStampScope(CWStamp stamp);
  ~CWStampScope();
  CWStampScope(const CWStampScope&) = delete;
  CWStampScope& operator=(const CWStampScope&) = delete;
};

// A group for the life of the object (a window's OK): every message the
// calling thread puts meanwhile carries the group's generation, except a
// Start's, which takes its own. A group made while another is alive on the
// same thread is part of it (an OK made of several pages' OKs).
class CWSettingsGroup {
 public:
  CWSettingsGroup();
  ~CWSettingsGroup();
  CWSettingsGroup(const CWSettingsGroup&) = delete;
  CWSettingsGroup& operator=(const CWSettingsGroup&) = delete;
  uint64_t Generation() const { return generation_; }

 private:
  uint64_t generation_;
  CWStampScope scope_;
};

// A worker's settings record as its setters store it, kept apart for the
// next Start, for each pass and for each Save. Each change is the setter's
// work on a record, stamped with its message's generation and kept in stamp
// order (changes of one generation in arrival order), so a change that
// arrives after a later-stamped one still acts before it. Every record is
// a replay of that order: the next Start's all of it, a pass's or a Save's
// the changes stamped before its own generation. Folding only moves the
// changes stamped below a settled generation (CWSettingsLedger::Settled)
// into the base: it changes no replay.
template <class Record>
class CWSettingsLog {
 public:
  using Change = std::function<void(Record&)>;

  explicit CWSettingsLog(Record base) : base_(std::move(base)) {}

  // Stores a change at its stamp's place. It runs first on the record the
  // next Start will use, so that a refusal (the setter throws) reaches the
  // requester and stores nothing. A change stamped below what has been
  // folded (which a held generation never is) goes first of those kept.
  void Store(uint64_t generation, Change change) {
    Record probe = Next();
    change(probe);
    generation = std::max(generation, baseGeneration_);
    const auto at = std::upper_bound(log_.begin(), log_.end(), generation,
                                     [](uint64_t g, const Entry& e) { return g < e.generation; });
    const bool last = at == log_.end();
    log_.insert(at, Entry{generation, std::move(change)});
    if (last) {
      next_.emplace(std::move(probe));
    } else {
      next_.reset();
    }
  }
  // The record the next Start will use: every change, in stamp order.
  const Record& Next() const {
    if (!next_) next_.emplace(Replay(UINT64_MAX));
    return *next_;
  }
  // The record as the changes stamped before the generation leave it: the
  // pass's of a Start with that generation, a Save's.
  Record AsOf(uint64_t generation) const { return Replay(generation); }
  // Folds the changes stamped below the generation into the base.
  void Fold(uint64_t settled) {
    size_t n = 0;
    while (n < log_.size() && log_[n].generation < settled) Apply(log_[n++], base_);
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(n));
    baseGeneration_ = std::max(baseGeneration_, settled);
  }
  // The changes kept apart from the base.
  size_t Kept() const { return log_.size(); }

 private:
  struct Entry {
    uint64_t generation;
    Change change;
  };
  // A change that refuses the record it meets in a replay (accepted on the
  // one it was stored over) stores nothing there, as its setter would.
  static void Apply(const Entry& entry, Record& record) {
    try {
      entry.change(record);
    } catch (CQError* e) {
      delete e;
    }
  }
  Record Replay(uint64_t below) const {
    Record record = base_;
    for (const Entry& entry : log_) {
      if (entry.generation >= below) break;
      Apply(entry, record);
    }
    return record;
  }

  Record base_;
  // Every change stamped below it is in the base.
  uint64_t baseGeneration_ = 0;
  std::vector<Entry> log_;
  mutable std::optional<Record> next_;
};
