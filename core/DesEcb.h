#pragma once
#include <QByteArray>

// DES (FIPS 46-3) in ECB mode over whole 8-byte blocks; the key is 8 bytes
// whose parity bits are ignored. Bytes beyond the last whole block are
// dropped. Used by the stored-password cipher only.
QByteArray DesEcbEncrypt(const QByteArray& key, const QByteArray& data);
QByteArray DesEcbDecrypt(const QByteArray& key, const QByteArray& data);
