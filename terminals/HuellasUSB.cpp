/*
 * Loads the stored templates into a list, checks a new finger against that list, and writes or
 * reads one finger's templates and pictures in UsuariosTerminal. LeeTemplates has to run first and
 * report a complete list, because ExisteHuella can only find what the list holds. The writes go
 * through EscribeUsuarioTerminal and change the database alone, so a list already in memory does
 * not follow them by itself. Finger numbers become part of column names and are therefore checked
 * before a statement is built.
 */
#include "terminals/HuellasUSB.h"

#include <QSqlError>
#include <QStringList>
#include <QSqlQuery>
#include <QVariant>

#include "platform/Bitacora.h"
#include "terminals/EnrolDatos.h"
#include "terminals/TextoBiometrico.h"

namespace velora::terminals {

namespace {

const QString kReloj = QStringLiteral("Reloj");
const QString kEnroll = QStringLiteral("Enroll");

QString sinUsuario(int K) { return QStringLiteral("No existe el usuario ") + QString::number(K); }

// The columns of the list's statement: 1-10 are Template100..109, 11-20
// Template90..99.
int columna(int algoritmo, int dedo) { return (algoritmo == 10 ? 1 : 11) + dedo; }

// "FotoHuella<d>1<tras>1<sep>FotoHuella<d>2<tras>2<sep>...": the three
// sample columns of finger d (0-9), each followed by `tras` and its number.
QString columnasFoto(int d, const QString& tras, const QString& sep) {
  // For finger 3 with tras " = :FotoHuella" and sep ", " this gives "FotoHuella31 = :FotoHuella1,
  // FotoHuella32 = :FotoHuella2, ...", the assignments of an Update. With tras empty only the
  // column names remain, as the Select needs.
  QStringList c;
  for (int m = 1; m <= 3; ++m) {
    const QString n = QString::number(m);
    c << QStringLiteral("FotoHuella") + QString::number(d) + n + (tras.isEmpty() ? QString() : tras + n);
  }
  return c.join(sep);
}

QVariant blob(const QByteArray& bytes) {
  // An empty picture becomes a null typed as a byte array, so the column gets NULL and not a
  // zero-length value.
  return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

}  // namespace

QString ExtraeTemplate(const QString& texto) { return TemplateDeTexto(texto); }

QString ResumenTemplates::texto() const {
  switch (estado) {
    case Estado::SinRegistros:
      return QStringLiteral("No hay registros de usuarios");
    case Estado::NoAbierta:
      return {};
    case Estado::Error:
      return QStringLiteral("Error al leer los templates de la DB, consulte la bitácora");
    case Estado::Leidos:
      break;
  }
  // huellas counts templates, not fingers: one user with two fingers, each stored for both
  // algorithms, reads as "4 huellas de 1 registros leídos".
  QString t = QString::number(huellas) + QStringLiteral(" huellas de ") + QString::number(registros) +
              QStringLiteral(" registros leídos");
  if (errores) t += QStringLiteral(" (Hubo errores, consulte la bitácora)");
  return t;
}

ResumenTemplates LeeTemplates(QSqlDatabase db, ListaEmpleados& lista, const std::function<void(int)>& leyendo) {
  // Cleared before anything can fail, so every early return leaves the list empty and not holding
  // an earlier read.
  lista.clear();
  ResumenTemplates r;
  QSqlQuery q(db);
  // The rows are read once in order, so the driver need not keep those already passed.
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral(
          "Select ID,  Template100,  Template101,  Template102,  Template103,  Template104,  Template105,  "
          "Template106,  Template107,  Template108,  Template109,  Template90,  Template91,  Template92,  "
          "Template93,  Template94,  Template95,  Template96,  Template97,  Template98,  Template99  From "
          "UsuariosTerminal Order By ID"))) {
    RegistraEvento(kReloj, QStringLiteral("Error al leer la tabla VSUsuarios| ") + q.lastError().text().trimmed());
    r.estado = ResumenTemplates::Estado::NoAbierta;
    return r;
  }
  // Rows that broke off leave no part of the list behind.
  const auto falla = [&] {
    // The error text is taken from q before returning; falla is used only where q has just
    // reported an error.
    RegistraEvento(kReloj, QStringLiteral("Error al generar el archivo de Huellas| ") + q.lastError().text().trimmed());
    lista.clear();
    r.estado = ResumenTemplates::Estado::Error;
    return r;
  };
  // next() returns false both for an empty table and for a failed fetch; lastError tells them
  // apart. Without that test a failure would pass as SinRegistros, which counts as complete.
  if (!q.next()) {
    if (q.lastError().isValid()) return falla();
    r.estado = ResumenTemplates::Estado::SinRegistros;
    return r;
  }
  // The test above already stands on the first row, so the loop must handle it before calling
  // next() again.
  do {
    const int id = q.value(0).toInt();
    for (int d = 0; d < 10; ++d) {
      for (int algoritmo : {10, 9}) {
        // Column 0 is the ID, so finger 3 is column 4 for algorithm 10 (Template103) and column 14
        // for algorithm 9 (Template93). The Select list and columna must change together.
        const QVariant v = q.value(columna(algoritmo, d));
        const QString texto = v.isNull() ? QString() : v.toString();
        // Null or blank means the finger is not stored and is no error. Text that is present but
        // yields no template is the corrupt case below.
        if (texto.trimmed().isEmpty()) continue;
        const QString plantilla = ExtraeTemplate(texto);
        if (plantilla.isEmpty()) {
          RegistraEvento(kReloj, QStringLiteral("Template corrupto,  Clave Empleado: ") + QString::number(id) +
                                     QStringLiteral(", dedo: ") +
                                     (algoritmo == 10 ? NombreDedo(d) : QString::number(d)));
          r.errores = true;
          continue;
        }
        lista.push_back({id, plantilla, d});
        ++r.huellas;
      }
    }
    ++r.registros;
    // Runs between rows, with the query open and lista only partly filled, so the callback must
    // not rely on the list or change it.
    if (leyendo) leyendo(r.registros);
  } while (q.next());
  // The loop also ends when a fetch fails. Without this test a truncated list would be reported as
  // Leidos, and duplicates in the missing rows would go unnoticed.
  if (q.lastError().isValid()) return falla();
  return r;
}

bool ExisteHuella(const ListaEmpleados& lista, int K, int F, const QString& T, const ComparaHuellas& compara,
                  QString* estado, const std::function<void()>& pausa) {
  // Set in advance, so it stands unless a match replaces it.
  if (estado) *estado = QStringLiteral("No encontrado");
  int hastaPausa = kComparacionesPorPausa;
  for (const TEmpleado& e : lista) {
    // Counts passed-over entries too: the first pause comes on entry 500, before it is compared,
    // the next on entry 1000. pausa must not add to or clear lista, since that would invalidate
    // the running iteration.
    if (pausa && --hastaPausa == 0) {
      pausa();
      hastaPausa = kComparacionesPorPausa;
    }
    // The finger being enrolled again may match its own earlier templates.
    if (e.ID == K && e.Dedo == F) continue;
    // Entries of both algorithms are offered to compara; the list does not record which one a
    // template belongs to.
    if (!compara(e.Template, T)) continue;
    if (estado)
      *estado = QStringLiteral("¡ Error: Huella registrada por el Empleado ") + QString::number(e.ID) +
                QStringLiteral(", dedo: ") + NombreDedo(e.Dedo) + QStringLiteral(" !");
    return true;
  }
  return false;
}

bool UpdateHuellaUSB(QSqlDatabase db, int K, int d, int algoritmo, const QString& texto) {
  const QString c = ColumnaTemplate(algoritmo, d);
  // A column name cannot be a bound parameter and is inserted into the SQL, so a finger or
  // algorithm without a column is refused first.
  if (c.isEmpty()) return false;
  // A null QString would be bound as SQL NULL; it is replaced by an empty, non-null string so that
  // the column holds empty text.
  return EscribeUsuarioTerminal(db, QStringLiteral("Update UsuariosTerminal Set %1 = :Template Where ID = :ID").arg(c),
                                {{QStringLiteral(":Template"), texto.isNull() ? QString(QLatin1String("")) : texto},
                                 {QStringLiteral(":ID"), K}},
                                kEnroll, QStringLiteral("Error al actualizar el template del usuario"), sinUsuario(K));
}

bool UpdateFotoHuella(QSqlDatabase db, int K, int d, const std::array<QByteArray, 3>& jpeg) {
  // d is written into the column names, so only 0-9 may reach the statement.
  if (d < 0 || d > 9) return false;
  return EscribeUsuarioTerminal(
      db,
      QStringLiteral("Update UsuariosTerminal Set ") + columnasFoto(d, QStringLiteral(" = :FotoHuella"), QStringLiteral(", ")) +
          QStringLiteral(" Where ID = :ID"),
      {{QStringLiteral(":FotoHuella1"), blob(jpeg[0])},
       {QStringLiteral(":FotoHuella2"), blob(jpeg[1])},
       {QStringLiteral(":FotoHuella3"), blob(jpeg[2])},
       {QStringLiteral(":ID"), K}},
      QStringLiteral("Velora 3"), QStringLiteral("Error al actualizar la foto de la huella"), sinUsuario(K));
}

bool SuprimeHuellaUSB(QSqlDatabase db, int K, int d) {
  // Both columns are emptied in one Update, so the finger cannot be left with a template of just
  // one algorithm. LeeTemplates later skips the empty texts without reporting an error.
  const QString c9 = ColumnaTemplate(9, d), c10 = ColumnaTemplate(10, d);
  if (c9.isEmpty()) return false;
  return EscribeUsuarioTerminal(
      db, QStringLiteral("Update UsuariosTerminal Set %1 = '', %2 = '' Where ID = :ID").arg(c9, c10),
      {{QStringLiteral(":ID"), K}}, kEnroll, QStringLiteral("Error al suprimir el template de huella del usuario"),
      sinUsuario(K));
}

bool TraeFotoHuella(QSqlDatabase db, int K, int d, std::array<QByteArray, 3>* jpeg) {
  *jpeg = {};
  // The output has already been reset, so a refused finger returns three empty pictures and not
  // the caller's old contents.
  if (d < 0 || d > 9) return false;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const QString mensaje = QStringLiteral("Error al leer la foto de la Huella de la DB");
  // The placeholder can be bound only after prepare succeeds. The comma expression puts bindValue
  // between prepare and exec, so one branch handles the failure of either.
  if (!q.prepare(QStringLiteral("Select ") + columnasFoto(d, {}, QStringLiteral(", ")) +
                 QStringLiteral(" From UsuariosTerminal Where ID = :ID")) ||
      (q.bindValue(QStringLiteral(":ID"), K), !q.exec())) {
    RegistraError(QStringLiteral("Velora 3"), mensaje, q.lastError().text().trimmed());
    return false;
  }
  if (!q.next()) {
    // A user without a row is no failure here: the result is true with three empty pictures, while
    // the writes above report the missing user.
    if (!q.lastError().isValid()) return true;
    RegistraError(QStringLiteral("Velora 3"), mensaje, q.lastError().text().trimmed());
    return false;
  }
  // Pictures 1-3 land at indexes 0-2, the same pairing UpdateFotoHuella uses.
  for (int i = 0; i < 3; ++i) (*jpeg)[size_t(i)] = q.value(i).isNull() ? QByteArray() : q.value(i).toByteArray();
  return true;
}

}  // namespace velora::terminals
