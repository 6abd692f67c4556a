#pragma once
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

// Rows for the employee windows' tests, written straight to the test's
// database with bound values (a failure fails the test).
namespace velora::testing {

// An employee: key and names, and any other columns by name.
void InsertEmployee(QSqlDatabase db, int key, const QString& nombre, const QString& paterno = {},
                    const QString& materno = {}, const QVariantMap& columns = {});

// A row of one of the catalogues an employee refers to: "Departamentos",
// "Puestos", "Sucursales", "CentrosDeCosto", "PlanAsistenciaMaestro" or
// "ReglaVacacionalMaestro" (a rule with the days of its years of service).
void InsertCatalogue(QSqlDatabase db, const QString& table, int key, const QString& description);
void InsertRule(QSqlDatabase db, int key, const QString& description, const std::vector<std::pair<int, int>>& years);
// Two rows in each catalogue: keys 2 and 5 ("… Dos", "… Cinco"); rule 2 with
// two years.
void InsertCatalogues(QSqlDatabase db);

// The employee's terminal-user row with its active photo and up to three
// photos (nothing: a null blob).
void InsertTerminalUser(QSqlDatabase db, int id, int fotoActiva, const std::optional<QByteArray>& foto1 = {},
                        const std::optional<QByteArray>& foto2 = {}, const std::optional<QByteArray>& foto3 = {});

// A small JPEG of one colour, and bytes that are no picture at all.
QByteArray JpegBytes(const QColor& color, QSize size = QSize(40, 40));
QByteArray GarbageBytes();

// The colour in the middle of a picture.
QColor CentreColour(const QImage& image);
// Whether two colours are the same up to JPEG's rounding.
bool NearColour(const QColor& a, const QColor& b);

}  // namespace velora::testing
