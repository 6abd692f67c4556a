#pragma once
#include <QString>

// The application log: Bitacora/Bitacora.txt in the program folder, falling
// back to Bitacora/Bitacora.log. One line per call, CR LF, UTF-8, never
// truncated. Neither routine ever raises; when both files fail the line is lost.
void Bitacora(const QString& texto);
void BitacoraAlterna(const QString& texto);

// "yyyy/MM/dd HH:mm:ss" of the program's clock.
QString MarcaDeTiempo();

// The standard line: time stamp|context|message, and for errors
// "|Error: |" and the error's own text.
QString LineaBitacora(const QString& contexto, const QString& mensaje);
QString LineaBitacoraError(const QString& contexto, const QString& mensaje, const QString& error);

// Shorthands that build the standard line and append it.
void RegistraEvento(const QString& contexto, const QString& mensaje);
void RegistraError(const QString& contexto, const QString& mensaje, const QString& error);
