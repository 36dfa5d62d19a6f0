/*
 * Gathers the characters of incoming frames into a line until a CR, then hands the line to the
 * unlock check, the "::" commands or one of the two record parsers. The parsers write into one
 * address-to-byte map and set flags that later decide whether "::r" may start the application and
 * what "::k" reports; "::M" resets both map and flags. Replies leave through sendBytes(), after
 * the echo of the frame that completed the line. On the application side, attach() hooks 5300h, so
 * that 6102 followed by 6103 brings the drive into this loader.
 */
#include "sim/boot/bootloader.h"

#include <memory>

#include "sim/node/simdrive.h"

namespace sim {

namespace {
constexpr uint8_t ACK = 0x06, NAK = 0x15, DC1 = 0x11, DC3 = 0x13, CR = 0x0D, LF = 0x0A;
constexpr int kMaxLine = 600;  // longer lines are dropped unanswered

int Nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Turns pairs of digits into byte values: "0A1f" gives 10 and 31. An odd length or a bad digit
// returns false, and out may then hold the pairs read so far, so callers drop it.
bool Bytes(const QByteArray& digits, std::vector<int>& out)
{
    if (digits.size() % 2) return false;
    out.clear();
    for (int i = 0; i < digits.size(); i += 2) {
        const int h = Nibble(digits[i]), l = Nibble(digits[i + 1]);
        if (h < 0 || l < 0) return false;
        out.push_back(h * 16 + l);
    }
    return true;
}

// Pads with zeros but does not shorten: 16h at four digits gives "0016", while a wider value would
// come out longer. Callers mask the value first to keep the width.
QByteArray Hex(uint32_t v, int digits) { return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0'); }

} // namespace

bool BootLoader::active() const { return drive().mode() == NodeMode::BootLoader; }

// Worked out from the current node id on each call, so a specific loader follows a change of node:
// node 5 listens on 605h and answers on 585h.
uint32_t BootLoader::rxId() const
{
    return variant == Variant::Classic ? 0x7F8u : 0x600u + static_cast<uint32_t>(drive().nodeId());
}

uint32_t BootLoader::txId() const
{
    return variant == Variant::Classic ? 0x7F9u : 0x580u + static_cast<uint32_t>(drive().nodeId());
}

// Locks the loader again and drops a half-received line. The image and its error count survive, so
// a new download has to begin with "::M". Clearing the 6102 mark means the next 6103 needs a new
// one.
void BootLoader::enter()
{
    drive().setMode(NodeMode::BootLoader);
    unlocked_ = false;
    corruptRequested_ = false;
    line_.clear();
    lineStart_ = true;
}

// Overwrites versionInLoader, so a test that wants the Abort answer has to set it after this call.
void BootLoader::useVariant(Variant v, int number)
{
    variant = v;
    versionNumber = number;
    versionInLoader = v == Variant::Specific ? Answer::Value : Answer::Silence;
}

void BootLoader::takeVersionFromImage()
{
    // An image names its version after the marker "VERSION=", ended by a NUL: the application
    // started from it reports that text in 100Ah.
    QByteArray bytes;
    // The map runs in ascending address order, so the order in which the records arrived does not
    // matter. Gaps between addresses are closed up in this text.
    bytes.reserve(static_cast<qsizetype>(image_.size()));
    for (const auto& [addr, value] : image_) bytes.append(static_cast<char>(value));
    const qsizetype at = bytes.indexOf("VERSION=");
    if (at < 0) return;
    // Skips the eight characters of the marker and takes at most 32 bytes, which bounds the text
    // when no NUL follows. An empty text leaves the old version in place.
    QByteArray text = bytes.mid(at + 8, 32);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0) text.truncate(end);
    if (!text.isEmpty()) drive().setVersion(text);
}

void BootLoader::runApplication()
{
    // The version is looked up only after new records were taken, so a plain restart keeps the
    // version already reported.
    if (freshImage_) takeVersionFromImage();
    freshImage_ = false;
    unlocked_ = false;
    drive().setMode(NodeMode::Application); // the application starts with its boot-up frame
}

uint32_t BootLoader::checksum() const
{
    // Only an S-record end sets srecEnded_. An image loaded as Intel HEX therefore reports
    // FFFFFFFFh here, although "::r" accepts it.
    return srecEnded_ && imageErrors_ == 0 ? 0u : 0xFFFFFFFFu;
}

void BootLoader::sendBytes(const QByteArray& bytes)
{
    for (char c : bytes) {
        CanMsg m;
        m.ID = txId();
        m.LEN = 1;
        m.DATA[0] = static_cast<uint8_t>(c);
        drive().transmit(m);
    }
}

void BootLoader::sendEcho(const uint8_t* data, int n)
{
    if (n <= 0) return;
    CanMsg m;
    m.ID = txId();
    m.LEN = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) m.DATA[i] = data[i];
    if (badEchoFrames > 0) {
        --badEchoFrames;
        // The replacement always differs from the right character: '#' becomes '$', and everything
        // else becomes '#'.
        m.DATA[0] = m.DATA[0] == '#' ? '$' : '#';
    }
    drive().transmit(m);
}

void BootLoader::succeed(const QByteArray& body)
{
    QByteArray r = body;
    r.append(static_cast<char>(ACK)).append(static_cast<char>(DC1)).append(static_cast<char>(CR)).append(static_cast<char>(LF));
    sendBytes(r);
}

void BootLoader::fail()
{
    sendBytes(QByteArray() + char(NAK) + char(DC1) + char(CR) + char(LF));
}

bool BootLoader::serveSdo(const CanMsg& m)
{
    // Only a specific loader hears the node's SDO identifier; a line's frames never start with
    // the upload command byte 40h in a frame of eight.
    if (variant != Variant::Specific || m.LEN != 8 || m.DATA[0] != 0x40) return false;
    const uint32_t index = m.DATA[1] | (m.DATA[2] << 8);
    const int sub = m.DATA[3];
    const bool version = index == 0x5018 && sub == 0;
    // Returning true without a reply swallows the request, so its eight bytes do not end up in the
    // text line.
    if (version && versionInLoader == Answer::Silence) return true;
    CanMsg r;
    r.ID = txId();
    r.LEN = 8;
    r.DATA[1] = m.DATA[1];
    r.DATA[2] = m.DATA[2];
    r.DATA[3] = m.DATA[3];
    uint32_t v;
    if (version && versionInLoader == Answer::Value) {
        // 43h is an expedited upload reply with four data bytes, and 80h below is an abort. Both
        // carry their 32-bit value low byte first in bytes 4 to 7.
        r.DATA[0] = 0x43;
        v = static_cast<uint32_t>(versionNumber);
    } else {
        r.DATA[0] = 0x80;
        v = 0x06020000; // no such object in the loader
    }
    for (int i = 0; i < 4; ++i) r.DATA[4 + i] = static_cast<uint8_t>(v >> (8 * i));
    drive().transmit(r);
    return true;
}

bool BootLoader::receive(const CanMsg& m, double)
{
    if (m.ID != rxId() || m.isRemote() || m.isExtended()) return false;
    // Has to come before the line handling, because a specific loader receives SDO requests and
    // text on the same identifier.
    if (serveSdo(m)) return true;
    const int n = m.dataLen();
    // Remembered before the flag is cleared, since the echo below leaves out the first frame of a
    // line.
    const bool first = lineStart_;
    lineStart_ = false;
    int echoed = 0;
    uint8_t echo[8];
    bool complete = false;
    for (int i = 0; i < n && !complete; ++i) {
        const uint8_t c = m.DATA[i];
        // The CR ends the line and is neither stored nor echoed. Characters behind it in the same
        // frame are ignored.
        if (c == CR) {
            complete = true;
            break;
        }
        echo[echoed++] = c;
        line_.append(static_cast<char>(c));
    }
    // Sent before onLine() runs, so the sender sees the echo ahead of the reply. The frame that
    // completes the unlock line gets no echo, as the loader is still locked here.
    if (unlocked_ && !first) sendEcho(echo, echoed);
    if (!complete) {
        if (line_.size() > kMaxLine) {
            line_.clear();
            lineStart_ = true;
        }
        return true;
    }
    const QByteArray line = line_;
    line_.clear();
    lineStart_ = true;
    // Recorded before the silence and lock checks, so tests also see lines that got no answer. A
    // silenced line is not acted on either, not even the unlock line.
    lines.push_back(line);
    if (silentLines > 0) {
        --silentLines;
        return true;
    }
    onLine(line);
    return true;
}

void BootLoader::onLine(const QByteArray& line)
{
    // Tested before the lock, as it is the one line a locked loader answers; all others are
    // ignored without a NAK.
    if (line == ":ZumTok") {
        unlocked_ = true;
        sendBytes(QByteArray() + char(DC3) + char(ACK) + char(DC1) + char(CR) + char(LF));
        return;
    }
    if (!unlocked_) return;
    // Must be tested before the single ':' below, which would otherwise take commands for HEX
    // records.
    if (line.startsWith("::")) {
        command(line.mid(2));
        return;
    }
    bool good = false;
    if (line.startsWith(':')) good = takeHex(line);
    else if (line.startsWith('S')) good = takeSRecord(line);
    else {
        fail();
        return;
    }
    if (good) {
        ++recordsAccepted;
        freshImage_ = true;
    }
    else {
        ++recordsRefused;
        // The count stays until "::M". One refused record therefore blocks "::r" even when the
        // sender repeats it correctly. Lines of an unknown kind get a NAK above without being
        // counted.
        ++imageErrors_;
    }
    sendBytes(QByteArray() + char(good ? ACK : NAK) + char(CR) + char(LF));
}

void BootLoader::command(const QByteArray& cmd)
{
    if (cmd == "c") {
        succeed(": " + Hex(versionMajor & 0xFFFF, 4) + Hex(versionMinor & 0xFFFF, 4));
    } else if (cmd == "o") {
        succeed(QByteArray(": C") + configChar);
    } else if (cmd == "i") {
        succeed(": M=" + memoryId);
    } else if (cmd == "k") {
        succeed(": " + Hex(checksum(), 8));
    } else if (cmd == "M") {
        image_.clear();
        hexBase_ = 0;
        imageEnded_ = srecEnded_ = false;
        imageErrors_ = 0;
        freshImage_ = false;
        succeed();
    } else if (cmd == "S1" || cmd == "S2") {
        nvmErased |= cmd == "S1" ? 1 : 2;
        succeed();
    } else if (cmd.startsWith('W') && cmd.size() == 8 && cmd[5] == ',') {
        std::vector<int> a, v;
        if (!Bytes(cmd.mid(1, 4), a) || !Bytes(cmd.mid(6, 2), v)) {
            fail();
            return;
        }
        patches_[static_cast<uint32_t>(a[0] * 256 + a[1])] = static_cast<uint8_t>(v[0]);
        succeed();
    } else if (cmd == "r") {
        // Needs an end record of either format, no refused record since the last erase, and at
        // least one byte. The reply goes out first, while the loader still runs.
        if (imageEnded_ && imageErrors_ == 0 && !image_.empty()) {
            sendBytes(QByteArray() + char(DC3) + char(ACK) + char(LF));
            runApplication();
        } else {
            fail();
        }
    } else if (cmd == "?") {
        succeed(" c o i k M S1 S2 Waaaa,vv r\r");
    } else {
        fail();
    }
}

bool BootLoader::takeHex(const QByteArray& line)
{
    std::vector<int> b;
    // Five bytes surround the data: length, two address bytes, type and checksum. In
    // ":0300300002337A1E" the length is 3 and there are 3 + 5 = 8 bytes.
    if (!Bytes(line.mid(1), b) || b.size() < 5 || static_cast<int>(b.size()) != b[0] + 5) return false;
    int sum = 0;
    for (int v : b) sum += v;
    // All bytes including the checksum must add up to a multiple of 256. The example above sums to
    // 100h and stores 02h, 33h and 7Ah at 30h to 32h.
    if (sum & 0xFF) return false;
    // Comes after the checks, so only well-formed records use up the count; takeSRecord() does the
    // same.
    if (nakLines > 0) {
        --nakLines;
        return false;
    }
    const int len = b[0];
    const uint32_t addr = static_cast<uint32_t>(b[1] * 256 + b[2]);
    switch (b[3]) {
    case 0x00:
        for (int i = 0; i < len; ++i) image_[hexBase_ + addr + i] = static_cast<uint8_t>(b[4 + i]);
        return true;
    case 0x01:
        imageEnded_ = true;
        return len == 0;
    case 0x02:
        if (len != 2) return false;
        // Type 02 shifts its value by 4 bits and type 04 by 16: 1000h and 0001h both give the base
        // 10000h. The base holds for later data records until another one or "::M" replaces it.
        hexBase_ = static_cast<uint32_t>(b[4] * 256 + b[5]) * 16;
        return true;
    case 0x04:
        if (len != 2) return false;
        hexBase_ = static_cast<uint32_t>(b[4] * 256 + b[5]) << 16;
        return true;
    case 0x03:
    // Start address records are accepted for their length, but the address is not used.
    case 0x05: return len == 4;
    default: return false;
    }
}

bool BootLoader::takeSRecord(const QByteArray& line)
{
    // Number of address bytes for each type digit; -1 refuses S4.
    static const int kAddr[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    if (line.size() < 4 || line[1] < '0' || line[1] > '9') return false;
    const int type = line[1] - '0';
    std::vector<int> b;
    if (kAddr[type] < 0 || !Bytes(line.mid(2), b) || b.size() < 2 || static_cast<int>(b.size()) != b[0] + 1)
        return false;
    // The count must cover the address and the checksum, or dataLen below would turn negative.
    if (b[0] < kAddr[type] + 1) return false;
    int sum = 0;
    for (int v : b) sum += v;
    // Count, address, data and checksum must end in FFh. "S1050000AABB95" sums to 1FFh, and its 5
    // - 2 - 1 = 2 data bytes go to addresses 0 and 1.
    if ((sum & 0xFF) != 0xFF) return false;
    if (nakLines > 0) {
        --nakLines;
        return false;
    }
    const int na = kAddr[type];
    uint32_t addr = 0;
    for (int i = 0; i < na; ++i) addr = addr * 256 + static_cast<uint32_t>(b[1 + i]);
    if (type >= 1 && type <= 3) {
        const int dataLen = b[0] - na - 1;
        for (int i = 0; i < dataLen; ++i) image_[addr + i] = static_cast<uint8_t>(b[1 + na + i]);
    } else if (type >= 7) {
        srecEnded_ = imageEnded_ = true;
    }
    return true;
}

void BootLoader::applicationCommand(uint32_t value)
{
    // 6102 marks the application to be left; 6103 then resets the unit into its loader. A reset
    // without the mark restarts the application (a boot-up frame).
    if (value == 6102) corruptRequested_ = true;
    if (value == 6103) {
        if (corruptRequested_) enter();
        else runApplication();
    }
}

void BootLoader::attach(SimDrive& drive)
{
    // The application reports its loader's version number.
    OdEntry* version = drive.od().define(ObjectRow{0x5018, 0, 4, 0, Access::RO});
    if (version) {
        // Both handlers look at the members when a read arrives, so tests may change them after
        // attach().
        version->onRead = [this](OdEntry& e) { e.setU32(static_cast<uint32_t>(versionNumber)); };
        version->readGate = [this]() -> uint32_t {
            if (versionObject == Answer::Abort) return Abort::NoObject;
            return versionObject == Answer::Silence ? OdEntry::kNoAnswer : 0u;
        };
    }
    OdEntry* cmd = drive.od().find(0x5300, 0);
    if (!cmd) cmd = drive.od().define(ObjectRow{0x5300, 0, 2, 0});
    auto before = cmd->onWrite;
    cmd->onWrite = [this, before](OdEntry& e) -> uint32_t {
        // An earlier handler on 5300h keeps working and runs first. If it aborts the write, the
        // command is not carried out.
        if (before)
            if (const uint32_t abort = before(e)) return abort;
        applicationCommand(e.u32() & 0xFFFF);
        return 0u;
    };
}

// May be called repeatedly: a drive that already has a loader gets that one back, not a second.
BootLoader& InstallBootLoader(SimDrive& drive)
{
    if (BootLoader* have = drive.find<BootLoader>()) return *have;
    return drive.add<BootLoader>();
}

BootLoader* FindBootLoader(SimDrive& drive) { return drive.find<BootLoader>(); }

} // namespace sim
