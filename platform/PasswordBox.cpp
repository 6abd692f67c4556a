#include "platform/PasswordBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>

namespace velora::ui {
namespace {

// The application's style with "*" as the password character. A style
// sheet declaration would not do: under an application style sheet (the
// skins) the widget's own declaration of it is not applied.
class StarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void showStarsInPasswordBox(QLineEdit* box) {
  auto* style = new StarStyle(QStyleFactory::create(QApplication::style()->name()));
  style->setParent(box);
  box->setStyle(style);
  box->setEchoMode(QLineEdit::Password);
}

}  // namespace velora::ui
