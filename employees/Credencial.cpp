/*
 * Prepares the ID card report of one employee and offers it through a print menu. The prepare step
 * of the menu's layout asks the window for its key, and TraeCredencial reads the row and hands it
 * to the report; the result says whether there is something to print. User layouts go through a
 * store that forwards to the main window.
 */
#include "employees/Credencial.h"

#include "platform/Bitacora.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "employees/ExpedienteReporte.h"
#include "platform/Dialogs.h"
#include "platform/report/PrintMenu.h"

namespace velora::employees {
namespace {

class TiendaPrincipal : public report::TemplateStore {
 public:
  QString TraeReporte(int AClaveReporte, bool* ok) override {
    // Without a main window, having no stored layout is no error: the text is empty and ok stays
    // true.
    if (ok) *ok = true;
    return frmMainVelora ? frmMainVelora->TraeReporte(AClaveReporte, ok) : QString();
  }
  bool ActualizaReporte(int AClaveReporte, const QString& AReporte) override {
    return frmMainVelora && frmMainVelora->ActualizaReporte(AClaveReporte, AReporte);
  }
};

}  // namespace

std::unique_ptr<report::TemplateStore> TiendaDeReportes() { return std::make_unique<TiendaPrincipal>(); }

Credencial::Credencial(QWidget* ventana, std::function<int()> clave, std::function<void()> nuevo)
    : QObject(ventana),
      frxCredencial(QStringLiteral(":/reports/Credencial.vrl")),
      ventana_(ventana),
      clave_(std::move(clave)),
      nuevo_(std::move(nuevo)),
      tienda_(TiendaDeReportes()) {
  frxCredencial.setBuiltinWhenNothingStored(true);
  frxCredencial.variables().setValue(QStringLiteral("Empresa"), std::function<report::Value()>([] {
                                       // A function rather than a value, so RazonSocialEmpresa is
                                       // read when it is called and not while this object is
                                       // built.
                                       return report::Value(RazonSocialEmpresa);
                                     }));
  menuImprimir = new report::PrintMenu(tienda_.get(), ventana);
  report::PrintMenu::Layout l;
  l.key = -1;
  l.report = &frxCredencial;
  l.prepare = [this] {
    const int k = clave_();
    if (k == 0) {
      ui::showMessage(QStringLiteral("Seleccione un Empleado"), ventana_);
      return false;
    }
    return TraeCredencial(k);
  };
  menuImprimir->addLayout(std::move(l));
}

// datos_ is declared after frxCredencial and so destroyed before it; the report must let go of the
// rows first.
Credencial::~Credencial() { frxCredencial.clearDataSets(); }

QMenu* Credencial::menu() { return menuImprimir->menu(); }

bool Credencial::TraeCredencial(int AClaveEmpleado) {
  QString error;
  std::unique_ptr<report::MemoryDataSet> datos =
      LeeDataSet(ConexionPrincipal(), QStringLiteral("frxDBDataset"), SentenciaCredencial(),
                 {{QStringLiteral(":ClaveEmpleado"), AClaveEmpleado}}, &error);
  if (!datos) {
    RegistraError(QStringLiteral("Empleados"), QStringLiteral("Error al preparar el Reporte"), error);
    MuestraError(ventana_, QStringLiteral("Error al preparar el Reporte, consulte la bitácora"));
    return false;
  }
  if (datos->rowCount() == 0) {
    // Nothing is printed for an employee who is gone.
    ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), ventana_);
    if (nuevo_) nuevo_();
    return false;
  }
  // The report was given a bare pointer, so the old rows leave it before the assignment frees
  // them.
  if (datos_) frxCredencial.removeDataSet(datos_.get());
  datos_ = std::move(datos);
  frxCredencial.addDataSet(datos_.get());
  return true;
}

}  // namespace velora::employees
