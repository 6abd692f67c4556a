#pragma once
#include <QString>
#include <initializer_list>

namespace velora::testing {

// Sets the login state as a finished login leaves it, with no database: the
// login name and the 80-character permission string (and, when a test needs
// them, the company). The previous state returns when the object goes.
//   FakeLogin sysdba("SYSDBA");                       // every option
//   FakeLogin juan("juan", FakeLogin::only({43}));   // only option 43
class FakeLogin {
 public:
  explicit FakeLogin(const QString& login, const QString& permisos = QString(80, QLatin1Char('1')),
                     const QString& razonSocial = QStringLiteral("Empresa de Prueba"));
  ~FakeLogin();
  FakeLogin(const FakeLogin&) = delete;
  FakeLogin& operator=(const FakeLogin&) = delete;

  // A permission string with "1" at the given options (1-based) only.
  static QString only(std::initializer_list<int> options);

 private:
  QString login_, password_, permisos_, rfc_, razonSocial_, servidor_, baseDeDatos_;
  int puerto_;
};

}  // namespace velora::testing
