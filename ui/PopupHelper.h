#pragma once

class QWidget;

// Places the popup in the middle of the form's client area.
void CentrePopup(const QWidget *form, QWidget *popup);
