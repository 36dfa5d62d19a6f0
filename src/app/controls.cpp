/*
 * Gives Qt widgets named creation, uniform captions, polled requests and click or key handlers. A
 * request is held on the control itself, as a property text or as the caption shown; a refresh
 * routine later calls a Serve function, which runs the work and then resets the request unless a
 * new one arrived meanwhile. Counters in further properties detect such arrivals. Requests still
 * open when their window closes are withdrawn by a ClosingWatch, a child object of that window.
 * Handlers are attached as event filters owned by their widget.
 */
#include "app/controls.h"
#include "app/layoutkit.h"

#include <algorithm>
#include <map>
#include <utility>
#include <QPointer>
#include <QAbstractButton>
#include <QPushButton>
#include <QStyle>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

QLineEdit* NamedBox(QWidget* parent, const char* name, const char* text)
{
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// --- captions --------------------------------------------------------------------------------

namespace {
// Buttons and frames take a single "&" in their text as the mark of a shortcut letter and show
// "&&" as one "&": a caption for them has each of its "&" doubled.
QString Marked(QString shown) { return shown.replace(u'&', QStringLiteral("&&")); }
// Single "&" characters are left as they are.
QString Unmarked(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }
} // namespace

QString Caption(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return Unmarked(b->text());
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return t->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return Unmarked(g->title());
    return w->windowTitle();
}

// Sets the text by kind of control, and skips the call when nothing changes. For a line edit this
// matters: setText moves the cursor to the end and clears the undo history.
void SetCaption(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Unmarking first makes the result the same for plain and already doubled input: "A & B"
        // and "A && B" both become "A && B". A shortcut letter cannot be set this way, since "&Go"
        // is shown with its "&".
        if (const QString t = Marked(Unmarked(text)); b->text() != t) b->setText(t);
        return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (const QString t = Marked(Unmarked(text)); g->title() != t) g->setTitle(t);
        return;
    }
    if (Caption(w) == text) return;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
        layoutkit::GrowsWithText(l);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setPlainText(text);
    else w->setWindowTitle(text);
}

// --- request tags ------------------------------------------------------------------------------

namespace request {

namespace {
// The notes of one window's requests, kept by a child of the window that watches it for closing.
class ClosingWatch : public QObject {
public:
    // The window owns the watch and deletes it with itself. The object name is essential: the
    // class has no Q_OBJECT, so findChild cannot tell it from other QObjects by type.
    explicit ClosingWatch(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }
    static constexpr const char* kName = "_requestsEndWithWindow";

    void note(QWidget* control, const char* key, std::function<void()> withdraw)
    {
        // One note per control and key: a later note replaces the earlier one, so repeated posts
        // do not pile up.
        notes_[{control, QByteArray(key)}] = Note{control, std::move(withdraw)};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimized window stays visible: only a closed one has become invisible.
        if (watched == window_ && event->type() == QEvent::Hide && !window_->isVisible()) withdrawAll();
        // The event is just observed and goes on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    struct Note {
        // Turns null when the control is destroyed, and its withdrawal is then skipped. The raw
        // pointer in the map key serves for ordering and is not dereferenced.
        QPointer<QWidget> control;
        std::function<void()> withdraw;
    };
    void withdrawAll()
    {
        // A withdrawal may note again (a grid row that goes back to polling): the notes taken
        // first are the ones withdrawn.
        std::map<std::pair<const QObject*, QByteArray>, Note> notes;
        notes.swap(notes_);
        for (auto& [key, n] : notes)
            if (n.control && n.withdraw) n.withdraw();
    }
    QWidget* window_;
    // Serving a request does not remove its note. Each withdrawal must therefore check that its
    // request still stands before it changes anything.
    std::map<std::pair<const QObject*, QByteArray>, Note> notes_;
};
} // namespace

void ForgetWindow(QWidget* window)
{
    // Drops the notes without running them. Without a watch this deletes a null pointer, which
    // does nothing; a later WithdrawOnClose creates a new watch.
    delete window->findChild<ClosingWatch*>(QString::fromLatin1(ClosingWatch::kName), Qt::FindDirectChildrenOnly);
}

void WithdrawOnClose(QWidget* control, const char* key, std::function<void()> withdraw)
{
    // The window is looked up now, so the control must already sit in its final window; moving it
    // later leaves the note with the old one.
    QWidget* window = control->window();
    auto* watch = window->findChild<ClosingWatch*>(QString::fromLatin1(ClosingWatch::kName), Qt::FindDirectChildrenOnly);
    if (!watch) watch = new ClosingWatch(window);
    watch->note(control, key, std::move(withdraw));
}

namespace {
QString read(const QWidget* w, const char* property) { return w->property(property).toString(); }
// Counts the posts on a control, so that a refresh routine sees a request made while it served one.
QByteArray counterName(const char* property) { return QByteArray("_posted_") + property; }
// A control never posted to has no such property and counts as 0.
int posts(const QWidget* w, const char* property) { return w->property(counterName(property).constData()).toInt(); }
} // namespace

// Stores the request as a property and notes how to take it back. The counter goes up even when
// the text is the same, because Serve could not otherwise notice an identical request posted
// during its work.
void Post(QWidget* w, const QString& req, const QString& withdrawnTo, const char* property)
{
    w->setProperty(counterName(property).constData(), posts(w, property) + 1);
    w->setProperty(property, req);
    const QByteArray name(property);
    // The property name is captured as a QByteArray copy, so the caller's pointer need not last
    // until the window closes. A request served or replaced by then no longer equals req and is
    // left alone.
    WithdrawOnClose(w, property, [w, req, withdrawnTo, name] {
        if (read(w, name.constData()) == req) w->setProperty(name.constData(), withdrawnTo);
    });
}

bool Is(const QWidget* w, const QString& req, const char* property) { return read(w, property) == req; }

// Runs the work if the request is held, then resets it. With a count of 3 before and a repeat
// posted by the handler, the count is 4 afterwards and the request stays for the next turn. The
// widget is read again after the work, so the handler must not delete it. The result is true
// whenever the request was held, even with an empty handler.
bool Serve(QWidget* w, const QString& req, const QString& resetTo, const std::function<void()>& serve,
           const char* property)
{
    if (read(w, property) != req) return false;
    const int before = posts(w, property);
    if (serve) serve();
    if (posts(w, property) == before && read(w, property) == req) w->setProperty(property, resetTo);
    return true;
}

void PostNumber(QWidget* w, int number, const QString& withdrawnTo, const char* property)
{
    Post(w, QString::number(number), withdrawnTo, property);
}

bool ServeNumber(QWidget* w, const QString& resetTo, const std::function<void(int)>& serve, const char* property)
{
    const QString held = read(w, property);
    bool isNumber = false;
    const int number = held.trimmed().toInt(&isNumber);
    // resetTo may itself be a number: with "0" as the resting text, a posted 0 is not served.
    // Texts that are not whole numbers, the empty one included, are left untouched.
    if (!isNumber || held == resetTo) return false;
    // The held text goes on unchanged, not the trimmed one, because Serve compares it exactly.
    return Serve(w, held, resetTo, [&] {
        if (serve) serve(number);
    }, property);
}

} // namespace request

// --- caption cycles ----------------------------------------------------------------------------

namespace caption {

namespace {
// The caption shown is the only record of the current step. A caption changed to something outside
// the cycle yields nullptr, and at is then not written.
const CaptionStep* stepOf(const QWidget* w, CaptionCycle cycle, size_t* at = nullptr)
{
    const QString c = Caption(w);
    for (size_t i = 0; i < cycle.size(); ++i)
        if (c == QLatin1String(cycle[i].caption)) {
            if (at) *at = i;
            return &cycle[i];
        }
    return nullptr;
}
// Counts the clicks on a button, so that a refresh routine sees a click made while it served one.
const char* const kClicks = "_captionClicks";
int clicks(const QWidget* w) { return w->property(kClicks).toInt(); }
} // namespace

void Bind(QAbstractButton* b, CaptionCycle cycle)
{
    // With the button as context object the connection ends when the button is destroyed.
    QObject::connect(b, &QAbstractButton::clicked, b, [b, cycle] { Advance(b, cycle); });
}

// Moves to the next step, wrapping at the end: from index 2 of 3 steps, (2 + 1) % 3 is 0. With a
// caption outside the cycle the click has no effect and is not counted.
void Advance(QWidget* w, CaptionCycle cycle)
{
    size_t at = 0;
    if (!stepOf(w, cycle, &at)) return;
    w->setProperty(kClicks, clicks(w) + 1);
    const CaptionStep& next = cycle[(at + 1) % cycle.size()];
    SetCaption(w, QLatin1String(next.caption));
    if (!next.requests) return;
    const char* rest = next.afterServe;
    // Looks for the caption to fall back to on closing: the step's own afterServe, else the first
    // step that requests nothing. If there is neither, no withdrawal is noted.
    for (size_t i = 0; !rest && i < cycle.size(); ++i)
        if (!cycle[i].requests) rest = cycle[i].caption;
    if (!rest) return;
    const char* asked = next.caption;
    // The captions are captured as bare pointers, so they must outlive the window, as string
    // literals do. The fixed key means a later request on this control replaces the note.
    request::WithdrawOnClose(w, "_caption", [w, asked, rest] {
        if (Caption(w) == QLatin1String(asked)) SetCaption(w, QLatin1String(rest));
    });
}

bool Requests(const QWidget* w, CaptionCycle cycle)
{
    const CaptionStep* s = stepOf(w, cycle);
    return s && s->requests;
}

// Without an afterServe caption the step keeps requesting and is served again on every call. A
// click during the work leaves the newly clicked caption in place; a caption the handler sets by
// itself does not count as a click and is overwritten by afterServe.
bool Serve(QWidget* w, CaptionCycle cycle, const std::function<void()>& serve)
{
    const CaptionStep* s = stepOf(w, cycle);
    if (!s || !s->requests) return false;
    const int before = clicks(w);
    if (serve) serve();
    if (s->afterServe && clicks(w) == before) SetCaption(w, QLatin1String(s->afterServe));
    return true;
}

} // namespace caption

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
            // Releasing the button outside the control cancels the click. A double click has two
            // releases and so runs the handler twice.
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()) && handler_) handler_();
        }
        // Returning false lets the control handle the event as usual.
        return false;
    }

private:
    std::function<void()> handler_;
};
} // namespace

// Each call adds a filter, so handlers accumulate and do not replace one another.
void OnClick(QWidget* w, std::function<void()> handler)
{
    w->installEventFilter(new ClickFilter(w, std::move(handler)));
}

void OnDoubleClick(QWidget* w, std::function<void()> handler)
{
    class DoubleClickFilter : public QObject {
    public:
        DoubleClickFilter(QWidget* w, std::function<void()> h) : QObject(w), handler_(std::move(h)) {}

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Fires on the second press, before that button is released.
            if (e->type() == QEvent::MouseButtonDblClick &&
                static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && handler_)
                handler_();
            return false;
        }

    private:
        std::function<void()> handler_;
    };
    w->installEventFilter(new DoubleClickFilter(w, std::move(handler)));
}

// Reports typed keys as character codes. The filter runs before the control sees the key, so the
// handler finds the control's text as it was before this key. A key held down reports again with
// each repeat.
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
            // Return and the keypad's Enter are not told apart.
            case Qt::Key_Enter: code = 13; break;
            case Qt::Key_Backspace: code = 8; break;
            case Qt::Key_Escape: code = 27; break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: return false; // moves the focus, types nothing
            default:
                // Takes the first UTF-16 unit, so "A" gives 65 and "a" gives 97.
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

// Adds up text, button margin and a frame on both sides: 40 + 6 + 2 * 2 is 50. TextShowMnemonic
// measures a doubled "&" as the single one shown.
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
    // Grows but never shrinks, and keeps the height.
    if (w->width() < need) w->resize(need, w->height());
}

void NarrowToText(QPushButton* b)
{
    // The hint's height is the lower limit, so a short caption gives a square button: 18 wide and
    // 24 high becomes 24. The width is then fixed and does not follow later captions unless this
    // is called again.
    b->setFixedWidth(std::max(CaptionWidth(b), b->sizeHint().height()));
}
