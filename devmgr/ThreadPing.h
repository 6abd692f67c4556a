#pragma once
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <netinet/in.h>

// The probe of one address on its own thread: echo (up to the set number of
// tries), the PC test (a TCP connection on the RPC port), then the terminal
// connection and its model and serial. Everything it tells the window goes
// through the three signals, connected blocking-queued: the worker waits
// while the window handles each. It frees itself when it ends.
class TThreadPing : public QThread {
  Q_OBJECT
 public:
  // `cancelar` is the window's; the worker stops at its next step once set.
  TThreadPing(const QString& ip, int password, std::shared_ptr<const std::atomic<bool>> cancelar);

  const QString FIP;
  const int FPassword;
  int Status = -1;
  QString Modelo;
  QString Serial;
  QString Mensaje;
  // The reason when this machine allows no ICMP socket (the probe went on
  // without the echo).
  QString SinIcmp;
  // Why no terminal was found there, in words (empty once one was).
  QString Motivo;

  // The TCP test of the RPC port of the resolved address.
  bool PuertoRPCAbierto() const;

 signals:
  void TerminalEncontrada(TThreadPing* worker);
  void SinTerminal(TThreadPing* worker);
  void MensajeBitacora(TThreadPing* worker);

 protected:
  void run() override;

 private:
  void Execute();
  bool cancelado() const { return cancelar_->load(); }
  void sinTerminal(const QString& motivo = {});

  std::shared_ptr<const std::atomic<bool>> cancelar_;
  in_addr_t direccion_ = 0;
  bool contado_ = false;  // it has counted down
};
