#include "app/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <QPushButton>
#include <QString>

#include "windowlogic/rebuild_offer.h"

namespace app {
namespace {

// The window's own title: the application's display name would be the program's file name.
QString WindowTitle(const QWidget* parent) {
  return parent ? parent->window()->windowTitle() : QGuiApplication::applicationDisplayName();
}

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
  RunErrorBox(parent, WindowTitle(parent), text);
}

bool AskRebuildBox(QWidget* parent, const QString& text) {
  namespace words = windowlogic::rebuild_offer;
  QMessageBox box(QMessageBox::Question, WindowTitle(parent), text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* choose =
      box.addButton(QString::fromUtf8(words::kChooseButton), QMessageBox::AcceptRole);
  QPushButton* cancel =
      box.addButton(QString::fromUtf8(words::kCancelButton), QMessageBox::RejectRole);
  box.setDefaultButton(choose);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == choose;
}

}  // namespace app
