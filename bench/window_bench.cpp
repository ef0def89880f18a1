// The window stays responsive: "Corriger un fichier" on a 3 GiB recording, from the click to the
// repainted value labels, costs what it costs on a 1 KiB one. Both recordings were cut off (both
// size fields 0, an INFO list behind the audio); the 3 GiB one is sparse. Each iteration damages
// the file again, puts the labels back to their first captions (so that the correction really
// changes and repaints them), clicks, and lets the window paint.
//
//   correction   Qt Test's own measure, one row per size
//   alternating  the windows clicked in turn, WINDOW_BENCH_ROUNDS times (default 300), each
//                click timed alone; prints the median of each and the ratios. A third window,
//                on a sparse recording of 2,000,000,000 bytes, shows numbers as long as the
//                3 GiB one's: drawing a 10-digit number costs more than a 4-digit one, and
//                that comparison leaves the file's size as the only difference.
//
//   QT_QPA_PLATFORM=offscreen window_bench [-median N] [Qt Test options]

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/form_creation_header_wave.h"
#include "bench/wave_files.h"
#include "header/correction.h"

namespace {

constexpr std::uint64_t kSmall = 1024;
constexpr std::uint64_t kLarge = 3ull << 30;
constexpr std::uint64_t kTenDigits = 2'000'000'000;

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
    for (const std::uint64_t size : {kSmall, kLarge, kTenDigits}) {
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
    QTest::newRow("2000000000 bytes") << quint64{kTenDigits};
  }

  void correction() {
    QFETCH(quint64, size);
    Bench bench(Path(size), size);
    QVERIFY(bench.Ready());
    QBENCHMARK { bench.Click(); }
    QVERIFY(bench.Repaired());
  }

  void alternating() {
    const int rounds = qEnvironmentVariableIntValue("WINDOW_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("WINDOW_BENCH_ROUNDS")
                           : 300;
    Bench small(Path(kSmall), kSmall);
    Bench large(Path(kLarge), kLarge);
    Bench ten_digits(Path(kTenDigits), kTenDigits);
    QVERIFY(small.Ready() && large.Ready() && ten_digits.Ready());
    Bench* const benches[] = {&small, &large, &ten_digits};
    std::vector<double> us[3];
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < 3; ++k) {
        const int which = (round + k) % 3;  // each window in each place of the order in turn
        us[which].push_back(benches[which]->TimedClick());
      }
    }
    QVERIFY(small.Repaired() && large.Repaired() && ten_digits.Repaired());
    const double s = Median(us[0]);
    const double l = Median(us[1]);
    const double t = Median(us[2]);
    qInfo("click to repainted labels, median of %d: 1 KiB %.1f us, 3 GiB %.1f us, "
          "2000000000 bytes %.1f us; 3 GiB / 1 KiB %.3f, 3 GiB / 2000000000 bytes %.3f",
          rounds, s, l, t, l / s, l / t);
  }

 private:
  std::string Path(std::uint64_t size) const {
    return folder_.filePath(QStringLiteral("rec-%1.wav").arg(size)).toStdString();
  }
  static void Damage(const std::string& path, std::uint64_t size) {
    bench::DamageRecording(path, bench::Damage::kCutOff, size, bench::InfoList(1).size());
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  // A shown window with one recording chosen.
  class Bench {
   public:
    Bench(std::string path, std::uint64_t size) : path_(std::move(path)), size_(size) {
      window_.SetFileChooser([this] { return std::optional<QString>(QString::fromStdString(path_)); });
      window_.ButtonSelectClick();
      window_.show();
      exposed_ = QTest::qWaitForWindowExposed(&window_);
      button_ = window_.findChild<QPushButton*>(QStringLiteral("ButtonCorrect"));
      if (auto* label = window_.findChild<QLabel*>(QStringLiteral("LabelDATA")))
        label->installEventFilter(&paints_);
    }
    bool Ready() const { return exposed_ && button_ != nullptr; }

    // Damages the file and resets the labels (untimed by TimedClick), clicks, lets it paint.
    void Click() {
      Prepare();
      ClickAndPaint();
    }
    double TimedClick() {
      Prepare();
      QElapsedTimer timer;
      timer.start();
      ClickAndPaint();
      return static_cast<double>(timer.nsecsElapsed()) / 1000.0;
    }

    // The labels show the whole file's sizes, and were painted.
    bool Repaired() const {
      const auto [riff, data] = bench::RightSizes(size_, bench::InfoList(1).size());
      return window_.Caption(header::ValueLabel::kRiff) == std::to_string(riff) &&
             window_.Caption(header::ValueLabel::kData) == std::to_string(data) &&
             paints_.paints > 0;
    }

   private:
    void Prepare() {
      Damage(path_, size_);
      for (const header::ValueLabel label : header::kAllValueLabels)
        window_.SetCaption(label, header::kInitialCaption);
    }
    void ClickAndPaint() {
      QTest::mouseClick(button_, Qt::LeftButton);
      QCoreApplication::processEvents();
    }

    const std::string path_;
    const std::uint64_t size_;
    PaintCounter paints_;  // outlives the window it watches
    TFormCreationHeaderWave window_;
    QPushButton* button_ = nullptr;
    bool exposed_ = false;
  };

  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/wavheader-window-bench-XXXXXX")};
};

QTEST_MAIN(WindowBench)
#include "window_bench.moc"
