/*
 * Carries one typed value or error between a requesting and an answering thread, and settles which
 * of them deletes the record. The setters store a value with its type tag, and the typed readers
 * refuse a tag that does not match. WaitForDone and Complete or Fail meet under one request lock:
 * if the answer comes first the waiter keeps the record, and if the waiter gives up first the
 * answering side deletes it.
 */
#include "workers/get_set_data.h"

#include "workers/thread_wait.h"
#include "core/error.h"

// One lock serves all records and lives outside them, so a waiter can delete its record while the
// answering thread is still leaving the lock.
lv::CriticalSection& CWRequestLock() {
  static lv::CriticalSection lock;
  return lock;
}

namespace {
// Constructed before main runs, as the request lock must exist before any
// thread starts.
[[maybe_unused]] lv::CriticalSection& g_requestLockAtStart = CWRequestLock();

[[noreturn]] void WrongType(const char* name) { throw new CQError("Wrong data type in set request.", name); }
}  // namespace

CWGetSetData::~CWGetSetData() { delete error_; }

void CWGetSetData::SetBool(bool v) {
  valueType = kValueBool;
  boolValue = v;
}
void CWGetSetData::SetInt(int32_t v) {
  valueType = kValueInt;
  intValue = v;
}
void CWGetSetData::SetFloat(float v) {
  valueType = kValueFloat;
  floatValue = v;
}
void CWGetSetData::SetDouble(double v) {
  valueType = kValueDouble;
  doubleValue = v;
}
void CWGetSetData::SetStringRef(const wchar_t* text) {
  valueType = kValueString;
  stringValue = text;
}
void CWGetSetData::SetStringCopy(const wchar_t* text) {
  valueType = kValueString;
  if (text == nullptr) {
    stringStorage_.clear();
    stringValue = nullptr;
    return;
  }
  stringStorage_.assign(text);
  // Taken after assign, which may move the buffer. The pointer stays good until the next
  // SetStringCopy or the end of the record.
  stringValue = stringStorage_.c_str();
}
void CWGetSetData::SetPointer(void* p) {
  valueType = kValuePointer;
  pointerValue = p;
}
void CWGetSetData::SetRect(const CWRect& r) {
  valueType = kValueRect;
  rectValue = r;
}
void CWGetSetData::SetArrayTD(CQCArrayTD* p) {
  valueType = kValueArrayTD;
  pointerValue = p;
}
void CWGetSetData::SetFileInfo(CQFileInfo* p) {
  valueType = kValueFileInfo;
  pointerValue = p;
}
void CWGetSetData::SetFileDataBlock(CQFileDataBlock* p) {
  valueType = kValueFileDataBlock;
  pointerValue = p;
}

bool CWGetSetData::GetBool() const {
  // Nothing is converted between types, and a record still at kValueNone fails in every typed
  // reader.
  if (valueType != kValueBool) WrongType("CWGetSetData::GetBool");
  return boolValue;
}
int32_t CWGetSetData::GetInt() const {
  if (valueType != kValueInt) WrongType("CWGetSetData::GetInt");
  return intValue;
}
float CWGetSetData::GetFloat() const {
  if (valueType != kValueFloat) WrongType("CWGetSetData::GetFloat");
  return floatValue;
}
double CWGetSetData::GetDouble() const {
  if (valueType != kValueDouble) WrongType("CWGetSetData::GetDouble");
  return doubleValue;
}
const wchar_t* CWGetSetData::GetString() const {
  if (valueType != kValueString) WrongType("CWGetSetData::GetString");
  return stringValue;
}
void* CWGetSetData::GetPointer() const {
  if (valueType != kValuePointer) WrongType("CWGetSetData::GetPointer");
  return pointerValue;
}
CWRect CWGetSetData::GetRect() const {
  if (valueType != kValueRect) WrongType("CWGetSetData::GetRect");
  return rectValue;
}
CQCArrayTD* CWGetSetData::GetArrayTD() const {
  if (valueType != kValueArrayTD) WrongType("CWGetSetData::GetArrayTD");
  // Four value types share pointerValue as void*, so the tag checked above is what makes this cast
  // match the type that was stored.
  return static_cast<CQCArrayTD*>(pointerValue);
}
CQFileInfo* CWGetSetData::GetFileInfo() const {
  if (valueType != kValueFileInfo) WrongType("CWGetSetData::GetFileInfo");
  return static_cast<CQFileInfo*>(pointerValue);
}
CQFileDataBlock* CWGetSetData::GetFileDataBlock() const {
  if (valueType != kValueFileDataBlock) WrongType("CWGetSetData::GetFileDataBlock");
  return static_cast<CQFileDataBlock*>(pointerValue);
}

void CWGetSetData::SetError(CQError* error) {
  // Storing the same pointer again would otherwise delete the error and keep a dangling pointer to
  // it.
  if (error == error_) {
    return;
  }
  delete error_;
  error_ = error;
}

bool CWGetSetData::IsAbandoned() const {
  lv::CriticalSectionLock lock(CWRequestLock());
  return abandoned_;
}

CQError* CWGetSetData::WaitForDone(uint32_t timeoutMs) {
  // Waits without the request lock, since Complete and Fail need it to answer.
  const lv::WaitResult result = CWWaitForEvent(done_, timeoutMs);
  // The target sets the done event while it holds the request lock; taking the
  // lock here means the target has finished with the record once we go on.
  lv::CriticalSectionLock lock(CWRequestLock());
  // The event decides, not the wait's result: with a limit of 100 ms, an answer set at 101 ms but
  // before the lock was taken still counts, and the record stays the caller's.
  if (done_.IsSet()) {
    return nullptr;  // answered, possibly just after a time-out
  }
  // Given up: from here the record is the target's to free.
  abandoned_ = true;
  if (result == lv::WaitResult::ShutDown) {
    // The program is closing: the handler unwinds and nobody is told.
    CQError* e = new CQError(kCQErrorCodeShutDown,
                             CQMessage{"The wait for a Get or Set operation ended because the program is closing."});
    e->AddToCallStack("CWGetSetData::WaitForDone");
    return e;
  }
  if (result == lv::WaitResult::TimedOut) {
    return new CQError("Get or Set operation timed out.", "CWGetSetData::WaitForDone");
  }
  return new CQError("Error while waiting for a Get or Set operation to complete.", "CWGetSetData::WaitForDone");
}

void CWGetSetData::Complete() {
  // The flag is copied to a local because, once the lock is released after an answer, the waiter
  // may delete the record, and no member may be read from then on.
  bool abandoned;
  {
    lv::CriticalSectionLock lock(CWRequestLock());
    abandoned = abandoned_;
    if (!abandoned) {
      done_.Set();
    }
  }
  if (abandoned) {
    delete this;
  }
}

void CWGetSetData::Fail(CQError* error, const char* name) {
  if (error != nullptr && name != nullptr) {
    error->AddToCallStack(name);
  }
  bool abandoned;
  {
    lv::CriticalSectionLock lock(CWRequestLock());
    abandoned = abandoned_;
    if (!abandoned) {
      // Stored before the event is set, so the woken waiter finds the error in place.
      SetError(error != nullptr ? error : new CQError("Get or Set operation failed."));
      done_.Set();
    }
  }
  if (abandoned) {
    // An abandoned record never took this error, so its destructor would not free it.
    delete error;
    delete this;
  }
}
