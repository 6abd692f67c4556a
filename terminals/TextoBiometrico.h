#pragma once
// The stored biometric text of a terminal user and the fixed names around it:
// template columns, finger names, role texts, the photo rule and the face
// template's two stored forms. Every window of terminal users goes through
// here; nothing else builds or reads these texts.
//
// A stored template is five lines: the four header lines below, each ended by
// CR LF, then the template itself without a line end. An empty text (or null)
// means "no template".

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace velora::terminals {

// The model text of a terminal that reports no product code.
inline constexpr const char* kSinModelo = "SinModelo";

// Where a template came from: the four header lines.
struct OrigenTemplate {
  QString modelo;      // product code ("SinModelo" when blank); desktop reader: product name
  QString firmware;    // firmware text as reported; desktop reader: "USB"
  QString serial;      // serial number; desktop reader: sensor serial number
  QString versionSdk;  // SDK version; desktop reader: engine version
};

// The header of a network terminal: a blank (trimmed) model gives "SinModelo";
// the other texts stay as the terminal gave them.
OrigenTemplate OrigenTerminal(const QString& modelo, const QString& firmware, const QString& serial,
                              const QString& versionSdk);
// The header of the desktop reader: firmware "USB"; a blank product name,
// sensor serial or engine version is written "?".
OrigenTemplate OrigenLectorEscritorio(const QString& producto, const QString& serialSensor,
                                      const QString& versionMotor);

// The four header lines, each ended by CR LF.
QString EncabezadoTemplate(const OrigenTemplate& origen);
// The stored text of one template: header + template, or the empty text when
// the trimmed template is empty.
QString TextoTemplate(const OrigenTemplate& origen, const QString& templateTexto);

// Reading a stored text: trimmed, split at LF, the fifth piece trimmed. Empty
// when the text is empty, null or holds no fifth line (a header alone).
QString TemplateDeTexto(const QString& texto);
bool TieneTemplate(const QString& texto);
// The header lines of a stored text (up to four, each trimmed), for showing
// where a template came from.
QStringList EncabezadoDeTexto(const QString& texto);

// One finger's stored texts as the enrolment windows show them: "Info:" gets
// "Algoritmo 9:" and the header lines of its text, then (after CR LF)
// "Algoritmo 10:" and those of the other; "Template:" gets each algorithm's
// template the same way. Lines are trimmed and end with CR LF; an algorithm
// whose text is blank is left out.
struct DetalleHuella {
  QString info, plantilla;
};
DetalleHuella DetalleHuellas(const QString& texto9, const QString& texto10);

// Template algorithm from the terminal's option text: 10 when it reads as
// the whole number 10, else 9 (no number, empty, 0 and every other value).
int AlgoritmoDeOpcion(const QString& opcion);

// Template columns. `algoritmo` 10 gives Template100..Template109, every other
// value Template90..Template99. A finger outside 0-9 gives the empty text.
// The names come from a fixed table, so they are safe to put in a statement.
QString ColumnaTemplate(int algoritmo, int dedo);
std::array<QString, 10> ColumnasTemplate(int algoritmo);

// Finger names (0 "Pulgar Derecho" .. 9 "Meñique Izquierdo") and the column
// aliases of the read window ("PulgarDerecho A9" / "PulgarDerecho A10").
// Outside 0-9: the empty text.
QString NombreDedo(int dedo);
QString AliasDedo(int dedo, int algoritmo);

// The face template's slot on every terminal.
inline constexpr int kRanuraRostro = 50;

// Role texts of the terminal privileges 0-3; any other privilege "?". Back
// from a text: its privilege, an unknown text 0.
QString TextoRol(int privilegio);
int RolDeTexto(const QString& texto);
QStringList TextosRol();  // the four, in privilege order

// The photo column of `FotoActiva`: 2 "Foto2", 3 "Foto3", every other value
// "Foto1"; and its number 1-3.
int NumeroFoto(int fotoActiva);
QString ColumnaFoto(int fotoActiva);

// The characters of a face template kept in `TemplateFace`.
inline constexpr int kCorteRostro = 1000;
// `TemplateFace` as the read window writes it: the header and the first 1000
// characters of the template.
QString TemplateFaceLectura(const QString& encabezado, const QString& templateTexto);
// `TemplateFace` as the enrolment window writes it: the first 1000 characters
// of the whole text, header included.
QString TemplateFaceEnrolamiento(const QString& textoCompleto);

// `TemplateRostro`: the whole face text as 8-bit Windows-1252 bytes, every
// line (the template's too) ended by CR LF; characters outside the code page
// become "?". A header alone stays four lines.
QByteArray RostroABytes(const QString& textoCompleto);
QString RostroDeBytes(const QByteArray& bytes);

}  // namespace velora::terminals
