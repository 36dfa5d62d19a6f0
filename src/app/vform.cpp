#include "app/vform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMoveEvent>
#include <QShowEvent>

#include "app/controls.h"
#include "app/layoutkit.h"
#include "app/vantor.h"

VForm::VForm(Vantor& app, int number, const QString& caption) : QWidget(nullptr), app_(app), number_(number)
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("Form%1").arg(number));
}

VForm::~VForm()
{
    // The window's requests end with it; none is withdrawn from a window half destroyed.
    request::ForgetWindow(this);
}

void VForm::closeEvent(QCloseEvent* e)
{
    // Closing a window other than the main window hides it; a few are destroyed and made anew.
    if (app_.forms.destroyedOnClose(number_)) {
        e->accept();
        app_.forms.release(number_);
        return;
    }
    e->ignore();
    hide();
}

bool VForm::event(QEvent* e)
{
    // where the window stands and who placed it there: the program, the window manager or the user
    if (e->type() != QEvent::Show) layoutkit::Settle(this, e);
    if (e->type() == QEvent::WindowActivate) {
        const bool fromOther = lastActivated_ != this;
        lastActivated_ = this;
        activated(fromOther);
    }
    return QWidget::event(e);
}

void VForm::showEvent(QShowEvent* e)
{
    if (!fitted_) {
        fitted_ = true;
        layoutkit::FitWindow(this);
    }
    layoutkit::Settle(this, e);
    QWidget::showEvent(e);
}

void VForm::moveEvent(QMoveEvent* e)
{
    layoutkit::Moved(this);
    QWidget::moveEvent(e);
}
