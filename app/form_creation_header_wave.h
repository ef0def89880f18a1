#pragma once
// The program's one window, "Création header wave": the choice of the file, the three commands
// on it ("List Header", "Corriger un fichier", "List WaveFormat"), and the value labels and line
// lists the header tools fill. The window does no file work itself; each click handler asks
// windowlogic::CommandWindow, which runs the commands for both windows, to run the header tools,
// which reach the window through header::HeaderView. This class gives the Qt part: the widgets,
// their events, the boxes, the cursor and Qt's event loop. Besides the dialog, the file can come
// from the command line or be dropped on the window.

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "windowlogic/command_window.h"

class QAbstractEventDispatcher;
class QCloseEvent;
class QDropEvent;
class QMimeData;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormCreationHeaderWave : public QWidget, public windowlogic::CommandWindow {
  Q_OBJECT

 public:
  // Asks the user for the file to work on: its full path, or nothing when they cancel.
  using FileChooser = std::function<std::optional<QString>()>;

  explicit TFormCreationHeaderWave(QWidget* parent = nullptr);
  ~TFormCreationHeaderWave() override;

  // Replaces the open-file dialog, e.g. by a test's answer.
  void SetFileChooser(FileChooser chooser);
  // Replaces the open-file dialog where it asks for the reference recording of a rebuild.
  void SetReferenceChooser(FileChooser chooser);

  // What a drag carries, as the file to work on (app::DroppedFile); replaceable, e.g. by a test
  // that counts its looks at the file system.
  using DropReader = std::function<std::optional<QString>(const QMimeData&)>;
  void SetDropReader(DropReader reader);

  // Shows `path` as the file to work on, as "Sélectionner" does with the dialog's answer.
  void ShowChosenFile(const QString& path);

  // The first show places the window on its screen (see KeepOnScreen).
  void setVisible(bool visible) override;

  // header::HeaderView
  std::string FilePath() const override;
  std::string Caption(header::ValueLabel label) const override;
  void SetCaption(header::ValueLabel label, const std::string& text) override;
  void ClearLines(header::LineList list) override;
  void AddLine(header::LineList list, const std::string& line) override;

 public slots:
  void ButtonSelectClick();
  void Button5Click();
  void ButtonCorrectClick();
  void ButtonFormatClick();

 protected:
  // A dropped file is chosen as with "Sélectionner", but only between commands: a command
  // works on the file chosen when it started. What the drag carries is read once, as it
  // enters: on a hung network mount every look at the file system may hang.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // The window opens at its designed place when the screen has room for it, else moved whole
  // onto the screen; again when the window manager tells its frame only after the window shows.
  void moveEvent(QMoveEvent* event) override;

  // Not while a command runs: the window closes once it has ended.
  void closeEvent(QCloseEvent* event) override;

  // windowlogic::CommandWindow: Qt's part.
  void ChooseFile() override;
  void ShowBusyCursor(bool busy) override;
  void ShowErrorKindBox(const std::string& text) override;
  void ShowDefaultErrorBox(const std::string& text) override;
  void PostRunHeldBack() override;
  void CloseWindow() override;
  void PumpNonInputEvents(bool wait) override;
  void WakeUp() override;
  bool AskRebuild(const std::string& text) override;
  std::optional<std::string> ChooseReferenceFile() override;
  void ShowChosenPath(const std::string& path) override;

 private:
  std::optional<QString> AcceptedDrop(const QDropEvent* event) const;
  void AnswerDrag(QDragMoveEvent* event) const;
  std::optional<QString> RunOpenDialog(const QString& title = QString());
  void KeepOnScreen();
  QMargins FrameMargins() const;
  QLabel* ValueLabelWidget(header::ValueLabel label) const;
  QListWidget* LineListWidget(header::LineList list) const;

  // The components, in the order the form declares them.
  QLineEdit* EditFichier;
  QLabel* LabelRIFF;
  QLabel* Label5;
  QLabel* LabelRIFFH;
  QLabel* Label1;
  QPushButton* Button5;
  QListWidget* ListBox1;
  QPushButton* ButtonCorrect;
  QLabel* Label2;
  QLabel* LabelSize;
  QLabel* Label4;
  QLabel* LabelOffsetDATA;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* LabelDATA;
  QLabel* LabelDATAH;
  QLabel* Label8;
  QLabel* LabelInfoChunk;
  QFileDialog* OpenDialogDic;
  QPushButton* ButtonSelect;
  QListWidget* ListBox2;
  QPushButton* ButtonFormat;

  FileChooser choose_file_;
  FileChooser choose_reference_;
  DropReader read_drop_;
  std::optional<QString> dragged_;  // the file the drag over the window carries, if any

  // The busy cursor is set over the whole application; restored when the window goes.
  bool busy_cursor_ = false;
  // The event loop of the window's thread, which a sync's helper thread wakes.
  QAbstractEventDispatcher* dispatcher_ = nullptr;

  // Where the window's frame was to go when it first showed, and the frame it was last fitted
  // to the screen with; none until then.
  struct Placement {
    QPoint wanted;
    QMargins frame;
  };
  std::optional<Placement> placement_;
};
