// Build-time tool: renders the Markdown sources of one manual into one PDF. Each source starts on
// a new page, and so does every part of a source that follows a line holding only "\newpage".
// With --qpdf, the PDF gets an outline of its headings (Qt's PDF writer writes none), added by
// qpdf through its JSON form of the file.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QColor kAccent(0x1E, 0x5A, 0xA8);

// The Markdown importer leaves headings black and tables with heavy double borders.
void StyleDocument(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        QTextCursor cursor(block);
        cursor.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat heading;
        heading.setForeground(kAccent);
        cursor.mergeCharFormat(heading);
    }
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(0.5);
        format.setBorderBrush(QColor(0xB0, 0xB8, 0xC4));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat header = cell.format();
            header.setBackground(QColor(0xE4, 0xEC, 0xF7));
            cell.setFormat(header);
        }
    }
}

void AppendMarkdown(QTextCursor &cursor, const QString &markdown, bool newPage)
{
    QTextDocument part;
    part.setMarkdown(markdown);
    // Styled before insertion: the first block of a fragment takes the block format of the
    // block it lands in, so its heading level would be gone afterwards.
    StyleDocument(part);
    if (newPage) {
        // The new block takes the format of the fragment's first block, its heading level too.
        QTextBlockFormat pageBreak = part.begin().blockFormat();
        pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.insertBlock(pageBreak);
    }
    cursor.insertFragment(QTextDocumentFragment(&part));
}

struct THeading {
    int level = 0;
    QString title;
    int page = 0;  // from 0
    qreal top = 0; // points from the page's bottom edge, as PDF destinations count
};

// Prints the document as QTextDocument::print does (2 cm margins at the screen's resolution, the
// page number at the foot of each page) and says where each heading went. Printed from its own
// layout, so that the places are those of the printed lines; print() lays out a copy of its own.
QList<THeading> PrintDocument(const QTextDocument &document, QPdfWriter &writer)
{
    const std::unique_ptr<QTextDocument> copy(document.clone());
    QAbstractTextDocumentLayout *layout = copy->documentLayout();
    layout->setPaintDevice(&writer);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int dpiX = screen ? qRound(screen->logicalDotsPerInchX()) : 100;
    const int dpiY = screen ? qRound(screen->logicalDotsPerInchY()) : 100;
    const int marginX = int((2 / 2.54) * dpiX);
    const int marginY = int((2 / 2.54) * dpiY);
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    frame.setLeftMargin(marginX);
    frame.setRightMargin(marginX);
    frame.setTopMargin(marginY);
    frame.setBottomMargin(marginY);
    copy->rootFrame()->setFrameFormat(frame);
    const QSizeF body(writer.width(), writer.height());
    copy->setPageSize(body);

    const qreal pointsPerPixel = 72.0 / writer.resolution();
    const qreal pageHeightPoints = writer.pageLayout().fullRect(QPageLayout::Point).height();
    QList<THeading> headings;
    (void)layout->documentSize(); // laid out whole: a block's lines are placed by then
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0 || block.text().trimmed().isEmpty())
            continue;
        // The first line's top: a heading that does not fit at the foot of a page keeps its
        // block there, but its line moves to the next page.
        const QTextLine line = block.layout()->lineAt(0);
        const qreal top = layout->blockBoundingRect(block).top() + (line.isValid() ? line.y() : 0);
        const int page = int(top / body.height());
        headings.append({level, block.text().trimmed(), page,
                         pageHeightPoints - (top - page * body.height()) * pointsPerPixel + 6});
    }

    QPainter painter(&writer);
    const QFont numberFont(copy->defaultFont());
    const QPointF numberPos(body.width() - marginX * qreal(writer.logicalDpiX()) / dpiX,
                            body.height() - marginY * qreal(writer.logicalDpiY()) / dpiY
                                + QFontMetrics(numberFont, &writer).ascent()
                                + 5 * writer.logicalDpiY() / 72.0);
    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(numberFont);
        const QString number = QString::number(page + 1);
        painter.drawText(qRound(numberPos.x() - painter.fontMetrics().horizontalAdvance(number)),
                         qRound(numberPos.y() + view.top()), number);
        painter.restore();
    }
    return headings;
}

// Runs qpdf with args; its standard output, or nothing (after a message) when it failed.
std::optional<QByteArray> RunQpdf(const QString &qpdf, const QStringList &args)
{
    QProcess process;
    process.start(qpdf, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "mkmanual: qpdf %s failed: %s\n", qPrintable(args.join(u' ')),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

QString Ref(int object)
{
    return QString::number(object) + QStringLiteral(" 0 R");
}

// Writes `out`: `plain` with an outline of the headings (each heading under the nearest one of a
// lower level before it) that the viewer shows on opening.
bool AddOutline(const QString &qpdf, const QString &plain, const QString &out,
                const QList<THeading> &headings)
{
    const std::optional<QByteArray> dump = RunQpdf(qpdf,
                                                   {QStringLiteral("--json=2"),
                                                    QStringLiteral("--json-key=qpdf"),
                                                    QStringLiteral("--json-key=pages"), plain});
    if (!dump)
        return false;
    const QJsonObject json = QJsonDocument::fromJson(*dump).object();
    const QJsonArray pages = json.value(QLatin1String("pages")).toArray();
    const QJsonArray qpdfPart = json.value(QLatin1String("qpdf")).toArray();
    const QJsonObject header = qpdfPart.at(0).toObject();
    const QJsonObject objects = qpdfPart.at(1).toObject();
    const QString root = objects.value(QLatin1String("trailer"))
                             .toObject()
                             .value(QLatin1String("value"))
                             .toObject()
                             .value(QLatin1String("/Root"))
                             .toString();
    QJsonObject catalog = objects.value(QStringLiteral("obj:") + root)
                              .toObject()
                              .value(QLatin1String("value"))
                              .toObject();
    int next = header.value(QLatin1String("maxobjectid")).toInt();
    if (pages.isEmpty() || root.isEmpty() || catalog.isEmpty() || next <= 0) {
        std::fprintf(stderr, "mkmanual: unexpected qpdf JSON for %s\n", qPrintable(plain));
        return false;
    }

    // The outline's tree: item 0 is the outline dictionary itself, at level 0.
    struct TItem {
        int object;
        int level;
        int parent = -1;
        QList<int> kids;
    };
    QList<TItem> items{{++next, 0, -1, {}}};
    for (const THeading &h : headings) {
        int parent = items.size() - 1;
        while (items.at(parent).level >= h.level)
            parent = items.at(parent).parent;
        items.append({++next, h.level, parent, {}});
        items[parent].kids.append(items.size() - 1);
    }

    QJsonObject update;
    for (int i = 0; i < items.size(); ++i) {
        const TItem &item = items.at(i);
        QJsonObject value;
        if (i == 0) {
            value.insert(QStringLiteral("/Type"), QStringLiteral("/Outlines"));
        } else {
            const THeading &h = headings.at(i - 1);
            const int page = qMin(h.page, int(pages.size()) - 1);
            value.insert(QStringLiteral("/Title"), QStringLiteral("u:") + h.title);
            value.insert(QStringLiteral("/Parent"), Ref(items.at(item.parent).object));
            const QList<int> &siblings = items.at(item.parent).kids;
            const int at = siblings.indexOf(i);
            if (at > 0)
                value.insert(QStringLiteral("/Prev"), Ref(items.at(siblings.at(at - 1)).object));
            if (at + 1 < siblings.size())
                value.insert(QStringLiteral("/Next"), Ref(items.at(siblings.at(at + 1)).object));
            value.insert(QStringLiteral("/Dest"),
                         QJsonArray{pages.at(page).toObject().value(QLatin1String("object")),
                                    QStringLiteral("/XYZ"), QJsonValue(), qRound(h.top),
                                    QJsonValue()});
        }
        if (!item.kids.isEmpty()) {
            value.insert(QStringLiteral("/First"), Ref(items.at(item.kids.first()).object));
            value.insert(QStringLiteral("/Last"), Ref(items.at(item.kids.last()).object));
            // Open: every item below counts (the top level has no parent to be closed in).
            int shown = 0;
            QList<int> pending = item.kids;
            while (!pending.isEmpty()) {
                ++shown;
                pending += items.at(pending.takeFirst()).kids;
            }
            value.insert(QStringLiteral("/Count"), shown);
        }
        update.insert(QStringLiteral("obj:") + Ref(item.object),
                      QJsonObject{{QStringLiteral("value"), value}});
    }
    catalog.insert(QStringLiteral("/Outlines"), Ref(items.first().object));
    catalog.insert(QStringLiteral("/PageMode"), QStringLiteral("/UseOutlines"));
    update.insert(QStringLiteral("obj:") + root, QJsonObject{{QStringLiteral("value"), catalog}});

    QJsonObject newHeader = header;
    newHeader.insert(QStringLiteral("calledgetallpages"), false);
    const QString updatePath = out + QStringLiteral(".outline.json");
    QFile updateFile(updatePath);
    if (!updateFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || updateFile.write(
               QJsonDocument(QJsonObject{{QStringLiteral("qpdf"), QJsonArray{newHeader, update}}})
                   .toJson())
            < 0) {
        std::fprintf(stderr, "mkmanual: cannot write %s\n", qPrintable(updatePath));
        return false;
    }
    updateFile.close();
    const bool written = RunQpdf(qpdf,
                                 {QStringLiteral("--deterministic-id"), plain,
                                  QStringLiteral("--update-from-json=") + updatePath, out})
                             .has_value();
    QFile::remove(updatePath);
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString qpdf;
    if (args.size() >= 2 && args.first() == QLatin1String("--qpdf")) {
        qpdf = args.at(1);
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mkmanual [--qpdf QPDF] OUT.pdf SOURCE.md...\n");
        return 2;
    }
    const QString out = args.takeFirst();
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    const QRegularExpression pageMarker(QStringLiteral("^\\\\newpage[ \\t]*$"),
                                        QRegularExpression::MultilineOption);
    bool first = true;
    for (const QString &path : args) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mkmanual: cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QString text = QString::fromUtf8(source.readAll());
        for (const QString &chunk : text.split(pageMarker)) {
            AppendMarkdown(cursor, chunk, !first);
            first = false;
        }
    }
    // Written beside the result first when the outline is added to it.
    const QString plain = qpdf.isEmpty() ? out : out + QStringLiteral(".plain.pdf");
    QList<THeading> headings;
    {
        QPdfWriter writer(plain);
        writer.setTitle(document.begin().text().trimmed()); // the first heading
        writer.setCreator(QStringLiteral("Tidora"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The margins are the text's own (PrintDocument), with the page numbers below the text.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        headings = PrintDocument(document, writer);
    }
    if (qpdf.isEmpty())
        return 0;
    const bool outlined = AddOutline(qpdf, plain, out, headings);
    QFile::remove(plain);
    return outlined ? 0 : 1;
}
