#include "platform/gui/file_dialog_qt.h"

#include <dirent.h>

#include <QAbstractFileIconProvider>
#include <QFileIconProvider>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QStringList>
#include <xcb/xcb.h>
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/file_names.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/qt_bridge.h"

namespace lv::gui_internal {

namespace {

// Types and icons by name and kind; never opens a file. The icons are the
// style's own pictures (a folder, a file, a drive, the computer), which every
// style has: the icon theme of a desktop may have none, and the dialog's list
// of places scales each place's picture, which Qt refuses, with a warning on
// the terminal, for an icon without one.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                                : QAbstractFileIconProvider::File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) {
      return QStringLiteral("Folder");
    }
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
  }
};

// Keeps a name box that nothing was typed into selected whole whenever it
// takes the keyboard, as it stood when the dialog showed: a name typed then
// replaces it. Qt's dialog writes the name into the box anew, with the
// cursor at its end, whenever the box has not the keyboard and the file is
// selected (as the folder's entries come in, on Qt's own thread, or when
// selectFile runs again); a window manager that gives the window beneath
// the keyboard for a moment after the dialog showed lets that happen, and
// keys typed ahead of the dialog would land after its own name. Once the
// user has typed or clicked into the box, it keeps what they left.
class UntouchedNameSelected : public QObject {
 public:
  explicit UntouchedNameSelected(QLineEdit* name) : QObject(name) { name->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::InputMethod:
      case QEvent::Drop:
        touched_ = true;
        break;
      case QEvent::FocusIn:
        if (!touched_) {
          static_cast<QLineEdit*>(watched)->selectAll();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool touched_ = false;
};

}  // namespace

void KeepFileDialogFromReadingFiles(QFileDialog* dialog) {
  // One provider for every dialog, on the GUI thread, for the program's life.
  static NameOnlyIconProvider* const provider = new NameOnlyIconProvider();
  dialog->setIconProvider(provider);
}

QWidget* ModalParent() { return ModalOwnerFor(nullptr); }

QString FilterText(const FileFilter& filter) {
  QString patterns = ToQString(filter.patterns);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  const QString name = ToQString(filter.name).trimmed();
  const QString tail = QStringLiteral("(") + patterns + QStringLiteral(")");
  if (patterns.isEmpty() || name.endsWith(tail)) {
    return name;
  }
  return name + QLatin1Char(' ') + tail;
}

QStringList FilterTexts(const FileDialogOptions& options) {
  QStringList filters;
  for (const FileFilter& f : options.filters) {
    filters << FilterText(f);
  }
  return filters;
}

void ShowDetailsWhole(QFileDialog* dialog) {
  // The details list shows its size, type and date whole, each column as
  // wide as what it holds (also as the folder's entries come in), the name
  // taking the rest; the dialog is wide enough for a name of some forty
  // characters beside them. Qt's own widths cut each of them short.
  if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView")); view != nullptr) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
  const QFontMetrics metrics(dialog->font());
  dialog->resize(std::max(dialog->sizeHint().width(), metrics.averageCharWidth() * 130), dialog->sizeHint().height());
}

void SetUpFileDialog(QFileDialog* dialog, const FileDialogOptions& options, bool save) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  KeepFileDialogFromReadingFiles(dialog);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  ShowDetailsWhole(dialog);
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name != nullptr) {
    new UntouchedNameSelected(name);
  }
  const QStringList filters = FilterTexts(options);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    if (options.selectedFilter >= 1 && options.selectedFilter <= filters.size()) {
      dialog->selectNameFilter(filters[options.selectedFilter - 1]);
    }
  }
  if (!options.defaultExtension.empty()) {
    dialog->setDefaultSuffix(ToQString(options.defaultExtension));
  }
  if (!options.initialPath.empty()) {
    const QString initial = ToQString(options.initialPath);
    if (QFileInfo(initial).isDir()) {
      dialog->setDirectory(initial);
    } else {
      dialog->selectFile(initial);
    }
  }
}

std::wstring ChosenFileName(const QString& chosen) {
  const QStringList parts = chosen.split(QLatin1Char('/'));
  std::string bytes;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      bytes += '/';
    }
    const QString& part = parts[i];
    std::string partBytes = part.toStdString();
    if (part.contains(QChar::ReplacementCharacter)) {
      // The folder's entries that Qt shows as this part: exactly one is the
      // file picked. None or several: the name stays as shown.
      const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(bytes.empty() ? "." : bytes.c_str()), ::closedir);
      int matches = 0;
      std::string match;
      while (folder && matches < 2) {
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
          break;
        }
        if (QFile::decodeName(entry->d_name) == part) {
          ++matches;
          match = entry->d_name;
        }
      }
      if (matches == 1) {
        partBytes = match;
      }
    }
    bytes += partBytes;
  }
  return FileNameToWide(bytes);
}

bool HandKeyboardTo(QWidget* to) {
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr || to == nullptr || !to->isVisible() || !to->isWindow()) {
    return false;
  }
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(to->winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
  return true;
}

}  // namespace lv::gui_internal
