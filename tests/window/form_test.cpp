// The window "Création header wave" on Qt's offscreen platform, driven by real input events:
// its layout and icon, its place on screens of several sizes, the file choice (by the dialog,
// the command line or a drop), both listings, the correction, the two kinds of error box, and a
// click or a drop that arrives while a command runs.

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#ifdef WAVHEADER_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/dropped_file.h"
#include "app/form_creation_header_wave.h"
#include "header/errors.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

// What the correction's syncs of one file saw: the test program defines fdatasync itself, so
// the core's call lands here, on whatever thread it runs.
struct SyncSpy {
  dev_t device = 0;
  ino_t inode = 0;                // the file watched; other files' syncs (Qt's settings) pass
  int milliseconds = 0;           // how long a sync takes, as on a slow stick or a network share
  bool fail = false;              // fails as a disk that lost writes does
  std::atomic<bool> running = false;
  std::vector<fixtures::Bytes> seen;  // the file's first 44 bytes at each sync
  std::atomic<std::size_t> ended = 0;  // the syncs that have returned
};
SyncSpy sync_spy;

}  // namespace

extern "C" int fdatasync(int fd) {
  struct stat info {};
  const bool watched = sync_spy.inode != 0 && ::fstat(fd, &info) == 0 &&
                       info.st_dev == sync_spy.device && info.st_ino == sync_spy.inode;
  if (!watched) return static_cast<int>(::syscall(SYS_fdatasync, fd));
  sync_spy.running = true;
  fixtures::Bytes head(44);
  head.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, head.data(), 44, 0))));
  sync_spy.seen.push_back(head);
  std::this_thread::sleep_for(std::chrono::milliseconds(sync_spy.milliseconds));
  const int result = sync_spy.fail ? (errno = EIO, -1) : static_cast<int>(::syscall(SYS_fdatasync, fd));
  sync_spy.running = false;
  ++sync_spy.ended;
  return result;
}

namespace {

using fixtures::Bytes;

// The 1,000-byte wave file with the usual 44-byte header and right size fields.
Bytes CanonicalFile() { return fixtures::CanonicalWave(956).Build(); }

// The same file as a recorder leaves it when cut off before it patched the sizes.
Bytes BothSizesZero() {
  Bytes bytes = CanonicalFile();
  fixtures::SetLe32(bytes, 4, 0);
  fixtures::SetLe32(bytes, 40, 0);
  return bytes;
}

using fixtures::TwoTones;

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// What a message box showed, and whether the key pressed on it closed it through its button.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString clicked;
  bool closed_by_key = true;
  bool busy_cursor = false;  // over the box, which waits for the user
  std::size_t syncs = 0;     // of the file the sync spy watches, ended before the box showed
};

// Answers every modal message box that opens while it lives with one key press, as a user
// would. A box the key does not close is closed after a second so that a fault cannot hang the
// test; closed_by_key then tells.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(Qt::Key key = Qt::Key_Return) : key_(key) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start(10);
  }
  const QList<SeenBox>& seen() const { return seen_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (box != current_) {
      current_ = box;
      SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}, {}, true,
                   QApplication::overrideCursor() != nullptr, sync_spy.ended.load()};
      for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
      seen_.append(seen);
      const qsizetype index = seen_.size() - 1;
      connect(box, &QMessageBox::buttonClicked, this,
              [this, index](QAbstractButton* button) { seen_[index].clicked = button->text(); });
      pressed_.start();
      QWidget* target = box->focusWidget() ? box->focusWidget() : box;
      QTest::keyClick(target, key_);
    } else if (pressed_.elapsed() > 1000) {
      seen_.last().closed_by_key = false;
      box->done(QDialog::Rejected);
    }
  }

  Qt::Key key_;
  QTimer timer_;
  QPointer<QMessageBox> current_;
  QElapsedTimer pressed_;
  QList<SeenBox> seen_;
};

// Calls `seen` for each event of `type` that reaches `object`.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* object, QEvent::Type type, std::function<void()> seen)
      : type_(type), seen_(std::move(seen)) {
    object->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) seen_();
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> seen_;
};

// What the window answered to a drag and its drop.
struct DropAnswer {
  bool drag_accepted = false;
  bool drop_accepted = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` over the window to `at` (window coordinates) and drops it there, as the window
// system delivers a drag from a file manager: an enter, a move and the drop, to the window,
// which hands them to the widget under `at`. The source offers to copy, move or link, and the
// user holds Shift, which proposes a move. The drop comes even after a refused drag, so a
// window that changes on a refused drop shows it.
// With a `path`, the drag enters at its first point, moves to each, and drops at the last.
DropAnswer DragAndDrop(QWidget* form, const QMimeData& data, const QList<QPoint>& path) {
  QWindow* window = form->windowHandle();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const Qt::KeyboardModifiers moving = Qt::ShiftModifier;
  DropAnswer answer;
  QDragEnterEvent enter(path.first(), offered, &data, Qt::LeftButton, moving);
  QCoreApplication::sendEvent(window, &enter);
  answer.drag_accepted = enter.isAccepted();
  for (const QPoint at : path) {
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, moving);
    QCoreApplication::sendEvent(window, &move);
    answer.drag_accepted = answer.drag_accepted && move.isAccepted();
  }
  QDropEvent drop(path.last(), offered, &data, Qt::LeftButton, moving);
  QCoreApplication::sendEvent(window, &drop);
  answer.drop_accepted = drop.isAccepted();
  answer.action = drop.dropAction();
  if (!answer.drop_accepted) {
    QDragLeaveEvent leave;  // what a window system sends when the drag ends elsewhere
    QCoreApplication::sendEvent(window, &leave);
  }
  return answer;
}
DropAnswer DragAndDrop(QWidget* form, const QMimeData& data, QPoint at) {
  return DragAndDrop(form, data, QList<QPoint>{at});
}

// The window with hooks into the correction: at its first repaint, before its first write, the
// test acts as if an event had arrived from the window system; at its second, between its two
// writes, as if the file had been renamed away. `ran` tells what ran, in order: "repaint" for
// each of a correction's repaints (only the correction repaints), "header" with the first line
// of a "List Header", "format" for a "List WaveFormat".
class ProbedForm : public TFormCreationHeaderWave {
 public:
  std::function<void()> on_first_repaint;
  std::function<void()> between_the_writes;
  std::function<void()> on_pump;  // each time the window pumps its events within a command
  QStringList ran;
  void RepaintPending() override {
    ran << "repaint";
    if (ran.count("repaint") == 1 && on_first_repaint) std::exchange(on_first_repaint, nullptr)();
    if (ran.count("repaint") == 2 && between_the_writes) std::exchange(between_the_writes, nullptr)();
    TFormCreationHeaderWave::RepaintPending();
  }
  void ClearLines(header::LineList list) override {
    if (list == header::LineList::kWaveFormat) ran << "format";
    TFormCreationHeaderWave::ClearLines(list);
  }
  void AddLine(header::LineList list, const std::string& line) override {
    if (list == header::LineList::kHeader && findChild<QListWidget*>("ListBox1")->count() == 0)
      ran << "header " + QString::fromStdString(line);
    TFormCreationHeaderWave::AddLine(list, line);
  }
  void PumpNonInputEvents(bool wait) override {
    if (on_pump) on_pump();
    TFormCreationHeaderWave::PumpNonInputEvents(wait);
  }
};

std::unique_ptr<QMimeData> Items(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

}  // namespace

class FormTest : public QObject {
  Q_OBJECT

 private:
  // A shown, active window whose file choice answers from `chosen_`.
  std::unique_ptr<TFormCreationHeaderWave> Open(std::unique_ptr<TFormCreationHeaderWave> form = nullptr) {
    if (!form) form = std::make_unique<TFormCreationHeaderWave>();
    form->SetFileChooser([this] { return chosen_; });
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window did not become active");
    return form;
  }

  template <typename T = QWidget>
  static T* Child(const QWidget* form, const char* name) {
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
  }

  static void Click(const QWidget* form, const char* button) {
    QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
  }

  // Chooses `path` through "Sélectionner", as the open-file dialog would answer.
  void Choose(const QWidget* form, std::optional<QString> path) {
    chosen_ = path;
    Click(form, "ButtonSelect");
  }

  QString Write(const Bytes& bytes, const char* name = "dictee.wav") {
    return QString::fromStdString(dir_->Write(name, bytes));
  }

  // The sync spy notes the syncs of the file at `path`, also once renamed; quick ones that
  // succeed unless told otherwise.
  static void WatchSyncs(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) qFatal("no file to watch");
    sync_spy.device = info.st_dev;
    sync_spy.inode = info.st_ino;
    sync_spy.milliseconds = 0;
    sync_spy.fail = false;
    sync_spy.ended = 0;
  }

  std::unique_ptr<fixtures::TempDir> dir_;
  std::optional<QString> chosen_;

 private slots:
  void init() {
    dir_ = std::make_unique<fixtures::TempDir>();
    chosen_.reset();
  }
  void cleanup() { dir_.reset(); }

  void startsEmptyWithCorrectFocused() {
    const auto form = Open();
    QCOMPARE(form->objectName(), QStringLiteral("FormCreationHeaderWave"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Création header wave"));
    QCOMPARE(form->size(), QSize(577, 451));
    QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form->font().pixelSize(), 11);

    const auto* edit = Child<QLineEdit>(form.get(), "EditFichier");
    QVERIFY(edit->text().isEmpty());
    QVERIFY(edit->isReadOnly());
    for (const char* name : {"LabelSize", "LabelRIFF", "LabelRIFFH", "LabelOffsetDATA", "LabelDATA",
                             "LabelDATAH", "LabelInfoChunk"}) {
      QCOMPARE(Child<QLabel>(form.get(), name)->text(), QStringLiteral("00000"));
    }
    for (const char* name : {"ListBox1", "ListBox2"}) {
      const auto* list = Child<QListWidget>(form.get(), name);
      QCOMPARE(list->count(), 0);
      QVERIFY(!list->isSortingEnabled());
    }
    for (QPushButton* button : form->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
      QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    }
    QCOMPARE(QApplication::focusWidget(), Child(form.get(), "ButtonCorrect"));
  }

#ifdef WAVHEADER_HAVE_QPA
  // The window itself on a screen the test shapes: its frame (2 pixels each side on the
  // offscreen platform) is what must fit.
  void keepsWholeOnTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("room: the designed place")
        << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768) << QRect(257, 160, 581, 455);
    QTest::newRow("800 x 600 with a panel on top")
        << QRect(0, 0, 800, 600) << QRect(0, 28, 800, 572) << QRect(219, 145, 581, 455);
    QTest::newRow("lower than the window, with a dock on the left")
        << QRect(0, 0, 683, 384) << QRect(48, 0, 635, 384) << QRect(102, 0, 581, 455);
  }
  void keepsWholeOnTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    QScreen* shaped = QGuiApplication::primaryScreen();
    const QRect old_geometry = shaped->geometry();
    const QRect old_available = shaped->availableGeometry();
    const auto restore = qScopeGuard([&] {
      QWindowSystemInterface::handleScreenGeometryChange(shaped, old_geometry, old_available);
      QWindowSystemInterface::flushWindowSystemEvents();
    });
    QWindowSystemInterface::handleScreenGeometryChange(shaped, screen, available);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(shaped->availableGeometry(), available);

    const auto form = Open();
    QCOMPARE(form->frameGeometry(), frame);
    QCOMPARE(form->size(), QSize(577, 451));
  }
#endif

  // Every component by name, kind, place and text, also after the window was made larger.
  // Labels size themselves to their text, so for them the text must fit the label.
  void layout_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const char* kind, QRect geometry, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(kind) << geometry << QString::fromUtf8(text);
    };
    row("ButtonSelect", "QPushButton", {8, 8, 75, 25}, "Sélectionner");
    row("ButtonCorrect", "QPushButton", {376, 8, 185, 25}, "Corriger un fichier");
    row("EditFichier", "QLineEdit", {8, 40, 553, 21}, "");
    row("Label2", "QLabel", {136, 64, 36, 13}, "FileSize");
    row("Label5", "QLabel", {216, 64, 46, 13}, "RIFF Size");
    row("Label1", "QLabel", {296, 64, 51, 13}, "RIFF Hexa");
    row("LabelSize", "QLabel", {136, 83, 30, 13}, "00000");
    row("LabelRIFF", "QLabel", {216, 83, 30, 13}, "00000");
    row("LabelRIFFH", "QLabel", {296, 83, 30, 13}, "00000");
    row("Label4", "QLabel", {136, 112, 60, 13}, "Offset DATA");
    row("Label6", "QLabel", {216, 112, 52, 13}, "DATA Size");
    row("Label7", "QLabel", {296, 112, 52, 13}, "DATA Size");
    row("Label8", "QLabel", {408, 112, 89, 13}, "INFO CHUNK Size");
    row("LabelOffsetDATA", "QLabel", {136, 131, 30, 13}, "00000");
    row("LabelDATA", "QLabel", {216, 131, 30, 13}, "00000");
    row("LabelDATAH", "QLabel", {296, 131, 30, 13}, "00000");
    row("LabelInfoChunk", "QLabel", {408, 131, 30, 13}, "00000");
    row("Button5", "QPushButton", {8, 184, 75, 25}, "List Header");
    row("ListBox1", "QListWidget", {88, 184, 473, 97}, "");
    row("ButtonFormat", "QPushButton", {8, 288, 75, 49}, "List WaveFormat");
    row("ListBox2", "QListWidget", {88, 288, 473, 97}, "");
  }
  void layout() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const auto form = Open();
    form->resize(900, 700);

    const QWidget* widget = Child(form.get(), QTest::currentDataTag());
    QVERIFY(widget->inherits(kind.toLatin1()));
    QCOMPARE(widget->parentWidget(), form.get());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
      QCOMPARE(label->pos(), geometry.topLeft());
      QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    } else {
      QCOMPARE(widget->geometry(), geometry);
      if (const auto* button = qobject_cast<const QPushButton*>(widget)) QCOMPARE(button->text(), text);
      if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) QCOMPARE(edit->text(), text);
    }
  }

  void openDialogOffersWaveFilesAndAnyName() {
    const auto form = Open();
    const auto* dialog = Child<QFileDialog>(form.get(), "OpenDialogDic");
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Fichiers dictée (*.wav)")});
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog->defaultSuffix().isEmpty());
  }

  void tabOrderFollowsTheForm() {
    const auto form = Open();
    Child(form.get(), "EditFichier")->setFocus();
    QStringList visited;
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"Button5", "ListBox1", "ButtonCorrect", "ButtonSelect", "ListBox2",
                                   "ButtonFormat", "EditFichier"}));
  }

  // The caption is drawn on two lines: two separate bands of text rows on the button.
  void waveFormatCaptionWrapsOntoTwoLines() {
    const auto form = Open();
    auto* button = Child<QPushButton>(form.get(), "ButtonFormat");
    QCOMPARE(button->text(), QStringLiteral("List WaveFormat"));
    const QImage image = button->grab().toImage();
    const QColor ink = button->palette().color(QPalette::ButtonText);
    int bands = 0;
    bool in_band = false;
    for (int y = 4; y < image.height() - 4; ++y) {
      bool row_has_ink = false;
      for (int x = 4; x < image.width() - 4 && !row_has_ink; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        row_has_ink = std::abs(pixel.lightness() - ink.lightness()) < 80;
      }
      if (row_has_ink && !in_band) ++bands;
      in_band = row_has_ink;
    }
    QCOMPARE(bands, 2);
  }

  void chosenFileIsShownAndCancelKeepsIt() {
    const auto form = Open();
    const auto* edit = Child<QLineEdit>(form.get(), "EditFichier");
    const QString path = Write(CanonicalFile());
    Choose(form.get(), path);
    QCOMPARE(edit->text(), path);
    Choose(form.get(), std::nullopt);
    QCOMPARE(edit->text(), path);
  }

  void windowIconIsTheProgramsOwn() {
    const auto form = Open();
    QList<QSize> sizes = form->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {128, 128}, {256, 256}}));
  }

  // wavheader-gui's command line, given in the folder /home/ann/recordings.
  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("result");  // the file to show, or what is wrong with the line
    using Action = app::StartUp::Action;
    const auto row = [](const char* tag, const QStringList& args, Action action,
                        const char* result) {
      QTest::newRow(tag) << args << int(action) << QString::fromUtf8(result);
    };
    const Action open = Action::kOpenWindow;
    const Action usage = Action::kUsageError;
    row("no argument", {}, open, "");
    row("absolute file", {"/srv/dictée.wav"}, open, "/srv/dictée.wav");
    row("relative file", {"monday/a.wav"}, open, "/home/ann/recordings/monday/a.wav");
    row("dot steps", {"./../archive/a.wav"}, open, "/home/ann/archive/a.wav");
    row("after --, a name with a dash", {"--", "-take2.wav"}, open, "/home/ann/recordings/-take2.wav");
    row("a lone dash is a name", {"-"}, open, "/home/ann/recordings/-");
    row("--help", {"--help"}, Action::kHelp, "");
    row("-h behind a file", {"a.wav", "-h"}, Action::kHelp, "");
    row("--version", {"--version"}, Action::kVersion, "");
    row("two files", {"a.wav", "b.wav"}, usage, "more than one FILE");
    row("two files after --", {"--", "a.wav", "--version"}, usage, "more than one FILE");
    row("unknown option", {"--fix", "a.wav"}, usage, "unrecognized option '--fix'");
    row("Qt's own option", {"-platform", "xcb"}, usage, "unrecognized option '-platform'");
    row("empty name", {""}, usage, "empty FILE");
  }
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, result);
    std::vector<std::string> bytes;
    for (const QString& arg : args) bytes.push_back(arg.toStdString());
    std::vector<const char*> argv;
    for (const std::string& arg : bytes) argv.push_back(arg.c_str());

    const app::StartUp start = app::ParseCommandLine(argv, "/home/ann/recordings");
    QCOMPARE(int(start.action), action);
    const bool usage_error = start.action == app::StartUp::Action::kUsageError;
    QCOMPARE(QString::fromStdString(usage_error ? start.error : start.file), result);
  }

  // A drop takes the place of the chosen file, over the path's box as over the rest of the
  // window; anything but a file on this machine is refused and changes nothing.
  void drop_data() {
    QTest::addColumn<QStringList>("items");  // names in the scratch folder, or URLs
    QTest::addColumn<QString>("shown");      // the name shown afterwards; empty when refused
    QTest::newRow("a wave file") << QStringList{"dictee.wav"} << "dictee.wav";
    QTest::newRow("several files: the first")
        << QStringList{"other.wav", "dictee.wav"} << "other.wav";
    QTest::newRow("a folder") << QStringList{"folder"} << "";
    QTest::newRow("a folder, then a file") << QStringList{"folder", "dictee.wav"} << "";
    QTest::newRow("a file elsewhere") << QStringList{"sftp://recorder/dictee.wav"} << "";
  }
  void drop() {
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    const auto form = Open();
    const QString folder = QString::fromStdString(dir_->path().string());
    Write(CanonicalFile(), "dictee.wav");
    Write(CanonicalFile(), "other.wav");
    QVERIFY(QDir(folder).mkdir("folder"));
    const QString before = Write(CanonicalFile(), "before.wav");
    QList<QUrl> urls;
    for (const QString& item : items)
      urls << (item.contains("://") ? QUrl(item) : QUrl::fromLocalFile(folder + "/" + item));
    const auto* edit = Child<QLineEdit>(form.get(), "EditFichier");

    for (const QPoint at : {edit->geometry().center(), QPoint(500, 420)}) {
      Choose(form.get(), before);
      const DropAnswer answer = DragAndDrop(form.get(), *Items(urls), at);
      const bool taken = !shown.isEmpty();
      QCOMPARE(answer.drag_accepted, taken);
      QCOMPARE(answer.drop_accepted, taken);
      // Never a move, which would tell the file manager to delete its file.
      if (taken) QCOMPARE(answer.action, Qt::CopyAction);
      QCOMPARE(edit->text(), taken ? folder + "/" + shown : before);
    }
  }

  // A drag looks at the file system once, as it enters: every mouse move asks again whether it
  // is taken, and on a hung network mount each look would freeze the window. The path crosses
  // the path's box, labels, buttons and both lists.
  void dragLooksAtTheFileOnce() {
    const auto form = Open();
    int looks = 0;
    form->SetDropReader([&](const QMimeData& data) {
      ++looks;
      return app::DroppedFile(data);
    });
    QList<QPoint> path;
    for (int y = 20; y < 440; y += 15) path << QPoint(10 + y, y);
    const auto* edit = Child<QLineEdit>(form.get(), "EditFichier");
    const QString folder = QString::fromStdString(dir_->path().string());
    QVERIFY(QDir(folder).mkdir("folder"));

    int drags = 0;
    for (const QString& name : {Write(CanonicalFile(), "first.wav"), folder + "/folder",
                                Write(CanonicalFile(), "second.wav")}) {
      const bool taken = name.endsWith(".wav");
      const DropAnswer answer = DragAndDrop(form.get(), *Items({QUrl::fromLocalFile(name)}), path);
      QCOMPARE(looks, ++drags);
      QCOMPARE(answer.drop_accepted, taken);
      if (taken) QCOMPARE(edit->text(), name);
    }
  }

  // A command works on the file chosen when it started; a drop meanwhile is refused, and
  // taken again once the command has ended.
  void dropWhileACommandRunsIsRefused_data() {
    QTest::addColumn<bool>("duringCorrection");  // else while "Sélectionner" asks for a file
    QTest::newRow("during the correction") << true;
    QTest::newRow("during the file choice") << false;
  }
  void dropWhileACommandRunsIsRefused() {
    QFETCH(bool, duringCorrection);
    auto owned = std::make_unique<ProbedForm>();
    ProbedForm* probe = owned.get();
    const auto form = Open(std::move(owned));
    const auto* edit = Child<QLineEdit>(form.get(), "EditFichier");
    const QString damaged = Write(BothSizesZero());
    const auto other = Items({QUrl::fromLocalFile(Write(CanonicalFile(), "other.wav"))});
    std::optional<DropAnswer> answer;
    const auto drop_other = [&] { answer = DragAndDrop(form.get(), *other, edit->geometry().center()); };

    if (duringCorrection) {
      Choose(form.get(), damaged);
      probe->on_first_repaint = drop_other;
      Click(form.get(), "ButtonCorrect");
      QCOMPARE(fixtures::ReadFile(damaged.toStdString()), CanonicalFile());
    } else {
      form->SetFileChooser([&]() -> std::optional<QString> {
        drop_other();
        return std::nullopt;  // the user cancels the dialog
      });
      Click(form.get(), "ButtonSelect");
    }
    QVERIFY(answer);
    QVERIFY(!answer->drag_accepted);
    QVERIFY(!answer->drop_accepted);
    QCOMPARE(edit->text(), duringCorrection ? damaged : QString());

    QVERIFY(DragAndDrop(form.get(), *other, edit->geometry().center()).drop_accepted);
    QCOMPARE(edit->text(), other->urls().first().toLocalFile());
  }

  // The real dialog takes a typed name of a file that does not exist, adds no suffix, and the
  // correction then ends in the default error box.
  void typedNameOfMissingFile_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing file") << "absent" << "File not found.";
    QTest::newRow("missing folder") << "nowhere/absent" << "Invalid filename.";
  }
  void typedNameOfMissingFile() {
    QFETCH(QString, relative);
    QFETCH(QString, error);
    TFormCreationHeaderWave form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString typed = QString::fromStdString(dir_->path().string()) + "/" + relative;

    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // The whole name at once: typed key by key, the name completion would pop up on the way.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(typed);
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(Child<QPushButton>(&form, "ButtonSelect"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(&form, "EditFichier")->text(), typed);

    BoxAnswerer answerer;
    QTest::mouseClick(Child<QPushButton>(&form, "ButtonCorrect"), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Création header wave"));
    QCOMPARE(answerer.seen().first().text, error);
    QVERIFY(!QFileInfo::exists(typed));
  }

  void listingsFillTheirListBoxes() {
    const auto form = Open();
    const QString path = Write(CanonicalFile());
    Choose(form.get(), path);
    const auto* header = Child<QListWidget>(form.get(), "ListBox1");
    const auto* format = Child<QListWidget>(form.get(), "ListBox2");

    for (int run = 0; run < 2; ++run) {  // a second run replaces the lines
      Click(form.get(), "Button5");
      Click(form.get(), "ButtonFormat");
      const QStringList lines = Lines(header);
      QCOMPARE(lines.size(), 5);
      QCOMPARE(lines.mid(1), (QStringList{"WAVE: Offset: 8 - Size 992", "fmt : Offset: 20 - Size 16",
                                          "data : Offset: 44 - Size 956", "info : Offset: 0 - Size 0"}));
      QCOMPARE(Lines(format),
               (QStringList{"fmt : Offset: 20 - Size 16", "fmt : AvgBytesPerSec: 16000",
                            "fmt : BlockAlign: 2", "fmt : Channels: 1", "fmt : SamplesPerSec: 8000",
                            "fmt : FormatTag: 1"}));
    }
    QCOMPARE(header->visualItemRect(header->item(1)).height(), 13);
    QCOMPARE(fixtures::ReadFile(path.toStdString()), CanonicalFile());

    // Choosing another file leaves the lines and the labels as they are.
    Choose(form.get(), Write(BothSizesZero(), "other.wav"));
    QCOMPARE(header->count(), 5);
    QCOMPARE(format->count(), 6);
  }

  // Files the listings find less in, or find differently: each line shows the chunk its search
  // found, or "Offset: 0 - Size 0", and no box opens.
  void listingsOfUnusualFiles_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("format");
    const QStringList mono8000 = {"fmt : AvgBytesPerSec: 16000", "fmt : BlockAlign: 2",
                                  "fmt : Channels: 1", "fmt : SamplesPerSec: 8000",
                                  "fmt : FormatTag: 1"};
    // A RIFF size of 0 holds not even the form type: it bounds no search, so the chunks show.
    QTest::newRow("cut off: RIFF and data sizes 0")
        << BothSizesZero()
        << QStringList{"RIFF: Offset: 8 - Size 0", "WAVE: Offset: 8 - Size 0",
                       "fmt : Offset: 20 - Size 16", "data : Offset: 44 - Size 0",
                       "info : Offset: 0 - Size 0"}
        << QStringList{"fmt : Offset: 20 - Size 16"} + mono8000;
    // "data" is looked for behind "fmt " only.
    const fixtures::Riff data_first = fixtures::Riff()
                                          .Chunk("data", fixtures::Samples(4))
                                          .Chunk("fmt ", fixtures::PcmFormat(44100, 2, 16));
    QTest::newRow("data before fmt")
        << data_first.Build()
        << QStringList{"RIFF: Offset: 8 - Size 40", "WAVE: Offset: 8 - Size 40",
                       "fmt : Offset: 32 - Size 16", "data : Offset: 0 - Size 0",
                       "info : Offset: 0 - Size 0"}
        << QStringList{"fmt : Offset: 32 - Size 16", "fmt : AvgBytesPerSec: 176400",
                       "fmt : BlockAlign: 4", "fmt : Channels: 2", "fmt : SamplesPerSec: 44100",
                       "fmt : FormatTag: 1"};
    Bytes rifx = CanonicalFile();
    rifx[3] = 'X';  // the same chunks, announced big-endian
    QTest::newRow("RIFX")
        << rifx
        << QStringList{"RIFF: Offset: 0 - Size 0", "WAVE: Offset: 0 - Size 0",
                       "fmt : Offset: 0 - Size 0", "data : Offset: 0 - Size 0",
                       "info : Offset: 0 - Size 0"}
        << QStringList{"fmt : Offset: 0 - Size 0", "fmt : AvgBytesPerSec: 0", "fmt : BlockAlign: 0",
                       "fmt : Channels: 0", "fmt : SamplesPerSec: 0", "fmt : FormatTag: 0"};
    // The sizes from ds64, behind which "fmt " and "data" lie.
    QTest::newRow("RF64")
        << fixtures::CanonicalRf64(956)
        << QStringList{"RIFF: Offset: 8 - Size 1028", "WAVE: Offset: 8 - Size 1028",
                       "fmt : Offset: 56 - Size 16", "data : Offset: 80 - Size 956",
                       "info : Offset: 0 - Size 0"}
        << QStringList{"fmt : Offset: 56 - Size 16"} + mono8000;
  }
  void listingsOfUnusualFiles() {
    QFETCH(Bytes, file);
    QFETCH(QStringList, header);
    QFETCH(QStringList, format);
    const auto form = Open();
    const QString path = Write(file);
    Choose(form.get(), path);
    BoxAnswerer answerer;
    Click(form.get(), "Button5");
    Click(form.get(), "ButtonFormat");
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(Lines(Child<QListWidget>(form.get(), "ListBox1")), header);
    QCOMPARE(Lines(Child<QListWidget>(form.get(), "ListBox2")), format);
    QCOMPARE(fixtures::ReadFile(path.toStdString()), file);
  }

  void correctionShowsItsNumbersAndRepairsTheFile_data() {
    QTest::addColumn<Bytes>("damaged");
    QTest::addColumn<Bytes>("repaired");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("both sizes zero")
        << BothSizesZero() << CanonicalFile()
        << QStringList{"1000", "992", "E0030000", "44", "956", "BC030000", "0"};
    // The INFO list lies behind the stated RIFF end, so only the second analysis sees it.
    const fixtures::Riff tagged =
        fixtures::CanonicalWave(956).List("INFO", {{"INAM", "Dictée du 3 mai"}, {"ISFT", "rec"}});
    Bytes stale = tagged.Build();
    fixtures::SetLe32(stale, 4, 992);
    QTest::newRow("INFO list at the end, stale RIFF size")
        << stale << tagged.Build()
        << QStringList{QString::number(tagged.size()), QString::number(tagged.size() - 8), "",
                       "44", "956", "BC030000", QString::number(tagged.size() - 1000)};
    // Markers behind the audio stay a chunk of their own: the data size is left as it is.
    const fixtures::Riff marked = fixtures::CanonicalWave(956).Chunk("cue ", Bytes(28, 0));
    Bytes marked_stale = marked.Build();
    fixtures::SetLe32(marked_stale, 4, 0);
    QTest::newRow("cue chunk behind the data, RIFF size 0")
        << marked_stale << marked.Build()
        << QStringList{"1036", "1028", "04040000", "44", "956", "BC030000", "0"};
    // An RF64 file written into a pipe: the sizes go into ds64; the Hexa labels show the bytes
    // of the 32-bit fields, which point there.
    Bytes piped = fixtures::CanonicalRf64(956);
    for (std::size_t at = 20; at < 44; ++at) piped[at] = 0;
    QTest::newRow("RF64 with ds64 left at 0")
        << piped << fixtures::CanonicalRf64(956)
        << QStringList{"1036", "1028", "FFFFFFFF", "80", "956", "FFFFFFFF", "0"};
  }
  void correctionShowsItsNumbersAndRepairsTheFile() {
    QFETCH(Bytes, damaged);
    QFETCH(Bytes, repaired);
    QFETCH(QStringList, labels);
    const auto form = Open();
    const QString path = Write(damaged);
    Choose(form.get(), path);
    Click(form.get(), "ButtonCorrect");

    const char* names[] = {"LabelSize", "LabelRIFF", "LabelRIFFH", "LabelOffsetDATA",
                           "LabelDATA", "LabelDATAH", "LabelInfoChunk"};
    for (int i = 0; i < labels.size(); ++i) {
      const auto* label = Child<QLabel>(form.get(), names[i]);
      if (!labels[i].isEmpty()) QCOMPARE(label->text(), labels[i]);
      QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), names[i]);
    }
    QCOMPARE(fixtures::ReadFile(path.toStdString()), repaired);
  }

  // The default error box (an I/O error that left the command) and the program's own "Erreur"
  // dialog: both modal, with the error icon and one "OK" that Enter and Escape both press.
  // Afterwards the window goes on working.
  void errorBoxes_data() {
    QTest::addColumn<bool>("nonRiffFile");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The window's title, never the program's file name; the words say what to do.
    const QString window = QStringLiteral("Création header wave");
    const std::initializer_list<std::pair<Qt::Key, const char*>> keys = {{Qt::Key_Return, "Enter"},
                                                                          {Qt::Key_Escape, "Escape"}};
    for (const auto& [key, tag] : keys) {
      QTest::addRow("no file chosen, %s", tag)
          << false << int{key} << window
          << QStringLiteral("Aucun fichier choisi : choisissez un fichier avec « Sélectionner ».");
      QTest::addRow("not a RIFF file, %s", tag)
          << true << int{key} << QStringLiteral("Erreur")
          << QStringLiteral("Fichier non-RIFF. Processus annulé.");
    }
  }
  void errorBoxes() {
    QFETCH(bool, nonRiffFile);
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const auto form = Open();
    const Bytes not_riff = {'R', 'I', 'F', 'X', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 0, 0, 0, 0};
    const QString path = nonRiffFile ? Write(not_riff) : QString();
    if (nonRiffFile) {
      Choose(form.get(), path);
      Child(form.get(), "ButtonCorrect")->setFocus();  // the click moved the focus
    }

    {
      BoxAnswerer answerer(static_cast<Qt::Key>(key));
      // Enter on the button that has the focus at start, "Corriger un fichier".
      QCOMPARE(QApplication::focusWidget(), Child(form.get(), "ButtonCorrect"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QCOMPARE(answerer.seen().size(), 1);
      const SeenBox& box = answerer.seen().first();
      QCOMPARE(box.title, title);
      QCOMPARE(box.text, text);
      QCOMPARE(box.icon, QMessageBox::Critical);
      QCOMPARE(box.buttons, QStringList{"OK"});
      QVERIFY(box.closed_by_key);
      QCOMPARE(box.clicked, QStringLiteral("OK"));
      QVERIFY(!box.busy_cursor);
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    if (nonRiffFile) QCOMPARE(fixtures::ReadFile(path.toStdString()), not_riff);

    Click(form.get(), "Button5");
    QCOMPARE(Child<QListWidget>(form.get(), "ListBox1")->count(), 5);
  }

  // The offer to rebuild that follows the "Erreur" box for a file whose bytes read as audio: a
  // question box with the window's title, the question icon and its two buttons, no busy cursor
  // over it. Escape cancels (no dialog, nothing written); Enter asks for the reference, and the
  // rebuilt file's values and lines show.
  void rebuildOffer_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked");
    QTest::newRow("Escape") << int{Qt::Key_Escape} << QStringLiteral("Annuler");
    QTest::newRow("Enter") << int{Qt::Key_Return} << QStringLiteral("Choisir l'enregistrement…");
  }
  void rebuildOffer() {
    QFETCH(int, key);
    QFETCH(QString, clicked);
    const auto form = Open();
    const QString reference = Write(TwoTones(440, 660), "reference.wav");
    Bytes zeroed = TwoTones(300, 500);
    std::fill_n(zeroed.begin(), 44, std::uint8_t{0});
    const QString path = Write(zeroed, "take.wav");
    int references_asked = 0;
    form->SetReferenceChooser([&] {
      ++references_asked;
      return std::optional<QString>(reference);
    });
    Choose(form.get(), path);
    {
      BoxAnswerer answerer(static_cast<Qt::Key>(key));
      Click(form.get(), "ButtonCorrect");
      QCOMPARE(answerer.seen().size(), 2);
      QCOMPARE(answerer.seen()[0].text, QStringLiteral("Fichier non-RIFF. Processus annulé."));
      const SeenBox& offer = answerer.seen()[1];
      QCOMPARE(offer.title, QStringLiteral("Création header wave"));
      QCOMPARE(offer.text,
               QStringLiteral("Reconstruire l'en-tête d'après un enregistrement du même appareil ?"));
      QCOMPARE(offer.icon, QMessageBox::Question);
      QCOMPARE(offer.buttons, (QStringList{"Choisir l'enregistrement…", "Annuler"}));
      QCOMPARE(offer.clicked, clicked);
      QVERIFY(!offer.busy_cursor);
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    const bool rebuilt = key == Qt::Key_Return;
    QCOMPARE(references_asked, rebuilt ? 1 : 0);
    QCOMPARE(fixtures::ReadFile(path.toStdString()) == zeroed, !rebuilt);
    QCOMPARE(Child<QLabel>(form.get(), "LabelSize")->text(),
             rebuilt ? QString::number(zeroed.size()) : QStringLiteral("00000"));
    QCOMPARE(Child<QListWidget>(form.get(), "ListBox2")->count(), rebuilt ? 6 : 0);
  }

  // The correction syncs the repaired file before the command ends (a window that skipped the
  // sync would leave the repair in the page cache, lost to a power cut). A sync that takes its
  // time leaves the window painting, under the busy cursor; a failing one is the command's error.
  void correctionSyncsWhileTheWindowPaints_data() {
    QTest::addColumn<bool>("fail");
    QTest::newRow("slow sync") << false;
    QTest::newRow("slow sync that fails") << true;
  }
  void correctionSyncsWhileTheWindowPaints() {
    QFETCH(bool, fail);
    const auto form = Open();
    const QString path = Write(BothSizesZero());
    Choose(form.get(), path);
    struct stat info {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
    const auto forget = qScopeGuard([] {
      sync_spy.inode = 0;
      sync_spy.seen.clear();
    });
    sync_spy.device = info.st_dev;
    sync_spy.inode = info.st_ino;
    sync_spy.milliseconds = 300;
    sync_spy.fail = fail;

    // While the sync runs, the window is asked to repaint, as an expose from the window system
    // asks it; the paint and the cursor are noted from the window's own thread.
    QList<int> cursors;
    int paints = 0;
    bool asked = false;
    QTimer during_sync;
    connect(&during_sync, &QTimer::timeout, this, [&] {
      if (!sync_spy.running) return;
      const QCursor* cursor = QApplication::overrideCursor();
      cursors << (cursor ? int(cursor->shape()) : -1);
      if (!std::exchange(asked, true)) form->update();
    });
    EventCounter painted(form.get(), QEvent::Paint, [&] { paints += sync_spy.running; });
    during_sync.start(5);
    BoxAnswerer answerer;
    Click(form.get(), "ButtonCorrect");
    during_sync.stop();

    QCOMPARE(sync_spy.seen.size(), std::size_t{1});
    const Bytes repaired = CanonicalFile();
    QVERIFY(sync_spy.seen.front() == Bytes(repaired.begin(), repaired.begin() + 44));
    QVERIFY2(!cursors.isEmpty(), "the window did nothing while the sync ran");
    QVERIFY2(paints > 0, "the window did not paint while the sync ran");
    QCOMPARE(cursors, QList<int>(cursors.size(), int(Qt::WaitCursor)));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(fixtures::ReadFile(path.toStdString()), CanonicalFile());
    if (fail) {
      QCOMPARE(answerer.seen().size(), 1);
      QCOMPARE(answerer.seen().first().title, QStringLiteral("Création header wave"));
      QCOMPARE(answerer.seen().first().text,
               QStringLiteral("I/O error 5. La taille RIFF et la taille des données ont été "
                              "écrites avant l'erreur."));
      QVERIFY(!answerer.seen().first().busy_cursor);
    } else {
      QCOMPARE(answerer.seen().size(), 0);
    }
  }

  // The repair stopped between its two writes, the RIFF size written: by an error (the file
  // renamed away), whose default error box names what was written after the error's text, or by
  // a refusal (the file grown), shown in the "Erreur" box. Either box shows once the sync of the
  // RIFF size has ended, not while it runs nor after the box: the sync takes its time here.
  void aRepairStoppedBetweenTheWritesIsSyncedBeforeItsBox_data() {
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("renamed away") << true << QStringLiteral("Création header wave")
                                  << QStringLiteral("File not found. La taille RIFF a été écrite "
                                                    "avant l'erreur.");
    QTest::newRow("grown") << false << QStringLiteral("Erreur")
                           << QString::fromUtf8(header::refusal::kSizeChanged);
  }
  void aRepairStoppedBetweenTheWritesIsSyncedBeforeItsBox() {
    QFETCH(bool, renamed);
    QFETCH(QString, title);
    QFETCH(QString, text);
    auto owned = std::make_unique<ProbedForm>();
    ProbedForm* probe = owned.get();
    const auto form = Open(std::move(owned));
    const QString path = Write(BothSizesZero());
    Choose(form.get(), path);
    WatchSyncs(path);
    sync_spy.milliseconds = 150;
    const auto forget = qScopeGuard([] {
      sync_spy.inode = 0;
      sync_spy.seen.clear();
    });
    const QString away = path + ".moved";
    const Bytes more = {'m', 'o', 'r', 'e'};
    bool stopped = false;
    probe->between_the_writes = [&] {
      if (renamed) {
        stopped = QFile::rename(path, away);
      } else {
        QFile file(path);
        stopped = file.open(QIODevice::Append) &&
                  file.write(reinterpret_cast<const char*>(more.data()), qint64(more.size())) ==
                      qint64(more.size());
      }
    };

    BoxAnswerer answerer;
    Click(form.get(), "ButtonCorrect");
    QVERIFY(stopped);
    QCOMPARE(answerer.seen().size(), 1);
    const SeenBox& box = answerer.seen().first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.syncs, std::size_t{1});
    QVERIFY(!box.busy_cursor);
    Bytes riff_written = BothSizesZero();
    fixtures::SetLe32(riff_written, 4, 992);
    QCOMPARE(sync_spy.seen.size(), std::size_t{1});
    QVERIFY(sync_spy.seen.front() == Bytes(riff_written.begin(), riff_written.begin() + 44));
    if (!renamed) riff_written.insert(riff_written.end(), more.begin(), more.end());
    QCOMPARE(fixtures::ReadFile((renamed ? away : path).toStdString()), riff_written);
  }

  // While the sync runs, the window waits for its events rather than spinning, and the sync's
  // end wakes it: the command ends with the sync, not at some later event. No timer runs here
  // but a late one that would wake a window left waiting.
  void theWindowWaitsOutTheSyncAndWakesAtItsEnd() {
    auto owned = std::make_unique<ProbedForm>();
    ProbedForm* probe = owned.get();
    const auto form = Open(std::move(owned));
    const QString path = Write(BothSizesZero());
    Choose(form.get(), path);
    WatchSyncs(path);
    sync_spy.milliseconds = 300;
    const auto forget = qScopeGuard([] {
      sync_spy.inode = 0;
      sync_spy.seen.clear();
    });
    int pumps_during_sync = 0;
    probe->on_pump = [&] { pumps_during_sync += sync_spy.running; };
    bool woken_late = false;
    QTimer late;
    late.setSingleShot(true);
    connect(&late, &QTimer::timeout, this, [&] { woken_late = true; });
    late.start(8000);

    Click(form.get(), "ButtonCorrect");
    late.stop();
    QVERIFY2(!woken_late, "the window went on waiting once the sync had ended");
    QCOMPARE(sync_spy.ended.load(), std::size_t{1});
    QVERIFY2(pumps_during_sync <= 20,
             qPrintable(QStringLiteral("%1 pumps during a 300 ms sync").arg(pumps_during_sync)));
    QCOMPARE(fixtures::ReadFile(path.toStdString()), CanonicalFile());
  }

  // Closed while the repair waits for its sync: the window stays until the repair is on the
  // disk and the command has ended, then closes.
  void closeWaitsForTheCommandToEnd() {
    const auto form = Open();
    form->setAttribute(Qt::WA_QuitOnClose, false);
    const QString path = Write(BothSizesZero());
    Choose(form.get(), path);
    WatchSyncs(path);
    const auto forget = qScopeGuard([] {
      sync_spy.inode = 0;
      sync_spy.seen.clear();
    });
    sync_spy.milliseconds = 300;

    bool asked = false;
    QTimer during_sync;
    connect(&during_sync, &QTimer::timeout, this, [&] {
      if (sync_spy.running && !std::exchange(asked, true)) form->close();
    });
    std::optional<bool> syncing_when_hidden;
    EventCounter hidden(form.get(), QEvent::Hide, [&] { syncing_when_hidden = sync_spy.running.load(); });
    during_sync.start(5);
    Click(form.get(), "ButtonCorrect");
    during_sync.stop();

    QVERIFY2(asked, "the window was not closed during the sync");
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(syncing_when_hidden, std::optional<bool>(false));
    QCOMPARE(sync_spy.seen.size(), std::size_t{1});
    QCOMPARE(fixtures::ReadFile(path.toStdString()), CanonicalFile());
  }

  // Clicks arrive while the correction repaints its labels between its two writes. None may
  // run there (a listing would show the half-repaired file, and a click on "Sélectionner" could
  // change the file between the writes), but after the correction, in the order clicked. The
  // repaint leaves input from the window system queued; events posted straight to the buttons
  // are delivered, and then the window holds the commands back until the correction ends.
  void clicksDuringCorrectionRunAfterItInOrder_data() {
    QTest::addColumn<bool>("fromWindowSystem");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("ran");  // after the correction's two repaints
    const QString repaired_header = QStringLiteral("header RIFF: Offset: 8 - Size 992");
    const QStringList correction = {"repaint", "repaint"};
    for (const bool window_system : {true, false}) {
#ifndef WAVHEADER_HAVE_QPA
      if (window_system) continue;
#endif
      const char* how = window_system ? "queued by the window system" : "posted to the buttons";
      QTest::addRow("%s: List Header", how)
          << window_system << QStringList{"Button5"} << QStringList{repaired_header};
      QTest::addRow("%s: List WaveFormat, List Header", how)
          << window_system << QStringList{"ButtonFormat", "Button5"}
          << QStringList{"format", repaired_header};
      QTest::addRow("%s: List Header, Corriger, List WaveFormat", how)
          << window_system << QStringList{"Button5", "ButtonCorrect", "ButtonFormat"}
          << QStringList{repaired_header} + correction + QStringList{"format"};
    }
  }
  void clicksDuringCorrectionRunAfterItInOrder() {
    QFETCH(bool, fromWindowSystem);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, ran);

    auto owned = std::make_unique<ProbedForm>();
    ProbedForm* probe = owned.get();
    const auto form = Open(std::move(owned));
    const QString path = Write(BothSizesZero());
    Choose(form.get(), path);

    int presses = 0;  // of the clicks below, not of the one that starts the correction
    bool clicked = false;
    for (const QString& name : clicks) {
      connect(Child<QPushButton>(form.get(), qPrintable(name)), &QPushButton::pressed, this,
              [&] { presses += clicked; });
    }
    probe->on_first_repaint = [&] {
      clicked = true;
      for (const QString& name : clicks) {
        auto* button = Child<QPushButton>(form.get(), qPrintable(name));
        const QPointF local = button->mapTo(form.get(), QPointF(button->rect().center()));
        const QPointF global = form->mapToGlobal(local);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          const Qt::MouseButtons held =
              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
          if (fromWindowSystem) {
#ifdef WAVHEADER_HAVE_QPA
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                form->windowHandle(), local, global, held, Qt::LeftButton, type);
#endif
          } else {
            const QPointF at = button->mapFrom(form.get(), local);
            QCoreApplication::postEvent(
                button, new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
          }
        }
      }
    };
    Click(form.get(), "ButtonCorrect");

    QCOMPARE(presses, fromWindowSystem ? 0 : int(clicks.size()));
    QCOMPARE(probe->ran, (QStringList{"repaint", "repaint"}));
    QCOMPARE(fixtures::ReadFile(path.toStdString()), CanonicalFile());
    QTRY_COMPARE(probe->ran.size(), 2 + ran.size());
    QCOMPARE(probe->ran.mid(2), ran);
    QCOMPARE(presses, int(clicks.size()));
    const auto* lines = Child<QListWidget>(form.get(), "ListBox1");
    QCOMPARE(lines->count(), 5);
    QCOMPARE(lines->item(3)->text(), QStringLiteral("data : Offset: 44 - Size 956"));
  }
};

int main(int argc, char* argv[]) {
  // Offscreen unless told otherwise, and on the plain event loop: the glib one never hands the
  // offscreen platform's queued window-system input over, where the real platforms do.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_NO_GLIB", "1");
  // The open-file dialog keeps its history in the user's Qt settings; ctest points them into
  // the build folder, and a run by hand keeps them in Qt's test location.
  if (!qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  FormTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"
