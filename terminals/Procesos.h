#pragma once
// The row of a run's process, the same in Procesos (terminal downloads) and
// VSProcesos (attendance-log file imports): Intentos 1, Status 0, both dates
// the server's time stamp.
#include <QString>

#include "attendance/DbStep.h"

namespace velora::terminals {

struct FilaProceso {
  int IDProceso = 0;
  int IDPrograma = 0;
  int IDProgramaDia = 0;
  int TipoProceso = 0;
  int TipoEjecucion = 0;
  int Estacion = 0;
  QString IP, Modelo, Serial;
};

enum class TablaProcesos { Procesos, VSProcesos };

// Inserts the row in the step's transaction. Throws DbError.
inline void InsertaFilaProceso(velora::attendance::DbStep& paso, TablaProcesos tabla, const FilaProceso& f) {
  // The table is one of two fixed names, never text from outside.
  const QString nombre = tabla == TablaProcesos::Procesos ? QStringLiteral("Procesos") : QStringLiteral("VSProcesos");
  paso.change(QStringLiteral("INSERT INTO %1 (ID_Proceso, ID_Programa, ID_ProgramaDia, TipoProceso, TipoEjecucion, "
                             "FechaINI, FechaFIN, Intentos, Status, Estacion, IP, Modelo, Serial) VALUES (:IDProceso, "
                             ":IDPrograma, :IDProgramaDia, :TipoProceso, :TipoEjecucion, CURRENT_TIMESTAMP, "
                             "CURRENT_TIMESTAMP, 1, 0, :Estacion, :IP, :Modelo, :Serial)")
                  .arg(nombre),
              {{":IDProceso", f.IDProceso},
               {":IDPrograma", f.IDPrograma},
               {":IDProgramaDia", f.IDProgramaDia},
               {":TipoProceso", f.TipoProceso},
               {":TipoEjecucion", f.TipoEjecucion},
               {":Estacion", f.Estacion},
               {":IP", f.IP},
               {":Modelo", f.Modelo},
               {":Serial", f.Serial}});
}

}  // namespace velora::terminals
