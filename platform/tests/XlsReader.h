#pragma once
// Reads a workbook back with FreeXL, an independent reader, so a fault in
// our writer cannot hide behind a matching fault in our own reading.
#include <QString>
#include <QStringList>
#include <freexl.h>
#include <vector>

struct XlsSheet {
  QString name;
  std::vector<QStringList> rows;  // every cell as text; empty for no cell
  // Per row, the kind of each cell: 't' text, 'n' number, ' ' none.
  std::vector<QString> kinds;
};

struct XlsBook {
  int error = 0;  // FreeXL's result of opening the file
  std::vector<XlsSheet> sheets;
};

inline XlsBook readXls(const QString& path) {
  XlsBook book;
  const void* handle = nullptr;
  book.error = freexl_open(path.toLocal8Bit().constData(), &handle);
  if (book.error != FREEXL_OK) return book;
  unsigned int count = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  for (unsigned int s = 0; s < count; ++s) {
    XlsSheet sheet;
    const char* name = nullptr;
    freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name);
    sheet.name = QString::fromUtf8(name);
    freexl_select_active_worksheet(handle, static_cast<unsigned short>(s));
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(handle, &rows, &columns);
    for (unsigned int r = 0; r < rows; ++r) {
      QStringList line;
      QString kinds;
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue v;
        freexl_get_cell_value(handle, r, c, &v);
        if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) {
          line << QString::fromUtf8(v.value.text_value);
          kinds += QLatin1Char('t');
        } else if (v.type == FREEXL_CELL_INT) {
          line << QString::number(v.value.int_value);
          kinds += QLatin1Char('n');
        } else if (v.type == FREEXL_CELL_DOUBLE) {
          line << QString::number(v.value.double_value);
          kinds += QLatin1Char('n');
        } else {
          line << QString();
          kinds += QLatin1Char(' ');
        }
      }
      sheet.rows.push_back(line);
      sheet.kinds.push_back(kinds);
    }
    book.sheets.push_back(std::move(sheet));
  }
  freexl_close(handle);
  return book;
}
