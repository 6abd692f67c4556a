#pragma once
#include <QString>

// Section [Firebird] of Velora.ini: where the main database is and who logs
// in. Read by both programs; written only by the login, and only when the
// file exists (the program never creates it).
struct ConfiguracionFirebird {
  bool existeIni = false;
  QString servidor = QStringLiteral("localhost");
  QString baseDeDatos;  // empty without Velora.ini
  QString usuario = QStringLiteral("sysdba");
  QString password;     // in clear; see LecturaPassword
  bool guardaPassword = false;  // "GP"
  int puerto = 0;               // 0 without Velora.ini
};

enum class LecturaPassword {
  SegunGP,  // the login dialog: the password only when "GP" is above 0
  Siempre,  // the device manager: whatever "GP" says
};

// Reads the section with its defaults. Without Velora.ini: the initial texts
// and the installation's default password. Throws InvalidFormatError when a
// stored password that is to be read cannot be deciphered.
ConfiguracionFirebird LeeConfiguracionFirebird(LecturaPassword lectura = LecturaPassword::SegunGP);

// Writes the six keys (the password enciphered) when Velora.ini exists.
// False when the file is missing or could not be written.
bool GuardaConfiguracionFirebird(const ConfiguracionFirebird& configuracion);

// The port handed to the server: 0 or less means the default 3050.
int PuertoEfectivo(int puerto);

QString RutaVeloraIni();
