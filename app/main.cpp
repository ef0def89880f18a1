// Start-up: the application object, the one main window, the message loop until it closes.
#include <QApplication>

#include "app/form_creation_header_wave.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  TFormCreationHeaderWave FormCreationHeaderWave;
  FormCreationHeaderWave.show();
  return application.exec();
}
