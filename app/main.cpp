// Start-up: the command line, the application object, the one main window, the message loop
// until it closes.
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "app/command_line.h"
#include "app/form_creation_header_wave.h"
#include "app/program_icon.h"

namespace {

constexpr int kExitUsage = 2;

std::filesystem::path WorkingFolder() {
  std::error_code error;
  return std::filesystem::current_path(error);  // empty when the folder has gone
}

}  // namespace

int main(int argc, char* argv[]) {
  const app::StartUp start =
      app::ParseCommandLine(std::span<const char* const>(argv + 1, argc - 1), WorkingFolder());
  switch (start.action) {
    case app::StartUp::Action::kHelp:
      std::fputs(app::kHelp, stdout);
      return 0;
    case app::StartUp::Action::kVersion:
      std::puts("wavheader-gui " WAVHEADER_VERSION);
      return 0;
    case app::StartUp::Action::kUsageError:
      std::fprintf(stderr, "wavheader-gui: %s\n%s", start.error.c_str(), app::kUsage);
      return kExitUsage;
    case app::StartUp::Action::kOpenWindow:
      break;
  }

  QApplication application(argc, argv);
  QGuiApplication::setApplicationVersion(QStringLiteral(WAVHEADER_VERSION));
  // Lets a Wayland compositor find the desktop entry, and with it the icon, for the window.
  QGuiApplication::setDesktopFileName(app::kDesktopId);
  TFormCreationHeaderWave FormCreationHeaderWave;
  if (!start.file.empty())
    FormCreationHeaderWave.ShowChosenFile(QFile::decodeName(start.file.c_str()));
  FormCreationHeaderWave.show();
  return application.exec();
}
