/*
 * Turns texts into Base64 ciphers and back, and supplies the key texts for that. Encripta and
 * Desencripta both take their 8-byte key from MixDigestKey, so a change there makes stored ciphers
 * unreadable. Desencripta recovers the exact length from the count in the last byte.
 */
#include "core/Cifrado.h"

#include "core/Ansi.h"
#include "core/DesEcb.h"
#include "core/MixDigest.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace {

QString setting(const QString& key, const QString& fallback) {
  const velora::IniFile ini(velora::programPath(QStringLiteral("Velora.ini")));
  const QString value = ini.readString(QStringLiteral("Cifrado"), key);
  // A key present but empty counts as missing.
  return value.isEmpty() ? fallback : value;
}

}  // namespace

QByteArray MixDigestKey(int n, const QString& texto) {
  const QByteArray bytes = TextoAAnsi(texto);
  // The clamp keeps a negative n from becoming a huge size_t.
  const auto digest = MixDigestBuffer(size_t(std::clamp(n, 0, 256)),
                                      reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

QString Encripta(const QString& texto, const QString& llave) {
  const QByteArray key = MixDigestKey(8, llave);
  const QByteArray plain = TextoAAnsi(texto);
  // A 5-byte text gives full = 0 and one block ending in 5; an 8-byte text gives full = 8 and a
  // second block ending in 0.
  const qsizetype full = plain.size() / 8 * 8;
  // Last block: the remaining 0-7 bytes, zeros, and their count in byte 7;
  // a whole extra block when the text fills its blocks exactly.
  QByteArray last = plain.mid(full);
  last.append(7 - last.size(), '\0');
  last.append(char(plain.size() - full));
  // ECB does not chain blocks, so two calls give the same bytes as one.
  return QString::fromLatin1((DesEcbEncrypt(key, plain.left(full)) + DesEcbEncrypt(key, last)).toBase64());
}

QString Desencripta(const QString& texto, const QString& llave) {
  const auto decoded = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Without one whole block, plain.back() below would read an empty array.
  if (!decoded || decoded.decoded.size() < 8) throw InvalidFormatError();
  QByteArray plain = DesEcbDecrypt(MixDigestKey(8, llave), decoded.decoded);
  const int count = static_cast<unsigned char>(plain.back());
  // A count above 7 means a wrong key text or damaged data.
  if (count > 7) throw InvalidFormatError();
  // A count of 5 drops 3 bytes: two zeros and the count itself.
  plain.chop(8 - count);
  return AnsiATexto(plain);
}

QString LlaveBaseDeDatos() { return setting(QStringLiteral("LlaveBaseDeDatos"), QStringLiteral("B7E15A")); }
QString LlaveUsuarios() { return setting(QStringLiteral("LlaveUsuarios"), QStringLiteral("C51D0F36")); }
QString PasswordPorOmision() { return setting(QStringLiteral("PasswordPorOmision"), QStringLiteral("plumtrees")); }
