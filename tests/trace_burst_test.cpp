// Frames traced back to back into the message screen's panes, one event pump per frame: the
// panes keep every line in order without being drawn again for every frame.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "fixture.h"
#include "trace/form9.h"
#include "trace/msgpane.h"
#include "paint_counter.h"

namespace {

struct TraceBurst : ProgramFixture {
    Form9& f9() { return app->forms.as<Form9>(9); }
    MsgPane& pane(int k) { return *f9().RichTextBox1_MsgBd[k]; }
    QWidget* viewportOf(int k)
    {
        if (k == 0) return static_cast<ScriptPane&>(pane(0)).editor()->viewport();
        return static_cast<TracePane&>(pane(1)).view()->viewport();
    }
    // Traces n frames of the given kind straight to the trace writer (which pumps once per frame).
    void burst(int kind, int n, int first = 0)
    {
        for (int i = 0; i < n; ++i) {
            const int k = first + i;
            app->link.traceSink()->TraceCanMsg(kind, QString(), makeCanMsg(0x123, 2, {uint8_t(k >> 8), uint8_t(k)}), 36000.0);
        }
    }
    // The data bytes of each frame line in the pane's text, in order.
    static std::vector<int> numbers(const QString& text)
    {
        std::vector<int> out;
        for (const QString& l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype at = l.indexOf(QStringLiteral("Data= "));
            if (at < 0) continue;
            out.push_back(l.mid(at + 6, 5).remove(u' ').toInt(nullptr, 16));
        }
        return out;
    }
};

} // namespace

TEST_F(TraceBurst, EachPaneKeepsEveryLineInOrderAndIsNotRedrawnPerFrame)
{
    openPort();
    f9().show();
    QApplication::processEvents();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        pane(kind).clear();
        // Look at the pane once, as a repaint does: the view has caught up and is drawn.
        pane(kind).length();
        PaintCounter counter;
        viewportOf(kind)->installEventFilter(&counter);
        if (kind == 1) static_cast<TracePane&>(pane(1)).view()->firstVisibleLine();
        const int n = 300;
        burst(kind, n);
        viewportOf(kind)->removeEventFilter(&counter);
        // A view drawn for every frame would get about n paints; batched drawing gets a few
        // (one per catch-up, a few times a second however slowly the frames come here).
        EXPECT_LT(counter.paints, n / 4);
        std::vector<int> expect(n);
        for (int i = 0; i < n; ++i) expect[i] = i;
        EXPECT_EQ(numbers(pane(kind).text()), expect);
    }
}

TEST_F(TraceBurst, ScriptPaneTypingDuringABurstLandsAfterTheLinesBeforeIt)
{
    openPort();
    f9().show();
    QApplication::processEvents();
    pane(0).clear();
    burst(0, 3);
    // The user types while more frames are on their way: the text lands after what came before.
    auto* edit = static_cast<ScriptPane&>(pane(0)).editor();
    edit->setFocus();
    burst(0, 2, 3);
    TypeKeys(edit, QStringLiteral("x"));
    burst(0, 1, 5);
    const QStringList lines = pane(0).text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[4].contains(QStringLiteral("Data= 00 04")));
    EXPECT_TRUE(lines[5].startsWith(u'x'));
    EXPECT_TRUE(lines[5].contains(QStringLiteral("Data= 00 05")));
    EXPECT_EQ(numbers(pane(0).text()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Length and text agree with what is pending.
    EXPECT_EQ(pane(0).length(), pane(0).text().size());
}
