// Firmware download of a 64 KiB image into the simulated boot loader at 500 kbit/s, M = 8, initial
// wait count 0, on the fake clock with the wire model on. Reports the simulated download time
// against the wire floor of the frames the protocol needs (the line's frames and CR, the echoes,
// the acknowledgements, and for S-records the closing checksum exchange): goal at most 1.2 x the
// floor (ratio_to_floor), and the CPU time per frame (cpu_us_per_frame). The fake clock advances
// 10 us at every reading, so the program's own work costs simulated time as well.
#include <benchmark/benchmark.h>
#include <ctime>
#include <QFile>
#include <QTemporaryDir>

#include "../tests/firmware_images.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/boot/bootloader.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "upgrade/firmwarefile.h"
#include "upgrade/form3.h"

namespace {

constexpr int kDownloadImageBytes = 64 * 1024;
constexpr int kBitRate = 500000;

double FrameMs(int len) { return sim::SimBus::FrameBits(len) * 1000.0 / kBitRate; }

// The wire time of the frames one line needs: its start character, its data frames of up to M
// characters, the CR, one echo frame per data frame, and the three answer characters.
double LineFloorMs(int length, int m)
{
    double t = FrameMs(1) * 2; // start character and CR
    for (int rest = length - 1; rest > 0; rest -= m) t += 2 * FrameMs(std::min(rest, m));
    return t + 3 * FrameMs(1);
}

void FirmwareDownload(benchmark::State& state, bool srec)
{
    const auto img = fwimg::Image(0, kDownloadImageBytes);
    const QByteArray text = srec ? fwimg::ToSrec(img) : fwimg::ToHex(img);
    QTemporaryDir dir;
    const QString path = dir.filePath(srec ? QStringLiteral("ZRK_CAN.kvt") : QStringLiteral("CAN_q7k.qrx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    const FirmwareCheck check = CheckFirmwareText(text, srec ? FirmwareFormat::SRecord : FirmwareFormat::IntelHex);
    double floorMs = 0;
    for (const FirmwareRecord& r : check.records) floorMs += LineFloorMs(static_cast<int>(r.text.size()), 8);
    if (srec) // "::k" with CR, its two echoes, ": " and eight digits, and the tail of four
        floorMs += 4 * FrameMs(1) + 2 * FrameMs(1) + 10 * FrameMs(1) + 4 * FrameMs(1);

    double simulatedMs = 0, cpuUs = 0;
    long frames = 0;
    for (auto _ : state) {
        FakeClock clock{36000.0, 1e-5};
        FakeEventPump pump{clock};
        ScriptedDialogs dialogs;
        sim::SimBus bus{clock};
        sim::SimDrive& drive = bus.addDrive(0x41);
        sim::SetUpStandardDrive(drive);
        auto app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(2); // 500 kbit/s
        app->form1().CAN_InitKey->click();
        sim::BootLoader& loader = *sim::FindBootLoader(drive);
        loader.enter();
        Form3& f3 = app->forms.as<Form3>(3);
        f3.Cmd3Unlock_Click();
        f3.Text3InitialTxWaitCount->setText(QStringLiteral("0"));
        f3.Text3MaxDLC->setText(QStringLiteral("8"));
        f3.Combo1PgmFile->setEditText(path);
        bus.wireModel = true;
        const double busyBefore = bus.wireBusyMs;
        const long framesBefore = bus.wireFrames;
        const double t0 = clock.peek();
        const std::clock_t c0 = std::clock();
        f3.Cmd3Download_Click();
        const std::clock_t c1 = std::clock();
        double t = clock.peek() - t0;
        if (t < 0) t += 86400.0;
        simulatedMs = t * 1000.0;
        frames = bus.wireFrames - framesBefore;
        cpuUs = (c1 - c0) * 1e6 / CLOCKS_PER_SEC;
        if (f3.Text3Status->text() != QStringLiteral("Application Download Complete") || loader.image() != img)
            state.SkipWithError("download failed");
        if (std::abs((bus.wireBusyMs - busyBefore) - floorMs) > 1.0) state.SkipWithError("wire time is not the floor");
    }
    state.counters["simulated_ms"] = simulatedMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = simulatedMs / floorMs;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cpu_us_per_frame"] = frames ? cpuUs / frames : 0;
}

BENCHMARK_CAPTURE(FirmwareDownload, IntelHex, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirmwareDownload, SRecord, true)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
