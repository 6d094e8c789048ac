// The tool window's outputs: saved images (extension rules, the four
// formats read back), the clipboard's SVG and bitmap, a printed PDF page
// in the colour scheme shown, and the formatted data file.
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QXmlStreamReader>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/error.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/save_dialog.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/folder_names.h"
#include "tests/support/gui_app.h"
#include "plots/windows/image_file_name.h"
#include "tests/plots/windows/tool_window/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace tool_test;
using W = CWPlot2DToolWndw;

class ToolOutput : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    // A folder of our own inside a folder of our own.
    dir_ = fs::temp_directory_path() / ("lv-tool-" + std::to_string(getpid())) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    // The dialogs open in the current folder ("Plot.png", "data.txt").
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    ToolWindowTest::TearDown();
    fs::current_path(previous_);
    fs::remove_all(dir_.parent_path());
  }
  std::wstring In(const std::string& name) const { return (dir_ / name).wstring(); }
  fs::path dir_;
  fs::path previous_;
};

// The first picture a PDF file holds (the printed page is one picture):
// an image XObject's stream, JPEG-coded or zlib-compressed 8-bit RGB. Null
// when there is none or it cannot be decoded.
QImage FirstPdfImage(const std::string& pdf) {
  const size_t at = pdf.find("/Subtype /Image");
  if (at == std::string::npos) return QImage();
  const size_t dictStart = pdf.rfind("<<", at);
  const size_t streamAt = pdf.find("stream", at);
  if (dictStart == std::string::npos || streamAt == std::string::npos) return QImage();
  const std::string dict = pdf.substr(dictStart, streamAt - dictStart);
  auto number = [&dict](const char* key) {
    const size_t k = dict.find(key);
    return k == std::string::npos ? -1L : std::strtol(dict.c_str() + k + std::strlen(key), nullptr, 10);
  };
  const long width = number("/Width ");
  const long height = number("/Height ");
  size_t data = streamAt + 6;
  if (pdf[data] == '\r') ++data;
  if (pdf[data] == '\n') ++data;
  // The length may be an indirect object: the stream ends before "endstream".
  const size_t end = pdf.find("endstream", data);
  if (width <= 0 || height <= 0 || end == std::string::npos) return QImage();
  const QByteArray bytes(pdf.data() + data, static_cast<qsizetype>(end - data));
  if (dict.find("/DCTDecode") != std::string::npos) return QImage::fromData(bytes, "JPEG");
  if (dict.find("/FlateDecode") == std::string::npos || dict.find("/DeviceRGB") == std::string::npos) return QImage();
  // qUncompress wants the expected size in four big-endian bytes first.
  const quint32 size = static_cast<quint32>(width * height * 3);
  QByteArray framed;
  framed.append(static_cast<char>(size >> 24)).append(static_cast<char>(size >> 16));
  framed.append(static_cast<char>(size >> 8)).append(static_cast<char>(size));
  const QByteArray raw = qUncompress(framed + bytes);
  if (raw.size() != static_cast<qsizetype>(size)) return QImage();
  return QImage(reinterpret_cast<const uchar*>(raw.constData()), static_cast<int>(width), static_cast<int>(height),
                static_cast<int>(width * 3), QImage::Format_RGB888)
      .copy();
}

// Width and height of a GIF read with giflib; (0, 0) when it cannot be read.
std::pair<int, int> GifSize(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return {0, 0};
  std::pair<int, int> size{0, 0};
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    size = {gif->SavedImages[0].ImageDesc.Width, gif->SavedImages[0].ImageDesc.Height};
  }
  DGifCloseFile(gif, &error);
  return size;
}

TEST_F(ToolOutput, SaveImageInTheFourFormatsWithTheExtensionRules) {
  Make(0);
  const lv::Bitmap& plot = window_->OffScreenBitmap();
  struct Case {
    const char* typed;
    int filter;  // 0 bmp, 1 jpg, 2 gif, 3 png
    const char* saved;
    const char* format;  // what the file holds
  };
  fs::create_directory(dir_ / "old.png.d");
  const Case cases[] = {
      {"plot", 1, "plot.jpg", "jpeg"},               // no extension: ".jpg" appended
      {"plot.png.old", 3, "plot.png.old.png", "png"},  // ".png" not at the end: appended
      {"old.png.d/plot", 3, "old.png.d/plot.png", "png"},  // ".png" in the folder's name: appended
      {"pic", 0, "pic.bmp", "bmp"},
      {"pic2.bmp", 0, "pic2.bmp", "bmp"},
      {"anim", 2, "anim.gif", "gif"},
      {"shot.PNG", 3, "shot.PNG", "png"},            // the extension in capitals counts
      {"shot.jpg", 3, "shot.jpg.png", "png"},        // another format's extension: appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    lv_test::FileDialogWatch seen;
    lv::test_hooks::PushFileAnswerWithFilter(In(c.typed), c.filter);
    Command(W::kCmdSaveImage);
    // Each type listed once with its patterns, PNG chosen at first.
    EXPECT_EQ(seen.filters,
              (QStringList{"Bitmap Files (*.bmp)", "JPEG Files (*.jpg)", "GIF Files (*.gif)", "PNG Files (*.png)"}));
    EXPECT_EQ(seen.chosen, "PNG Files (*.png)");
    const fs::path saved = dir_ / c.saved;
    ASSERT_TRUE(fs::exists(saved));
    if (std::string(c.format) == "gif") {
      EXPECT_EQ(GifSize(saved.string()), std::make_pair(plot.Width(), plot.Height()));
    } else {
      QImageReader reader(QString::fromStdString(saved.string()));
      reader.setDecideFormatFromContent(true);
      EXPECT_EQ(reader.format().toStdString(), c.format);
      const QImage image = reader.read();
      EXPECT_EQ(image.size(), QSize(plot.Width(), plot.Height()));
    }
  }
  // Nothing left behind but the saved files (and the folder with one).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 8);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "old.png.d"), fs::directory_iterator()), 1);
}

TEST_F(ToolOutput, SaveImageAsksBeforeReplacingAFileWhoseNameGotAnExtension) {
  Make(3);
  {
    std::ofstream(dir_ / "plot.gif") << "keep me";
  }
  // Answer "No": the file stays as it was, and the dialog is back with the
  // name typed and the type chosen; so it is after a folder that does not
  // exist.
  lv_test::MessageBoxWatch boxes;
  std::vector<lv::test_hooks::ShownSaveDialog> seen;
  const auto note = [&](const lv::test_hooks::ShownSaveDialog& d) { seen.push_back(d); };
  lv::test_hooks::PushFileAnswerWithFilter(In("plot"), 2);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdNo);
  lv::test_hooks::PushSaveDialogCancel(note);
  Command(W::kCmdSaveImage);
  lv::test_hooks::PushTypedSaveAnswer(In("missing/plot"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
  lv::test_hooks::PushSaveDialogCancel(note);
  Command(W::kCmdSaveImage);
  boxes.Stop();
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  EXPECT_EQ(fs::file_size(dir_ / "plot.gif"), 7u);
  EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{
                          L"plot.gif already exists.\nDo you want to replace it?",
                          L"The folder \"" + In("missing") + L"\" does not exist.\nCheck the path and try again."}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, L"plot");
  EXPECT_EQ(seen[1].name, In("missing/plot"));
  EXPECT_EQ(seen[0].filter, 3) << "the GIF type stays chosen";
  EXPECT_EQ(seen[1].filter, 4) << "PNG, chosen at first, stays";
  EXPECT_EQ(fs::path(seen[0].folder), dir_);
  EXPECT_EQ(fs::path(seen[1].folder), dir_);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // "Yes": replaced by the picture.
  lv::test_hooks::PushFileAnswerWithFilter(In("plot"), 2);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  Command(W::kCmdSaveImage);
  EXPECT_GT(GifSize((dir_ / "plot.gif").string()).first, 0);
  // Cancelled dialog: nothing.
  lv::test_hooks::PushFileAnswerWithFilter(L"", 3);
  Command(W::kCmdSaveImage);
  EXPECT_FALSE(fs::exists(dir_ / "Plot.png"));
}

TEST_F(ToolOutput, SaveDialogsOverAFolderWithANamedPipeDoNotBlock) {
  // The dialog lists the folder's files without opening them: a pipe that
  // nobody writes to must not block the GUI thread.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  Make(0);
  lv::test_hooks::PushFileAnswerWithFilter(In("beside-pipe"), 3);
  Command(W::kCmdSaveImage);
  EXPECT_TRUE(fs::exists(dir_ / "beside-pipe.png"));
  lv::test_hooks::PushFileAnswer(In("beside-pipe.txt"));
  Command(W::kCmdSaveData);
  EXPECT_TRUE(fs::exists(dir_ / "beside-pipe.txt"));
}

TEST_F(ToolOutput, FailedImageSaveShowsTheErrorDialogAndKeepsTheWindow) {
  Make(0);
  // "x" becomes "x.png", which is a folder: the question about replacing it
  // is answered yes, and the picture cannot take the folder's place.
  fs::create_directories(dir_ / "x.png");
  lv_test::ShownErrors errors;
  lv::test_hooks::PushFileAnswerWithFilter(In("x"), 3);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  Command(W::kCmdSaveImage);
  ASSERT_EQ(errors.Messages(), std::vector<std::string>{"Error saving the image file. The file \"" +
                                                        (dir_ / "x.png").string() +
                                                        "\" cannot be written: Is a directory."});
  EXPECT_NE(errors.Entries()[0].callStack.find("CWPlot2DToolWndw::SaveImage"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir_ / "x.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary left
  // The window goes on working.
  lv::test_hooks::PushFileAnswerWithFilter(In("y"), 3);
  Command(W::kCmdSaveImage);
  EXPECT_TRUE(fs::exists(dir_ / "y.png"));
}

// The picture reaches the file system under the name's own bytes, in
// folders named beyond ASCII and in one whose name is not UTF-8.
TEST_F(ToolOutput, ImageSaveTakesTheNameAsItsBytes) {
  Make(3);
  std::vector<lv_test::FolderName> folders(std::begin(lv_test::kNonAsciiFolderNames),
                                           std::end(lv_test::kNonAsciiFolderNames));
  folders.push_back(lv_test::kNonUtf8FolderName);
  for (const lv_test::FolderName& f : folders) {
    SCOPED_TRACE(f.what);
    const fs::path dir = dir_ / f.bytes;
    ASSERT_TRUE(fs::create_directory(dir));
    WriteImageFile(window_->OffScreenBitmap(), lv_test::AsName((dir / "plot.gif").string()), ImageFileType::kGif,
                   "Saving failed.");
    EXPECT_GT(GifSize((dir / "plot.gif").string()).first, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

// A picture that cannot be written names the file and the system's reason,
// after the caller's own words; nothing is left behind.
TEST_F(ToolOutput, ImageSaveFailuresNameTheFileAndTheCause) {
  Make(0);
  std::ofstream(dir_ / "plain-file") << "x";
  fs::create_directories(dir_ / "folder.png");
  struct Case {
    std::string path;
    const char* cause;
  };
  std::vector<Case> cases = {
      {(dir_ / "plain-file" / "plot.png").string(), "Not a directory"},
      {(dir_ / "missing" / "plot.png").string(), "No such file or directory"},
      {(dir_ / "folder.png").string(), "Is a directory"},
  };
  if (::geteuid() != 0) {  // the superuser writes in any folder
    fs::create_directories(dir_ / "read-only");
    fs::permissions(dir_ / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({(dir_ / "read-only" / "plot.png").string(), "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      WriteImageFile(window_->OffScreenBitmap(), lv::Utf8ToWide(c.path), ImageFileType::kPng, "Saving failed.");
      ADD_FAILURE() << "written";
    } catch (CQError* e) {
      EXPECT_EQ(lv::WideToUtf8(e->GetMessage()),
                "Saving failed. The file \"" + c.path + "\" cannot be written: " + c.cause + ".");
      delete e;
    }
  }
  std::error_code ec;
  fs::permissions(dir_ / "read-only", fs::perms::owner_all, ec);  // for the clean-up
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir_), fs::recursive_directory_iterator()),
            ::geteuid() != 0 ? 3 : 2);
}

// An image is saved as the IQ and settings files are: a FIFO, a device (here
// behind a link) and a read-only file are refused, naming them, and stay as
// they were; a link's target is replaced and the link kept; the replaced
// file keeps its mode.
TEST_F(ToolOutput, ImageSavesReplaceOnlyRegularFilesKeepTheirModeAndFollowLinks) {
  Make(0);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir_ / "device.png");
  std::ofstream(dir_ / "read-only.png") << "old";
  fs::permissions(dir_ / "read-only.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* name;
    std::string message;
  };
  const Case refused[] = {
      {"pipe.png", "Saving failed. The file \"" + (dir_ / "pipe.png").string() +
                       "\" is a FIFO (named pipe), not a regular file: a save replaces only a regular file."},
      {"device.png",
       "Saving failed. The file \"/dev/null\" is a character device, not a regular file: a save replaces only a "
       "regular file."},
      {"read-only.png", "Saving failed. The file \"" + (dir_ / "read-only.png").string() + "\" is read-only."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const lv_test::CaughtError e = lv_test::Catch([&] {
      WriteImageFile(window_->OffScreenBitmap(), In(c.name), ImageFileType::kPng, "Saving failed.");
    });
    EXPECT_EQ(e.message, c.message);
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.png"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "device.png"));
  std::ifstream readOnly(dir_ / "read-only.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(readOnly), std::istreambuf_iterator<char>()), "old");

  // Through the dialog: "shot" becomes "shot.png", a link to a private
  // picture in another folder; the question is answered yes.
  fs::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "shot.png") << "old";
  fs::permissions(dir_ / "real" / "shot.png", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/shot.png", dir_ / "shot.png");
  lv::test_hooks::PushFileAnswerWithFilter(In("shot"), 3);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  Command(W::kCmdSaveImage);
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "shot.png"));
  EXPECT_FALSE(QImage(QString::fromStdString((dir_ / "real" / "shot.png").string()), "PNG").isNull());
  EXPECT_EQ(fs::status(dir_ / "real" / "shot.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1) << "no temporary";
}

TEST_F(ToolOutput, CopyImagePutsSvgAndABitmapOnTheClipboard) {
  Make(3);
  window_->markerOn = true;
  window_->markerX = 2.5e6;
  window_->markerValue = -10.0;
  window_->Redraw();
  QApplication::clipboard()->clear();
  Command(W::kCmdCopyImage);
  ASSERT_TRUE(PumpUntil([] {
    const QMimeData* d = QApplication::clipboard()->mimeData();
    return d != nullptr && d->hasFormat(QStringLiteral("image/svg+xml"));
  }));
  const QMimeData* data = QApplication::clipboard()->mimeData();
  const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
  QXmlStreamReader xml(svg);
  int elements = 0;
  bool sawText = false;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      ++elements;
      if (xml.name() == QStringLiteral("text")) sawText = true;
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(elements, 20);
  EXPECT_TRUE(sawText);
  EXPECT_TRUE(svg.contains("MHz"));  // the marker read-out is in it
  ASSERT_TRUE(data->hasImage());
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(window_->OffScreenBitmap().Width(), window_->OffScreenBitmap().Height()));
}

TEST_F(ToolOutput, PrintsOnePdfPageInTheSchemeShown) {
  Make(0);
  const std::string pdf = (dir_ / "plot.pdf").string();
  lv::test_hooks::PushPrintToPdfAnswer(pdf);
  Command(W::kCmdPrintImage);
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  size_t pages = 0;
  for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1)) {
    ++pages;
  }
  if (pages == 0) {
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1)) {
      if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    }
  }
  EXPECT_EQ(pages, 1u);
  // Printed in the scheme the window shows: the plot in the middle of the
  // page has the screen scheme's black background, and the scheme stays.
  const QImage screenPage = FirstPdfImage(bytes);
  ASSERT_FALSE(screenPage.isNull());
  const QPoint middle(screenPage.width() / 2, screenPage.height() / 2);
  EXPECT_LT(qGray(screenPage.pixel(middle)), 64);
  EXPECT_TRUE(window_->ScreenSchemeOn());
  EXPECT_EQ(window_->backgroundColor, CWColorScheme::Screen().background);
  EXPECT_EQ(window_->datasetColor[0], CWColorScheme::Screen().dataset[0]);
  // With the paper scheme chosen, the page is printed in paper colours.
  Command(W::kCmdPaperScheme);
  lv::test_hooks::PushPrintToPdfAnswer((dir_ / "paper.pdf").string());
  Command(W::kCmdPrintImage);
  EXPECT_TRUE(window_->PaperSchemeOn());
  std::ifstream paperIn(dir_ / "paper.pdf", std::ios::binary);
  const QImage paperPage =
      FirstPdfImage(std::string((std::istreambuf_iterator<char>(paperIn)), std::istreambuf_iterator<char>()));
  ASSERT_FALSE(paperPage.isNull());
  EXPECT_GT(qGray(paperPage.pixel(middle)), 192);
  // A cancelled print dialog prints nothing.
  lv::test_hooks::PushResult(0);
  Command(W::kCmdPrintImage);
  EXPECT_EQ(window_->backgroundColor, CWColorScheme::Paper().background);
}

TEST_F(ToolOutput, PrintPageScalesThePlotFiveInchesWide) {
  // The print mapping drawn into a page surface: the plot's width becomes
  // five inches at the page's resolution, centred.
  Make(0);
  lv::ImageDc page(2550, 3300, lv::MakeRgb(255, 255, 255));
  page.SetDpi(300, 300);
  const int32_t w = window_->OffScreenBitmap().Width();
  const int32_t h = window_->OffScreenBitmap().Height();
  const float f = std::min(5.0f * 300 / w, 5.0f * 300 / h);
  const int32_t vw = static_cast<int32_t>(w * f);
  const int32_t vh = static_cast<int32_t>(h * f);
  EXPECT_EQ(vw, 1500);
  page.SetIsotropicMapping(lv::Size{w, h}, lv::Size{vw, vh}, lv::Point{(2550 - vw) / 2, (3300 - vh) / 2});
  window_->DrawAll(page, true);
  page.ResetMapping();
  // Background (black on the screen scheme) fills exactly the centred box.
  EXPECT_EQ(page.GetBitmap().Pixel((2550 - vw) / 2 + 2, 1650), lv::MakeRgb(0, 0, 0));
  EXPECT_EQ(page.GetBitmap().Pixel((2550 - vw) / 2 - 3, 1650), lv::MakeRgb(255, 255, 255));
  EXPECT_EQ(page.GetBitmap().Pixel((2550 + vw) / 2 + 3, 1650), lv::MakeRgb(255, 255, 255));
}

TEST_F(ToolOutput, SaveFormattedDataWritesTheDatasetAndReportsErrors) {
  Make(0);
  lv::test_hooks::PushFileAnswer(In("out.txt"));
  Command(W::kCmdSaveData);
  std::ifstream in(dir_ / "out.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\t"), std::string::npos);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_GE(lines, static_cast<size_t>(kPoints));
  // A cancelled dialog writes nothing.
  lv::test_hooks::PushFileAnswer(L"");
  Command(W::kCmdSaveData);
  EXPECT_FALSE(fs::exists(dir_ / "data.txt"));
}

// Save Formatted Data asks before it replaces a file (No keeps it, Yes
// replaces it) and writes as every save does: a read-only file is refused,
// naming it, and stays as it was.
TEST_F(ToolOutput, SaveFormattedDataAsksBeforeReplacingAndKeepsWhatItMayNotReplace) {
  Make(0);
  const auto bytes = [&](const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::ofstream(dir_ / "out.txt") << "old";
  // No, and a folder that does not exist: the dialog is back with the name.
  lv_test::MessageBoxWatch boxes;
  std::vector<lv::test_hooks::ShownSaveDialog> seen;
  const auto note = [&](const lv::test_hooks::ShownSaveDialog& d) { seen.push_back(d); };
  lv::test_hooks::PushFileAnswer(In("out.txt"));
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdNo);
  lv::test_hooks::PushSaveDialogCancel(note);
  Command(W::kCmdSaveData);
  lv::test_hooks::PushTypedSaveAnswer(In("missing/out.txt"), 0, true);
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
  lv::test_hooks::PushSaveDialogCancel(note);
  Command(W::kCmdSaveData);
  boxes.Stop();
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  EXPECT_EQ(bytes("out.txt"), "old");
  EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{
                          L"out.txt already exists.\nDo you want to replace it?",
                          L"The folder \"" + In("missing") + L"\" does not exist.\nCheck the path and try again."}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, L"out.txt");
  EXPECT_EQ(seen[1].name, In("missing/out.txt"));
  EXPECT_EQ(fs::path(seen[0].folder), dir_);
  EXPECT_EQ(fs::path(seen[1].folder), dir_);
  lv::test_hooks::PushFileAnswer(In("out.txt"));
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  Command(W::kCmdSaveData);
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  EXPECT_NE(bytes("out.txt").find("\r\n"), std::string::npos);

  std::ofstream(dir_ / "read-only.txt") << "old";
  fs::permissions(dir_ / "read-only.txt", fs::perms::owner_read);
  lv_test::ShownErrors errors;
  lv::test_hooks::PushFileAnswer(In("read-only.txt"));
  lv::test_hooks::PushMessageBoxAnswer(lv::kIdYes);
  Command(W::kCmdSaveData);
  EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Error creating output file. The file \"" +
                                                        (dir_ / "read-only.txt").string() + "\" is read-only."});
  EXPECT_EQ(bytes("read-only.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file";
}

// Before the first data (before the first Start) there is nothing to save:
// the user is told at once, and no dialog asks for a name or about a file.
TEST_F(ToolOutput, SaveFormattedDataWithoutDataSaysSoBeforeAsking) {
  Make(0);
  window_->hasData = false;
  std::ofstream(dir_ / "data.txt") << "old";
  int shownModals = 0;
  lv::test_hooks::SetModalShownObserver([&](lv::test_hooks::ShownModal&) { ++shownModals; });
  lv_test::ShownErrors errors;
  Command(W::kCmdSaveData);
  lv::test_hooks::SetModalShownObserver({});
  EXPECT_EQ(shownModals, 0);
  ASSERT_EQ(errors.Messages(), std::vector<std::string>{W::kNoDataToSaveMessage});
  EXPECT_NE(errors.Entries()[0].callStack.find("CWPlot2DToolWndw::SaveFormattedData"), std::string::npos);
  std::ifstream in(dir_ / "data.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
}

}  // namespace
