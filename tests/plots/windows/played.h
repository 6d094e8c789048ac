// What a Start plays of a saved recording: the data manager's whole read of
// a file name, as the engine makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iqfiles/manager/data_manager.h"

namespace lv_test {

struct PlayedData {
  double rate = 0.0;
  std::vector<CQComplex> samples;
};

// The rate and samples a Start takes from name; the data manager's error
// goes on to the caller.
inline PlayedData PlayWhole(const std::wstring& name) {
  CQMultiDataMgr m;
  m.SetIQFileName(name.c_str(), 0);
  std::unique_ptr<CQFileInfo> info(m.GetIQFileInfo(name.c_str(), 0));
  CQFileDataBlock block;
  block.partialRead = false;
  block.count = static_cast<int32_t>(info->numPoints);
  m.ReadFileData(&block, 0);
  return {block.sampleRate, std::vector<CQComplex>(block.samples->GetDataPtr(),
                                                   block.samples->GetDataPtr() + block.samples->GetNumPoints())};
}

}  // namespace lv_test
