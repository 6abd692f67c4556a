/*
 * Builds the Select that lists stored punches with readable texts in place of many codes.
 * ColumnasChecadas pairs each result name with its SQL expression, and SentenciaChecadas turns the
 * pairs into the select list through ListaSelect and adds joins, range and order. The expressions
 * use the table aliases set in that From clause, so an alias can't be renamed in one of the two
 * functions alone.
 */
#include "reports/ConsultaChecadas.h"

#include "employees/FiltroEmpleado.h"
#include "reports/PiezasReporte.h"

namespace velora::reports {

Columnas ColumnasChecadas() {
  const auto c = [](const char* campo, const QString& expresion) {
    return Columna{QLatin1String(campo), expresion};
  };
  // Serves literal expressions, while c takes those already built as a QString. The text is read
  // as Latin-1, so an accent written here in UTF-8 would come out as two wrong characters.
  const auto s = [](const char* campo, const char* expresion) {
    return Columna{QLatin1String(campo), QLatin1String(expresion)};
  };
  // A punch of station 0 reads Registro Manual whatever the terminal table holds; another station
  // without a terminal row gives a null name. Month texts start with two digits so that they sort
  // by calendar: 02 Febrero comes before 10 Octubre, while a bare 2 would sort after 10.
  return {
      s("ID", "C.ID"),
      s("NombreTerminal", "Case When C.Estacion = 0 Then 'Registro Manual' Else T.Descripcion End"),
      c("Nombre", employees::NombreCompleto(QStringLiteral("E."))),
      s("Fecha", "C.Fecha"),
      // The type's name, else its code, else a blank.
      s("TipoChecada", "coalesce(TC.DescripcionTipoChecada, Cast(C.TipoChecada as VarChar(4)), ' ')"),
      s("Ano", "Extract(Year From C.Fecha)"),
      c("Mes", TextoDeCodigo(QStringLiteral("Extract(Month From C.Fecha)"),
                             {{1, "01 Enero"}, {2, "02 Febrero"}, {3, "03 Marzo"}, {4, "04 Abril"}, {5, "05 Mayo"},
                              {6, "06 Junio"}, {7, "07 Julio"}, {8, "08 Agosto"}, {9, "09 Septiembre"},
                              {10, "10 Octubre"}, {11, "11 Noviembre"}, {12, "12 Diciembre"}},
                             nullptr)),
      s("DiaMes", "Extract(Day From C.Fecha)"),
      // Sunday last, so that the texts sort Monday first.
      c("DiaSemana", TextoDeCodigo(QStringLiteral("Extract(Weekday From C.Fecha)"),
                                   {{0, "7 Domingo"}, {1, "1 Lunes"}, {2, "2 Martes"}, {3, "3 Miercoles"},
                                    {4, "4 Jueves"}, {5, "5 Viernes"}, {6, "6 Sabado"}},
                                   nullptr)),
      // 0 for 1 January.
      s("DiaAno", "Extract(YearDay From C.Fecha)"),
      s("TipoVerificacion", "Case When C.Serial = 'Registro Manual' Then '' Else TV.DescripcionVerificacion End"),
      s("WorkCode", "C.WorkCode"),
      s("ClaveRol", "U.ClaveRol"),
      s("DescripcionRol", "R.DescripcionRol"),
      s("ClaveDepartamento", "U.ClaveDepartamento"),
      s("DescripcionDepartamento", "D.DescripcionDepartamento"),
      s("Serial", "C.Serial"),
      s("Modelo", "C.Modelo"),
      s("IP", "C.IP"),
      s("ClaveZH1", "U.ClaveZH1"),
      s("DescripcionZH1", "ZH1.DescripcionZH"),
      s("ClaveZH2", "U.ClaveZH2"),
      s("DescripcionZH2", "ZH2.DescripcionZH"),
      s("ClaveZH3", "U.ClaveZH3"),
      s("DescripcionZH3", "ZH3.DescripcionZH"),
      s("Envios", "C.Envios"),
      s("FechaEnvio", "C.FechaEnvio"),
      c("TipoEnvio", TextoDeCodigo(QStringLiteral("C.TipoEnvio"),
                                   {{0, ""},
                                    {1, "Por Enlace con otro sistema"},
                                    {2, "Por Archivo"},
                                    {3, "Por FTP"},
                                    {4, "Por email"}},
                                   "?")),
      s("ID_Programa", "C.ID_Programa"),
      s("ID_ProgramaDia", "C.ID_ProgramaDia"),
      s("ID_Proceso", "C.ID_Proceso"),
      s("InicioProceso", "PR.FechaINI"),
      s("FinProceso", "PR.FechaFIN"),
      s("TipoProceso", "P.TipoProceso"),
      s("DescripcionTipoProceso", "TP.DescripcionTipoProceso"),
      c("TipoEjecucion", TextoDeCodigo(QStringLiteral("PR.TipoEjecucion"), {{0, "Manual"}, {1, "Programada"}}, "?")),
  };
}

// For days 1 to 31 of a month, :FechaINI is the 1st at 00:00 and :FechaSiguiente the 1st of the
// next month at 00:00: a punch at 23:59:59 on the 31st is in, one at the following midnight is
// out. The text ends in its Order By, so no condition can be appended to it.
QString SentenciaChecadas() {
  // Left joins keep the punch when a lookup finds nothing, and lookups that hang on the missing
  // row stay empty too: without a row in U there is no role and no zone. U, E and PR therefore
  // come before the joins that use their keys. A lookup with two matching rows would list the
  // punch twice.
  return QStringLiteral("Select ") + ListaSelect(ColumnasChecadas()) +
         QStringLiteral(
             " From Checadas C Left Join Terminales T ON (C.Estacion = T.Estacion) "
             "Left Join UsuariosTerminal U ON (C.ID = U.ID) "
             "Left Join Empleados E ON (C.ID = E.ClaveEmpleado) "
             "Left Join TipoChecada TC ON (C.TipoChecada = TC.TipoChecada) "
             "Left Join Programas P ON (C.ID_Programa = P.ID_Programa) "
             "Left Join Procesos PR ON (C.ID_Proceso = PR.ID_Proceso) "
             "Left Join TipoProceso TP ON (PR.TipoProceso = TP.TipoProceso) "
             "Left Join TipoVerificacion TV ON (C.Verificacion = TV.Verificacion) "
             "Left Join Roles R ON (U.ClaveRol = R.ClaveRol) "
             "Left Join Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
             "Left Join ZonasHorarias ZH1 ON (U.ClaveZH1 = ZH1.ClaveZH) "
             "Left Join ZonasHorarias ZH2 ON (U.ClaveZH2 = ZH2.ClaveZH) "
             "Left Join ZonasHorarias ZH3 ON (U.ClaveZH3 = ZH3.ClaveZH) "
             "Where C.Fecha >= :FechaINI and C.Fecha < :FechaSiguiente Order By C.Fecha ");
}

}  // namespace velora::reports
