/*
 * Puts captions into Italian or English, starting from the Italian design text that laid-out
 * widgets carry in their "designText" property. ApplyLang1 walks the widgets and TranslateCaption
 * looks each text up. As the source is the design text and not the caption on screen, the language
 * can be switched back and forth.
 */
#include "ui/LangTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QTabWidget>

namespace {

// Keys must equal the design text to the letter, including the double space in "mostra  non
// iniziati". "Scadenze" and "Attività" both become "Tasks", so a caption cannot be turned back
// from its English form.
const QHash<QString, QString> &EnglishTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Scadenze"), QStringLiteral("Tasks")},
        {QStringLiteral("Seleziona e clicca"), QStringLiteral("Select and click")},
        {QString::fromUtf8("Attività"), QStringLiteral("Tasks")},
        {QStringLiteral("Scadenza"), QStringLiteral("Due date")},
        {QStringLiteral("Inizio"), QStringLiteral("Start date")},
        {QStringLiteral("Opzioni"), QStringLiteral("Options")},
        {QStringLiteral("lingua"), QStringLiteral("language")},
        {QStringLiteral("Stato"), QStringLiteral("Status")},
        {QStringLiteral("Evento"), QStringLiteral("Task")},
        {QStringLiteral("Ricorre"), QStringLiteral("Recurs")},
        {QStringLiteral("salva"), QStringLiteral("save")},
        {QStringLiteral("cancella completi"), QStringLiteral("canc completed")},
        {QStringLiteral("nasc completi"), QStringLiteral("hide completed")},
        {QStringLiteral("esci"), QStringLiteral("exit")},
        {QStringLiteral("mostra  non iniziati"), QStringLiteral("show not started")},
        {QStringLiteral("mostra completati"), QStringLiteral("show completed")},
        {QStringLiteral("timeout in millisecondi"), QStringLiteral("timeout in milliseconds")},
        {QString::fromUtf8("festività locali"), QStringLiteral("local holidays")},
        {QStringLiteral("calcolo scadenze"), QStringLiteral("deadline calculator")},
        {QStringLiteral("indirizzo"), QStringLiteral("address")},
        {QStringLiteral("sincronizza all'avvio e alla chiusura"),
         QStringLiteral("sync at start and at exit")},
        {QStringLiteral("carica anche il calendario su FTP"),
         QStringLiteral("also upload the calendar by FTP")},
        {QString::fromUtf8("chi può leggere la cartella FTP legge i titoli"),
         QStringLiteral("anyone who can read the FTP folder can read the titles")},
    };
    return table;
}

} // namespace

QString TranslateCaption(const QString &designText, const QString &language)
{
    if (language == QLatin1String("en"))
        return EnglishTable().value(designText, designText);
    return designText;
}

void ApplyLang1(QWidget *root, const QString &language)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Widgets that never got the property are left alone.
        const QVariant design = w->property("designText");
        if (!design.isValid())
            continue;
        const QString designText = design.toString();
        // The single item keyed "ListBoxItem1" is what the layout puts in the wizard box. Boxes
        // with several items, such as "it|en", fail the count test and keep their texts.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Only the design item, while it is still there (the wizard lines replace it).
            if (!designText.isEmpty() && combo->count() == 1
                && combo->itemData(0).toString() == QLatin1String("ListBoxItem1"))
                combo->setItemText(0, TranslateCaption(designText, language));
            continue;
        }
        // Captions outside the table never change (and some are set at run time).
        if (!EnglishTable().contains(designText))
            continue;
        const QString caption = TranslateCaption(designText, language);
        // QTabWidget keeps its pages inside an inner stacked widget, so the tab widget is a page's
        // grandparent, not its parent.
        if (auto *tabs = qobject_cast<QTabWidget *>(
                w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            const int i = tabs->indexOf(w);
            // -1 means that the widget is not a page, and it goes on to the button and label
            // cases.
            if (i >= 0) {
                tabs->setTabText(i, caption);
                continue;
            }
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->setText(caption);
        else if (auto *label = qobject_cast<QLabel *>(w))
            label->setText(caption);
    }
}

bool IsItalianLanguageCode(const QString &code)
{
    // "it" and "it_IT" match, "IT" does not.
    return code.startsWith(QLatin1String("it"));
}
