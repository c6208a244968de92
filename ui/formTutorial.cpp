/*
 * Shows the tutorial pictures page by page in a modal dialog and stores the choice not to show it
 * again. Each opening loads that choice and starts at the first page; the buttons move through
 * ShowPage(), which keeps the page in range and updates their state. The choice is written when
 * the box is clicked and again when the dialog ends. ShowTutorial() is the way in and skips the
 * dialog if the stored choice says so, unless forced.
 */
#include "ui/formTutorial.h"

#include "resources/images/ImageResources.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelHeight = 30;
constexpr int kButtonWidth = 130;

const QString kNext = QStringLiteral("Next");
const QString kStartUsing = QStringLiteral("Start using Tidora...");

// One tutorial picture, scaled to the widget and centred in it.
class TPictureView final : public QWidget
{
public:
    explicit TPictureView(QWidget *parent) : QWidget(parent) {}

    void SetPicture(const QString &path)
    {
        // An empty path and a picture that fails to load both leave a null pixmap, for which
        // nothing is painted.
        m_picture = path.isEmpty() ? QPixmap() : QPixmap(path);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A picture of 800 by 600 in a view of 600 by 400 becomes 533 by 400, with 33 free at its
        // left.
        const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2,
                                        (height() - size.height()) / 2),
                                 size),
                           m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

// Takes the pictures for the current interface language and leaves the rest to the other
// constructor.
TfrmTutorial::TfrmTutorial(QWidget *owner)
    : TfrmTutorial(owner, TutorialPicturePaths(Cat().LanguageCode))
{
}

TfrmTutorial::TfrmTutorial(QWidget *owner, const QStringList &pictures)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FPictures(pictures)
{
    setObjectName(QStringLiteral("frmTutorial"));
    setWindowTitle(QStringLiteral("Tutorial"));

    auto *grid = new QVBoxLayout(this); // GridPanelLayout1: the picture, then the 30-high panel
    grid->setObjectName(QStringLiteral("GridPanelLayout1"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto *picture = new TPictureView(this);
    picture->setObjectName(QStringLiteral("Glyph1"));
    picture->setMinimumSize(150, 100);
    // ShowPage() casts Glyph1 back to TPictureView without a check, so no other kind of widget may
    // be put here.
    Glyph1 = picture;
    // The stretch gives the picture all the height beyond the fixed panel.
    grid->addWidget(Glyph1, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(kPanelHeight);
    grid->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    btnPrevious = new QToolButton(panel);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnPrevious->setText(QStringLiteral("Previous"));
    btnPrevious->setFixedSize(kButtonWidth, kPanelHeight);
    chkDontShowTutorial = new QCheckBox(QStringLiteral("Don't show again"), panel);
    chkDontShowTutorial->setObjectName(QStringLiteral("chkDontShowTutorial"));
    btnNext = new QToolButton(panel);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setText(kNext);
    btnNext->setFixedSize(kButtonWidth, kPanelHeight);
    row->addWidget(btnPrevious);
    // Equal stretches on both sides keep the check box centred between the two buttons of equal
    // width.
    row->addStretch(1);
    row->addWidget(chkDontShowTutorial);
    row->addStretch(1);
    row->addWidget(btnNext);

    connect(btnPrevious, &QToolButton::clicked, this, &TfrmTutorial::btnPreviousClick);
    connect(btnNext, &QToolButton::clicked, this, &TfrmTutorial::btnNextClick);
    // clicked, not toggled: ticking the box from the stored value must not write it back.
    connect(chkDontShowTutorial, &QCheckBox::clicked, this,
            &TfrmTutorial::chkDontShowTutorialClick);

    resize(600, 430);
    // Centred on the desktop rather than over the owner.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The available geometry leaves out task bars and the like. Without an owner the primary
    // screen is used.
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    UpdateNavigation();
}

int TfrmTutorial::LastPageIndex() const
{
    // An empty list still counts as one page, numbered 0, which ShowPage() shows blank because
    // value() returns an empty path.
    return qMax(0, int(FPictures.size()) - 1);
}

void TfrmTutorial::ShowPage(int index)
{
    // Clamping lets the callers pass one page too far either way.
    FPage = qBound(0, index, LastPageIndex());
    static_cast<TPictureView *>(Glyph1)->SetPicture(FPictures.value(FPage));
    UpdateNavigation();
}

void TfrmTutorial::UpdateNavigation()
{
    btnPrevious->setEnabled(FPage > 0);
    // On the last page, or the only one, the button's text says that it closes the tutorial.
    btnNext->setText(FPage < LastPageIndex() ? kNext : kStartUsing);
}

void TfrmTutorial::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar, not opened
    chkDontShowTutorial->setChecked(ReadDontShowTutorial());
    ShowPage(0);
}

// Escape and the title bar's close button also end here, so the choice is stored however the
// dialog is closed.
void TfrmTutorial::done(int result)
{
    WriteDontShowTutorial(chkDontShowTutorial->isChecked());
    QDialog::done(result);
}

void TfrmTutorial::btnPreviousClick()
{
    ShowPage(FPage - 1);
}

void TfrmTutorial::btnNextClick()
{
    if (FPage < LastPageIndex()) {
        ShowPage(FPage + 1);
        return;
    }
    WriteDontShowTutorial(chkDontShowTutorial->isChecked());
    // Closing a visible QDialog rejects it, so even a finished tutorial ends as rejected;
    // ShowTutorial() does not look at the result.
    close();
}

void TfrmTutorial::chkDontShowTutorialClick()
{
    WriteDontShowTutorial(chkDontShowTutorial->isChecked());
}

void ShowTutorial(QWidget *owner, bool force)
{
    if (!force && ReadDontShowTutorial())
        return;
    TfrmTutorial tutorial(owner);
    // Blocks until the dialog is closed, so the dialog can live on the stack.
    tutorial.exec();
}

bool ReadDontShowTutorial()
{
    return LoadSettings().DontShowTutorial;
}

void WriteDontShowTutorial(bool value)
{
    // Settings are saved as a whole, so the current ones are loaded first and only this flag is
    // changed; saving a fresh TSettings would overwrite the rest.
    TSettings settings = LoadSettings();
    settings.DontShowTutorial = value;
    SaveSettings(settings);
}
