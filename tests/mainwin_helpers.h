#pragma once
// The main window driven as a user does, on the simulated drive.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "fixture.h"
#include "app/cia402_commands.h"
#include "sim/cia402/cia402.h"




// SDO traffic to the drive in a short form: "R6041" for a read request, "W6040=0170" for an
// expedited write (value in hexadecimal, two digits per byte).
inline QStringList SdoRequests(const std::vector<CanMsg>& frames, int node = 0x41)
{
    QStringList out;
    for (const CanMsg& m : frames) {
        if (m.ID != 0x600u + node) continue;
        const QString index = QStringLiteral("%1").arg(m.DATA[1] | (m.DATA[2] << 8), 4, 16, QLatin1Char('0')).toUpper();
        const int cmd = m.DATA[0];
        if (cmd == 0x40) {
            out << QStringLiteral("R") + index;
        } else if ((cmd & 0xE3) == 0x23) {
            const int n = 4 - ((cmd >> 2) & 3);
            uint32_t v = 0;
            for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(m.DATA[4 + i]) << (8 * i);
            out << QStringLiteral("W") + index + QStringLiteral("=") +
                       QStringLiteral("%1").arg(v, 2 * n, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

struct MainWindowFixture : ProgramFixture {
    QTemporaryDir settingsDir;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        app->st.glbWorkDir = settingsDir.path(); // no settings file of the machine is read
        f1().show();
        openPort();
        takeSent();
    }
    sim::Cia402Drive& cia() { return *sim::FindCia402(*drive); }
    uint32_t od(uint32_t index, int sub = 0) { return drive->od().get(index, sub); }
    int32_t od32(uint32_t index) { return static_cast<int32_t>(od(index)); }
    // One pass of the polling tick with cycle reading on: the main window's refresh turn.
    void refreshTurn()
    {
        if (!f1().CheckMonitorSdo->isChecked()) f1().CheckMonitorSdo->click();
        app->maxPasses = 1;
        app->PollCanBus();
    }
    // Time passes on the bus with the window idle.
    void idle(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.01) {
            clock.advance(0.01);
            bus.CAN_Status();
        }
    }
};
