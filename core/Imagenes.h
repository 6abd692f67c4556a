#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <vector>

// The main window's image lists. Buttons of every window refer to pictures
// by these indexes, which never change; the 16- and 32-pixel lists hold the
// same picture at the same index.
namespace imagenes {

enum Imagen : int {
  Nuevo,
  Guardar,
  Eliminar,
  Cancelar,
  Editar,
  Buscar,
  Filtro,
  Actualizar,
  Imprimir,
  Excel,
  Html,
  Xml,
  Texto,
  Cerrar,
  Aceptar,
  Anterior,
  Siguiente,
  Primero,
  Ultimo,
  Empleado,
  Reloj,
  Calendario,
  Terminal,
  MostrarMenu,  // "OcultarMostrarMenu" once the option bar is hidden
  OcultarMenu,  // ... and once it is shown
  Skins,
  Usuario,
  Pestanas,
  Reportes,
  Herramientas,
  Incidencias,
  RegistroManual,
  Periodos,
  ControlAsistencia,
  Horarios,
  Vacaciones,
  Festivos,
  PlanAsistencia,
  Departamentos,
  Puestos,
  Sucursales,
  CentrosDeCosto,
  Organigrama,
  LecturaRegistros,
  ZonasHorarias,
  Grupos,
  Noi,
  INominas,
  Importar,
  Empresa,
  UsuariosSistema,
  Estadisticas,
  Resumenes,
  Reproceso,
  DatosPersonales,
  Equipo,
  FichaMedica,
  Escolaridad,
  HistoriaLaboral,
  TarjetaAsistencia,
  AplicarIncidencias,
  Ayuda,
  Cantidad
};
static_assert(MostrarMenu == 23 && OcultarMenu == 24, "the menu toggle's pictures keep their indexes");

// The module switch's 72-pixel pictures.
enum Modulo : int { ModuloControlAsistencia, ModuloRecursosHumanos, CantidadModulos };

}  // namespace imagenes

// The icons come from the freedesktop theme the program carries ("velora",
// made by the build from the installed breeze theme): the first call sets it
// as the application's theme, ahead of the desktop's.
void UsaIconosDelPrograma();
// A theme icon by its freedesktop name ("document-save").
QIcon IconoDe(const char* nombre);
// The icon name of a picture of the lists (imagenes::Imagen); empty for none.
QString NombreDeIcono(int index);

// The eye beside a password box: held down, it shows the password.
QIcon IconoOjo();

// A list of same-sized pictures addressed by index.
class ImageList {
 public:
  ImageList(int size, std::vector<QPixmap> pictures) : size_(size), pictures_(std::move(pictures)) {}

  int size() const { return size_; }
  int count() const { return int(pictures_.size()); }
  // An index outside the list gives an empty picture.
  QPixmap pixmap(int index) const;
  QIcon icon(int index) const;

  // The main window's lists: 16 and 32 pixels (imagenes::Imagen) and the
  // module switch's 72 pixels (imagenes::Modulo).
  static ImageList pictures(int size);
  static ImageList modules();

 private:
  int size_;
  std::vector<QPixmap> pictures_;
};
