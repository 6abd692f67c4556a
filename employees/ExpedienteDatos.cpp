/*
 * Holds the column lists, choice texts and SQL statements of an employee's file, with no window
 * code. From a list of column names, GuardaFila and ReemplazaLista build names, placeholders and
 * values, so these cannot drift apart. Both return batches without running them, while the section
 * readers pass their text to LeeSentencia and return its result. The statements for lists are also
 * offered as text, so that a report can run the same query as a window. The name lists are built
 * on first use and shared from then on.
 */
#include "employees/ExpedienteDatos.h"


#include "employees/EmpleadosDatos.h"

namespace velora::employees {
namespace {

QStringList lista(std::initializer_list<const char*> textos) {
  QStringList l;
  for (const char* t : textos) l << QString::fromUtf8(t);
  return l;
}

// The colon is part of the parameter's name. The statements that use it must spell the placeholder
// exactly like this.
const QString kClave = QStringLiteral(":ClaveEmpleado");

}  // namespace

// Built on the first call, so a caller that runs during static initialisation still gets the full
// list.
const QStringList& TablasExpediente() {
  static const QStringList tablas{"DatosPersonales", "DeportesEmpleado", "PasatiemposEmpleado",
                                  "FichaMedica",     "Escolaridad",      "Habilidades",
                                  "IdiomaEmpleado",  "SoftwareEmpleado", "HistoriaLaboral"};
  return tablas;
}

// Adds one statement per table in list order, with the same :ClaveEmpleado placeholder throughout.
// A new table of the file has to be added to TablasExpediente, or no delete is registered for it
// here.
void AgregaBorradosExpediente() {
  for (const QString& t : TablasExpediente())
    AgregaBorradoDeEmpleado(QStringLiteral("Delete From %1 Where ClaveEmpleado=:ClaveEmpleado").arg(t));
}

const QStringList& ColumnasDisc() {
  static const QStringList c{"Decidido", "Energetico", "Rapido",      "Directo",   "Independiente", "Exigente",
                             "Efusivo",  "Entusiasta", "Comunicativo", "Demostrativo", "Sociable",  "Inspirador",
                             "Preciso",  "Reservado",  "Formal",      "Analitico", "Reflexivo",     "Prudente",
                             "Atento",   "Ecuanime",   "Cooperativo", "Paciente",  "Discreto",      "Fiable"};
  return c;
}

const QStringList& ColumnasTransporte() {
  static const QStringList c{"Metro", "Automovil", "Bicicleta", "Metrobus", "Motocicleta", "Caminando",
                             "Taxi",  "Autobus",   "Pesero",    "TrenLigero", "Tranvia",   "Tren",
                             "Lancha", "Moto",     "Barco",     "Teleferico", "TransporteOtro"};
  return c;
}

// 18 + 17 + 13 + 24 + 4 = 76 names. The transport and questionnaire columns come from their own
// lists, so a column added there reaches this one without a second edit.
const QStringList& ColumnasDatosPersonales() {
  static const QStringList c = QStringList{"ClaveEmpleado", "Modifico", "FechaUltimaModificacion",
                                           "ClavePaisNacimiento", "ClaveEstadoNacimiento", "EstadoNacimiento",
                                           "MunicipioNacimiento", "ClaveNacionalidad1", "ClaveNacionalidad2",
                                           "ClaveIdioma", "ClaveIdiomaLenguaMaterna", "GrupoEtnico", "ParaViajar",
                                           "CambiarDomicilio", "TrabajarDiasNoHabiles", "EstadoCivil",
                                           "NumDependientes", "ClaveReligion"} +
                               ColumnasTransporte() +
                               QStringList{"PantalonFalda", "CamisaBlusa", "Zapatos", "CascoSombrero", "TallaOtro",
                                           "CasaTrabajo", "TrabajoCasa", "TipoVivienda", "PoseeAutomovil",
                                           "MarcaModelo", "TipoLicencia", "AseoPersonal", "AparienciaPersonal"} +
                               ColumnasDisc() +
                               QStringList{"Dominancia", "Influencia", "Cumplimiento", "Estabilidad"};
  return c;
}

// The order matters to the report: from AlergiaAlimentos on, a name that neither ends in Observa
// nor is TelefonoEmergencia is taken as a yes or no flag. A new column of another kind belongs
// before that point, with its own line in medica(). The spellings must match the table, CosumeMed
// included, since LeeFichaMedica puts them into its Select.
const QStringList& ColumnasFichaMedica() {
  static const QStringList c{"ClaveEmpleado",
                             "Modifico",
                             "FechaUltimaModificacion",
                             "GrupoSanguineo",
                             "Estatura",
                             "Peso",
                             "ColorDeOjos",
                             "ColorDePelo",
                             "NecesitaLentes",
                             "Discapacidad",
                             "DiscapacidadObserva",
                             "AlergiaAlimentos",
                             "AlergiaAlimentosObserva",
                             "AlergiaMedicamentos",
                             "AlergiaMedicamentosObserva",
                             "AlergiaOtra",
                             "AlergiaOtraObserva",
                             "TelefonoEmergencia",
                             "Diabetes",
                             "DiabetesObserva",
                             "Hipertension",
                             "HipertensionObserva",
                             "Sobrepeso",
                             "SobrepesoObserva",
                             "Cancer",
                             "CancerObserva",
                             "Cardio",
                             "CardioObserva",
                             "CronicaOtra",
                             "CronicaOtraObserva",
                             "EnfermedadRelevante",
                             "EnfermedadRelevanteObserva",
                             "Intervenciones",
                             "IntervencionesObserva",
                             "Tratamiento",
                             "TratamientoObserva",
                             "CosumeMed",
                             "CosumeMedObserva"};
  return c;
}

// The position is what a row stores, so 3 means "Divorciado". Inserting an item before "Otro"
// would move "Otro" from 7 to 8 and change the meaning of stored rows. The report also uses the
// last item for values outside the list.
const QStringList& ItemsEstadoCivil() {
  static const QStringList i =
      lista({"Soltero", "Casado", "Unión Libre", "Divorciado", "Viudo", "Concubinato", "Amasiato", "Otro"});
  return i;
}
const QStringList& ItemsTipoVivienda() {
  static const QStringList i = lista({"Propia", "Rentada", "De mis padres", "Prestrada", "Otra"});
  return i;
}
const QStringList& ItemsTipoLicencia() {
  static const QStringList i = lista(
      {"Sin Licencia", "A Automovilista y motociclista ", "B Taxi", "C Pasajeros", "D Carga", "E Emergencia ",
       "A (Federal) Pasaje y exclusivo de Turismo ",
       "B (Federal) Carga en sus diferentes modalidades, excepto los materiales y residuos peligrosos ",
       "C (Federal) Carga de dos o tres ejes (Torton o Rabón) ", "D (Federal) Chofer-Guía de turista",
       "E (Federal) Carga de materiales y residuos peligrosos",
       "F (Federal) De y hacia los puertos marítimos y aeropuertos federales", "Otra"});
  return i;
}
const QStringList& ItemsAseo() {
  static const QStringList i = lista({"Excelente", "Bueno", "Regular", "Malo", "Pésimo"});
  return i;
}
const QStringList& ItemsFrecuencia() {
  static const QStringList i = lista({"Nunca", "A veces", "Generalmente", "Siempre"});
  return i;
}
// The last item is a real group, so the report does not use it for unknown values as it does with
// other lists; it passes "?" instead.
const QStringList& ItemsGrupoSanguineo() {
  static const QStringList i = lista({"O+", "O-", "A+", "A-", "B+", "B-", "AB+", "AB-"});
  return i;
}
const QStringList& ItemsColorDeOjos() {
  static const QStringList i =
      lista({"Castaño", "Negro", "Ambar", "Café", "Avellana", "Verde", "Azul", "Gris", "Otro"});
  return i;
}
const QStringList& ItemsColorDePelo() {
  static const QStringList i = lista({"Negro", "Castaño", "Rubio o castaño claro", "Pelirojo o rojo anaranjado",
                                      "Gris", "Blanco", "Sin Pelo", "Otro"});
  return i;
}
const QStringList& ItemsDiscapacidad() {
  static const QStringList i =
      lista({"Ninguna", "Física", "Sensorial", "Psíquica", "Intelectual o mental", "Otra"});
  return i;
}
// Unlike the positions above, these texts are not decoded by the report, which selects the column
// as it stands. Reordering them does not change what stored rows mean.
const QStringList& SugerenciasTipoEscolaridad() {
  static const QStringList i = lista({"Preescolar", "Primaria", "Secundaria", "Bachillerato", "Licenciatura",
                                      "Posgrado", "Carrera Corta", "Técnico", "Técnico Superior", "Otro"});
  return i;
}
const QStringList& SugerenciasComprobante() {
  static const QStringList i =
      lista({"Certificado", "Título", "Boleta", "Carta de Pasante", "Diploma", "Otro"});
  return i;
}
const QStringList& SugerenciasSoftware() {
  static const QStringList i =
      lista({"Word", "Excel", "PowerPoint", "Outlook", "Microsoft Office", "SAE", "COI", "NOI", "PROD", "NomiPAQ",
             "ContPAQ", "PhotoShop", "Illustrator", "Velora 3", "SAP"});
  return i;
}
const QStringList& ItemsDominio() {
  static const QStringList i = lista({"Poco", "Regular", "Muy Bueno", "Excelente"});
  return i;
}

// With the columns ClaveEmpleado and Peso on FichaMedica the text becomes Update Or Insert Into
// FichaMedica (ClaveEmpleado, Peso) Values (:ClaveEmpleado, :Peso) Matching (ClaveEmpleado). The
// columns must include ClaveEmpleado, by which the database finds the row to update.
Lote GuardaFila(const QString& tabla, const QStringList& columnas, const QVariantMap& valores) {
  Parametros p;
  // A column without an entry in valores yields an invalid QVariant and no error, so a misspelt
  // key goes unnoticed here.
  for (const QString& c : columnas) p.emplace_back(QLatin1Char(':') + c, valores.value(c));
  // One statement: inserted when the employee has no row, else updated.
  return {QStringLiteral("Update Or Insert Into %1 (%2) Values (:%3) Matching (ClaveEmpleado)")
              .arg(tabla, columnas.join(QStringLiteral(", ")), columnas.join(QStringLiteral(", :"))),
          {p}};
}

std::vector<Lote> ReemplazaLista(const QString& tabla, const QStringList& columnas, int clave,
                                 const std::vector<QVariantMap>& filas) {
  Lote inserta{QStringLiteral("Insert Into %1 (%2) Values (:%3)")
                   .arg(tabla, columnas.join(QStringLiteral(", ")), columnas.join(QStringLiteral(", :"))),
               {}};
  for (const QVariantMap& f : filas) {
    Parametros p;
    // Values are looked up by name, so ID and ClaveEmpleado have to be in the maps as well; the
    // clave argument serves the delete alone.
    for (const QString& c : columnas) p.emplace_back(QLatin1Char(':') + c, f.value(c));
    inserta.filas.push_back(std::move(p));
  }
  // The delete has to run first: after the insert it would remove the new rows too. With no filled
  // rows the insert has no parameter sets, and the delete alone empties the list.
  return {{QStringLiteral("Delete From %1 Where ClaveEmpleado = :ClaveEmpleado").arg(tabla), {{{kClave, clave}}}},
          std::move(inserta)};
}

// A placeholder cannot stand for a table name, so the name goes into the text and has to be one
// fixed in the code. Ordering by ID returns the rows in the order of their row numbers.
QString SentenciaLista(const QString& tabla) {
  return QStringLiteral("Select * From %1 Where ClaveEmpleado = :ClaveEmpleado Order By ID").arg(tabla);
}

bool LeeLista(QSqlDatabase db, const QString& tabla, int clave, Filas* out, QString* error) {
  return LeeSentencia(db, SentenciaLista(tabla), {{kClave, clave}}, out, error);
}

bool LeeDatosPersonales(QSqlDatabase db, int clave, Filas* out, QString* error) {
  // Outer joins keep the employee's row when a key is null or has no match; the name is then null.
  // Nacionalidades and Idiomas are joined twice under separate aliases, one per key, and the names
  // are renamed so that the result can tell them apart. An employee without a DatosPersonales row
  // gives an empty result.
  return LeeSentencia(
      db,
      QStringLiteral("Select DP.*, P.Pais, N1.Nacionalidad AS Nacionalidad1, N2.Nacionalidad AS Nacionalidad2, "
                     "I.Idioma, ILM.Idioma AS IdiomaLenguaMaterna, R.Religion From DatosPersonales DP "
                     "Left Outer Join Paises P ON (DP.ClavePaisNacimiento = P.ClavePais) "
                     "Left Outer Join Nacionalidades N1 ON (DP.ClaveNacionalidad1 = N1.ClaveNacionalidad) "
                     "Left Outer Join Nacionalidades N2 ON (DP.ClaveNacionalidad2 = N2.ClaveNacionalidad) "
                     "Left Outer Join Idiomas I ON (DP.ClaveIdioma = I.ClaveIdioma) "
                     "Left Outer Join Idiomas ILM ON (DP.ClaveIdiomaLenguaMaterna = ILM.ClaveIdioma) "
                     "Left Outer Join Religiones R ON (DP.ClaveReligion = R.ClaveReligion) "
                     "Where DP.ClaveEmpleado = :ClaveEmpleado"),
      {{kClave, clave}}, out, error);
}

QString SentenciaDeportes() {
  return QStringLiteral(
      "Select DE.ClaveDeporte, D.Deporte From DeportesEmpleado DE Left Outer Join Deportes D ON (DE.ClaveDeporte = "
      "D.ClaveDeporte) Where DE.ClaveEmpleado = :ClaveEmpleado Order By DE.ID");
}

QString SentenciaPasatiempos() {
  return QStringLiteral(
      "Select PE.ClavePasatiempo, P.Pasatiempo From PasatiemposEmpleado PE Left Outer Join Pasatiempos P ON "
      "(PE.ClavePasatiempo = P.ClavePasatiempo) Where PE.ClaveEmpleado = :ClaveEmpleado Order By PE.ID");
}

bool LeeDeportes(QSqlDatabase db, int clave, Filas* out, QString* error) {
  return LeeSentencia(db, SentenciaDeportes(), {{kClave, clave}}, out, error);
}

bool LeePasatiempos(QSqlDatabase db, int clave, Filas* out, QString* error) {
  return LeeSentencia(db, SentenciaPasatiempos(), {{kClave, clave}}, out, error);
}

// The columns are named rather than starred, so a value's index in the row equals its index in
// ColumnasFichaMedica; GrupoSanguineo is at 3 in both.
bool LeeFichaMedica(QSqlDatabase db, int clave, Filas* out, QString* error) {
  return LeeSentencia(db,
                      QStringLiteral("Select %1 From FichaMedica Where ClaveEmpleado=:ClaveEmpleado")
                          .arg(ColumnasFichaMedica().join(QStringLiteral(", "))),
                      {{kClave, clave}}, out, error);
}

// For {"Paises", "ClavePais", "Pais"} this runs Select Pais From Paises Where ClavePais=:Clave.
std::optional<QString> LeeNombre(QSqlDatabase db, const Busqueda& b, int clave) {
  const auto fila = PrimeraFila(db,
                                QStringLiteral("Select %1 From %2 Where %3=:Clave")
                                    .arg(QLatin1String(b.nombre), QLatin1String(b.tabla), QLatin1String(b.clave)),
                                {{QStringLiteral(":Clave"), clave}});
  // No row and an empty name differ: a key that is not found gives nullopt, a found row whose name
  // is null gives an empty string.
  if (!fila) return std::nullopt;
  return fila->value(0).toString();
}

}  // namespace velora::employees
