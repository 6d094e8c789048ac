/*
 * Passes messages from any thread to one owner through a fixed ring, with an overflow list behind
 * it for the owner's own posts. The public put methods share Put, which stamps the message, then
 * stores it, waits for room or gives up. Each stamp's hold in the settings ledger follows the
 * message: from Put into the ring, then to handedOut_ when the owner takes it, until Finished,
 * removal or closing releases it. Methods ending in Locked expect lock_ to be held, and the events
 * are recomputed from the counts before the lock is left. The ledger's mutex is taken inside lock_
 * in many places, so code holding that mutex must not call into a queue.
 */
#include "workers/thread_queue.h"

#include "core/call_stack.h"
#include "workers/thread_wait.h"
#include "core/error.h"
#include "platform/window_messages.h"

CWThreadQueue::CWThreadQueue() = default;

// Takes no lock: no other thread may still be using the queue when it is destroyed.
CWThreadQueue::~CWThreadQueue() { ReleaseHeldLocked(); }

void CWThreadQueue::ReleaseHeldLocked() {
  for (int32_t i = 0; i < count_; ++i) CWSettingsLedger::ReleasePut(entries_[(read_ + i) % capacity_].stamp);
  for (const CWThreadMessage& m : overflow_) CWSettingsLedger::ReleasePut(m.stamp);
  for (const CWStamp& stamp : handedOut_) CWSettingsLedger::ReleasePut(stamp);
  handedOut_.clear();
}

// Lets go of one matching stamp per call, since several messages of one group can be handed out
// with equal stamps. After Close the list is empty, so a late report finds nothing and releases
// nothing twice.
void CWThreadQueue::Finished(const CWThreadMessage& msg) {
  lv::CriticalSectionLock lock(lock_);
  for (auto it = handedOut_.begin(); it != handedOut_.end(); ++it) {
    if (it->generation == msg.stamp.generation && it->ofPass == msg.stamp.ofPass) {
      CWSettingsLedger::ReleasePut(*it);
      handedOut_.erase(it);
      return;
    }
  }
}

// Makes no ledger call: the hold taken in Put simply passes from the queue entry to this list.
void CWThreadQueue::HandOutLocked(const CWThreadMessage& msg) { handedOut_.push_back(msg.stamp); }

void CWThreadQueue::Initialize() {
  lv::Named("CWThreadQueue::Initialize", [&] {
    lv::CriticalSectionLock lock(lock_);
    // Must come before the ring is freed and the counts are zeroed, because it finds the held
    // stamps through them.
    ReleaseHeldLocked();
    entries_.reset();
    overflow_.clear();
    read_ = 0;
    write_ = 0;
    count_ = 0;
    closed_ = false;
    // The owner is forgotten too, so SetOwnerThread has to be called after this, not before.
    owner_ = std::thread::id();
    entries_.reset(new CWThreadMessage[kCapacity]());
    capacity_ = kCapacity;
    UpdateEventsLocked();
  });
}

void CWThreadQueue::UpdateEventsLocked() {
  if (count_ > 0) {
    messagesPresent_.Set();
  } else {
    messagesPresent_.Reset();
  }
  // Closed counts as space so that blocked producers wake, see closed_ and return false.
  if (closed_ || count_ < capacity_) {
    spaceAvailable_.Set();
  } else {
    spaceAvailable_.Reset();
  }
}

bool CWThreadQueue::HeldLocked(int32_t id) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[(read_ + i) % capacity_].id == id) {
      return true;
    }
  }
  for (const CWThreadMessage& m : overflow_) {
    if (m.id == id) {
      return true;
    }
  }
  return false;
}

// The caller must have checked for room: in a full ring write_ equals read_, and the oldest
// message would be overwritten. The index wraps, so with 30 slots 29 is followed by 0.
void CWThreadQueue::StoreLocked(const CWThreadMessage& msg) {
  entries_[write_] = msg;
  write_ = (write_ + 1) % capacity_;
  ++count_;
}

// Compacts the ring in place. With read_ at 28 and ids 5, 6, 5, 7 in slots 28, 29, 0, 1, removing
// 5 puts 6 in slot 28 and 7 in slot 29, clears slots 0 and 1, and sets write_ to 0 and count_ to
// 2. The events are left to the caller.
void CWThreadQueue::RemoveLocked(int32_t id) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const CWThreadMessage m = entries_[(read_ + i) % capacity_];
    if (m.id != id) {
      entries_[(read_ + kept++) % capacity_] = m;
    } else {
      CWSettingsLedger::ReleasePut(m.stamp);
    }
  }
  for (int32_t i = kept; i < count_; ++i) entries_[(read_ + i) % capacity_] = CWThreadMessage{};
  write_ = (read_ + kept) % capacity_;
  count_ = kept;
  for (auto it = overflow_.begin(); it != overflow_.end();) {
    if (it->id == id) {
      CWSettingsLedger::ReleasePut(it->stamp);
      it = overflow_.erase(it);
    } else {
      ++it;
    }
  }
  // Several slots may have come free, so this loops where RefillFromOverflowLocked moves a single
  // message.
  while (!overflow_.empty() && count_ < capacity_) {
    StoreLocked(overflow_.front());
    overflow_.pop_front();
  }
}

bool CWThreadQueue::Put(int32_t id, void* parameter, uint64_t word, bool onlyIfAbsent, bool* alreadyPending,
                        std::initializer_list<int32_t> replaced, const char* name) {
  if (alreadyPending != nullptr) {
    *alreadyPending = false;
  }
  // Taken before the message can be seen: a Start stamped after this change
  // is put after it. Its generation stays held while the message is on its
  // way; a message that is not queued lets it go here.
  const CWStamp stamp = CWSettingsLedger::StampPut();
  bool queued = false;
  // Releases the hold on every way out that did not queue the message: closed, already pending, or
  // an exception. It refers to queued itself, so it sees the value at exit; once that is true, the
  // hold belongs to the queue.
  struct Unqueued {
    const CWStamp& stamp;
    const bool& queued;
    ~Unqueued() {
      if (!queued) CWSettingsLedger::ReleasePut(stamp);
    }
  } unqueued{stamp, queued};
  // Entered and left by hand because the wait below must happen unlocked; each exit therefore has
  // to leave the lock itself.
  lock_.Enter();
  if (capacity_ == 0) {
    lock_.Leave();
    throw new CQError("Coding error: Initialize() must be called first.", name);
  }
  // Until an owner is named, owner_ equals no running thread's id, so every producer waits when
  // the ring is full.
  const bool fromOwner = owner_ == std::this_thread::get_id();
  // Each round checks everything again, because during a wait the queue may have closed, or other
  // producers may have taken the free slot or added messages to replace.
  for (;;) {
    if (closed_) {
      lock_.Leave();
      return false;
    }
    for (int32_t r : replaced) RemoveLocked(r);
    // Looked up under the same lock as the store below, so two producers cannot both find the id
    // absent and both add it.
    if (onlyIfAbsent && HeldLocked(id)) {
      lock_.Leave();
      if (alreadyPending != nullptr) {
        *alreadyPending = true;
      }
      return false;
    }
    if (count_ < capacity_) {
      // The post count is taken on storing, but the stamp on entry: after a wait, this message can
      // stand behind others with larger generations.
      StoreLocked(CWThreadMessage{id, parameter, word, lv::NotePost(), stamp});
      queued = true;
      break;
    }
    if (fromOwner) {
      // The owner cannot wait for itself to make room.
      try {
        // Growing the list can throw, and the lock would then stay held for good without the
        // catch.
        overflow_.push_back(CWThreadMessage{id, parameter, word, lv::NotePost(), stamp});
      } catch (...) {
        lock_.Leave();
        throw;
      }
      queued = true;
      break;
    }
    // Full: wait (without spinning) until the owner takes a message.
    lock_.Leave();
    const lv::WaitResult waited = CWWaitForEvent(spaceAvailable_);
    if (waited == lv::WaitResult::ShutDown) {
      // The program is closing: the caller unwinds and nobody is told.
      CQError* e = new CQError(kCQErrorCodeShutDown,
                               CQMessage{"The wait for room in a thread queue ended because the program is closing."});
      e->AddToCallStack(name);
      throw e;
    }
    if (waited == lv::WaitResult::Failed) {
      throw new CQError("Error while waiting for room in a thread queue.", name);
    }
    lock_.Enter();
  }
  UpdateEventsLocked();
  messagePut_.Set();
  lock_.Leave();
  return true;
}

bool CWThreadQueue::PutMessage(int32_t id, void* parameter, uint64_t word) {
  return Put(id, parameter, word, false, nullptr, {}, "CWThreadQueue::PutMessage");
}

bool CWThreadQueue::PutMessageIfAbsent(int32_t id, void* parameter, uint64_t word, bool* alreadyPending) {
  return Put(id, parameter, word, true, alreadyPending, {}, "CWThreadQueue::PutMessageIfAbsent");
}

bool CWThreadQueue::PutMessageInPlaceOf(int32_t id, std::initializer_list<int32_t> replaced, void* parameter,
                                        uint64_t word) {
  return Put(id, parameter, word, false, nullptr, replaced, "CWThreadQueue::PutMessageInPlaceOf");
}

void CWThreadQueue::RefillFromOverflowLocked() {
  // Called after the ring lost one message: the oldest overflow message moves
  // to the ring's tail, so the ring stays full while overflow remains.
  if (!overflow_.empty() && count_ < capacity_) {
    StoreLocked(overflow_.front());
    overflow_.pop_front();
  }
}

bool CWThreadQueue::RetrieveMessage(CWThreadMessage* out) {
  if (out == nullptr) {
    throw new CQError("Null pointer to input parameter.", "CWThreadQueue::RetrieveMessage");
  }
  lv::CriticalSectionLock lock(lock_);
  // Looking at the ring is enough, since overflow holds messages only while the ring is full.
  if (count_ == 0) {
    return false;
  }
  *out = entries_[read_];
  HandOutLocked(*out);
  entries_[read_] = CWThreadMessage{};
  read_ = (read_ + 1) % capacity_;
  --count_;
  // Refilled before the events are updated: with 30 in the ring and 2 behind it, the count goes 29
  // and back to 30, so waiting producers are not woken for a slot already used.
  RefillFromOverflowLocked();
  UpdateEventsLocked();
  return true;
}

bool CWThreadQueue::RetrieveMessageIf(const std::function<bool(const CWThreadMessage&)>& accept,
                                      CWThreadMessage* out,
                                      const std::function<bool(const CWThreadMessage&)>& pass) {
  if (out == nullptr) {
    throw new CQError("Null pointer to input parameter.", "CWThreadQueue::RetrieveMessageIf");
  }
  lv::CriticalSectionLock lock(lock_);
  if (!accept) return false;
  // Searches the ring only, not the overflow. If accept wants id 7 and pass lets 3 be overtaken,
  // then 3, 3, 7 yields the 7, while 3, 4, 7 stops at the 4 and returns false.
  for (int32_t i = 0; i < count_; ++i) {
    const CWThreadMessage& m = entries_[(read_ + i) % capacity_];
    if (accept(m)) {
      *out = m;
      // Must come before the shift, since m refers to the slot that the shift overwrites.
      HandOutLocked(m);
      // Every later message moves one slot toward the read end.
      for (int32_t j = i; j + 1 < count_; ++j) {
        entries_[(read_ + j) % capacity_] = entries_[(read_ + j + 1) % capacity_];
      }
      entries_[(read_ + count_ - 1) % capacity_] = CWThreadMessage{};
      --count_;
      write_ = (read_ + count_) % capacity_;
      RefillFromOverflowLocked();
      UpdateEventsLocked();
      return true;
    }
    if (!pass || !pass(m)) return false;
  }
  return false;
}

bool CWThreadQueue::IsMessageInQueue(int32_t id, bool remove) {
  lv::CriticalSectionLock lock(lock_);
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[(read_ + i) % capacity_].id != id) {
      continue;
    }
    if (remove) {
      // The message is dropped without being handed out, so no Finished will follow and its hold
      // ends here.
      CWSettingsLedger::ReleasePut(entries_[(read_ + i) % capacity_].stamp);
      // Every later message moves one slot toward the read end.
      for (int32_t j = i; j + 1 < count_; ++j) {
        entries_[(read_ + j) % capacity_] = entries_[(read_ + j + 1) % capacity_];
      }
      // Adding capacity_ first keeps the index from going negative: 0 steps back to 29. That slot
      // still has a stale copy of the last message, or the removed one if it was last.
      write_ = (write_ + capacity_ - 1) % capacity_;
      entries_[write_] = CWThreadMessage{};
      --count_;
      RefillFromOverflowLocked();
      UpdateEventsLocked();
    }
    return true;
  }
  for (auto it = overflow_.begin(); it != overflow_.end(); ++it) {
    if (it->id == id) {
      if (remove) {
        CWSettingsLedger::ReleasePut(it->stamp);
        // Neither a refill nor an event update is needed: the ring was full and stays so.
        overflow_.erase(it);
      }
      return true;
    }
  }
  return false;
}

int32_t CWThreadQueue::GetCount() const {
  lv::CriticalSectionLock lock(lock_);
  // Can exceed GetCapacity: a full ring with 2 in overflow gives 32.
  return count_ + static_cast<int32_t>(overflow_.size());
}

int32_t CWThreadQueue::GetCapacity() const {
  lv::CriticalSectionLock lock(lock_);
  return capacity_;
}

bool CWThreadQueue::IsClosed() const {
  lv::CriticalSectionLock lock(lock_);
  return closed_;
}

void CWThreadQueue::SetOwnerThread(std::thread::id owner) {
  lv::CriticalSectionLock lock(lock_);
  owner_ = owner;
}

bool CWThreadQueue::IsOwnerThread() const {
  lv::CriticalSectionLock lock(lock_);
  return owner_ == std::this_thread::get_id();
}

std::vector<CWThreadMessage> CWThreadQueue::Close() {
  std::vector<CWThreadMessage> held;
  lv::CriticalSectionLock lock(lock_);
  // Never handled now: their generations, and those of messages handed out
  // and not reported finished, are let go.
  ReleaseHeldLocked();
  held.reserve(static_cast<size_t>(count_) + overflow_.size());
  for (int32_t i = 0; i < count_; ++i) {
    held.push_back(entries_[(read_ + i) % capacity_]);
    entries_[(read_ + i) % capacity_] = CWThreadMessage{};
  }
  // Overflow stands behind the ring, so appending it keeps the result oldest first.
  held.insert(held.end(), overflow_.begin(), overflow_.end());
  overflow_.clear();
  read_ = 0;
  write_ = 0;
  count_ = 0;
  // capacity_ is kept, so a later put on an initialized queue gets past the Initialize check and
  // returns false instead of throwing.
  closed_ = true;
  UpdateEventsLocked();
  return held;
}
