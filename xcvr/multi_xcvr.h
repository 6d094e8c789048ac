// CQInstrIIOMultiXcvr drives one Analog Devices transceiver board through
// libiio: it connects over the network or USB, writes the board's attributes
// when the requested settings differ from what was applied, scales each
// transmitter's waveform to 16-bit samples and pushes them into one cyclic
// transmit buffer that the board repeats until it is replaced or released.
//
// The object runs on the instrument-manager thread only.
#pragma once

#include <iio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "xcvr/instr_settings.h"

// The longest waveform a transmitter may play (samples).
inline constexpr int kMaxTransmitSamples = 0x200000;

// Writes n normalised samples as 16-bit I/Q pairs (only I when real) scaled by
// gain, truncated toward zero and saturated, one frame every step bytes.
void ScaleIntoFrames(const CQComplex* samples, int n, float gain, bool real, uint8_t* out, ptrdiff_t step);

// One transmitter's share of an interleaved transmit buffer: its waveform and
// the address of its first frame.
struct CQFrameChannel {
  const CQComplex* samples;
  uint8_t* out;
};

// ScaleIntoFrames for several transmitters sharing one buffer (frames every
// step bytes): the buffer is written in one forward sweep, all channels of a
// frame together, instead of one strided sweep per transmitter.
void ScaleIntoFrames(const CQFrameChannel* channels, int count, int n, float gain, bool real, ptrdiff_t step);

// What the instrument manager stores for its next pass: the requested
// settings, the backoff choice and the baseband folder, each with its
// setter's rule. The manager holds one; what the instrument thread answers
// while a job runs is a copy with the sets answered meanwhile applied by
// these same setters.
struct CQInstrStoredSettings {
  CQInstrStoredSettings(int transmitters, int receivers) : requested(transmitters, receivers) {}

  // Merges the flagged groups into the requested settings (null: nothing).
  void SetSettings(const CQInstrIIOMultiXcvrSettings* settings) { requested.CopyChanged(settings); }
  // True when the value differs from the stored one (it is stored then).
  bool SetAutoBackoff(bool on);
  // True when the value is more than 0.01 dB from the stored one (it is
  // stored then); a closer value changes nothing.
  bool SetBackoff(float dB);
  // An empty or null name stores no folder.
  void SetBasebandDir(const wchar_t* dir);

  CQInstrIIOMultiXcvrSettings requested;
  bool autoBackoff = true;
  float backoff = 0.0f;
  std::wstring basebandDir = L" ";
};

class CQInstrIIOMultiXcvr {
 public:
  CQInstrIIOMultiXcvr(int transmitters, int receivers);
  virtual ~CQInstrIIOMultiXcvr();
  CQInstrIIOMultiXcvr(const CQInstrIIOMultiXcvr&) = delete;
  CQInstrIIOMultiXcvr& operator=(const CQInstrIIOMultiXcvr&) = delete;

  // A short progress text ("Connecting", "Transmitting", ...). Does nothing here.
  virtual void ShowStatusText(const wchar_t* text);

  void Connect();
  // "LAN:<address>" or the USB URI; owned by the object.
  const wchar_t* GetConnectionDescription();
  void SetBasebandDir(const wchar_t* dir);
  const wchar_t* GetBasebandDir() const { return stored_.basebandDir.c_str(); }

  // The live requested settings with all five group flags set.
  CQInstrIIOMultiXcvrSettings* GetSettings();
  // Merges the flagged groups into the requested settings.
  void SetSettings(const CQInstrIIOMultiXcvrSettings* settings);
  const CQInstrIIOMultiXcvrSettings& Applied() const { return applied_; }
  int GetModel() const { return stored_.requested.model; }
  bool GetRcvrOn(int index) const;
  CQCArrayTD* GetRcvrData(int index);

  bool GetAutoBackoff() const { return stored_.autoBackoff; }
  void SetAutoBackoff(bool on);
  float GetBackoff() const { return stored_.backoff; }
  // True when the value is within 0.01 dB of the stored one (nothing changes).
  bool SetBackoff(float dB);

  // Copies the waveform into the transmitter's own array.
  void SetXmtrData(const CQCArrayTD* data, int index);
  bool GetTransmitNow();
  // Connects, configures the board and pushes the waveforms into its cyclic
  // buffer; "Transmitting" is shown from the push until the buffer is
  // released. True once the samples are out. False when a Stop or a later
  // Start came first (see SetStopPending, SetSuperseded): asked before each
  // request to the board until the samples go out, the transmission is cut
  // short there and nothing new reaches the air (what was on the air stays
  // until the Stop's disconnect, or the later Start's pass, replaces it,
  // unless this one had already let it go: a write that changes what the
  // board transmits lets the samples on the air go first). Once the samples
  // are out, a Stop ends it before its next request too: nothing more is
  // read back, nor connected afresh.
  bool Transmit();
  // Asks whether the user has stopped since the job in hand was asked for
  // (the instrument thread: a Stop given after it, whether or not its
  // disconnect has been served). Empty: never.
  void SetStopPending(std::function<bool()> pending) { stopPending_ = std::move(pending); }
  // Asks whether the user has given a Start after the one whose job runs
  // (a restart: the new pass configures the board and pushes its own
  // samples). Such a job writes and pushes nothing more: before its samples
  // are out it is cut short before its next request to the board, as a
  // Stop cuts it, but quietly and without a disconnect (what was on the air
  // stays until the new pass replaces it, unless this job's writes had let
  // it go); once they are out it ends there,
  // with no read-back, and never connects afresh to write this job's
  // settings and push its samples once more, also when its read-back had
  // already failed when the Start came. Empty: never.
  void SetSuperseded(std::function<bool()> superseded) { superseded_ = std::move(superseded); }
  // Called before each request to the board that a transmission or a
  // connection makes (the instrument thread answers its settings requests
  // there). Empty: nothing.
  void SetBetweenRequests(std::function<void()> serve) { betweenRequests_ = std::move(serve); }
  // The requested settings as they are, flags and all.
  const CQInstrIIOMultiXcvrSettings& Requested() const { return stored_.requested; }
  // Everything stored for the next pass, and a change of it: change returns
  // true when it changed what the pass scales by (as the backoff setters do).
  const CQInstrStoredSettings& Stored() const { return stored_; }
  void ChangeStored(const std::function<bool(CQInstrStoredSettings&)>& change);
  bool GetAcquireNow();

  // How long libiio waits for each step of the board's answer once
  // connected (a request's reply, a push's samples taken in): 1 s. A board
  // that takes longer is a lost link. Process-wide; tests whose board runs
  // in the test's own process, and may be starved of the processor for
  // seconds on a loaded machine, take a longer one where the timeout is not
  // what they check (0: back to 1 s).
  static void SetBoardTimeoutMsForTesting(int ms);
  static int BoardTimeoutMs();

  bool Receive();
  // Lets the board go: the transmit buffer first (the board stops sending,
  // and pane 2 says "Transmitting" until then), then the connection.
  void Disconnect();

  bool IsConnected() const { return context_ != nullptr; }
  double GetTxSampleRate() const { return txSampleRate_; }

 protected:
  void IIOConnect();
  void IIOFindUSBDescriptor();
  void IIOCreateReceive();
  void IIOCreateTransmit();
  void IIODestroyReceive();
  void IIODestroyTransmit();
  void IIODisconnect();
  void IIOSetParams();
  // Every frequency, attenuation and gain the pass may write, over the
  // board's first txUsed transmitters and rxUsed receivers: finite and
  // inside the family's range.
  // fresh: the board's values are unknown (a new connection), so every value
  // the pass will write is checked, not only those that changed.
  void CheckRequestedValues(int model, int txUsed, int rxUsed, bool fresh) const;
  // What the settings and the waveforms alone decide, before connecting.
  void CheckBeforeConnecting();
  int CheckWaveforms(int txUsed, double txRate, bool scan) const;
  void IIOTransmit();
  void IIOReceive();
  // Reads the AD9361 filter file of the rate index into buffer (size bytes, zero-terminated).
  void ReadRateFile(int rateIndex, const wchar_t* dir, char* buffer, int size);

 private:
  struct ContextCloser {
    void operator()(iio_context* c) const { iio_context_destroy(c); }
  };

  // The parameter pass of each board family.
  void SetParamsAd9361(bool& rebuildRx, bool& rebuildTx);
  void SetParamsMykonos(bool& rebuildRx, bool& rebuildTx, bool adrv9009);
  void SetParamsAd908x(bool rateChanged);
  void SetParamsFmcdaq2(bool rateChanged);
  void SetParamsAd9172();
  void ReceiverGainBlock();
  void TransmitterAttenuationBlock();
  void TonesOff();
  // Checked attribute writes (an error names device, channel, attribute and
  // libiio's reason), each remembered as a value the passes control.
  void WriteText(iio_device* dev, const std::string& channel, bool output, const char* attr, const char* value);
  void WriteLongLong(iio_device* dev, const std::string& channel, bool output, const char* attr, long long value);
  void WriteDouble(iio_device* dev, const std::string& channel, bool output, const char* attr, double value);
  void WriteBool(iio_device* dev, const std::string& channel, bool output, const char* attr, bool value);
  // Whether writing the attribute changes what the board transmits: every
  // write of the transmit path (its oscillator and NCOs, attenuations, rate
  // and filter, tone generators) and of a device (channel empty); not a
  // receiver's gain or receive NCO, nor the receive oscillator of a board
  // whose transmit oscillator is its own.
  bool ShapesTransmission(iio_device* dev, const std::string& channel, bool output, const char* attr) const;
  // Before a write: a write that changes what the board transmits lets the
  // transmit buffer go first (pane 2 blanks then).
  void BeforeWriting(iio_device* dev, const std::string& channel, bool output, const char* attr);
  // Remembers that the passes wrote this attribute (channel null: a device
  // attribute; debug: a debug attribute); what the board holds for it is read
  // after the pass.
  void Controlled(iio_device* dev, iio_channel* ch, const char* attr, bool debug);
  // Reads what the board holds now for every controlled value that has no
  // reading yet.
  void ReadControlledValues();
  // Marks the centre frequencies applied as unknown: the next pass writes
  // (and first checks) every centre it uses, whatever its value.
  void ForgetAppliedCentres();
  void TakeRate(int rateIndex);
  void RecordUnwrittenFields();
  // The ends of the converter boards' passes: the receive fields that need no
  // write are taken and the receive channels rebuilt when asked; the transmit
  // centre is taken and the transmit channels rebuilt when asked.
  void FinishReceivePass(bool rebuild);
  void FinishTransmitPass(bool rebuild);
  // Transmit and Receive: connects (afresh when the board on an earlier
  // connection no longer holds what was written), then re-runs the parameter
  // pass when the direction's settings or the rate index differ from what
  // was applied.
  // suspect: the board is known to have changed (a check after the buffer
  // found it so): it is connected afresh without reading back first.
  void ConnectAndApply(bool transmit, bool suspect = false);
  // Whether the board on the open connection still holds every value the
  // passes wrote on it, as read after they wrote it.
  bool StillConfigured() const;
  // Before a request to the board while a transmission may still be cut
  // short: a Stop that has come ends it here (the stop error, caught by
  // Transmit).
  // A Stop is waiting, or a later Start has been given (see SetSuperseded).
  bool StopOrLaterStart() const;
  void StopPoint() const;
  // Lets the transmit buffer go (its samples leave the air); pane 2 stops
  // saying "Transmitting" when it did.
  void ReleaseTxBuffer();
  // What pane 2 says between progress texts: "Transmitting" while pushed
  // samples are on the air, else blank.
  const wchar_t* RestingText() const { return txOnAir_ ? L"Transmitting" : L" "; }
  // The address the user gave (LAN) or the USB URI.
  std::string BoardAddress() const;
  // The board's connection was lost and making it again failed for reason.
  std::string LostMessage(const std::string& reason) const;

  bool changed_ = false;
  bool tonesOff_ = false;
  std::function<bool()> stopPending_;
  std::function<bool()> superseded_;
  std::function<void()> betweenRequests_;
  bool cutShortAllowed_ = false;  // a Transmit has not pushed its samples yet
  bool txOnAir_ = false;          // the transmit buffer holds pushed samples
  int numXmtrs_;
  int numRcvrs_;
  int txChannelsUsed_ = 0;
  int rxChannelsUsed_ = 0;
  double rxSampleRate_ = 0.0;
  double rxSpan_ = 0.0;
  double txSampleRate_ = 0.0;
  CQInstrStoredSettings stored_;
  CQInstrIIOMultiXcvrSettings applied_;
  std::vector<std::unique_ptr<CQCArrayTD>> rcvrData_;
  std::vector<std::unique_ptr<CQCArrayTD>> xmtrData_;
  std::vector<float> rcvrScale_;
  std::wstring description_;
  std::string connectFailure_;  // libiio's reason for the last failed connect

  // A value the passes wrote on this connection, and the board's answer for
  // it read after the pass (none yet: written since the last reading).
  struct ControlledValue {
    iio_device* dev = nullptr;
    iio_channel* ch = nullptr;  // null: a device attribute
    std::string attr;
    bool debug = false;
    std::optional<std::string> held;  // the text read, or "#<errno>" when the read failed
  };
  std::vector<ControlledValue> controlled_;

  std::unique_ptr<iio_context, ContextCloser> context_;
  iio_device* phy_ = nullptr;
  iio_device* rxDev_ = nullptr;
  iio_device* txDev_ = nullptr;
  std::vector<iio_channel*> rxI_, rxQ_;
  std::vector<iio_channel*> txI_, txQ_;
  iio_buffer* rxBuffer_ = nullptr;
  int rxBufferSize_ = 0;
  iio_buffer* txBuffer_ = nullptr;
  int txBufferSize_ = 0;
};
