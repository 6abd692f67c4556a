/*
 * Turns a layout and its data sets into placed items on sheets. Each design page is first compiled
 * into parsed expressions and runs, a run being one list with its header, groups, data band and
 * footer; then the pages are rendered in order, moving a vertical position down the current sheet
 * and opening a new one when a band does not fit. Sheets, pictures and bar codes collect in one
 * PreparedReport shared by the steps. Texts that show the page total are completed last. Most
 * expression failures are logged and drop the object concerned, while lack of room for a data band
 * ends the whole run.
 */
#include "platform/report/Renderer.h"

#include <QSet>

#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Formato.h"
#include "platform/report/Expression.h"
#include "platform/report/TextMetrics.h"

namespace velora::report {

namespace {

const QString kLogContext = QStringLiteral("Reportes");

// A data set while a report runs: its rows, or a copy of the previous row
// while a group footer prints.
struct Cursor {
  // Not owned; the caller keeps the data set alive for the run.
  DataSet* ds = nullptr;
  std::vector<Value> saved;
  bool useSaved = false;
  bool atFirst = false;  // positioned by the run's start and not yet printed
  // The result of first() at the start of the run; it counts only while atFirst is true.
  bool hasRows = false;
};

// A design object with its expressions parsed once, so printing a row only evaluates them. It
// points into the layout copy held by the report.
struct CObject {
  const ReportObject* object = nullptr;
  QString logName;
  TextTemplate text;
  std::unique_ptr<Expression> visible, field, data;
  bool broken = false;  // failed to compile: prints nothing
  int embeddedImage = -1;
  bool usesTotal = false;
};

struct CBand {
  const Band* band = nullptr;
  QString logName;
  std::unique_ptr<Expression> visible, condition;
  std::vector<CObject> objects;
  bool hasGrowing = false;
};

// The bands of one list. The pointers lead to bands owned by CPage, and a null cursor means the
// data set was not found, so the list prints nothing.
struct CRun {
  CBand* header = nullptr;
  std::vector<CBand*> groupHeaders;
  std::vector<CBand*> groupFooters;  // aligned with groupHeaders; null when none
  CBand* data = nullptr;
  CBand* footer = nullptr;
  Cursor* cursor = nullptr;
};

struct CPage {
  const Page* page = nullptr;
  std::unique_ptr<Expression> visible;
  std::vector<std::unique_ptr<CBand>> bands;
  CBand *title = nullptr, *pageHeader = nullptr, *pageFooter = nullptr, *summary = nullptr;
  std::vector<CRun> runs;
};

// A text waiting for the page total. The page is 1-based and the item an index in that sheet,
// which stays right because items are only appended. The parts keep the values of the row that was
// current when it was placed.
struct Deferred {
  int page = 0;
  size_t item = 0;
  const CObject* object = nullptr;
  std::vector<QString> parts;
};

class Renderer;

// Raised when a sheet's header and footer leave no room for a data band.
struct NoRoom {
  QString band;
};

// Gives expressions their fields and variables from the renderer. An override of 0 means the
// sheets made so far; finishDeferred sets both numbers to evaluate a text as it belongs to its own
// sheet.
class RunContext final : public EvalContext {
 public:
  explicit RunContext(Renderer& r) : r_(r) {}
  FieldRef resolveField(const QString& dataSet, const QString& field) override;
  Value fieldValue(const FieldRef& ref) override {
    const auto* c = static_cast<const Cursor*>(ref.source);
    // With useSaved on, fields come from the copy and not from the data set, which has already
    // moved to the next group's first row. An index beyond the copy gives an empty value.
    if (c->useSaved) return size_t(ref.index) < c->saved.size() ? c->saved[size_t(ref.index)] : Value();
    return c->ds->value(ref.index);
  }
  Value variable(Variable v) override;
  int pageOverride = 0;
  int totalOverride = 0;

 private:
  Renderer& r_;
};

class Renderer {
 public:
  Renderer(const Layout& layout, const std::vector<DataSet*>& sets, const RenderSettings& settings)
      : out_(std::make_unique<PreparedReport>()), ctx_(*this) {
    // The layout is copied, and the compiled objects and placed items point into this copy. It
    // lives as long as the report, whatever happens to the caller's layout.
    out_->layout = std::make_shared<const Layout>(layout);
    out_->title = layout.title;
    now_ = settings.now.isValid() ? settings.now : velora::now();
    for (DataSet* d : sets) {
      if (!d) continue;
      bool dup = false;
      // A data set listed twice gets one cursor, since two would each track a position over the
      // same rows.
      for (const auto& c : cursors_) dup = dup || c->ds == d;
      if (!dup) cursors_.push_back(std::make_unique<Cursor>(Cursor{d, {}, false, false, false}));
    }
  }

  std::unique_ptr<PreparedReport> run(QString* error) {
    // Every data set starts on its first row, so a field read outside a list
    // (a page header, an ID card) reads the current row.
    for (auto& c : cursors_) {
      c->hasRows = c->ds->first();
      c->atFirst = true;
    }
    // Must walk the copy in out_, not the caller's layout, or the items would point to objects the
    // report does not keep.
    for (const Page& page : out_->layout->pages) compilePage(page);
    try {
      for (const auto& cp : pages_) renderPage(*cp);
    } catch (const NoRoom& n) {
      const QString message =
          QStringLiteral("El encabezado y el pie de página no dejan lugar para la banda de datos \"%1\"").arg(n.band);
      RegistraError(kLogContext, out_->title.isEmpty() ? QStringLiteral("Reporte") : out_->title, message);
      if (error) *error = message;
      // Sheets already laid out are not handed out: the caller gets the complete report or null.
      return nullptr;
    }
    finishDeferred();
    // The report leaves the renderer here, so a renderer runs only once.
    return std::move(out_);
  }

  Cursor* cursorFor(const QString& name) {
    // Names match without case, and the first data set with the name wins.
    for (auto& c : cursors_)
      if (c->ds->name().compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
  }

  Value variable(Variable v, int pageOverride, int totalOverride) const {
    switch (v) {
      // While a sheet is being filled it is the last one, so the number of sheets so far is its
      // page number. For the total this is only a provisional value.
      case Variable::Page: return Value(qint64(pageOverride ? pageOverride : int(out_->pages.size())));
      case Variable::TotalPages: return Value(qint64(totalOverride ? totalOverride : int(out_->pages.size())));
      case Variable::Date: return Value(QDateTime(now_.date(), QTime(0, 0)));
      case Variable::Time: return Value(QDateTime(QDate(1899, 12, 30), now_.time()));
      case Variable::Line: return Value(qint64(line_));
    }
    return {};
  }

 private:
  // ---- logging ----
  void logOnce(const QString& name, const QString& detail) {
    // One entry per name: an object failing on 500 rows is logged once, and a later, different
    // failure under the same name is not logged either.
    if (logged_.contains(name)) return;
    logged_.insert(name);
    RegistraError(kLogContext, name, detail);
  }

  // ---- compiling ----
  std::unique_ptr<Expression> compile(const QString& text, const QString& logName) {
    // Null means either a blank text or one that does not parse. Callers that must tell them apart
    // test for blank first.
    if (text.trimmed().isEmpty()) return nullptr;
    QString error;
    auto e = Expression::parse(text, &error);
    if (!e) logOnce(logName, error);
    return e;
  }

  void compileObject(CObject& co, const ReportObject& o, const QString& bandName, int index) {
    co.object = &o;
    co.logName = o.name.isEmpty() ? QStringLiteral("%1 %2 de %3").arg(objectKindName(o.kind)).arg(index + 1).arg(bandName)
                                  : o.name;
    QString error;
    if (!o.visible.trimmed().isEmpty()) {
      co.visible = compile(o.visible, co.logName);
      co.broken = !co.visible;
    }
    switch (o.kind) {
      case ObjectKind::Text:
        if (!TextTemplate::parse(o.text, &co.text, &error)) {
          logOnce(co.logName, error);
          co.broken = true;
        }
        co.usesTotal = co.text.usesTotalPages();
        break;
      case ObjectKind::Picture:
        if (!o.image.isEmpty()) {
          // An embedded picture is decoded here once and each row reuses its index. It takes
          // precedence over the field, which is not even compiled when an image is present.
          co.embeddedImage = decodePicture(o.image, o.transparentColor, &error);
          if (co.embeddedImage < 0) logOnce(co.logName, error);
        } else if (!o.field.trimmed().isEmpty()) {
          co.field = compile(o.field, co.logName);
          co.broken = co.broken || !co.field;
        }
        break;
      case ObjectKind::Barcode:
        co.data = compile(o.data, co.logName);
        co.broken = co.broken || !co.data;
        break;
      default: break;
    }
  }

  void compilePage(const Page& page) {
    auto cp = std::make_unique<CPage>();
    cp->page = &page;
    if (!page.visible.trimmed().isEmpty())
      cp->visible = compile(page.visible, page.name.isEmpty() ? QStringLiteral("página") : page.name);
    CRun run;
    bool openRun = false;
    auto closeRun = [&] {
      // A run without a data band has nothing to iterate and is dropped, along with any headers
      // collected for it.
      if (openRun && run.data) cp->runs.push_back(run);
      run = CRun{};
      openRun = false;
    };
    int bandIndex = 0;
    for (const Band& band : page.bands) {
      auto cb = std::make_unique<CBand>();
      cb->band = &band;
      // The number advances only for bands without a name, so it counts those and is not the
      // band's position on the page.
      cb->logName = band.name.isEmpty() ? QStringLiteral("banda %1 (%2)").arg(++bandIndex).arg(bandKindName(band.kind))
                                        : band.name;
      if (!band.visible.trimmed().isEmpty()) cb->visible = compile(band.visible, cb->logName);
      if (band.kind == BandKind::GroupHeader) cb->condition = compile(band.condition, cb->logName);
      cb->objects.resize(band.objects.size());
      for (size_t i = 0; i < band.objects.size(); ++i) {
        compileObject(cb->objects[i], band.objects[i], cb->logName, int(i));
        if (band.objects[i].kind == ObjectKind::Text && band.objects[i].canGrow) cb->hasGrowing = true;
      }
      // The pointer stays valid after the move and while the vector grows, because the band itself
      // lives on the heap.
      CBand* b = cb.get();
      cp->bands.push_back(std::move(cb));
      switch (band.kind) {
        case BandKind::Title: cp->title = b; break;
        case BandKind::PageHeader: cp->pageHeader = b; break;
        case BandKind::PageFooter: cp->pageFooter = b; break;
        case BandKind::Summary: cp->summary = b; break;
        case BandKind::DataHeader:
          closeRun();
          openRun = true;
          run.header = b;
          break;
        case BandKind::GroupHeader:
          // A group header after a data band belongs to the next list; before it, headers add up
          // from the outermost group to the innermost.
          if (run.data) closeRun();
          openRun = true;
          run.groupHeaders.push_back(b);
          run.groupFooters.push_back(nullptr);
          break;
        case BandKind::Data:
          if (run.data) closeRun();
          openRun = true;
          run.data = b;
          run.cursor = cursorFor(band.dataSet);
          if (!run.cursor)
            logOnce(b->logName, QStringLiteral("conjunto de datos desconocido '%1'").arg(band.dataSet));
          break;
        case BandKind::GroupFooter: {
          // Footers close groups from the innermost outwards.
          int filled = 0;
          for (CBand* f : run.groupFooters) filled += f ? 1 : 0;
          // With headers A and B, the first footer finds 0 filled and takes slot 1 (B), the second
          // takes slot 0 (A), and a third gets -1 and is ignored.
          const int slot = int(run.groupFooters.size()) - 1 - filled;
          if (slot >= 0) run.groupFooters[size_t(slot)] = b;
          break;
        }
        case BandKind::DataFooter: run.footer = b; closeRun(); break;
      }
    }
    closeRun();
    pages_.push_back(std::move(cp));
  }

  // ---- pictures and bar codes ----
  int decodePicture(const QByteArray& bytes, const QColor& transparent, QString* error) {
    // One decode per distinct picture (and transparent colour) and run.
    auto& cache = pictureCache_[transparent.isValid() ? (transparent.rgb() | 0x1000000u) : 0u];
    const auto found = cache.constFind(bytes);
    if (found != cache.constEnd()) {
      if (found->index < 0 && error) *error = found->error;
      return found->index;
    }
    QString why;
    int index = -1;
    if (checkImage(bytes, &why)) {
      QImage image;
      if (image.loadFromData(bytes)) {
        if (transparent.isValid()) {
          // The loop below reads each pixel as a 32-bit QRgb, so the image needs this format; it
          // also provides the alpha channel.
          image = image.convertToFormat(QImage::Format_ARGB32);
          const QRgb t = transparent.rgb() & 0xFFFFFF;
          for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
              if ((line[x] & 0xFFFFFF) == t) line[x] = 0;
          }
        }
        out_->images.push_back(std::move(image));
        index = int(out_->images.size()) - 1;
      } else {
        why = QStringLiteral("la imagen no se puede leer");
      }
    }
    // Failures are kept too, so a bad picture repeated over many rows is examined once and still
    // returns its reason.
    cache.insert(bytes, {index, why});
    if (index < 0 && error) *error = why;
    return index;
  }

  int barcode(const QString& data, QString* error) {
    // Rows with the same data share one shape in the report.
    const auto found = barcodeCache_.constFind(data);
    if (found != barcodeCache_.constEnd()) return *found;
    BarcodeShape shape;
    int index = -1;
    if (encodeCode128(data, &shape, error)) {
      out_->barcodes.push_back(std::move(shape));
      index = int(out_->barcodes.size()) - 1;
    }
    barcodeCache_.insert(data, index);
    return index;
  }

  // ---- values ----
  static QString formatValue(const ReportObject& o, const Value& v) {
    if (v.type() == Value::Type::DateTime && !o.dateFormat.isEmpty()) return FormatDateTime(o.dateFormat, v.toDateTime());
    if (v.isNumber() && !o.numberFormat.isEmpty()) {
      // A percent sign selects Format, so "%.2f" goes there and "0.00" goes to FormatFloat. A
      // format error is thrown as an EvalError and handled like a failed expression.
      if (o.numberFormat.contains('%')) {
        QString error;
        const QString s = Format(o.numberFormat, {v.toVariant()}, &error);
        if (!error.isEmpty()) throw EvalError{error};
        return s;
      }
      return FormatFloat(o.numberFormat, v.toDouble());
    }
    return v.toText();
  }

  bool isVisible(const std::unique_ptr<Expression>& e, const QString& logName) {
    // No expression means visible; one that fails while evaluating hides its owner.
    if (!e) return true;
    try {
      return e->evaluate(ctx_).toBool();
    } catch (const EvalError& err) {
      logOnce(logName, err.message);
      return false;
    }
  }

  // Text of an object; parts that need the page total are kept to be
  // finished once the total is known.
  bool textOf(const CObject& co, QString* text, std::vector<QString>* parts) {
    try {
      const auto& segs = co.text.segments();
      // One part per segment, literals included, so finishDeferred can replace a part by its
      // segment index.
      if (parts) parts->resize(segs.size());
      text->clear();
      for (size_t i = 0; i < segs.size(); ++i) {
        const QString piece = segs[i].expression ? formatValue(*co.object, segs[i].expression->evaluate(ctx_))
                                                 : segs[i].literal;
        if (parts) (*parts)[i] = piece;
        *text += piece;
      }
      return true;
    } catch (const EvalError& err) {
      logOnce(co.logName, err.message);
      text->clear();
      return false;
    }
  }

  // ---- placing ----
  PreparedPage& sheet() { return out_->pages.back(); }

  double measuredHeight(const CBand& cb) {
    double h = cb.band->height;
    // Nothing can grow here, so the texts need not be evaluated just to measure the band.
    if (!cb.band->canGrow && !cb.hasGrowing) return h;
    for (const CObject& co : cb.objects) {
      const ReportObject& o = *co.object;
      if (co.broken || o.kind != ObjectKind::Text || !o.canGrow) continue;
      if (!isVisible(co.visible, co.logName)) continue;
      QString text;
      textOf(co, &text, nullptr);
      const double need = text::measureHeight(o, out_->fontOf(&o), text, o.width);
      // For a band 10 high with a text at y 2 and height 5, a need of 12 gives max(10, 2 + 12) =
      // 14. When only the text may grow, one that fits its box leaves the band's height alone.
      if (cb.band->canGrow || need > o.height) h = std::max(h, o.y + std::max(need, o.height));
    }
    return h;
  }

  void placeObject(const CObject& co, double left, double top, double clipBottom) {
    if (co.broken) return;
    const ReportObject& o = *co.object;
    if (!isVisible(co.visible, co.logName)) return;
    PlacedItem item;
    item.object = &o;
    item.rect = QRectF(left + o.x, top + o.y, o.width, o.height);
    std::vector<QString> parts;
    switch (o.kind) {
      case ObjectKind::Text: {
        // The parts are kept only for a text that uses the page total. A text that fails to
        // evaluate places no item at all.
        if (!textOf(co, &item.text, co.usesTotal ? &parts : nullptr)) return;
        if (o.canGrow && !item.text.isEmpty())
          item.rect.setHeight(std::max(o.height, text::measureHeight(o, out_->fontOf(&o), item.text, o.width)));
        break;
      }
      case ObjectKind::Picture: {
        if (co.embeddedImage >= 0) {
          item.resource = co.embeddedImage;
        } else if (co.field) {
          Value v;
          try {
            v = co.field->evaluate(ctx_);
          } catch (const EvalError& err) {
            logOnce(co.logName, err.message);
            return;
          }
          if (v.isNull()) return;  // no picture for this row, as for a missing photo
          QString error;
          item.resource = decodePicture(v.toBytes(), o.transparentColor, &error);
          if (item.resource < 0) {
            logOnce(co.logName, error);
            return;
          }
        } else {
          return;
        }
        break;
      }
      case ObjectKind::Barcode: {
        QString data;
        try {
          data = co.data->evaluate(ctx_).toText();
        } catch (const EvalError& err) {
          logOnce(co.logName, err.message);
          return;
        }
        // Empty data is taken as no bar code for this row and is not logged.
        if (data.isEmpty()) return;
        QString error;
        item.resource = barcode(data, &error);
        if (item.resource < 0) {
          logOnce(co.logName, error);
          return;
        }
        // The data also becomes the item's text, so a search in the report finds bar codes.
        item.text = data;
        break;
      }
      case ObjectKind::Line:
      case ObjectKind::Shape: break;
    }
    // An object starting at or below the cut is left out, except a horizontal line of zero height
    // lying exactly on it. One that crosses the cut is shortened by the next line.
    if (item.rect.top() > clipBottom || (item.rect.top() == clipBottom && item.rect.height() > 0)) return;
    if (item.rect.bottom() > clipBottom) item.rect.setBottom(clipBottom);
    item.band = bandSerial_;
    sheet().items.push_back(std::move(item));
    // Taken right after the append, so the sheet count and the last index identify this very item.
    if (co.usesTotal) deferred_.push_back({int(out_->pages.size()), sheet().items.size() - 1, &co, std::move(parts)});
  }

  // Places a band at the current position; moves to a new sheet first when
  // it does not fit (unless it is part of a sheet's own top or bottom).
  void placeBand(CBand* cb, bool mayBreak = true) {
    if (!cb) return;
    if (!isVisible(cb->visible, cb->logName)) return;
    double h = measuredHeight(*cb);
    // The small tolerance keeps rounding from pushing out a band that fits exactly. Breaking only
    // when the sheet has content prevents a band taller than a sheet from opening empty sheets one
    // after another.
    if (mayBreak && y_ + h > bottom_ + 1e-6 && sheetHasContent_) newSheet();
    // A data band that would fit a bare sheet but not between the sheet's
    // header and footer would leave every sheet without its rows.
    if (mayBreak && cb->band->kind == BandKind::Data && !sheetHasContent_ && y_ + h > bottom_ + 1e-6) {
      const Page& page = *cpage_->page;
      // On a sheet 200 high with margins of 10 and a header and footer of 60 each, bands run from
      // 70 to 130. A data band of 80 ends at 150 and does not fit, yet 80 <= 180, so it throws.
      // One of 190 would not fit a bare sheet either and is cut instead.
      if (h <= page.size().height() - page.marginTop - page.marginBottom + 1e-6) throw NoRoom{cb->logName};
    }
    double clip = y_ + h;
    // The max keeps the clip from lying above the band's top when the position is already past the
    // bottom.
    if (clip > bottom_ && mayBreak) clip = std::max(y_, bottom_);  // taller than a sheet: cut
    const double left = cpage_->page->marginLeft;
    // A new number per placement and not per band, so the same data band on two rows gives two
    // groups of items.
    ++bandSerial_;
    for (const CObject& co : cb->objects) placeObject(co, left, y_, clip);
    y_ += std::min(h, clip - y_);
    if (mayBreak) sheetHasContent_ = true;
  }

  void newSheet() {
    // The old sheet gets its footer before the new one is added, because placeObject writes to the
    // last sheet.
    if (!out_->pages.empty() && sheetOpen_) finishSheet();
    const Page& page = *cpage_->page;
    out_->pages.emplace_back();
    sheet().size = page.size();
    sheetOpen_ = true;
    y_ = page.marginTop;
    const double footer = cpage_->pageFooter ? cpage_->pageFooter->band->height : 0;
    // The footer's design height is reserved even on sheets where it turns out hidden. A height of
    // 279.4 with a margin of 10 and a footer of 15 leaves 254.4 as the bottom.
    bottom_ = page.size().height() - page.marginBottom - footer;
    sheetHasContent_ = false;
    bool title = false;
    if (!titleDone_ && cpage_->title) {
      // Set before the visibility test, so a hidden title is not tried again on later sheets.
      titleDone_ = true;
      title = isVisible(cpage_->title->visible, cpage_->title->logName);
      placeBand(cpage_->title, false);
    }
    placeBand(cpage_->pageHeader, false);
    // Repeats the header of the list in progress on a continuation sheet. These bands pass false
    // for mayBreak, which keeps newSheet from calling itself.
    if (activeRun_ && activeRun_->header) placeBand(activeRun_->header, false);
    // The title is content: a band that does not fit below it moves on.
    sheetHasContent_ = title;
  }

  void finishSheet() {
    sheetOpen_ = false;
    CBand* footer = cpage_->pageFooter;
    if (!footer || !isVisible(footer->visible, footer->logName)) return;
    const Page& page = *cpage_->page;
    const double top = page.size().height() - page.marginBottom - footer->band->height;
    // The footer is cut at the paper's edge and not at the margin, so a text that grows may run
    // into the bottom margin.
    const double clip = page.size().height();
    ++bandSerial_;
    for (const CObject& co : footer->objects) placeObject(co, page.marginLeft, top, clip);
  }

  void saveRow(Cursor& c) {
    // Copies the values in field order, since fieldValue reads them back by field index.
    const int n = int(c.ds->fieldNames().size());
    c.saved.resize(size_t(n));
    for (int i = 0; i < n; ++i) c.saved[size_t(i)] = c.ds->value(i);
  }

  Value groupValue(CBand* header) {
    if (!header->condition) return {};
    try {
      return header->condition->evaluate(ctx_);
    } catch (const EvalError& err) {
      logOnce(header->logName, err.message);
      return {};
    }
  }

  void runList(const CRun& run) {
    Cursor* c = run.cursor;
    if (!c) return;
    c->useSaved = false;
    // The first list on a data set uses the position set at the start of the run; a later list on
    // the same set rewinds it.
    bool hasRow = c->atFirst ? c->hasRows : c->ds->first();
    c->atFirst = false;
    if (!hasRow) return;
    const bool wasFresh = !sheetHasContent_;
    placeBand(run.header);
    if (wasFresh) sheetHasContent_ = false;  // a list header at the top starts no content
    // Set only after the header is placed. Earlier, a break caused by the header itself would
    // print it twice: once by newSheet and once by placeBand.
    activeRun_ = &run;
    const size_t groups = run.groupHeaders.size();
    bool anyFooter = false;
    for (CBand* f : run.groupFooters) anyFooter = anyFooter || f;
    std::vector<Value> previous(groups);
    bool firstRow = true;
    line_ = 0;
    do {
      std::vector<Value> values(groups);
      for (size_t g = 0; g < groups; ++g) values[g] = groupValue(run.groupHeaders[g]);
      // The outermost group that changed; on the first row 0 opens every group, and groups means
      // none. Going from (A, 1) to (B, 1) gives 0: the inner group closes and reopens too,
      // although its own value is the same.
      size_t changed = firstRow ? 0 : groups;
      if (!firstRow)
        for (size_t g = 0; g < groups; ++g)
          if (!(values[g] == previous[g])) {
            changed = g;
            break;
          }
      if (!firstRow && changed < groups) {
        // Group footers still show the group's last row.
        c->useSaved = true;
        // Footers run from the innermost group out to the changed one, and the headers below run
        // the other way.
        for (size_t g = groups; g-- > changed;) placeBand(run.groupFooters[g]);
        c->useSaved = false;
      }
      // Line counts the rows of the innermost group.
      if (changed < groups) line_ = 0;
      for (size_t g = changed; g < groups; ++g) {
        // Skipped on a sheet without content, so a group that wants a new page does not leave an
        // empty one before it.
        if (run.groupHeaders[g]->band->startNewPage && sheetHasContent_) newSheet();
        placeBand(run.groupHeaders[g]);
      }
      previous = std::move(values);
      ++line_;
      placeBand(run.data);
      // Copied before next() moves the data set on. Lists without group footers skip the cost.
      if (anyFooter) saveRow(*c);
      firstRow = false;
    } while (c->ds->next());
    for (size_t g = groups; g-- > 0;) placeBand(run.groupFooters[g]);
    // Cleared before the list footer, so a footer that moves to a new sheet does not bring the
    // list header with it.
    activeRun_ = nullptr;
    placeBand(run.footer);
  }

  void renderPage(const CPage& cp) {
    // A page left out prints no sheet at all.
    if (!isVisible(cp.visible, cp.page->name.isEmpty() ? QStringLiteral("página") : cp.page->name)) return;
    cpage_ = &cp;
    // The title prints once per design page, while sheet numbers continue over the whole report.
    titleDone_ = false;
    activeRun_ = nullptr;
    // Each design page starts its own sheet, and its summary and last footer are placed before the
    // next page begins.
    newSheet();
    for (const CRun& run : cp.runs) runList(run);
    placeBand(cp.summary);
    finishSheet();
  }

  void finishDeferred() {
    const int total = int(out_->pages.size());
    // A context of its own, so the overrides do not touch the one used for layout.
    RunContext late(*this);
    late.totalOverride = total;
    for (Deferred& d : deferred_) {
      late.pageOverride = d.page;
      const auto& segs = d.object->text.segments();
      QString text;
      try {
        for (size_t i = 0; i < segs.size(); ++i) {
          // Only segments with the total are evaluated again. For "Página 2 de " plus the total,
          // the first parts stay as placed and just the last becomes, say, 7. The item keeps the
          // height measured with the provisional total.
          if (segs[i].expression && segs[i].expression->usesTotalPages())
            d.parts[i] = formatValue(*d.object->object, segs[i].expression->evaluate(late));
          text += d.parts[i];
        }
      } catch (const EvalError& err) {
        logOnce(d.object->logName, err.message);
        text.clear();
      }
      out_->pages[size_t(d.page - 1)].items[d.item].text = text;
    }
  }

  std::unique_ptr<PreparedReport> out_;
  RunContext ctx_;
  QDateTime now_;
  std::vector<std::unique_ptr<Cursor>> cursors_;
  std::vector<std::unique_ptr<CPage>> pages_;
  std::vector<Deferred> deferred_;
  QSet<QString> logged_;
  struct Decoded {
    int index;
    QString error;
  };
  // The outer key is the transparent colour, or 0 for none. rgb() carries full alpha, so even
  // black differs from 0 and the same bytes can be kept both with and without transparency.
  QHash<quint32, QHash<QByteArray, Decoded>> pictureCache_;
  QHash<QString, int> barcodeCache_;
  const CPage* cpage_ = nullptr;
  const CRun* activeRun_ = nullptr;
  // Millimetres from the top of the current sheet: where the next band starts, and the limit for
  // bands above the footer.
  double y_ = 0, bottom_ = 0;
  bool sheetHasContent_ = false;
  bool titleDone_ = false;
  bool sheetOpen_ = false;
  int line_ = 0;
  int bandSerial_ = 0;  // counts band placements, for PlacedItem::band

  friend class RunContext;
};

FieldRef RunContext::resolveField(const QString& dataSet, const QString& field) {
  Cursor* c = r_.cursorFor(dataSet);
  // Thrown and not returned, so an unknown name takes the same path as any failed evaluation and
  // is logged under the object using it.
  if (!c) throw EvalError{QStringLiteral("conjunto de datos desconocido '%1'").arg(dataSet)};
  const int index = c->ds->fieldIndex(field);
  if (index < 0) throw EvalError{QStringLiteral("campo desconocido %1.\"%2\"").arg(dataSet, field)};
  return {c, index};
}

Value RunContext::variable(Variable v) { return r_.variable(v, pageOverride, totalOverride); }

}  // namespace

std::unique_ptr<PreparedReport> prepareReport(const Layout& layout, const std::vector<DataSet*>& dataSets,
                                              const RenderSettings& settings, QString* error) {
  // A new renderer per call, so caches, cursors and logged names do not carry over from one report
  // to the next.
  Renderer renderer(layout, dataSets, settings);
  return renderer.run(error);
}

}  // namespace velora::report
