#include "app/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <QPushButton>
#include <QString>

namespace app {
namespace {

void RunErrorBox(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);  // an error text is never markup, whatever it holds
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void ShowErrorKindDialog(QWidget* parent, const QString& text) {
  RunErrorBox(parent, QStringLiteral("Erreur"), text);
}

void ShowDefaultErrorBox(QWidget* parent, const QString& text) {
  // The window's own title: the application's display name would be the program's file name.
  const QString title =
      parent ? parent->window()->windowTitle() : QGuiApplication::applicationDisplayName();
  RunErrorBox(parent, title, text);
}

}  // namespace app
