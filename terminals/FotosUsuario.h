#pragma once
// The photo page of the enrolment windows: the employee's three photos as
// thumbnails (a click makes one active), a "..." button under each that
// loads a JPEG file into it, and the active photo large with its menu
// (display modes, copy, save, delete). Every change is stored at once in the
// user's UsuariosTerminal row (Foto1-Foto3, FotoActiva); photos are stored as
// the file's bytes, and no working file is written anywhere.

#include <QByteArray>
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QToolButton;

namespace velora::terminals {

class VistaFoto;

// The log contexts of the window that holds the page.
struct ContextosFotos {
  QString lectura = QStringLiteral("Enroll");            // a stored photo that is no JPEG
  QString actualiza = QStringLiteral("VeloraEnroll");    // storing or clearing a photo
  QString activa = QStringLiteral("Enroll");             // changing the active photo
};

// The picture shown where there is no photo.
QImage FotoVacia();

class FotosUsuario : public QWidget {
  Q_OBJECT
 public:
  // `id` gives the user shown (0 or less: none, nothing is stored).
  FotosUsuario(std::function<QSqlDatabase()> db, std::function<int()> id, ContextosFotos contextos,
               QWidget* parent = nullptr);

  std::array<QToolButton*, 3> imgFoto;     // imgFoto1..3
  std::array<QToolButton*, 3> btnLeeFoto;  // "..."
  QLabel* pnlTopFoto;                      // "Foto Activa: n"
  VistaFoto* imgFotoActiva;
  QAction* mnuEstirar;
  QAction* mnuCentrar;
  QAction* mnuProporcional;
  QAction* mnuTamanoAutomatico;
  QAction* mnuCopiar;
  QAction* mnuGuardarComo;
  QAction* mnuBorrarFoto;

  // Another view that shows the active photo (the data page's).
  void setEspejo(VistaFoto* espejo);

  // Loads the three photos of the user and shows the active one.
  void TraeFoto(int ID);
  // The file into photo n (1-3): shown and, with a user, stored and made active.
  void LeeFoto(int n, const QString& archivo);
  // Photo n made active.
  void ActivaFoto(int n);
  void BorraFoto();
  void CopiaFoto();
  void GuardaFotoComo();

  // Writes of the row; false after a log line. An empty `bytes` clears the
  // photo (null).
  bool UpdateFoto(int ID, const QByteArray& bytes, int FotoActiva);
  bool UpdateFotoActiva(int ID, int FotoActiva);

  const QImage& foto(int n) const { return fotos_[size_t(n - 1)]; }
  int activa() const { return activa_; }

 private:
  void muestraActiva(int n);  // 0: the placeholder, caption of photo 1
  void pintaMiniatura(int n);

  std::function<QSqlDatabase()> db_;
  std::function<int()> id_;
  ContextosFotos contextos_;
  std::array<QImage, 3> fotos_;
  std::array<QByteArray, 3> bytes_;
  int activa_ = 0;
  VistaFoto* espejo_ = nullptr;
};

}  // namespace velora::terminals
