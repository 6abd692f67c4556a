// What the personnel-file layouts print: the personnel-file row and its
// decodings, the lists, the whole file on nine pages, the pages a user may
// not see, a failed preparation and the layout store.
#include <QImage>
#include <QMessageBox>
#include <QSqlQuery>

#include "core/LoginState.h"
#include "employees/DatosPersonales.h"
#include "employees/Escolaridad.h"
#include "employees/ExpedienteReporte.h"
#include "employees/FichaMedica.h"
#include "employees/HistoriaLaboral.h"
#include "employees/ReporteExpedientePorEmpleado.h"
#include "employees/tests/PersonnelFixture.h"
#include "platform/report/DataSet.h"

namespace {

using velora::employees::MarcoExpediente;
using velora::report::MemoryDataSet;
using velora::testing::PersonnelTest;

// Adds readers for a window's report data to the personnel fixture. A test opens the data with
// OpenDataReporte or prints the window first, and then the helpers read the data sets the window
// hands out, so a value is checked as the layouts receive it and not as printed text. What cannot
// be found comes back as a marker text or -1, so a wrong name shows in the failure message.
class PersonnelReport : public PersonnelTest {
 protected:
  // The data set of a window's report after OpenDataReporte, by name.
  static MemoryDataSet* dataSet(const MarcoExpediente& win, const QString& name) {
    // The name is compared exactly. An unknown one gives nullptr, which field and rows below turn
    // into their markers.
    for (MemoryDataSet* d : win.dataSetsReporte())
      if (d->name() == name) return d;
    return nullptr;
  }
  // A field of the personnel-file row as the layouts read it.
  static QString field(const MarcoExpediente& win, const QString& name) {
    // Calling first() puts the set back on its first row at each read, so fields can be read in
    // any order. The three markers keep different cases apart: no set or no row, a column the
    // window's query does not have, and a column that is there but null.
    MemoryDataSet* d = dataSet(win, velora::employees::kDataSetExpediente);
    if (!d || !d->first()) return "<sin fila>";
    if (d->fieldIndex(name) < 0) return "<sin campo>";
    const velora::report::Value v = d->value(name);
    return v.isNull() ? "<null>" : v.toText();
  }
  // A missing set gives -1 and not 0, so a check for an empty list cannot pass because of a
  // misspelt name.
  static int rows(const MarcoExpediente& win, const QString& name) {
    MemoryDataSet* d = dataSet(win, name);
    return d ? d->rowCount() : -1;
  }
};

TEST_F(PersonnelReport, TheHeaderDecodesEveryValueNullIncluded) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana", "López", "", {{"Sexo", "F"}, {"Status", 1}, {"TipoContrato", 2},
                                                                  {"TipoRelacion", 0}, {"ClaveEstado", 9}});
  // Employee 8 carries codes outside the lists, to show where each decoding falls: Sexo X prints
  // Masculino, Status 7 prints Baja, contract 9 and relation -1 both print Otro. State 0 finds no
  // name, so Estado stays null instead of getting a text.
  velora::testing::InsertEmployee(w.db(), 8, "Luis", "", "", {{"Sexo", "X"}, {"Status", 7}, {"TipoContrato", 9},
                                                             {"TipoRelacion", -1}, {"ClaveEstado", 0}});
  // Red goes first and blue last, with an empty picture between them, so the colour read back
  // tells which picture the report took.
  velora::testing::InsertTerminalUser(w.db(), 7, 3, velora::testing::JpegBytes(Qt::red), {}, velora::testing::JpegBytes(Qt::blue));
  TfrmHistoriaLaboral win;
  const struct {
    int key;
    const char* sexo;
    const char* status;
    const char* contrato;
    const char* relacion;
    const char* estado;
  } casos[] = {{7, "Femenino", "Baja Temporal", "Honorarios", "Sindicalizado", "Ciudad de México"},
               {8, "Masculino", "Baja", "Otro", "Otro", "<null>"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.key);
    // The same window is opened for one employee after the other, so a value left over from
    // employee 7 would show up in the checks for 8.
    ASSERT_TRUE(win.OpenDataReporte(c.key));
    EXPECT_EQ(field(win, "Sexo"), c.sexo);
    EXPECT_EQ(field(win, "Status"), c.status);
    EXPECT_EQ(field(win, "TipoContrato"), c.contrato);
    EXPECT_EQ(field(win, "TipoRelacion"), c.relacion);
    EXPECT_EQ(field(win, "Estado"), c.estado);
    EXPECT_EQ(field(win, "Nombre"), c.key == 7 ? "Ana" : "Luis");
    EXPECT_EQ(field(win, "ClavePaisNacimiento"), "<sin campo>") << "only the personal data's row has it";
  }
  // The active photo; none without a terminal user.
  ASSERT_TRUE(win.OpenDataReporte(7));
  MemoryDataSet* fila = dataSet(win, velora::employees::kDataSetExpediente);
  ASSERT_TRUE(fila->first());
  const QImage foto = QImage::fromData(fila->value("Foto").toBytes());
  // JPEG does not keep colours exactly, so the centre is tested for nearness and not for equality.
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(foto), Qt::blue));
  ASSERT_TRUE(win.OpenDataReporte(8));
  EXPECT_EQ(field(win, "Foto"), "<null>");
  // Zero, not -1: the list's data set exists for an employee without jobs, it just has no rows.
  EXPECT_EQ(rows(win, "frxDBDatasetHistoriaLaboral"), 0);
}

TEST_F(PersonnelReport, AgeAndSeniorityAreCompletedYears) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana", "", "",
                                  {{"FechaDeNacimiento", QDateTime(QDate(2000, 12, 31), QTime(0, 0))},
                                   {"FechaDeContratacion", QDateTime(QDate(2020, 2, 29), QTime(0, 0))}});
  // The server's DATEDIFF counts year boundaries: a day after the 23rd
  // birthday's year ends it says 24.
  EXPECT_EQ(w.value("SELECT DATEDIFF(YEAR, FechaDeNacimiento, TIMESTAMP '2024-01-01 10:00') FROM Empleados").toInt(), 24);
  TfrmHistoriaLaboral win;
  // Both values count anniversaries reached. On 1 January 2024 the birthday of 31 December has
  // last come round in 2023, which gives 23, and the hiring of 29 February 2020 has had three
  // anniversaries. On 30 December 2024 the age is still 23, but the fourth anniversary has passed.
  // The last case lies one day before the hiring and gives 0, not a negative number.
  const struct {
    QDate hoy;
    int edad;
    int antiguedad;
  } casos[] = {{QDate(2024, 1, 1), 23, 3},   {QDate(2024, 12, 30), 23, 4}, {QDate(2024, 12, 31), 24, 4},
               {QDate(2021, 2, 27), 20, 0},  {QDate(2021, 2, 28), 20, 1},  {QDate(2020, 2, 28), 19, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.hoy.toString(Qt::ISODate).toStdString());
    // The test clock has to be set before the data is opened, because age and seniority are worked
    // out from it at that moment.
    w.now.set(QDateTime(c.hoy, QTime(10, 0)));
    ASSERT_TRUE(win.OpenDataReporte(7));
    EXPECT_EQ(field(win, "Edad"), QString::number(c.edad));
    EXPECT_EQ(field(win, "Antiguedad"), QString::number(c.antiguedad)) << "29 February counts on 28 February";
  }
}

TEST_F(PersonnelReport, EachLayoutDecodesTheFileAsItsWindowSays) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  velora::testing::InsertEmployee(w.db(), 8, "Luis");  // no personal data, no medical record
  // The first list overrides personal data, the second the medical record. Most of the values lie
  // outside their lists, such as Decidido 7 or GrupoSanguineo 8, and Barco and Cancer hold 2 where
  // a flag means yes at 1. Dominancia 9 gives the bar below a known length.
  velora::testing::InsertPersonnelFile(w.db(), 7,
                                       {{"Decidido", 7}, {"Fiable", 3}, {"TipoLicencia", 1}, {"Barco", 2}, {"Dominancia", 9}},
                                       {{"GrupoSanguineo", 8}, {"ColorDeOjos", 9}, {"ColorDePelo", 7},
                                        {"Discapacidad", 6}, {"Cancer", 2}});
  TfrmDatosPersonales personales;
  TfrmFichaMedica medica;
  TfrmReporteExpedientePorEmpleado expediente;
  ASSERT_TRUE(personales.OpenDataReporte(7));
  ASSERT_TRUE(medica.OpenDataReporte(7));
  ASSERT_TRUE(expediente.OpenDataReporte(7));
  // Personal data: the same in the window's layout and the whole file but
  // for an answer beyond the list.
  for (const MarcoExpediente* win : std::initializer_list<const MarcoExpediente*>{&personales, &expediente}) {
    SCOPED_TRACE(win->windowTitle().toStdString());
    EXPECT_EQ(field(*win, "ClavePaisNacimiento"), "303");
    EXPECT_EQ(field(*win, "Pais"), "México");
    EXPECT_EQ(field(*win, "Nacionalidad2"), "Mexicana");
    EXPECT_EQ(field(*win, "IdiomaLenguaMaterna"), "Español");
    // The row carries the civil status twice, the stored key under the plain name and its decoded
    // text under the name with #2.
    EXPECT_EQ(field(*win, "EstadoCivil"), "1");
    EXPECT_EQ(field(*win, "EstadoCivil#2"), "Casado");
    EXPECT_EQ(field(*win, "ParaViajar"), "Si");
    EXPECT_EQ(field(*win, "CambiarDomicilio"), "No");
    EXPECT_EQ(field(*win, "Barco"), "No") << "a flag other than 1";
    EXPECT_EQ(field(*win, "TipoLicencia"), "A Automovilista y motociclista") << "trimmed";
    EXPECT_EQ(field(*win, "TipoVivienda"), "Rentada");
    EXPECT_EQ(field(*win, "AparienciaPersonal"), "Bueno");
    EXPECT_EQ(field(*win, "Fiable"), "Siempre");
    EXPECT_EQ(field(*win, "Energetico"), "Generalmente");
    EXPECT_EQ(field(*win, "Dominancia"), "9");
  }
  // For the answer 7 the window's own layout falls back to Siempre, the text that answer 3 also
  // gives for Fiable above, while the whole file prints a question mark. The two decodings must
  // stay different.
  EXPECT_EQ(field(personales, "Decidido"), "Siempre");
  EXPECT_EQ(field(expediente, "Decidido"), "?");
  EXPECT_EQ(field(personales, "GrupoSanguineo"), "<sin campo>");
  // The bars: 20 pixels a point, the rest left clear.
  MemoryDataSet* fila = dataSet(personales, velora::employees::kDataSetExpediente);
  ASSERT_TRUE(fila->first());
  const QImage barra = QImage::fromData(fila->value("BarraDominancia").toBytes());
  // The picture is as wide as the highest score: six answers of at most 3 make 18 points, times 20
  // pixels is 360. Dominancia 9 fills 9 * 20 = 180 pixels, so column 179 is the last one painted
  // and column 180 the first clear one.
  ASSERT_EQ(barra.width(), 360);
  EXPECT_GT(qAlpha(barra.pixel(179, 5)), 0);
  EXPECT_EQ(qAlpha(barra.pixel(180, 5)), 0);
  // Medical record.
  for (const MarcoExpediente* win : std::initializer_list<const MarcoExpediente*>{&medica, &expediente}) {
    SCOPED_TRACE(win->windowTitle().toStdString());
    // Values beyond a list do not share one fallback: the blood group prints a question mark, eyes
    // and hair print Otro, the disability prints Otra.
    EXPECT_EQ(field(*win, "GrupoSanguineo"), "?");
    EXPECT_EQ(field(*win, "ColorDeOjos"), "Otro");
    EXPECT_EQ(field(*win, "ColorDePelo"), "Otro");
    EXPECT_EQ(field(*win, "Discapacidad"), "Otra");
    EXPECT_EQ(field(*win, "Cancer"), "No");
    EXPECT_EQ(field(*win, "Diabetes"), "Si");
    EXPECT_EQ(field(*win, "DiabetesObserva"), "Tipo 2");
    EXPECT_EQ(field(*win, "IMC"), "22.86");
    EXPECT_EQ(field(*win, "ResultadoIMC"), "Peso Normal");
  }
  EXPECT_EQ(field(medica, "Pais"), "<sin campo>");
  EXPECT_EQ(rows(expediente, "frxDBDatasetDeportesEmpleado"), 2);
  EXPECT_EQ(rows(expediente, "frxDBDatasetHistoriaLaboral"), 1);

  // Without either row: the row comes from Empleados alone.
  ASSERT_TRUE(expediente.OpenDataReporte(8));
  EXPECT_EQ(field(expediente, "Nombre"), "Luis");
  // With no row to join, plain columns are null but the decoded ones still give a text: flags say
  // No, the civil status says Otro, the answers and the blood group print a question mark. The
  // index prints 0.0 with an empty class.
  EXPECT_EQ(field(expediente, "Pais"), "<null>");
  EXPECT_EQ(field(expediente, "ParaViajar"), "No");
  EXPECT_EQ(field(expediente, "EstadoCivil#2"), "Otro");
  EXPECT_EQ(field(expediente, "Decidido"), "?");
  EXPECT_EQ(field(expediente, "GrupoSanguineo"), "?");
  EXPECT_EQ(field(expediente, "NecesitaLentes"), "No");
  EXPECT_EQ(field(expediente, "IMC"), "0.0");
  EXPECT_EQ(field(expediente, "ResultadoIMC"), "");
  for (const char* lista : {"frxDBDatasetDeportesEmpleado", "frxDBDatasetPasatiemposEmpleado", "frxDBDatasetEscolaridad",
                            "frxDBDatasetHabilidades", "frxDBDatasetIdiomaEmpleado", "frxDBDatasetSoftwareEmpleado",
                            "frxDBDatasetHistoriaLaboral"})
    EXPECT_EQ(rows(expediente, lista), 0) << lista;
}

TEST_F(PersonnelReport, TheWholeFilePrintsNinePagesAndEachWindowItsOwn) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana", "López", "Ruiz");
  velora::testing::InsertPersonnelFile(w.db(), 7);
  TfrmReporteExpedientePorEmpleado expediente;
  expediente.TraeEmpleado(7);
  ASSERT_TRUE(imprimir(expediente));
  // The vector gets one entry for each preview, so this checks both that there was a single
  // preview and that it had nine pages.
  ASSERT_EQ(pages, std::vector<int>{9});
  const QString text = previewPdfText();
  for (const char* t : {"Expediente", "Datos Generales", "Datos Personales", "Datos Personales (continuación...)",
                        "Rasgos de Personalidad", "Ficha Medica", "Escolaridad", "Historia Laboral", "Página 9",
                        "Empresa de Prueba", "Ana López Ruiz", "Básquetbol", "Música", "Peso Normal", "Alemán", "Acme",
                        "10 ene 2011", "$12,000.00"})
    EXPECT_TRUE(text.contains(t)) << t;
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join('\n').toStdString();

  // The page counts fit together with those of the next test: the general page is in each window's
  // layout, the personal data add four pages and the medical record one, hence 1 + 4 = 5 and 1 + 1
  // = 2.
  const struct {
    const char* clase;
    int paginas;
    const char* titulo;
  } ventanas[] = {{"TfrmDatosPersonales", 5, "Rasgos de Personalidad"},
                  {"TfrmFichaMedica", 2, "Ficha Medica"},
                  {"TfrmEscolaridad", 2, "Soldadura"},
                  {"TfrmHistoriaLaboral", 2, "Analista"}};
  for (const auto& v : ventanas) {
    SCOPED_TRACE(v.clase);
    std::unique_ptr<MarcoExpediente> win;
    if (QString(v.clase) == "TfrmDatosPersonales") win = std::make_unique<TfrmDatosPersonales>();
    else if (QString(v.clase) == "TfrmFichaMedica") win = std::make_unique<TfrmFichaMedica>();
    else if (QString(v.clase) == "TfrmEscolaridad") win = std::make_unique<TfrmEscolaridad>();
    else win = std::make_unique<TfrmHistoriaLaboral>();
    win->TraeEmpleado(7);
    ASSERT_TRUE(imprimir(*win));
    // The earlier previews of this test are still in the vector, so the last entry is the one that
    // belongs to this window.
    EXPECT_EQ(pages.back(), v.paginas);
    const QString t = previewPdfText();
    EXPECT_TRUE(t.contains("Datos Generales"));
    EXPECT_TRUE(t.contains(v.titulo));
    EXPECT_TRUE(t.contains(QString("Página %1").arg(v.paginas)));
  }
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join('\n').toStdString();
}

TEST_F(PersonnelReport, TheWholeFileLeavesOutWhatTheUserMayNotSee) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  velora::testing::InsertPersonnelFile(w.db(), 7);
  // Nine pages less one for the medical record gives 8, less four for the personal data gives 5,
  // and less both gives 4.
  const struct {
    const char* caso;
    QChar personales, medica;
    int paginas;
  } casos[] = {{"without the medical record", '1', '0', 8},
               {"without the personal data", '0', '1', 5},
               {"without either", '0', '0', 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // The string is built afresh in each round, so a right taken away in one case does not carry
    // over to the next. Positions count from zero: 61 governs the personal data and 62 the medical
    // record, and both have to be set before the window is used.
    PermisosUsuario = QString(80, '1');
    PermisosUsuario[61] = c.personales;
    PermisosUsuario[62] = c.medica;
    TfrmReporteExpedientePorEmpleado win;
    win.TraeEmpleado(7);
    ASSERT_TRUE(imprimir(win));
    EXPECT_EQ(pages.back(), c.paginas);
    const QString text = previewPdfText();
    EXPECT_EQ(text.contains("Ficha Medica"), c.medica == '1');
    EXPECT_EQ(text.contains("Rasgos de Personalidad"), c.personales == '1');
    EXPECT_TRUE(text.contains("Historia Laboral"));
    // Leaving out the page is not enough: the values must be missing from the row too, or a
    // changed layout could still print them. The index is calculated rather than read, so it
    // becomes 0.0 and not null.
    EXPECT_EQ(field(win, "GrupoSanguineo"), c.medica == '1' ? "A+" : "<null>");
    EXPECT_EQ(field(win, "Estatura"), c.medica == '1' ? "1.75" : "<null>");
    EXPECT_EQ(field(win, "IMC"), c.medica == '1' ? "22.86" : "0.0");
    EXPECT_EQ(field(win, "Pais"), c.personales == '1' ? "México" : "<null>");
    EXPECT_EQ(field(win, "ClavePaisNacimiento"), c.personales == '1' ? "303" : "<null>");
    // Null here, while an employee who merely lacks the row gets a question mark. A hidden answer
    // is thus not decoded at all.
    EXPECT_EQ(field(win, "Decidido"), c.personales == '1' ? "Generalmente" : "<null>");
    EXPECT_EQ(rows(win, "frxDBDatasetDeportesEmpleado"), c.personales == '1' ? 2 : 0);
    EXPECT_EQ(rows(win, "frxDBDatasetPasatiemposEmpleado"), c.personales == '1' ? 1 : 0);
  }
}

TEST_F(PersonnelReport, AFailedStatementShowsNothingAndEmptiesEveryDataSet) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  velora::testing::InsertPersonnelFile(w.db(), 7);
  TfrmReporteExpedientePorEmpleado win;
  win.TraeEmpleado(7);
  // The first printing has to succeed, because it fills the data sets that the failure must empty
  // later.
  ASSERT_TRUE(imprimir(win));
  ASSERT_EQ(rows(win, "frxDBDatasetDeportesEmpleado"), 2);
  // The third statement (hobbies) fails: its lookup is gone.
  w.main->UniConnection.close();
  velora::testing::DropTable(w.db(), "Pasatiempos");
  ASSERT_TRUE(w.main->ConnectDB());
  clearLog();
  EXPECT_FALSE(imprimir(win));
  expectMessage("Error al preparar el Reporte, consulte la bitácora", "Velora", velora::ui::Icon::Error);
  EXPECT_EQ(previews.size(), 1) << "no second preview";
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  // The check stops where the database's own error text begins. The line is filed under Datos
  // Personales although the whole file was being printed.
  EXPECT_TRUE(log[0].startsWith(w.stamp() + "|Datos Personales|Error al preparar el Reporte|Error: |"))
      << log[0].toStdString();
  // This includes the sets that the statements before the failing one had already filled.
  for (MemoryDataSet* d : win.dataSetsReporte()) EXPECT_EQ(d->rowCount(), 0) << d->name().toStdString();
  // The designer goes through the same preparation, so it must refuse in the same way. The one
  // entry in report.shown is the preview from before the failure.
  EXPECT_FALSE(disenar(win));
  expectMessage("Error al preparar el Reporte, consulte la bitácora");
  EXPECT_EQ(report.shown.size(), 1) << "nor the designer";
}

TEST_F(PersonnelReport, DisenarStoresTheLayoutAndOriginalRemovesIt) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  // The answer is queued beforehand because the question comes up while disenar is still running.
  w.script.answer(QMessageBox::Yes);
  disenar(win);
  expectMessage("¿Desea guardar los cambios?");
  ASSERT_FALSE(report.shown.isEmpty());
  EXPECT_TRUE(report.shown.back().endsWith("ReportDesigner"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Reportes WHERE ClaveReporte = -30"), 1);
  // The layout is stored in readable form, so a heading can be searched for in the bytes. The key
  // -30 is the one under which this window keeps its layout.
  EXPECT_TRUE(w.value("SELECT Reporte FROM Reportes WHERE ClaveReporte = -30").toByteArray().contains("Datos Generales"));
  // Taking the original back deletes the stored row instead of overwriting it, and it asks
  // nothing.
  win.mnuImprimir->original(0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Reportes WHERE ClaveReporte = -30"), 0);
  EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
