#pragma once
// The program's one window, "Création header wave": the choice of the file, the three commands
// on it ("List Header", "Corriger un fichier", "List WaveFormat"), and the value labels and line
// lists the header tools fill. The window does no file work itself; each click handler calls
// the header tools, which reach the window through header::HeaderView. Besides the dialog, the
// file can come from the command line or be dropped on the window.

#include <QMargins>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "header/header_view.h"

class QDropEvent;
class QMimeData;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormCreationHeaderWave : public QWidget, public header::HeaderView {
  Q_OBJECT

 public:
  // Asks the user for the file to work on: its full path, or nothing when they cancel.
  using FileChooser = std::function<std::optional<QString>()>;

  explicit TFormCreationHeaderWave(QWidget* parent = nullptr);
  ~TFormCreationHeaderWave() override;

  // Replaces the open-file dialog, e.g. by a test's answer.
  void SetFileChooser(FileChooser chooser);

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
  void ShowErrorDialog(const std::string& text) override;
  void RepaintPending() override;
  void RunWhileRepainting(const std::function<void()>& work) override;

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

 private:
  enum class Command { kSelectFile, kListHeader, kCorrect, kListWaveFormat };

  void Run(Command command);
  void ShowBusy(bool busy);
  void RunNextDeferred();
  void Execute(Command command);
  void ChooseFile();
  std::optional<QString> AcceptedDrop(const QDropEvent* event) const;
  void AnswerDrag(QDragMoveEvent* event) const;
  std::optional<QString> RunOpenDialog();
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
  DropReader read_drop_;
  std::optional<QString> dragged_;  // the file the drag over the window carries, if any

  // A command asked for while another runs (a click delivered by a dialog's or the repaint's
  // event processing) waits until the running one has ended, so two commands never interleave
  // on the same labels and file.
  bool command_running_ = false;
  std::deque<Command> deferred_;

  // The busy cursor is on (over the whole application) while a command works on the file,
  // until its bytes are on the disk; it is off while a box waits for the user.
  bool busy_ = false;

  // Where the window's frame was to go when it first showed, and the frame it was last fitted
  // to the screen with; none until then.
  struct Placement {
    QPoint wanted;
    QMargins frame;
  };
  std::optional<Placement> placement_;
};
