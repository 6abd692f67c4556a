#include "testing/employees/EmployeeBuilder.h"

#include <QBuffer>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace velora::testing {
namespace {

void run(QSqlQuery& q) { EXPECT_TRUE(q.exec()) << q.lastQuery().toStdString() << ": " << q.lastError().text().toStdString(); }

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
  QVariantMap all = columns;
  all.insert("ClaveEmpleado", key);
  all.insert("Nombre", nombre);
  all.insert("ApellidoPaterno", paterno);
  all.insert("ApellidoMaterno", materno);
  QStringList names = all.keys();
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Empleados (%1) VALUES (:%2)")
                            .arg(names.join(", "), names.join(", :"))))
      << q.lastError().text().toStdString();
  for (const QString& n : names) q.bindValue(":" + n, all.value(n));
  run(q);
}

void InsertCatalogue(QSqlDatabase db, const QString& table, int key, const QString& description) {
  ASSERT_TRUE(kCatalogues.contains(table)) << table.toStdString();
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:Clave, :Descripcion)")
                            .arg(table, keyColumn(table), descriptionColumn(table))));
  q.bindValue(":Clave", key);
  q.bindValue(":Descripcion", description);
  run(q);
}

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
  InsertRule(db, 2, "Regla Dos", {{1, 6}, {2, 8}});
}

void InsertTerminalUser(QSqlDatabase db, int id, int fotoActiva, const std::optional<QByteArray>& foto1,
                        const std::optional<QByteArray>& foto2, const std::optional<QByteArray>& foto3) {
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare("INSERT INTO UsuariosTerminal (ID, Nombre, FotoActiva, Foto1, Foto2, Foto3) "
                        "VALUES (:ID, 'Usuario', :Activa, :F1, :F2, :F3)"));
  q.bindValue(":ID", id);
  q.bindValue(":Activa", fotoActiva);
  const auto blob = [](const std::optional<QByteArray>& b) { return b ? QVariant(*b) : QVariant(QMetaType(QMetaType::QByteArray)); };
  q.bindValue(":F1", blob(foto1));
  q.bindValue(":F2", blob(foto2));
  q.bindValue(":F3", blob(foto3));
  run(q);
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

QByteArray GarbageBytes() { return QByteArray("esto no es una foto \x01\x02\x03", 24).repeated(8); }

QColor CentreColour(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

bool NearColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

}  // namespace velora::testing
