#pragma once
#include <QString>
#include <stdexcept>

// Reversible cipher of stored passwords and permission strings: an 8-byte
// key derived from a key text, DES in ECB mode with a counted last block,
// Base64 without line breaks. Pure functions, callable from any thread.

// Raised by Desencripta for text that cannot be a cipher text.
class InvalidFormatError : public std::runtime_error {
 public:
  InvalidFormatError() : std::runtime_error("Invalid file format") {}
};

QString Encripta(const QString& texto, const QString& llave);
// Throws InvalidFormatError.
QString Desencripta(const QString& texto, const QString& llave);

// N bytes derived from the code-page bytes of the text (N at most 256).
QByteArray MixDigestKey(int n, const QString& texto);

// Key texts and the installation's default database password. Each is a
// setting of section [Cifrado] of Velora.ini in the program folder and falls
// back to the value every existing installation was made with.
QString LlaveBaseDeDatos();  // database connection passwords
QString LlaveUsuarios();     // passwords and rights of UsuariosSistema
QString PasswordPorOmision();
