// Fuzz target: the .wv writer, the VSA text writer and the .wvh/.wvd pair
// writer fed with arbitrary floats (every bit pattern: NaN, infinities,
// denormals, extremes).
//
// Input: rate and centre frequency (raw doubles), then the samples (raw
// floats, I and Q), then up to eight bytes that plan the pair save: the
// samples per data call (0: one call), the scale (from the peak as the plot
// saves, or the raw first float), an empty data call, a missing array at a
// given call (a save failing midway), and whether the save is finished or
// left to the writer's destructor. Each writer writes over files that
// already exist.
//
// Oracle: samples that are not finite are refused with a CQError and the
// file keeps its old bytes; a file that was written reads back with the
// same number of samples and the same samples (to the format's precision:
// 16 bits of the peak for .wv, six decimals for text). A pair save left
// unfinished (to the destructor) commits nothing. A pair save is whole
// or nothing: refused (not finite, no samples, a missing array, a scale the
// header cannot state, all samples written as zero) it leaves the old pair
// byte for byte and no temporary file; written, the pair reads back with the
// rate, centre, scale (to the header's two decimals of level) and every
// sample as quantised with that scale; a save of ordinary samples (finite,
// a peak between 1e-10 and 1e18, the scale from the peak, a rate of at least
// the smallest normal double) is never refused.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "core/array_math.h"
#include "iqfiles/formats/file_info.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/formats/vsa_text.h"
#include "iqfiles/formats/wv.h"
#include "platform/text.h"

namespace {

constexpr const char* kTarget = "writers";
constexpr const char* kOldBytes = "the previous file";

std::string lastError;  // the message of the last CQError Try caught

template <typename F>
bool Try(F&& f) {
  try {
    f();
    return true;
  } catch (CQError* e) {
    lastError = e->GetMessage() != nullptr ? lv::WideToUtf8(e->GetMessage()) : std::string();
    delete e;
    return false;
  }
}

// Read-back samples against the written ones: within tolerance of each.
void CheckClose(const std::vector<CQComplex>& want, const CQCArrayTD* got, double tolerance, const char* what) {
  LV_FUZZ_CHECK(kTarget, got != nullptr && got->GetNumPoints() == static_cast<int>(want.size()),
                std::string(what) + ": count read back differs");
  for (size_t k = 0; k < want.size(); ++k) {
    const CQComplex g = got->GetDataPtr()[k];
    const double dre = std::fabs(static_cast<double>(g.re) - want[k].re);
    const double dim = std::fabs(static_cast<double>(g.im) - want[k].im);
    LV_FUZZ_CHECK(kTarget, dre <= tolerance && dim <= tolerance,
                  std::string(what) + ": sample " + std::to_string(k) + " read back as " + std::to_string(g.re) +
                      "," + std::to_string(g.im) + ", written " + std::to_string(want[k].re) + "," +
                      std::to_string(want[k].im));
  }
}

// The .wvh/.wvd pair saved over an old pair in data calls as planned.
void PairSave(const std::vector<CQComplex>& samples, double rate, double centre, lv_fuzz::Bytes& plan) {
  const int perCall = plan.U8();
  const uint8_t flags = plan.U8();
  const int missingAt = plan.U8();
  const bool rawScale = (flags & 1) != 0, emptyCall = (flags & 2) != 0, missing = (flags & 4) != 0,
             byDestructor = (flags & 8) != 0;
  constexpr const char* kOldHeader = "the previous header";
  constexpr const char* kOldData = "the previous data";
  lv_fuzz::WriteFile("p.wvh", kOldHeader);
  lv_fuzz::WriteFile("p.wvd", kOldData);

  bool finite = true;
  for (const CQComplex& s : samples) finite = finite && std::isfinite(s.re) && std::isfinite(s.im);
  const float peak = finite ? CQArrayMath::FindMaxMag(samples.data(), static_cast<int>(samples.size())) : 0.0f;
  const float scale = rawScale ? samples[0].re : CQRSWvdhFile::MakeScaleFromPeak(peak);
  // The data calls: chunks of perCall samples (all in one when 0).
  std::vector<std::vector<CQComplex>> calls;
  const size_t step = perCall == 0 ? samples.size() : static_cast<size_t>(perCall);
  for (size_t k = 0; k < samples.size(); k += step) {
    calls.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(k),
                       samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), k + step)));
    if (emptyCall && k == 0) calls.emplace_back();
  }
  const size_t missingCall = static_cast<size_t>(missingAt) % calls.size();

  bool written = false;
  {
    CQRSWvdhFile w;
    w.SetScale(scale);
    w.SetSampleRate(rate);
    w.SetCenterFreq(centre);
    const std::wstring name = lv_fuzz::WidePath("p.wvd");
    w.SetFileName(name.c_str());
    written = Try([&] {
      w.WriteHeader();
      for (size_t c = 0; c < calls.size(); ++c) {
        if (missing && c == missingCall) {
          w.WriteData(nullptr);
        }
        CQCArrayTD a;
        if (!calls[c].empty()) a.Set(calls[c].data(), static_cast<int>(calls[c].size()), rate, 0.0);
        w.WriteData(&a);
      }
      if (!byDestructor) w.FinishDataFile();
    });
  }  // the destructor drops a save left unfinished
  for (const auto& entry : std::filesystem::directory_iterator(lv_fuzz::ScratchDir())) {
    LV_FUZZ_CHECK(kTarget, entry.path().filename().string().find(".tmp-") == std::string::npos,
                  "a temporary file stayed behind: " + entry.path().string());
  }
  if (byDestructor) {
    // More data calls may have been meant: nothing of the save is committed.
    LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("p.wvh") == kOldHeader && lv_fuzz::ReadFile("p.wvd") == kOldData,
                  "the destructor committed an unfinished pair save");
    return;
  }
  // A rate below the smallest normal double has no finite period: no reader takes it.
  const bool ordinary = finite && !rawScale && !missing && std::isfinite(rate) &&
                        rate >= std::numeric_limits<double>::min() &&
                        std::isfinite(centre) && peak >= 1e-10f && peak <= 1e18f;
  if (!written) {
    LV_FUZZ_CHECK(kTarget, !ordinary, "an ordinary pair save was refused: " + lastError);
    LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("p.wvh") == kOldHeader && lv_fuzz::ReadFile("p.wvd") == kOldData,
                  "a refused pair save changed the old pair: " + lastError);
    return;
  }
  LV_FUZZ_CHECK(kTarget, finite, "the pair writer took samples that are not finite");
  LV_FUZZ_CHECK(kTarget, !missing, "a pair save with a missing array was committed");
  CQRSWvdhFile r;
  const std::wstring name = lv_fuzz::WidePath("p.wvh");
  r.SetFileName(name.c_str());
  CQFileInfo info;
  LV_FUZZ_CHECK(kTarget, Try([&] { r.GetFileInfo(&info); }), "a written pair is not described: " + lastError);
  LV_FUZZ_CHECK(kTarget, info.numPoints == static_cast<int64_t>(samples.size()), "pair count described differs");
  LV_FUZZ_CHECK(kTarget, info.sampleRate == rate || std::fabs(info.sampleRate - rate) <= 1e-7 * std::fabs(rate),
                "pair rate read back as " + std::to_string(info.sampleRate));
  LV_FUZZ_CHECK(kTarget, info.centerFreq == centre || std::fabs(info.centerFreq - centre) <= 1e-7 * std::fabs(centre),
                "pair centre read back as " + std::to_string(info.centerFreq));
  const double readScale = info.scale;
  LV_FUZZ_CHECK(kTarget, scale > 0.0f && std::fabs(readScale / scale - 1.0) <= 1e-3,
                "the header states the scale " + std::to_string(readScale) + ", the data was written with " +
                    std::to_string(scale));
  LV_FUZZ_CHECK(kTarget, Try([&] { r.ReadData(); }), "a written pair is not read: " + lastError);
  const CQCArrayTD* got = r.GetOutput();
  LV_FUZZ_CHECK(kTarget, got != nullptr && got->GetNumPoints() == static_cast<int>(samples.size()),
                "pair count read back differs");
  bool anySample = false, anyWritten = false;
  for (size_t k = 0; k < samples.size(); ++k) {
    const float in[2] = {samples[k].re, samples[k].im};
    const float out[2] = {got->GetDataPtr()[k].re, got->GetDataPtr()[k].im};
    for (int part = 0; part < 2; ++part) {
      // The integer the file holds, and the one the scale gives the sample.
      const double stored = std::nearbyint(static_cast<double>(out[part]) / readScale);
      const double want = std::fmax(-32767.0, std::fmin(32767.0, static_cast<double>(in[part] * (1.0f / scale))));
      LV_FUZZ_CHECK(kTarget, std::fabs(stored - want) <= 0.5 + 1e-6 * std::fabs(want),
                    "pair sample " + std::to_string(k) + " holds " + std::to_string(stored) + " for " +
                        std::to_string(want));
      anySample = anySample || in[part] != 0.0f;
      anyWritten = anyWritten || stored != 0.0;
    }
  }
  LV_FUZZ_CHECK(kTarget, !anySample || anyWritten, "a pair was saved with every sample written as zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lv_fuzz::Bytes in(data, size);
  const double rate = in.Double();
  const double centre = in.Double();
  std::vector<CQComplex> samples;
  while (in.Left() >= 8 && samples.size() < 4096) {
    const float re = in.Float();
    const float im = in.Float();
    samples.emplace_back(re, im);
  }
  if (samples.empty()) return 0;
  bool finite = true;
  double peak = 0.0;
  for (const CQComplex& s : samples) {
    finite = finite && std::isfinite(s.re) && std::isfinite(s.im);
    peak = std::fmax(peak, std::fmax(std::fabs(static_cast<double>(s.re)), std::fabs(static_cast<double>(s.im))));
  }
  CQCArrayTD array;
  // An array refuses a rate it cannot hold: nothing to write then.
  if (!Try([&] { array.Set(samples.data(), static_cast<int>(samples.size()), rate, 0.0); })) return 0;
  array.SetCenterFreq(centre);

  // .wv: the largest I or Q becomes 32767; the reader gives back x/32767.
  lv_fuzz::WriteFile("w.wv", kOldBytes);
  CQWriteRSWvFile wv;
  wv.clock = rate;
  wv.centerFreq = centre;
  const std::wstring wvName = lv_fuzz::WidePath("w.wv");
  wv.SetFileName(wvName.c_str());
  const bool wvWritten = Try([&] {
    wv.WriteHeader();
    wv.WriteData(&array);
  });
  if (!finite) {
    LV_FUZZ_CHECK(kTarget, !wvWritten, ".wv writer took samples that are not finite");
  }
  if (!wvWritten) {
    LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("w.wv") == kOldBytes, "a refused .wv write changed the file");
  } else {
    CQReadRSWvFile reader;
    reader.SetFileName(wvName.c_str());
    CQFileInfo info;
    LV_FUZZ_CHECK(kTarget, Try([&] { reader.GetFileInfo(&info); }), "a written .wv file is not described: " + lastError);
    LV_FUZZ_CHECK(kTarget, Try([&] { reader.ReadData(); }), "a written .wv file is not read: " + lastError);
    std::vector<CQComplex> scaled;
    for (const CQComplex& s : samples) {
      scaled.emplace_back(peak > 0.0 ? static_cast<float>(s.re / peak) : 0.0f,
                          peak > 0.0 ? static_cast<float>(s.im / peak) : 0.0f);
    }
    CheckClose(scaled, reader.GetOutput(), 1.01 / 32767.0, ".wv");
  }

  // VSA text: "%e" of each value.
  lv_fuzz::WriteFile("v.txt", kOldBytes);
  CQADIVSATxtFile text;
  const std::wstring textName = lv_fuzz::WidePath("v.txt");
  text.SetFileName(textName.c_str());
  const bool textWritten = Try([&] { text.WriteToFile(&array); });
  if (!finite) {
    LV_FUZZ_CHECK(kTarget, !textWritten, "text writer took samples that are not finite");
  }
  if (!textWritten) {
    LV_FUZZ_CHECK(kTarget, lv_fuzz::ReadFile("v.txt") == kOldBytes, "a refused text write changed the file");
  } else {
    CQADIVSATxtFile reader;
    reader.SetFileName(textName.c_str());
    CQFileInfo info;
    LV_FUZZ_CHECK(kTarget, Try([&] { reader.GetFileInfo(reader.GetFileNameUtf8(), &info); }),
                  "a written text file is not described: " + lastError);
    LV_FUZZ_CHECK(kTarget, info.numPoints == static_cast<int64_t>(samples.size()), "text count described differs");
    LV_FUZZ_CHECK(kTarget, Try([&] { reader.ReadData(); }), "a written text file is not read: " + lastError);
    // The ADI text format takes values beyond 10 for 16-bit counts and
    // scales them by 1/32767 on reading. The reader decides on the values
    // as the file holds them (six decimals): 10.000001 is written as
    // 1.000000e+01 and read back unscaled.
    float textPeak = 0.0f;
    for (const CQComplex& s : samples) {
      for (const float x : {s.re, s.im}) {
        const float read = static_cast<float>(std::strtod(lv::FormatC("%e", static_cast<double>(x)).c_str(), nullptr));
        textPeak = std::fmax(textPeak, std::fabs(read));
      }
    }
    std::vector<CQComplex> expected = samples;
    if (textPeak > 10.0f) {
      for (CQComplex& s : expected) s = CQComplex(s.re * 3.0518509e-05f, s.im * 3.0518509e-05f);
    }
    CheckClose(expected, reader.GetOutput(), 6e-6 * (textPeak > 10.0f ? peak * 3.0518509e-05 : peak), "text");
  }

  lv_fuzz::Bytes plan(data + (size - in.Left()), in.Left());
  PairSave(samples, rate, centre, plan);
  return 0;
}
