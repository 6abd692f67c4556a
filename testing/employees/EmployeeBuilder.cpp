/*
 * Writes employee, catalogue, vacation rule and terminal user rows straight into a test database,
 * and makes and compares the images that go with them. The free functions build their INSERT from
 * column names and bind the values. TerminalUserRow gathers columns through chained calls and
 * touches the database only in insert(). SQL errors are reported as test failures, not returned,
 * so a caller carries on after one.
 */
#include "testing/employees/EmployeeBuilder.h"

#include <QBuffer>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

namespace velora::testing {
namespace {

void run(QSqlQuery& q) { EXPECT_TRUE(q.exec()) << q.lastQuery().toStdString() << ": " << q.lastError().text().toStdString(); }

// The order matters: a table's position here picks its entry in the two column lists below.
// "Sucursales" is at 2, hence ClaveSucursal and DescripcionSucursal. A table added here needs an
// entry at the same place in both.
const QStringList kCatalogues{"Departamentos", "Puestos", "Sucursales", "CentrosDeCosto", "PlanAsistenciaMaestro",
                              "ReglaVacacionalMaestro"};

QString keyColumn(const QString& table) {
  static const QStringList keys{"ClaveDepartamento", "ClavePuesto",   "ClaveSucursal",
                                "ClaveCentroDeCosto", "ClavePlan",    "ClaveRegla"};
  return keys.value(kCatalogues.indexOf(table));
}

QString descriptionColumn(const QString& table) {
  static const QStringList columns{"DescripcionDepartamento",  "DescripcionPuesto", "DescripcionSucursal",
                                   "DescripcionCentroDeCosto", "DescripcionPlan",   "DescripcionRegla"};
  return columns.value(kCatalogues.indexOf(table));
}

}  // namespace

void InsertEmployee(QSqlDatabase db, int key, const QString& nombre, const QString& paterno, const QString& materno,
                    const QVariantMap& columns) {
  // The key and the three names are inserted last, so they win over equal entries in `columns`.
  // Map keys are case-sensitive: the same column in another spelling would be listed twice.
  QVariantMap all = columns;
  all.insert("ClaveEmpleado", key);
  all.insert("Nombre", nombre);
  all.insert("ApellidoPaterno", paterno);
  all.insert("ApellidoMaterno", materno);
  QStringList names = all.keys();
  QSqlQuery q(db);
  // Each column name doubles as its placeholder. The format supplies the first colon and the
  // separator the others, so A and B become "(:A, :B)".
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Empleados (%1) VALUES (:%2)")
                            .arg(names.join(", "), names.join(", :"))))
      << q.lastError().text().toStdString();
  for (const QString& n : names) q.bindValue(":" + n, all.value(n));
  run(q);
}

void InsertCatalogue(QSqlDatabase db, const QString& table, int key, const QString& description) {
  // Table and column names cannot be bound as values, so they are pasted into the SQL; only listed
  // tables get that far.
  ASSERT_TRUE(kCatalogues.contains(table)) << table.toStdString();
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:Clave, :Descripcion)")
                            .arg(table, keyColumn(table), descriptionColumn(table))));
  q.bindValue(":Clave", key);
  q.bindValue(":Descripcion", description);
  run(q);
}

// One prepared statement serves all the years, each pass binding new values. With no years, only
// the master row is written.
void InsertRule(QSqlDatabase db, int key, const QString& description, const std::vector<std::pair<int, int>>& years) {
  InsertCatalogue(db, "ReglaVacacionalMaestro", key, description);
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare("INSERT INTO ReglaVacacionalDetalle (ClaveRegla, Antiguedad, Dias) VALUES (:R, :A, :D)"));
  for (const auto& [antiguedad, dias] : years) {
    q.bindValue(":R", key);
    q.bindValue(":A", antiguedad);
    q.bindValue(":D", dias);
    run(q);
  }
}

void InsertCatalogues(QSqlDatabase db) {
  const std::pair<const char*, const char*> names[] = {{"Departamentos", "Departamento"},
                                                       {"Puestos", "Puesto"},
                                                       {"Sucursales", "Sucursal"},
                                                       {"CentrosDeCosto", "Centro"},
                                                       {"PlanAsistenciaMaestro", "Plan"}};
  for (const auto& [table, name] : names) {
    InsertCatalogue(db, table, 2, QString(name) + " Dos");
    InsertCatalogue(db, table, 5, QString(name) + " Cinco");
  }
  // The vacation rule is not in the loop because it also needs detail rows; it exists only under
  // key 2, not 5.
  InsertRule(db, 2, "Regla Dos", {{1, 6}, {2, 8}});
}

TerminalUserRow::TerminalUserRow(int id) {
  set("ID", id);
  set("Nombre", "Usuario");
}

// Names match without regard to case, and a later value replaces the earlier one in place. A
// column is thus never listed twice in the INSERT, and the constructor's defaults can be
// overridden.
TerminalUserRow& TerminalUserRow::set(const QString& column, const QVariant& value) {
  for (auto& c : columns_)
    if (c.first.compare(column, Qt::CaseInsensitive) == 0) {
      c.second = value;
      return *this;
    }
  columns_.emplace_back(column, value);
  return *this;
}

TerminalUserRow& TerminalUserRow::zonas(int zh1, int zh2, int zh3) {
  set("ClaveZH1", zh1);
  set("ClaveZH2", zh2);
  return set("ClaveZH3", zh3);
}

// Algorithm 10 starts at 100 and any other at 90: finger 3 goes to Template103 or Template93.
// Fingers 0 to 9 keep the two ranges apart; a 10 would move from the nineties onto Template100. A
// bad finger is reported but still set.
TerminalUserRow& TerminalUserRow::huella(int algoritmo, int dedo, const QString& textoGuardado) {
  EXPECT_TRUE(dedo >= 0 && dedo <= 9) << dedo;
  return set(QStringLiteral("Template%1").arg((algoritmo == 10 ? 100 : 90) + dedo), textoGuardado);
}

namespace {
// A missing value becomes a null that keeps the byte-array type, so the column is written as NULL
// explicitly.
QVariant blobOrNull(const std::optional<QByteArray>& b) { return b ? QVariant(*b) : QVariant(QMetaType(QMetaType::QByteArray)); }
}  // namespace

TerminalUserRow& TerminalUserRow::rostro(const QString& templateFace, const std::optional<QByteArray>& templateRostro) {
  set("TemplateFace", templateFace);
  return set("TemplateRostro", blobOrNull(templateRostro));
}

TerminalUserRow& TerminalUserRow::foto(int n, const std::optional<QByteArray>& jpeg) {
  EXPECT_TRUE(n >= 1 && n <= 3) << n;
  return set(QStringLiteral("Foto%1").arg(n), blobOrNull(jpeg));
}

// Placeholders are positional, so the values must be bound in the same order in which the names
// were listed.
void TerminalUserRow::insert(QSqlDatabase db) const {
  QStringList names, marks;
  for (const auto& c : columns_) {
    names << c.first;
    marks << "?";
  }
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare("INSERT INTO UsuariosTerminal (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")"))
      << q.lastError().text().toStdString();
  for (const auto& c : columns_) q.addBindValue(c.second);
  run(q);
}

void InsertTerminalUser(QSqlDatabase db, int id, int fotoActiva, const std::optional<QByteArray>& foto1,
                        const std::optional<QByteArray>& foto2, const std::optional<QByteArray>& foto3) {
  TerminalUserRow(id).fotoActiva(fotoActiva).foto(1, foto1).foto(2, foto2).foto(3, foto3).insert(db);
}

// Keys are upper case whatever the server returns, so look up "FOTO1", not "Foto1". NULL comes
// back as an invalid QVariant, and an unknown ID gives an empty map.
QVariantMap ReadTerminalUser(QSqlDatabase db, int id) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  EXPECT_TRUE(q.prepare("SELECT * FROM UsuariosTerminal WHERE ID = ?"));
  q.addBindValue(id);
  run(q);
  QVariantMap row;
  if (!q.next()) return row;
  const QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i) {
    const QVariant v = q.value(i);
    row.insert(r.fieldName(i).toUpper(), v.isNull() ? QVariant() : v);
  }
  return row;
}

QByteArray JpegBytes(const QColor& color, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
  return bytes;
}

// The length of 24 takes in the literal's closing zero: 20 characters of text, 3 control bytes and
// the zero. Repeated 8 times, that makes 192 bytes.
QByteArray GarbageBytes() { return QByteArray("esto no es una foto \x01\x02\x03", 24).repeated(8); }

QColor CentreColour(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// JPEG is lossy, so a colour read back may be slightly off. Each channel may differ by up to 23:
// red 200 against 223 is near, against 224 it is not. Alpha is not compared.
bool NearColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

}  // namespace velora::testing
