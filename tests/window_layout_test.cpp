// Every window the main window can open, on every unit model the simulated drive can pose as,
// read at its opening size after one refresh pass: every caption, button and value box shows
// its text whole, no two controls cover each other, the window fits a full HD screen (or
// scrolls), and a caption stands beside the box it names.
//
// One case per window and model: --gtest_filter='AllWindows/WindowLayout.Shows/W13_Hybrid'.
// With VANTOR_SNAPSHOTS=<folder> every case also saves a picture of its window there
// (W13_Hybrid.png).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/controls.h"
#include "app/form16.h"
#include "app/form18.h"
#include "app/help.h"
#include "app/indexgrid.h"
#include "app/twipscanvas.h"
#include "app/forms.h"
#include "app/layoutkit.h"
#include "app/vform.h"
#include "fixture.h"
#include "window_input.h"
#include "sim/fpga/lattice.h"
#include "sim/node/presets.h"

namespace {

struct LayoutCase {
    int window;
    sim::UnitModel model;
};

// Short model names for test and picture names.
const char* ModelTag(sim::UnitModel m)
{
    switch (m) {
    case sim::UnitModel::ZRK_Closed_Loop: return "ZrkClosed";
    case sim::UnitModel::ZRK_Open_Loop: return "ZrkOpen";
    case sim::UnitModel::WPL: return "Wpl";
    case sim::UnitModel::Hybrid: return "Hybrid";
    case sim::UnitModel::Torvex: return "Torvex";
    case sim::UnitModel::OldV5: return "OldV5";
    }
    return "?";
}

std::string CaseName(const LayoutCase& c) { return "W" + std::to_string(c.window) + "_" + ModelTag(c.model); }

std::vector<LayoutCase> AllCases()
{
    std::vector<LayoutCase> out;
    for (int n = 1; n <= 38; ++n)
        for (const sim::UnitPreset& p : sim::UnitPresets()) out.push_back({n, p.model});
    return out;
}

QString Name(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// What a control shows and the room it has for it. Returns false for controls without text.
struct Fit {
    QString text;
    QSize need;
    QSize room;
};

bool Measure(QWidget* w, Fit& f)
{
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return false;
        f.text = l->text();
        f.room = l->contentsRect().size() - QSize(2 * l->margin() + l->indent() * 0, 2 * l->margin());
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap()) doc.setTextWidth(f.room.width());
            f.need = doc.size().toSize();
            if (l->wordWrap()) f.need.setWidth(0);
            return true;
        }
        const int flags = Qt::TextShowMnemonic | (l->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect bound = l->fontMetrics().boundingRect(QRect(0, 0, l->wordWrap() ? f.room.width() : 100000, 100000),
                                                          flags, l->text());
        // a line with the blanks at its end needs them too: texts laid out in columns of blanks
        int lines = 0;
        for (QString line : l->text().split(u'\n')) {
            line.remove(u'\r');
            qsizetype end = line.size();
            while (end > 0 && line[end - 1] == u' ') --end;
            if (end > 0 && end < line.size())
                lines = std::max(lines, l->fontMetrics().boundingRect(line.left(end)).width() +
                                            l->fontMetrics().horizontalAdvance(line.mid(end)));
        }
        f.need = QSize(l->wordWrap() ? 0 : std::max(bound.width(), lines), bound.height());
        // a one-line caption may stand in a box lower than its line: only its width counts
        if (!l->wordWrap() && !l->text().contains(u'\n')) f.need.setHeight(0);
        return true;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (b->text().isEmpty()) return false;
        f.text = b->text();
        f.need = QSize(CaptionWidth(b), 0);
        f.room = QSize(b->width(), 0);
        return true;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        if (b->text().isEmpty()) return false;
        f.text = b->text();
        f.need = QSize(b->sizeHint().width(), 0);
        f.room = QSize(b->width(), 0);
        return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return false;
        if (qobject_cast<QComboBox*>(e->parentWidget())) return false; // the combo's own box
        f.text = e->text();
        const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        const QMargins m = e->textMargins();
        f.need = QSize(e->fontMetrics().horizontalAdvance(e->text()), 0);
        // QLineEdit keeps 2 px of margin on each side inside its frame
        f.room = QSize(e->width() - 2 * frame - m.left() - m.right() - 4, 0);
        return true;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return false;
        f.text = g->title();
        // the title stands in the frame's top line, beside its indent on both sides
        f.need = QSize(g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width() + 16, 0);
        f.room = QSize(g->width(), 0);
        return true;
    }
    return false;
}

// Leaf controls that may not cover one another.
bool IsControl(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// Where a label's text stands: from its left edge, as wide and as high as the text's lines.
QRectF TextArea(const QLabel* l)
{
    const int flags = Qt::TextShowMnemonic | (l->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect text = l->fontMetrics().boundingRect(l->contentsRect(), flags | int(l->alignment()), l->text());
    return QRectF(l->mapToParent(text.topLeft()), QSizeF(text.size()));
}

// Whether a line passes through a rectangle (a line ending at its border, or a pixel into its
// blank top or bottom row, does not count).
bool Crosses(const QLineF& line, const QRectF& r)
{
    const QRectF inside = r.adjusted(1, 1, -1, -1);
    const int steps = std::max(2, int(std::ceil(line.length() * 2)));
    for (int i = 0; i <= steps; ++i)
        if (inside.contains(line.pointAt(double(i) / steps))) return true;
    return false;
}

// Texts wider (or higher) than their room.
QStringList ClippedTexts(VForm& w)
{
    QStringList out;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w)) continue;
        Fit f;
        if (!Measure(c, f)) continue;
        if (f.need.width() > f.room.width() || f.need.height() > f.room.height())
            out << QStringLiteral("%1 '%2' needs %3x%4, has %5x%6")
                       .arg(Name(c), f.text)
                       .arg(f.need.width())
                       .arg(f.need.height())
                       .arg(f.room.width())
                       .arg(f.room.height());
    }
    return out;
}

QStringList Problems(VForm& w)
{
    QStringList out = ClippedTexts(w);
    const auto visible = [&](QWidget* c) { return c->isVisibleTo(&w); };
    // a button or frame would take a single "&" of its caption as a shortcut mark and not show it
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const auto* b = qobject_cast<const QAbstractButton*>(c);
        const auto* g = qobject_cast<const QGroupBox*>(c);
        const QString text = b ? b->text() : g ? g->title() : QString();
        if (visible(c) && QString(text).remove(QStringLiteral("&&")).contains(u'&'))
            out << QStringLiteral("%1 '%2' takes its \"&\" as a shortcut mark").arg(Name(c), text);
    }
    // controls cut off at the window's edges (a scrolled area shows all of its contents)
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!visible(c) || !IsControl(c)) continue;
        bool scrolled = false;
        for (QWidget* p = c->parentWidget(); p && p != &w; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(p);
        const QRect at(c->mapTo(&w, QPoint(0, 0)), c->size());
        if (!scrolled && !w.rect().contains(at))
            out << QStringLiteral("%1 '%2' at %3,%4 %5x%6 lies partly outside the window's %7x%8")
                       .arg(Name(c), Caption(c))
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height())
                       .arg(w.width())
                       .arg(w.height());
    }
    // sibling controls that overlap
    std::set<QWidget*> parents;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (visible(c) && IsControl(c) && c->parentWidget()) parents.insert(c->parentWidget());
    for (QWidget* p : parents) {
        QList<QWidget*> kids;
        for (QObject* o : p->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && visible(c) && IsControl(c)) kids << c;
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    out << QStringLiteral("%1 '%2' and %3 '%4' overlap")
                               .arg(Name(kids[i]), Caption(kids[i]), Name(kids[j]), Caption(kids[j]));
    }
    // the window fits the screen, or scrolls
    const QSize screen = layoutkit::AvailableScreen().size() - layoutkit::FrameAllowance();
    if ((w.width() > screen.width() || w.height() > screen.height()) && !w.findChild<QScrollArea*>())
        out << QStringLiteral("window %1x%2 is larger than the screen's %3x%4 and does not scroll")
                   .arg(w.width())
                   .arg(w.height())
                   .arg(screen.width())
                   .arg(screen.height());
    // the title bar shows the title beside the window's icon and its three buttons
    const int title = layoutkit::TitleWidth(&w);
    if (w.width() < title)
        out << QStringLiteral("title '%1' needs a window %2 wide, has %3").arg(w.windowTitle()).arg(title).arg(w.width());
    // captions beside the boxes they name
    for (const QString& fault : layoutkit::PairingFaults(&w)) out << fault;
    // no drawn line runs through a drawing's text
    for (TwipsCanvas* canvas : w.findChildren<TwipsCanvas*>()) {
        if (!visible(canvas)) continue;
        const std::vector<QLineF> lines = canvas->drawnLines();
        for (QLabel* l : canvas->findChildren<QLabel*>()) {
            if (!visible(l) || l->text().trimmed().isEmpty()) continue;
            // a drawing's caption of one line keeps it: it does not wrap in its label
            if (l->wordWrap() && !l->text().contains(u'\n') &&
                l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
                out << QStringLiteral("'%1' wraps in its label %2 px wide").arg(l->text()).arg(l->contentsRect().width());
            const QRectF text = TextArea(l);
            for (const QLineF& line : lines)
                if (Crosses(line, text))
                    out << QStringLiteral("a drawn line from %1,%2 to %3,%4 crosses '%5'")
                               .arg(line.x1())
                               .arg(line.y1())
                               .arg(line.x2())
                               .arg(line.y2())
                               .arg(l->text());
            // nor does a drawn circle touch it: the text lies wholly inside or outside the
            // circle's line, a few pixels clear of it
            for (const QRectF& circle : canvas->drawnCircles()) {
                const double r = circle.width() / 2;
                const QPointF c = circle.center();
                const QPointF nearest(std::clamp(c.x(), text.left(), text.right()), std::clamp(c.y(), text.top(), text.bottom()));
                const double farX = std::max(std::abs(c.x() - text.left()), std::abs(c.x() - text.right()));
                const double farY = std::max(std::abs(c.y() - text.top()), std::abs(c.y() - text.bottom()));
                if (QLineF(c, nearest).length() < r + 3 && std::hypot(farX, farY) > r - 3)
                    out << QStringLiteral("the circle at %1,%2 touches '%3'").arg(c.x()).arg(c.y()).arg(l->text());
            }
        }
    }
    return out;
}

// With VANTOR_SNAPSHOTS=<folder>, a picture of the window in that folder.
void Snapshot(QWidget& w, const std::string& name)
{
    if (const QByteArray dir = qgetenv("VANTOR_SNAPSHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromStdString(name) + ".png"));
    }
}

// The program on the simulated drive (posing as `model` when one is given) after one refresh
// pass with cycle reading, so the unit type is decided.
struct OnePassFixture : ProgramFixture {
    void startOn(std::optional<sim::UnitModel> model)
    {
        if (model) sim::ApplyPreset(*drive, *model);
        openPort();
        f1().show();
        f1().CheckMonitorSdo->setChecked(true);
        app->maxPasses = 1;
        app->PollCanBus();
        QApplication::processEvents();
    }
};

struct WindowLayout : OnePassFixture, ::testing::WithParamInterface<LayoutCase> {
    void SetUp() override
    {
        OnePassFixture::SetUp();
        startOn(GetParam().model);
    }
};

TEST_P(WindowLayout, Shows)
{
    const LayoutCase c = GetParam();
    VForm& w = app->forms.get(c.window);
    w.show();
    QApplication::processEvents();
    if (app->forms.exists(c.window)) app->RefreshWindow(c.window);
    QApplication::processEvents();
    ASSERT_TRUE(app->forms.exists(c.window));
    VForm& shown = app->forms.get(c.window);
    const QString title = shown.windowTitle();

    Snapshot(shown, CaseName(c));

    QStringList problems = Problems(shown);
    // and at the smallest size a user can shrink it to: a window placed by a layout keeps its
    // controls at their least sizes there (one placed by position leaves them as they are)
    if (shown.layout()) {
        const QSize smallest = shown.minimumSize().expandedTo(shown.minimumSizeHint());
        shown.resize(smallest);
        QApplication::processEvents();
        for (const QString& p : ClippedTexts(shown))
            problems << QStringLiteral("at its smallest size %1x%2: %3").arg(smallest.width()).arg(smallest.height()).arg(p);
    }
    const std::string where = "window " + std::to_string(c.window) + " \"" + title.toStdString() + "\" on " +
                              sim::PresetOf(c.model).name;
    EXPECT_TRUE(problems.isEmpty()) << where << ":\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllWindows, WindowLayout, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return CaseName(i.param); });

// Drive states whose decoded texts are the longest a window can show, which the one pass on a
// preset does not give: every flag or status bit set (or every one clear), the widest values and
// conversions. The window shows them whole too, its captions still beside their boxes, and it
// still lies on the screen after it has grown to them.
struct WidestCase {
    int window;
    const char* name;
    std::optional<sim::UnitModel> model; // none: the standard simulated drive
    void (*set)(sim::SimDrive& d);
};

void SetAll(sim::SimDrive& d, uint32_t index, std::initializer_list<int> subs, uint32_t value)
{
    for (int sub : subs) d.od().set(index, sub, value);
}

const WidestCase kWidest[] = {
    {13, "ZrkClosed", sim::UnitModel::ZRK_Closed_Loop, // charger state, times and supplies at their largest
     [](sim::SimDrive& d) {
         d.od().set(0x5519, 1, 13); // "Charging, Min Duty Cycle, OverMaxLimit"
         SetAll(d, 0x5519, {4, 5, 6}, 0xFFFFFFFF);
         SetAll(d, 0x5519, {2, 3}, 0xFFFF);
         d.od().set(0x2017, 0, 0xFFFF);
         SetAll(d, 0x2014, {1, 2, 3}, 0xFFFF);
         SetAll(d, 0x2016, {1, 2, 3}, 0xFFFF);
     }},
    {23, "Hybrid", sim::UnitModel::Hybrid, // two-line filter text, longest modes, reaction and status
     [](sim::SimDrive& d) {
         d.od().set(0x2708, 0, 0);    // "Velocity Generator OR" and a second line
         d.od().set(0x2702, 0, 0x63); // fixed current, widest bounds, make-up at its frequency
         d.od().set(0x2711, 0, 3);
         d.od().set(0x2741, 0, 0);
         d.od().set(0x2703, 0, 0xFFFFFFFD);
     }},
    {28, "Hybrid", sim::UnitModel::Hybrid, // every flag named, positions far apart, top speeds
     [](sim::SimDrive& d) {
         auto* fpga = d.find<sim::LatticeFpga>();
         for (uint32_t r : {0x2Cu, 0x2Du, 0xD8u, 0xDCu, 0xDDu, 0xA8u, 0xA9u}) fpga->setReg(r, 0xFF);
         for (uint32_t r : {0x90u, 0x94u, 0x98u, 0x9Cu, 0xA0u}) fpga->setReg(r, 0xFFFFFFFF, 4);
         fpga->setReg(0xCC, 0x7FFFFFFF, 4);
         fpga->setReg(0xC8, 0x80000000, 4);
         fpga->setReg(0xC4, 0x80000000, 4);
     }},
    // the multiturn window: status bytes and registers with every bit set (the counter bytes
    // giving the longest negative count), then every bit clear
    {34, "AllBitsSet", std::nullopt,
     [](sim::SimDrive& d) {
         d.od().set(0x2841, 0, 0xFF);
         d.od().set(0x5512, 0, 0xFFFF);
         SetAll(d, 0x5500, {0x10, 0x13}, 0xFF);
         d.od().set(0x5500, 0x03, 0x38);
         SetAll(d, 0x5500, {0x04, 0x05, 0x0F}, 0x08);
         d.od().set(0x551A, 0, 0);
         SetAll(d, 0x5500, {0x07, 0x08, 0x09}, 0);
         d.od().set(0x5500, 0x0A, 0x40);
     }},
    {34, "AllBitsClear", std::nullopt,
     [](sim::SimDrive& d) {
         d.od().set(0x2841, 0, 0);
         d.od().set(0x5512, 0, 0);
         SetAll(d, 0x5500, {0x10, 0x13}, 0);
     }},
    // the PMX window: the lowest position code, and the lowest sample on every sub-index at the
    // highest gain
    {33, "WidestValues", std::nullopt,
     [](sim::SimDrive& d) {
         d.od().set(0x5430, 0, 0x80);
         d.od().set(0x5428, 0, 0x00);
         for (int sub = 1; sub <= 16; ++sub) d.od().set(0x5400, sub, 0x8000);
     }},
};

struct WidestTexts : OnePassFixture, ::testing::WithParamInterface<WidestCase> {};

TEST_P(WidestTexts, ShowWholeOnTheScreen)
{
    const WidestCase& c = GetParam();
    startOn(c.model);
    c.set(*drive);
    VForm& w = app->forms.get(c.window);
    // kept near the screen's bottom right corner, as a settings file may keep it
    w.move(layoutkit::AvailableScreen().bottomRight() - QPoint(200, 200));
    w.show();
    QApplication::processEvents();
    app->RefreshWindow(c.window);
    QApplication::processEvents();
    Snapshot(w, "W" + std::to_string(c.window) + "_" + c.name);
    const QRect frame = layoutkit::FrameGeometry(&w);
    EXPECT_TRUE(layoutkit::AvailableScreen().contains(frame))
        << "window " << c.window << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
    const QStringList problems = Problems(w);
    EXPECT_TRUE(problems.isEmpty()) << "window " << c.window << " with " << c.name << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(DriveStates, WidestTexts, ::testing::ValuesIn(kWidest),
                         [](const ::testing::TestParamInfo<WidestCase>& i) {
                             return "W" + std::to_string(i.param.window) + "_" + i.param.name;
                         });

} // namespace

namespace {
// Lines of a text box's text that do not fit its width, and whether its lines fit its height. The
// lines are taken as the box lays them out (a width measured in whole pixels would miss a line a
// fraction of a pixel too wide): a box that wraps lines may break a line at a blank, never inside
// a word; with `unwrapped` every line must show as written.
QStringList Unreadable(QPlainTextEdit* box, bool unwrapped = false)
{
    const bool wraps = box->lineWrapMode() != QPlainTextEdit::NoWrap && !unwrapped;
    QStringList out;
    QTextDocument* doc = box->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b); // lays the block out where the box has not yet
        const QTextLayout* layout = b.layout();
        const QString text = b.text();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            const bool atBlank = end > 0 && text.at(end - 1).isSpace();
            if (!wraps || !atBlank)
                out << QStringLiteral("'%1' breaks before '%2': it needs %3 px, has %4")
                           .arg(text, text.mid(end))
                           .arg(QFontMetricsF(box->font()).horizontalAdvance(text))
                           .arg(box->viewport()->width() - 2 * doc->documentMargin());
        }
    }
    if (box->horizontalScrollBar()->maximum() > 0) out << QStringLiteral("the lines need scrolling sideways");
    if (box->verticalScrollBar()->maximum() > 0)
        out << QStringLiteral("%1 lines need scrolling in %2 px").arg(doc->blockCount()).arg(box->viewport()->height());
    return out;
}

// A button that shows a help topic: its caption is a question mark, begins with one, or ends
// with one ("Counter ?", "Lattice Connection?").
bool IsHelpButton(const QPushButton* b)
{
    const QString t = b->text();
    return t.startsWith(u'?') || t.endsWith(u'?');
}
} // namespace

// Every help topic of every window, on every unit model (the topics' lines follow the unit
// type), shows whole at the size its button gives the help window: no line of a topic whose
// lines were written to fit wraps, and no word of a topic given line by line is cut.
struct HelpTopicsLayout : OnePassFixture, ::testing::WithParamInterface<sim::UnitModel> {
    void SetUp() override
    {
        OnePassFixture::SetUp();
        startOn(GetParam());
    }
};

TEST_P(HelpTopicsLayout, EveryTopicShowsWhole)
{
    auto& help = app->forms.as<Form16>(16);
    int topics = 0;
    for (int n = 1; n <= 38; ++n) {
        if (n == 16 || (n != 1 && !app->forms.listedTitle(n))) continue; // the main window and the listed ones
        VForm& w = app->forms.get(n);
        w.show();
        QApplication::processEvents();
        app->RefreshWindow(n);
        QApplication::processEvents();
        if (!app->forms.exists(n)) continue;
        VForm& shown = app->forms.get(n);
        for (QPushButton* b : shown.findChildren<QPushButton*>()) {
            if (!IsHelpButton(b) || !b->isVisibleTo(&shown) || !b->isEnabled()) continue;
            help.hide();
            ClickWidget(b);
            QApplication::processEvents();
            if (!help.isVisible()) continue; // a drawing of its own
            ++topics;
            const QStringList faults = Unreadable(help.RichTextBox1Help, help.linesFitWidth());
            const QString opening = help.RichTextBox1Help->toPlainText().trimmed().section(u'\n', 0, 0).trimmed();
            const std::string where = "window " + std::to_string(n) + " button " + b->objectName().toStdString() +
                                      " '" + b->text().toStdString() + "', topic '" + opening.toStdString() + "'";
            Snapshot(help, "Help_W" + std::to_string(n) + "_" + std::to_string(topics) + "_" + ModelTag(GetParam()));
            EXPECT_EQ(faults.join(QStringLiteral("; ")).toStdString(), "") << where;
        }
        if (n != 1 && app->forms.exists(n)) app->forms.get(n).hide();
    }
    EXPECT_GT(topics, 0);
}

INSTANTIATE_TEST_SUITE_P(AllModels, HelpTopicsLayout,
                         ::testing::Values(sim::UnitModel::ZRK_Closed_Loop, sim::UnitModel::ZRK_Open_Loop,
                                           sim::UnitModel::WPL, sim::UnitModel::Hybrid, sim::UnitModel::Torvex,
                                           sim::UnitModel::OldV5),
                         [](const ::testing::TestParamInfo<sim::UnitModel>& i) { return std::string(ModelTag(i.param)); });

// The help window's topics, in the fixed-width font the sizes were given for.
struct HelpWindowLayout : ProgramFixture {
    Form16& help() { return app->forms.as<Form16>(16); }
    // the main window's topics were written to fit their sizes line by line
    QStringList Unreadable() { return ::Unreadable(help().RichTextBox1Help, true); }
};

TEST_F(HelpWindowLayout, TopicsShowWholeAtTheirSizes)
{
    f1().show();
    for (QPushButton* b : {f1().Cmd1_AbsRefLost, f1().Cmd1HelpRollover, f1().Cmd1_Help_Velocity_Filter,
                           f1().Cmd1Help_LSS_Baudrate}) {
        ClickWidget(b);
        QApplication::processEvents();
        ASSERT_TRUE(help().isVisible());
        EXPECT_EQ(Unreadable().join(QStringLiteral("; ")).toStdString(), "") << b->objectName().toStdString();
    }
}

// The check of a topic's lines: a line written to fit that wraps is reported; a line given as
// it stands may wrap, as long as no word is cut.
TEST_F(HelpWindowLayout, AWrappedLineIsReportedOnlyInATopicWrittenToFit)
{
    const QString wide = QStringLiteral("Heading\r\n") + QStringLiteral("a long line of short words ").repeated(3);
    for (const HelpLines breaks : {HelpLines::FitWidth, HelpLines::AsGiven}) {
        ShowHelp(*app, wide, 5000, 3000, breaks);
        QApplication::processEvents();
        EXPECT_EQ(::Unreadable(help().RichTextBox1Help, help().linesFitWidth()).isEmpty(), breaks == HelpLines::AsGiven)
            << int(breaks);
    }
}

// The check counts the lines the box lays out: a line that needs a fraction of a pixel more than
// the box has wraps there, though its width in whole pixels fits.
TEST_F(HelpWindowLayout, ALineAFractionOfAPixelTooWideIsReported)
{
    const QString line = QStringLiteral("Idx2031h Bit 2  TripOut Logic and Out3 Pin Enable");
    ShowHelp(*app, line, 9000, 3000, HelpLines::FitWidth);
    QApplication::processEvents();
    QPlainTextEdit* box = help().RichTextBox1Help;
    const double need = QFontMetricsF(box->font()).horizontalAdvance(line);
    if (need == std::floor(need)) GTEST_SKIP() << "the help font's widths are whole pixels";
    // the room one whole pixel short of the line: the box follows the window
    const int room = box->viewport()->width() - 2 * int(box->document()->documentMargin());
    help().resize(help().width() - (room - int(std::floor(need))), help().height());
    QApplication::processEvents();
    ASSERT_EQ(box->viewport()->width() - 2 * int(box->document()->documentMargin()), int(std::floor(need)));
    ASSERT_LE(QFontMetrics(box->font()).horizontalAdvance(line), int(std::floor(need))) << "fits in whole pixels";
    EXPECT_FALSE(Unreadable().isEmpty());
    help().resize(help().width() + 1, help().height());
    QApplication::processEvents();
    EXPECT_EQ(Unreadable().join(QStringLiteral("; ")).toStdString(), "");
}

// The NMT help drawing's note shows its lines whole, without a scroll bar.
TEST_F(HelpWindowLayout, TheNmtHelpNoteShowsWhole)
{
    f1().show();
    ClickWidget(f1().Cmd1HelpResetAndNMT);
    QApplication::processEvents();
    auto& nmt = app->forms.as<Form18>(18);
    ASSERT_TRUE(nmt.isVisible());
    EXPECT_EQ(::Unreadable(nmt.Text1).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(HelpWindowLayout, ATallTopicAtASmallTopicsPlaceStaysOnTheScreen)
{
    f1().show();
    ClickWidget(f1().Cmd1_AbsRefLost);
    help().move(300, 700); // the user put the small topic's window low on the screen
    QApplication::processEvents();
    ClickWidget(f1().Cmd1HelpRollover);
    QApplication::processEvents();
    const QRect screen = layoutkit::AvailableScreen();
    const QRect outer = layoutkit::FrameGeometry(&help());
    EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                        << outer.height();
    EXPECT_EQ(help().outerHeightTwips(), 8400) << "the topic's size is kept";
}

// Where the program puts windows: on the screen, whatever position it was given, without
// changing the position the settings file keeps.
struct WindowPlacement : ProgramFixture {};

TEST_F(WindowPlacement, APositionOffTheScreenIsMovedOnItAndKeptForTheSettingsFile)
{
    struct Case {
        QPoint given;
        bool moved;
    };
    const Case cases[] = {{{100, 100}, false}, {{1800, 100}, true}, {{100, 1000}, true}, {{-400, -50}, true},
                          {{5000, 5000}, true}};
    VForm& w = app->forms.get(9);
    for (const Case& c : cases) {
        w.hide();
        w.move(c.given);
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(layoutkit::AvailableScreen().contains(layoutkit::FrameGeometry(&w))) << c.given.x() << "," << c.given.y();
        EXPECT_EQ(w.pos() != c.given, c.moved) << c.given.x() << "," << c.given.y();
        EXPECT_EQ(layoutkit::StoredPos(&w), c.given) << "the settings file keeps the given position";
    }
}

TEST_F(WindowPlacement, AWindowLargerThanTheScreenScrolls)
{
    VForm& w = app->forms.get(12);
    auto* far = new QLabel(QStringLiteral("far corner"), &w);
    far->setObjectName(QStringLiteral("far"));
    far->move(1500, 1400);
    w.resize(1600, 1500);
    w.show();
    QApplication::processEvents();
    const QSize max = layoutkit::MaxClientSize();
    EXPECT_LE(w.width(), max.width());
    EXPECT_LE(w.height(), max.height());
    auto* scroll = w.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(far->parentWidget(), scroll->widget()) << "the controls moved into the scrolled area";
    EXPECT_EQ(far->pos(), QPoint(1500, 1400)) << "at their places";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// A window manager places, frames and resizes a window after the program asked, and reports the
// place it chose as it maps the window: a window that grew before the report came is moved on
// the screen once the window is mapped; a move of the user's then stays, and a growth after it
// keeps on the screen only what stood on it.
TEST_F(WindowPlacement, AWindowThatGrewBeforeTheWindowManagersPlaceCameStaysOnTheScreen)
{
    VForm& w = app->forms.get(12);
    w.resize(300, 200);
    w.show();
    const QRect screen = layoutkit::AvailableScreen();
    auto frame = [&w] { return layoutkit::FrameGeometry(&w); };
    auto report = [&w](QRect r) { // the window system tells where the window stands
        wsinput::Geometry(&w, r);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    w.resize(900, 400); // its values widened it before the window manager placed it
    // placed for its earlier width at the right edge, reported with its new width, as it maps
    report(QRect(QPoint(screen.right() - 300 - layoutkit::FrameAllowance().width(), 100), QSize(900, 400)));
    EXPECT_TRUE(screen.contains(frame())) << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
    EXPECT_EQ(w.size(), QSize(900, 400));

    w.resize(1000, 400); // grown on the screen: kept on it
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(frame())) << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();

    const QPoint user(screen.right() - 200, 150); // the user drags it partly off the screen
    report(QRect(user, w.size()));
    EXPECT_EQ(w.geometry().topLeft(), user) << "the user's place stays";

    w.resize(1100, 400); // grown where the user put it: it stays there
    QApplication::processEvents();
    EXPECT_EQ(w.geometry().topLeft(), user) << "the user's place stays";
    EXPECT_EQ(w.size(), QSize(1100, 400));
}

// A window whose contents grow past the screen once it shows (values arriving) scrolls from
// then on, at a size that fits the screen.
TEST_F(WindowPlacement, AWindowGrownPastTheScreenScrolls)
{
    VForm& w = app->forms.get(12);
    auto* layout = new QVBoxLayout(&w);
    auto* value = new QLabel(QStringLiteral("short"));
    value->setObjectName(QStringLiteral("value"));
    layout->addWidget(value);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.findChild<QScrollArea*>(), nullptr);
    const QSize max = layoutkit::MaxClientSize();
    value->setMinimumWidth(max.width() + 300); // a value wider than the screen arrived
    QApplication::processEvents();
    QApplication::processEvents();
    auto* scroll = w.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(w.width(), max.width());
    EXPECT_TRUE(layoutkit::AvailableScreen().contains(layoutkit::FrameGeometry(&w)));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << "the value is reached by scrolling";
}

// Pairs declared in the kit: the caption is placed beside its box, and the check sees a pair
// that a later move pulled apart.
TEST_F(WindowPlacement, PairedCaptionsStandBesideTheirBoxes)
{
    struct Case {
        layoutkit::Side side;
        QPoint pulledTo; // where a later move puts the caption
    };
    const Case cases[] = {{layoutkit::Side::Left, {300, 10}}, {layoutkit::Side::Right, {10, 10}}, {layoutkit::Side::Above, {100, 200}}};
    for (const Case& c : cases) {
        QWidget window;
        auto* box = new QLineEdit(&window);
        box->setObjectName(QStringLiteral("box"));
        box->setGeometry(100, 100, 80, 20);
        auto* caption = new QLabel(QStringLiteral("Caption"), &window);
        caption->setObjectName(QStringLiteral("caption"));
        caption->adjustSize();
        layoutkit::Pair(caption, box, c.side);
        EXPECT_EQ(layoutkit::PairingFaults(&window).join(u';').toStdString(), "") << int(c.side);
        EXPECT_FALSE(caption->geometry().intersects(box->geometry())) << int(c.side);
        caption->move(c.pulledTo);
        EXPECT_EQ(layoutkit::PairingFaults(&window).size(), 1) << int(c.side);
    }
}

// A heading's text, not only its label, stands over its column: a label as wide as two columns
// whose word stands over the other column is reported, wherever its word is drawn.
TEST_F(WindowPlacement, AHeadingWordOverAnotherColumnIsReported)
{
    struct Case {
        Qt::Alignment align;
        int boxLeft;
        bool fault;
    };
    const Case cases[] = {{Qt::AlignLeft, 100, false}, {Qt::AlignLeft, 200, true}, {Qt::AlignRight, 200, false},
                          {Qt::AlignRight, 100, true}, {Qt::AlignHCenter, 150, false}, {Qt::AlignHCenter, 200, true}};
    for (const Case& c : cases) {
        QWidget window;
        auto* box = new QLineEdit(&window);
        box->setObjectName(QStringLiteral("box"));
        box->setGeometry(c.boxLeft, 100, 30, 20);
        auto* heading = new QLabel(QStringLiteral("OUT"), &window);
        heading->setObjectName(QStringLiteral("heading"));
        heading->setAlignment(c.align | Qt::AlignVCenter);
        heading->setGeometry(100, 80, 130, 16); // over both columns, 100..129 and 200..229
        layoutkit::Pair(heading, box, layoutkit::Side::Above, false);
        EXPECT_EQ(layoutkit::PairingFaults(&window).size(), c.fault ? 1 : 0) << int(c.align) << " " << c.boxLeft;
    }
}

// Cells of the index grid are as wide as the widest value their row can show.
TEST(GridCellWidth, WidestValuesOfARow)
{
    struct Case {
        bool isSigned;
        int size;
        const char* decimal;
        const char* hex;
    };
    const Case cases[] = {{true, 4, "-2147483648", "FFFFFFFF"}, {false, 4, "4294967295", "FFFFFFFF"},
                          {true, 2, "-32768", "FFFF"},          {false, 2, "65535", "FFFF"},
                          {false, 1, "255", "FF"},              {true, 1, "-128", "FF"}};
    for (const Case& c : cases) {
        GridRow r;
        r.isSigned = c.isSigned;
        r.size = c.size;
        EXPECT_EQ(GridWidestValues(r).join(u' ').toStdString(), std::string(c.decimal) + " " + c.hex)
            << c.isSigned << c.size;
    }
}

struct GridCellFit : ProgramFixture {};

TEST_F(GridCellFit, ValuesShowWholeInBothBasesAndAtTheSmallestSize)
{
    f1().show();
    openPort();
    f1().resize(f1().minimumSizeHint());
    QApplication::processEvents();
    IndexGrid& grid = *f1().grid;
    for (int k = 0; k < grid.rowCount(); ++k) {
        QLineEdit* cell = grid.TextOfIndex[k];
        if (!cell->isVisibleTo(&f1())) continue;
        for (int flip = 0; flip < 2; ++flip) {
            for (const QString& widest : GridWidestValues(grid.row(k)))
                EXPECT_GE(cell->width(), layoutkit::TextRoom(cell, widest))
                    << "row " << k << " " << grid.LabelOfIdx[k]->text().toStdString() << " '" << widest.toStdString() << "'";
            ClickWidget(grid.LabelOfIdx[k]); // the user shows the row in the other base
            QApplication::processEvents();
        }
    }
}

// Each installer lists its windows with their titles: the title listed is the one the window shows.
TEST_F(WindowPlacement, InstallersListTheirWindowsByTitle)
{
    int listed = 0;
    for (int n = 1; n <= 38; ++n) {
        const char* title = app->forms.listedTitle(n);
        if (!title) continue;
        ++listed;
        EXPECT_EQ(app->forms.get(n).windowTitle().toStdString(), title) << "window " << n;
    }
    EXPECT_GT(listed, 0);
}
