// The relay of the virtual CAN bus the program serves, fed any lines from any clients: it never
// sends a line back to its sender or to a client not on the frame's channel, and every line it
// sends can be taken apart by the plugin's clients (an identifier, flags and data between two '#').
#include "fuzzing.h"

#include "link/virtualcanbus.h"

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
        // A line of up to 63 bytes from this client.
        QByteArray line;
        for (int n = in.byte() & 63; n > 0 && !in.empty(); --n) line.append(static_cast<char>(in.byte()));
        const VirtualCanRelay::Outcome out = relay.take(client, line);
        if (!present[client]) FUZZ_CHECK(out.deliveries.empty() && !out.closeSender);
        const QByteArray trimmed = line.trimmed();
        const QByteArray channel = trimmed.left(trimmed.indexOf(':'));
        for (const VirtualCanRelay::Delivery& d : out.deliveries) {
            FUZZ_CHECK(d.client != client);
            FUZZ_CHECK(d.client >= 0 && d.client < 4 && present[d.client]);
            FUZZ_CHECK(relay.joined(d.client, channel));
            FUZZ_CHECK(d.line.count('#') == 2);
            FUZZ_CHECK(!d.line.contains('\n') && !d.line.contains(':'));
            FUZZ_CHECK(trimmed.endsWith(d.line));
        }
    }
    return 0;
}
