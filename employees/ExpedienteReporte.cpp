/*
 * Reads what the personnel reports print about one employee into in-memory data sets. The flags of
 * FilaExpediente steer it: columnas picks the columns from encabezado, personales and medica, and
 * SentenciaExpediente adds the joins whose aliases those columns use, so the two must be changed
 * together. The database itself turns stored positions, flags and dates into texts and years.
 * LeeFilaExpediente runs the statement through LeeDataSet and then adds the IMC and the score bars
 * as computed fields. A hidden section keeps its column names but carries nulls, and its table is
 * not joined.
 */
#include "employees/ExpedienteReporte.h"

#include <QBuffer>
#include <algorithm>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <vector>

#include "employees/Controles.h"
#include "employees/ExpedienteDatos.h"
#include "employees/ReglasExpediente.h"

namespace velora::employees {
namespace {

// A column of the row: its name and what the statement selects for it.
struct Columna {
  QString nombre;
  QString expresion;
};

// A text of ours as a VARCHAR (a bare literal is a CHAR, which a CASE pads
// with blanks to its longest text).
QString literal(const QString& texto) {
  // Quotes are doubled in a copy, because the length is taken from the text as it was: O'Neil
  // becomes CAST('O''Neil' AS VARCHAR(6)). An empty text is given length 1, since VARCHAR(0) is
  // not valid.
  QString t = texto;
  return QStringLiteral("CAST('%1' AS VARCHAR(%2))")
      .arg(t.replace(QLatin1Char('\''), QStringLiteral("''")))
      .arg(std::max<qsizetype>(1, texto.size()));
}

// A stored position as its item's text (trimmed); any other value, null
// included, reads `otro`.
QString decodifica(const QString& expresion, const QStringList& items, const QString& otro) {
  QString s = QStringLiteral("CASE ") + expresion;
  for (int i = 0; i < items.size(); ++i)
    s += QStringLiteral(" WHEN %1 THEN %2").arg(i).arg(literal(items[i].trimmed()));
  return s + QStringLiteral(" ELSE ") + literal(otro) + QStringLiteral(" END");
}
// Takes the last item as the text for unknown values, so the list must not be empty.
QString decodifica(const QString& expresion, const QStringList& items) {
  return decodifica(expresion, items, items.last().trimmed());
}
// A null flag reads "No", because null = 1 is not true.
QString siNo(const QString& expresion) {
  return QStringLiteral("CASE WHEN %1 = 1 THEN %2 ELSE %3 END")
      .arg(expresion, literal(QStringLiteral("Si")), literal(QStringLiteral("No")));
}

// Completed years from a date to :Ahora (DATEDIFF alone counts the new
// years begun); 0 for a date still to come.
QString anosCumplidos(const QString& desde) {
  const QString anos = QStringLiteral("DATEDIFF(YEAR, %1, CAST(:Ahora AS TIMESTAMP))").arg(desde);
  // For a date in October, 24 calendar years back, and a report in March, DATEDIFF gives 24; the
  // 24th anniversary is still ahead, so 1 is taken off and 23 remain. A date later in the current
  // year gives 0 - 1 = -1, which MAXVALUE lifts to 0. :Ahora occurs three times in the finished
  // text, and the casts give the placeholder its type.
  return QStringLiteral(
             "MAXVALUE(0, %1 - CASE WHEN DATEADD(%1 YEAR TO CAST(%2 AS DATE)) > CAST(:Ahora AS DATE) THEN 1 ELSE 0 END)")
      .arg(anos, desde);
}

void agrega(std::vector<Columna>& c, const QString& nombre, const QString& expresion) {
  c.push_back({nombre, expresion});
}
void agregaDe(std::vector<Columna>& c, const char* alias, std::initializer_list<const char*> nombres) {
  for (const char* n : nombres)
    agrega(c, QString::fromLatin1(n), QString::fromLatin1(alias) + QLatin1Char('.') + QLatin1String(n));
}

std::vector<Columna> encabezado(bool paisTrasEdad) {
  std::vector<Columna> c;
  agregaDe(c, "E", {"Nombre", "ApellidoPaterno", "ApellidoMaterno"});
  agrega(c, "Foto",
         "CASE UT.FotoActiva WHEN 1 THEN UT.Foto1 WHEN 2 THEN UT.Foto2 WHEN 3 THEN UT.Foto3 ELSE UT.Foto1 END");
  agrega(c, "Sexo",
         QStringLiteral("CASE WHEN E.Sexo = 'F' THEN %1 ELSE %2 END")
             .arg(literal(QStringLiteral("Femenino")), literal(QStringLiteral("Masculino"))));
  agregaDe(c, "E", {"ClaveEmpleado", "Referencia", "RFC", "CURP", "SeguroSocial", "Salario", "FechaDeContratacion"});
  agrega(c, "Antiguedad", anosCumplidos("E.FechaDeContratacion"));
  agregaDe(c, "E", {"FechaDeNacimiento"});
  agrega(c, "Edad", anosCumplidos("E.FechaDeNacimiento"));
  // Comes from DP, unlike the rest of the header, so it needs the DatosPersonales join and is
  // hidden separately in columnas.
  if (paisTrasEdad) agregaDe(c, "DP", {"ClavePaisNacimiento"});
  // 0 is "Alta" and 1 is "Baja Temporal"; 2, other numbers and null read "Baja".
  agrega(c, "Status", decodifica("E.Status", {QStringLiteral("Alta"), QStringLiteral("Baja Temporal")}, QStringLiteral("Baja")));
  agrega(c, "TipoContrato", decodifica("E.TipoContrato", ItemsTipoContrato()));
  agrega(c, "TipoRelacion", decodifica("E.TipoRelacion", ItemsTipoRelacion()));
  agregaDe(c, "E",
           {"Calle", "NumeroExterior", "NumeroInterior", "Colonia", "CP", "Localidad", "Municipio", "Entidad",
            "Ciudad", "ClaveEstado"});
  agregaDe(c, "ES", {"Estado"});
  agregaDe(c, "E",
           {"TelefonoCasa", "TelefonoTrabajo", "TelefonoCelular", "TelefonoOtro", "EMail", "Facebook", "Twitter",
            "GooglePlus", "LinkedIn", "Skype", "ClavePuesto"});
  agregaDe(c, "PU", {"DescripcionPuesto"});
  agregaDe(c, "E", {"ClaveDepartamento"});
  agregaDe(c, "D", {"DescripcionDepartamento"});
  agregaDe(c, "E", {"ClavePlan"});
  agregaDe(c, "PAM", {"DescripcionPlan"});
  return c;
}

std::vector<Columna> personales(const QString& otraFrecuencia) {
  std::vector<Columna> c;
  agregaDe(c, "P", {"Pais"});
  agregaDe(c, "DP", {"ClaveEstadoNacimiento", "EstadoNacimiento", "MunicipioNacimiento", "ClaveNacionalidad1"});
  agrega(c, "Nacionalidad1", "N1.Nacionalidad");
  agregaDe(c, "DP", {"ClaveNacionalidad2"});
  agrega(c, "Nacionalidad2", "N2.Nacionalidad");
  agregaDe(c, "DP", {"ClaveIdioma"});
  agregaDe(c, "I", {"Idioma"});
  agregaDe(c, "DP", {"ClaveIdiomaLenguaMaterna"});
  agrega(c, "IdiomaLenguaMaterna", "ILM.Idioma");
  agregaDe(c, "DP", {"GrupoEtnico"});
  for (const char* f : {"ParaViajar", "CambiarDomicilio", "TrabajarDiasNoHabiles"})
    agrega(c, f, siNo(QStringLiteral("DP.") + f));
  // Twice: the stored position, then its text.
  agregaDe(c, "DP", {"EstadoCivil"});
  // In the data set the position is EstadoCivil and this text is EstadoCivil#2, so the order of
  // the two lines matters.
  agrega(c, "EstadoCivil", decodifica("DP.EstadoCivil", ItemsEstadoCivil()));
  agregaDe(c, "DP", {"NumDependientes", "ClaveReligion"});
  agregaDe(c, "R", {"Religion"});
  for (const QString& t : ColumnasTransporte()) agrega(c, t, siNo(QStringLiteral("DP.") + t));
  agregaDe(c, "DP", {"PantalonFalda", "CamisaBlusa", "Zapatos", "CascoSombrero", "TallaOtro", "CasaTrabajo",
                     "TrabajoCasa"});
  agrega(c, "TipoVivienda", decodifica("DP.TipoVivienda", ItemsTipoVivienda()));
  agrega(c, "PoseeAutomovil", siNo("DP.PoseeAutomovil"));
  agregaDe(c, "DP", {"MarcaModelo"});
  agrega(c, "TipoLicencia", decodifica("DP.TipoLicencia", ItemsTipoLicencia()));
  agrega(c, "AseoPersonal", decodifica("DP.AseoPersonal", ItemsAseo()));
  agrega(c, "AparienciaPersonal", decodifica("DP.AparienciaPersonal", ItemsAseo()));
  for (const QString& r : ColumnasDisc())
    agrega(c, r, decodifica(QStringLiteral("DP.") + r, ItemsFrecuencia(), otraFrecuencia));
  // Left as numbers, since LeeFilaExpediente draws the bars from these fields.
  agregaDe(c, "DP", {"Dominancia", "Influencia", "Cumplimiento", "Estabilidad"});
  return c;
}

std::vector<Columna> medica() {
  std::vector<Columna> c;
  agrega(c, "GrupoSanguineo", decodifica("FM.GrupoSanguineo", ItemsGrupoSanguineo(), QStringLiteral("?")));
  agregaDe(c, "FM", {"Estatura", "Peso"});
  agrega(c, "ColorDeOjos", decodifica("FM.ColorDeOjos", ItemsColorDeOjos()));
  agrega(c, "ColorDePelo", decodifica("FM.ColorDePelo", ItemsColorDePelo()));
  agrega(c, "NecesitaLentes", siNo("FM.NecesitaLentes"));
  agrega(c, "Discapacidad", decodifica("FM.Discapacidad", ItemsDiscapacidad()));
  agregaDe(c, "FM", {"DiscapacidadObserva"});
  // The flags after Discapacidad with their remarks, as "Si"/"No".
  const QStringList& todas = ColumnasFichaMedica();
  // Runs over the 27 columns from AlergiaAlimentos, index 11, to the end. The name must stay in
  // the list: indexOf gives -1 for a missing one, and the loop would start before the first
  // column.
  for (int i = todas.indexOf(QStringLiteral("AlergiaAlimentos")); i < todas.size(); ++i) {
    const QString& n = todas[i];
    if (n.endsWith(QLatin1String("Observa")) || n == QLatin1String("TelefonoEmergencia"))
      agrega(c, n, QStringLiteral("FM.") + n);
    else
      agrega(c, n, siNo(QStringLiteral("FM.") + n));
  }
  return c;
}

// The columns a section the user may not see still has, all null.
void ocultas(std::vector<Columna>& c, size_t desde) {
  // The names and the number of columns stay, so a report that refers to them still finds its
  // fields. The expressions must go, because the statement does not join the table of a hidden
  // section.
  for (size_t i = desde; i < c.size(); ++i) c[i].expresion = QStringLiteral("CAST(NULL AS VARCHAR(1))");
}

std::vector<Columna> columnas(const FilaExpediente& f) {
  std::vector<Columna> c = encabezado(f.paisTrasEdad);
  // The country key sits in the header, outside the range that ocultas blanks, so it is blanked by
  // name. Without this the statement would use DP with no join for it.
  if (f.paisTrasEdad && !f.personalesVisibles)
    for (Columna& col : c)
      if (col.nombre == QLatin1String("ClavePaisNacimiento")) col.expresion = QStringLiteral("CAST(NULL AS INTEGER)");
  if (f.personales) {
    const size_t desde = c.size();
    const std::vector<Columna> p = personales(f.otraFrecuencia);
    c.insert(c.end(), p.begin(), p.end());
    if (!f.personalesVisibles) ocultas(c, desde);
  }
  if (f.medica) {
    const size_t desde = c.size();
    const std::vector<Columna> m = medica();
    c.insert(c.end(), m.begin(), m.end());
    if (!f.medicaVisible) ocultas(c, desde);
  }
  return c;
}

// The bar's PNG, one per score.
const QByteArray& barra(int puntaje) {
  // Filled as scores turn up and kept until the program ends; nothing locks it, so calls have to
  // stay on one thread. The returned reference points into the hash, and a later insert may move
  // the entries, so take the bytes before asking for another score.
  static QHash<int, QByteArray> hechas;
  auto it = hechas.find(puntaje);
  if (it != hechas.end()) return *it;
  // The image is as wide as the bar for 18, whatever the score, so bars can be compared at the
  // same scale. A longer bar is cut to this width below.
  QImage imagen(AnchoBarraDisc(18), 20, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the part the bar leaves free has to be cleared.
  imagen.fill(Qt::transparent);
  QPainter p(&imagen);
  p.fillRect(0, 0, std::clamp(AnchoBarraDisc(puntaje), 0, imagen.width()), imagen.height(), QColor(46, 93, 168));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  imagen.save(&buffer, "PNG");
  return *hechas.insert(puntaje, bytes);
}

}  // namespace

QString SentenciaExpediente(const FilaExpediente& f) {
  QStringList select;
  // The quotes keep the upper and lower case of the names, which the database would otherwise
  // fold: E.Nombre AS "Nombre".
  for (const Columna& c : columnas(f)) select << c.expresion + QStringLiteral(" AS \"") + c.nombre + QLatin1Char('"');
  // These joins are needed in every variant, because encabezado uses all five aliases. Being
  // outer, they keep the employee's row when a post, state or plan is missing.
  QString s = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
              QStringLiteral(
                  " FROM Empleados E LEFT OUTER JOIN Puestos PU ON (E.ClavePuesto = PU.ClavePuesto) "
                  "LEFT OUTER JOIN Estados ES ON (E.ClaveEstado = ES.ClaveEstado) "
                  "LEFT OUTER JOIN Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
                  "LEFT OUTER JOIN PlanAsistenciaMaestro PAM ON (E.ClavePlan = PAM.ClavePlan) "
                  "LEFT OUTER JOIN UsuariosTerminal UT ON (E.ClaveEmpleado = UT.ID)");
  // A section the user may not see is not read at all.
  if (f.medica && f.medicaVisible)
    s += QStringLiteral(" LEFT OUTER JOIN FichaMedica FM ON (FM.ClaveEmpleado = E.ClaveEmpleado)");
  // The header's country key needs DatosPersonales alone; the lookup tables serve the names in
  // personales(). They join on DP, so it has to come before them.
  if ((f.personales || f.paisTrasEdad) && f.personalesVisibles) {
    s += QStringLiteral(" LEFT OUTER JOIN DatosPersonales DP ON (DP.ClaveEmpleado = E.ClaveEmpleado)");
    if (f.personales)
      s += QStringLiteral(
          " LEFT OUTER JOIN Paises P ON (DP.ClavePaisNacimiento = P.ClavePais)"
          " LEFT OUTER JOIN Nacionalidades N1 ON (DP.ClaveNacionalidad1 = N1.ClaveNacionalidad)"
          " LEFT OUTER JOIN Nacionalidades N2 ON (DP.ClaveNacionalidad2 = N2.ClaveNacionalidad)"
          " LEFT OUTER JOIN Idiomas I ON (DP.ClaveIdioma = I.ClaveIdioma)"
          " LEFT OUTER JOIN Idiomas ILM ON (DP.ClaveIdiomaLenguaMaterna = ILM.ClaveIdioma)"
          " LEFT OUTER JOIN Religiones R ON (DP.ClaveReligion = R.ClaveReligion)");
  }
  return s + QStringLiteral(" WHERE E.ClaveEmpleado = :ClaveEmpleado");
}

std::unique_ptr<report::MemoryDataSet> LeeDataSet(QSqlDatabase db, const QString& nombre, const QString& sentencia,
                                                 const Parametros& parametros, QString* error) {
  Filas filas;
  if (!LeeSentencia(db, sentencia, parametros, &filas, error)) return nullptr;
  QStringList campos;
  QHash<QString, int> vistos;
  for (const QString& c : filas.campos) {
    // Counted without regard to case: the first EstadoCivil keeps its name, the second becomes
    // EstadoCivil#2, a third would be #3. Without this two fields would share a name and a lookup
    // by name could not tell them apart.
    const int n = ++vistos[c.toUpper()];
    campos << (n == 1 ? c : QStringLiteral("%1#%2").arg(c).arg(n));
  }
  auto ds = std::make_unique<report::MemoryDataSet>(nombre, campos);
  for (const QVariantList& f : filas.filas) {
    std::vector<report::Value> valores;
    valores.reserve(size_t(f.size()));
    for (const QVariant& v : f) valores.push_back(report::Value::fromVariant(v));
    ds->addRow(std::move(valores));
  }
  return ds;
}

std::unique_ptr<report::MemoryDataSet> LeeFilaExpediente(QSqlDatabase db, int clave, const QDateTime& ahora,
                                                        const FilaExpediente& fila, QString* error) {
  auto ds = LeeDataSet(db, kDataSetExpediente, SentenciaExpediente(fila),
                       {{QStringLiteral(":ClaveEmpleado"), clave}, {QStringLiteral(":Ahora"), ahora}}, error);
  if (!ds) return nullptr;
  if (fila.medica) {
    // Captured by value in both computed fields, since they can be called after this function has
    // returned.
    const auto imc = [](const report::MemoryDataSet& d) {
      return CalculaImc(d.value(QStringLiteral("Peso")).toDouble(), d.value(QStringLiteral("Estatura")).toDouble());
    };
    ds->addComputed(QStringLiteral("IMC"), [imc](const report::MemoryDataSet& d) {
      return report::Value(ImcParaReporte(imc(d)));
    });
    ds->addComputed(QStringLiteral("ResultadoIMC"), [imc](const report::MemoryDataSet& d) {
      const auto i = imc(d);
      return report::Value(i ? i->clase : QString());
    });
  }
  if (fila.personales)
    for (const char* factor : {"Dominancia", "Influencia", "Cumplimiento", "Estabilidad"}) {
      const QString campo = QString::fromLatin1(factor);
      // Adds BarraDominancia and its three siblings. campo is copied into the function, because
      // the loop variable is gone by the time the field is read.
      ds->addComputed(QStringLiteral("Barra") + campo, [campo](const report::MemoryDataSet& d) {
        return report::Value(barra(int(d.value(campo).toInt())));
      });
    }
  return ds;
}

QByteArray BarraDisc(int puntaje) { return barra(puntaje); }

// The photo rule repeats the one in encabezado, so a change to one belongs in both. The outer
// joins keep the row of an employee without a department or a UsuariosTerminal entry.
QString SentenciaCredencial() {
  return QStringLiteral(
      "Select E.ClaveEmpleado, E.ApellidoPaterno, E.ApellidoMaterno, E.Nombre, "
      "Case UT.FotoActiva When 1 Then UT.Foto1 When 2 Then UT.Foto2 When 3 Then UT.Foto3 Else UT.Foto1 end AS Foto, "
      "E.Calle, E.NumeroExterior, E.NumeroInterior, E.Colonia, E.CP, E.Localidad, E.Municipio, E.Entidad, E.Ciudad, "
      "E.ClaveEstado, E.TelefonoCasa, E.TelefonoTrabajo, E.TelefonoCelular, E.TelefonoOtro, E.EMail, "
      "E.ClaveDepartamento, D.DescripcionDepartamento From Empleados E "
      "Left Join Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
      "Left Join UsuariosTerminal UT ON (UT.ID = E.ClaveEmpleado) Where E.ClaveEmpleado = :ClaveEmpleado");
}

}  // namespace velora::employees
