// The employee record's ID card: what it prints, its bar code, the photo,
// an employee who is gone and the layout store under key -1.
#include <QMenu>
#include <QSqlQuery>

#include "employees/Credencial.h"
#include "employees/Expedientes.h"
#include "employees/tests/PersonnelFixture.h"
#include "platform/IntegerEdit.h"
#include "platform/report/PrintMenu.h"

namespace {

using velora::testing::PersonnelTest;

// Prints the ID card of employee 4217 through the employee window and checks what reaches the
// preview. SetUp inserts that employee and wraps the fixture's dialog hook, so a report preview
// adds its photo count to photos before the earlier hook answers the dialog. The tests load the
// employee with TraeEmpleado, print through imprimir, and then compare the messages, the page
// text, the decoded bar code or the Reportes row under key -1. The employee has to be loaded
// before printing, otherwise a message appears instead of a card.
class IdCard : public PersonnelTest {
 protected:
  // The base SetUp runs first because the employee row and the hook below use the database and the
  // report object of the fixture.
  void SetUp() override {
    PersonnelTest::SetUp();
    velora::testing::InsertEmployee(w.db(), 4217, "Ana", "López", "Ruiz",
                                    {{"Calle", "Reforma"}, {"NumeroExterior", "222"}, {"Colonia", "Juárez"}});
    // What each preview placed: the photo's picture or nothing.
    report.onModal = [this, previous = report.onModal](QDialog& d) {
      if (auto* p = dynamic_cast<velora::report::ReportPreview*>(&d)) {
        int fotos = 0;
        // Counts over all pages of the report. A "Foto" object with a negative resource was placed
        // without a picture and is not counted.
        for (const auto& page : p->report().pages)
          for (const auto& item : page.items)
            if (item.object->name == "Foto" && item.resource >= 0) ++fotos;
        photos.push_back(fotos);
      }
      // The earlier hook still decides how the dialog ends, so wrapping it changes nothing for the
      // fixture.
      return previous(d);
    };
  }
  bool imprimir(TfrmExpedientes& win) { return win.credencial->menuImprimir->imprimir(0); }
  std::vector<int> photos;
};

TEST_F(IdCard, ThePrintedCardCarriesTheNameTheCompanyAndTheKeyAsABarCode) {
  velora::testing::InsertTerminalUser(w.db(), 4217, 1, velora::testing::JpegBytes(Qt::red));
  TfrmExpedientes win;
  QStringList items;
  for (QAction* a : win.btnImprimir->menu()->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Imprimir", "Diseñar", "Original"}));
  win.TraeEmpleado(4217);
  ASSERT_TRUE(imprimir(win));
  ASSERT_EQ(pages, std::vector<int>{1});
  EXPECT_EQ(photos, std::vector<int>{1});
  const QString text = previewPdfText();
  for (const char* t : {"Ana López Ruiz", "Firma del Empleado", "Empresa de Prueba", "Empleado:", "4217",
                        "Reforma 222", "Juárez", "Velora 3.0"})
    EXPECT_TRUE(text.contains(t)) << t;
  // Decodes the bar code from the rendered page, so it proves the drawn bars are readable and not
  // just that the key was passed on.
  const QStringList codes =
      velora::testing::report::decodeBarcodes(velora::testing::report::pdfPage(previews.back(), 300));
  EXPECT_EQ(codes, QStringList{"4217"});
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join('\n').toStdString();
}

TEST_F(IdCard, WithoutAPhotoOrAnEmployeeTheCardSaysSo) {
  TfrmExpedientes win;
  // No employee loaded.
  EXPECT_FALSE(imprimir(win));
  expectMessage("Seleccione un Empleado");
  // No terminal user: the card prints without a photo.
  win.TraeEmpleado(4217);
  ASSERT_TRUE(imprimir(win));
  EXPECT_EQ(photos, std::vector<int>{0});
  // Deleted meanwhile: said, the window empties and nothing prints.
  w.exec("DELETE FROM Empleados WHERE ClaveEmpleado = 4217");
  // The window still holds 4217 here, so printing has to look the row up again to notice it is
  // gone.
  EXPECT_FALSE(imprimir(win));
  expectMessage("La clave de Empleado 4217 no ha sido registrada");
  EXPECT_EQ(win.lblClaveEmpleado->text(), "");
  EXPECT_EQ(win.edNombre->text(), "");
  // Still the one preview from the print before the deletion.
  EXPECT_EQ(previews.size(), 1);
  EXPECT_FALSE(win.credencial->menuImprimir->disenar(0));
  expectMessage("Seleccione un Empleado");
}

TEST_F(IdCard, OriginalPutsTheBuiltInCardBack) {
  const QByteArray own = velora::testing::report::reportXml(
                             "<band type=\"title\" height=\"6\"><text width=\"80\" height=\"5\">Credencial propia "
                             "[frxDBDataset.\"ClaveEmpleado\"]</text></band>")
                             .toUtf8();
  QSqlQuery q(w.db());
  // A row under key -1 takes the place of the built-in card.
  ASSERT_TRUE(q.prepare("INSERT INTO Reportes (ClaveReporte, Reporte) VALUES (-1, :r)"));
  q.bindValue(":r", own);
  ASSERT_TRUE(q.exec());
  TfrmExpedientes win;
  win.TraeEmpleado(4217);
  ASSERT_TRUE(imprimir(win));
  EXPECT_TRUE(previewPdfText().contains("Credencial propia 4217"));
  // Removes the stored row, so the next print from the same window falls back to the built-in
  // layout.
  win.credencial->menuImprimir->original(0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Reportes WHERE ClaveReporte = -1"), 0);
  ASSERT_TRUE(imprimir(win));
  const QString text = previewPdfText();
  EXPECT_FALSE(text.contains("Credencial propia"));
  EXPECT_TRUE(text.contains("Firma del Empleado"));
}

}  // namespace
