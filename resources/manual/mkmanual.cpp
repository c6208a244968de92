// Build-time tool: renders the Markdown sources of the manual into one PDF. Each source starts on
// a new page, and so does every part of a source that follows a line holding only "\newpage".
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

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
        QTextBlockFormat pageBreak;
        pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.insertBlock(pageBreak);
    }
    cursor.insertFragment(QTextDocumentFragment(&part));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkmanual OUT.pdf SOURCE.md...\n");
        return 2;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    const QRegularExpression pageMarker(QStringLiteral("^\\\\newpage[ \\t]*$"),
                                        QRegularExpression::MultilineOption);
    bool first = true;
    for (int i = 2; i < argc; ++i) {
        QFile source(QString::fromLocal8Bit(argv[i]));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mkmanual: cannot read %s\n", argv[i]);
            return 1;
        }
        const QString text = QString::fromUtf8(source.readAll());
        for (const QString &chunk : text.split(pageMarker)) {
            AppendMarkdown(cursor, chunk, !first);
            first = false;
        }
    }
    QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setTitle(QStringLiteral("Tidora - User manual / Manuale utente"));
    writer.setCreator(QStringLiteral("Tidora"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // QTextDocument::print adds its own 2 cm margins and the page numbers below the text.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    document.print(&writer);
    return 0;
}
