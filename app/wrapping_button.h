#pragma once
// A push button whose caption wraps onto as many lines as its width needs, as "List WaveFormat"
// does on its tall, narrow button. text() stays the caption as given.

#include <QPushButton>

class WrappingButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
