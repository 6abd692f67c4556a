#pragma once
#include <QByteArray>
#include <QString>

// Text <-> bytes in the Windows-1252 code page that stored ciphers were made
// with. A character the code page lacks becomes "?".
QByteArray TextoAAnsi(const QString& text);
QString AnsiATexto(const QByteArray& bytes);
