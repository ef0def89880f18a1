#include "app/form_creation_header_wave.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include <array>
#include <utility>

#include "app/dropped_file.h"
#include "app/message_boxes.h"
#include "app/program_icon.h"
#include "app/wrapping_button.h"
#include "windowlogic/placement.h"
#include "windowlogic/rebuild_offer.h"

namespace {

// Window placement and client size as designed (the outer 585 x 478 less the frame). The place
// is kept only where the screen has room for the window (see KeepOnScreen).
constexpr QPoint kWindowPosition{257, 160};
constexpr QSize kClientSize{577, 451};
constexpr int kListItemHeight = 13;

// Every list line is 13 pixels high, whatever the font's own height.
class FixedHeightItems : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kListItemHeight);
    return size;
  }
};

template <typename Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QPushButton* MakeButton(QPushButton* button, const char* name, const QRect& geometry) {
  // Enter presses the button that has the focus, as Space does.
  button->setAutoDefault(true);
  return Place(button, name, geometry);
}

// Labels size themselves to their text from their designed top-left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QListWidget* MakeListBox(QWidget* parent, const char* name, const QRect& geometry) {
  auto* list = Place(new QListWidget(parent), name, geometry);
  list->setSortingEnabled(false);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new FixedHeightItems(list));
  return list;
}

}  // namespace

TFormCreationHeaderWave::TFormCreationHeaderWave(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormCreationHeaderWave"));
  setWindowTitle(QStringLiteral("Création header wave"));
  setWindowIcon(app::ProgramIcon());
  setAcceptDrops(true);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);  // 8 points at 96 pixels per inch, as the fixed layout is drawn
  setFont(font);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(kWindowPosition);
  resize(kClientSize);

  EditFichier = Place(new QLineEdit(this), "EditFichier", {8, 40, 553, 21});
  EditFichier->setReadOnly(true);
  // The window takes drops over the box too, as one target: a drag that crossed into a target
  // of its own and back would enter the window anew, and be read anew.
  EditFichier->setAcceptDrops(false);
  LabelRIFF = MakeLabel(this, "LabelRIFF", 216, 83, header::kInitialCaption);
  Label5 = MakeLabel(this, "Label5", 216, 64, "RIFF Size");
  LabelRIFFH = MakeLabel(this, "LabelRIFFH", 296, 83, header::kInitialCaption);
  Label1 = MakeLabel(this, "Label1", 296, 64, "RIFF Hexa");
  Button5 = MakeButton(new QPushButton(QStringLiteral("List Header"), this), "Button5",
                       {8, 184, 75, 25});
  ListBox1 = MakeListBox(this, "ListBox1", {88, 184, 473, 97});
  ButtonCorrect = MakeButton(new QPushButton(QStringLiteral("Corriger un fichier"), this),
                             "ButtonCorrect", {376, 8, 185, 25});
  Label2 = MakeLabel(this, "Label2", 136, 64, "FileSize");
  LabelSize = MakeLabel(this, "LabelSize", 136, 83, header::kInitialCaption);
  Label4 = MakeLabel(this, "Label4", 136, 112, "Offset DATA");
  LabelOffsetDATA = MakeLabel(this, "LabelOffsetDATA", 136, 131, header::kInitialCaption);
  Label6 = MakeLabel(this, "Label6", 216, 112, "DATA Size");
  Label7 = MakeLabel(this, "Label7", 296, 112, "DATA Size");
  LabelDATA = MakeLabel(this, "LabelDATA", 216, 131, header::kInitialCaption);
  LabelDATAH = MakeLabel(this, "LabelDATAH", 296, 131, header::kInitialCaption);
  Label8 = MakeLabel(this, "Label8", 408, 112, "INFO CHUNK Size");
  LabelInfoChunk = MakeLabel(this, "LabelInfoChunk", 408, 131, header::kInitialCaption);

  // The dialog offers wave files, accepts a typed name of a file or folder that does not exist,
  // and adds no suffix. Qt's own dialog, so it looks and behaves the same on every desktop.
  OpenDialogDic = new QFileDialog(this);
  OpenDialogDic->setObjectName(QStringLiteral("OpenDialogDic"));
  OpenDialogDic->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialogDic->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialogDic->setFileMode(QFileDialog::AnyFile);
  OpenDialogDic->setNameFilter(QStringLiteral("Fichiers dictée (*.wav)"));
  OpenDialogDic->setDefaultSuffix(QString());
  OpenDialogDic->setSizeGripEnabled(true);

  ButtonSelect = MakeButton(new QPushButton(QStringLiteral("Sélectionner"), this), "ButtonSelect",
                            {8, 8, 75, 25});
  ListBox2 = MakeListBox(this, "ListBox2", {88, 288, 473, 97});
  ButtonFormat = MakeButton(new WrappingButton(QStringLiteral("List WaveFormat"), this),
                            "ButtonFormat", {8, 288, 75, 49});

  // Labels take no focus; the others follow in the form's tab order.
  const std::array<QWidget*, 7> tab_order = {EditFichier,   Button5,      ListBox1, ButtonCorrect,
                                             ButtonSelect,  ListBox2,     ButtonFormat};
  for (std::size_t i = 1; i < tab_order.size(); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);
  ButtonCorrect->setFocus();

  connect(ButtonSelect, &QPushButton::clicked, this, &TFormCreationHeaderWave::ButtonSelectClick);
  connect(Button5, &QPushButton::clicked, this, &TFormCreationHeaderWave::Button5Click);
  connect(ButtonCorrect, &QPushButton::clicked, this, &TFormCreationHeaderWave::ButtonCorrectClick);
  connect(ButtonFormat, &QPushButton::clicked, this, &TFormCreationHeaderWave::ButtonFormatClick);

  choose_file_ = [this] { return RunOpenDialog(); };
  choose_reference_ = [this] {
    return RunOpenDialog(QString::fromUtf8(windowlogic::rebuild_offer::kDialogTitle));
  };
  read_drop_ = app::DroppedFile;
  dispatcher_ = QAbstractEventDispatcher::instance();
}

TFormCreationHeaderWave::~TFormCreationHeaderWave() { ShowBusyCursor(false); }

void TFormCreationHeaderWave::SetFileChooser(FileChooser chooser) {
  choose_file_ = std::move(chooser);
}

void TFormCreationHeaderWave::SetReferenceChooser(FileChooser chooser) {
  choose_reference_ = std::move(chooser);
}

void TFormCreationHeaderWave::SetDropReader(DropReader reader) { read_drop_ = std::move(reader); }

void TFormCreationHeaderWave::ButtonSelectClick() { Request(windowlogic::Command::kSelectFile); }
void TFormCreationHeaderWave::Button5Click() { Request(windowlogic::Command::kListHeader); }
void TFormCreationHeaderWave::ButtonCorrectClick() { Request(windowlogic::Command::kCorrect); }
void TFormCreationHeaderWave::ButtonFormatClick() { Request(windowlogic::Command::kListWaveFormat); }

void TFormCreationHeaderWave::ChooseFile() {
  if (const std::optional<QString> path = choose_file_()) ShowChosenFile(*path);
}

void TFormCreationHeaderWave::ShowBusyCursor(bool busy) {
  if (busy == busy_cursor_) return;
  busy_cursor_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void TFormCreationHeaderWave::ShowErrorKindBox(const std::string& text) {
  app::ShowErrorKindDialog(this, QString::fromStdString(text));
}

void TFormCreationHeaderWave::ShowDefaultErrorBox(const std::string& text) {
  app::ShowDefaultErrorBox(this, QString::fromStdString(text));
}

bool TFormCreationHeaderWave::AskRebuild(const std::string& text) {
  return app::AskRebuildBox(this, QString::fromStdString(text));
}

std::optional<std::string> TFormCreationHeaderWave::ChooseReferenceFile() {
  const std::optional<QString> path = choose_reference_();
  if (!path) return std::nullopt;
  return QFile::encodeName(*path).toStdString();
}

void TFormCreationHeaderWave::ShowChosenPath(const std::string& path) {
  ShowChosenFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

void TFormCreationHeaderWave::PostRunHeldBack() {
  QMetaObject::invokeMethod(this, [this] { RunHeldBack(); }, Qt::QueuedConnection);
}

void TFormCreationHeaderWave::CloseWindow() {
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormCreationHeaderWave::closeEvent(QCloseEvent* event) {
  if (!MayClose()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TFormCreationHeaderWave::PumpNonInputEvents(bool wait) {
  QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents;
  if (wait && dispatcher_) flags |= QEventLoop::WaitForMoreEvents;
  QCoreApplication::processEvents(flags);
}

void TFormCreationHeaderWave::WakeUp() {
  if (dispatcher_) dispatcher_->wakeUp();
}

void TFormCreationHeaderWave::ShowChosenFile(const QString& path) {
  EditFichier->setText(path);
  EditFichier->setCursorPosition(0);
}

std::optional<QString> TFormCreationHeaderWave::AcceptedDrop(const QDropEvent* event) const {
  // Copy, whatever the source proposes: a source told "moved" would delete its file.
  if (CommandRunning() || !(event->possibleActions() & Qt::CopyAction)) return std::nullopt;
  return dragged_;
}

void TFormCreationHeaderWave::AnswerDrag(QDragMoveEvent* event) const {
  if (!AcceptedDrop(event)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TFormCreationHeaderWave::dragEnterEvent(QDragEnterEvent* event) {
  // Read even while a command runs: the drag may still end in a drop after the command.
  dragged_ = read_drop_(*event->mimeData());
  AnswerDrag(event);
}

void TFormCreationHeaderWave::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(event); }

void TFormCreationHeaderWave::dragLeaveEvent(QDragLeaveEvent* event) {
  dragged_.reset();
  QWidget::dragLeaveEvent(event);
}

void TFormCreationHeaderWave::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = AcceptedDrop(event);
  dragged_.reset();
  if (!path) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  ShowChosenFile(*path);
}

void TFormCreationHeaderWave::setVisible(bool visible) {
  // Before the window is made: a window manager then puts the frame where the window asks to
  // go; a move between the window's making and its showing is taken as the client's place.
  // pos() is where the frame's corner is to go.
  if (visible && !placement_) {
    placement_ = Placement{pos(), FrameMargins()};
    KeepOnScreen();
  }
  QWidget::setVisible(visible);
}

void TFormCreationHeaderWave::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A reparenting window manager tells its frame's size only once the window is mapped: the
  // outer size then grows, and a window fitted by its client area alone may again overflow.
  // A move by the user leaves the frame as it is, and the window where the user put it.
  if (placement_ && FrameMargins() != placement_->frame) KeepOnScreen();
}

QMargins TFormCreationHeaderWave::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void TFormCreationHeaderWave::KeepOnScreen() {
  placement_->frame = FrameMargins();
  const QScreen* on = screen();
  if (!on) return;
  const QRect available = on->availableGeometry();
  const QRect frame(pos(), frameGeometry().size());
  if (available.contains(frame)) return;  // where it is, or where the window manager put it
  // Fitted from the place first asked for, not from where the window seems to be: while the
  // window manager puts its frame around the window, Qt may briefly report the window at the
  // frame's corner, (0, 0), which would send it to the screen's corner.
  const windowlogic::Box placed = windowlogic::PlaceOnWorkArea(
      {placement_->wanted.x(), placement_->wanted.y(), frame.width(), frame.height()},
      {available.x(), available.y(), available.width(), available.height()});
  if (QPoint(placed.left, placed.top) != frame.topLeft()) move(placed.left, placed.top);
}

std::optional<QString> TFormCreationHeaderWave::RunOpenDialog(const QString& title) {
  const QString usual_title = OpenDialogDic->windowTitle();
  OpenDialogDic->setWindowTitle(title);
  const int answer = OpenDialogDic->exec();
  OpenDialogDic->setWindowTitle(usual_title);
  // A name completion list left open by Enter would stay on screen without its dialog.
  for (QCompleter* completer : OpenDialogDic->findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  if (answer != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = OpenDialogDic->selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

std::string TFormCreationHeaderWave::FilePath() const {
  return QFile::encodeName(EditFichier->text()).toStdString();
}

std::string TFormCreationHeaderWave::Caption(header::ValueLabel label) const {
  return ValueLabelWidget(label)->text().toStdString();
}

void TFormCreationHeaderWave::SetCaption(header::ValueLabel label, const std::string& text) {
  QLabel* widget = ValueLabelWidget(label);
  widget->setText(QString::fromStdString(text));
  widget->adjustSize();
}

void TFormCreationHeaderWave::ClearLines(header::LineList list) { LineListWidget(list)->clear(); }

void TFormCreationHeaderWave::AddLine(header::LineList list, const std::string& line) {
  LineListWidget(list)->addItem(QString::fromStdString(line));
}

QLabel* TFormCreationHeaderWave::ValueLabelWidget(header::ValueLabel label) const {
  switch (label) {
    case header::ValueLabel::kSize:
      return LabelSize;
    case header::ValueLabel::kRiff:
      return LabelRIFF;
    case header::ValueLabel::kRiffHex:
      return LabelRIFFH;
    case header::ValueLabel::kOffsetData:
      return LabelOffsetDATA;
    case header::ValueLabel::kData:
      return LabelDATA;
    case header::ValueLabel::kDataHex:
      return LabelDATAH;
    case header::ValueLabel::kInfoChunk:
      return LabelInfoChunk;
  }
  return LabelSize;
}

QListWidget* TFormCreationHeaderWave::LineListWidget(header::LineList list) const {
  return list == header::LineList::kHeader ? ListBox1 : ListBox2;
}
