// Build-time tool: renders the Markdown sources of the manual into one PDF, each source starting
// on a new page.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkmanual OUT.pdf SOURCE.md...\n");
        return 2;
    }
    QTextDocument document;
    document.setDefaultStyleSheet(QStringLiteral("h1 { color: #1E5AA8; } h2 { color: #1E5AA8; }"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    for (int i = 2; i < argc; ++i) {
        QFile source(QString::fromLocal8Bit(argv[i]));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mkmanual: cannot read %s\n", argv[i]);
            return 1;
        }
        QTextDocument part;
        part.setMarkdown(QString::fromUtf8(source.readAll()));
        if (i > 2) {
            QTextBlockFormat pageBreak;
            pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.insertBlock(pageBreak);
        }
        cursor.insertFragment(QTextDocumentFragment(&part));
    }
    QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setTitle(QStringLiteral("Tidora - User manual"));
    writer.setCreator(QStringLiteral("Tidora"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    document.print(&writer);
    return 0;
}
