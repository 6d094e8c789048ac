// The settings log and the ledger's holds.
//
// A worker's log receives changes in whatever order their messages arrive,
// each stamped with the generation it was given at; folds come between
// them. The record the next Start uses, a pass's (as of its Start) and a
// Save's (as of its own generation) must be the replay of the changes in
// stamp order (equal stamps in arrival order), whatever arrived when and
// whatever was folded: the tables below spell out the cases, and a model of
// that rule checks random arrivals (more of them in the long suite).
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "tests/support/long_suite.h"
#include "workers/settings_ledger.h"
#include "workers/thread_queue.h"

namespace {

// A record of three fields.
struct Record {
  int x = 0, y = 0, z = 0;
  bool operator==(const Record&) const = default;
};
std::string Text(const Record& r) {
  return "{" + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.z) + "}";
}
int& Field(Record& r, char f) { return f == 'x' ? r.x : f == 'y' ? r.y : r.z; }

// What happens at the worker, in arrival order.
struct Op {
  enum Kind { kStore, kFold, kNext, kAsOf } kind;
  uint64_t generation;  // the change's stamp, the fold's settled generation, the record's
  char field = 'x';     // a change: the field it sets...
  int value = 0;        // ...and its value; a record asked for: nothing
};
Op Store(uint64_t g, char f, int v) { return {Op::kStore, g, f, v}; }
Op Fold(uint64_t g) { return {Op::kFold, g}; }
Op Next() { return {Op::kNext, 0}; }
Op AsOf(uint64_t g) { return {Op::kAsOf, g}; }

// The rule: the changes that have arrived, in stamp order (arrival order
// within one stamp), those below the limit applied to the starting record.
Record Model(const std::vector<Op>& arrived, uint64_t below) {
  std::vector<Op> changes;
  for (const Op& op : arrived) {
    if (op.kind == Op::kStore) changes.push_back(op);
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Op& a, const Op& b) { return a.generation < b.generation; });
  Record r;
  for (const Op& c : changes) {
    if (c.generation < below) Field(r, c.field) = c.value;
  }
  return r;
}

// Runs the ops on a log; every record asked for must be the model's.
void Check(const std::vector<Op>& ops, const std::string& name) {
  CWSettingsLog<Record> log{Record{}};
  std::vector<Op> arrived;
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    SCOPED_TRACE(name + ", step " + std::to_string(i + 1));
    switch (op.kind) {
      case Op::kStore:
        log.Store(op.generation, [f = op.field, v = op.value](Record& r) { Field(r, f) = v; });
        arrived.push_back(op);
        break;
      case Op::kFold:
        log.Fold(op.generation);
        break;
      case Op::kNext: {
        const Record want = Model(arrived, UINT64_MAX);
        EXPECT_EQ(log.Next(), want) << "next Start " << Text(log.Next()) << ", the user's order " << Text(want);
        break;
      }
      case Op::kAsOf: {
        const Record got = log.AsOf(op.generation);
        const Record want = Model(arrived, op.generation);
        EXPECT_EQ(got, want) << "as of " << op.generation << ": " << Text(got) << ", the user's order "
                             << Text(want);
        break;
      }
    }
  }
}

struct Case {
  const char* name;
  std::vector<Op> ops;
};

TEST(SettingsLog, RecordsFollowTheStampsWhateverTheArrivalAndTheFolds) {
  const Case cases[] = {
      {"a Recall's link (5) arriving after an OK given later (7)",
       {Store(7, 'x', 2), Store(5, 'x', 1), Store(5, 'y', 1), Next(), AsOf(6), AsOf(8)}},
      {"a group's two changes (one stamp) keep their arrival order",
       {Store(4, 'x', 1), Store(4, 'x', 2), Store(3, 'x', 9), Next(), AsOf(4), AsOf(5)}},
      {"a pass's Start (10) between an OK that arrived late (8) and one before it (12)",
       {Store(12, 'x', 3), Store(8, 'x', 1), Store(8, 'y', 1), AsOf(10), Next(), Fold(9), AsOf(10), Next()}},
      {"a fold below a change that arrives later, stamped before one already kept",
       {Store(3, 'x', 1), Store(9, 'x', 2), Fold(5), Store(6, 'x', 3), Store(6, 'y', 3), Next(), AsOf(7),
        AsOf(5), AsOf(10)}},
      {"a Save (11) crossed by an OK (12) and a Start (13) whose pass takes the OK",
       {Store(2, 'x', 1), Store(2, 'z', 1), Store(12, 'x', 5), Store(12, 'z', 5), AsOf(13), Fold(11), AsOf(11),
        Next()}},
      {"a Save (6) crossed by a Recall's link stamped before it (5) and an OK after it (8)",
       {Store(8, 'y', 4), Store(5, 'x', 1), Store(5, 'y', 1), Fold(6), AsOf(6), Next(), Store(9, 'x', 7),
        Fold(9), AsOf(9), Next()}},
      {"folds at every step, in order",
       {Store(1, 'x', 1), Fold(2), Store(2, 'y', 2), Fold(3), Store(3, 'x', 3), Fold(4), Next(), AsOf(4)}},
      {"the pass's own change (its Start's stamp, 10) under a later change arriving first (11)",
       {Store(11, 'z', 2), Store(10, 'z', 1), Next(), AsOf(11), AsOf(12), Fold(11), Next()}},
  };
  for (const Case& c : cases) Check(c.ops, c.name);
}

// Random arrivals: stamps out of order within a window, folds to what no
// later change or record asked for is below (as the ledger's holds keep
// them), records asked for as of every kind of generation.
TEST(SettingsLog, RandomArrivalsFollowTheModel) {
  const int runs = lv_test::QuickOrLong(300, 30000);
  std::mt19937 random(140);
  for (int run = 0; run < runs; ++run) {
    const int n = 4 + static_cast<int>(random() % 20);
    std::vector<Op> ops;
    uint64_t next = 1;
    for (int i = 0; i < n; ++i) {
      switch (random() % 5) {
        case 0:
        case 1:
        case 2:
          // Stamped up to six generations back.
          ops.push_back(Store(next > 6 ? next - random() % 6 : next, "xyz"[random() % 3],
                              static_cast<int>(random() % 100)));
          next += random() % 3;
          break;
        case 3:
          ops.push_back(random() % 2 ? Next() : AsOf(next > 6 ? next - random() % 6 : next));
          break;
        default:
          ops.push_back(Fold(0));  // settled below what follows: filled in below
          break;
      }
    }
    // A fold settles below every later stamp and every later record's
    // generation, and never goes back.
    uint64_t low = UINT64_MAX;
    for (size_t i = ops.size(); i-- > 0;) {
      Op& op = ops[i];
      if (op.kind == Op::kStore || op.kind == Op::kAsOf) low = std::min(low, op.generation);
      if (op.kind == Op::kFold) op.generation = std::min(low, next + 1);
    }
    uint64_t settled = 0;
    for (Op& op : ops) {
      if (op.kind == Op::kFold) settled = op.generation = std::max(settled, op.generation);
    }
    Check(ops, "run " + std::to_string(run));
    if (HasFailure()) return;
  }
}

TEST(SettingsLog, AChangeThatRefusesItsReplayedRecordStoresNothingThere) {
  CWSettingsLog<Record> log{Record{}};
  // Refuses a record whose x is 1, as a setter refuses a value against
  // what it holds.
  auto refusing = [](Record& r) {
    if (r.x == 1) throw new CQError("Refused.");
    r.y = 5;
  };
  log.Store(4, refusing);
  EXPECT_EQ(log.Next(), (Record{0, 5, 0}));
  log.Store(3, [](Record& r) { r.x = 1; });
  EXPECT_EQ(log.Next(), (Record{1, 0, 0}));
  // Refused on the record it is stored over: the requester hears it.
  bool refused = false;
  try {
    log.Store(9, refusing);
  } catch (CQError* e) {
    refused = true;
    delete e;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(log.Kept(), 2u);
  log.Fold(10);
  EXPECT_EQ(log.Kept(), 0u);
  EXPECT_EQ(log.Next(), (Record{1, 0, 0}));
}

// The ledger holds a generation while anything may still store a change
// stamped with it or ask for a record as of it, and settles past it once
// nothing does.
TEST(SettingsLedger, SettledStaysBelowWhatIsOnItsWay) {
  CWThreadQueue queue;
  queue.Initialize();
  const uint64_t before = CWSettingsLedger::Settled();
  ASSERT_TRUE(queue.PutMessage(7));
  CWThreadMessage put;
  // Queued: held.
  {
    CWThreadMessage peek;
    ASSERT_TRUE(queue.RetrieveMessageIf([](const CWThreadMessage&) { return true; }, &peek));
    put = peek;
  }
  EXPECT_GE(put.stamp.generation, before);
  // Taken out and being handled: still held.
  EXPECT_LE(CWSettingsLedger::Settled(), put.stamp.generation);
  queue.Finished(put);
  EXPECT_GT(CWSettingsLedger::Settled(), put.stamp.generation);

  // A message that is not queued (coalesced) lets its generation go.
  ASSERT_TRUE(queue.PutMessageIfAbsent(8));
  EXPECT_FALSE(queue.PutMessageIfAbsent(8));
  CWThreadMessage eight;
  ASSERT_TRUE(queue.RetrieveMessage(&eight));
  // One taken out and removed in place of another.
  ASSERT_TRUE(queue.PutMessage(9));
  ASSERT_TRUE(queue.PutMessageInPlaceOf(10, {9}));
  queue.Finished(eight);
  CWThreadMessage ten;
  ASSERT_TRUE(queue.RetrieveMessage(&ten));
  EXPECT_LE(CWSettingsLedger::Settled(), ten.stamp.generation);
  queue.Finished(ten);
  EXPECT_GT(CWSettingsLedger::Settled(), ten.stamp.generation);

  // An open group, a hold, a group's message outliving its group.
  uint64_t group = 0;
  {
    const CWSettingsGroup open;
    group = open.Generation();
    EXPECT_LE(CWSettingsLedger::Settled(), group);
    ASSERT_TRUE(queue.PutMessage(11));
  }
  EXPECT_LE(CWSettingsLedger::Settled(), group);
  CWGenerationHold hold;
  const uint64_t held = hold.HoldNew();
  EXPECT_TRUE(queue.IsMessageInQueue(11, true));
  EXPECT_LE(CWSettingsLedger::Settled(), held);
  EXPECT_GT(CWSettingsLedger::Settled(), group);
  hold.Reset();
  EXPECT_GT(CWSettingsLedger::Settled(), held);

  // Messages still queued, or handed out and never reported, are let go
  // when the queue closes.
  ASSERT_TRUE(queue.PutMessage(12));
  ASSERT_TRUE(queue.PutMessage(13));
  CWThreadMessage twelve;
  ASSERT_TRUE(queue.RetrieveMessage(&twelve));
  EXPECT_LE(CWSettingsLedger::Settled(), twelve.stamp.generation);
  queue.Close();
  EXPECT_GT(CWSettingsLedger::Settled(), twelve.stamp.generation + 1);
}

}  // namespace
