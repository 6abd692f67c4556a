#include "reports/Registro.h"

#include "core/Launcher.h"
#include "reports/ReporteAsistencia.h"
#include "reports/ReporteIncidencias.h"
#include "reports/ReportesPorDia.h"

void RegistraVentanasReportes() {
  velora::launcher::registerWindow<TfraReporteAsistencia>("TfraReporteAsistencia");
  velora::launcher::registerWindow<TfraReportePuntualidad>("TfraReportePuntualidad");
  velora::launcher::registerWindow<TfraReporteTiempoExtra>("TfraReporteTiempoExtra");
  velora::launcher::registerWindow<TfraReporteTiempoLaborado>("TfraReporteTiempoLaborado");
  velora::launcher::registerWindow<TfraReporteIncidencias>("TfraReporteIncidencias");
  velora::launcher::registerWindow<TfraReporteDiasIncompletos>("TfraReporteDiasIncompletos");
}
