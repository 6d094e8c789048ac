// CWThreadQueue: the message queue every worker thread owns.
//
// A ring of 30 messages that any thread may fill and only the owning thread
// empties. A manual-reset event is set exactly while messages are held, so the
// owner can block on it instead of polling.
//
// Full queue: a producer on another thread waits on a "space" event until the
// owner takes a message (it never spins); the wait goes through the
// producer's CWWaitForEvent, so a thread that must keep serving can. A post by the owner to itself never
// blocks: when the ring is full the message goes to an overflow list behind the
// ring and keeps its place in the order. PutMessageIfAbsent coalesces messages
// that must be pending at most once (a thread's continue token);
// PutMessageInPlaceOf keeps only the newest of commands that each undo the
// others (Start and Stop), at the back of the queue, so their order is kept
// while they never hold more than one slot.
//
// Closing: when the owning thread ends (or could not start) the queue is
// closed; later puts return false at once and producers waiting for space are
// released. Messages still held are handed back to the closer to be answered.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "workers/settings_ledger.h"

// One queue entry; a default entry is all zero.
struct CWThreadMessage {
  int32_t id = 0;
  // A CWGetSetData for ids 2, 3 and 4; the settings store for ids 5 and 6;
  // whatever a thread's own ids define; otherwise null.
  void* parameter = nullptr;
  // A word of the poster's own (thread-specific ids); 0 otherwise.
  uint64_t word = 0;
  // The post's count (lv::NotePost): which came first, this or a window
  // message.
  uint64_t posted = 0;
  // Which Start it belongs to (CWSettingsLedger), taken when it was put.
  CWStamp stamp;
};

class CWThreadQueue {
 public:
  static constexpr int32_t kCapacity = 30;

  CWThreadQueue();
  ~CWThreadQueue();
  CWThreadQueue(const CWThreadQueue&) = delete;
  CWThreadQueue& operator=(const CWThreadQueue&) = delete;

  // Makes the queue ready and open: capacity 30, empty (messages held by an
  // earlier Initialize are dropped), no owner thread. Throws CQError*.
  void Initialize();

  // Appends a message. Returns true when it was queued, false when the queue is
  // closed (the owner has ended; the message was not queued and the caller
  // keeps whatever the parameter points to). Before Initialize it throws
  // "Coding error: Initialize() must be called first.". A producer other than
  // the owner waits while the queue is full; the owner never waits.
  bool PutMessage(int32_t id, void* parameter = nullptr, uint64_t word = 0);

  // Like PutMessage, but when a message with this id is already held nothing
  // is added and false is returned (the pending one stands for both).
  // alreadyPending (optional) tells the two false results apart.
  bool PutMessageIfAbsent(int32_t id, void* parameter = nullptr, uint64_t word = 0,
                          bool* alreadyPending = nullptr);

  // Appends a message after taking out every held message whose id is one
  // of `replaced` (the new one stands for them all: the last of a run of
  // commands that supersede each other decides). Returns as PutMessage does.
  // A producer waits for room only when nothing could be taken out. The
  // messages taken out must carry nothing that needs freeing.
  bool PutMessageInPlaceOf(int32_t id, std::initializer_list<int32_t> replaced, void* parameter = nullptr,
                           uint64_t word = 0);

  // Owner only: takes the oldest message into out. False when none is held.
  // Throws "Null pointer to input parameter." for a null out. A message taken
  // out (here or by RetrieveMessageIf) keeps its stamp's generation held
  // (CWSettingsLedger) until Finished reports it handled, or the queue is
  // closed or destroyed.
  bool RetrieveMessage(CWThreadMessage* out);
  // Owner only: the message taken out has been handled, and whatever it
  // stores is stored.
  void Finished(const CWThreadMessage& msg);

  // Owner only: takes the oldest message into out when accept says yes to it
  // (asked under the queue's lock: it must only look). False when none is
  // held or the oldest is not accepted; the queue is then unchanged. With
  // pass, the first accepted message behind older ones that pass says it may
  // overtake is taken (the others keep their order).
  bool RetrieveMessageIf(const std::function<bool(const CWThreadMessage&)>& accept, CWThreadMessage* out,
                         const std::function<bool(const CWThreadMessage&)>& pass = {});
  // Set by every message put; the owner resets it before it looks into the
  // queue, and waits on it for a message behind those it has looked at.
  const lv::PlatformEvent& MessagePutEvent() const { return messagePut_; }
  void ResetMessagePut() { messagePut_.Reset(); }

  // Owner only: true when a message with this id is held; with remove, the
  // oldest such message is taken out and the others keep their order.
  bool IsMessageInQueue(int32_t id, bool remove);

  // Set exactly while messages are held. The owner waits on it.
  const lv::PlatformEvent& MessagesPresentEvent() const { return messagesPresent_; }

  // Number of messages held (ring and overflow).
  int32_t GetCount() const;
  int32_t GetCapacity() const;
  bool IsClosed() const;

  // Names the owning thread (whose posts never block). Called by the owner
  // when it starts; CWUIThread does this.
  void SetOwnerThread(std::thread::id owner);
  bool IsOwnerThread() const;

  // Closes the queue and returns the messages still held, oldest first, so the
  // closer can answer or free what they carry. Producers waiting for space are
  // released (their puts return false).
  std::vector<CWThreadMessage> Close();

 private:
  bool Put(int32_t id, void* parameter, uint64_t word, bool onlyIfAbsent, bool* alreadyPending,
           std::initializer_list<int32_t> replaced, const char* name);
  // Takes out every held message with this id; the others keep their order.
  void RemoveLocked(int32_t id);
  bool HeldLocked(int32_t id) const;
  void StoreLocked(const CWThreadMessage& msg);
  void RefillFromOverflowLocked();
  void UpdateEventsLocked();
  void HandOutLocked(const CWThreadMessage& msg);
  // Lets go of the generations of every message held or handed out.
  void ReleaseHeldLocked();

  mutable lv::CriticalSection lock_;
  int32_t read_ = 0;
  int32_t write_ = 0;
  int32_t capacity_ = 0;
  int32_t count_ = 0;  // messages in the ring
  bool closed_ = false;
  std::thread::id owner_;
  std::unique_ptr<CWThreadMessage[]> entries_;
  // Owner's own posts that found the ring full, in order behind the ring.
  // Non-empty only while the ring is full.
  std::deque<CWThreadMessage> overflow_;
  // The stamps of messages taken out and not yet reported finished.
  std::vector<CWStamp> handedOut_;
  lv::PlatformEvent messagesPresent_;
  lv::PlatformEvent messagePut_;
  // Set while a producer other than the owner may put (ring not full, or closed).
  lv::PlatformEvent spaceAvailable_{true};
};
