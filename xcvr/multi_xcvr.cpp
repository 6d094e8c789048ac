#include "xcvr/multi_xcvr.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/value_text.h"
#include "platform/file_names.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "primitives/arith/arith.h"
#include "primitives/convert/convert.h"
#include "primitives/interleave/interleave.h"
#include "xcvr/instr_adi.h"

namespace {

// The board timeout once connected; 0: the usual 1 s.
std::atomic<int> g_boardTimeoutMs{0};

std::string Format(const char* format, int index) { return lv::FormatC(format, index); }

// The code of the error that carries a Stop out of a transmission it cuts
// short (outside the table; Transmit catches it, nobody sees it).
constexpr int kStoppedCode = -2;

std::string LibiioError(int err) {
  char text[256];
  // libiio words errno values as strerror does, in the locale's language.
  const lv::CLocaleScope english;
  iio_strerror(err < 0 ? -err : err, text, sizeof text);
  return text;
}

const char* DeviceName(const iio_device* dev) {
  const char* name = dev != nullptr ? iio_device_get_name(dev) : nullptr;
  return name != nullptr ? name : "?";
}

// Finds a channel of the device by name or id; a missing one is an error that
// names the channel and the device.
iio_channel* NeedChannel(iio_device* dev, const std::string& name, bool output) {
  iio_channel* ch = dev != nullptr ? iio_device_find_channel(dev, name.c_str(), output) : nullptr;
  if (ch == nullptr) {
    throw new CQError(lv::FormatC("Error finding IIO channel %s of device %s.", name.c_str(), DeviceName(dev)).c_str());
  }
  return ch;
}

// Set when a request to the board failed because the connection broke or the
// answer did not come in time (libiio reports both as a broken pipe). The
// connection is then out of step: a late answer would be taken for the next
// request's, so a refusal could pass for success. The object runs on one
// thread; the flag is that thread's.
thread_local bool tLinkLost = false;

bool IsLinkError(int err) {
  err = err < 0 ? -err : err;
  return err == EPIPE || err == ETIMEDOUT || err == ECONNRESET || err == ECONNABORTED || err == ENOTCONN ||
         err == ESHUTDOWN || err == EBADF;
}

// libiio's reason, and for a lost connection what happens next.
std::string Reason(int err) {
  std::string text = LibiioError(err) + ".";
  if (IsLinkError(err)) {
    tLinkLost = true;
    text +=
        "\nThe board did not answer in time or the connection was lost; the connection is closed and made again "
        "on the next start.";
  }
  return text;
}

// Every attribute write is checked: a board that refuses a value must not be
// reported as configured.
void Checked(int result, iio_device* dev, const std::string& channel, const char* attr) {
  if (result < 0) {
    throw new CQError(lv::FormatC("Error writing attribute %s of channel %s of device %s: %s", attr, channel.c_str(),
                                  DeviceName(dev), Reason(result).c_str())
                          .c_str());
  }
}

using lv::Named;

const char* ChannelId(const iio_channel* ch) {
  const char* id = ch != nullptr ? iio_channel_get_id(ch) : nullptr;
  return id != nullptr ? id : "?";
}

// The device's streaming channels of one direction in scan-index order. A
// daemon that sorts its channels lists these first, so on such a daemon the
// k-th of them is the device's channel k; a daemon or board that lists them
// later, mixed with plain channels (tone generators, sensors) or in another
// order gives the same channels here.
std::vector<iio_channel*> StreamChannels(iio_device* dev, bool output) {
  std::vector<iio_channel*> found;
  const unsigned count = dev != nullptr ? iio_device_get_channels_count(dev) : 0;
  for (unsigned k = 0; k < count; ++k) {
    iio_channel* ch = iio_device_get_channel(dev, k);
    if (ch != nullptr && iio_channel_is_scan_element(ch) && iio_channel_is_output(ch) == output) {
      found.push_back(ch);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](iio_channel* a, iio_channel* b) { return iio_channel_get_index(a) < iio_channel_get_index(b); });
  return found;
}

iio_channel* StreamChannelAt(const std::vector<iio_channel*>& channels, size_t k) {
  return k < channels.size() ? channels[k] : nullptr;
}

// A channel the samples go through must be a streaming channel of 16-bit
// samples: the buffer is written and read as 16-bit words. Anything else would
// put samples where the board does not expect them (or outside the buffer).
void NeedSixteenBitStream(iio_channel* ch, iio_device* dev) {
  if (!iio_channel_is_scan_element(ch)) {
    throw new CQError(
        lv::FormatC("IIO channel %s of device %s cannot stream samples.", ChannelId(ch), DeviceName(dev)).c_str());
  }
  const iio_data_format* fmt = iio_channel_get_data_format(ch);
  if (fmt == nullptr || fmt->length != 16 || fmt->bits > 16 || fmt->repeat > 1) {
    throw new CQError(lv::FormatC("IIO channel %s of device %s holds %u-bit samples; only 16-bit samples are supported.",
                                  ChannelId(ch), DeviceName(dev), fmt != nullptr ? fmt->length : 0u)
                          .c_str());
  }
}

bool Differs(double a, double b) { return !IsNearlyEqual(a, b, 1.0); }

// Refuses a frequency that is not finite or lies outside [low, high] before
// anything is written: converted to an integer it would reach the board as 0
// or as the ends of the 64-bit range.
// The message names the side broken and prints value and limit apart.
void CheckFrequency(const char* what, double hz, double low, double high) {
  if (!std::isfinite(hz) || hz < low || hz > high) {
    throw new CQError(
        (lv::OutsideRange(what, hz, low, high, "Hz", true, "frequency the board can use") + ".").c_str());
  }
}

// An attenuation or gain in dB outside [low, high], named with its
// transmitter or receiver, its value and the limit it broke.
void CheckLevel(const char* what, int32_t dB, double low, double high, const char* noun) {
  if (dB < low || dB > high) {
    const std::string limit = std::string(noun) + " the board can use";
    throw new CQError((lv::OutsideRange(what, dB, low, high, "dB", false, limit.c_str()) + ".").c_str());
  }
}

// ---- board families ----------------------------------------------------------

// How a family's parameter pass runs (each has its own order of writes).
enum class Pass { kAd9361, kAd9371, kAdrv9009, kAd908x, kFmcdaq2, kAd9172 };

// How the channels that carry a transmitter's or receiver's samples are found.
enum class Streams {
  kScanOrder,  // the device's streaming channels in scan order: I and Q of channel 0 at 0 and 1, of channel 1 at 2 and 3
  kNamedIQ,    // "voltage%d_i" and "voltage%d_q"
  kNamedReal,  // "voltage%d", real samples only
};

// An attribute of a channel: the channel's name or id and the attribute.
struct ChannelAttr {
  const char* channel = nullptr;  // null: the family has none
  const char* attr = nullptr;
};

// A per-channel NCO or DDS: on the converter (receive) device or the transmit
// device, named by a format over the channel's number plus an offset.
struct NcoChannels {
  bool onConverter = false;
  const char* format = nullptr;  // null: the family has none
  int offset = 0;
  const char* enable = nullptr;  // the attribute that switches the channel on
};

// Everything the program knows of one board family: its devices, the ranges
// of the values its pass writes, where it writes them, its tone generators,
// its rates and its sample scaling. The parameter pass, the checks made before
// connecting and the channel set-up all read this one record.
struct BoardFamily {
  Pass pass;
  // The libiio devices, looked up in the order phy, receive, transmit (null: none).
  const char* phy;
  const char* rx;
  const char* tx;
  const char* phyMissing;
  const char* rxMissing;
  const char* txMissing;
  int txUsed;
  int rxUsed;
  Streams streams;
  // Ranges of what the pass writes (a limit of 0: nothing such is written).
  double loLow;  // local oscillators, Hz
  double loHigh;
  int maxAttenuation;  // dB
  int maxRxGain;       // dB, manual gain
  // Local oscillators on the phy device. A family whose one oscillator serves
  // both directions has only rxLo, tuned from the receive centre.
  ChannelAttr rxLo;
  ChannelAttr txLo;
  NcoChannels rxNco;
  NcoChannels txNco;
  // Tone generators on the transmit device ("altvoltage0" onwards), switched
  // off once per connection: scale 0, and frequency 1 where toneFrequency.
  int tones;
  bool toneFrequency;
  // The debug switch of the transmit path's DDR FIFO, set on connecting where the board has it.
  bool fifoSwitch;
  float backoffDb;    // automatic amplitude backoff
  double rxFullScale; // receive samples are divided by this (before the calibration)
  int (*normalizeRate)(int rate);
  // The Instrument menu's item for the board's sheet, whose OK switches off
  // the transmitters the board does not have (null: the family has none).
  const char* controlSheet;
};

// Converter NCOs and DDS tones: within +-6 GHz.
constexpr double kNcoLimit = 6e9;

constexpr BoardFamily kAd9361Family{
    .pass = Pass::kAd9361,
    .phy = "ad9361-phy", .rx = "cf-ad9361-lpc", .tx = "cf-ad9361-dds-core-lpc",
    .phyMissing = "Error finding IIO device ad9361-phy.",
    .rxMissing = "Error finding IIO device ad9361-lpc.",
    .txMissing = "Error finding IIO device ad9361-dds-core-lpc.",
    .txUsed = 2, .rxUsed = 2, .streams = Streams::kScanOrder,
    .loLow = 70e6, .loHigh = 6e9, .maxAttenuation = 70, .maxRxGain = 70,
    .rxLo = {"RX_LO", "frequency"}, .txLo = {"TX_LO", "frequency"}, .rxNco = {}, .txNco = {},
    .tones = 0, .toneFrequency = false, .fifoSwitch = false,
    .backoffDb = 2.0f, .rxFullScale = 2048.0,
    .normalizeRate = [](int rate) { return (rate < 1 || rate > 22) ? 6 : rate; },
    .controlSheet = "AD9361 (and PLUTO) Control..."};

constexpr BoardFamily kAd9371Family{
    .pass = Pass::kAd9371,
    .phy = "ad9371-phy", .rx = "axi-ad9371-rx-hpc", .tx = "axi-ad9371-tx-hpc",
    .phyMissing = "Error finding IIO device ad9371-phy.",
    .rxMissing = "Error finding IIO device axi-ad9371-rx-hpc.",
    .txMissing = "Error finding IIO device axi-ad9371-tx-hpc.",
    .txUsed = 2, .rxUsed = 2, .streams = Streams::kScanOrder,
    .loLow = 300e6, .loHigh = 6e9, .maxAttenuation = 41, .maxRxGain = 30,
    .rxLo = {"altvoltage0", "RX_LO_frequency"}, .txLo = {"altvoltage1", "TX_LO_frequency"}, .rxNco = {},
    .txNco = {}, .tones = 8, .toneFrequency = false, .fifoSwitch = false,
    .backoffDb = 2.0f, .rxFullScale = 8192.0,
    .normalizeRate = [](int) { return 100; },
    .controlSheet = "AD9371 Control..."};

constexpr BoardFamily kAdrv9009Family{
    .pass = Pass::kAdrv9009,
    .phy = "adrv9009-phy", .rx = "axi-adrv9009-rx-hpc", .tx = "axi-adrv9009-tx-hpc",
    .phyMissing = "Error finding IIO device adrv9009-phy.",
    .rxMissing = "Error finding IIO device axi-adrv9009-rx-hpc.",
    .txMissing = "Error finding IIO device axi-adrv9009-tx-hpc.",
    .txUsed = 2, .rxUsed = 2, .streams = Streams::kScanOrder,
    .loLow = 75e6, .loHigh = 6e9, .maxAttenuation = 41, .maxRxGain = 30,
    .rxLo = {"TRX_LO", "frequency"}, .txLo = {}, .rxNco = {}, .txNco = {},
    .tones = 8, .toneFrequency = false, .fifoSwitch = false,
    .backoffDb = 5.0f, .rxFullScale = 8192.0,
    .normalizeRate = [](int rate) { return (rate == 200 || rate == 201) ? rate : 200; },
    .controlSheet = "ADRV9009 Control..."};

constexpr BoardFamily Ad908xFamily(int channels, int tones, int (*normalizeRate)(int), const char* controlSheet) {
  return {.pass = Pass::kAd908x,
          .phy = nullptr, .rx = "axi-ad9081-rx-hpc", .tx = "axi-ad9081-tx-hpc",
          .phyMissing = nullptr,
          .rxMissing = "Error finding IIO device axi-ad9081-rx-hpc.",
          .txMissing = "Error finding IIO device axi-ad9081-tx-hpc.",
          .txUsed = channels, .rxUsed = channels, .streams = Streams::kNamedIQ,
          .loLow = 0.0, .loHigh = 0.0, .maxAttenuation = 0, .maxRxGain = 0,
          .rxLo = {}, .txLo = {},
          .rxNco = {.onConverter = true, .format = "voltage%d_i", .offset = 0, .enable = nullptr},
          .txNco = {.onConverter = true, .format = "voltage%d_i", .offset = 0, .enable = "en"},
          .tones = tones, .toneFrequency = true, .fifoSwitch = true,
          .backoffDb = 5.0f, .rxFullScale = 16536.0, .normalizeRate = normalizeRate,
          .controlSheet = controlSheet};
}
// The AD9081 has as many transmitters as the program drives: none to switch off.
constexpr BoardFamily kAd9081Family = Ad908xFamily(4, 16, [](int) { return 400; }, nullptr);
constexpr BoardFamily kAd9082Family = Ad908xFamily(
    2, 8, [](int rate) { return (rate == 401 || rate == 402 || rate == 405) ? rate : 401; }, "AD9082 Control...");

constexpr BoardFamily kFmcdaq2Family{
    .pass = Pass::kFmcdaq2,
    .phy = nullptr, .rx = "axi-ad9680-hpc", .tx = "axi-ad9144-hpc",
    .phyMissing = nullptr,
    .rxMissing = "Error finding IIO device axi-ad9680-hpc.",
    .txMissing = "Error finding IIO device axi-ad9144-hpc.",
    .txUsed = 2, .rxUsed = 2, .streams = Streams::kNamedReal,
    .loLow = 0.0, .loHigh = 0.0, .maxAttenuation = 0, .maxRxGain = 0,
    .rxLo = {}, .txLo = {}, .rxNco = {}, .txNco = {},
    .tones = 0, .toneFrequency = false, .fifoSwitch = false,
    .backoffDb = 5.0f, .rxFullScale = 16536.0,  // times the channel's own scale
    .normalizeRate = [](int rate) { return rate; },
    .controlSheet = nullptr};

constexpr BoardFamily kAd9172Family{
    .pass = Pass::kAd9172,
    .phy = nullptr, .rx = nullptr, .tx = "axi-ad9172-hpc",
    .phyMissing = nullptr, .rxMissing = nullptr,
    .txMissing = "Error finding IIO device axi-ad9172-hpc.",
    .txUsed = 1, .rxUsed = 0, .streams = Streams::kNamedIQ,
    .loLow = 0.0, .loHigh = 0.0, .maxAttenuation = 0, .maxRxGain = 0,
    .rxLo = {}, .txLo = {}, .rxNco = {},
    .txNco = {.onConverter = false, .format = "voltage%d", .offset = 6, .enable = "enable"},
    .tones = 8, .toneFrequency = true, .fifoSwitch = false,
    .backoffDb = 5.0f, .rxFullScale = 16536.0,
    .normalizeRate = [](int) { return 800; },
    .controlSheet = nullptr};

// The family record of a model; null for a model the program does not drive.
const BoardFamily* FamilyOf(int model) {
  switch (model) {
    case kModelAdrv9361:
    case kModelFmcomms3:
    case kModelPluto: return &kAd9361Family;
    case kModelAd9371: return &kAd9371Family;
    case kModelAdrv9009: return &kAdrv9009Family;
    case kModelAd9081: return &kAd9081Family;
    case kModelAd9082: return &kAd9082Family;
    case kModelFmcdaq2: return &kFmcdaq2Family;
    case kModelAd9172: return &kAd9172Family;
    default: return nullptr;
  }
}

const BoardFamily& NeedFamily(int model) {
  const BoardFamily* family = FamilyOf(model);
  if (family == nullptr) {
    throw new CQError("Unsupported instrument model.");
  }
  return *family;
}

}  // namespace

void CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(int ms) { g_boardTimeoutMs.store(std::max(ms, 0)); }

int CQInstrIIOMultiXcvr::BoardTimeoutMs() {
  const int ms = g_boardTimeoutMs.load();
  return ms > 0 ? ms : 1000;
}

CQInstrIIOMultiXcvr::CQInstrIIOMultiXcvr(int transmitters, int receivers)
    : numXmtrs_(std::max(transmitters, 0)),
      numRcvrs_(std::max(receivers, 0)),
      stored_(transmitters, receivers),
      applied_(transmitters, receivers) {
  for (int i = 0; i < numXmtrs_; ++i) {
    xmtrData_.push_back(std::make_unique<CQCArrayTD>());
  }
  for (int i = 0; i < numRcvrs_; ++i) {
    rcvrData_.push_back(std::make_unique<CQCArrayTD>());
  }
  rcvrScale_.assign(static_cast<size_t>(numRcvrs_), 1.0f);
  rxI_.assign(static_cast<size_t>(numRcvrs_), nullptr);
  rxQ_.assign(static_cast<size_t>(numRcvrs_), nullptr);
  txI_.assign(static_cast<size_t>(numXmtrs_), nullptr);
  txQ_.assign(static_cast<size_t>(numXmtrs_), nullptr);
  ForgetAppliedCentres();
}

CQInstrIIOMultiXcvr::~CQInstrIIOMultiXcvr() { IIODisconnect(); }

void CQInstrIIOMultiXcvr::ShowStatusText(const wchar_t*) {}

CQInstrIIOMultiXcvrSettings* CQInstrIIOMultiXcvr::GetSettings() {
  stored_.requested.SetAllFlags(true);
  return &stored_.requested;
}

void CQInstrIIOMultiXcvr::SetSettings(const CQInstrIIOMultiXcvrSettings* settings) { stored_.SetSettings(settings); }

bool CQInstrIIOMultiXcvr::GetRcvrOn(int index) const {
  if (index < 0 || index >= numRcvrs_) {
    throw new CQError("Invalid receiver number.");
  }
  return stored_.requested.Rcvr(index).on;
}

CQCArrayTD* CQInstrIIOMultiXcvr::GetRcvrData(int index) {
  if (index < 0 || index >= numRcvrs_) {
    throw new CQError("Invalid receiver number.");
  }
  return rcvrData_[static_cast<size_t>(index)].get();
}

bool CQInstrStoredSettings::SetAutoBackoff(bool on) {
  if (on == autoBackoff) return false;
  autoBackoff = on;
  return true;
}

bool CQInstrStoredSettings::SetBackoff(float dB) {
  if (IsNearlyEqualFloat(dB, backoff, 0.01f)) return false;
  backoff = dB;
  return true;
}

void CQInstrStoredSettings::SetBasebandDir(const wchar_t* dir) {
  basebandDir = (dir != nullptr && dir[0] != L'\0') ? std::wstring(dir) : std::wstring();
}

void CQInstrIIOMultiXcvr::ChangeStored(const std::function<bool(CQInstrStoredSettings&)>& change) {
  if (change(stored_)) changed_ = true;
}

void CQInstrIIOMultiXcvr::SetAutoBackoff(bool on) {
  if (stored_.SetAutoBackoff(on)) changed_ = true;
}

bool CQInstrIIOMultiXcvr::SetBackoff(float dB) {
  if (!stored_.SetBackoff(dB)) return true;
  changed_ = true;
  return false;
}

void CQInstrIIOMultiXcvr::SetBasebandDir(const wchar_t* dir) { stored_.SetBasebandDir(dir); }

const wchar_t* CQInstrIIOMultiXcvr::GetConnectionDescription() {
  switch (stored_.requested.connectionType) {
    case kConnectionLan:
      description_ = L"LAN:" + std::wstring(stored_.requested.GetIPAddress() ? stored_.requested.GetIPAddress() : L"");
      break;
    case 2:
    case kConnectionUsbAuto:
      description_ = stored_.requested.GetURI() ? stored_.requested.GetURI() : L"";
      break;
    default:
      description_.clear();
  }
  if (description_.size() > 127) {
    description_.resize(127);
  }
  return description_.c_str();
}

// ---- connection -------------------------------------------------------------

void CQInstrIIOMultiXcvr::Connect() {
  Named("CQInstrIIOMultiXcvr::Connect", [&] {
    // A changed model needs its own devices: it reconnects as a changed address does.
    if (context_ && stored_.requested.SameConnection(&applied_) && stored_.requested.model == applied_.model) {
      return;
    }
    StopPoint();
    ShowStatusText(L"Connecting");
    IIOConnect();
    ShowStatusText(L" ");
  });
}

void CQInstrIIOMultiXcvr::IIOConnect() {
  Named("CQInstrIIOMultiXcvr::IIOConnect", [&] {
    if (context_) {
      if (stored_.requested.SameConnection(&applied_) && stored_.requested.model == applied_.model) {
        return;
      }
      IIODisconnect();
    }
    std::string uri;
    iio_context* ctx = nullptr;
    if (stored_.requested.connectionType == kConnectionLan) {
      uri = lv::WideToUtf8(stored_.requested.GetIPAddress() ? stored_.requested.GetIPAddress() : L"");
      // libiio writes into the address it parses: hand it a private copy.
      std::vector<char> host(uri.begin(), uri.end());
      host.push_back('\0');
      ctx = iio_create_network_context(host.data());
    } else if (stored_.requested.connectionType == kConnectionUsbAuto) {
      IIOFindUSBDescriptor();
      uri = lv::WideToUtf8(stored_.requested.GetURI() ? stored_.requested.GetURI() : L"");
      std::vector<char> copy(uri.begin(), uri.end());
      copy.push_back('\0');
      ctx = iio_create_context_from_uri(copy.data());
    } else {
      throw new CQError(
          "Invalid connection type; only IIO over LAN, and IIO over USB (Auto), are currently supported.");
    }
    if (ctx == nullptr) {
      // libiio leaves its reason in errno: the user sees it with the address tried.
      const int reason = errno;
      connectFailure_ = reason != 0 ? LibiioError(reason) : std::string("no context");
      const std::string message =
          "Error creating IIO context.\nThis means that the IIO device couldn't be found.\nMake sure the instrument "
          "connection parameters are correct.\nIf no device is desired, make sure the buttons on the main tool bar "
          "are correct.\nlibiio: " +
          connectFailure_ + "\nAddress: " + uri;
      throw new CQError(message.c_str());
    }
    context_.reset(ctx);
    if (iio_context_get_devices_count(ctx) == 0) {
      throw new CQError("No IIO devices found.\nMake sure that the instrument connection parameters are correct.");
    }
    applied_.connectionType = stored_.requested.connectionType;
    if (stored_.requested.connectionType == kConnectionLan) {
      applied_.SetIPAddress(stored_.requested.GetIPAddress());
    } else {
      applied_.SetURI(stored_.requested.GetURI());
    }
    txChannelsUsed_ = 0;
    rxChannelsUsed_ = 0;
    const BoardFamily& board = NeedFamily(stored_.requested.model);
    auto find = [&](const char* name, const char* missing) -> iio_device* {
      if (name == nullptr) {
        return nullptr;
      }
      iio_device* dev = iio_context_find_device(ctx, name);
      if (dev == nullptr) {
        throw new CQError(missing);
      }
      return dev;
    };
    phy_ = find(board.phy, board.phyMissing);
    rxDev_ = find(board.rx, board.rxMissing);
    txDev_ = find(board.tx, board.txMissing);
    txChannelsUsed_ = std::min(board.txUsed, numXmtrs_);
    rxChannelsUsed_ = std::min(board.rxUsed, numRcvrs_);
    // Setting the timeout is a request to the board of its own.
    StopPoint();
    iio_context_set_timeout(ctx, static_cast<unsigned int>(BoardTimeoutMs()));
    // A daemon without debug access, or a design without the DDR FIFO, declares
    // no such attribute: there is no FIFO mode to choose and the DMA feeds the
    // converter directly, so the connection goes on without it.
    if (board.fifoSwitch && iio_device_find_debug_attr(txDev_, "pl_ddr_fifo_enable") != nullptr) {
      StopPoint();
      BeforeWriting(txDev_, std::string(), true, "pl_ddr_fifo_enable");
      const int r = iio_device_debug_attr_write_bool(txDev_, "pl_ddr_fifo_enable", true);
      if (r < 0) {
        throw new CQError(lv::FormatC("Error writing debug attribute pl_ddr_fifo_enable of device %s: %s",
                                      DeviceName(txDev_), Reason(r).c_str())
                              .c_str());
      }
      Controlled(txDev_, nullptr, "pl_ddr_fifo_enable", true);
    }
    tonesOff_ = false;
    applied_.model = stored_.requested.model;
  });
}

void CQInstrIIOMultiXcvr::IIOFindUSBDescriptor() {
  Named("CQInstrIIOMultiXcvr::IIOFindUSBDescriptor", [&] {
    iio_scan_context* scan = iio_create_scan_context("usb", 0);
    iio_context_info** list = nullptr;
    // A scan that cannot start (no USB support) counts as finding nothing.
    const ssize_t count = scan != nullptr ? iio_scan_context_get_info_list(scan, &list) : 0;
    auto release = [&] {
      if (list != nullptr) {
        iio_context_info_list_free(list);
      }
      if (scan != nullptr) {
        iio_scan_context_destroy(scan);
      }
    };
    if (count <= 0) {
      release();
      throw new CQError("No IIO devices found on USB.\nIs your device connected?");
    }
    const char* uri = iio_context_info_get_uri(list[0]);
    if (uri == nullptr) {
      release();
      throw new CQError("The IIO library returned an invalid USB descriptor.");
    }
    stored_.requested.SetURI(lv::NarrowToWide(uri).substr(0, 127).c_str());
    release();
  });
}

void CQInstrIIOMultiXcvr::IIOCreateReceive() {
  Named("CQInstrIIOMultiXcvr::IIOCreateReceive", [&] {
    const Streams streams = NeedFamily(applied_.model).streams;
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      const auto u = static_cast<size_t>(i);
      if (!stored_.requested.Rcvr(i).on) {
        if (streams == Streams::kNamedReal && rxI_[u] == nullptr) {
          rcvrScale_[u] = 1.0f;
        }
        continue;
      }
      if (rxI_[u] != nullptr) {
        continue;
      }
      if (streams == Streams::kScanOrder) {
        const std::vector<iio_channel*> found = StreamChannels(rxDev_, false);
        rxI_[u] = StreamChannelAt(found, i == 0 ? 0 : 2);
        rxQ_[u] = StreamChannelAt(found, i == 0 ? 1 : 3);
      } else if (streams == Streams::kNamedIQ) {
        rxI_[u] = iio_device_find_channel(rxDev_, Format("voltage%d_i", i).c_str(), false);
        rxQ_[u] = iio_device_find_channel(rxDev_, Format("voltage%d_q", i).c_str(), false);
      } else {
        iio_channel* const ch = iio_device_find_channel(rxDev_, Format("voltage%d", i).c_str(), false);
        if (ch == nullptr) {
          throw new CQError("Error finding IIO receive channel.");
        }
        NeedSixteenBitStream(ch, rxDev_);
        rxI_[u] = ch;
        iio_channel_enable(rxI_[u]);
        const iio_data_format* fmt = iio_channel_get_data_format(rxI_[u]);
        rcvrScale_[u] = (fmt != nullptr && fmt->with_scale) ? static_cast<float>(fmt->scale) : 1.0f;
        continue;
      }
      if (rxI_[u] == nullptr) {
        throw new CQError("Error finding IIO receive channel I.");
      }
      if (rxQ_[u] == nullptr) {
        rxI_[u] = nullptr;
        throw new CQError("Error finding IIO receive channel Q.");
      }
      // Handles are kept only for channels that are enabled.
      iio_channel* const ci = std::exchange(rxI_[u], nullptr);
      iio_channel* const cq = std::exchange(rxQ_[u], nullptr);
      NeedSixteenBitStream(ci, rxDev_);
      NeedSixteenBitStream(cq, rxDev_);
      rxI_[u] = ci;
      rxQ_[u] = cq;
      iio_channel_enable(rxI_[u]);
      iio_channel_enable(rxQ_[u]);
    }
  });
}

void CQInstrIIOMultiXcvr::IIOCreateTransmit() {
  Named("CQInstrIIOMultiXcvr::IIOCreateTransmit", [&] {
    const Streams streams = NeedFamily(applied_.model).streams;
    for (int i = 0; i < txChannelsUsed_; ++i) {
      const auto u = static_cast<size_t>(i);
      if (!stored_.requested.Xmtr(i).on || txI_[u] != nullptr) {
        continue;
      }
      iio_channel* ci = nullptr;
      iio_channel* cq = nullptr;
      if (streams == Streams::kScanOrder) {
        const std::vector<iio_channel*> found = StreamChannels(txDev_, true);
        ci = StreamChannelAt(found, i == 0 ? 0 : 2);
        cq = StreamChannelAt(found, i == 0 ? 1 : 3);
      } else if (streams == Streams::kNamedIQ) {
        ci = iio_device_find_channel(txDev_, Format("voltage%d_i", i).c_str(), true);
        cq = iio_device_find_channel(txDev_, Format("voltage%d_q", i).c_str(), true);
      } else {
        ci = iio_device_find_channel(txDev_, Format("voltage%d", i).c_str(), true);
        if (ci == nullptr) {
          throw new CQError("Error finding IIO transmit channel I.");
        }
        NeedSixteenBitStream(ci, txDev_);
        iio_channel_enable(ci);
        txI_[u] = ci;
        continue;
      }
      if (ci == nullptr) {
        throw new CQError("Error finding IIO transmit channel I.");
      }
      if (cq == nullptr) {
        throw new CQError("Error finding IIO transmit channel Q.");
      }
      NeedSixteenBitStream(ci, txDev_);
      NeedSixteenBitStream(cq, txDev_);
      iio_channel_enable(ci);
      iio_channel_enable(cq);
      txI_[u] = ci;
      txQ_[u] = cq;
    }
  });
}

void CQInstrIIOMultiXcvr::IIODestroyReceive() {
  if (rxBuffer_ != nullptr) {
    iio_buffer_cancel(rxBuffer_);
    iio_buffer_destroy(rxBuffer_);
    rxBuffer_ = nullptr;
  }
  rxBufferSize_ = 0;
  for (size_t i = 0; i < rxI_.size(); ++i) {
    for (iio_channel** ch : {&rxI_[i], &rxQ_[i]}) {
      if (*ch != nullptr) {
        iio_channel_disable(*ch);
        *ch = nullptr;
      }
    }
  }
}

void CQInstrIIOMultiXcvr::IIODestroyTransmit() {
  for (size_t i = 0; i < txI_.size(); ++i) {
    for (iio_channel** ch : {&txI_[i], &txQ_[i]}) {
      if (*ch != nullptr) {
        iio_channel_disable(*ch);
        *ch = nullptr;
      }
    }
  }
  ReleaseTxBuffer();
}

void CQInstrIIOMultiXcvr::ReleaseTxBuffer() {
  if (txBuffer_ != nullptr) {
    iio_buffer_cancel(txBuffer_);
    iio_buffer_destroy(txBuffer_);
    txBuffer_ = nullptr;
  }
  txBufferSize_ = 0;
  const bool wasOnAir = txOnAir_;
  txOnAir_ = false;
  // Pane 2 says "Transmitting" only while the board holds a buffer: a
  // restarted Start says so again once its new buffer is pushed.
  if (wasOnAir) ShowStatusText(L" ");
}

void CQInstrIIOMultiXcvr::IIODisconnect() {
  IIODestroyReceive();
  IIODestroyTransmit();
  context_.reset();
  phy_ = rxDev_ = txDev_ = nullptr;
  controlled_.clear();
  applied_.Reset();
  ForgetAppliedCentres();
}

void CQInstrIIOMultiXcvr::Disconnect() {
  Named("CQInstrIIOMultiXcvr::Disconnect", [&] {
    // The board stops sending first, so "Transmitting" stays until it has.
    IIODestroyTransmit();
    ShowStatusText(L"Disconnecting");
    IIODisconnect();
    ShowStatusText(L" ");
  });
}

bool CQInstrIIOMultiXcvr::StopOrLaterStart() const {
  return (stopPending_ && stopPending_()) || (superseded_ && superseded_());
}

void CQInstrIIOMultiXcvr::StopPoint() const {
  if (betweenRequests_) betweenRequests_();
  // Until its samples are out a transmission ends before its next request
  // once the user has stopped, or has given a later Start, whose pass
  // configures the board for itself: nothing this one would still write or
  // push reaches the board after that press.
  if (cutShortAllowed_ && StopOrLaterStart()) {
    throw new CQError(kStoppedCode, CQMessage{"The transmission was stopped before its samples went out."});
  }
}

void CQInstrIIOMultiXcvr::ReadRateFile(int rateIndex, const wchar_t* dir, char* buffer, int size) {
  Named("CQInstrIIOMultiXcvr::ReadRateFile", [&] {
    if (buffer == nullptr || size <= 0) {
      throw new CQError("Null pointer to rate data.");
    }
    if (dir == nullptr) {
      throw new CQError("Null pointer to baseband directory.");
    }
    std::memset(buffer, 0, static_cast<size_t>(size));
    wchar_t name[2048];
    CQInstrADI::MakeRateFileName(rateIndex, dir, name, 2048);
    const std::optional<std::string> bytes = lv::WideToFileName(name);  // the name's own bytes
    FILE* f = bytes ? std::fopen(bytes->c_str(), "rb") : nullptr;
    if (f == nullptr) {
      throw new CQError(lv::FormatCW(L"Error opening baseband rate file \"%ls\".", name).substr(0, 1023).c_str());
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got >= static_cast<size_t>(size)) {
      throw new CQError("The number of bytes in the baseband rate file exceeds the buffer size.");
    }
  });
}

// ---- controlled values -------------------------------------------------------

void CQInstrIIOMultiXcvr::WriteText(iio_device* dev, const std::string& channel, bool output, const char* attr,
                                    const char* value) {
  iio_channel* ch = NeedChannel(dev, channel, output);
  StopPoint();
  BeforeWriting(dev, channel, output, attr);
  Checked(static_cast<int>(iio_channel_attr_write(ch, attr, value)), dev, channel, attr);
  Controlled(dev, ch, attr, false);
}
void CQInstrIIOMultiXcvr::WriteLongLong(iio_device* dev, const std::string& channel, bool output, const char* attr,
                                        long long value) {
  iio_channel* ch = NeedChannel(dev, channel, output);
  StopPoint();
  BeforeWriting(dev, channel, output, attr);
  Checked(iio_channel_attr_write_longlong(ch, attr, value), dev, channel, attr);
  Controlled(dev, ch, attr, false);
}
void CQInstrIIOMultiXcvr::WriteDouble(iio_device* dev, const std::string& channel, bool output, const char* attr,
                                      double value) {
  iio_channel* ch = NeedChannel(dev, channel, output);
  StopPoint();
  BeforeWriting(dev, channel, output, attr);
  Checked(iio_channel_attr_write_double(ch, attr, value), dev, channel, attr);
  Controlled(dev, ch, attr, false);
}
void CQInstrIIOMultiXcvr::WriteBool(iio_device* dev, const std::string& channel, bool output, const char* attr,
                                    bool value) {
  iio_channel* ch = NeedChannel(dev, channel, output);
  StopPoint();
  BeforeWriting(dev, channel, output, attr);
  Checked(iio_channel_attr_write_bool(ch, attr, value), dev, channel, attr);
  Controlled(dev, ch, attr, false);
}

bool CQInstrIIOMultiXcvr::ShapesTransmission(iio_device* dev, const std::string& channel, bool output,
                                             const char* attr) const {
  if (dev == txDev_ || channel.empty()) return true;
  if (!output) {
    // A receiver's gain and a converter's receive NCO tune only the receive
    // path; the AD9361's receive rate and filter share the transmit path's
    // clock.
    return dev == phy_ && std::strcmp(attr, "hardwaregain") != 0 && std::strcmp(attr, "gain_control_mode") != 0;
  }
  // The receive oscillator of a board whose transmit oscillator is its own;
  // every other oscillator, attenuation, rate and NCO of the transmit path
  // shapes what goes out.
  const BoardFamily* family = FamilyOf(applied_.model);
  return family == nullptr || family->txLo.channel == nullptr || family->rxLo.channel == nullptr ||
         channel != family->rxLo.channel;
}

void CQInstrIIOMultiXcvr::BeforeWriting(iio_device* dev, const std::string& channel, bool output, const char* attr) {
  // The samples on the air were made for what the board holds now: a write
  // that changes what it transmits lets them go first, so the board never
  // plays them at values they were not made for, not even for the moment
  // until this pass pushes its own (a pass cut short by a later Start may
  // never push).
  if ((txBuffer_ != nullptr || txOnAir_) && ShapesTransmission(dev, channel, output, attr)) ReleaseTxBuffer();
}

void CQInstrIIOMultiXcvr::Controlled(iio_device* dev, iio_channel* ch, const char* attr, bool debug) {
  for (ControlledValue& v : controlled_) {
    if (v.dev == dev && v.ch == ch && v.attr == attr && v.debug == debug) {
      v.held.reset();
      return;
    }
  }
  controlled_.push_back({dev, ch, attr, debug, std::nullopt});
}

namespace {

// What the board answers for a controlled value now: the text up to its
// terminating zero (a board counts it in the reply), or "#<errno>" when the
// read fails; link is set when the connection itself failed.
std::string ReadHeld(iio_device* dev, iio_channel* ch, const std::string& attr, bool debug, bool& link) {
  // Large enough for a whole filter configuration as some daemons echo it.
  std::vector<char> text(8192, '\0');
  ssize_t got;
  if (ch != nullptr) {
    got = iio_channel_attr_read(ch, attr.c_str(), text.data(), text.size());
  } else if (debug) {
    got = iio_device_debug_attr_read(dev, attr.c_str(), text.data(), text.size());
  } else {
    got = iio_device_attr_read(dev, attr.c_str(), text.data(), text.size());
  }
  if (got < 0) {
    link = link || IsLinkError(static_cast<int>(got));
    return "#" + std::to_string(-got);
  }
  std::string_view read(text.data(), std::min(static_cast<size_t>(got), text.size()));
  return std::string(read.substr(0, read.find('\0')));
}

}  // namespace

void CQInstrIIOMultiXcvr::ReadControlledValues() {
  for (ControlledValue& v : controlled_) {
    if (!v.held) {
      StopPoint();
      // A broken connection is noticed by the check that follows: a read
      // that fails on the link never counts as the board holding a value.
      bool link = false;
      v.held = ReadHeld(v.dev, v.ch, v.attr, v.debug, link);
    }
  }
}

void CQInstrIIOMultiXcvr::ForgetAppliedCentres() {
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  applied_.xmtrCenterFreq = applied_.rcvrCenterFreq = unknown;
  for (int i = 0; i < numXmtrs_; ++i) applied_.Xmtr(i).centerFreq = unknown;
  for (int i = 0; i < numRcvrs_; ++i) applied_.Rcvr(i).centerFreq = unknown;
}

// ---- parameter pass -----------------------------------------------------------

void CQInstrIIOMultiXcvr::TakeRate(int rateIndex) {
  rxSampleRate_ = CQInstrADI::GetRxSampleRate(rateIndex);
  txSampleRate_ = CQInstrADI::GetTxSampleRate(rateIndex);
  rxSpan_ = CQInstrADI::GetSpan(rateIndex);
  applied_.rateIndex = rateIndex;
}

void CQInstrIIOMultiXcvr::ReceiverGainBlock() {
  for (int i = 0; i < rxChannelsUsed_; ++i) {
    CQInstrRcvrSettings& req = stored_.requested.Rcvr(i);
    CQInstrRcvrSettings& app = applied_.Rcvr(i);
    app.on = req.on;
    if (!req.on) {
      continue;
    }
    const std::string ch = Format("voltage%d", i);
    if (req.gainMode == 1) {
      // Inside the family's range: checked before the pass.
      WriteText(phy_, ch, false, "gain_control_mode", "manual");
      WriteLongLong(phy_, ch, false, "hardwaregain", req.gain);
    } else if (req.gainMode == 2) {
      WriteText(phy_, ch, false, "gain_control_mode", "slow_attack");
    }
    app.gainMode = req.gainMode;
    app.gain = req.gain;
  }
}

void CQInstrIIOMultiXcvr::TransmitterAttenuationBlock() {
  for (int i = 0; i < txChannelsUsed_; ++i) {
    CQInstrXmtrSettings& req = stored_.requested.Xmtr(i);
    CQInstrXmtrSettings& app = applied_.Xmtr(i);
    app.on = req.on;
    if (!req.on) {
      continue;
    }
    // The upper edge was checked before the pass; below 0 dB the board
    // gets 0 dB, its least attenuation (less power than asked, never more).
    // Negated as an integer (0 or more, so it cannot overflow): an
    // attenuation of 0 is written as "0.000000", never as "-0.000000".
    req.attenuation = std::max(req.attenuation, 0);
    WriteDouble(phy_, Format("voltage%d", i), true, "hardwaregain", static_cast<double>(-req.attenuation));
    app.attenuation = req.attenuation;
  }
}

void CQInstrIIOMultiXcvr::TonesOff() {
  const BoardFamily& family = NeedFamily(applied_.model);
  for (int i = 0; i < family.tones; ++i) {
    const std::string ch = Format("altvoltage%d", i);
    if (family.toneFrequency) {
      WriteLongLong(txDev_, ch, true, "frequency", 1);
    }
    WriteLongLong(txDev_, ch, true, "scale", 0);
  }
}

namespace {

bool AnyXmtrOn(const CQInstrIIOMultiXcvrSettings& s, int used) {
  for (int i = 0; i < used; ++i) {
    if (s.Xmtr(i).on) return true;
  }
  return false;
}

bool AnyRcvrOn(const CQInstrIIOMultiXcvrSettings& s, int used) {
  for (int i = 0; i < used; ++i) {
    if (s.Rcvr(i).on) return true;
  }
  return false;
}

// Whether a pass tunes the receive oscillator (or the one both directions
// share): always while a channel it serves is on, whatever the centre (0 Hz
// included, which is then refused where the range excludes it); with none on
// only when a centre is set (0 Hz: none).
bool RxLoWanted(const BoardFamily& f, const CQInstrIIOMultiXcvrSettings& s, int txUsed, int rxUsed) {
  const bool shared = f.txLo.channel == nullptr;
  const bool on = AnyRcvrOn(s, rxUsed) || (shared && AnyXmtrOn(s, txUsed));
  return f.rxLo.channel != nullptr && (on || s.rcvrCenterFreq != 0.0);
}

// The same for the transmit oscillator of a family that has one.
bool TxLoWanted(const BoardFamily& f, const CQInstrIIOMultiXcvrSettings& s, int txUsed) {
  return f.txLo.channel != nullptr && (AnyXmtrOn(s, txUsed) || s.xmtrCenterFreq != 0.0);
}

}  // namespace

void CQInstrIIOMultiXcvr::IIOSetParams() {
  Named("CQInstrIIOMultiXcvr::IIOSetParams", [&] {
    const int model = applied_.model;
    const BoardFamily& family = NeedFamily(model);
    int& rate = stored_.requested.rateIndex;
    rate = family.normalizeRate(rate);

    CheckRequestedValues(model, txChannelsUsed_, rxChannelsUsed_, false);

    bool rebuildRx = false;
    bool rebuildTx = false;
    switch (family.pass) {
      case Pass::kAd9361:
      case Pass::kAd9371:
      case Pass::kAdrv9009:
        if (family.pass == Pass::kAd9361) {
          SetParamsAd9361(rebuildRx, rebuildTx);
        } else {
          SetParamsMykonos(rebuildRx, rebuildTx, family.pass == Pass::kAdrv9009);
        }
        if (rebuildRx) {
          IIODestroyReceive();
        }
        if (rebuildTx || changed_) {
          IIODestroyTransmit();
        }
        if (rebuildRx) {
          IIOCreateReceive();
        }
        if (rebuildTx || changed_) {
          IIOCreateTransmit();
        }
        break;
      case Pass::kAd908x:
      case Pass::kFmcdaq2: {
        const bool rateChanged = rate != applied_.rateIndex;
        if (rateChanged) {
          TakeRate(rate);
        }
        if (family.pass == Pass::kAd908x) {
          SetParamsAd908x(rateChanged);
        } else {
          SetParamsFmcdaq2(rateChanged);
        }
        break;
      }
      case Pass::kAd9172:
        SetParamsAd9172();
        break;
    }
    if (family.pass != Pass::kAd9172) {
      applied_.rcvrNumSamples = stored_.requested.rcvrNumSamples;
      applied_.rcvrCalFactor = stored_.requested.rcvrCalFactor;
    }
  });
}

// Every value the pass may write is checked first, so a bad one leaves the
// board untouched: frequencies, attenuations and receive gains must be finite
// and inside the family's range. Nothing is clamped into the range (a clamped
// attenuation puts more power on the air than asked, a clamped oscillator
// another frequency), except that an attenuation below 0 dB is written as
// 0 dB: that gives less power than asked, never more.
// A centre frequency is checked when the pass will write it: when it differs
// from what the board was given. After a connect what the board holds is
// unknown, so every centre the pass uses is written and checked then, 0 Hz
// included.
void CQInstrIIOMultiXcvr::CheckRequestedValues(int model, int txUsed, int rxUsed, bool fresh) const {
  const BoardFamily& family = NeedFamily(model);
  const auto mayWrite = [&](double requested, double applied) { return fresh || Differs(requested, applied); };
  if (RxLoWanted(family, stored_.requested, txUsed, rxUsed) && mayWrite(stored_.requested.rcvrCenterFreq, applied_.rcvrCenterFreq)) {
    CheckFrequency("The receive centre frequency", stored_.requested.rcvrCenterFreq, family.loLow, family.loHigh);
  }
  if (TxLoWanted(family, stored_.requested, txUsed) && mayWrite(stored_.requested.xmtrCenterFreq, applied_.xmtrCenterFreq)) {
    CheckFrequency("The transmit centre frequency", stored_.requested.xmtrCenterFreq, family.loLow, family.loHigh);
  }
  // The NCO frequency of a receiver or transmitter (the channel's number
  // goes after what), when it is on.
  const auto checkNco = [&](const char* what, int i, const auto& req, const auto& applied) {
    if (req.on && mayWrite(req.centerFreq, applied.centerFreq)) {
      CheckFrequency(lv::FormatC("%s %d", what, i + 1).c_str(), req.centerFreq, -kNcoLimit, kNcoLimit);
    }
  };
  if (family.rxNco.format != nullptr) {
    for (int i = 0; i < rxUsed; ++i) {
      checkNco("The receive NCO frequency of receiver", i, stored_.requested.Rcvr(i), applied_.Rcvr(i));
    }
  }
  if (family.txNco.format != nullptr) {
    for (int i = 0; i < txUsed; ++i) {
      checkNco("The transmit NCO frequency of transmitter", i, stored_.requested.Xmtr(i), applied_.Xmtr(i));
    }
  }
  if (family.maxAttenuation > 0) {
    for (int i = 0; i < txUsed; ++i) {
      const auto& req = stored_.requested.Xmtr(i);
      if (req.on) {
        // Below 0 dB it is written as 0 dB: only the upper edge is refused.
        CheckLevel(lv::FormatC("The attenuation of transmitter %d", i + 1).c_str(), req.attenuation,
                   -std::numeric_limits<double>::max(), family.maxAttenuation, "attenuation");
      }
    }
  }
  if (family.maxRxGain > 0) {
    for (int i = 0; i < rxUsed; ++i) {
      const auto& req = stored_.requested.Rcvr(i);
      if (req.on && req.gainMode == 1) {
        CheckLevel(lv::FormatC("The gain of receiver %d", i + 1).c_str(), req.gain, 0.0, family.maxRxGain, "gain");
      }
    }
  }
}

// Pluto 2Rx 2Tx runs at most 30.72 Msps.
static void CheckPlutoRate(int model, double rx, double tx) {
  if (model == kModelPluto && (!IsLessOrNearlyEqual(rx, 30.72e6, 1.0) || !IsLessOrNearlyEqual(tx, 30.72e6, 1.0))) {
    throw new CQError("The maximum sample rate for Pluto 2Rx 2Tx, is 30.72 Msps.");
  }
}

// Which receivers / transmitters differ from what was applied; a changed on
// flag also marks the channels for rebuilding.
static bool ReceiversDiffer(const CQInstrIIOMultiXcvrSettings& req, const CQInstrIIOMultiXcvrSettings& app, int used,
                            bool& rebuild) {
  bool differ = false;
  for (int i = 0; i < used; ++i) {
    const auto& a = req.Rcvr(i);
    const auto& b = app.Rcvr(i);
    if (a.on != b.on) {
      differ = rebuild = true;
    } else if (a.on && (a.gainMode != b.gainMode || (a.gainMode == 1 && b.gainMode == 1 && a.gain != b.gain))) {
      differ = true;
    }
  }
  return differ;
}

static bool TransmittersDiffer(const CQInstrIIOMultiXcvrSettings& req, const CQInstrIIOMultiXcvrSettings& app,
                               int used, bool& rebuild) {
  bool differ = false;
  for (int i = 0; i < used; ++i) {
    const auto& a = req.Xmtr(i);
    const auto& b = app.Xmtr(i);
    if (a.on != b.on) {
      differ = rebuild = true;
    } else if (a.on && a.attenuation != b.attenuation) {
      differ = true;
    }
  }
  return differ;
}

void CQInstrIIOMultiXcvr::SetParamsAd9361(bool& rebuildRx, bool& rebuildTx) {
  const BoardFamily& family = NeedFamily(applied_.model);
  const int rate = stored_.requested.rateIndex;
  if (rate != applied_.rateIndex) {
    const double rx = CQInstrADI::GetRxSampleRate(rate);
    const double tx = CQInstrADI::GetTxSampleRate(rate);
    CheckPlutoRate(applied_.model, rx, tx);
    // The filter configuration of the new rate, written whole to the board.
    std::vector<char> config(4096, '\0');
    ReadRateFile(rate, stored_.basebandDir.c_str(), config.data(), 4096);
    for (int i = 0; i < txChannelsUsed_; ++i) {
      WriteBool(phy_, Format("voltage%d", i), true, "filter_fir_en", false);
    }
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      WriteBool(phy_, Format("voltage%d", i), false, "filter_fir_en", false);
    }
    for (int i = 0; i < txChannelsUsed_; ++i) {
      WriteLongLong(phy_, Format("voltage%d", i), true, "sampling_frequency", 30720000);
    }
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      WriteLongLong(phy_, Format("voltage%d", i), false, "sampling_frequency", 30720000);
    }
    ShowStatusText(L"Setting baseband configuration");
    const size_t len = std::strlen(config.data());
    StopPoint();
    BeforeWriting(phy_, std::string(), false, "filter_fir_config");
    const ssize_t written = iio_device_attr_write_raw(phy_, "filter_fir_config", config.data(), len);
    if (written != static_cast<ssize_t>(len)) {
      std::string message = "Error setting baseband configuration.";
      if (written < 0 && IsLinkError(static_cast<int>(written))) {
        message += "\nlibiio: " + Reason(static_cast<int>(written));
      }
      throw new CQError(message.c_str());
    }
    Controlled(phy_, nullptr, "filter_fir_config", false);
    for (int i = 0; i < txChannelsUsed_; ++i) {
      if (stored_.requested.Xmtr(i).on) {
        WriteBool(phy_, Format("voltage%d", i), true, "filter_fir_en", true);
      }
    }
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      if (stored_.requested.Rcvr(i).on) {
        WriteBool(phy_, Format("voltage%d", i), false, "filter_fir_en", true);
      }
    }
    ShowStatusText(RestingText());
    TakeRate(rate);
    rebuildRx = rebuildTx = true;
  }
  if (ReceiversDiffer(stored_.requested, applied_, rxChannelsUsed_, rebuildRx)) {
    ReceiverGainBlock();
  }
  // The local oscillators are retuned whenever their centre moved by more
  // than 1 Hz, and after every connect.
  if (RxLoWanted(family, stored_.requested, txChannelsUsed_, rxChannelsUsed_) &&
      Differs(stored_.requested.rcvrCenterFreq, applied_.rcvrCenterFreq)) {
    WriteLongLong(phy_, family.rxLo.channel, true, family.rxLo.attr, RoundToInt64(stored_.requested.rcvrCenterFreq));
    applied_.rcvrCenterFreq = stored_.requested.rcvrCenterFreq;
  }
  if (TransmittersDiffer(stored_.requested, applied_, txChannelsUsed_, rebuildTx)) {
    TransmitterAttenuationBlock();
  }
  if (TxLoWanted(family, stored_.requested, txChannelsUsed_) && Differs(stored_.requested.xmtrCenterFreq, applied_.xmtrCenterFreq)) {
    WriteLongLong(phy_, family.txLo.channel, true, family.txLo.attr, RoundToInt64(stored_.requested.xmtrCenterFreq));
    applied_.xmtrCenterFreq = stored_.requested.xmtrCenterFreq;
  }
  RecordUnwrittenFields();
}

void CQInstrIIOMultiXcvr::SetParamsMykonos(bool& rebuildRx, bool& rebuildTx, bool adrv9009) {
  const BoardFamily& family = NeedFamily(applied_.model);
  if (stored_.requested.rateIndex != applied_.rateIndex) {
    TakeRate(stored_.requested.rateIndex);
    rebuildRx = rebuildTx = true;
  }
  if (!tonesOff_) {
    TonesOff();
    tonesOff_ = true;
  }
  const bool rxDiffer = ReceiversDiffer(stored_.requested, applied_, rxChannelsUsed_, rebuildRx);
  const bool txDiffer = TransmittersDiffer(stored_.requested, applied_, txChannelsUsed_, rebuildTx);
  const bool rxCentre = RxLoWanted(family, stored_.requested, txChannelsUsed_, rxChannelsUsed_) &&
                        Differs(stored_.requested.rcvrCenterFreq, applied_.rcvrCenterFreq);
  if (!adrv9009) {
    if (rxDiffer || rxCentre) {
      ReceiverGainBlock();
      if (rxCentre) {
        WriteLongLong(phy_, family.rxLo.channel, true, family.rxLo.attr, RoundToInt64(stored_.requested.rcvrCenterFreq));
        applied_.rcvrCenterFreq = stored_.requested.rcvrCenterFreq;
      }
    }
    const bool txCentre = TxLoWanted(family, stored_.requested, txChannelsUsed_) &&
                          Differs(stored_.requested.xmtrCenterFreq, applied_.xmtrCenterFreq);
    if (txDiffer || txCentre) {
      TransmitterAttenuationBlock();
      if (txCentre) {
        WriteLongLong(phy_, family.txLo.channel, true, family.txLo.attr, RoundToInt64(stored_.requested.xmtrCenterFreq));
        applied_.xmtrCenterFreq = stored_.requested.xmtrCenterFreq;
      }
    }
  } else {
    if (rxDiffer) {
      ReceiverGainBlock();
    }
    if (txDiffer) {
      TransmitterAttenuationBlock();
    }
    // One local oscillator for both directions, tuned from the receive centre.
    if (rxCentre) {
      WriteLongLong(phy_, family.rxLo.channel, true, family.rxLo.attr, RoundToInt64(stored_.requested.rcvrCenterFreq));
      applied_.rcvrCenterFreq = stored_.requested.rcvrCenterFreq;
    }
    stored_.requested.xmtrCenterFreq = stored_.requested.rcvrCenterFreq;
    applied_.xmtrCenterFreq = applied_.rcvrCenterFreq;
  }
  RecordUnwrittenFields();
}

// Phases and per-channel centres are carried but not written on boards with
// common local oscillators: record them so that the groups compare equal and
// an unchanged request does not run the pass again.
void CQInstrIIOMultiXcvr::RecordUnwrittenFields() {
  for (int i = 0; i < numXmtrs_; ++i) {
    applied_.Xmtr(i).phase = stored_.requested.Xmtr(i).phase;
    applied_.Xmtr(i).centerFreq = stored_.requested.Xmtr(i).centerFreq;
  }
  for (int i = 0; i < numRcvrs_; ++i) {
    applied_.Rcvr(i).phase = stored_.requested.Rcvr(i).phase;
    applied_.Rcvr(i).centerFreq = stored_.requested.Rcvr(i).centerFreq;
  }
}

void CQInstrIIOMultiXcvr::SetParamsAd908x(bool rateChanged) {
  const BoardFamily& family = NeedFamily(applied_.model);
  iio_device* converter = rxDev_;
  if (!tonesOff_) {
    TonesOff();
    for (int i = 0; i < txChannelsUsed_; ++i) {
      const std::string ch = Format(family.txNco.format, i + family.txNco.offset);
      WriteLongLong(converter, ch, true, family.txNco.enable, 0);
      WriteLongLong(converter, ch, true, "main_nco_frequency", 0);
    }
    tonesOff_ = true;
  }
  for (int i = 0; i < rxChannelsUsed_; ++i) {
    CQInstrRcvrSettings& req = stored_.requested.Rcvr(i);
    CQInstrRcvrSettings& app = applied_.Rcvr(i);
    app.on = req.on;
    if (req.on) {
      if (Differs(req.centerFreq, app.centerFreq)) {
        const std::string ch = Format(family.rxNco.format, i + family.rxNco.offset);
        WriteLongLong(converter, ch, false, "main_nco_frequency", RoundToInt64(req.centerFreq));
        WriteLongLong(converter, ch, false, "channel_nco_frequency", 0);
        app.centerFreq = req.centerFreq;
      }
      req.gainMode = app.gainMode = 1;
      req.gain = app.gain = 0;
    }
    app.phase = req.phase;
  }
  FinishReceivePass(rateChanged);
  for (int i = 0; i < txChannelsUsed_; ++i) {
    CQInstrXmtrSettings& req = stored_.requested.Xmtr(i);
    CQInstrXmtrSettings& app = applied_.Xmtr(i);
    const std::string ch = Format(family.txNco.format, i + family.txNco.offset);
    if (req.on != app.on) {
      WriteLongLong(converter, ch, true, family.txNco.enable, req.on ? 1 : 0);
      app.on = req.on;
    }
    if (req.on) {
      if (Differs(req.centerFreq, app.centerFreq)) {
        WriteLongLong(converter, ch, true, "main_nco_frequency", RoundToInt64(req.centerFreq));
        WriteLongLong(converter, ch, true, "channel_nco_frequency", 0);
        WriteDouble(converter, ch, true, "channel_nco_gain_scale", 0.5);
        app.centerFreq = req.centerFreq;
      }
      req.attenuation = app.attenuation = 0;
    }
    app.phase = req.phase;
  }
  FinishTransmitPass(changed_ || rateChanged);
}

void CQInstrIIOMultiXcvr::SetParamsFmcdaq2(bool rateChanged) {
  for (int i = 0; i < rxChannelsUsed_; ++i) {
    CQInstrRcvrSettings& req = stored_.requested.Rcvr(i);
    CQInstrRcvrSettings& app = applied_.Rcvr(i);
    app.on = req.on;
    if (req.on) {
      req.gainMode = app.gainMode = 1;
      req.gain = app.gain = 0;
      app.centerFreq = req.centerFreq;
    }
    app.phase = req.phase;
  }
  FinishReceivePass(rateChanged);
  for (int i = 0; i < txChannelsUsed_; ++i) {
    CQInstrXmtrSettings& req = stored_.requested.Xmtr(i);
    CQInstrXmtrSettings& app = applied_.Xmtr(i);
    app.on = req.on;
    if (req.on) {
      req.attenuation = app.attenuation = 0;
      app.centerFreq = req.centerFreq;
    }
    app.phase = req.phase;
  }
  FinishTransmitPass(changed_ || rateChanged);
}

void CQInstrIIOMultiXcvr::SetParamsAd9172() {
  const BoardFamily& family = NeedFamily(applied_.model);
  bool stepOne = false;
  if (!tonesOff_ || stored_.requested.rateIndex != applied_.rateIndex) {
    stepOne = true;
    if (stored_.requested.rateIndex != applied_.rateIndex) {
      TakeRate(stored_.requested.rateIndex);
    }
    if (!tonesOff_) {
      TonesOff();
      WriteLongLong(txDev_, "voltage0", true, family.txNco.enable, 0);
      WriteLongLong(txDev_, "voltage1", true, family.txNco.enable, 0);
      tonesOff_ = true;
    }
  }
  for (int i = 0; i < txChannelsUsed_; ++i) {
    CQInstrXmtrSettings& req = stored_.requested.Xmtr(i);
    CQInstrXmtrSettings& app = applied_.Xmtr(i);
    const std::string ch = Format(family.txNco.format, i + family.txNco.offset);
    if (req.on != app.on) {
      WriteLongLong(txDev_, ch, true, family.txNco.enable, req.on ? 1 : 0);
      app.on = req.on;
    }
    if (req.on) {
      if (Differs(req.centerFreq, app.centerFreq)) {
        WriteLongLong(txDev_, ch, true, "frequency", RoundToInt64(req.centerFreq));
        app.centerFreq = req.centerFreq;
      }
      req.attenuation = app.attenuation = 0;
      req.phase = app.phase = 0.0f;
    }
  }
  FinishTransmitPass(changed_ || stepOne);
}

// The ends of the converter boards' passes. Their centres are per channel;
// the common receive and transmit centres tune nothing and are taken as they are.
void CQInstrIIOMultiXcvr::FinishReceivePass(bool rebuild) {
  applied_.rcvrNumSamples = stored_.requested.rcvrNumSamples;
  applied_.rcvrCalFactor = stored_.requested.rcvrCalFactor;
  applied_.rcvrCenterFreq = stored_.requested.rcvrCenterFreq;
  if (rebuild) {
    IIODestroyReceive();
    IIOCreateReceive();
  }
}

void CQInstrIIOMultiXcvr::FinishTransmitPass(bool rebuild) {
  applied_.xmtrCenterFreq = stored_.requested.xmtrCenterFreq;
  if (rebuild) {
    IIODestroyTransmit();
    IIOCreateTransmit();
  }
}

// ---- transmission -------------------------------------------------------------

void ScaleIntoFrames(const CQComplex* samples, int n, float gain, bool real, uint8_t* out, ptrdiff_t step) {
  const CQFrameChannel channel{samples, out};
  ScaleIntoFrames(&channel, 1, n, gain, real, step);
}

namespace {

// Samples per channel converted at a time. Small blocks keep the sources
// streaming: each block's conversion and placing is short enough for the
// reads the processor has in flight to cover it (with 1024-sample blocks the
// memory stood idle during every placing, and four separate waveforms took
// twice as long). The processor's own prefetching follows the channels'
// streams: software prefetches of each channel's next block (one request per
// line at the start of a block) made the scaling of four waveforms 15-50%
// slower, and prefetches spread through the loop 0-15% slower.
constexpr int kScaleBlock = 256;

// Places the converted frames of up to four channels in address order. Frame
// size and channel count are constants here so that each frame is one plain
// load and store.
template <typename Frame, int kMembers>
void PlaceFrames(const int16_t (*ints)[2 * kScaleBlock], uint8_t* const* dst, int m, ptrdiff_t step) {
  const ptrdiff_t stride = step;
  for (int k = 0; k < m; ++k) {
    for (int c = 0; c < kMembers; ++c) {
      Frame f;
      std::memcpy(&f, ints[c] + 2 * k, sizeof(Frame));
      std::memcpy(dst[c] + k * stride, &f, sizeof(Frame));
    }
  }
}

template <typename Frame>
void PlaceFrames(int members, const int16_t (*ints)[2 * kScaleBlock], uint8_t* const* dst, int m, ptrdiff_t step,
                 bool stream) {
  if constexpr (sizeof(Frame) == 4) {
    if (members == 4 && step == 16 && dst[1] == dst[0] + 4 && dst[2] == dst[0] + 8 && dst[3] == dst[0] + 12) {
      // Four complex channels whose frames lie side by side (16-byte steps,
      // channel c at byte 4c): the four-way interleave writes whole frames
      // in vector stores as wide as the processor's class has (no
      // partial-frame writes to merge). With stream set (a buffer far larger
      // than the caches) they go straight to memory, skipping the read for
      // ownership a cached store of a line costs; the fence is ours, below.
      if (VectorInterleaveFourInt32(reinterpret_cast<const int32_t*>(ints[0]), reinterpret_cast<const int32_t*>(ints[1]),
                                    reinterpret_cast<const int32_t*>(ints[2]), reinterpret_cast<const int32_t*>(ints[3]),
                                    reinterpret_cast<int32_t*>(dst[0]), m, stream) != 0) {
        throw new CQError(2);
      }
      return;
    }
  }
  switch (members) {
    case 1: PlaceFrames<Frame, 1>(ints, dst, m, step); break;
    case 2: PlaceFrames<Frame, 2>(ints, dst, m, step); break;
    case 3: PlaceFrames<Frame, 3>(ints, dst, m, step); break;
    default: PlaceFrames<Frame, 4>(ints, dst, m, step); break;
  }
}

}  // namespace

void ScaleIntoFrames(const CQFrameChannel* channels, int count, int n, float gain, bool real, ptrdiff_t step) {
  // In cache-sized blocks: four complex channels whose frames lie side by
  // side go through one per-class pass (scaled, truncated, saturated and
  // interleaved into the buffer together); other layouts scale and convert
  // each channel's block with truncation toward zero and saturation (the
  // vector primitives), then place the frames of the block in address order.
  // Either way every cache line of the buffer is written once per call
  // rather than once per channel.
  constexpr int kGroup = 4;  // channels converted per sweep of a block
  alignas(64) float scaled[2 * kScaleBlock];
  alignas(64) int16_t ints[kGroup][2 * kScaleBlock];
  // Non-temporal stores pay off only for a buffer well beyond the caches.
  const bool stream = static_cast<int64_t>(n) * step >= (int64_t{16} << 20);
  // Blocks start on 64-byte lines of the buffer where frames tile the lines:
  // a short first block up to the first line, whole blocks after it. Every
  // block then streams whole lines; with blocks across lines (a buffer 16
  // bytes past a line, as malloc gives) each block's first and last line
  // took ordinary stores, and the scaling of four waveforms 10-20% longer.
  int lead = 0;
  if (count > 0 && step > 0 && 64 % step == 0) {
    const auto at = reinterpret_cast<uintptr_t>(channels[0].out);
    if (at % static_cast<uintptr_t>(step) == 0) lead = static_cast<int>((64 - at % 64) % 64 / static_cast<uintptr_t>(step));
  }
  for (int first = 0, m = 0; first < n; first += m) {
    m = std::min(first == 0 && lead > 0 ? lead : kScaleBlock, n - first);
    for (int g = 0; g < count; g += kGroup) {
      const int members = std::min(kGroup, count - g);
      const ptrdiff_t offset = static_cast<ptrdiff_t>(first) * step;
      if (members == 4 && !real && step == 16 && channels[g + 1].out == channels[g].out + 4 &&
          channels[g + 2].out == channels[g].out + 8 && channels[g + 3].out == channels[g].out + 12) {
        // Four complex channels whose frames lie side by side: scaled,
        // converted and interleaved in one pass straight into the buffer.
        const float* parts[kGroup];
        for (int c = 0; c < kGroup; ++c) {
          parts[c] = reinterpret_cast<const float*>(channels[g + c].samples + first);
        }
        if (VectorScaleInterleaveFourInt16(parts[0], parts[1], parts[2], parts[3], gain,
                                           reinterpret_cast<int32_t*>(channels[g].out + offset), m, stream) != 0) {
          throw new CQError(2);
        }
        continue;
      }
      for (int c = 0; c < members; ++c) {
        const float* parts = reinterpret_cast<const float*>(channels[g + c].samples + first);
        if (VectorMultiplyScalarFloat32(parts, gain, scaled, 2 * m) != 0 ||
            VectorConvertScaledFloat32ToInt16(scaled, ints[c], 2 * m, RoundTowardZero, 0) != 0) {
          throw new CQError(2);
        }
      }
      if (members == 1 && !real && step == 4) {
        std::memcpy(channels[g].out + offset, ints[0], 4 * static_cast<size_t>(m));
        continue;
      }
      uint8_t* dst[kGroup];
      for (int c = 0; c < members; ++c) {
        dst[c] = channels[g + c].out + offset;
      }
      if (real) {
        PlaceFrames<uint16_t>(members, ints, dst, m, step, stream);
      } else {
        PlaceFrames<uint32_t>(members, ints, dst, m, step, stream);
      }
    }
  }
  // The streamed stores, ordered once for the whole buffer (a fence per
  // block would cost more than the streaming saves).
  if (stream) _mm_sfence();
}

void CQInstrIIOMultiXcvr::SetXmtrData(const CQCArrayTD* data, int index) {
  Named("CQInstrIIOMultiXcvr::SetXmtrData", [&] {
    if (data == nullptr) {
      throw new CQError("Null pointer to pointer to transmitter data.");
    }
    if (index < 0 || index >= numXmtrs_) {
      throw new CQError("Invalid transmitter number.");
    }
    xmtrData_[static_cast<size_t>(index)]->Set(data);
    changed_ = true;
  });
}

std::string CQInstrIIOMultiXcvr::BoardAddress() const {
  const wchar_t* text = stored_.requested.connectionType == kConnectionLan ? stored_.requested.GetIPAddress() : stored_.requested.GetURI();
  return lv::WideToUtf8(text != nullptr ? text : L"");
}

std::string CQInstrIIOMultiXcvr::LostMessage(const std::string& reason) const {
  return "The connection to the board at " + BoardAddress() + " was lost, and connecting again failed (libiio: " +
         reason + ").\nMake sure the board is switched on and connected, then start again.";
}

// A pass on a connection made earlier writes only what changed (often
// nothing), trusting the board to hold what the earlier passes wrote. A
// board that restarted (power cycle, its daemon restarted) or whose
// transceiver was set up again holds its power-on values instead, and
// another client of the same board (a second copy of the program, an
// attribute tool) may have changed any of them, while a new buffer would
// still open and play. So every value the passes wrote on this connection
// (rate and filter, oscillators and NCOs, attenuations, gain scales, tone
// generators, channel switches) is read back and compared with what the
// board answered right after the pass: a read that fails or another answer
// means the board is not configured as the settings say. A family whose
// passes write nothing (FMCDAQ2) reads any attribute, which shows the
// connection alive.
bool CQInstrIIOMultiXcvr::StillConfigured() const {
  if (!controlled_.empty()) {
    for (const ControlledValue& v : controlled_) {
      StopPoint();
      if (txOnAir_ && !cutShortAllowed_ && StopOrLaterStart()) {
        // Read back after the push: the Stop's disconnect comes next and
        // takes the samples off the air, or a later Start's pass reads back
        // and configures the board for its own; the rest of the reading
        // would only keep these samples there.
        return true;
      }
      bool link = false;
      const std::string now = ReadHeld(v.dev, v.ch, v.attr, v.debug, link);
      if (link || !v.held || now != *v.held) {
        return false;
      }
    }
    return true;
  }
  const unsigned count = txDev_ != nullptr ? iio_device_get_channels_count(txDev_) : 0;
  for (unsigned k = 0; k < count; ++k) {
    iio_channel* c = iio_device_get_channel(txDev_, k);
    if (c != nullptr && iio_channel_get_attrs_count(c) > 0) {
      char text[256];
      return iio_channel_attr_read(c, iio_channel_get_attr(c, 0), text, sizeof text) >= 0;
    }
  }
  return true;  // nothing to read back: the connection is taken as it is
}

void CQInstrIIOMultiXcvr::ConnectAndApply(bool transmit, bool suspect) {
  tLinkLost = false;
  try {
    // A connection an earlier pass made and configured is used as it stands.
    // Its pass writes only what changed (or nothing), trusting the board
    // with the rest: first make sure the board still holds what was written.
    const bool reused = context_ && stored_.requested.SameConnection(&applied_) && stored_.requested.model == applied_.model;
    Connect();
    if (reused && (suspect || !StillConfigured())) {
      // What was written is not on the board any more, or the board is gone:
      // connect afresh, so that the pass writes everything as a first does.
      IIODisconnect();
      try {
        Connect();
      } catch (CQError* e) {
        // Only a connection that could not be made is a lost one; a board
        // that answered but is not the one the settings name says so.
        if (!context_) {
          e->SetMessage(LostMessage(connectFailure_).c_str());
        }
        throw;
      }
    }
    const bool same = transmit ? applied_.SameXmtrSettings(&stored_.requested, txChannelsUsed_)
                               : applied_.SameRcvrSettings(&stored_.requested, rxChannelsUsed_);
    // The rate index is part of the change test: a new rate re-runs the pass.
    if (!same || applied_.rateIndex != stored_.requested.rateIndex) {
      IIOSetParams();
    }
    // What the board holds now for what this pass wrote: the reference the
    // next check compares with.
    ReadControlledValues();
  } catch (CQError*) {
    // A connection out of step cannot be used again: the next attempt reconnects
    // and rewrites the whole board.
    if (tLinkLost) {
      tLinkLost = false;
      IIODisconnect();
    }
    throw;
  }
}

// The waveforms of the transmitters that are on, below the board's count:
// present, at the board's transmit rate, within the transmit limit, all of
// one length and (when scan is set) every sample finite. Returns the common
// length.
int CQInstrIIOMultiXcvr::CheckWaveforms(int txUsed, double txRate, bool scan) const {
  int n = -1;
  for (int i = 0; i < txUsed; ++i) {
    if (!stored_.requested.Xmtr(i).on) {
      continue;
    }
    const CQCArrayTD& data = *xmtrData_[static_cast<size_t>(i)];
    if (data.GetNumPoints() < 1 || data.GetDataPtr() == nullptr) {
      throw new CQError("No data to transmit.");
    }
    if (!IsNearlyEqual(data.GetSampleRate(), txRate, 1.0)) {
      throw new CQError(
          "The sample rate of the transmit waveform does not match that of the instrument.\nMake sure the sample "
          "rate configuration for the instrument, matches the input file.\nIs it possible that some transmitter "
          "waveform processing is inadvertently selected?");
    }
    // A cut cyclic waveform would have a seam: refuse it instead of cutting.
    if (data.GetNumPoints() > kMaxTransmitSamples) {
      throw new CQError(
          lv::FormatC("The transmit waveform has %d samples; at most %d can be transmitted.\nUse the sample limit "
                      "of the transmitter processing to shorten it.",
                      data.GetNumPoints(), kMaxTransmitSamples)
              .c_str());
    }
    if (n < 0) {
      n = data.GetNumPoints();
    } else if (data.GetNumPoints() != n) {
      throw new CQError(
          "The number of samples in each transmit waveform is not the same.\nMake sure the number of samples is "
          "the same for all transmit waveform files.");
    }
    const CQComplex* p = data.GetDataPtr();
    for (int k = 0; scan && k < n; ++k) {
      if (!std::isfinite(p[k].re) || !std::isfinite(p[k].im)) {
        throw new CQError(lv::FormatC("The transmit waveform of transmitter %d holds a sample that is not a finite "
                                      "number (sample %d).",
                                      i + 1, k)
                              .c_str());
      }
    }
  }
  if (n <= 0) {
    throw new CQError("No data to transmit.");
  }
  return n;
}

void CQInstrIIOMultiXcvr::CheckBeforeConnecting() {
  Named("CQInstrIIOMultiXcvr::CheckBeforeConnecting", [&] {
    const int model = stored_.requested.model;
    const BoardFamily& family = NeedFamily(model);
    const int txUsed = std::min(family.txUsed, numXmtrs_);
    const int rxUsed = std::min(family.rxUsed, numRcvrs_);
    // A transmitter the board does not have would be left out of the buffer
    // while the others play: refused whether or not others are on, with the
    // first one named and the board's count, so the user knows what to change.
    // The way out: the OK of the board's sheet in the Instrument menu
    // switches off the transmitters the board lacks.
    const char* sheet = family.controlSheet;
    for (int i = txUsed; i < numXmtrs_; ++i) {
      if (stored_.requested.Xmtr(i).on) {
        const std::string advice =
            sheet != nullptr ? lv::FormatC("\nTo switch it off, open Instrument > %s and press OK: it switches off the "
                                           "transmitters this board does not have.",
                                           sheet)
                             : std::string("\nSwitch it off where it was switched on, or recall settings made for this "
                                           "board.");
        throw new CQError((lv::FormatC("Transmitter %d is on, but this board has %d transmitter%s.", i + 1, txUsed,
                                       txUsed == 1 ? "" : "s") +
                           advice)
                              .c_str());
      }
    }
    const int rate = family.normalizeRate(stored_.requested.rateIndex);
    const double txRate = CQInstrADI::GetTxSampleRate(rate);
    CheckPlutoRate(model, CQInstrADI::GetRxSampleRate(rate), txRate);
    // A new connection (or the first) writes the whole board.
    const bool reconnect =
        !context_ || !stored_.requested.SameConnection(&applied_) || stored_.requested.model != applied_.model;
    CheckRequestedValues(model, txUsed, rxUsed, reconnect);
    // The filter file the pass will write, when the rate is to be written.
    if (family.pass == Pass::kAd9361 && (reconnect || rate != applied_.rateIndex)) {
      std::vector<char> config(4096, '\0');
      ReadRateFile(rate, stored_.basebandDir.c_str(), config.data(), 4096);
    }
    CheckWaveforms(txUsed, txRate, true);
  });
}

bool CQInstrIIOMultiXcvr::GetTransmitNow() {
  return Named("CQInstrIIOMultiXcvr::GetTransmitNow", [&] { return Transmit(); });
}

bool CQInstrIIOMultiXcvr::Transmit() {
  return Named("CQInstrIIOMultiXcvr::Transmit", [&] {
    if (!stored_.requested.AnyXmtrOn()) {
      IIODestroyTransmit();  // stops the board's output
      ShowStatusText(L" ");
      return true;
    }
    // Whatever the settings and the waveforms alone decide is refused here,
    // before the connection is made and the first attribute written.
    CheckBeforeConnecting();
    // Until the samples are out, a Stop that comes while the board is slow
    // to answer ends the transmission before its next request: nothing new
    // goes on the air after it.
    cutShortAllowed_ = true;
    try {
      // The board may restart, be set up again or be changed by another
      // client while the buffer is made and filled: once the samples are
      // out, what the pass left on the board is read back once more. A
      // board found changed is connected afresh and configured whole, and
      // the samples go out again; a board that changes again at once is
      // reported, and what it was sent is taken off the air.
      for (int attempt = 0;; ++attempt) {
        StopPoint();
        ConnectAndApply(true, attempt > 0);
        IIOTransmit();
        // On the air from here until the buffer is released.
        cutShortAllowed_ = false;
        ShowStatusText(L"Transmitting");
        if (stopPending_ && stopPending_()) {
          // The Stop's disconnect comes next: no read-back for a board it
          // lets go.
          return true;
        }
        if (StillConfigured()) {
          break;
        }
        if (superseded_ && superseded_()) {
          // A later Start's pass reads the board back and configures it
          // for itself: these settings and samples never go out again.
          return true;
        }
        if (attempt > 0) {
          IIODestroyTransmit();
          ShowStatusText(L" ");
          throw new CQError(("The board at " + BoardAddress() +
                             " changed its settings while the transmission started, twice in a row.\nMake sure "
                             "that no other program is changing the board, then start again.")
                                .c_str());
        }
        cutShortAllowed_ = true;
      }
    } catch (CQError* e) {
      const bool wasCutShort = cutShortAllowed_;
      cutShortAllowed_ = false;
      // Stopped or replaced before the samples went out; or the board failed
      // while the user was stopping or starting again (a lost connection the
      // Stop lets go anyway, and the later Start's pass connects for itself).
      // Pane 2 says what is on the air now (a progress text of the failed
      // step would stay otherwise).
      ShowStatusText(RestingText());
      if (e->GetCode() == kStoppedCode || (wasCutShort && StopOrLaterStart())) {
        delete e;
        return false;
      }
      throw;
    }
    cutShortAllowed_ = false;
    changed_ = false;
    return true;
  });
}

void CQInstrIIOMultiXcvr::IIOTransmit() {
  Named("CQInstrIIOMultiXcvr::IIOTransmit", [&] {
    IIOCreateTransmit();
    const BoardFamily& family = NeedFamily(applied_.model);
    const bool real = family.streams == Streams::kNamedReal;
    // Checked before connecting; checked again (without the sample scan)
    // against the rate the board was given.
    const int n = CheckWaveforms(txChannelsUsed_, txSampleRate_, false);
    ReleaseTxBuffer();
    if (stored_.autoBackoff) {
      stored_.backoff = family.backoffDb;
    } else {
      stored_.backoff = std::fabs(stored_.backoff);
    }
    const float gain = DbToAmplitude(-stored_.backoff) * 32767.0f;
    // A buffer cancelled just before is released by the board's daemon on its
    // own thread: a new cyclic buffer may find the device still busy for a moment.
    for (int attempt = 0;; ++attempt) {
      StopPoint();
      errno = 0;
      txBuffer_ = iio_device_create_buffer(txDev_, static_cast<size_t>(n), true);
      if (txBuffer_ != nullptr || errno != EBUSY || attempt >= 20) {
        break;
      }
      lv::SleepMs(50);
    }
    if (txBuffer_ == nullptr) {
      // The buffer's own connection could not be made or broke: the board is
      // gone, which says more than that the buffer failed.
      const int reason = errno;
      if (reason != 0 && (IsLinkError(reason) || reason == ECONNREFUSED || reason == EHOSTUNREACH ||
                          reason == ENETUNREACH)) {
        tLinkLost = true;
        throw new CQError(("The connection to the board at " + BoardAddress() + " was lost (libiio: " +
                           LibiioError(reason) + ").\nMake sure the board is switched on and connected, then start "
                           "again.")
                              .c_str());
      }
      throw new CQError("Error creating transmit buffer.");
    }
    txBufferSize_ = n;
    const ptrdiff_t step = iio_buffer_step(txBuffer_) & ~ptrdiff_t{1};
    // Every transmitter's frames must lie inside the buffer, I then Q in
    // consecutive 16-bit words: a channel the buffer does not carry is
    // located at its end by libiio, and writing there would overrun it.
    const auto* bufferEnd = static_cast<const uint8_t*>(iio_buffer_end(txBuffer_));
    const ptrdiff_t frameBytes = real ? 2 : 4;
    std::vector<CQFrameChannel> channels;
    for (int i = 0; i < txChannelsUsed_; ++i) {
      if (!stored_.requested.Xmtr(i).on) {
        continue;
      }
      const auto u = static_cast<size_t>(i);
      auto* first = txI_[u] != nullptr ? static_cast<uint8_t*>(iio_buffer_first(txBuffer_, txI_[u])) : nullptr;
      const bool inside = first != nullptr && step >= frameBytes &&
                          first + static_cast<ptrdiff_t>(n - 1) * step + frameBytes <= bufferEnd;
      const bool paired = real || (txQ_[u] != nullptr && first != nullptr &&
                                   static_cast<uint8_t*>(iio_buffer_first(txBuffer_, txQ_[u])) == first + 2);
      if (!inside || !paired) {
        throw new CQError(lv::FormatC("The transmit buffer of device %s has no place for the samples of transmitter "
                                      "%d (channels %s and %s).",
                                      DeviceName(txDev_), i + 1, ChannelId(txI_[u]), ChannelId(txQ_[u]))
                              .c_str());
      }
    }
    for (int i = 0; i < txChannelsUsed_; ++i) {
      if (!stored_.requested.Xmtr(i).on) {
        continue;
      }
      CQCArrayTD& data = *xmtrData_[static_cast<size_t>(i)];
      CQComplex* samples = data.GetDataPtr();
      CQArrayMath::NormalizeToOne(samples, n);
      channels.push_back({samples, static_cast<uint8_t*>(iio_buffer_first(txBuffer_, txI_[static_cast<size_t>(i)]))});
    }
    ScaleIntoFrames(channels.data(), static_cast<int>(channels.size()), n, gain, real, step);
    StopPoint();
    const ssize_t sent = iio_buffer_push(txBuffer_);
    // Whatever of them arrived is on the air until the buffer goes.
    txOnAir_ = true;
    if (sent < 0) {
      throw new CQError("Error sending samples to transmitter.");
    }
    if (sent / (real ? 2 : 4) < n) {
      throw new CQError("Error in number of samples sent to transmitter.");
    }
  });
}

// ---- reception ------------------------------------------------------------------

bool CQInstrIIOMultiXcvr::GetAcquireNow() {
  return Named("CQInstrIIOMultiXcvr::GetAcquireNow", [&] { return Receive(); });
}

bool CQInstrIIOMultiXcvr::Receive() {
  return Named("CQInstrIIOMultiXcvr::Receive", [&] {
    for (auto& r : rcvrData_) {
      r->Clear();
    }
    ConnectAndApply(false);
    IIOReceive();
    return true;
  });
}

void CQInstrIIOMultiXcvr::IIOReceive() {
  Named("CQInstrIIOMultiXcvr::IIOReceive", [&] {
    int k = 0;
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      k += applied_.Rcvr(i).on ? 1 : 0;
    }
    if (rxChannelsUsed_ == 0 || k == 0) {
      return;
    }
    IIOCreateReceive();
    const BoardFamily& family = NeedFamily(applied_.model);
    if (family.rxUsed == 0) {
      return;
    }
    const bool real = family.streams == Streams::kNamedReal;
    stored_.requested.rcvrNumSamples = std::clamp(stored_.requested.rcvrNumSamples, 32, 0x100000);
    const int m = stored_.requested.rcvrNumSamples;
    if (k * m != rxBufferSize_) {
      if (rxBuffer_ != nullptr) {
        iio_buffer_destroy(rxBuffer_);
        rxBuffer_ = nullptr;
      }
      rxBufferSize_ = 0;
      rxBuffer_ = iio_device_create_buffer(rxDev_, static_cast<size_t>(k) * static_cast<size_t>(m), false);
      if (rxBuffer_ == nullptr) {
        throw new CQError("Error creating receive buffer.");
      }
      rxBufferSize_ = k * m;
    }
    const ssize_t got = iio_buffer_refill(rxBuffer_);
    if (got < 0 || got / (real ? 2 : 4) < static_cast<ssize_t>(k) * m) {
      throw new CQError("Error receiving samples from receiver.");
    }
    const ptrdiff_t step = iio_buffer_step(rxBuffer_) & ~ptrdiff_t{1};
    for (int i = 0; i < rxChannelsUsed_; ++i) {
      const CQInstrRcvrSettings& app = applied_.Rcvr(i);
      if (!app.on || rxI_[static_cast<size_t>(i)] == nullptr) {
        continue;
      }
      const double base = real ? rcvrScale_[static_cast<size_t>(i)] / 0.125732 * 1.03 / family.rxFullScale
                               : 1.0 / family.rxFullScale;
      const double gainDb = app.gainMode == 1 ? app.gain : 0.0;
      const float s = static_cast<float>(base * CQInstrADI::GetRxScaleFactor(applied_.model) *
                                         std::pow(10.0, applied_.rcvrCalFactor / 20.0) / std::pow(10.0, gainDb / 20.0));
      CQCArrayTD& arr = *rcvrData_[static_cast<size_t>(i)];
      arr.SetSize(m);
      CQComplex* dst = arr.GetDataPtr();
      const auto* in = static_cast<const uint8_t*>(iio_buffer_first(rxBuffer_, rxI_[static_cast<size_t>(i)]));
      for (int j = 0; j < m; ++j, in += step) {
        int16_t iq[2] = {0, 0};
        std::memcpy(iq, in, real ? 2 : 4);
        dst[j] = CQComplex(iq[0] * s, real ? 0.0f : iq[1] * s);
      }
      arr.SetSampleRate(rxSampleRate_);
      arr.SetBandwidth(rxSpan_);
      arr.SetTimeOrigin(0.0);
      if (real) {
        arr.SetCenterFreq(0.0);
        arr.SetValid(false);
      } else {
        arr.SetCenterFreq(family.rxNco.format != nullptr ? app.centerFreq : applied_.rcvrCenterFreq);
        arr.SetValid(true);
      }
    }
  });
}
