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
// given in a CWSettingsLog: the record the next Start will use (what windows
// read and a Save writes) apart from the record the running pass uses, which
// the pass's first message at the worker takes by the pass's generation.
//
// A group: the requests of one OK (or the links of one Recall) are put one
// after another, and a Start given while they are on their way (during the
// user-interface thread's wait for one of them) would land between them. All
// the group's changes carry the generation taken when it opened, so they
// belong to any Start given after it opened; a pass does not begin (the
// engine takes no settings) while a group opened before its Start is open.
//
// Generations only grow. The counter and the open groups are process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// What a message carries: its generation, and whether it is a pass's.
struct CWStamp {
  uint64_t generation = 0;
  bool ofPass = false;
};

class CWSettingsLedger {
 public:
  // The stamp of a message the calling thread puts now: the innermost scope's
  // (a pass, a group, a Start), else a new generation of its own.
  static CWStamp StampPut();
  // A new generation.
  static uint64_t NewGeneration();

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
// next Start and for the running pass. Each change is the setter's work on a
// record, stamped with its message's generation and kept in arrival order;
// the changes a pass has taken are folded into the base.
template <class Record>
class CWSettingsLog {
 public:
  using Change = std::function<void(Record&)>;

  explicit CWSettingsLog(Record base) : base_(std::move(base)) {}

  // Stores a change. It runs first on the record the next Start will use, so
  // that a refusal (the setter throws) reaches the requester and stores nothing.
  void Store(uint64_t generation, Change change) {
    Record probe = Next();
    change(probe);
    log_.emplace_back(generation, std::move(change));
  }
  // The record the next Start will use: every change, in arrival order.
  Record Next() const {
    Record next = base_;
    for (const auto& [generation, change] : log_) change(next);
    return next;
  }
  // The record of the pass whose Start has the generation: the base with the
  // changes stamped before it, which are folded into the base; later ones
  // stay for the next Start. A later pass has no use for the older changes.
  const Record& TakeForPass(uint64_t start) {
    std::vector<std::pair<uint64_t, Change>> later;
    for (auto& entry : log_) {
      if (entry.first < start) {
        entry.second(base_);
      } else {
        later.push_back(std::move(entry));
      }
    }
    log_ = std::move(later);
    return base_;
  }
  // The record as the changes stamped before the generation left it (a
  // save's): the base with those changes, in arrival order. (A pass that
  // began after that generation has folded its own changes into the base.)
  Record AsOf(uint64_t generation) const {
    Record record = base_;
    for (const auto& [stamped, change] : log_) {
      if (stamped < generation) change(record);
    }
    return record;
  }
  // The record the last pass took (before any change stored since), for a
  // worker that changes it in its pass (a value the pass clears for good).
  Record& Base() { return base_; }
  bool HasChanges() const { return !log_.empty(); }

 private:
  Record base_;
  std::vector<std::pair<uint64_t, Change>> log_;
};
