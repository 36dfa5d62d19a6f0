/*
 * Connects the link to a bus through one of Qt's CAN plugins. CAN_Init creates the device, hooks
 * up its signals and waits for the connection; for virtualcan on a loopback address it first has
 * this program serve the bus. Received frames move from the plugin's queue into received_, from
 * which CAN_Read hands them out one at a time, while error frames become bits in sticky_ for the
 * next CAN_Status. Status, reads and writes report PORTCLOSED unless the device is connected, so a
 * successful CAN_Init comes first.
 */
#include "link/qcanbus_adapter.h"

#include "link/clock.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QVariant>
#include <cstring>

#include "link/virtualcanbus.h"

using namespace CanStatusBits;

namespace {

// How long an open waits for a plugin that connects in the background.
constexpr qint64 kConnectWaitMs = 2000;

// A failed open always has a text for the user, also where the plugin gives none.
QString OrNoReason(const QString& error)
{
    return error.isEmpty() ? QStringLiteral("the plugin gives no reason") : error;
}

} // namespace

// Cuts at the first colon, so the interface may hold colons itself: "a:b:c" gives "a" and "b:c".
// The outputs may already be overwritten when the result is false, as with a blank plugin name.
bool QCanBusAdapter::splitName(const QString& text, QString& plugin, QString& iface)
{
    const int colon = text.indexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) return false;
    plugin = text.left(colon).trimmed();
    iface = text.mid(colon + 1).trimmed();
    return !plugin.isEmpty() && !iface.isEmpty();
}

QCanBusAdapter::QCanBusAdapter(const QString& pluginAndInterface)
{
    if (!splitName(pluginAndInterface, plugin_, interface_)) {
        // The whole text is kept so that unavailableReason can quote it; the empty interface_
        // makes CAN_Init refuse to open.
        plugin_ = pluginAndInterface;
        interface_.clear();
    }
}

QCanBusAdapter::~QCanBusAdapter()
{
    if (device_) device_->disconnectDevice();
}

// Empty when the plugin exists. That says nothing about the interface, which is first tried in
// CAN_Init.
QString QCanBusAdapter::unavailableReason() const
{
    if (plugin_.isEmpty() || interface_.isEmpty())
        return QStringLiteral("No CAN adapter: \"") + plugin_ + QStringLiteral("\" is not PLUGIN:INTERFACE");
    const QStringList plugins = QCanBus::instance()->plugins();
    if (plugins.contains(plugin_)) return QString();
    return QStringLiteral("Unknown CAN plugin \"") + plugin_ + QStringLiteral("\"; available plugins: ") +
           (plugins.isEmpty() ? QStringLiteral("none") : plugins.join(QStringLiteral(", ")));
}

QString QCanBusAdapter::openFailure() const
{
    if (lastError_.isEmpty()) return QString();
    return QStringLiteral("Cannot open CAN adapter ") + plugin_ + u':' + interface_ + QStringLiteral(": ") + lastError_;
}

// Returns 0 or status bits. After every failure device_ is null and lastError_ holds the reason
// for openFailure. The second parameter is ignored.
uint32_t QCanBusAdapter::CAN_Init(uint16_t bitTimingCode, int)
{
    // Opening again starts afresh: the old device goes first, then its pending status bits, unread
    // frames and loss count, so none of them is taken for the new connection's.
    if (device_) {
        device_->disconnectDevice();
        device_.reset();
    }
    sticky_ = 0;
    received_.clear();
    lost_ = 0;
    ownLocalPort_ = 0;
    if (plugin_.isEmpty() || interface_.isEmpty()) {
        lastError_ = QStringLiteral("no PLUGIN:INTERFACE given");
        return ILLPARAMVAL;
    }
    if (!QCanBus::instance()->plugins().contains(plugin_)) {
        lastError_ = QStringLiteral("no CAN plugin named ") + plugin_;
        return ILLPARAMVAL | RESOURCE;
    }
    QString err;
    device_.reset(QCanBus::instance()->createDevice(plugin_, interface_, &err));
    if (!device_) {
        lastError_ = OrNoReason(err);
        return RESOURCE;
    }
    // A connection made again later (after the plugin lost it) is switched to low delay as well.
    QObject::connect(device_.get(), &QCanBusDevice::stateChanged, device_.get(), [this](QCanBusDevice::CanBusDeviceState s) {
        if (s != QCanBusDevice::ConnectedState) return;
        setLowDelay();
        // The local port is remembered while the socket is connected, because refusedByOwnBus may
        // ask for it after the socket has dropped.
        for (const QAbstractSocket* socket : device_->findChildren<QAbstractSocket*>())
            if (socket->state() == QAbstractSocket::ConnectedState) ownLocalPort_ = socket->localPort();
    });
    // Frames are taken from the plugin as they come, so that its own queue stays short.
    QObject::connect(device_.get(), &QCanBusDevice::framesReceived, device_.get(), [this] { takeReceived(); });
    const int bitrate = BaudCodeToBitrate(bitTimingCode);
    // A timing code that yields no positive bitrate leaves the plugin's own setting in place.
    if (bitrate > 0) device_->setConfigurationParameter(QCanBusDevice::BitRateKey, bitrate);
    // Must precede connectDevice, so that the program's own bus is there when the plugin connects
    // to it.
    hostVirtualBus();
    if (!device_->connectDevice()) {
        lastError_ = OrNoReason(device_->errorString());
        device_.reset();
        return RESOURCE | NOVXD;
    }
    // Some plugins connect in the background (virtualcan over a local socket): give them a moment,
    // resting in the event loop until something happens (the connection's own events end a rest).
    // User input waits meanwhile: a second open must not start inside this one.
    QtEventPump pump;
    const UserInputHold hold(pump);
    QElapsedTimer t;
    t.start();
    // device_ is tested on every round because events handled during the rest may close the
    // adapter. The wait shrinks by the time spent: an event after 500 ms leaves 1500 ms.
    for (qint64 left = kConnectWaitMs; device_ && device_->state() == QCanBusDevice::ConnectingState && left > 0;
         left = kConnectWaitMs - t.elapsed())
        pump.WaitForInput(static_cast<int>(left));
    // The bus this program serves, when full, turns the connection away once it has come about
    // (before or after the plugin saw it come about): that is the reason then.
    const bool refused = refusedByOwnBus();
    // A refusal fails the open even if the device still reports itself connected.
    if (!device_ || device_->state() != QCanBusDevice::ConnectedState || refused) {
        if (refused) lastError_ = VirtualCanBusFullText();
        else lastError_ = device_ ? OrNoReason(device_->errorString()) : QStringLiteral("closed while connecting");
        if (device_) device_->disconnectDevice();
        device_.reset();
        return RESOURCE | NOVXD;
    }
    setLowDelay();
    lastError_.clear();
    return 0;
}

// Tells this connection from others on the served bus by its local port: first that of a live
// socket, then the remembered one. With servedPort_ 0 the program serves no bus for this adapter,
// so nothing can be refused.
bool QCanBusAdapter::refusedByOwnBus() const
{
    if (servedPort_ == 0) return false;
    if (device_)
        for (const QAbstractSocket* socket : device_->findChildren<QAbstractSocket*>())
            if (socket->state() == QAbstractSocket::ConnectedState && VirtualCanBusRefused(servedPort_, socket->localPort()))
                return true;
    return ownLocalPort_ != 0 && VirtualCanBusRefused(servedPort_, ownLocalPort_);
}

void QCanBusAdapter::hostVirtualBus()
{
    servedPort_ = 0;
    if (plugin_ != QLatin1String("virtualcan")) return;
    // Where the plugin would start its own server: a bus on the local host, at the port of the
    // interface's address ("tcp://127.0.0.1:PORT/can0"), by default its standard port.
    const QUrl url(interface_);
    // An interface such as "can0" has neither host nor port, so it means the local host at
    // kVirtualCanDefaultPort. A host given by name is not looked up and does not count as
    // loopback.
    const QHostAddress address = url.host().isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(url.host());
    if (!address.isLoopback()) return;
    const int port = url.port(kVirtualCanDefaultPort);
    // servedPort_ is set only once hosting has succeeded; port 0 is ruled out since 0 marks "not
    // serving".
    if (port > 0 && port <= 0xFFFF && HostVirtualCanBus(static_cast<uint16_t>(port))) servedPort_ = static_cast<uint16_t>(port);
}

void QCanBusAdapter::setLowDelay()
{
    if (!device_) return;
    // Small frames would otherwise be held back by TCP to be sent together, delaying each request.
    // Plugins without sockets have nothing to switch.
    for (QAbstractSocket* socket : device_->findChildren<QAbstractSocket*>())
        if (socket->state() == QAbstractSocket::ConnectedState) socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// True only if there is at least one socket and every one has the option set.
bool QCanBusAdapter::lowDelay() const
{
    if (!device_) return false;
    const auto sockets = device_->findChildren<QAbstractSocket*>();
    if (sockets.isEmpty()) return false;
    for (QAbstractSocket* socket : sockets)
        if (socket->socketOption(QAbstractSocket::LowDelayOption).toInt() == 0) return false;
    return true;
}

// 0 when a frame waits here or in the plugin; -1 when none does, as the arrival of the next cannot
// be foretold.
int QCanBusAdapter::msUntilInput()
{
    return !received_.empty() || (device_ && device_->framesAvailable() > 0) ? 0 : -1;
}

uint32_t QCanBusAdapter::CAN_Close()
{
    received_.clear();
    if (!device_) return 0;
    device_->disconnectDevice();
    device_.reset();
    return 0;
}

// Reading clears the sticky bits, but the device's error and bus state are asked anew and may show
// again. While not connected, the sticky bits are left untouched.
uint32_t QCanBusAdapter::CAN_Status()
{
    if (!device_ || device_->state() != QCanBusDevice::ConnectedState) return PORTCLOSED;
    uint32_t s = sticky_;
    sticky_ = 0;
    switch (device_->error()) {
    case QCanBusDevice::ReadError: s |= OVERRUN; break;
    case QCanBusDevice::WriteError: s |= TMXFULL; break;
    case QCanBusDevice::ConnectionError: s |= BUSOFF; break;
    case QCanBusDevice::ConfigurationError: s |= ILLPARAMVAL; break;
    default: break;
    }
    if (device_->hasBusStatus()) {
        switch (device_->busStatus()) {
        case QCanBusDevice::CanBusStatus::BusOff: s |= BUSOFF; break;
        case QCanBusDevice::CanBusStatus::Error: s |= BUSHEAVY; break;
        case QCanBusDevice::CanBusStatus::Warning: s |= BUSLIGHT; break;
        default: break;
        }
    }
    // 64 waiting frames are still accepted as normal; the 65th sets the bit.
    if (device_->framesToWrite() > 64) s |= QXMTFULL;
    return s;
}

// A result of 0 means the plugin took the frame, not that it has crossed the wire.
uint32_t QCanBusAdapter::CAN_Write(const CanMsg& msg)
{
    if (!device_ || device_->state() != QCanBusDevice::ConnectedState) return PORTCLOSED;
    const int n = msg.dataLen();
    QCanBusFrame frame(msg.ID, QByteArray(reinterpret_cast<const char*>(msg.DATA), n));
    frame.setExtendedFrameFormat(msg.isExtended());
    if (msg.isRemote()) frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
    // Catches an id too large for its format, such as 0x800 without the extended flag.
    if (!frame.isValid()) return ILLPARAMVAL;
    if (!device_->writeFrame(frame)) return QXMTFULL;
    return 0;
}

// Empties the plugin's queue in order of arrival. Runs on the plugin's signal and again from
// CAN_Read.
void QCanBusAdapter::takeReceived()
{
    while (device_ && device_->framesAvailable() > 0) {
        const QCanBusFrame f = device_->readFrame();
        if (!f.isValid()) continue;
        if (f.frameType() == QCanBusFrame::ErrorFrame) {
            const auto e = f.error();
            if (e & QCanBusFrame::BusOffError) sticky_ |= BUSOFF;
            if (e & QCanBusFrame::ControllerError) sticky_ |= OVERRUN;
            if (e & QCanBusFrame::BusError) sticky_ |= BUSHEAVY;
            continue;
        }
        const QByteArray payload = f.payload();
        // Only classic frames have a place in the frame record: longer (CAN FD) ones are dropped.
        if (payload.size() > 8) continue;
        // When full, the newest frame is dropped and the older ones stay; the loss is counted and
        // shown by the next status.
        if (received_.size() >= kReceiveQueueFrames) {
            ++lost_;
            sticky_ |= QOVERRUN;
            continue;
        }
        CanMsg m;
        m.ID = f.frameId();
        // Bit 0 marks a remote frame, bit 1 an extended id: an extended remote frame gives 3.
        m.MSGTYPE = static_cast<uint8_t>((f.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0) |
                                         (f.hasExtendedFrameFormat() ? 2 : 0));
        m.LEN = static_cast<uint8_t>(payload.size());
        std::memcpy(m.DATA, payload.constData(), static_cast<size_t>(payload.size()));
        received_.push_back(m);
    }
}

uint32_t QCanBusAdapter::CAN_Read(CanMsg& msg)
{
    if (!device_ || device_->state() != QCanBusDevice::ConnectedState) return PORTCLOSED | QRCVEMPTY;
    // Picks up frames whose signal has not been handled yet, so a read does not depend on the
    // event loop having run.
    takeReceived();
    if (received_.empty()) return QRCVEMPTY;
    msg = received_.front();
    received_.pop_front();
    return 0;
}

// The caller's buffer must hold 255 bytes. The text is cut to 254, so the zero fill leaves a
// terminator.
uint32_t QCanBusAdapter::CAN_VersionInfo(char* buffer255)
{
    const QByteArray text = (QStringLiteral("Qt CAN bus ") + plugin_ + u':' + interface_ + QStringLiteral(" (Qt ") +
                             QString::fromLatin1(qVersion()) + u')')
                                .toLatin1()
                                .left(254);
    std::memset(buffer255, 0, 255);
    std::memcpy(buffer255, text.constData(), static_cast<size_t>(text.size()));
    return 0;
}
