/*
 * Connects the attendance windows to the rest of the program, so that other code can reach them by
 * a name or a callback and need not include their headers. Its one function installs the incidence
 * check, files window classes with the launcher, adds a statement to the deletion of an employee
 * and files the pick dialogs with the dialog registry. The pieces don't depend on each other; what
 * they share is the start-up call, which has to come before anything looks one of these names up.
 */
#include "attendance/Registro.h"

#include "attendance/AplicarIncidencias.h"
#include "attendance/AsignarReglasDeVacaciones.h"
#include "attendance/Calendarios.h"
#include "attendance/CatalogoIncidencias.h"
#include "attendance/Festivos.h"
#include "attendance/Periodos.h"
#include "attendance/ChecadasPorEmpleado.h"
#include "attendance/ControlAsistencia.h"
#include "attendance/FiltrarPorIncidencia.h"
#include "attendance/FiltrarPorPeriodo.h"
#include "attendance/Horarios.h"
#include "attendance/PlanAsistencia.h"
#include "attendance/ReglasIncidencia.h"
#include "attendance/RegistroManual.h"
#include "attendance/ReglasVacacionales.h"
#include "attendance/ReportesVacaciones.h"
#include "attendance/Reproceso.h"
#include "attendance/TarjetaDeAsistencia.h"
#include "attendance/Vacaciones.h"
#include "attendance/SchedulePickLists.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/EmpleadosDatos.h"
#include "platform/DialogRegistry.h"

void RegistraVentanasAsistencia() {
  // The connection is fetched inside the lambda, on each check, and not when the lambda is
  // installed, so the installing itself asks for none. The ReglasIncidencia object lives for that
  // one call.
  velora::setReglasValidas([](const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
    return velora::attendance::ReglasIncidencia(ConexionPrincipal()).ReglasValidas(AFecha, AClaveIncidencia,
                                                                                   AClaveEmpleado);
  });
  // The string is the key and the template argument the class behind it. The compiler doesn't
  // compare the two, so a renamed class needs its string changed by hand.
  velora::launcher::registerWindow<TfraHorarios>("TfraHorarios");
  velora::launcher::registerWindow<TfraCatalogoIncidencias>("TfraCatalogoIncidencias");
  velora::launcher::registerWindow<TfraAplicarIncidencias>("TfraAplicarIncidencias");
  velora::launcher::registerWindow<TfraFestivos>("TfraFestivos");
  velora::launcher::registerWindow<TfraPeriodos>("TfraPeriodos");
  velora::launcher::registerWindow<TfraCalendarios>("TfraCalendarios");
  velora::launcher::registerWindow<TfraPlanAsistencia>("TfraPlanAsistencia");
  velora::launcher::registerWindow<TfraRegistroManual>("TfraRegistroManual");
  velora::launcher::registerWindow<TfraControlAsistencia>("TfraControlAsistencia");
  velora::launcher::registerWindow<TfrmReproceso>("TfrmReproceso");
  velora::launcher::registerWindow<TfrmReglasVacacionales>("TfrmReglasVacacionales");
  velora::launcher::registerWindow<TfrmAsignarReglasDeVacaciones>("TfrmAsignarReglasDeVacaciones");
  velora::launcher::registerWindow<TfrmVacaciones>("TfrmVacaciones");
  velora::launcher::registerWindow<TfrmTarjetaDeAsistencia>("TfrmTarjetaDeAsistencia");
  velora::launcher::registerWindow<TfrmReporteVacaciones>("TfrmReporteVacaciones");
  velora::launcher::registerWindow<TfrmResumenVacaciones>("TfrmResumenVacaciones");
  // An employee's unfinished reprocessing goes with him.
  velora::employees::AgregaBorradoDeEmpleado(
      QStringLiteral("Delete From ReprocesoPendiente Where ClaveEmpleado=:ClaveEmpleado"));
  // A caller passes the same string to velora::ui::openHandOffDialog, as the manual punch window
  // does for its own pickers. A name changed on one side alone still compiles and goes wrong when
  // the dialog is asked for.
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarPlanes"), frmSeleccionarPlanes);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarCalendarios"), frmSeleccionarCalendarios);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarHorarios"), frmSeleccionarHorarios);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarIncidencias"), frmSeleccionarIncidencias);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarReglas"), frmSeleccionarReglas);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarPorIncidencia"), frmFiltrarPorIncidencia);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarPorPeriodo"), frmFiltrarPorPeriodo);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmChecadasPorEmpleado"), frmChecadasPorEmpleado);
}
