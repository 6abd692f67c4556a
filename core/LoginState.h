#pragma once
#include <QString>

// The login state: one set per process, written by the login and read by
// every window of the program.
extern QString RutaAplicacion;      // program folder, with a trailing separator
extern QString ServidorDB;          // database server host
extern QString BaseDeDatos;         // database file path on that server
extern int PuertoDB;                // server port; 0 (no Velora.ini) connects to 3050
extern QString LoginUsuario;        // login name exactly as typed
extern QString PasswordUsuario;     // password exactly as typed
extern QString PermisosUsuario;     // 80 characters, "1" at n when option n is allowed
extern QString RFCEmpresa;          // tax number of the company record
extern QString RazonSocialEmpresa;  // company name, "Inválida" when stored empty
