#pragma once
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/Barcode.h"
#include "platform/report/Layout.h"

namespace velora::report {

// One thing placed on a sheet. Geometry in millimetres from the sheet's top
// left corner; the look (font, colours, frame) is the design object's.
struct PlacedItem {
  const ReportObject* object = nullptr;
  QRectF rect;
  QString text;       // text objects and the bar code's readable text
  int resource = -1;  // picture: index in images; bar code: index in barcodes
  int band = 0;       // the band printing it: items of one band follow each other
};

struct PreparedPage {
  QSizeF size;  // millimetres
  std::vector<PlacedItem> items;
};

// The paper of a sheet for a printer or a PDF: its size without margins, in
// landscape when it is wider than tall, so a printer gets paper it knows.
QPageLayout pageLayoutOf(const PreparedPage& page);

// A report with its data laid out on sheets: what the preview shows, the
// printer prints and every export writes, so all of them agree.
class PreparedReport {
 public:
  std::shared_ptr<const Layout> layout;  // keeps the objects the items point to
  QString title;
  std::vector<PreparedPage> pages;
  std::vector<QImage> images;
  std::vector<BarcodeShape> barcodes;

  int pageCount() const { return int(pages.size()); }
  // Every text of a page in reading order (top to bottom, left to right).
  QStringList pageTexts(int page) const;
  // Pages whose texts contain the text, without case.
  std::vector<int> findText(const QString& text) const;

  // The font of a text object, made once.
  const QFont& fontOf(const ReportObject* o) const;

 private:
  mutable QHash<const ReportObject*, QFont> fonts_;
};

}  // namespace velora::report
