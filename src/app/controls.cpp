#include "app/controls.h"

#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

// --- request tags ------------------------------------------------------------------------------

namespace request {

namespace {
QString read(const QWidget* w, const char* property) { return w->property(property).toString(); }
// Counts the posts on a control, so that a refresh routine sees a request made while it served one.
QByteArray counterName(const char* property) { return QByteArray("_posted_") + property; }
int posts(const QWidget* w, const char* property) { return w->property(counterName(property).constData()).toInt(); }
} // namespace

void Post(QWidget* w, const QString& req, const char* property)
{
    w->setProperty(counterName(property).constData(), posts(w, property) + 1);
    w->setProperty(property, req);
}

bool Is(const QWidget* w, const QString& req, const char* property) { return read(w, property) == req; }

bool Serve(QWidget* w, const QString& req, const QString& resetTo, const std::function<void()>& serve,
           const char* property)
{
    if (read(w, property) != req) return false;
    const int before = posts(w, property);
    if (serve) serve();
    if (posts(w, property) == before && read(w, property) == req) w->setProperty(property, resetTo);
    return true;
}

} // namespace request

// --- clickable controls ------------------------------------------------------------------------

namespace {
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* w, std::function<void()> handler) : QObject(w), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            auto* w = static_cast<QWidget*>(watched);
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()) && handler_) handler_();
        }
        return false;
    }

private:
    std::function<void()> handler_;
};
} // namespace

void OnClick(QWidget* w, std::function<void()> handler)
{
    w->installEventFilter(new ClickFilter(w, std::move(handler)));
}


void OnKeyPress(QWidget* w, std::function<void(int)> handler)
{
    class KeyFilter : public QObject {
    public:
        KeyFilter(QWidget* w, std::function<void(int)> h) : QObject(w), handler_(std::move(h)) {}

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            int code = 0;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: code = 13; break;
            case Qt::Key_Backspace: code = 8; break;
            case Qt::Key_Escape: code = 27; break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: return false; // moves the focus, types nothing
            default:
                if (!k->text().isEmpty()) code = k->text()[0].unicode(); // arrows and the like type nothing
            }
            if (code != 0 && handler_) handler_(code);
            return false;
        }

    private:
        std::function<void(int)> handler_;
    };
    w->installEventFilter(new KeyFilter(w, std::move(handler)));
}

int CaptionWidth(const QPushButton* b)
{
    const QStyle* st = b->style();
    const int text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
    return text + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

void WidenToText(QWidget* w)
{
    const int need = w->sizeHint().width();
    if (w->width() < need) w->resize(need, w->height());
}

void NarrowToText(QPushButton* b)
{
    b->setFixedWidth(std::max(CaptionWidth(b), b->sizeHint().height()));
}
