// The window stays responsive: "Corriger un fichier" on a 3 GiB recording, from the click to the
// repainted value labels, costs what it costs on a 1 KiB one. Both recordings were cut off (both
// size fields 0, an INFO list behind the audio); the 3 GiB one is sparse. Each iteration damages
// the file again, puts the labels back to their first captions (so that the correction really
// changes and repaints them), clicks, and lets the window paint.
//
//   QT_QPA_PLATFORM=offscreen window_bench [-median N] [Qt Test options]

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "app/form_creation_header_wave.h"
#include "bench/wave_files.h"
#include "header/correction.h"

namespace {

constexpr std::uint64_t kSmall = 1024;
constexpr std::uint64_t kLarge = 3ull << 30;

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

class WindowBench : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    for (const std::uint64_t size : {kSmall, kLarge}) {
      const std::string path = Path(size);
      bench::MakeRecording(path, size, bench::Audio::kSparse);
      Damage(path, size);
      // A declined file would open a modal dialog and stall the benchmark; find out first.
      header::MemoryView view(path);
      QVERIFY2(header::CorrectFile(view), path.c_str());
    }
  }

  void correction_data() {
    QTest::addColumn<quint64>("size");
    QTest::newRow("1 KiB") << quint64{kSmall};
    QTest::newRow("3 GiB") << quint64{kLarge};
  }

  void correction() {
    QFETCH(quint64, size);
    const std::string path = Path(size);

    TFormCreationHeaderWave window;
    window.SetFileChooser([&] { return std::optional<QString>(QString::fromStdString(path)); });
    window.ButtonSelectClick();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("ButtonCorrect"));
    auto* data_label = window.findChild<QLabel*>(QStringLiteral("LabelDATA"));
    QVERIFY(button && data_label);
    PaintCounter counter;
    data_label->installEventFilter(&counter);

    QBENCHMARK {
      Damage(path, size);
      for (const header::ValueLabel label : header::kAllValueLabels)
        window.SetCaption(label, header::kInitialCaption);
      QTest::mouseClick(button, Qt::LeftButton);
      QCoreApplication::processEvents();
    }

    const auto [riff, data] = bench::RightSizes(size, bench::InfoList(1).size());
    QCOMPARE(window.Caption(header::ValueLabel::kRiff), std::to_string(riff));
    QCOMPARE(window.Caption(header::ValueLabel::kData), std::to_string(data));
    QVERIFY(counter.paints > 0);
  }

 private:
  std::string Path(std::uint64_t size) const {
    return folder_.filePath(QStringLiteral("rec-%1.wav").arg(size)).toStdString();
  }
  static void Damage(const std::string& path, std::uint64_t size) {
    bench::DamageRecording(path, bench::Damage::kCutOff, size, bench::InfoList(1).size());
  }

  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/wavheader-window-bench-XXXXXX")};
};

QTEST_MAIN(WindowBench)
#include "window_bench.moc"
