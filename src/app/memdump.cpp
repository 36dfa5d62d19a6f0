#include "app/memdump.h"

#include <QPushButton>

#include "app/form1.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/silence.h"
#include "link/valuehelpers.h"

namespace {

struct DumpDef {
    DumpKind kind;
    uint32_t object;
    int sub;
    uint32_t first, last;
    int step;          // addresses per read
    int digits;        // digits of one read value
    const char* busy;  // caption while reading, before the address
    bool busyHex;      // the address in the caption as eight hexadecimal digits, else decimal
    const char* done;  // caption afterwards
    int cellsPerLine;  // reads per line
    int addressBytes;  // bytes of the line's address text
};
const DumpDef kDumps[] = {
    {DumpKind::Flash, regwin::kFlashWindow, regwin::kByteSub, 0x2000, 0x3FFF, 1, 4, "Read Flash ", false,
     "Read Nvm Flash ", 4, 2},
    {DumpKind::Ram, regwin::kDataSpaceWindow, regwin::kByteSub, 0x1000, 0x1FFF, 1, 2, "Read Ram ", false,
     "Read Ram ", 16, 2},
    {DumpKind::RamRenesas, regwin::kMemoryWindow, regwin::kLongSub, 0x1000, 0x6FFF, 4, 8, "Read Ram ", true,
     "Read Ram Renesas", 4, 4},
};
const DumpDef& defOf(DumpKind k)
{
    for (const DumpDef& d : kDumps)
        if (d.kind == k) return d;
    return kDumps[0];
}

// The 44 objects of "Read Parameters and Save to File", in order (sub-index, signed).
struct ParamRead {
    uint32_t index;
    int sub;
};
const ParamRead kParameterReads[] = {
    {0x6007, 0}, {0x603F, 0}, {0x6040, 0}, {0x6041, 0}, {0x605A, 0}, {0x605B, 0}, {0x605C, 0}, {0x605D, 0},
    {0x605E, 0}, {0x6060, 0}, {0x6061, 0}, {0x6062, 0}, {0x6064, 0}, {0x6065, 0}, {0x6066, 0}, {0x6067, 0},
    {0x6068, 0}, {0x606C, 0}, {0x6071, 0}, {0x6077, 0}, {0x607A, 0}, {0x607C, 0}, {0x607E, 0}, {0x6081, 0},
    {0x6082, 0}, {0x6083, 0}, {0x6084, 0}, {0x6085, 0}, {0x6086, 0}, {0x6087, 0}, {0x608F, 1}, {0x608F, 2},
    {0x6092, 1}, {0x6092, 2}, {0x6099, 1}, {0x6099, 2}, {0x60C2, 1}, {0x60C2, 2}, {0x60F8, 0}, {0x60FD, 0},
    {0x60FE, 0}, {0x60FF, 0}, {0x6402, 0}, {0x6502, 0},
};
} // namespace

QStringList DumpLines(DumpKind kind, const QStringList& cells)
{
    const DumpDef& d = defOf(kind);
    QStringList lines;
    const int perLine = d.cellsPerLine;
    for (int c = 0; c + perLine <= cells.size(); c += perLine) {
        const uint32_t address = d.first + static_cast<uint32_t>(c * d.step);
        QString line = HexFixed(address, d.addressBytes) + QStringLiteral(" ");
        for (int i = 0; i < perLine; ++i) line += QStringLiteral(" ") + cells[c + i];
        lines << line;
    }
    return lines;
}

void RunMemoryDump(Vantor& app, DumpKind kind, QPushButton* button)
{
    const MainProcedure running(app, app.st.DumpRunning);
    if (!running) return; // a click during a dump or the parameter reads
    const DumpDef& d = defOf(kind);
    Link& link = app.link;
    const int node = link.glbNodeId; // a node id entered meanwhile takes effect after the dump
    RegisterWindow win(app, d.object);
    const QString unread(d.digits, u'?');

    // Phase 1: every cell into a text.
    QStringList cells;
    cells.reserve(static_cast<int>((d.last - d.first + 1) / d.step));
    SilenceWatch watch(link); // three reads without any reply: the dump gives up on the drive
    for (uint32_t a = d.first; a <= d.last; a += d.step) {
        if (app.pump.programClosing()) return; // the main window has closed: nothing more to show
        if (watch.silent()) {
            cells << unread;
            continue;
        }
        if (button)
            button->setText(QString::fromLatin1(d.busy) + (d.busyHex ? HexFixed(a, 4) : QString::number(a)));
        std::optional<uint32_t> v;
        {
            const UserInputHold held = win.hold();
            const NodePin pinned(link, node);
            v = win.readAt(a, d.sub);
        }
        watch.noteRead();
        // A 32-bit value of the microcontroller is its four bytes from the highest address down.
        cells << (v ? HexFixed(*v, d.digits / 2) : unread);
        app.pump.DoEvents();
    }
    if (button) button->setText(QString::fromLatin1(d.done));

    // Phase 2: the pane emptied once, then line by line.
    app.ports.panes->clearTracePane();
    for (const QString& line : DumpLines(kind, cells)) {
        if (app.pump.programClosing()) return;
        app.ports.panes->appendTraceLines({line});
        app.pump.DoEvents();
    }
}

void StoreSetup(Vantor& app)
{
    const MainProcedure running(app, app.st.DumpRunning);
    if (!running) return;
    app.form1().CheckMonitorSdo->setChecked(false);
    const int node = app.link.glbNodeId; // a node id entered meanwhile takes effect after the reads
    DelayMs(app.clock, app.pump, 300);
    app.pump.DoEvents();
    for (const ParamRead& p : kParameterReads) {
        if (app.pump.programClosing()) return;
        const UserInputHold held(app.pump); // each read a group of its own, the user's input between
        const NodePin pinned(app.link, node);
        app.link.SdoReadIndex(p.index, p.sub, true);
    }
    app.ports.upgrade->startTimer();
}
