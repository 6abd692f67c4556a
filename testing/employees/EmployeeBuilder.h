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

// A terminal-user row: ID, name "Usuario" and the columns given; every other
// column takes its default. Templates go by the stored text as it is given
// (see terminals/TextoBiometrico.h to build one).
class TerminalUserRow {
 public:
  explicit TerminalUserRow(int id);
  TerminalUserRow& nombre(const QString& v) { return set("Nombre", v); }
  TerminalUserRow& password(const QString& v) { return set("Password", v); }
  TerminalUserRow& rol(int v) { return set("ClaveRol", v); }
  TerminalUserRow& departamento(int v) { return set("ClaveDepartamento", v); }
  TerminalUserRow& rfid(const QString& v) { return set("RFID", v); }
  TerminalUserRow& grupo(int v) { return set("ClaveGrupo", v); }
  TerminalUserRow& zonas(int zh1, int zh2, int zh3);
  // Template column of a finger (0-9): 100 + finger for algorithm 10, else
  // 90 + finger.
  TerminalUserRow& huella(int algoritmo, int dedo, const QString& textoGuardado);
  TerminalUserRow& rostro(const QString& templateFace, const std::optional<QByteArray>& templateRostro);
  TerminalUserRow& fotoActiva(int v) { return set("FotoActiva", v); }
  // Photo 1-3; nothing: a null blob.
  TerminalUserRow& foto(int n, const std::optional<QByteArray>& jpeg);
  // Any column by name.
  TerminalUserRow& set(const QString& column, const QVariant& value);

  // Inserts the row (a failure fails the test).
  void insert(QSqlDatabase db) const;

 private:
  std::vector<std::pair<QString, QVariant>> columns_;
};

// The employee's terminal-user row with its active photo and up to three
// photos (nothing: a null blob).
void InsertTerminalUser(QSqlDatabase db, int id, int fotoActiva, const std::optional<QByteArray>& foto1 = {},
                        const std::optional<QByteArray>& foto2 = {}, const std::optional<QByteArray>& foto3 = {});

// A terminal-user row read back: every column by its upper-case name, text
// blobs as text, binary blobs as bytes, null as an invalid value; empty when
// there is no such row.
QVariantMap ReadTerminalUser(QSqlDatabase db, int id);

// A small JPEG of one colour, and bytes that are no picture at all.
QByteArray JpegBytes(const QColor& color, QSize size = QSize(40, 40));
QByteArray GarbageBytes();

// The colour in the middle of a picture.
QColor CentreColour(const QImage& image);
// Whether two colours are the same up to JPEG's rounding.
bool NearColour(const QColor& a, const QColor& b);

}  // namespace velora::testing
