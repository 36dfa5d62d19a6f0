/*
 * Builds a static chart of a node's start-up path and of what power-on, reset, store and restore
 * do to its values, with a note box above it. All the work is done in the constructor: the tables
 * are drawn on a canvas, the note box is laid over it and measured to fit its text, and the window
 * takes the canvas size. Nothing here depends on the connected unit.
 */
#include "app/form18.h"

#include <cmath>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include "app/diagram.h"
#include "app/forms.h"
#include "app/twips.h"
#include "app/twipscanvas.h"

namespace {
// The closing line end leaves an empty seventh line after the six written ones, and the box height
// includes it.
const char* const kNote =
    "Note:\r\n"
    "Return To Factory Default (Except NodeId and Baud): \r\n"
    "Can be accomplished via 3 steps.\r\n"
    "1) Initiate Restore Command\r\n"
    "2) Initiate an NMT Reset Application (or Cycle Power)\r\n"
    "3) Initiate Store to Non-Volatile Memory (NVM)\r\n";

// Shared by four rows of the table, so their arrows stay the same length and line up at x 3600.
constexpr const char* kPowerOnOrReset = "Power On    OR ------------------------------------> Reset Application";

// The first row starts at y 1900, which leaves the band above it for the note box at y 150. That
// box grows with its text, so a longer note may need the rows moved down.
const DiagramLabel kNmtLabels[] = {
    // the start-up path of a node and the NMT commands that re-enter it
    {nullptr, "PowerOn", 300, 1900},
    {nullptr, "Initialising", 300, 2400},
    {nullptr, "  Reset   Application Procedure", 300, 2900},
    {nullptr, "Reset Communication Procedure", 300, 3400},
    {nullptr, "NMT Pre-Operational Mode", 300, 3900},
    {nullptr, "Initiate NMT               Reset Application CobId=000, Data=81", 4600, 2900},
    {nullptr, "Initiate NMT               Reset Communication CobId=000, Data=82", 4600, 3400},
    // what a power-on or an application reset does to each value
    {nullptr, "Non-Volatile Memory (NVM) Value", 300, 4600},
    {nullptr, kPowerOnOrReset, 3600, 4600},
    {nullptr, "No Change", 11400, 4600},
    {nullptr, "Default Values", 300, 5000},
    {nullptr, kPowerOnOrReset, 3600, 5000},
    {nullptr, "No Change", 11400, 5000},
    {nullptr, "Object Dictionary  Current Value", 300, 5400},
    {nullptr, kPowerOnOrReset, 3600, 5400},
    {nullptr, "See Logic     for     Value Selection", 11400, 5400},
    {nullptr, "Logic for Value Selection", 300, 5900},
    {nullptr, kPowerOnOrReset, 3600, 5900},
    {nullptr, "If (NVM Value Exists)  Then: NVM Value    Else: Default Value", 3600, 6250},
    // reads, writes, store and restore
    {nullptr, "Write Index", 300, 6900},
    {nullptr, "===>", 1800, 6900},
    {nullptr, "Read Index", 300, 7250},
    {nullptr, "<===", 1800, 7250},
    {nullptr, "Wr Idx1010h ================> (Store to NVM)", 6300, 6900},
    {nullptr, "<===", 6300, 7250},
    {nullptr, "Wr Idx 1010h  ----------------------------> Store to NVM", 300, 7800},
    {nullptr, "Wr Idx 1011h  -------------------------> ReStore", 300, 8150},
    {nullptr, "<===", 300, 8600},
    {nullptr, "Default Value", 1200, 8600},
    {nullptr, "<------------------------------------", 2700, 8600},
    {nullptr, "<===", 6300, 8600},
};

// The coordinates are tied to the labels: the first line starts 250 below PowerOn (1900 + 250 =
// 2150) and ends at 2400, where Initialising begins. Moving a label means moving its lines too.
// The last two entries are rules across the chart that separate its sections.
const DiagramLine kNmtLines[] = {
    {nullptr, 700, 2150, 700, 2400, true},
    {nullptr, 700, 2650, 700, 2900, true},
    {nullptr, 700, 3150, 700, 3400, true},
    {nullptr, 700, 3650, 700, 3900, true},
    {nullptr, 4500, 3000, 3300, 3000, true},
    {nullptr, 4500, 3500, 3300, 3500, true},
    {nullptr, 300, 4450, 15000, 4450},
    {nullptr, 300, 6750, 15000, 6750},
};
} // namespace

Form18::Form18(Vantor& app) : VForm(app, 18, QString::fromLatin1(WindowCaption(18)))
{
    // Created before the note box, since a later sibling is stacked on top and the canvas would
    // otherwise cover the note.
    auto* canvas = new TwipsCanvas(this);
    const QSize used = DrawDiagram(*canvas, kNmtLabels, kNmtLines);
    canvas->resize(used + QSize(20, 20));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setPlainText(QString::fromLatin1(kNote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // tall enough for every line of the note (the empty one after the last line too), so no
    // scroll bar covers it: the lines as the box lays them out, its margins and its frame
    Text1->ensurePolished();
    // The width has to be final before measuring, because it decides where lines wrap; the height
    // of 100 is only provisional.
    Text1->setGeometry(Pixels(300), Pixels(150), Pixels(7500), 100);
    qreal lines = 0;
    // A wrapped line counts with its full height, which a line count times the font height would
    // miss.
    for (QTextBlock b = Text1->document()->begin(); b.isValid(); b = b.next())
        lines += Text1->document()->documentLayout()->blockBoundingRect(b).height();
    const int margins = 2 * (int(std::ceil(Text1->document()->documentMargin())) + Text1->frameWidth());
    // With seven lines of 15 pixels, a document margin of 4 and a frame of 1, this gives 105 + 10
    // + 2 = 117.
    Text1->resize(Text1->width(), int(std::ceil(lines)) + margins + 2);
    resize(canvas->size());
}
