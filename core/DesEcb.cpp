#include "core/DesEcb.h"

#include <nettle/des.h>

namespace {
enum class Way { Encrypt, Decrypt };

QByteArray run(const QByteArray& key, const QByteArray& data, Way way) {
  Q_ASSERT(key.size() == 8);
  des_ctx ctx;
  // The result flags weak keys; the schedule is set either way, and stored
  // ciphers were made with whatever key the digest gave.
  (void)des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.constData()));
  const qsizetype length = data.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
  QByteArray out(length, '\0');
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  const auto* src = reinterpret_cast<const uint8_t*>(data.constData());
  if (way == Way::Encrypt)
    des_encrypt(&ctx, size_t(length), dst, src);
  else
    des_decrypt(&ctx, size_t(length), dst, src);
  return out;
}
}  // namespace

QByteArray DesEcbEncrypt(const QByteArray& key, const QByteArray& data) { return run(key, data, Way::Encrypt); }
QByteArray DesEcbDecrypt(const QByteArray& key, const QByteArray& data) { return run(key, data, Way::Decrypt); }
