#include "app/registers.h"

#include <utility>

#include "app/indexsupport.h"
#include "app/vantor.h"
#include "link/link.h"
#include "link/valuehelpers.h"

using namespace regwin;

bool WithAccessCode(Link& link, const std::function<void()>& body)
{
    return WithAccessCode(link, body, AccessCodeStyle{});
}

bool WithAccessCode(Link& link, const std::function<void()>& body, const AccessCodeStyle& style,
                    const std::function<void()>& afterSave, AccessCodeResults* results)
{
    const UserInputHold hold(link.pump());
    const double saved = link.SdoReadIndex(kAccessCodeObject, 0, style.signedRead);
    if (!link.SdoReadOk) return false; // nothing known to restore: leave the drive as it is
    if (afterSave) afterSave();
    const int code = link.SdoWriteIndex(kAccessCodeObject, 0, kFactoryAccessCode, 2, style.trace);
    const Link::WriteEnd codeEnd = Link::WriteEndOf(code, link.LastSdoReply);
    body();
    const int restore = link.SdoWriteIndex(kAccessCodeObject, 0, static_cast<int64_t>(saved), 2, style.trace);
    if (results) *results = {codeEnd, Link::WriteEndOf(restore, link.LastSdoReply)};
    return true;
}

// --- one register-window object ---------------------------------------------------------------------

RegisterWindow::RegisterWindow(Vantor& app, uint32_t object) : app_(app), object_(object) {}

Link& RegisterWindow::link() const { return app_.link; }

bool RegisterWindow::supported() const { return IsIndexSupported(app_.st, object_, kByteSub); }

void RegisterWindow::select(uint32_t address, bool trace) const
{
    app_.link.SdoWriteIndex(object_, 1, address, addressSize(), trace);
}

std::optional<uint32_t> RegisterWindow::read(int sub) const
{
    const double v = app_.link.SdoReadIndex(object_, sub, false);
    if (!app_.link.SdoReadOk) return std::nullopt;
    return static_cast<uint32_t>(v);
}

double RegisterWindow::readValue(int sub, bool isSigned) const { return app_.link.SdoReadIndex(object_, sub, isSigned); }

std::optional<uint32_t> RegisterWindow::readAt(uint32_t address, int sub) const
{
    const UserInputHold held = hold();
    select(address);
    return read(sub);
}

double RegisterWindow::readValueAt(uint32_t address, int sub, bool isSigned) const
{
    const UserInputHold held = hold();
    select(address);
    return readValue(sub, isSigned);
}

int RegisterWindow::write(int sub, uint32_t value, int size, bool trace) const
{
    return app_.link.SdoWriteIndex(object_, sub, value, size, trace);
}

UserInputHold RegisterWindow::hold() const { return UserInputHold(app_.link.pump()); }

bool RegisterWindow::writeByte(uint32_t address, uint8_t value, bool traceSelect) const
{
    const UserInputHold held = hold();
    select(address, traceSelect);
    return WithAccessCode(app_.link, [&] { write(kByteSub, value, 1); });
}

bool RegisterWindow::setBits(uint32_t address, uint32_t bits) const
{
    bool written = false;
    WithAccessCode(app_.link, [&] {
        select(address);
        const std::optional<uint32_t> v = read(kByteSub);
        if (!v) return; // the register's bits are unknown: writing would clear the others
        write(kByteSub, (*v | bits) & 0xFF, 1);
        written = true;
    });
    return written;
}

// --- register rows -------------------------------------------------------------------------------------

uint32_t MapRegister(RegisterMap map, uint32_t reg)
{
    switch (map) {
    case RegisterMap::Plain: return reg;
    case RegisterMap::LatticeBase: return kLatticeRegisterBase + (reg & 0xFF);
    case RegisterMap::LatticeBaseUpToFFFF: return reg <= 0xFFFF ? kLatticeRegisterBase + (reg & 0xFF) : reg;
    }
    return reg;
}

namespace {
// Why a bracketed byte write stopped a row, in the order its writes went out; empty when all of
// them were taken.
QString BracketFailure(const AccessCodeResults& bracket, Link::WriteEnd data)
{
    const std::pair<Link::WriteEnd, const char*> writes[] = {
        {bracket.code, "the access code (Idx5007h.0)"},
        {data, "the byte"},
        {bracket.restore, "the access code restore (Idx5007h.0)"},
    };
    for (const auto& [end, what] : writes) {
        const QString w = QString::fromLatin1(what);
        switch (end) {
        case Link::WriteEnd::Taken: continue;
        case Link::WriteEnd::NoReply: return QStringLiteral("no reply in time to ") + w;
        case Link::WriteEnd::Refused: return QStringLiteral("the drive refused ") + w;
        case Link::WriteEnd::OtherReply: return QStringLiteral("an unexpected reply to ") + w;
        }
    }
    return QString();
}

class RegisterRowAccess : public GridRowAccess {
public:
    RegisterRowAccess(Vantor& app, const RegisterRowOptions& o) : win_(app, o.object), o_(o) {}

    bool supported(const GridRow&) override { return win_.supported(); }
    double read(const GridRow& r, bool& ok) override
    {
        const std::optional<double> v = readRow(r, ok);
        ok = v.has_value();
        return v.value_or(0);
    }
    void write(const GridRow& r, int64_t value) override { writeEntry(r, value); }

    // Every byte's address is selected whatever the entry is; the data byte goes out in its own
    // bracket only for a number on firmware that has the object. A byte that cannot be written
    // ends the row there.
    //
    // Each byte's step is whole in itself - its address selected, its own bracket, the saved code
    // put back - so each is a group of its own: the user's input held during one byte is delivered
    // before the next, and whatever bus work it starts (a dump, another window's write) may move
    // the address latch and the access code, which the next byte selects and brackets again. What
    // the row writes is taken before its first byte: the entry's bytes, their addresses, and the
    // node (a node id entered meanwhile takes effect after the row).
    void writeEntry(const GridRow& r, std::optional<int64_t> value) override
    {
        Link& link = win_.link();
        const uint32_t base = writeAddress(r.index);
        const bool have = value && win_.supported();
        const QString h = value ? HexFixed(*value, r.size) : QString();
        const QString address = r.address;
        const int size = r.size;
        const int node = link.glbNodeId;
        for (int i = 1; i <= size; ++i) {
            if (link.pump().programClosing()) return; // closed between two bytes: nothing more goes out
            const UserInputHold held = win_.hold();
            const NodePin pinned(link, node); // a byte's step goes to the node the row began on
            const uint32_t a = base + static_cast<uint32_t>(i - 1);
            win_.select(a, o_.traceSelections);
            if (!have) continue;
            const uint8_t b = static_cast<uint8_t>(h.mid(2 * (size - i), 2).toUInt(nullptr, 16));
            Link::WriteEnd data{};
            AccessCodeResults bracket;
            const bool ran = WithAccessCode(
                link,
                [&] { data = Link::WriteEndOf(win_.write(regwin::kByteSub, b, 1, o_.bracket.trace), link.LastSdoReply); },
                o_.bracket, {}, &bracket);
            const QString failure = ran ? BracketFailure(bracket, data) : QStringLiteral("Idx5007h.0 could not be read");
            if (failure.isEmpty()) continue;
            link.AddMsgListLine(QStringLiteral("Register ") + address + QStringLiteral(": write stopped at byte ") +
                                QString::number(i) + QStringLiteral(" of ") + QString::number(size) +
                                QStringLiteral(" (address ") + HexFixed(a, win_.addressSize()) + QStringLiteral("h), ") +
                                failure);
            return;
        }
    }

    // As the write, a row is read a byte's step at a time (the byte's address selected, its data
    // read), each a group of its own, all from the node the row began on.
    std::optional<double> readRow(const GridRow& r, bool& ok) override
    {
        ok = true;
        Link& link = win_.link();
        const int node = link.glbNodeId;
        const uint32_t base = MapRegister(o_.map, r.index);
        if (o_.wholeTransfer) {
            const int sub = r.size == 1 ? kByteSub : r.size == 2 ? kWordSub : r.size == 4 ? kLongSub : 0;
            const UserInputHold held = win_.hold();
            win_.select(base);
            if (sub == 0) return std::nullopt;
            const std::optional<uint32_t> v = win_.read(sub);
            if (!v) return std::nullopt;
            return ToSignedBySize(*v, r.size, r.isSigned);
        }
        if (r.size < 1 || r.size > 4) return std::nullopt;
        const bool have = win_.supported();
        double value = 0;
        for (int i = 0; i < r.size; ++i) {
            const UserInputHold held = win_.hold();
            const NodePin pinned(link, node); // a byte's step goes to the node the row began on
            win_.select(base + static_cast<uint32_t>(i));
            if (!have) continue; // the selections still go out; the row shows "na"
            const std::optional<uint32_t> b = win_.read(kByteSub);
            if (!b) return std::nullopt; // an aborted or unanswered byte: no number
            value += static_cast<double>(*b & 0xFF) * static_cast<double>(1u << (8 * i));
        }
        if (!have) return std::nullopt;
        return ToSignedBySize(value, r.size, r.isSigned);
    }

private:
    uint32_t writeAddress(uint32_t reg) const
    {
        for (const RegisterWriteAt& w : o_.writeAt)
            if (w.reg == reg) return MapRegister(o_.map, w.writeAt);
        return MapRegister(o_.map, reg);
    }

    RegisterWindow win_;
    RegisterRowOptions o_;
};
} // namespace

std::unique_ptr<GridRowAccess> MakeRegisterRowAccess(Vantor& app, const RegisterRowOptions& options)
{
    return std::make_unique<RegisterRowAccess>(app, options);
}
