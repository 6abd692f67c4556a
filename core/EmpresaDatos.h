#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The data side of the company record window, without widgets: row 1 of
// Empresa with its state, a state of the lookup Estados, and the update of
// the row. Reads and the update log their failures (context "Empresa") and
// report them; none shows a message.
namespace velora::empresa {

// The text columns the window shows, in its order: RazonSocial, RFC,
// Solicitante, Telefono1, eMail, then the nine address columns. CURP is not
// among them: the window never writes it.
const QStringList& ColumnasDeTexto();
// The widths of those columns in the database, for the edit boxes.
int LargoDe(const QString& columna);

struct Estado {
  QString estado;
  QString estadoAbreviado;
  // "Estado (EA)", as the window's state label shows it.
  QString texto() const;
};

struct Registro {
  QHash<QString, QString> textos;  // by column of ColumnasDeTexto
  int claveEstado = 0;
  std::optional<Estado> estado;  // the Estados row of claveEstado, when there is one
};

// Row 1 with its state; empty when there is no row 1. A read error is logged
// ("|Empresa|Error" and the error's text) and reported through *error.
std::optional<Registro> LeeRegistro(QSqlDatabase db, bool* error);

// A state by its key; empty when Estados has no such row. A read error is
// logged as above and reported through *error.
std::optional<Estado> LeeEstado(QSqlDatabase db, int claveEstado, bool* error);

// Writes the record's columns (and its state key) to row 1 in one
// transaction. An update that finds no row 1 counts as a failure; every
// failure is logged ("Error al actualizar datos de la empresa") and rolled
// back.
bool ActualizaRegistro(QSqlDatabase db, const Registro& registro);

}  // namespace velora::empresa
