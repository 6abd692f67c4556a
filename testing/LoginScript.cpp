/*
 * Swaps the global login state for a made-up one while the object lives. The initializer list
 * saves the old values before the body overwrites them; nested objects must therefore end in
 * reverse order.
 */
#include "testing/LoginScript.h"

#include "core/LoginState.h"

namespace velora::testing {

FakeLogin::FakeLogin(const QString& login, const QString& permisos, const QString& razonSocial)
    : login_(LoginUsuario),
      password_(PasswordUsuario),
      permisos_(PermisosUsuario),
      rfc_(RFCEmpresa),
      razonSocial_(RazonSocialEmpresa),
      servidor_(ServidorDB),
      baseDeDatos_(BaseDeDatos),
      puerto_(PuertoDB) {
  LoginUsuario = login;
  PasswordUsuario = QStringLiteral("x");
  PermisosUsuario = permisos;
  RFCEmpresa = QStringLiteral("XAXX010101000");
  RazonSocialEmpresa = razonSocial;
  ServidorDB = QStringLiteral("127.0.0.1");
  BaseDeDatos = QStringLiteral("VeloraDB.fdb");
  PuertoDB = 3050;
}

FakeLogin::~FakeLogin() {
  LoginUsuario = login_;
  PasswordUsuario = password_;
  PermisosUsuario = permisos_;
  RFCEmpresa = rfc_;
  RazonSocialEmpresa = razonSocial_;
  ServidorDB = servidor_;
  BaseDeDatos = baseDeDatos_;
  PuertoDB = puerto_;
}

// Option n sits at index n - 1: 43 sets index 42. Numbers outside 1 to 80 are ignored, and an
// empty list gives 80 zeros.
QString FakeLogin::only(std::initializer_list<int> options) {
  QString permisos(80, QLatin1Char('0'));
  for (int o : options)
    if (o >= 1 && o <= 80) permisos[o - 1] = QLatin1Char('1');
  return permisos;
}

}  // namespace velora::testing
