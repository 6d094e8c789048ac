#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cfloat>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "workers/settings_file.h"
#include "core/error.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/errors.h"

namespace {

using lv_test::ReadBytes;
using lv_test::WriteBytes;

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    file = dir.Path() / "Lumvard Sorvek Settings.config";
    store.SetFileName(file);
  }
  // A store over a file with these bytes.
  void Given(const std::string& bytes) { WriteBytes(file, bytes); }
  // Writes the settings file through one save: the header, the values
  // write puts, the commit.
  template <typename F>
  void Save(F&& write) {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    write(*save);
    save->Commit();
  }
  // The string value of key as an owner looks it up: in the section of
  // prefix. "<not found>" when it is not.
  std::wstring FromSection(const wchar_t* prefix, const wchar_t* key) {
    store.ExtractSection(prefix);
    store.SetUseSection(1);
    std::wstring back;
    const bool found = store.GetValue(key, &back);
    store.SetUseSection(0);
    return found ? back : L"<not found>";
  }

  lv_test::TempDir dir;
  std::filesystem::path file;
  CQAppSettings store;
};

TEST_F(SettingsFile, EveryValueFormByteForByte) {
  Save([](CQSettingsSave& s) {
    s.SetValue(L"MainWindow:Rect", CWRect{100, 10, 800, 610});
    s.SetValue(L"A:On", true);
    s.SetValue(L"A:Off", false);
    s.SetValue(L"A:Int", int32_t{-42});
    s.SetValue(L"A:Float", 0.125f);
    s.SetValue(L"A:Double", 2.412345678e9);
    s.SetValue(L"A:Text", L"caf\u00e9 \u00ff");
    s.SetValue(L"A:Empty", L"");
    s.SetValue(L"A:Null", static_cast<const wchar_t*>(nullptr));  // writes nothing
  });
  EXPECT_EQ(ReadBytes(file),
            "Settings File v1\r\n"
            "MainWindow:Rect = 10 100 610 800\r\n"
            "A:On = 1\r\n"
            "A:Off = 0\r\n"
            "A:Int = -42\r\n"
            "A:Float = 1.25000000e-01\r\n"
            "A:Double = 2.4123456780000000e+09\r\n"
            "A:Text = \"caf\xE9 \xFF\"\r\n"
            "A:Empty = \"\"\r\n");

  CWRect r;
  ASSERT_TRUE(store.GetValue(L"MainWindow:Rect", &r));
  EXPECT_EQ(r, (CWRect{100, 10, 800, 610}));
  std::wstring text;
  ASSERT_TRUE(store.GetValue(L"A:Text", &text));
  EXPECT_EQ(text, L"caf\u00e9 \u00ff");
  text = L"kept";
  EXPECT_FALSE(store.GetValue(L"A:Empty", &text)) << "an empty string reads as not found";
  EXPECT_FALSE(store.GetValue(L"A:Null", &text));
  EXPECT_EQ(text, L"kept");
}

// Keys are Latin-1; a key beyond it is refused naming the key and the file,
// and nothing is written.
TEST_F(SettingsFile, KeysAboveLatin1AreRefused) {
  const std::string message = "The key \"Key\xC4\x81\" cannot be written to the settings file \"" + file.string() +
                              "\": a key may hold only characters up to U+00FF.";
  Save([&](CQSettingsSave& s) {
    EXPECT_TRUE(lv_test::ThrowsError([&] { s.SetValue(L"Key\u0101", 1); }, message, "CQSettingsSave::SetValue\n"));
    EXPECT_TRUE(lv_test::ThrowsError([&] { s.SetValue(L"Key\u0101", L"x"); }, message, "CQSettingsSave::SetValue\n"));
  });
  EXPECT_EQ(ReadBytes(file), "Settings File v1\r\n");
}

// Names Latin-1 can hold stay Latin-1 bytes; names it cannot hold are written
// as UTF-8; each comes back as written, through the file and a section.
TEST_F(SettingsFile, NamesLatin1CannotHoldAreWrittenAsUtf8AndFoundAgain) {
  struct Case {
    const wchar_t* name;
    std::string bytes;
  };
  const Case cases[] = {
      {L"/data/caf\u00e9/\u00ff.wv", "/data/caf\xE9/\xFF.wv"},                      // Latin-1, as ever
      {L"/data/\u0421\u0438\u0433\u043d\u0430\u043b/a.wv", "/data/\xD0\xA1\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB/a.wv"},
      {L"/data/\u6ce2\u5f62/\u00e9.wv", "/data/\xE6\xB3\xA2\xE5\xBD\xA2/\xC3\xA9.wv"},  // CJK with a Latin-1 letter
      {L"/data/\U0001F4E1.wv", "/data/\xF0\x9F\x93\xA1.wv"},                       // beyond the 16-bit plane
      // Latin-1 characters whose bytes would read back as UTF-8 ("\u00e9").
      {L"/data/\u00c3\u00a9.wv", "/data/\xC3\x83\xC2\xA9.wv"},
  };
  for (const Case& c : cases) {
    Save([&](CQSettingsSave& s) { s.SetValue(L"DataManager:File 0:Input file", c.name); });
    EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nDataManager:File 0:Input file = \"" + c.bytes + "\"\r\n");
    std::wstring back;
    ASSERT_TRUE(store.GetValue(L"DataManager:File 0:Input file", &back));
    EXPECT_EQ(back, c.name);
    store.ExtractSection(L"DataManager:File 0:");
    store.SetUseSection(1);
    back.clear();
    ASSERT_TRUE(store.GetValue(L"DataManager:File 0:Input file", &back));
    store.SetUseSection(0);
    EXPECT_EQ(back, c.name);
  }
  // A name typed into the file in a UTF-8 editor is read as UTF-8; bytes
  // that are not UTF-8 are Latin-1, as before.
  Given("Settings File v1\r\nA = \"/\xD0\x92/\xE4\xB8\xAD.wv\"\r\nB = \"/caf\xE9\xC3\"\r\n");
  std::wstring a, b;
  ASSERT_TRUE(store.GetValue(L"A", &a));
  ASSERT_TRUE(store.GetValue(L"B", &b));
  EXPECT_EQ(a, L"/\u0412/\u4e2d.wv");
  EXPECT_EQ(b, L"/caf\u00e9\u00c3");
}

TEST_F(SettingsFile, MissingKeysAndUnreadableValuesLeaveTheOwnersValue) {
  Given("Settings File v1\r\nN:Word = abc\r\nN:Big = 99999999999\r\nN:Rect = 1 2 3\r\nN:Text = \"open\r\n");
  bool b = true;
  int32_t i = 5;
  float f = 1.5f;
  double d = 2.5;
  CWRect r{1, 2, 3, 4};
  std::wstring s = L"mine";
  for (const wchar_t* key : {L"N:Missing", L"N:Word"}) {
    EXPECT_FALSE(store.GetValue(key, &b));
    EXPECT_FALSE(store.GetValue(key, &i));
    EXPECT_FALSE(store.GetValue(key, &f));
    EXPECT_FALSE(store.GetValue(key, &d));
    EXPECT_FALSE(store.GetValue(key, &r));
    EXPECT_FALSE(store.GetValue(key, &s));
  }
  EXPECT_FALSE(store.GetValue(L"N:Big", &i)) << "outside the 32-bit range";
  EXPECT_FALSE(store.GetValue(L"N:Rect", &r)) << "three numbers are not a rectangle";
  EXPECT_FALSE(store.GetValue(L"N:Text", &s)) << "one quote only";
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(r, (CWRect{1, 2, 3, 4}));
  EXPECT_EQ(s, L"mine");
}

// A string is read up to the last quote of its line, so quotes inside it
// come back whole (a folder named for a 10" dish), also through a section.
TEST_F(SettingsFile, QuotesInsideAStringComeBackWhole) {
  const wchar_t* values[] = {L"say \"hi\" now", L"/data/sweep 10\" dish/a.wv", L"\"", L"\"\"", L"ends with \"",
                             L"\"starts", L"a\"\"b", L"x = \"y\""};
  for (const wchar_t* v : values) {
    SCOPED_TRACE(lv::WideToUtf8(v));
    Save([&](CQSettingsSave& s) {
      s.SetValue(L"File", v);
      s.SetValue(L"Next", L"n");
    });
    EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nFile = \"" + lv::WideToUtf8(v) + "\"\r\nNext = \"n\"\r\n");
    std::wstring back;
    ASSERT_TRUE(store.GetValue(L"File", &back));
    EXPECT_EQ(back, v);
    EXPECT_EQ(FromSection(L"File", L"File"), v);
  }
  // Blanks after the closing quote (an editor's) are not part of the text.
  Given("Settings File v1\r\nFile = \"a\"b\"  \r\n");
  std::wstring back;
  ASSERT_TRUE(store.GetValue(L"File", &back));
  EXPECT_EQ(back, L"a\"b");
}

// A value holding a line end would split its line (the rest could pass for
// another key): the save refuses it, naming key, value and file, and the
// previous file stays as it was.
TEST_F(SettingsFile, ALineEndInAValueIsRefusedAtSave) {
  Given("Settings File v1\r\nKept = 1\r\n");
  const std::string before = ReadBytes(file);
  struct Case {
    const wchar_t* value;
    const char* shown;
  };
  const Case cases[] = {{L"a\nKept = 2", "a\\nKept = 2"}, {L"a\rb", "a\\rb"}, {L"\r\n", "\\r\\n"}, {L"end\n", "end\\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    EXPECT_TRUE(lv_test::ThrowsError(
        [&] { save->SetValue(L"DataManager:File 0:Input file", c.value); },
        std::string("The value \"") + c.shown + "\" of the key \"DataManager:File 0:Input file\" cannot be saved in "
            "the settings file \"" + file.string() + "\": it holds a line end, which a settings line cannot hold.",
        "CQSettingsSave::SetValue\n"));
    save->Abandon();
    EXPECT_EQ(ReadBytes(file), before);
  }
}

// A file name whose bytes are not UTF-8 (held as U+DC80..U+DCFF) is stored
// as its bytes, marked, and reads back as the same name, through the file
// and a section; text that no form carries back is refused naming key,
// value and file.
TEST_F(SettingsFile, FileNamesThatAreNotUtf8AreStoredAsTheirBytes) {
  const std::string names[] = {"/data/caf\xE9.wv", "/data/\xFF\xFE/x.iqbin", "/\xD0\x92/\xC3/\"q\".wv",
                               "/data/Im\xE1genes/sweep 10\" dish.wv"};
  for (const std::string& bytes : names) {
    SCOPED_TRACE(bytes);
    const std::wstring name = lv::FileNameToWide(bytes);
    Save([&](CQSettingsSave& s) {
      s.SetValue(L"DataManager:File 0:Input file", name.c_str());
      s.SetValue(L"DataManager:File 1:Input file", L"caf\u00e9");
    });
    EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nDataManager:File 0:Input file = bytes \"" + bytes +
                                   "\"\r\nDataManager:File 1:Input file = \"caf\xE9\"\r\n");
    std::wstring back;
    ASSERT_TRUE(store.GetValue(L"DataManager:File 0:Input file", &back));
    EXPECT_EQ(back, name);
    ASSERT_TRUE(store.GetValue(L"DataManager:File 1:Input file", &back));
    EXPECT_EQ(back, L"caf\u00e9") << "a Latin-1 text stays Latin-1";
    EXPECT_EQ(FromSection(L"DataManager:File 0:", L"DataManager:File 0:Input file"), name);
  }
  // A lone surrogate that stands for no byte, and bytes that would read back
  // as UTF-8 (U+DCC3 U+DCA9 are the bytes of "\u00e9").
  const std::wstring refused[] = {std::wstring(L"/data/x") + wchar_t(0xD800), std::wstring(L"/x") + wchar_t(0xDCC3) + wchar_t(0xDCA9)};
  for (const std::wstring& v : refused) {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    EXPECT_TRUE(lv_test::ThrowsError(
        [&] { save->SetValue(L"K", v.c_str()); },
        "The value \"" + lv::WideToUtf8(v) + "\" of the key \"K\" cannot be saved in the settings file \"" +
            file.string() + "\": it holds characters that would not read back the same.",
        "CQSettingsSave::SetValue\n"));
    save->Abandon();
  }
}

// The store reads only regular files, without blocking, and no more than a
// settings file can be: a FIFO, a device and a folder are refused naming
// them and what they are, a file beyond the bound naming it; CanRead says
// the same before a recall, and false for a file that is not there.
TEST_F(SettingsFile, OnlyRegularFilesOfBoundedSizeAreRead) {
  const std::filesystem::path fifo = dir.Path() / "pipe.config";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path big = dir.Path() / "big.config";
  WriteBytes(big, "Settings File v1\r\nA = 1\r\n");
  std::filesystem::resize_file(big, CQAppSettings::kMaxFileBytes + 1);  // sparse
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  // In this order, each case asserted: where the file were read as it is,
  // the test stops at the folder, before a pipe could block it or
  // /dev/zero fill memory.
  const Case cases[] = {
      {dir.Path(), "The settings file \"" + dir.Path().string() + "\" is a folder, not a regular file: only regular "
                   "files can be read."},
      {big, "The settings file \"" + big.string() + "\" is larger than 8 MiB: no settings file is that large."},
      {fifo, "The settings file \"" + fifo.string() + "\" is a FIFO (named pipe), not a regular file: only regular "
             "files can be read."},
      {"/dev/zero", "The settings file \"/dev/zero\" is a character device, not a regular file: only regular files "
                    "can be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    store.SetFileName(c.path);
    int32_t v = 0;
    ASSERT_TRUE(lv_test::ThrowsError([&] { store.GetValue(L"A", &v); }, c.message,
                                     "CQAppSettings::OpenFileForReading\nCQAppSettings::FindValueString\n"
                                     "CQAppSettings::GetValue\n"));
    ASSERT_TRUE(lv_test::ThrowsError([&] { store.ExtractSection(L"A"); }, c.message,
                                     "CQAppSettings::OpenFileForReading\nCQAppSettings::ExtractSection\n"));
    ASSERT_TRUE(lv_test::ThrowsError([&] { store.CanRead(); }, c.message,
                                     "CQAppSettings::OpenFileForReading\nCQAppSettings::CanRead\n"));
  }
  store.SetFileName(dir.Path() / "missing.config");
  EXPECT_FALSE(store.CanRead());
  store.SetFileName(file);
  Given("Settings File v1\r\nA = 7\r\n");
  EXPECT_TRUE(store.CanRead());
  int32_t v = 0;
  EXPECT_TRUE(store.GetValue(L"A", &v));
  EXPECT_EQ(v, 7);
}

TEST_F(SettingsFile, DoublesAndFloatsComeBackExactly) {
  const double doubles[] = {2.412345678e9, 2412345678.0, 0.1, 1.0 / 3.0, -1e-300, DBL_MAX, -DBL_MIN,
                            4.9406564584124654e-324, 0.0, -0.0, 123456789012345678.0};
  const float floats[] = {0.1f, 1.0f / 3.0f, FLT_MAX, -FLT_MIN, 1.4e-45f, 16777217.0f, -0.0f, 2.4123457e9f};
  Save([&](CQSettingsSave& s) {
    for (size_t k = 0; k < std::size(doubles); ++k) {
      s.SetValue((L"D" + std::to_wstring(k)).c_str(), doubles[k]);
    }
    for (size_t k = 0; k < std::size(floats); ++k) {
      s.SetValue((L"F" + std::to_wstring(k)).c_str(), floats[k]);
    }
  });
  for (size_t k = 0; k < std::size(doubles); ++k) {
    double d = 7;
    ASSERT_TRUE(store.GetValue((L"D" + std::to_wstring(k)).c_str(), &d));
    EXPECT_EQ(std::signbit(d), std::signbit(doubles[k]));
    EXPECT_EQ(d, doubles[k]) << k;
  }
  for (size_t k = 0; k < std::size(floats); ++k) {
    float f = 7;
    ASSERT_TRUE(store.GetValue((L"F" + std::to_wstring(k)).c_str(), &f));
    EXPECT_EQ(std::signbit(f), std::signbit(floats[k]));
    EXPECT_EQ(f, floats[k]) << k;
  }
}

// Infinities and NaN come back as themselves (they used to read as absent,
// so the owner silently kept its previous value); the owners range-check.
TEST_F(SettingsFile, NonFiniteNumbersComeBackAsWritten) {
  const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan("")};
  Save([&](CQSettingsSave& s) {
    for (size_t k = 0; k < std::size(values); ++k) {
      s.SetValue((L"D" + std::to_wstring(k)).c_str(), values[k]);
      s.SetValue((L"F" + std::to_wstring(k)).c_str(), static_cast<float>(values[k]));
    }
  });
  for (size_t k = 0; k < std::size(values); ++k) {
    double d = 7;
    float f = 7;
    ASSERT_TRUE(store.GetValue((L"D" + std::to_wstring(k)).c_str(), &d)) << k;
    ASSERT_TRUE(store.GetValue((L"F" + std::to_wstring(k)).c_str(), &f)) << k;
    EXPECT_EQ(std::isnan(d), std::isnan(values[k])) << k;
    EXPECT_EQ(std::isnan(f), std::isnan(values[k])) << k;
    if (!std::isnan(values[k])) {
      EXPECT_EQ(d, values[k]) << k;
      EXPECT_EQ(f, static_cast<float>(values[k])) << k;
    }
  }
  // Hand-written forms read the same; other words stay unreadable.
  Given(std::string(CQAppSettings::kHeader) + "\r\nA = inf\r\nB = +inf \r\nC = NaN\r\nE = info\r\nG = \"nan\"\r\n");
  double d = 7;
  ASSERT_TRUE(store.GetValue(L"A", &d));
  EXPECT_EQ(d, HUGE_VAL);
  d = 7;
  ASSERT_TRUE(store.GetValue(L"B", &d));
  EXPECT_EQ(d, HUGE_VAL);
  d = 7;
  EXPECT_FALSE(store.GetValue(L"C", &d));
  EXPECT_FALSE(store.GetValue(L"E", &d));
  EXPECT_FALSE(store.GetValue(L"G", &d));
  EXPECT_EQ(d, 7);
}

TEST_F(SettingsFile, OldSixDecimalFilesReadTheSame) {
  Given(
      "Settings File v1\r\nXmtr:0:Center Frequency = 2.412346e+09\r\nXmtr:0:Gain = -1.250000e+00\r\n"
      "Xmtr:0:Huge = 1.000000e+39\r\nXmtr:0:Rate = +5.000000e+06\r\nMainWindow:Rect = 10 100 610 800\r\n");
  double d = 0;
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Center Frequency", &d));
  EXPECT_EQ(d, 2.412346e9);
  float f = 0;
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Gain", &f));
  EXPECT_EQ(f, -1.25f);
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Huge", &f));
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Rate", &d));
  EXPECT_EQ(d, 5e6);
  CWRect r;
  ASSERT_TRUE(store.GetValue(L"MainWindow:Rect", &r));
  EXPECT_EQ(r, (CWRect{100, 10, 800, 610}));
  int32_t i = 0;
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Gain", &i)) << "an int reads up to the full stop";
  EXPECT_EQ(i, -1);
}

TEST_F(SettingsFile, KeysMatchOnlyAtLineStartBeforeTheSeparator) {
  Given(
      "Settings File v1\r\n"
      "Xmtr:0:Gain Limit = 5\r\n"          // a longer key
      "Note = \"Xmtr:0:Gain = 9\"\r\n"     // a string value holding the key
      "Old:Xmtr:0:Gain = 8\r\n"            // the key inside a longer key
      "Xmtr:0:Gain : 7\r\n"                // no separator
      "Xmtr:0:Gain = 3\r\n"
      "Xmtr:0:Gain = 4\r\n");              // first match wins
  int32_t i = 0;
  ASSERT_TRUE(store.GetValue(L"Xmtr:0:Gain", &i));
  EXPECT_EQ(i, 3);
  std::wstring text;
  ASSERT_TRUE(store.FindValueString(L"Xmtr:0:Gain Limit", &text));
  EXPECT_EQ(text, L" = 5");
  EXPECT_FALSE(store.FindValueString(L"", &text));
  EXPECT_FALSE(store.FindValueString(nullptr, &text));
}

// A hand-edited line with other blanks around "=" is read as its key, by
// every reader and in a section; a longer key still does not match.
TEST_F(SettingsFile, OtherBlanksAroundTheSeparatorReadAsTheKey) {
  for (const char* separator : {"  =  ", "=", " =", "= ", "\t=\t", " \t = "}) {
    const std::string s(separator);
    Given("Settings File v1\r\n"
          "Instr:MultiXcvr:0:Xmtr atten dB Limit" + s + "99\r\n"
          "Instr:MultiXcvr:0:Xmtr atten dB" + s + "10\r\n"
          "Instr:MultiXcvr:0:Name" + s + "\"tx\"\r\n"
          "Instr:MultiXcvr:0:Rect" + s + "1 2 3 4\r\n");
    double atten = 0.0;
    int32_t i = 0;
    std::wstring name;
    CWRect r;
    ASSERT_TRUE(store.GetValue(L"Instr:MultiXcvr:0:Xmtr atten dB", &i)) << s;
    EXPECT_EQ(i, 10) << s;
    ASSERT_TRUE(store.GetValue(L"Instr:MultiXcvr:0:Name", &name)) << s;
    EXPECT_EQ(name, L"tx") << s;
    ASSERT_TRUE(store.GetValue(L"Instr:MultiXcvr:0:Rect", &r)) << s;
    EXPECT_EQ(r, (CWRect{2, 1, 4, 3})) << s;
    std::wstring text;
    ASSERT_TRUE(store.FindValueString(L"Instr:MultiXcvr:0:Xmtr atten dB", &text)) << s;
    EXPECT_EQ(text, L" = 10") << s;
    // The transceiver's recall: a section and the strict reader.
    store.ExtractSection(L"Instr:MultiXcvr:");
    store.SetUseSection(1);
    ASSERT_TRUE(store.GetValueStrict(L"Instr:MultiXcvr:0:Xmtr atten dB", &atten)) << s;
    store.SetUseSection(0);
    EXPECT_EQ(atten, 10.0) << s;
  }
}

// A byte-order mark before the first line and CR-only line ends read like
// the LF and CR LF twins of the file.
TEST_F(SettingsFile, AByteOrderMarkAndCrOnlyLineEndsReadAsTheirTwins) {
  const std::string lines[] = {"Instr:MultiXcvr:Model = 3", "Instr:MultiXcvr:0:Xmtr on = 1",
                               "DataManager:File 0:Input file = \"/data/a.wv\"", "Last = 7"};
  for (const char* bom : {"", "\xEF\xBB\xBF"}) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
      std::string bytes = bom;
      for (const std::string& l : lines) bytes += l + end;
      bytes.pop_back();  // no line end after the last line
      if (std::string(end) == "\r\n") bytes.pop_back();
      Given(bytes);
      const std::string which = std::string(bom).empty() ? "no mark" : "mark";
      int32_t model = 0, last = 0;
      bool on = false;
      std::wstring name;
      ASSERT_TRUE(store.GetValueStrict(L"Instr:MultiXcvr:Model", &model)) << which << " " << end[0] + 0;
      EXPECT_EQ(model, 3);
      ASSERT_TRUE(store.GetValue(L"Instr:MultiXcvr:0:Xmtr on", &on));
      EXPECT_TRUE(on);
      ASSERT_TRUE(store.GetValue(L"DataManager:File 0:Input file", &name));
      EXPECT_EQ(name, L"/data/a.wv");
      ASSERT_TRUE(store.GetValue(L"Last", &last));
      EXPECT_EQ(last, 7);
      store.ExtractSection(L"Instr:MultiXcvr:");
      EXPECT_EQ(store.GetSectionLineCount(), 2) << which << " " << end[0] + 0;
      store.SetUseSection(1);
      model = 0;
      EXPECT_TRUE(store.GetValueStrict(L"Instr:MultiXcvr:Model", &model));
      store.SetUseSection(0);
      EXPECT_EQ(model, 3);
    }
  }
}

// A settings file saved in an encoding with zero bytes (UTF-16 or UTF-32,
// as some editors save text) matches no key: instead of every value keeping
// its default, a look-up says that the file is not in a supported encoding.
TEST_F(SettingsFile, AFileInUtf16OrUtf32IsRefusedAsSuch) {
  const std::string text = "Settings File v1\r\nInstr:MultiXcvr:0:Xmtr on = 1\r\n";
  const auto wide = [&](const std::string& mark, int width, bool big) {
    std::string bytes = mark;
    for (char c : text) {
      std::string unit(static_cast<size_t>(width), '\0');
      unit[big ? static_cast<size_t>(width - 1) : 0] = c;
      bytes += unit;
    }
    return bytes;
  };
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {wide("\xFF\xFE", 2, false), "it is saved as UTF-16"},
      {wide("\xFE\xFF", 2, true), "it is saved as UTF-16"},
      {wide("", 2, false), "it holds zero bytes, as UTF-16 text does"},
      {wide(std::string("\xFF\xFE\0\0", 4), 4, false), "it is saved as UTF-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Given(c.bytes);
    bool on = false;
    const auto e = lv_test::Catch([&] { store.GetValue(L"Instr:MultiXcvr:0:Xmtr on", &on); });
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message, "The file \"" + file.string() + "\" is not a settings file in a supported encoding: " +
                             c.why + ". Settings files are Latin-1 or UTF-8 text.");
  }
}

// A value longer than a settings line may be is refused when it is written
// and, in a hand-made file, fails its look-up with a message naming the key
// and the file; a line at the limit reads whole.
TEST_F(SettingsFile, AnOverlongValueIsAnErrorNamingKeyAndFile) {
  const std::string key = "DataManager:File 0:Input file";
  const std::string expected = "The value of the key \"" + key + "\" in the settings file \"" + file.string() +
                               "\" is longer than a settings line may be (8192 bytes).";
  Given("Settings File v1\r\n" + key + " = \"/" + std::string(1 << 20, 'a') + "\"\r\nAfter = 9\r\n");
  std::wstring s = L"mine";
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(lv::Utf8ToWide(key).c_str(), &s); }, expected,
                                   "CQAppSettings::FindValueString\nCQAppSettings::GetValue\n"));
  EXPECT_EQ(s, L"mine");
  store.ExtractSection(L"DataManager:");
  store.SetUseSection(1);
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(lv::Utf8ToWide(key).c_str(), &s); }, expected));
  store.SetUseSection(0);
  int32_t after = 0;
  ASSERT_TRUE(store.GetValue(L"After", &after)) << "keys after the long line are found";
  EXPECT_EQ(after, 9);

  // The longest line: key, " = " and a quoted name, 8192 bytes.
  const std::wstring longest(CQAppSettings::kMaxLineBytes - key.size() - 5, L'b');
  Save([&](CQSettingsSave& save) {
    save.SetValue(lv::Utf8ToWide(key).c_str(), longest);
    EXPECT_TRUE(lv_test::ThrowsError(
        [&] { save.SetValue(lv::Utf8ToWide(key).c_str(), longest + L"b"); },
        "The value of the key \"" + key + "\" is too long for a settings line (at most 8192 bytes).",
        "CQSettingsSave::SetValue\n"));
  });
  ASSERT_TRUE(store.GetValue(lv::Utf8ToWide(key).c_str(), &s));
  EXPECT_EQ(s, longest);
  EXPECT_EQ(ReadBytes(file).size(), std::string("Settings File v1\r\n").size() + 8192 + 2);
}

TEST_F(SettingsFile, LineEndsAndAMissingHeader) {
  Given("A = 1\nB = 2\r\nC = \"x\"");  // LF only, CR LF, no final line end
  int32_t a = 0, b = 0;
  std::wstring c;
  ASSERT_TRUE(store.GetValue(L"A", &a));
  ASSERT_TRUE(store.GetValue(L"B", &b));
  ASSERT_TRUE(store.GetValue(L"C", &c));
  EXPECT_EQ(a + b, 3);
  EXPECT_EQ(c, L"x");
  bool on = false;
  Given("On = 2\r\n");
  ASSERT_TRUE(store.GetValue(L"On", &on));
  EXPECT_TRUE(on);
}

TEST_F(SettingsFile, SectionModeSearchesOnlyTheExtractedLines) {
  Save([](CQSettingsSave& s) {
    s.SetValue(L"Xmtr:0:Gain", 1);
    s.SetValue(L"Xmtr:1:Gain", 2);
    s.SetValue(L"Xmtr:1:Name", L"two");
    s.SetValue(L"Other", 3);
  });
  store.ExtractSection(L"Xmtr:1:");
  EXPECT_EQ(store.GetSectionLineCount(), 2);
  std::filesystem::remove(file);  // the section is a cache: the file is not read again
  store.SetUseSection(1);
  int32_t i = 0;
  std::wstring s;
  EXPECT_TRUE(store.GetValue(L"Xmtr:1:Gain", &i));
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(store.GetValue(L"Xmtr:1:Name", &s));
  EXPECT_EQ(s, L"two");
  EXPECT_FALSE(store.GetValue(L"Xmtr:0:Gain", &i));
  EXPECT_FALSE(store.GetValue(L"Other", &i));
  store.SetUseSection(0);
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(L"Other", &i); },
                                   "Error opening settings file. The file \"" + file.string() +
                                       "\" cannot be opened: No such file or directory.",
                                   "CQAppSettings::OpenFileForReading\nCQAppSettings::FindValueString\n"
                                   "CQAppSettings::GetValue\n"));

  Given("Settings File v1\r\nA = 1\r\n");
  store.ExtractSection(L"Nothing:");
  EXPECT_EQ(store.GetSectionLineCount(), 0);
  store.SetUseSection(1);
  EXPECT_FALSE(store.GetValue(L"A", &i));
  store.SetUseSection(0);
  store.ExtractSection(nullptr);
  EXPECT_EQ(store.GetSectionLineCount(), 0);
}

TEST_F(SettingsFile, CopiesAreBounded) {
  Save([](CQSettingsSave& s) {
    s.SetValue(L"Name", L"abcdefghij");
    // A file name longer than the old 1023-character look-up (Linux allows
    // 4095 bytes), and a key behind it.
    s.SetValue(L"Long", std::wstring(3000, L'x'));
    s.SetValue(L"After", 9);
  });
  wchar_t buffer[16];
  for (wchar_t& c : buffer) {
    c = L'#';
  }
  ASSERT_TRUE(store.GetValue(L"Name", buffer, 11));
  EXPECT_STREQ(buffer, L"abcdefghij");
  EXPECT_EQ(buffer[11], L'#') << "written past the capacity";
  // A text the buffer cannot hold is refused, not cut (a cut file name
  // names another file).
  for (wchar_t& c : buffer) {
    c = L'#';
  }
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(L"Name", buffer, 5); },
                                   "The value of the key \"Name\" in the settings file \"" + file.string() +
                                       "\" is longer than 4 characters.",
                                   "CQAppSettings::GetValue\n"));
  EXPECT_EQ(buffer[5], L'#') << "written past the capacity";
  ASSERT_FALSE(store.GetValue(L"Missing", buffer, 5));
  EXPECT_EQ(buffer[0], L'\0');

  std::wstring s;
  ASSERT_TRUE(store.GetValue(L"Long", &s));
  EXPECT_EQ(s, std::wstring(3000, L'x'));
  int32_t after = 0;
  ASSERT_TRUE(store.GetValue(L"After", &after));
  EXPECT_EQ(after, 9);
}

TEST_F(SettingsFile, ErrorsNameTheOperation) {
  CQAppSettings unnamed;
  int32_t i = 0;
  EXPECT_TRUE(lv_test::ThrowsError([&] { unnamed.BeginSave(); }, "Null pointer to input file name.",
                                   "CQAppSettings::BeginSave\n"));
  EXPECT_TRUE(lv_test::ThrowsError([&] { unnamed.GetValue(L"A", &i); }, "Null pointer to input file name.",
                                   "CQAppSettings::GetValue\n"));
  EXPECT_TRUE(lv_test::ThrowsError([&] { unnamed.ExtractSection(L"A"); }, "Null pointer to input file name.",
                                   "CQAppSettings::ExtractSection\n"));
  Save([](CQSettingsSave& s) {
    EXPECT_TRUE(lv_test::ThrowsError([&] { s.SetValue(nullptr, 1); }, "Null pointer to input string.",
                                     "CQSettingsSave::SetValue\n"));
  });
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(nullptr, &i); }, "Null pointer to input string.",
                                   "CQAppSettings::GetValue\n"));
  store.SetFileName(dir.Path() / "no such folder" / "x.config");
  const std::string notOpened = "Error opening settings file. The file \"" +
                                (dir.Path() / "no such folder" / "x.config").string() +
                                "\" cannot be opened: No such file or directory.";
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.GetValue(L"A", &i); }, notOpened,
                                   "CQAppSettings::OpenFileForReading\nCQAppSettings::FindValueString\n"
                                   "CQAppSettings::GetValue\n"));
  store.SetFileName(static_cast<const wchar_t*>(nullptr));  // ignored
  EXPECT_EQ(store.GetFileName(), dir.Path() / "no such folder" / "x.config");
  // Wide names reach the file system as UTF-8.
  store.SetFileName((dir.Path().wstring() + L"/caf\u00e9.config").c_str());
  store.BeginSave()->Commit();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "caf\xC3\xA9.config"));
  // A name's bytes that are not UTF-8 (held as U+DC80 and up) reach it as
  // those bytes.
  store.SetFileName((dir.Path().wstring() + L"/caf\xDCE9.config").c_str());
  store.BeginSave()->Commit();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "caf\xE9.config"));
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.SetFileName(L"/tmp/a\xD800.config"); },
                                   "The file name \"/tmp/a\xEF\xBF\xBD.config\" holds characters that no file name "
                                   "can hold.",
                                   "CQAppSettings::SetFileName\n"));
}

TEST_F(SettingsFile, ASaveReplacesTheFileOnlyWhenCommitted) {
  Save([](CQSettingsSave& s) { s.SetValue(L"Gain", 1); });
  const std::string before = ReadBytes(file);

  {
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    save->SetValue(L"Gain", 2);
    int32_t i = 0;
    ASSERT_TRUE(store.GetValue(L"Gain", &i));
    EXPECT_EQ(i, 1) << "the previous file stays readable and intact while a save runs";
    save->Abandon();
    EXPECT_TRUE(save->IsAbandoned());
    EXPECT_EQ(ReadBytes(file), before);
  }
  // A save dropped without an end is abandoned too.
  store.BeginSave()->SetValue(L"Gain", 4);
  EXPECT_EQ(ReadBytes(file), before);

  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  save->SetValue(L"Gain", 3);
  save->Commit();
  EXPECT_FALSE(save->IsAbandoned());
  EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nGain = 3\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file is left";
  EXPECT_TRUE(lv_test::ThrowsError([&] { save->Commit(); }, "The settings have already been saved.",
                                   "CQSettingsSave::Commit\n"));
}

// A save that has ended refuses every value, naming the key and the file,
// and writes nothing anywhere: after a commit the file stays as committed;
// after an abandonment the file stays as it was before the save.
TEST_F(SettingsFile, ASaveThatHasEndedRefusesEveryValue) {
  struct Case {
    const char* end;
    std::function<void(CQSettingsSave&)> finish;
    std::string file;
    std::string refusal;
  };
  const Case cases[] = {
      {"committed", [](CQSettingsSave& s) { s.Commit(); }, "Settings File v1\r\nGain = 2\r\n",
       "The settings have already been saved to \"" + file.string() + "\": the key \"Late\" came too late and was "
       "not written."},
      {"abandoned", [](CQSettingsSave& s) { s.Abandon(); }, "Settings File v1\r\nGain = 1\r\n",
       "The settings save to \"" + file.string() + "\" was abandoned: the key \"Late\" was not written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Given("Settings File v1\r\nGain = 1\r\n");
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    save->SetValue(L"Gain", 2);
    c.finish(*save);
    EXPECT_TRUE(lv_test::ThrowsError([&] { save->SetValue(L"Late", 1); }, c.refusal, "CQSettingsSave::SetValue\n"));
    EXPECT_TRUE(lv_test::ThrowsError([&] { save->SetValue(L"Late", L"text"); }, c.refusal,
                                     "CQSettingsSave::SetValue\n"));
    save->Abandon();  // nothing more happens to a save that has ended
    EXPECT_EQ(ReadBytes(file), c.file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file";
  }
}

// A save abandoned from another thread while its owner writes: every value
// is either written before the abandonment or refused after it, and the
// file stays as it was.
TEST_F(SettingsFile, AnAbandonmentWhileAnotherThreadWritesLeavesTheFile) {
  Given("Settings File v1\r\nGain = 1\r\n");
  const std::string before = ReadBytes(file);
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  std::atomic<int> written{0};
  std::atomic<bool> refused{false};
  std::thread owner([&] {
    for (int k = 0; !refused; ++k) {
      const lv_test::CaughtError e = lv_test::Catch([&] { save->SetValue(L"Gain", k); });
      if (e.thrown) {
        refused = true;
      } else {
        ++written;
      }
    }
  });
  while (written < 100) std::this_thread::yield();
  save->Abandon();
  owner.join();
  EXPECT_TRUE(save->IsAbandoned());
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file";
}

// A save through a symbolic link replaces the link's target and keeps the
// link; a save keeps the mode of the file it replaces; a read-only file is
// refused with a message naming it and stays as it was.
TEST_F(SettingsFile, ASaveFollowsLinksKeepsTheModeAndRefusesReadOnlyFiles) {
  namespace fs = std::filesystem;
  const auto save = [&](int32_t gain) { Save([&](CQSettingsSave& s) { s.SetValue(L"Gain", gain); }); };
  // Through a link to a file in another folder.
  fs::create_directories(dir.Path() / "real");
  const fs::path real = dir.Path() / "real" / "settings.config";
  WriteBytes(real, "Settings File v1\r\nGain = 1\r\n");
  fs::remove(file);
  fs::create_symlink("real/settings.config", file);
  save(2);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(ReadBytes(real), "Settings File v1\r\nGain = 2\r\n");

  // The mode of the replaced file.
  fs::remove(file);
  WriteBytes(file, "Settings File v1\r\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  save(3);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nGain = 3\r\n");

  // A read-only file: refused before anything is written.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(lv_test::ThrowsError([&] { store.BeginSave(); },
                                   "Error opening settings file. The file \"" + file.string() + "\" is read-only.",
                                   "CQAppSettings::BeginSave\n"));
  EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nGain = 3\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 2) << "the settings file and the folder \"real\", no temporary file";
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
}

// Every failure to open or write a settings file keeps its own words first
// and then names the file and the system's reason: a recall of a missing
// file, a save into a folder that does not exist and a save whose temporary
// file cannot grow (the file-size limit); the old file stays as it was.
TEST_F(SettingsFile, OpenAndWriteFailuresNameTheFileAndTheSystemsReason) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    fs::path path;
    std::function<void()> act;
    std::string message;
  };
  const fs::path missing = dir.Path() / "missing.config";
  const fs::path inNoFolder = dir.Path() / "no such folder" / "x.config";
  int32_t i = 0;
  const Case cases[] = {
      {"recall of a missing file", missing, [&] { store.GetValue(L"A", &i); },
       "Error opening settings file. The file \"" + missing.string() +
           "\" cannot be opened: No such file or directory."},
      {"save into a missing folder", inNoFolder, [&] { store.BeginSave(); },
       "Error opening settings file. The file \"" + inNoFolder.string() +
           "\" cannot be written: No such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.SetFileName(c.path);
    const lv_test::CaughtError e = lv_test::Catch(c.act);
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.message, c.message);
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "no such folder"));

  // The save's own writer: its temporary file cannot grow beyond a few bytes.
  store.SetFileName(file);
  Given("Settings File v1\r\nGain = 1\r\n");
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  save->SetValue(L"Gain", 2);
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 8;
  void (*const oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const lv_test::CaughtError e = lv_test::Catch([&] { save->Commit(); });
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(e.message,
            "Error writing to settings file. The file \"" + file.string() + "\" cannot be written: File too large.");
  EXPECT_EQ(ReadBytes(file), "Settings File v1\r\nGain = 1\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "no temporary file";
}

}  // namespace
