#pragma once

#include <QString>

class QWidget;

// The window's caption table: design-time Italian captions and their English forms. The "it"
// table has no entries, so Italian shows the design texts.
QString TranslateCaption(const QString &designText, const QString &language);

// Applies the table of `language` ("it" or "en") to every caption under `root` that came from the
// layout (widgets keep their design text in the property "designText"), tab titles and the
// design item of the wizard box included. Hints, prompts, edit and memo contents are untouched.
void ApplyLang1(QWidget *root, const QString &language);

// The interface is Italian when the system language code begins with "it" (case matters).
bool IsItalianLanguageCode(const QString &code);
