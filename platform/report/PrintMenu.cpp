/*
 * Builds the print drop-down of a window and runs its commands against the stored templates.
 * Printing and designing share one path: the window's prepare check, then loadStored to bring the
 * report object up to date, then the preview or the designer. The other two commands only change
 * what is stored, and the next print or design picks that up. Commands find their layout by its
 * index in layouts_, and the store and the reports are used through plain pointers that this class
 * never deletes.
 */
#include "platform/report/PrintMenu.h"

#include <QApplication>
#include <QMenu>

#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Report.h"
#include "platform/report/ReportStore.h"
#include "platform/report/WorkingFolder.h"
#include "platform/Application.h"

namespace velora::report {

namespace {
const QString kContext = QStringLiteral("Reportes");

QString caption() { return ui::messageCaption(); }

void tellError(const QString& text, QWidget* parent) {
  ui::messageBox(text, caption(), ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, parent);
}
}  // namespace

PrintMenu::PrintMenu(TemplateStore* store, QWidget* owner) : QObject(owner), store_(store), owner_(owner) {}

PrintMenu::~PrintMenu() { delete menu_; }

int PrintMenu::addLayout(Layout layout) {
  layouts_.push_back(std::move(layout));
  // The built menu lacks the new layout, so it is dropped and the next call of menu() builds
  // another. A pointer obtained from menu() earlier is dead after this.
  delete menu_;
  menu_ = nullptr;
  return int(layouts_.size()) - 1;
}

QMenu* PrintMenu::menu() {
  if (menu_) return menu_;
  menu_ = new QMenu(owner_);
  for (int i = 0; i < int(layouts_.size()); ++i) {
    const Layout& l = layouts_[size_t(i)];
    QMenu* target = menu_;
    if (layouts_.size() > 1) {
      if (grouping_ == Grouping::SubMenus) target = menu_->addMenu(l.caption);
      else menu_->addSection(l.caption);
    }
    // The actions capture the index and not a reference, because layouts_ may move its elements
    // when it grows.
    target->addAction(QStringLiteral("Imprimir"), this, [this, i] { imprimir(i); });
    target->addAction(QStringLiteral("Diseñar"), this, [this, i] { disenar(i); });
    target->addAction(QStringLiteral("Original"), this, [this, i] { original(i); });
    if (l.withArchivo) target->addAction(QStringLiteral("Archivo"), this, [this, i] { archivo(i); });
  }
  return menu_;
}

bool PrintMenu::loadStored(const Layout& l) {
  bool ok = true;
  const QString path = store_->TraeReporte(l.key, &ok);
  // A failed lookup stops the command; it is not the same as finding nothing stored, which goes on
  // below.
  if (!ok) return false;
  if (path.trimmed().isEmpty()) {
    // Nothing stored: the built-in design is loaded only if the report asks for it and holds
    // another one; otherwise the report keeps the design it has.
    if (l.report->builtinWhenNothingStored() && !l.report->isBuiltin()) l.report->loadBuiltin();
    return true;
  }
  QString error;
  if (!l.report->loadFromFile(path.trimmed(), &error)) {
    // A stored row that is no layout: say so and print with the built-in one.
    RegistraError(kContext, QStringLiteral("El reporte guardado %1 no es un diseño válido").arg(l.key), error);
    tellError(QStringLiteral("El reporte guardado no es un diseño de reporte válido; se usa el diseño original.\r\r") +
                  error,
              owner_);
    l.report->loadBuiltin();
  }
  return true;
}

bool PrintMenu::imprimir(int index) {
  if (index < 0 || index >= int(layouts_.size())) return false;
  const Layout& l = layouts_[size_t(index)];
  if (l.prepare && !l.prepare()) return false;
  if (!loadStored(l)) return false;
  return l.report->showReport(owner_);
}

bool PrintMenu::disenar(int index) {
  if (index < 0 || index >= int(layouts_.size())) return false;
  const Layout& l = layouts_[size_t(index)];
  if (l.prepare && !l.prepare()) return false;
  if (!loadStored(l)) return false;
  l.report->designReport(owner_);
  // The question comes after the designer closes. Answering no stores nothing and returns false,
  // though the report object is not reloaded here.
  if (!ui::askYesNo(QStringLiteral("¿Desea guardar los cambios?"), caption(), ui::Icon::Information, owner_)) return false;
  QString error;
  const QString file = workingFile(l.key, &error);
  if (file.isEmpty()) {
    RegistraError(kContext, QStringLiteral("No se pudo crear la carpeta de trabajo de los reportes"), error);
    tellError(QStringLiteral("No se pudo crear la carpeta de trabajo de los reportes \r\r") + error, owner_);
    return false;
  }
  // The design is written to a working file first, because the store takes a file path and not the
  // report itself.
  if (!l.report->saveToFile(file, &error)) {
    RegistraError(kContext, QStringLiteral("Error al guardar el reporte"), error);
    tellError(QStringLiteral("Error al guardar el reporte \r\r") + error, owner_);
    return false;
  }
  // A failed store keeps the edits in the report object for another try.
  return store_->ActualizaReporte(l.key, file);
}

bool PrintMenu::archivo(int index) {
  if (index < 0 || index >= int(layouts_.size())) return false;
  const Layout& l = layouts_[size_t(index)];
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::Open;
  request.title = QStringLiteral("Abrir diseño de reporte");
  request.fileName = QStringLiteral("*.vrl");
  request.filter = QStringLiteral("*.vrl");
  request.defaultSuffix = QStringLiteral("vrl");
  const QString path = ui::fileDialog(request, owner_).trimmed();
  // Cancelling the dialog also gives an empty path, so it shows this message too.
  if (path.isEmpty()) {
    ui::showMessage(QStringLiteral("Seleccione un archivo válido"), owner_);
    return false;
  }
  QString error;
  // Read only as a check: a file that does not parse never replaces the stored design. The layout
  // read is thrown away.
  if (!readLayoutFile(path, &error)) {
    RegistraError(kContext, QStringLiteral("El archivo no es un diseño de reporte válido"), path + QStringLiteral(": ") + error);
    tellError(QStringLiteral("El archivo no es un diseño de reporte válido\r\r") + error, owner_);
    return false;
  }
  return store_->ActualizaReporte(l.key, path);
}

bool PrintMenu::original(int index) {
  if (index < 0 || index >= int(layouts_.size())) return false;
  // An empty path takes the place of the design; loadStored treats a blank path as nothing stored.
  return store_->ActualizaReporte(layouts_[size_t(index)].key, QString());
}

}  // namespace velora::report
