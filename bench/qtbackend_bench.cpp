// Processor time per SDO exchange on a real Qt CAN backend: the program's cycle reading over the
// virtualcan plugin against a simulated drive behind a second Qt CAN device on a private port,
// beside a bare loop of Qt CAN writes and reads with the same drive over the same kind of port
// (the plugin's own cost). Goal: the program at most 1.5 times the bare loop.
//
// FirmwareDownloadQtBus: a whole firmware download through the Qt backend into the simulated boot
// loader behind a second Qt CAN device, against the wall time of the same frames exchanged by a
// bare loop on the plugin (each frame written, then the loader's answers to it awaited). Reports
// `ratio` = download time / bare time. Goal: at most 1.5. Measured on both arrangements of the
// bus: the program opened first and serves the bus the loader joins (ProgramServesBus), and the
// program joining a bus another process serves (OtherProcessServesBus).
//
// VirtualCanBusFlood: the memory of the bus server while one client floods the bus and another
// never reads: another process serves the bus (this benchmark program, started to do only that);
// the program's adapter on the bus reads nothing during the flood. Reports the server's resident
// memory before and after the flood and its growth (server_growth_mb), the frames sent, and the
// frames the adapter holds and lost. Goal: the server's growth within a few MB whatever the
// flood's length, the adapter holding at most its receive queue.
//
// VirtualCanBusStalledClient: how late frames sent every 5 ms between two clients of the served bus
// arrive while a third client has stopped reading and a fourth fills its queue with a burst: the
// stalled client and the burst on the timed frames' channel (SameChannel) or on the other one
// (OtherChannel). Reports the timed frames' greatest lateness (max_late_ms), how many came more
// than 20 and more than 100 ms late, and how many did not come. Goal: on the other channel none
// late; on the same one a single wait of at most the server's stall time (100 ms).
//
// VirtualCanBusJoins: the server's memory after 300 rounds of the bus full of clients (64), each
// joining 16 channels with names of 32 bytes (the most the bounds allow) and leaving: some 300,000
// joins. Reports the joins, the server's resident memory before and after and its growth, and the
// clients that were sent a line (an error) or refused. Goal: no growth beyond a few MB, none
// refused.
//
// VirtualCanBusPacedReaders: on the bus the program serves, one client sends numbered 8-byte frames
// at the pace of a 1 Mbit/s bus (9,009 frames/s); one client reads all that comes, another only 100
// frames/s. The traffic goes on until 2 s after the slow reader's first loss (120 s at most).
// Reports after how many seconds of traffic the slow reader lost its first frame
// (slow_first_loss_s), the frames the server dropped for each (keeper_dropped, slow_dropped), and
// the frames missing from what the keeper read (keeper_lost). Goal: the reader that keeps up loses
// nothing; the slow one loses frames, counted, once its queue (256 kB) and the system's buffers
// are full.
//
// VirtualCanBusConnectionFlood: the server's processor share while 400 connections wait to be
// taken, its file limit 256. Goal: near 0 (it refuses what it cannot serve, and never spins).
//
// QtBackendConnectWait: an open on a bus whose port takes no more connections, so the plugin's
// connection stays pending until the open gives up. Reports the processor time of the open
// against its wall time. Goal: under 5% of the wait (the open rests in the event loop).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "cputime.h"
#include "../tests/firmware_images.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "link/qcanbus_adapter.h"
#include "link/virtualcanbus.h"
#include "program/program.h"
#include "sim/boot/bootloader.h"
#include "sim/setup.h"
#include "upgrade/form3.h"
#include "../tests/virtualcan.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

const QString& BenchBus() { return ProcessVirtualCanBus(); }

constexpr double kSettleSeconds = 0.5;
constexpr double kMeasureSeconds = 3.0;

// The bare loop: one expedited upload of 1000h.0 after the other, each reply awaited on the event
// loop, through two Qt CAN devices and the simulated drive.
double bareCpuPerExchange(benchmark::State& state)
{
    const QString& url = BenchBus();
    SystemClock clock;
    VirtualCanNode node(clock);
    sim::SetUpStandardDrive(node.bus.addDrive(0x41));
    std::unique_ptr<QCanBusDevice> host(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), url));
    if (!host || !host->connectDevice() || !waitFor([&] { return host->state() == QCanBusDevice::ConnectedState; }, 3000) ||
        !node.connectTo(url) || !waitFor([&] { return node.connected(); }, 3000)) {
        state.SkipWithError("virtual bus not available");
        return 0;
    }
    const QCanBusFrame request(0x641, QByteArray::fromHex("4000100000000000"));
    long exchanges = 0;
    auto once = [&] {
        host->writeFrame(request);
        while (host->framesAvailable() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (host->framesAvailable() > 0) host->readFrame();
        ++exchanges;
    };
    const auto settleEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleSeconds);
    while (std::chrono::steady_clock::now() < settleEnd) once();
    exchanges = 0;
    const double cpu0 = ProcessCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMeasureSeconds);
    while (std::chrono::steady_clock::now() < end) once();
    const double cpu = ProcessCpuSeconds() - cpu0;
    host->disconnectDevice();
    state.counters["bare_exchanges_per_second"] = exchanges / kMeasureSeconds;
    return exchanges ? 1e6 * cpu / exchanges : 0;
}

void QtBackendCycleReading(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        const double bare = bareCpuPerExchange(state);
        const QString& url = BenchBus();
        SystemClock clock;
        QtEventPump pump;
        ScriptedDialogs dialogs;
        QCanBusAdapter adapter(QStringLiteral("virtualcan:") + url);
        VirtualCanNode node(clock);
        sim::SetUpStandardDrive(node.bus.addDrive(0x41));
        auto app = MakeProgram(adapter, clock, pump, dialogs);
        app->st.glbWorkDir = QStringLiteral("/nonexistent");
        Form1& f = app->form1();
        f.show();
        f.ListBox1_BaudSelect->setCurrentRow(0);
        f.CAN_InitKey->click();
        if (!node.connectTo(url) || !waitFor([&] { return node.connected(); }, 3000)) {
            state.SkipWithError("virtual bus not available");
            return;
        }
        f.CheckMonitorSdo->setChecked(true);

        double cpu0 = 0, cpu = 0;
        long requests0 = 0, requests = 0;
        QTimer::singleShot(static_cast<int>(kSettleSeconds * 1000), &f, [&] {
            cpu0 = ProcessCpuSeconds();
            requests0 = node.sdoRequests;
        });
        QTimer::singleShot(static_cast<int>((kSettleSeconds + kMeasureSeconds) * 1000), &f, [&] {
            cpu = ProcessCpuSeconds() - cpu0;
            requests = node.sdoRequests - requests0;
            f.hide();
        });
        app->Main();
        if (requests == 0) {
            state.SkipWithError("no SDO exchange took place");
            return;
        }
        state.counters["exchanges_per_second"] = requests / kMeasureSeconds;
        state.counters["cpu_us_per_exchange"] = 1e6 * cpu / requests;
        state.counters["bare_cpu_us_per_exchange"] = bare;
        if (state.counters["bare_cpu_us_per_exchange"] > 0)
            state.counters["ratio"] = state.counters["cpu_us_per_exchange"] / state.counters["bare_cpu_us_per_exchange"];
    }
}

// A simulated drive with its boot loader entered, on its own device on the bench bus.
struct LoaderNode {
    SystemClock clock;
    VirtualCanNode node{clock};
    sim::SimDrive& drive = node.bus.addDrive(0x41);
    LoaderNode()
    {
        sim::SetUpStandardDrive(drive);
        sim::FindBootLoader(drive)->enter();
    }
    sim::BootLoader& loader() { return *sim::FindBootLoader(drive); }
    // Joins the bus; the loader's own connection sends each frame at once, as a drive's would.
    bool connect(const QString& bus)
    {
        if (!node.connectTo(bus) || !waitFor([&] { return node.connected(); }, 3000)) return false;
        SetLowDelay(*node.device);
        return true;
    }
    // The bus relays frames to the loader only once it has taken the loader's joining, which
    // comes on a connection of its own: a frame no node answers is sent until the loader has it.
    bool hears(const std::function<void()>& sendProbe)
    {
        node.recording = true;
        const bool heard = waitFor(
            [&] {
                if (node.exchanges.empty()) sendProbe();
                return !node.exchanges.empty();
            },
            3000);
        node.recording = false;
        node.exchanges.clear();
        return heard;
    }
};

// A frame no simulated node answers.
const CanMsg kProbe = makeCanMsg(0x123, 0, {});

// The recorded exchanges played by a bare loop on the plugin into a fresh loader: each frame
// written, then its answers awaited on the event loop. Wall seconds of the `timed` part, or -1.
double BareReplay(const QString& bus, const std::vector<VirtualCanNode::Exchange>& untimed,
                  const std::vector<VirtualCanNode::Exchange>& timed)
{
    LoaderNode peer;
    std::unique_ptr<QCanBusDevice> host(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), bus));
    if (!host || !host->connectDevice() || !waitFor([&] { return host->state() == QCanBusDevice::ConnectedState; }, 3000) ||
        !peer.connect(bus) || !peer.hears([&] { host->writeFrame(ToQtFrame(kProbe)); }))
        return -1;
    SetLowDelay(*host);
    long expected = 0, received = 0;
    auto play = [&](const std::vector<VirtualCanNode::Exchange>& exchanges) {
        for (const auto& e : exchanges) {
            host->writeFrame(ToQtFrame(e.frame));
            expected += e.answers;
            QElapsedTimer t;
            t.start();
            while (received < expected && t.elapsed() < 1000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                while (host->framesAvailable() > 0) {
                    host->readFrame();
                    ++received;
                }
            }
            if (received < expected) {
                std::fprintf(stderr, "bare replay: frame %03X: %ld of %ld answers\n", unsigned(e.frame.ID), received, expected);
                return false;
            }
        }
        return true;
    };
    if (!play(untimed)) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    if (!play(timed)) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    host->disconnectDevice();
    return seconds;
}

constexpr int kQtDownloadImageBytes = 8 * 1024; // 16-byte records: 512 data lines

// Who serves the bus of a download run.
enum class BusServer { Program, OtherProcess };

// Another process that serves a virtual bus (this benchmark program, started to do only that),
// as long as this object lives.
struct OtherBusServer {
    QProcess process;
    bool start(const QString& bus)
    {
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve-virtualcan-bus"), bus});
        bool ready = false;
        return process.waitForStarted(3000) && waitFor([&] {
                   if (!ready && process.canReadLine()) ready = process.readLine().startsWith("ready");
                   return ready;
               }, 3000);
    }
    // Serves a private bus of its own; false, the benchmark skipped, when it cannot.
    bool serve(benchmark::State& state)
    {
        url = PrivateVirtualCanBus();
        if (!url.isEmpty() && start(url)) return true;
        state.SkipWithError("virtual bus not available");
        return false;
    }
    int port() const { return QUrl(url).port(); }
    QString url;
    ~OtherBusServer()
    {
        process.closeWriteChannel(); // its end of input: it stops
        if (!process.waitForFinished(3000)) process.kill();
    }
};

void FirmwareDownloadQtBus(benchmark::State& state, BusServer server)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    // A bus of its own: the program must find it unserved (or served by the other process).
    const QString bus = PrivateVirtualCanBus();
    OtherBusServer other;
    if (bus.isEmpty() || (server == BusServer::OtherProcess && !other.start(bus))) {
        state.SkipWithError("virtual bus not available");
        return;
    }
    const auto img = fwimg::Image(0, kQtDownloadImageBytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CAN_q7k.qrx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fwimg::ToHex(img));
    }
    for (auto _ : state) {
        std::vector<VirtualCanNode::Exchange> unlock, download;
        double programSeconds = 0;
        {
            SystemClock clock;
            QtEventPump pump;
            ScriptedDialogs dialogs;
            QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
            auto app = MakeProgram(adapter, clock, pump, dialogs);
            app->st.glbWorkDir = QStringLiteral("/nonexistent");
            Form1& f1 = app->form1();
            f1.ListBox1_BaudSelect->setCurrentRow(2); // 500 kbit/s
            f1.CAN_InitKey->click();
            LoaderNode peer;
            if (!f1.Label2->text().startsWith(QStringLiteral("Initted, 0")) || !peer.connect(bus) ||
                !peer.hears([&] { adapter.CAN_Write(kProbe); })) {
                state.SkipWithError("virtual bus not available");
                return;
            }
            // The arrangement is the one asked for: this process serves the bus, or it does not.
            if (BusServerSockets(bus).empty() != (server == BusServer::OtherProcess)) {
                state.SkipWithError("the bus is not served where it should be");
                return;
            }
            Form3& f3 = app->forms.as<Form3>(3);
            peer.node.recording = true;
            f3.Cmd3Unlock_Click();
            unlock.swap(peer.node.exchanges);
            f3.Text3InitialTxWaitCount->setText(QStringLiteral("0"));
            f3.Text3MaxDLC->setText(QStringLiteral("8"));
            f3.Combo1PgmFile->setEditText(path);
            const auto t0 = std::chrono::steady_clock::now();
            f3.Cmd3Download_Click();
            programSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            download.swap(peer.node.exchanges);
            if (f3.Text3Status->text() != QStringLiteral("Application Download Complete") || peer.loader().image() != img) {
                std::fprintf(stderr, "download: %s after %zu frames\n", qPrintable(f3.Text3Status->text()), download.size());
                state.SkipWithError("download failed");
                return;
            }
            f1.CAN_CloseKey_Click();
        }
        const double bareSeconds = BareReplay(bus, unlock, download);
        if (bareSeconds <= 0) {
            state.SkipWithError("bare replay failed");
            return;
        }
        state.counters["download_ms"] = programSeconds * 1000;
        state.counters["bare_ms"] = bareSeconds * 1000;
        state.counters["frames"] = static_cast<double>(download.size());
        state.counters["ratio"] = programSeconds / bareSeconds;
    }
}


// Resident memory of a process in MB, from the system's account of it; 0 when unknown.
double ResidentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

constexpr double kFloodSeconds = 5.0;

void VirtualCanBusFlood(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        OtherBusServer other;
        if (!other.serve(state)) return;
        const int port = other.port();
        QCanBusAdapter adapter(QStringLiteral("virtualcan:") + other.url);
        RawBusClient silent(port, "can0"), flooder(port, "can0");
        if (adapter.CAN_Init(0x14, 0) != 0 || silent.fd < 0 || flooder.fd < 0 ||
            !waitFor([&] {
                flooder.send("can0:2047##\n");
                silent.read();
                CanMsg m;
                return !silent.received.isEmpty() && adapter.CAN_Read(m) == 0;
            }, 3000)) {
            state.SkipWithError("clients did not join");
            return;
        }
        const double before = ResidentMb(other.process.processId());
        QByteArray chunk;
        for (int i = 0; i < 5000; ++i) chunk += "can0:291##" + QByteArray::number(i, 16).rightJustified(16, '0') + '\n';
        long sent = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kFloodSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (flooder.flush()) {
                flooder.send(chunk);
                sent += 5000;
            }
            QCoreApplication::processEvents();
        }
        waitFor([&] { return flooder.flush(); }, 3000);
        waitFor([] { return false; }, 500); // the server takes what is on its way
        const double after = ResidentMb(other.process.processId());
        state.counters["server_before_mb"] = before;
        state.counters["server_after_mb"] = after;
        state.counters["server_growth_mb"] = after - before;
        state.counters["frames_sent"] = static_cast<double>(sent);
        state.counters["adapter_queued"] = static_cast<double>(adapter.framesQueued());
        state.counters["adapter_lost"] = static_cast<double>(adapter.framesLost());
        adapter.CAN_Close();
    }
}

// The processor seconds a process has used, from the system's account of it; -1 when unknown.
double ProcessCpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void VirtualCanBusStalledClient(benchmark::State& state, bool sameChannel)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        OtherBusServer other;
        if (!other.serve(state)) return;
        const int port = other.port();
        const char* stalledChannel = sameChannel ? "can0" : "can1";
        RawBusClient sender(port, "can0"), receiver(port, "can0"), stalled(port, stalledChannel, 4096),
            burst(port, stalledChannel);
        if (sender.fd < 0 || receiver.fd < 0 || stalled.fd < 0 || burst.fd < 0 ||
            !waitFor([&] {
                burst.send(QByteArray(stalledChannel) + ":2047##\n");
                sender.send("can0:2046##\n");
                stalled.read();
                receiver.read();
                return stalled.received.contains("2047##") && receiver.received.contains("2046##");
            }, 3000)) {
            state.SkipWithError("clients did not join");
            return;
        }
        receiver.received.clear();
        // The burst: some 8 MB, more than the system (up to 4 MB) and the server's queue hold for a
        // client.
        QByteArray chunk;
        for (int i = 0; i < 400000; ++i)
            chunk += QByteArray(stalledChannel) + ":291##" + QByteArray::number(i, 16).rightJustified(8, '0') + '\n';
        burst.send(chunk);
        const int kFrames = 1300;
        std::vector<double> sentMs(kFrames, -1), lateMs(kFrames, -1);
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        const auto take = [&] {
            receiver.read();
            qsizetype end;
            while ((end = receiver.received.indexOf('\n')) >= 0) {
                const QByteArray line = receiver.received.left(end);
                receiver.received.remove(0, end + 1);
                if (!line.startsWith("100##")) continue;
                const int n = line.mid(5).toInt(nullptr, 16);
                if (n >= 0 && n < kFrames && sentMs[n] >= 0) lateMs[n] = clock.nsecsElapsed() / 1e6 - sentMs[n];
            }
        };
        while (next < kFrames || clock.elapsed() < kFrames * 5 + 2000) {
            if (next < kFrames && clock.nsecsElapsed() / 1e6 >= next * 5.0) {
                sender.send("can0:100##" + QByteArray::number(next, 16).rightJustified(8, '0') + '\n');
                sentMs[next++] = clock.nsecsElapsed() / 1e6;
            }
            burst.flush();
            take();
            // Only `stalled` stops reading: the sender and the burst take what comes to them (the
            // burst's frames reach the sender on can0, some 8 MB), as live clients do.
            for (RawBusClient* live : {&sender, &burst}) {
                live->read();
                live->received.clear();
            }
            if (next == kFrames && std::count(lateMs.begin(), lateMs.end(), -1.0) == 0) break;
            ::usleep(200);
        }
        double most = 0;
        long over20 = 0, over100 = 0, missing = 0;
        for (double late : lateMs) {
            if (late < 0) {
                ++missing;
                continue;
            }
            most = std::max(most, late);
            over20 += late > 20;
            over100 += late > 100;
        }
        state.counters["max_late_ms"] = most;
        state.counters["late_over_20ms"] = static_cast<double>(over20);
        state.counters["late_over_100ms"] = static_cast<double>(over100);
        state.counters["frames"] = kFrames;
        state.counters["missing"] = static_cast<double>(missing);
    }
}

void VirtualCanBusJoins(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        OtherBusServer other;
        if (!other.serve(state)) return;
        const int port = other.port();
        // A round: the bus full of clients, each joining 16 channels of 32-byte names and leaving
        // (the server closes the connection once it has left a channel).
        long joins = 0, answered = 0;
        const auto round = [&](int r) {
            std::vector<std::unique_ptr<RawBusClient>> clients;
            for (int i = 0; i < kVirtualCanMaxClients; ++i) {
                const auto name = [&](int j) {
                    return QByteArray::number((r * 100 + i) * 100 + j).rightJustified(kVirtualCanMaxChannelName, 'c');
                };
                clients.push_back(std::make_unique<RawBusClient>(port, name(0).constData()));
                QByteArray lines;
                for (int j = 1; j < kVirtualCanMaxChannels; ++j) lines += "connect:" + name(j) + '\n';
                clients.back()->send(lines + "disconnect:" + name(0) + '\n');
                joins += kVirtualCanMaxChannels;
            }
            // Until the server has closed every connection.
            const auto closed = [](RawBusClient& c) {
                char buf[256];
                ssize_t n;
                while ((n = ::recv(c.fd, buf, sizeof buf, 0)) > 0) c.received.append(buf, n);
                return c.fd < 0 || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            };
            waitFor([&] {
                return std::all_of(clients.begin(), clients.end(), [&](const auto& c) { return c->flush() && closed(*c); });
            }, 5000);
            for (const auto& c : clients) answered += !c->received.isEmpty() || c->fd < 0;
        };
        round(0);
        waitFor([] { return false; }, 300);
        const double before = ResidentMb(other.process.processId());
        const int kRounds = 300;
        for (int r = 1; r <= kRounds; ++r) round(r);
        waitFor([] { return false; }, 500);
        const double after = ResidentMb(other.process.processId());
        state.counters["joins"] = static_cast<double>(joins);
        state.counters["server_before_mb"] = before;
        state.counters["server_after_mb"] = after;
        state.counters["server_growth_mb"] = after - before;
        state.counters["refused_or_answered"] = static_cast<double>(answered);
    }
}

// VirtualCanBusPacedReaders: what readers lose against traffic at the pace of a 1 Mbit/s bus.
void VirtualCanBusPacedReaders(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    // 8-byte frames with 11-bit identifiers, 111 bits each with the space between frames (without
    // stuffing bits): the most a 1 Mbit/s bus carries.
    const double kFramesPerSecond = 1e6 / 111;
    const double kMostSeconds = 120, kAfterFirstLossSeconds = 2;
    const double kSlowFramesPerSecond = 100;
    for (auto _ : state) {
        // The program serves the bus, as it does for --adapter virtualcan:... when no one serves it.
        const QString bus = PrivateVirtualCanBus();
        QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
        if (bus.isEmpty() || adapter.CAN_Init(0x14, 0) != 0) {
            state.SkipWithError("virtual bus not available");
            return;
        }
        const uint16_t port = static_cast<uint16_t>(QUrl(bus).port());
        RawBusClient sender(port, "can1"), keeper(port, "can1"), slow(port, "can1");
        if (sender.fd < 0 || keeper.fd < 0 || slow.fd < 0 || !waitFor([&] {
                sender.send("can1:2047##\n");
                keeper.read();
                slow.read();
                return keeper.received.contains("2047##") && slow.received.contains("2047##");
            }, 3000)) {
            state.SkipWithError("clients did not join");
            return;
        }
        keeper.received.clear();
        slow.received.clear();
        const auto dropped = [&](const RawBusClient& c) {
            for (const VirtualCanClientLoad& l : VirtualCanBusClients(port))
                if (l.peerPort == c.port()) return l.droppedFrames;
            return qint64(-1);
        };
        const qsizetype kLineBytes = 22; // "291##" and 16 digits, '\n'
        QElapsedTimer clock;
        clock.start();
        long sent = 0;
        qint64 slowTaken = 0;
        double firstLoss = -1;
        char buf[65536];
        const auto numbers = [](const QByteArray& received, long& next, long& missing) {
            qsizetype end;
            qsizetype from = 0;
            while ((end = received.indexOf('\n', from)) >= 0) {
                const QByteArray line = received.mid(from, end - from);
                from = end + 1;
                if (!line.startsWith("291##")) continue;
                const long n = long(line.mid(5).toULongLong(nullptr, 16));
                if (n > next) missing += n - next;
                next = n + 1;
            }
            return from;
        };
        long keeperNext = 0, keeperMissing = 0;
        for (;;) {
            const double t = clock.nsecsElapsed() / 1e9;
            if (t > kMostSeconds || (firstLoss >= 0 && t > firstLoss + kAfterFirstLossSeconds)) break;
            QByteArray lines;
            for (; sent < long(t * kFramesPerSecond); ++sent)
                lines += "can1:291##" + QByteArray::number(qulonglong(sent), 16).rightJustified(16, '0') + '\n';
            sender.send(lines);
            QCoreApplication::processEvents();
            keeper.read();
            keeper.received.remove(0, numbers(keeper.received, keeperNext, keeperMissing));
            // The slow reader takes at most its pace's worth of bytes.
            const qint64 due = qint64(t * kSlowFramesPerSecond * kLineBytes) - slowTaken;
            if (due > 0) {
                const ssize_t n = ::recv(slow.fd, buf, size_t(std::min<qint64>(due, sizeof buf)), 0);
                if (n > 0) {
                    slow.received.append(buf, n);
                    slowTaken += n;
                }
            }
            sender.read();
            sender.received.clear();
            if (firstLoss < 0 && dropped(slow) > 0) firstLoss = t;
            ::usleep(200);
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        waitFor([&] {
            sender.flush();
            keeper.read();
            keeper.received.remove(0, numbers(keeper.received, keeperNext, keeperMissing));
            return keeperNext >= sent;
        }, 3000);
        state.counters["frames_per_s"] = kFramesPerSecond;
        state.counters["frames_sent"] = static_cast<double>(sent);
        state.counters["send_s"] = seconds;
        state.counters["keeper_lost"] = static_cast<double>(keeperMissing + (sent - keeperNext));
        state.counters["keeper_dropped"] = static_cast<double>(dropped(keeper));
        state.counters["slow_dropped"] = static_cast<double>(dropped(slow));
        state.counters["slow_first_loss_s"] = firstLoss;
        adapter.CAN_Close();
    }
}

void VirtualCanBusConnectionFlood(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        OtherBusServer other;
        other.process.setChildProcessModifier([] {
            rlimit limit{256, 256};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        if (!other.serve(state)) return;
        const int port = other.port();
        // Connections made without waiting for them to be taken.
        std::vector<int> clients;
        for (int i = 0; i < 400; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            clients.push_back(fd);
        }
        waitFor([] { return false; }, 500);
        const double cpu0 = ProcessCpuSecondsOf(other.process.processId());
        waitFor([] { return false; }, 3000);
        const double cpu = ProcessCpuSecondsOf(other.process.processId()) - cpu0;
        state.counters["connections"] = static_cast<double>(clients.size());
        state.counters["server_cpu_pct"] = 100.0 * cpu / 3.0;
        long closed = 0;
        for (int fd : clients) {
            char b;
            closed += ::recv(fd, &b, 1, MSG_PEEK) == 0;
            ::close(fd);
        }
        state.counters["closed_by_server"] = static_cast<double>(closed);
    }
}

void QtBackendConnectWait(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        // A listener whose queue of connections is full: a further connection stays pending.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        std::vector<int> queued;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 0) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            for (int i = 0; i < 2; ++i) {
                queued.push_back(::socket(AF_INET, SOCK_STREAM, 0));
                ::fcntl(queued.back(), F_SETFL, O_NONBLOCK);
                ::connect(queued.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
        QCanBusAdapter adapter(QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(ntohs(a.sin_port)));
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t status = adapter.CAN_Init(0x14, 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = ProcessCpuSeconds() - cpu0;
        for (int fd : queued) ::close(fd);
        ::close(listener);
        if (status == 0) {
            state.SkipWithError("the connection came about");
            return;
        }
        state.counters["wait_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_share"] = cpu / wall;
    }
}

} // namespace

BENCHMARK_CAPTURE(FirmwareDownloadQtBus, ProgramServesBus, BusServer::Program)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FirmwareDownloadQtBus, OtherProcessServesBus, BusServer::OtherProcess)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(QtBackendCycleReading)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VirtualCanBusFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(VirtualCanBusStalledClient, SameChannel, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(VirtualCanBusStalledClient, OtherChannel, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VirtualCanBusJoins)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VirtualCanBusPacedReaders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VirtualCanBusConnectionFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QtBackendConnectWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
