#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QToolButton;
class QWidget;

// The first-run tutorial: a small modal window paging through pictures that introduce the
// program, with the "Don't show again" choice kept in the settings file. The pictures are those
// of the interface's language; the window's own texts are the same in both.
class TfrmTutorial final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTutorial)

public:
    explicit TfrmTutorial(QWidget *owner = nullptr);
    // The pages are exactly these pictures (tests use other lists, an empty one too).
    TfrmTutorial(QWidget *owner, const QStringList &pictures);

    int CurrentPage() const { return FPage; }
    const QStringList &Pictures() const { return FPictures; }
    // The number of pictures minus one, never below 0.
    int LastPageIndex() const;
    // Shows the page, clamped to 0 ... LastPageIndex.
    void ShowPage(int index);

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (the last page's button, the close button, Escape) ends here.
    void done(int result) override;

private:
    void UpdateNavigation();
    void btnPreviousClick();
    void btnNextClick();
    void chkDontShowTutorialClick();

    QStringList FPictures;
    int FPage = 0;
    QWidget *Glyph1 = nullptr;
    QToolButton *btnPrevious = nullptr;
    QCheckBox *chkDontShowTutorial = nullptr;
    QToolButton *btnNext = nullptr;
};

// Shows the tutorial modally, owned by owner, unless the user chose "Don't show again" and force
// is false.
void ShowTutorial(QWidget *owner, bool force);

// The stored "Don't show again" choice; false when the settings file is missing or unreadable.
bool ReadDontShowTutorial();
// Stores the choice, keeping every other setting as loaded.
void WriteDontShowTutorial(bool value);
