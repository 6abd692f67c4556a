#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "employees/CatalogoDatos.h"
#include "platform/report/DataSet.h"

// The data the personnel-file layouts print: the personnel-file row (the
// employee header, and, as the layout needs them, the personal data and the
// medical record, decoded into texts) and the lists, each copied into a data
// set of its own so a failed read never leaves another employee's rows bound.
namespace velora::employees {

// Which columns the personnel-file row carries.
struct FilaExpediente {
  bool paisTrasEdad = false;  // DatosPersonales.ClavePaisNacimiento right after Edad
  bool personales = false;    // the personal data, after DescripcionPlan
  bool medica = false;        // the medical record, after those
  // A section the user may not see: its columns are there, all null.
  bool personalesVisibles = true;
  bool medicaVisible = true;
  // What an answer of the questionnaire beyond "Siempre" reads.
  QString otraFrecuencia = QStringLiteral("Siempre");
};

// The statement of the row (parameters :ClaveEmpleado and :Ahora). Age and
// seniority are completed years at :Ahora; someone born on 29 February has
// his birthday on 28 February in the other years.
QString SentenciaExpediente(const FilaExpediente& fila);

// The name of the row's data set.
inline const QString kDataSetExpediente = QStringLiteral("frxDBDatasetDatosPersonales");

// The row as a data set, with the columns computed here: IMC ("0.0" without
// a weight or a height) and ResultadoIMC (the class) when it carries the
// medical record, and the four bars of the personality profile
// (BarraDominancia, BarraInfluencia, BarraCumplimiento, BarraEstabilidad: a
// picture 360 pixels wide whose left 20 × score pixels are filled) when it
// carries the personal data.
std::unique_ptr<report::MemoryDataSet> LeeFilaExpediente(QSqlDatabase db, int clave, const QDateTime& ahora,
                                                        const FilaExpediente& fila, QString* error);

// A statement's rows as a data set named `nombre`, its fields named as the
// statement names its columns (a repeated name as Name#2, Name#3...).
std::unique_ptr<report::MemoryDataSet> LeeDataSet(QSqlDatabase db, const QString& nombre, const QString& sentencia,
                                                 const Parametros& parametros, QString* error);

// The bar of a score of the personality profile, as a PNG.
QByteArray BarraDisc(int puntaje);

// The ID card's row ("frxDBDataset"): the employee with his department and
// active photo.
QString SentenciaCredencial();

}  // namespace velora::employees
