#pragma once
// Door-access time zones as texts.
//
// A zone text has 56 digits: seven blocks of eight, Sunday first; a block is
// start hour, start minute, end hour, end minute ("08001730" lets in from
// 08:00 to 17:30). A day open all day is 00002359, a blocked day 23572356.
// The same text is stored in ZonasHorarias.ZH and exchanged with terminals.
//
// The text of three zones lists the keys of zones 1, 2 and 3 joined by ":",
// 0 for an empty slot ("4:7:0"); it carries a user's or a group's zones.

#include <QString>

#include <array>
#include <optional>

namespace velora::terminals {

inline constexpr int kLargoZona = 56;

struct HoraZona {
  int hora = 0;
  int minuto = 0;
  friend bool operator==(const HoraZona&, const HoraZona&) = default;
};

struct DiaZona {
  HoraZona inicio;
  HoraZona fin;
  friend bool operator==(const DiaZona&, const DiaZona&) = default;
};

// Index 0 is Sunday, 6 Saturday.
using SemanaZona = std::array<DiaZona, 7>;

inline constexpr DiaZona kDiaAbierto{{0, 0}, {23, 59}};
inline constexpr DiaZona kDiaBloqueado{{23, 57}, {23, 56}};

// The week of a zone text (trimmed of blanks). A pair (hour or minute) that
// is missing or not a number reads 0; an hour above 23 or a minute above 59
// cannot be shown as a time: the whole time (hour and minute) reads 00:00 and
// `fueraDeRango` (optional) is set.
SemanaZona LeeZona(const QString& texto, bool* fueraDeRango = nullptr);

// The 56 digits of a week. Times out of range are written as they are; see
// ZonaValida.
QString TextoZona(const SemanaZona& semana);

// 56 ASCII digits after trimming, every hour 0-23 and every minute 0-59.
bool ZonaValida(const QString& texto);

// "HHMM" of one time, "HH:MM-HH:MM" of one day (the grids' day columns).
QString TextoHora(HoraZona hora);
QString TextoDia(const DiaZona& dia);

// "4:7:0" from three zone keys (0: empty slot).
QString TextoTresZonas(int zona1, int zona2, int zona3);

// The three keys of a three-zone text: its first three ":"-separated parts,
// trimmed, 0 for a part that is not a whole number; nothing when the text has
// fewer than three parts.
std::optional<std::array<int, 3>> LeeTresZonas(const QString& texto);

}  // namespace velora::terminals

namespace velora::terminals {

// The grid statement of the zone catalogue and its picker: ClaveZH,
// DescripcionZH, the seven day columns "Domingo" to "Sabado" as
// "HH:MM-HH:MM", ZH; by key.
QString SentenciaZonasHorarias();
// The seven day columns alone, each built from ZH in SQL and named after
// its day (", "-separated, no leading or trailing comma).
QString ColumnasDiasZona();
// The grid statement of the group catalogue and its picker (ClaveGrupo,
// DescripcionGrupo, ClaveZH1-3), in the database's order.
QString SentenciaGrupos();

}  // namespace velora::terminals
