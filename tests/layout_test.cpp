// Windows show their controls whole: the main window's controls fit a 1920 x 1080 screen without
// scrolling, and no caption is cut off.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/controls.h"
#include "fixture.h"
#include "trace/form9.h"

namespace {

struct LayoutTest : ProgramFixture {
    // Buttons and labels of a window whose caption does not fit them.
    static QStringList Clipped(QWidget* window)
    {
        QStringList out;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisibleTo(window) && CaptionWidth(b) > b->width())
                out << QStringLiteral("%1 '%2' needs %3, has %4").arg(b->objectName(), b->text()).arg(CaptionWidth(b)).arg(b->width());
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(window) || l->text().isEmpty()) continue;
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            if (need > l->contentsRect().width())
                out << QStringLiteral("label %1 '%2' needs %3, has %4").arg(l->objectName(), l->text()).arg(need).arg(l->contentsRect().width());
        }
        return out;
    }
};

std::string Describe(QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    const QRect g = w->geometry();
    return QStringLiteral("%1 '%2' at %3,%4 %5x%6").arg(w->metaObject()->className(), text).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString();
}
} // namespace

TEST_F(LayoutTest, MainWindowShowsAllItsControlsOnAFullHdScreen)
{
    Form1& w = f1();
    // the controls that modes and buttons show later count too
    for (QWidget* c : {static_cast<QWidget*>(w.Cmd_StartStopHoming), static_cast<QWidget*>(w.Cmd_StartStopHomeMethod35),
                       static_cast<QWidget*>(w.Label_HomingButton)})
        c->show();
    ClickWidget(w.CmdVisibleInvisible);
    w.show();
    const QSize hint = w.sizeHint();
    // room for the window's frame, its title bar and a task bar
    EXPECT_LE(hint.width(), 1920 - 16);
    EXPECT_LE(hint.height(), 1080 - 80);
    w.resize(hint);
    QApplication::processEvents();
    auto* scroll = w.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // every control lies inside the window
    const QRect inside = scroll->viewport()->rect();
    for (QWidget* c : scroll->widget()->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w) || c->parentWidget() != scroll->widget()) continue;
        EXPECT_TRUE(inside.contains(QRect(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size())))
            << c->metaObject()->className() << " " << c->objectName().toStdString();
    }
    EXPECT_EQ(Clipped(&w).join("; ").toStdString(), "");
    // the message list stands beside the control columns
    EXPECT_GT(w.List1->x(), w.LabelIdx[0]->mapTo(scroll->widget(), QPoint(0, 0)).x());
    EXPECT_GT(w.List1->x(), w.Text6041->mapTo(scroll->widget(), QPoint(0, 0)).x());
}

TEST_F(LayoutTest, MessageScreenCaptionsShowWhole)
{
    Form9& f9 = app->forms.as<Form9>(9);
    f9.show();
    QApplication::processEvents();
    EXPECT_EQ(Clipped(&f9).join("; ").toStdString(), "");
    // no two controls below the panes overlap
    QList<QWidget*> below;
    for (QWidget* c : f9.findChildren<QWidget*>())
        if (c->isVisibleTo(&f9) && c->parentWidget() != &f9 && c->y() > f9.RichTextBox1_MsgBd[0]->geometry().bottom() &&
            !qobject_cast<MsgPane*>(c) && c->parentWidget() == f9.RichTextBox1_MsgBd[0]->parentWidget())
            below << c;
    for (int i = 0; i < below.size(); ++i)
        for (int j = i + 1; j < below.size(); ++j)
            EXPECT_FALSE(below[i]->geometry().intersects(below[j]->geometry()))
                << Describe(below[i]) << " and " << Describe(below[j]);
}

TEST_F(LayoutTest, NvmWindowsCaptionsShowWhole)
{
    for (int n : {5, 29, 30}) {
        VForm& w = app->forms.get(n);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(Clipped(&w).join("; ").toStdString(), "") << n;
        w.hide();
    }
}
