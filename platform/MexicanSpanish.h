#pragma once
#include <QPointer>
#include <QTranslator>

namespace velora::ui {

// Qt's own Spanish texts (file dialogs and the like) are Spain's: they say
// "fichero" where the programs' Mexican Spanish says "archivo". Installed
// after Qt's translator, this one gives Qt's texts with those words changed.
class MexicanSpanish : public QTranslator {
 public:
  MexicanSpanish(const QTranslator* qtTexts, QObject* parent);
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

  // "Nombre de fichero:" → "Nombre de archivo:", keeping plural and capitals.
  static QString mexican(const QString& text);

 private:
  QPointer<const QTranslator> qtTexts_;
};

}  // namespace velora::ui
