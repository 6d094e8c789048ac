/*
 * Updates a settings record from another, either whole or by taking just the fields a window
 * changed. TakeEdits compares its two arguments with each other, not with this record, so a value
 * changed here in the meantime survives unless the same field was edited.
 */
#include "core/processing/sample_rate_mgr_settings.h"

void CQSampleRateMgrSettings::CopyFrom(const CQSampleRateMgrSettings* source) {
  if (source == nullptr) return;
  *this = *source;
}

namespace {

template <typename T>
void TakeEdit(T& field, T shown, T edited) {
  // With shown 1, edited 4 and the field now 2, the field becomes 4; with shown and edited both 1
  // it stays 2. A NaN on either side counts as an edit.
  if (!(edited == shown)) field = edited;
}

}  // namespace

// A field added to the record needs its own line here, or edits to it are dropped silently.
void CQSampleRateMgrSettings::TakeEdits(const CQSampleRateMgrSettings& shown, const CQSampleRateMgrSettings& edited) {
  TakeEdit(doFreqShiftFirst, shown.doFreqShiftFirst, edited.doFreqShiftFirst);
  TakeEdit(interpolationOn, shown.interpolationOn, edited.interpolationOn);
  TakeEdit(interpolationRate, shown.interpolationRate, edited.interpolationRate);
  TakeEdit(decimationOn, shown.decimationOn, edited.decimationOn);
  TakeEdit(decimationRate, shown.decimationRate, edited.decimationRate);
  TakeEdit(arbResampleOn, shown.arbResampleOn, edited.arbResampleOn);
  TakeEdit(outputSampleRate, shown.outputSampleRate, edited.outputSampleRate);
  TakeEdit(freqShiftOn, shown.freqShiftOn, edited.freqShiftOn);
  TakeEdit(freqShift, shown.freqShift, edited.freqShift);
  TakeEdit(timeShiftOn, shown.timeShiftOn, edited.timeShiftOn);
  TakeEdit(timeDelay, shown.timeDelay, edited.timeDelay);
  TakeEdit(phaseAdjustOn, shown.phaseAdjustOn, edited.phaseAdjustOn);
  TakeEdit(phaseDeg, shown.phaseDeg, edited.phaseDeg);
  TakeEdit(filterOn, shown.filterOn, edited.filterOn);
  TakeEdit(filterType, shown.filterType, edited.filterType);
  TakeEdit(gainAdjustOn, shown.gainAdjustOn, edited.gainAdjustOn);
  TakeEdit(gainDb, shown.gainDb, edited.gainDb);
  TakeEdit(noiseOn, shown.noiseOn, edited.noiseOn);
  TakeEdit(noiseLevel, shown.noiseLevel, edited.noiseLevel);
  TakeEdit(samplesLimitOn, shown.samplesLimitOn, edited.samplesLimitOn);
  TakeEdit(maxSamples, shown.maxSamples, edited.maxSamples);
}
