#pragma once
// The program on the simulated drive with its register memories, the port open and a firmware
// that has the register-window objects. The SDO requests the program sent read as short texts:
// "R5007.0" an upload request, "W5302.1=0100" a download with its value in hexadecimal digits of
// the transfer's size.
#include <span>

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "app/colours.h"
#include "fixture.h"
#include "sim/memory/registermemory.h"
#include "sim/node/simdrive.h"
#include "window_input.h"

inline QString SdoRequestText(const CanMsg& m)
{
    const uint32_t index = m.DATA[1] | (m.DATA[2] << 8);
    const QString obj = QStringLiteral("%1.%2").arg(index, 4, 16, QLatin1Char('0')).arg(m.DATA[3]).toUpper();
    if (m.DATA[0] == 0x40) return QStringLiteral("R") + obj;
    if ((m.DATA[0] & 0xE3) == 0x23) {
        const int n = 4 - ((m.DATA[0] >> 2) & 3);
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | m.DATA[4 + i];
        return QStringLiteral("W") + obj + QStringLiteral("=") +
               QStringLiteral("%1").arg(v, 2 * n, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("?") + obj;
}

struct RegisterFixture : ProgramFixture {
    sim::RegisterMemory* mem = nullptr;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        mem = &registerMemory();
        openPort();
        app->st.glbVersion = QStringLiteral("V7.23.4");
        drive->od().set(0x5007, 0, 7); // a value the bracket must put back
        takeSent();
    }
    sim::RegisterMemory& registerMemory() { return *drive->find<sim::RegisterMemory>(); }

    // The SDO requests sent since the last call, as texts.
    QStringList sdo()
    {
        QStringList out;
        for (const CanMsg& m : takeSent())
            if (m.ID == 0x600u + 0x41) out << SdoRequestText(m);
        return out;
    }
    // The replies the drive gives to requests on `index` (uploads and downloads) are dropped.
    void silence(uint32_t index)
    {
        bus.replyFilter = [index](CanMsg& m) {
            return !(m.ID == 0x5C1 && static_cast<uint32_t>(m.DATA[1] | (m.DATA[2] << 8)) == index);
        };
    }
};

// A register window `Form` (window number `N`) with its grid, as the tests drive it; the test's
// SetUp opens it into `w`.
template <class Form, int N>
struct RegisterWindowFixture : RegisterFixture {
    Form* w = nullptr;

    // The user opens the window with its button in the main window (which activates it).
    void openBy(const char* button)
    {
        ClickWidget(f1().findChild<QPushButton*>(QString::fromLatin1(button)));
        w = &app->forms.as<Form>(N);
        ASSERT_TRUE(w->isVisible());
    }
    // The window's turn of the refresh cycle.
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(N);
    }
    // The unit type changes while the window stays open, and the user turns to the window from
    // the main window: a window that lays itself out by unit type on its activation does it anew.
    void turnTo(const char* unit)
    {
        app->st.glbUnitType = QString::fromLatin1(unit);
        wsinput::Activate(&f1());
        pump.DoEvents();
        wsinput::Activate(w);
        pump.DoEvents();
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString caption(int k) { return w->grid->LabelOfIdx[k]->text(); }
    void enter(int k, const QString& text) { RetypeText(cell(k), text); }
};

// A status label's expected caption and background colour.
struct LabelLook {
    QLabel* label;
    const char* caption;
    uint32_t colour;
};
inline void ExpectLooks(std::span<const LabelLook> looks)
{
    for (const LabelLook& l : looks) {
        EXPECT_EQ(l.label->text(), QString::fromLatin1(l.caption));
        EXPECT_EQ(BackColourOf(l.label), l.colour) << l.caption;
    }
}
