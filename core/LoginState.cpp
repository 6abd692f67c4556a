/*
 * Defines the shared login variables, empty or zero until assigned.
 */
#include "core/LoginState.h"

QString RutaAplicacion;
QString ServidorDB;
QString BaseDeDatos;
int PuertoDB = 0;
QString LoginUsuario;
QString PasswordUsuario;
QString PermisosUsuario;
QString RFCEmpresa;
QString RazonSocialEmpresa;
