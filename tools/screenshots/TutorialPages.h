#pragma once

#include <QString>

class TForm1;

// Draws the tutorial's four pages (768 x 512 PNG, "1.png" to "4.png") into outDir from the real
// window, which must be shown with the sample data on the tasks tab: the list and its colours,
// a new task in the editor, the deadline wizard's plan, then the options, the calendar server
// tab and the drawer. The notes beside the pictures are in the session's language.
void WriteTutorialPages(TForm1 &form, const QString &outDir, bool italian);
