/*
 * Shows message boxes and an open-file dialog through RunModal, asks before existing files are
 * replaced, and turns pictures into clipboard data or image bytes. Each modal function hands
 * RunModal a builder that makes the Qt window, connects its finished signal to done, shows the
 * window and returns it; the id given to done comes back as RunModal's result. The answered and
 * onChosen callbacks tell the program of a choice from inside the window's own signals, apart from
 * that result. The picture functions need no window, and encoding works purely in memory.
 */
#include "platform/gui/dialogs.h"

#include <gif_lib.h>

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCompleter>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/file_names.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/file_dialog_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/qt_bridge.h"
#include "platform/text.h"

namespace lv {

namespace {

struct ButtonId {
  QMessageBox::StandardButton button;
  int id;
};
// Holds every button ButtonsOf can offer; one added there but not here would be reported by IdOf
// as the fallback, the same answer as Escape.
constexpr ButtonId kButtonIds[] = {
    {QMessageBox::Ok, kIdOk},         {QMessageBox::Cancel, kIdCancel}, {QMessageBox::Abort, kIdAbort},
    {QMessageBox::Retry, kIdRetry},   {QMessageBox::Ignore, kIdIgnore}, {QMessageBox::Yes, kIdYes},
    {QMessageBox::No, kIdNo},
};

// A button's key answers at once, as a click does, with Alt (Alt+Y for
// "&Yes", the buttons' own, gui_internal::ClickAtItsKey) and without ("y"):
// Qt would show the button pressed for a moment first, and keys typed on
// meanwhile would still reach the box (Down moving to another button, a
// Return pressing the default one) instead of the window the answer returns
// to. Watches the box (a plain letter comes to it from the focused button).
class AnswerAtOnce : public gui_internal::GuardedEvents<QObject> {
 public:
  using GuardedEvents::GuardedEvents;

 protected:
  bool FilterEvent(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        return LetterAnswers(box, static_cast<QKeyEvent*>(event));
      }
    }
    return false;
  }

 private:
  // Clicks the first enabled, visible button whose mnemonic is the typed letter. True tells the
  // filter to swallow the press, so the box does not handle it a second time.
  static bool LetterAnswers(QMessageBox* box, const QKeyEvent* key) {
    // Shift is not in the mask, so "y" and "Y" both answer; Alt combinations are left to the
    // buttons' own shortcuts.
    if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0 || key->key() == 0) {
      return false;
    }
    for (QAbstractButton* b : box->buttons()) {
      const QKeySequence shortcut = b->shortcut();
      // The shortcut of "&Yes" is Alt+Y, and key() drops the Alt, so it compares equal to a plain
      // Y. The isEmpty test must come first, as a button without a mnemonic has no entry 0.
      if (!shortcut.isEmpty() && shortcut[0].key() == key->key() && b->isEnabled() && b->isVisible()) {
        b->click();
        return true;
      }
    }
    return false;
  }
};

// Gives fallback for a button that is not in the table, which includes the NoButton Qt returns for
// a button that is not a standard one.
int IdOf(QMessageBox::StandardButton b, int fallback) {
  for (const ButtonId& e : kButtonIds) {
    if (e.button == b) {
      return e.id;
    }
  }
  return fallback;
}

// kOk takes the default branch, as would a value outside the enum, so the box has at least one
// button to close it with.
QMessageBox::StandardButtons ButtonsOf(MessageButtons b) {
  switch (b) {
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::kAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(MessageSeverity s) {
  switch (s) {
    case MessageSeverity::kQuestion: return QMessageBox::Question;
    case MessageSeverity::kWarning: return QMessageBox::Warning;
    case MessageSeverity::kError: return QMessageBox::Critical;
    default: return QMessageBox::Information;
  }
}

std::wstring RunOpenFileDialog(const FileDialogOptions& options) {
  // Shared by the builder, the finished handler and this function, since the builder's own locals
  // are gone by the time the user chooses.
  auto chosen = std::make_shared<QString>();
  const int result = RunModal(
      [options, chosen](ModalDone done) {
        auto* dialog = new QFileDialog(gui_internal::ModalParent(), gui_internal::ToQString(options.title));
        gui_internal::SetUpFileDialog(dialog, options, false);
        // The file is chosen as the dialog accepts it, before it closes:
        // the keyboard goes at once to the window it was opened over, so
        // that keys typed right after the Return reach that window, and the
        // program hears of the choice before any of them is judged.
        QObject::connect(dialog, &QFileDialog::filesSelected,
                         gui_internal::Guard(LoopEntry::kSlot, [dialog, options](const QStringList& files) {
                           if (files.isEmpty()) {
                             return;
                           }
                           // A list of completions still open takes the
                           // keyboard with it: it closes with the dialog.
                           for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                             if (edit->completer() != nullptr && edit->completer()->popup() != nullptr &&
                                 edit->completer()->popup()->isVisible()) {
                               edit->completer()->popup()->hide();
                             }
                           }
                           if (QWidget* over = dialog->parentWidget(); over != nullptr) {
                             // The parent may be a widget inside a window; the keyboard goes to
                             // the top-level window around it.
                             gui_internal::HandKeyboardTo(over->window());
                           }
                           if (options.onChosen) {
                             const std::wstring name = gui_internal::ChosenFileName(files.first());
                             // An empty name means no usable file name came out of the choice, so
                             // onChosen is not called with it.
                             if (!name.empty()) {
                               options.onChosen(name);
                             }
                           }
                         }));
        QObject::connect(dialog, &QDialog::finished, gui_internal::Guard(LoopEntry::kSlot, [dialog, done, chosen](int r) {
          // The choice is stored before done is called, because done lets the caller go on and
          // read it. After a cancel the string stays empty.
          if (r == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            *chosen = dialog->selectedFiles().first();
          }
          done(r == QDialog::Accepted ? kIdOk : kIdCancel);
        }));
        // Over a board sheet it holds that sheet only; else it is modal to
        // the window it is shown over.
        if (gui_internal::HoldOnlyItsOwners(dialog, dialog->parentWidget())) {
          // open() would make the dialog window-modal itself, so show() is used here to leave the
          // modality as HoldOnlyItsOwners arranged it.
          dialog->show();
        } else {
          dialog->open();
        }
        return dialog;
      },
      kIdCancel);
  // The dialog's side is finished (done came from its finished signal).
  return result == kIdOk ? gui_internal::ChosenFileName(*chosen) : std::wstring();
}

// giflib's output function: appends to the string the encoder was opened with.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  // UserData is the string pointer given to EGifOpen. giflib takes a count other than n as a
  // failed write, so the full n is returned.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  return n;
}

// Encodes the picture as GIF with giflib into out. A picture of at most 256
// colours keeps them exactly; a richer one maps to a 6x7x6 colour cube.
bool EncodeGif(const QImage& image, std::string& out) {
  const int w = image.width();
  const int h = image.height();
  // Maps each opaque colour to its palette index; the indices are filled in once the number of
  // colours is known.
  std::map<QRgb, int> colours;
  // Both loops stop at the 257th colour: by then the exact palette is ruled out and further
  // counting would be wasted.
  for (int y = 0; y < h && colours.size() <= 256; ++y) {
    // Pixels are read as 32-bit QRgb values, so the image must be in a 32-bit format; another
    // depth would be misread here and in the writing loop.
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w && colours.size() <= 256; ++x) {
      // Alpha is forced to opaque so that pixels differing only in alpha count as one colour. The
      // lookup when writing must apply the same mask, or it would miss the entry.
      colours.emplace(row[x] | 0xFF000000u, 0);
    }
  }
  const bool exact = colours.size() <= 256;
  // giflib wants a colour map whose size is a power of two, so all 256 entries are passed and the
  // unused ones stay black.
  std::vector<GifColorType> palette(256, GifColorType{0, 0, 0});
  if (exact) {
    int i = 0;
    for (auto& [rgb, index] : colours) {
      index = i;
      palette[i] = GifColorType{static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                                static_cast<GifByteType>(qBlue(rgb))};
      ++i;
    }
  } else {
    // The cube fills 6 * 7 * 6 = 252 entries. Levels r 3, g 6, b 5 land at (3 * 7 + 6) * 6 + 5 =
    // 167, which holds the colour 153, 255, 255.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          palette[(r * 7 + g) * 6 + b] = GifColorType{static_cast<GifByteType>(r * 255 / 5),
                                                      static_cast<GifByteType>(g * 255 / 6),
                                                      static_cast<GifByteType>(b * 255 / 5)};
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  if (gif == nullptr) {
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, palette.data());
  // The first failing step skips the rest, and ok then keeps the line loop from starting. The map
  // is the global one; the image itself brings none.
  bool ok = map != nullptr && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y = 0; ok && y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = row[x] | 0xFF000000u;
      if (exact) {
        // Finds an entry for every pixel: with at most 256 colours the counting loops ran over the
        // whole picture.
        line[x] = static_cast<GifPixelType>(colours[p]);
      } else {
        // Adding 127 rounds to the nearest level, and 255 still gives the top level, not one
        // beyond. For the colour 200, 200, 30 the levels are 4, 5 and 1, so the index is (4 * 7 +
        // 5) * 6 + 1 = 199, shown as 204, 212, 51.
        const int r = (qRed(p) * 5 + 127) / 255;
        const int g = (qGreen(p) * 6 + 127) / 255;
        const int b = (qBlue(p) * 5 + 127) / 255;
        line[x] = static_cast<GifPixelType>((r * 7 + g) * 6 + b);
      }
    }
    ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
  }
  // giflib made its own copy of the map for the screen description, so this one is freed here; a
  // null map is accepted.
  GifFreeMapObject(map);
  // The close stands before ok in the expression so that it runs after a failed step too: it frees
  // gif, and on success it writes the end of the file.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok;
}

}  // namespace

int gui_internal::MessageBoxOver(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                                 MessageSeverity severity, MessageButtons buttons, MessageDefault defaultButton,
                                 const std::function<void(int id)>& answered) {
  // Escape answers cancel where there is one; a yes/no box answers no.
  const int escapeId = buttons == MessageButtons::kYesNo ? kIdNo
                       : buttons == MessageButtons::kOk  ? kIdOk
                       : buttons == MessageButtons::kAbortRetryIgnore ? kIdAbort
                                                                      : kIdCancel;
  // The builder may run after this call has begun waiting, when the owner could already be
  // deleted; the pointer then reads null and the box falls back to ModalParent, as it does for a
  // hidden owner.
  QPointer<QWidget> over(owner);
  return RunModal(
      [=](ModalDone done) {
        QWidget* parent = over != nullptr && over->isVisible() ? over.data() : gui_internal::ModalParent();
        auto* box = new QMessageBox(IconOf(severity), gui_internal::ToQString(caption), gui_internal::ToQString(text),
                                    ButtonsOf(buttons), parent);
        // The box deletes itself on closing, so the handlers below use the raw pointer only from
        // within its own signals.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Without a No button the default stays the one Qt picks.
        if (defaultButton == MessageDefault::kNo && box->button(QMessageBox::No) != nullptr) {
          box->setDefaultButton(QMessageBox::No);
        }
        // A child of the box, so it goes away with it.
        auto* atOnce = new AnswerAtOnce(box);
        box->installEventFilter(atOnce);
        for (QAbstractButton* b : box->buttons()) {
          gui_internal::ClickAtItsKey(b);
          b->setStyle(gui_internal::DialogButtonStyle());
        }
        if (answered) {
          // Runs for a clicked button only; a box that finishes without a click reports its answer
          // through done alone.
          QObject::connect(box, &QMessageBox::buttonClicked,
                           gui_internal::Guard(LoopEntry::kSlot, [box, answered, escapeId](QAbstractButton* b) {
                             answered(IdOf(box->standardButton(b), escapeId));
                           }));
        }
        QObject::connect(box, &QDialog::finished, gui_internal::Guard(LoopEntry::kSlot, [box, done, escapeId](int) {
          // No clicked button means the box was ended some other way, which counts as the Escape
          // answer.
          QAbstractButton* clicked = box->clickedButton();
          done(clicked != nullptr ? IdOf(box->standardButton(clicked), escapeId) : escapeId);
        }));
        if (gui_internal::HoldOnlyItsOwners(box, parent)) {
          box->show();
        } else {
          box->open();
        }
        return box;
      },
      buttons == MessageButtons::kYesNo ? kIdNo : kIdCancel);
}

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageSeverity severity,
                   MessageButtons buttons, MessageDefault defaultButton) {
  return gui_internal::MessageBoxOver(nullptr, text, caption, severity, buttons, defaultButton);
}

std::wstring ShowOpenFileDialog(const FileDialogOptions& options) { return RunOpenFileDialog(options); }

bool AskBeforeReplacing(const std::vector<std::wstring>& names, const std::wstring& caption) {
  return gui_internal::AskBeforeReplacingOver(nullptr, names, caption);
}

bool gui_internal::AskBeforeReplacingOver(QWidget* owner, const std::vector<std::wstring>& names,
                                          const std::wstring& caption, const std::function<void()>& onYes) {
  std::vector<std::wstring> existing;
  for (const std::wstring& name : names) {
    // A name that cannot be converted to a file name is passed over as not existing.
    const std::optional<std::string> bytes = WideToFileName(name);
    struct stat st {};
    // Followed through links, as the save follows them; a dangling link
    // replaces nothing.
    if (bytes && ::stat(bytes->c_str(), &st) == 0) {
      // The question shows just the last part of the path, not its folders.
      existing.push_back(FileNameToWide(std::filesystem::path(*bytes).filename().string()));
    }
  }
  // No question is asked, and onYes is not called either: the caller must act on the returned true
  // itself.
  if (existing.empty()) {
    return true;
  }
  std::wstring text;
  for (size_t i = 0; i < existing.size(); ++i) {
    // Three names read "a, b and c": the last one gets " and ", those between a comma.
    text += (i == 0 ? L"" : i + 1 == existing.size() ? L" and " : L", ") + existing[i];
  }
  text += existing.size() == 1 ? L" already exists.\nDo you want to replace it?"
                               : L" already exist.\nDo you want to replace them?";
  // Stays empty without onYes, and MessageBoxOver then connects nothing for it.
  std::function<void(int)> answered;
  if (onYes) {
    answered = [onYes](int id) {
      if (id == kIdYes) {
        onYes();
      }
    };
  }
  return gui_internal::MessageBoxOver(owner, text, caption, MessageSeverity::kWarning, MessageButtons::kYesNo,
                                     MessageDefault::kNo, answered) == kIdYes;
}

void CopyPictureToClipboard(const std::string& svg, const Bitmap& bitmap) {
  // A deep copy, since put may run later on the GUI thread, after the caller has changed or
  // dropped the bitmap. The SVG bytes are copied for the same reason.
  QImage image = bitmap.IsNull() ? QImage() : bitmap.Image()->copy();
  QByteArray bytes(svg.data(), static_cast<qsizetype>(svg.size()));
  auto put = [image, bytes] {
    auto* data = new QMimeData();
    data->setData(QStringLiteral("image/svg+xml"), bytes);
    if (!image.isNull()) {
      data->setImageData(image);
    }
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
  };
  if (IsGuiThread()) {
    put();
  } else {
    // Returns before the clipboard is set; the picture arrives when the GUI thread gets to it.
    gui_internal::PostToGuiThread(put);
  }
}

// bytes must not be null, while why may be. The earlier failures leave bytes as it was; after a
// failed encoding its content is not to be used.
bool EncodeImage(const Bitmap& bitmap, const std::string& extension, std::string* bytes, std::string* why) {
  const auto fail = [&](std::string text) {
    if (why != nullptr) {
      *why = std::move(text);
    }
    return false;
  };
  if (bitmap.IsNull()) {
    return fail("there is no picture");
  }
  const std::string ext = lv::AsciiLower(extension);
  // The extension is compared with its dot and in lower case, so ".JPG" works and "jpg" does not.
  // Null stands for both GIF and an unknown format, which the next test tells apart.
  const char* qtFormat = ext == ".bmp" ? "BMP" : (ext == ".jpg" || ext == ".jpeg") ? "JPG" : ext == ".png" ? "PNG" : nullptr;
  if (qtFormat == nullptr && ext != ".gif") {
    return fail("\"" + extension + "\" is no image format this program writes");
  }
  // Needed for GIF, whose encoder appends to the string instead of replacing it.
  bytes->clear();
  if (qtFormat != nullptr) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !bitmap.Image()->save(&buffer, qtFormat)) {
      return fail("the picture could not be encoded");
    }
    bytes->assign(encoded.constData(), static_cast<size_t>(encoded.size()));
  } else if (!EncodeGif(*bitmap.Image(), *bytes)) {
    return fail("the picture could not be encoded");
  }
  return true;
}

}  // namespace lv
