/*
 * Ties the report window classes to the texts by which the launcher knows them. Each registration
 * gives the class as template argument and its name as text, spelled alike, and the catalogue's
 * own registration runs in the same call. A window added here also needs its header among the
 * includes.
 */
#include "reports/Registro.h"

#include "core/Launcher.h"
#include "reports/Estadisticas.h"
#include "reports/ReporteAsistencia.h"
#include "reports/ReporteAsistenciaDelDia.h"
#include "reports/ReporteAsistenciaPorColumna.h"
#include "reports/ReporteChecadas.h"
#include "reports/ReporteEmpleados.h"
#include "reports/ReportesCatalogo.h"
#include "reports/ReporteIncidencias.h"
#include "reports/ReportesPorDia.h"
#include "reports/Resumenes.h"

void RegistraVentanasReportes() {
  // The compiler does not compare the text with the class, so renaming a window means changing
  // both. Mind the prefixes: some classes start with Tfra and others with Tfrm.
  velora::launcher::registerWindow<TfraReporteAsistencia>("TfraReporteAsistencia");
  velora::launcher::registerWindow<TfraReportePuntualidad>("TfraReportePuntualidad");
  velora::launcher::registerWindow<TfraReporteTiempoExtra>("TfraReporteTiempoExtra");
  velora::launcher::registerWindow<TfraReporteTiempoLaborado>("TfraReporteTiempoLaborado");
  velora::launcher::registerWindow<TfraReporteIncidencias>("TfraReporteIncidencias");
  velora::launcher::registerWindow<TfraReporteDiasIncompletos>("TfraReporteDiasIncompletos");
  velora::launcher::registerWindow<TfrmEstadisticas>("TfrmEstadisticas");
  velora::launcher::registerWindow<TfrmReporteEmpleados>("TfrmReporteEmpleados");
  velora::launcher::registerWindow<TfrmReporteEmpleadosAbreviado>("TfrmReporteEmpleadosAbreviado");
  // Called from here so that whoever calls RegistraVentanasReportes need not call it as well.
  velora::reports::RegistraReportesCatalogo();
  velora::launcher::registerWindow<TfrmResumenPuntualidad>("TfrmResumenPuntualidad");
  velora::launcher::registerWindow<TfrmResumenTiempoExtra>("TfrmResumenTiempoExtra");
  velora::launcher::registerWindow<TfrmResumenTiempoLaborado>("TfrmResumenTiempoLaborado");
  velora::launcher::registerWindow<TfrmResumenIncidencias>("TfrmResumenIncidencias");
  velora::launcher::registerWindow<TfraReporteAsistenciaDelDia>("TfraReporteAsistenciaDelDia");
  velora::launcher::registerWindow<TfrmReporteAsistenciaPorColumna>("TfrmReporteAsistenciaPorColumna");
  velora::launcher::registerWindow<TfraReporteChecadas>("TfraReporteChecadas");
}
