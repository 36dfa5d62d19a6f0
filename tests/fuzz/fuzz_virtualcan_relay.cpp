// The relay of the virtual CAN bus the program serves, fed any lines from any clients: it never
// sends a line back to its sender or to a client not on the frame's channel, and every line it
// sends is taken apart by the plugin's clients, as they read it, into a valid CAN frame (an
// identifier, flags and whole bytes of data between two '#'). A client never holds more channels
// than the bound, nor one with a longer name: a join past either lets it go with a line of why.
#include "fuzzing.h"

#include <QCanBusFrame>

#include "link/virtualcanbus.h"

namespace {

// A frame line read as the plugin's clients read it: split at '#', the identifier in decimal, the
// flags by their letters, the data from hexadecimal; nothing checked on the way.
void CheckTakenApart(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split('#');
    FUZZ_CHECK(parts.size() == 3);
    bool ok = false;
    const uint id = parts[0].toUInt(&ok);
    FUZZ_CHECK(ok);
    const QByteArray& flags = parts[1];
    for (const char ch : flags) FUZZ_CHECK(QByteArray("RXFBEL").contains(ch));
    const QByteArray data = QByteArray::fromHex(parts[2]);
    FUZZ_CHECK(data.toHex() == parts[2].toLower()); // whole bytes, nothing skipped
    QCanBusFrame frame(id, data);
    if (flags.contains('R')) frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
    frame.setExtendedFrameFormat(flags.contains('X'));
    frame.setFlexibleDataRateFormat(flags.contains('F'));
    frame.setBitrateSwitch(flags.contains('B'));
    frame.setErrorStateIndicator(flags.contains('E'));
    frame.setLocalEcho(flags.contains('L'));
    FUZZ_CHECK(frame.isValid());
    FUZZ_CHECK(frame.frameId() == id);
    FUZZ_CHECK(IsVirtualCanFrame(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    VirtualCanRelay relay;
    bool present[4] = {};
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int client = op & 3;
        if (op & 0x80) {
            // A client comes or goes.
            if (present[client]) relay.removeClient(client);
            else relay.addClient(client);
            present[client] = !present[client];
            continue;
        }
        // A line from this client: up to 63 bytes, or with 0x40 up to 504 in steps of 8 (a CAN FD
        // frame of 64 bytes has 128 digits of data).
        QByteArray line;
        const int length = (op & 0x40) ? (in.byte() & 63) * 8 : in.byte() & 63;
        for (int n = length; n > 0 && !in.empty(); --n) line.append(static_cast<char>(in.byte()));
        const VirtualCanRelay::Outcome out = relay.take(client, line);
        if (!present[client]) FUZZ_CHECK(out.deliveries.empty() && !out.closeSender);
        const QByteArray trimmed = line.trimmed();
        FUZZ_CHECK(relay.channelCount(client) <= size_t(kVirtualCanMaxChannels));
        if (!out.reply.isEmpty()) {
            FUZZ_CHECK(out.closeSender && trimmed.startsWith("connect:"));
            FUZZ_CHECK(!out.reply.contains('\n'));
        }
        if (present[client] && trimmed.startsWith("connect:") &&
            trimmed.size() - qsizetype(sizeof "connect:" - 1) > kVirtualCanMaxChannelName) {
            FUZZ_CHECK(out.closeSender && !out.reply.isEmpty());
            FUZZ_CHECK(!relay.joined(client, trimmed.mid(8)));
        }
        const QByteArray channel = trimmed.left(trimmed.indexOf(':'));
        for (const VirtualCanRelay::Delivery& d : out.deliveries) {
            FUZZ_CHECK(d.client != client);
            FUZZ_CHECK(d.client >= 0 && d.client < 4 && present[d.client]);
            FUZZ_CHECK(relay.joined(d.client, channel));
            FUZZ_CHECK(!d.line.contains('\n') && !d.line.contains(':'));
            FUZZ_CHECK(trimmed.endsWith(d.line));
            CheckTakenApart(d.line);
        }
    }
    return 0;
}
