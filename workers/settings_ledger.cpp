/*
 * Hands out growing generation numbers and tracks, process-wide, which of them something still
 * depends on. A message put takes its stamp from the calling thread's innermost scope, or a fresh
 * number, and its hold is recorded in the same locked step. Settled combines the counter, the open
 * groups and the holds into the bound below which logs may fold. One mutex guards the shared sets,
 * while scopes and group nesting are per thread and need no lock.
 */
#include "workers/settings_ledger.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace {

// The last generation handed out; the first is 1, which leaves 0 free to mean none.
std::atomic<uint64_t> g_counter{0};
std::atomic<uint64_t> g_lastStart{0};  // the newest Start given

struct Groups {
  std::mutex mutex;
  std::multiset<uint64_t> open;
  // Generations held (messages on their way, passes, saves), once a hold.
  std::multiset<uint64_t> held;
  std::map<int, std::function<void()>> listeners;
  int nextId = 1;
};

Groups& TheGroups() {
  static Groups* groups = new Groups;  // outlives every worker at exit
  return *groups;
}

thread_local std::vector<CWStamp> t_scopes;
// The group open on this thread (0: none) and how many objects hold it.
thread_local uint64_t t_group = 0;
thread_local int t_groupDepth = 0;

// Only the outermost call on a thread opens a group: it finds depth 0, while a nested one finds 1
// or more and gets the same t_group.
uint64_t JoinOrOpenGroup() {
  if (t_groupDepth++ == 0) t_group = CWSettingsLedger::OpenGroup();
  return t_group;
}

}  // namespace

uint64_t CWSettingsLedger::NewGeneration() { return g_counter.fetch_add(1) + 1; }

void CWSettingsLedger::StartGiven(uint64_t generation) {
  uint64_t last = g_lastStart.load();
  // A failed exchange reloads last, so racing threads leave the maximum. With 12 stored, 10
  // changes nothing.
  while (last < generation && !g_lastStart.compare_exchange_weak(last, generation)) {
  }
}

uint64_t CWSettingsLedger::LastStartGiven() { return g_lastStart.load(); }

CWStamp CWSettingsLedger::StampPut() {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  // Drawn and held under one lock: otherwise Settled could run in between and return a bound above
  // a generation still on its way.
  const CWStamp stamp = t_scopes.empty() ? CWStamp{NewGeneration(), false} : t_scopes.back();
  g.held.insert(stamp.generation);
  return stamp;
}

void CWSettingsLedger::ReleasePut(const CWStamp& stamp) { Release(stamp.generation); }

uint64_t CWSettingsLedger::HoldNew() {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  const uint64_t generation = NewGeneration();
  g.held.insert(generation);
  return generation;
}

void CWSettingsLedger::Hold(uint64_t generation) {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.held.insert(generation);
}

void CWSettingsLedger::Release(uint64_t generation) {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  const auto it = g.held.find(generation);
  // Erasing by iterator drops one hold; by value it would drop them all. Two messages of group 7
  // give {7, 7}, and the first release must leave {7}.
  if (it != g.held.end()) g.held.erase(it);
}

uint64_t CWSettingsLedger::Settled() {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  // Read under the lock: a generation taken after it is larger.
  uint64_t settled = g_counter.load() + 1;
  // With the counter at 9, a group open at 5 and a hold at 7, the bound goes from 10 to 5 and
  // stays there.
  if (!g.open.empty()) settled = std::min(settled, *g.open.begin());
  if (!g.held.empty()) settled = std::min(settled, *g.held.begin());
  return settled;
}

uint64_t CWSettingsLedger::OpenGroup() {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  // Taken under the lock: a Start whose generation is above it finds it open.
  const uint64_t generation = NewGeneration();
  g.open.insert(generation);
  return generation;
}

void CWSettingsLedger::CloseGroup(uint64_t generation) {
  Groups& g = TheGroups();
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    const auto it = g.open.find(generation);
    if (it == g.open.end()) return;
    g.open.erase(it);
    // Copied so that the calls run unlocked: the mutex is not recursive, and a listener calling
    // OpenBefore under it would deadlock.
    for (const auto& [id, listener] : g.listeners) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) listener();
}

bool CWSettingsLedger::OpenBefore(uint64_t generation) {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  return !g.open.empty() && *g.open.begin() < generation;
}

int CWSettingsLedger::AddGroupClosedListener(std::function<void()> listener) {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  const int id = g.nextId++;
  g.listeners.emplace(id, std::move(listener));
  return id;
}

void CWSettingsLedger::RemoveGroupClosedListener(int id) {
  Groups& g = TheGroups();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.listeners.erase(id);
}

CWStampScope::CWStampScope(CWStamp stamp) { t_scopes.push_back(stamp); }

// Pops whatever is last, so scopes must end on their own thread in reverse order of creation.
CWStampScope::~CWStampScope() { t_scopes.pop_back(); }

CWSettingsGroup::CWSettingsGroup() : generation_(JoinOrOpenGroup()), scope_(CWStamp{generation_, false}) {}

CWSettingsGroup::~CWSettingsGroup() {
  if (--t_groupDepth == 0) {
    t_group = 0;
    CWSettingsLedger::CloseGroup(generation_);
  }
}
