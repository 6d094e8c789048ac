// Test waveforms written as .iqbin files, for the tests that play files
// through the data manager.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/arrays/complex.h"
#include "iqfiles/formats/iqbin.h"
#include "platform/text.h"

namespace lv_test {

// Writes the waveform at the sample rate (centre 2.4 GHz) into the file at
// path; the file's name as the data manager is given it.
inline std::wstring WriteIqbinFile(const std::filesystem::path& path, const std::vector<CQComplex>& w,
                                   double sampleRate) {
  CQCArrayTD a;
  a.Set(w.data(), static_cast<int>(w.size()), sampleRate, 0.0);
  a.SetCenterFreq(2.4e9);
  const std::wstring name = lv::Utf8ToWide(path.string());
  CLumvardBinFile file;
  file.SetFileName(name.c_str());
  file.WriteToFile(&a);
  return name;
}

}  // namespace lv_test
