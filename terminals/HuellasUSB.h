#pragma once
// The stored fingerprints as the desktop reader's enrolment sees them: every
// template of every terminal user in one list (read when the reader is
// connected), the duplicate test of a newly enrolled finger against it, and
// the statements that store an enrolled finger (both templates and its three
// sample pictures) in the employee's UsuariosTerminal row. No widgets: the
// window passes what it shows and the reader's comparison in.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace velora::terminals {

// One stored template of one finger.
struct TEmpleado {
  int ID = 0;
  QString Template;  // the bare template (fifth line of the stored text)
  int Dedo = 0;
};
// Rows by ID; within a row fingers 0-9, each with its algorithm-10 template
// before its algorithm-9 one; enrolments since then at the end.
using ListaEmpleados = std::vector<TEmpleado>;

// The template of a stored text: its fifth line, trimmed; empty when the
// text has fewer lines.
QString ExtraeTemplate(const QString& texto);

// What reading the list gave. Only Leidos and SinRegistros leave a whole
// list: a duplicate test on anything else would pass fingers it never saw.
struct ResumenTemplates {
  enum class Estado {
    Leidos,
    SinRegistros,
    NoAbierta,  // the statement did not run (the status line keeps what it showed)
    Error,      // the rows broke off: the list is emptied
  } estado = Estado::Leidos;
  int registros = 0;
  int huellas = 0;
  bool errores = false;  // a corrupt text was skipped (logged)
  // The status line's summary ("" when the table could not be opened: the
  // status line keeps what it showed).
  QString texto() const;
  bool completa() const { return estado == Estado::Leidos || estado == Estado::SinRegistros; }
};

// Fills `lista` from every row of UsuariosTerminal. `leyendo` is told the
// rows read so far after each row (for the status line and to let the
// window's events run). A corrupt text is skipped and logged; a failure
// while reading the rows is logged and empties the list.
ResumenTemplates LeeTemplates(QSqlDatabase db, ListaEmpleados& lista, const std::function<void(int)>& leyendo);

// The reader's answer to "same finger?" for a stored and a new template.
using ComparaHuellas = std::function<bool(const QString& registrada, const QString& verificada)>;
// The entries compared between two calls of `pausa`.
inline constexpr int kComparacionesPorPausa = 500;

// Whether template T, enrolled for finger F of employee K, is already
// enrolled for someone or for another finger of K. Entries of K's finger F
// are passed over (enrolling that finger again is no duplicate); the first
// other entry that matches decides. `estado` gets "No encontrado" or the
// text naming the employee and finger found. `pausa` runs every
// kComparacionesPorPausa entries.
bool ExisteHuella(const ListaEmpleados& lista, int K, int F, const QString& T, const ComparaHuellas& compara,
                  QString* estado, const std::function<void()>& pausa = {});

// Writes of an enrolled finger, each in its own transaction; a row that is
// not there is a failure ("No existe el usuario <K>"). False after the log
// line.
// The stored text of finger d for algorithm 10 (else 9): "" stores the
// empty text.
bool UpdateHuellaUSB(QSqlDatabase db, int K, int d, int algoritmo, const QString& texto);
// The three sample pictures (JPEG bytes as the reader gave them; empty
// stores null).
bool UpdateFotoHuella(QSqlDatabase db, int K, int d, const std::array<QByteArray, 3>& jpeg);
// Both template columns of finger d emptied (the pictures stay).
bool SuprimeHuellaUSB(QSqlDatabase db, int K, int d);
// The three stored sample pictures of finger d (null columns empty); false
// after the log line.
bool TraeFotoHuella(QSqlDatabase db, int K, int d, std::array<QByteArray, 3>* jpeg);

}  // namespace velora::terminals
