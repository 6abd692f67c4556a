// What the personnel-file tests share: a world with the main connection
// open and the employee windows registered, message checks, the stored
// rows of a table, and the report windows' scripted preview.
#pragma once
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/MainVelora.h"
#include "employees/MarcoExpediente.h"
#include "employees/Registro.h"
#include "platform/report/Exports.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Preview.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/PersonnelFile.h"
#include "testing/report/ReportKit.h"

namespace velora::testing {

class PersonnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasEmpleados();
    ASSERT_TRUE(w.main->ConnectDB());
    // Every preview is kept as a PDF.
    report.onModal = [this](QDialog& d) {
      if (auto* p = dynamic_cast<velora::report::ReportPreview*>(&d)) {
        const QString path = pdfDir.path() + QStringLiteral("/vista%1.pdf").arg(previews.size() + 1);
        QFile f(path);
        QString error;
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && velora::report::writePdf(p->report(), &f, &error))
            << error.toStdString();
        previews.push_back(path);
        pages.push_back(p->report().pageCount());
      }
      return int(QDialog::Accepted);
    };
  }

  // The messages shown since the last call, as "text" (caption and icon
  // checked where a test names them).
  QStringList messages() {
    const QStringList t = w.script.texts();
    w.script.messages.clear();
    return t;
  }
  void expectMessage(const QString& text, const QString& caption = {}, velora::ui::Icon icon = velora::ui::Icon::None) {
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.texts().join(" / ").toStdString();
    EXPECT_EQ(w.script.messages[0].text, text);
    if (!caption.isEmpty()) {
      EXPECT_EQ(w.script.messages[0].caption, caption);
    }
    if (icon != velora::ui::Icon::None) {
      EXPECT_EQ(w.script.messages[0].icon, icon);
    }
    w.script.messages.clear();
  }
  int count(const QString& sql) { return w.value(sql).toInt(); }
  void clearLog() { QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt"); }

  // The print menu's items of a window.
  static bool imprimir(velora::employees::MarcoExpediente& win) { return win.mnuImprimir->imprimir(0); }
  static bool disenar(velora::employees::MarcoExpediente& win) { return win.mnuImprimir->disenar(0); }

  // The last preview's text, from its PDF.
  QString previewPdfText() { return previews.empty() ? QString() : velora::testing::report::pdfText(previews.back()); }

  EmployeesWorld w;
  velora::testing::report::ReportScript report;
  QTemporaryDir pdfDir;
  QStringList previews;    // the PDF of each preview shown
  std::vector<int> pages;  // and its number of pages
};

}  // namespace velora::testing
