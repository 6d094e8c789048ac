// The shared input side of the IQ readers: a text file without line ends (or
// with one huge line) is refused at the first line longer than any IQ file
// holds, naming the file and the line, and the read never takes memory in
// proportion to the line. This program counts every heap byte (its own
// malloc wrappers), so the bound is measured, not assumed.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "iqfiles/formats/file_info.h"
#include "iqfiles/manager/data_manager.h"
#include "platform/text.h"
#include "tests/support/counted_heap.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir_test.h"

namespace {

using lv_test::Catch;

class FileIoTest : public lv_test::TempDirTest {};

// 16 MiB without a line end: sixteen times the longest line a reader takes.
constexpr size_t kHugeLine = size_t{16} << 20;

// Every reader that reads lines, through the data manager as a Start does:
// the text types and the text headers of the pair formats. The huge line is
// line `line` of the file named `named`.
TEST_F(FileIoTest, AHugeLineIsRefusedNamingFileAndLineWithinBoundedMemory) {
  const std::string huge(kHugeLine, '7');
  struct Case {
    const char* what;
    int32_t txtType;
    std::string name;   // the name the manager is given
    std::string text;   // its content before the huge line
    std::string other;  // the other file of a pair ("" none)
    std::string otherText;
    int line;
  } cases[] = {
      {"Agilent VSA text", 6, "a.txt", "XDelta 1e-6\n1 2\n", "", "", 3},
      {"ADI VSA text", 7, "b.txt", "", "", "", 1},
      {"generic I Q text", 9, "c.txt", "1 2\n3 4\n", "", "", 3},
      {"generic time I Q text", 10, "d.txt", "0,1,2\n", "", "", 2},
      {"pattern-generator text", 12, "e.txt", "1\n2\n", "", "", 3},
      {".wvh header", 0, "f.wvh", "{TYPE:RAW16LE}\n", "f.wvd", std::string(8, '\0'), 2},
      {".siqh header", 0, "g.siqh", "RSASIQHT:1\n", "g.siqd", std::string(8, '\0'), 2},
      {".bin.txt header", 0, "h.bin.txt", "", "h.bin", std::string(8, '\0'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.name, c.text + huge);
    if (!c.other.empty()) Write(c.other, c.otherText);
    CQMultiDataMgr m;
    m.SetTxtFileType(c.txtType, 0);
    m.SetTxtSampleRate(1e6, 0);
    m.SetIQFileName(W(c.name).c_str(), 0);
    const int64_t before = lv_test::LiveHeapBytes();
    lv_test::ResetHeapPeak();
    const auto e = Catch([&] {
      std::unique_ptr<CQFileInfo> info(m.GetIQFileInfo(m.GetIQFileName(0), 0));
      CQFileDataBlock block;
      block.partialRead = false;
      block.count = static_cast<int32_t>(info->numPoints);
      m.ReadFileData(&block, 0);
    });
    const int64_t peak = lv_test::PeakHeapBytes() - before;
    EXPECT_EQ(e.message, lv::FormatC("Transmitter 1: Line %d of the file \"%s\" is longer than 1 MiB: no line of a "
                                     "file this program reads is that long.",
                                     c.line, P(c.name).c_str()));
    if (lv_test::kHeapCounted) {
      // The line is given up at 1 MiB; a reader that read it whole would
      // hold all 16 MiB of it.
      EXPECT_LT(peak, int64_t{4} << 20) << "bytes held at once while reading a " << kHugeLine << "-byte line";
    }
  }
}

// A line of exactly the limit is still a line (a header with a long
// comment, say); one byte more is refused.
TEST_F(FileIoTest, TheLimitIsOneMebibyte) {
  const std::string comment = "# " + std::string((size_t{1} << 20) - 2, 'c');
  ASSERT_EQ(comment.size(), size_t{1} << 20);
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "one byte over" : "exactly the limit");
    Write("g.txt", "1 2\n" + comment + (over ? "c" : "") + "\r\n3 4\n");
    CQMultiDataMgr m;
    m.SetTxtFileType(9, 0);
    m.SetTxtSampleRate(1e6, 0);
    m.SetIQFileName(W("g.txt").c_str(), 0);
    const auto e = Catch([&] {
      std::unique_ptr<CQFileInfo> info(m.GetIQFileInfo(m.GetIQFileName(0), 0));
      EXPECT_EQ(info->numPoints, 2);
    });
    if (over) {
      EXPECT_EQ(e.message, "Transmitter 1: Line 2 of the file \"" + P("g.txt") +
                               "\" is longer than 1 MiB: no line of a file this program reads is that long.");
    } else {
      EXPECT_FALSE(e.thrown) << e.message;
    }
  }
}

}  // namespace
