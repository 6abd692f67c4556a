#include "core/MainVelora.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

#include "core/Bitacora.h"
#include "core/Esquema.h"
#include "core/Sesion.h"
#include "core/Textos.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"

TfrmMainVelora* frmMainVelora = nullptr;

namespace {
const QString kConexion = QStringLiteral("UniConnection");
constexpr int kPaneles = 5;
}  // namespace

TfrmMainVelora::TfrmMainVelora(QWidget* parent) : QMainWindow(parent) {
  frmMainVelora = this;
  FormCreate();
}

TfrmMainVelora::~TfrmMainVelora() {
  if (frmMainVelora == this) frmMainVelora = nullptr;
  if (UniConnection.isOpen()) UniConnection.close();
  UniConnection = QSqlDatabase();
  QSqlDatabase::removeDatabase(kConexion);
}

void TfrmMainVelora::FormCreate() {
  RutaAplicacion = velora::programFolder();
  setWindowTitle(QStringLiteral("Velora Ferrix ") + VersionAplicacion() + QStringLiteral(" | Control de Asistencia"));
  UniConnection = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), kConexion);

  dxStatusBar = new QStatusBar(this);
  dxStatusBar->setObjectName(QStringLiteral("dxStatusBar"));
  for (int i = 0; i < kPaneles; ++i) {
    auto* panel = new QLabel(dxStatusBar);
    panel->setObjectName(QStringLiteral("dxStatusBarPanel%1").arg(i));
    if (i == 2 || i == 3) panel->setAlignment(Qt::AlignCenter);
    dxStatusBar->addWidget(panel, 1);
    statusPanels_ << panel;
  }
  setStatusBar(dxStatusBar);
  resize(784, 572);
}

QString TfrmMainVelora::statusPanelText(int panel) const {
  return panel >= 0 && panel < statusPanels_.size() ? statusPanels_[panel]->text() : QString();
}

void TfrmMainVelora::setStatusPanelText(int panel, const QString& text) {
  if (panel >= 0 && panel < statusPanels_.size()) statusPanels_[panel]->setText(text);
}

bool TfrmMainVelora::ConnectDB() {
  // Repaint, but let no click re-enter a handler while connecting.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FalloConexion fallo;
  if (AbreConexion(UniConnection, {ServidorDB, PuertoDB, BaseDeDatos, LoginUsuario.trimmed(), PasswordUsuario.trimmed()},
                   &fallo))
    return true;
  RegistraError(QStringLiteral("Velora"),
                fallo.deBaseDeDatos ? QStringLiteral("Error al conectarse a la DB")
                                    : QStringLiteral("Error Error al conectarse a la DB"),
                fallo.texto);
  velora::ui::messageBox(QStringLiteral("Error al conectarse a la DB: ") + fallo.texto, QStringLiteral("Velora 3"),
                         velora::ui::Icon::Error);
  return false;
}

void TfrmMainVelora::TraeUsuario(const QString& Login) {
  const Permisos permisos = LeePermisos(UniConnection, Login);
  PermisosUsuario = permisos.texto;
  if (permisos.resultado == LecturaPermisos::Incompletos)
    velora::ui::showMessage(QStringLiteral("Error al recuperar los accesos"), this);
}

void TfrmMainVelora::TraeEmpresa() {
  bool error = false;
  const auto empresa = LeeEmpresa(UniConnection, &error);
  if (error) {
    // The user stays logged in but may open no protected option.
    PermisosUsuario = PermisosDenegados();
    return;
  }
  if (!empresa) return;
  RFCEmpresa = empresa->rfc;
  RazonSocialEmpresa = empresa->razonSocial.trimmed().isEmpty() ? QStringLiteral("Inválida") : empresa->razonSocial;
}

bool TfrmMainVelora::CreaEstructura(const QString& sentencia, const QString& AParametro, bool AEsProcedure) {
  QString error;
  if (esquema::Ejecuta(UniConnection, sentencia, AParametro, AEsProcedure, &error)) return true;
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Crea Estructura|Error: |") + error);
  velora::ui::messageBox(QStringLiteral("Error, reportelo a soporte"), QStringLiteral("Velora"), velora::ui::Icon::Error,
                         QMessageBox::Ok, QMessageBox::NoButton, this);
  return false;
}

void TfrmMainVelora::AddField(const QString& tabla, const QString& campo, int n, int tipo) {
  const QString sentencia = esquema::AgregaCampo(tabla, campo, n, tipo);
  QString error = QStringLiteral("Nombre no válido");
  if (!sentencia.isEmpty() && esquema::Ejecuta(UniConnection, sentencia, {}, false, &error)) return;
  const QString saltos = QStringLiteral("\n\r\n\r");
  velora::ui::messageBox(QStringLiteral("Error: Ingrese como SYSDBA.") + saltos + QStringLiteral("Tabla: ") + tabla +
                             QStringLiteral("  Campo: ") + campo + saltos + error,
                         QStringLiteral("Velora 3"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                         this);
  velora::endProgram(1);
}

void TfrmMainVelora::ActualizaTablas() {
  // Each column is checked on its own, so a column that once failed to be
  // added is added on a later login.
  struct Columna {
    const char* campo;
    int n;
    int tipo;
  };
  struct Tabla {
    const char* nombre;
    std::vector<Columna> columnas;
  };
  static const std::vector<Tabla> tablas{
      {"PlanAsistenciaMaestro", {{"DeteccionAutomatica", 0, 3}}},
      {"Empleados", {{"PagoPorHora", 0, 2}}},
      {"Horarios",
       {{"HorarioDeComidaAbierto", 0, 2}, {"HorarioDeComidaAbiertoHora", 1, 2}, {"HorarioDeComidaAbiertoMinutos", 0, 2}}},
  };
  for (const Tabla& tabla : tablas) {
    const QString nombre = QString::fromLatin1(tabla.nombre);
    QString error;
    const auto campos = esquema::Campos(UniConnection, nombre, &error);
    if (!campos) {
      RegistraError(QStringLiteral("Password"), QStringLiteral("Error al leer la tabla ") + nombre, error);
      continue;
    }
    for (const Columna& columna : tabla.columnas) {
      const QString campo = QString::fromLatin1(columna.campo);
      if (campos->indexOf(campo) < 0) AddField(nombre, campo, columna.n, columna.tipo);
    }
  }
}

void TfrmMainVelora::InsertaFechas() {
  const QDate primera = esquema::PrimeraFecha(UniConnection);
  if (!primera.isValid() || primera.year() <= esquema::InicioDeFechas().year()) return;
  QString error;
  if (esquema::InsertaFechasFaltantes(UniConnection, &error)) return;
  RegistraError(QStringLiteral("Velora"), QStringLiteral("Error al insertar las fechas"), error);
  velora::ui::messageBox(QStringLiteral("Error al actualizar fechas: ") + error, QStringLiteral("VeloraDB"),
                         velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}
