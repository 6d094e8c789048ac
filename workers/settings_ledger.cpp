#include "workers/settings_ledger.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace {

std::atomic<uint64_t> g_counter{0};

struct Groups {
  std::mutex mutex;
  std::multiset<uint64_t> open;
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

uint64_t JoinOrOpenGroup() {
  if (t_groupDepth++ == 0) t_group = CWSettingsLedger::OpenGroup();
  return t_group;
}

}  // namespace

uint64_t CWSettingsLedger::NewGeneration() { return g_counter.fetch_add(1) + 1; }

CWStamp CWSettingsLedger::StampPut() {
  if (!t_scopes.empty()) return t_scopes.back();
  return CWStamp{NewGeneration(), false};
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

CWStampScope::~CWStampScope() { t_scopes.pop_back(); }

CWSettingsGroup::CWSettingsGroup() : generation_(JoinOrOpenGroup()), scope_(CWStamp{generation_, false}) {}

CWSettingsGroup::~CWSettingsGroup() {
  if (--t_groupDepth == 0) {
    t_group = 0;
    CWSettingsLedger::CloseGroup(generation_);
  }
}
