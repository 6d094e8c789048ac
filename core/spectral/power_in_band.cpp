/*
 * Measures the power in bands placed relative to the middle of a stored spectrum and keeps a
 * running average for each. SetSpectrum supplies the input; Compute then walks the attached list
 * and writes the results into its bands. The averaging state therefore lives in the list and
 * carries over from one Compute to the next until it is reset or the list is resized.
 */
#include "core/spectral/power_in_band.h"

#include <new>

#include "core/arrays/farray_fd.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/spectral/band_power.h"

// ---- CQPiBMeasBand -------------------------------------------------------------

void CQPiBMeasBand::ResetAveraging() {
  // A zero count makes the next Compute take its reading as the first, ignoring the old power. The
  // band's settings are kept.
  numAvgs = 0;
  valid = false;
  power = 0.0f;
  powerdBm = 0.0f;
}

void CQPiBMeasBand::Set(const CQPiBMeasBand* other) {
  if (other != nullptr) {
    *this = *other;
  }
}

// ---- CQPiBMeasBandList ---------------------------------------------------------

CQPiBMeasBandList::CQPiBMeasBandList(int count) {
  lv::Named("CQPiBMeasBandList::CQPiBMeasBandList", [&] {
    // Only capacity is reserved; with size 0, GetItem throws until SetSize or Set gives the list
    // items.
    Allocate(count, true);
    size_ = 0;
  });
}

CQPiBMeasBandList::~CQPiBMeasBandList() { delete[] bands_; }

// Discards the old contents and marks the list empty before allocating, so a failure leaves it
// consistent. A count of 0 or less simply yields an empty list.
void CQPiBMeasBandList::Allocate(int count, bool zero) {
  delete[] bands_;
  bands_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  if (count <= 0) {
    return;
  }
  bands_ = new (std::nothrow) CQPiBMeasBand[static_cast<size_t>(count)];
  if (bands_ == nullptr) {
    throw new CQError(1);
  }
  if (zero) {
    for (int i = 0; i < count; ++i) {
      CQPiBMeasBand& b = bands_[i];
      b.on = b.reserved = b.avgOn = b.valid = false;
      b.freq = b.bandwidth = b.spectrumMiddle = 0.0;
      b.avgFactor = b.numAvgs = 0;
      b.power = b.powerdBm = 0.0f;
    }
  }
  capacity_ = count;
}

void CQPiBMeasBandList::SetSize(int count) {
  lv::Named("CQPiBMeasBandList::SetSize", [&] {
    Allocate(count, true);
    // Taken from capacity_ because a negative count has become 0 there.
    size_ = capacity_;
  });
}

CQPiBMeasBand* CQPiBMeasBandList::GetItem(int i) {
  return lv::Named("CQPiBMeasBandList::GetItem", [&] {
    if (bands_ == nullptr || size_ == 0) throw new CQError("Empty list.");
    if (i < 0 || i >= size_) throw new CQError("Invalid item index.");
    return &bands_[i];
  });
}

void CQPiBMeasBandList::SetItem(int i, const CQPiBMeasBand* band) {
  lv::Named("CQPiBMeasBandList::SetItem", [&] {
    if (band == nullptr) throw new CQError("NULL pointer to item to set in list.");
    GetItem(i)->Set(band);
  });
}

void CQPiBMeasBandList::Set(const CQPiBMeasBandList* other) {
  lv::Named("CQPiBMeasBandList::Set", [&] {
    if (other == nullptr || other == this) return;
    if (other->size_ > capacity_) {
      // Zeroing is skipped as the loop below overwrites every new item. A list that is already
      // large enough keeps its memory.
      Allocate(other->size_, false);
    }
    for (int i = 0; i < other->size_; ++i) {
      bands_[i] = other->bands_[i];
    }
    size_ = other->size_;
  });
}

void CQPiBMeasBandList::ResetAveraging() {
  if (bands_ == nullptr) return;
  for (int i = 0; i < size_; ++i) {
    bands_[i].ResetAveraging();
  }
}

// ---- CQPiBMeasurement ----------------------------------------------------------

CQPiBMeasurement::~CQPiBMeasurement() { delete spectrum_; }

void CQPiBMeasurement::SetSpectrum(const CQFArrayFD* spectrum) {
  lv::Named("CQPiBMeasurement::SetSpectrum", [&] {
    lv_spectral::CopySpectrum(spectrum_, spectrum);
  });
}

void CQPiBMeasurement::Compute() {
  lv::Named("CQPiBMeasurement::Compute", [&] {
    if (list_ == nullptr || list_->GetSize() == 0) return;
    lv_spectral::CheckMeasurementInput(spectrum_, noiseBW_);

    const double middle = (spectrum_->GetStartFreq() + spectrum_->GetStopFreq()) / 2.0;
    for (int i = 0; i < list_->GetSize(); ++i) {
      CQPiBMeasBand* band = list_->GetItem(i);
      // Cleared first, so a band that is off, or whose computation throws, does not show an old
      // result as valid.
      band->valid = false;
      band->spectrumMiddle = middle;
      if (!band->on) continue;

      // The band frequency is an offset from the middle: for a spectrum from 99 to 101 MHz, offset
      // 0.2 and width 0.1 MHz cover 100.15 to 100.25 MHz.
      const double low = middle + band->freq - band->bandwidth / 2.0;
      const double high = middle + band->freq + band->bandwidth / 2.0;
      float p = lv_spectral::BandPower(*spectrum_, low, high, noiseBW_);

      if (band->avgOn) {
        // A plain mean over the first `factor` measurements, then an
        // exponential average with weight 1 / factor.
        if (band->avgFactor < 1) band->avgFactor = 1;
        band->numAvgs += 1;
        // Holding the count at the factor fixes the weight. With factor 2, readings 4, 8, 2 give
        // 4, then 6, then 6/2 + 2/2 = 4.
        if (band->numAvgs > band->avgFactor) band->numAvgs = band->avgFactor;
        const int k = band->numAvgs;
        if (k != 1) {
          const float kf = static_cast<float>(k);
          p = ((kf - 1.0f) / kf) * band->power + (1.0f / kf) * p;
        }
      }
      band->power = p;
      // The averaging is done on linear power; dBm is derived from the averaged value afterwards.
      band->powerdBm = PowerToDbm(p);
      band->valid = true;
    }
  });
}
