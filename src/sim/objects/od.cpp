/*
 * Stores each object under a key of index and sub-index in an ordered map, with numbers held as
 * little-endian bytes. Table rows pass through isFree and are refused on a clash, whereas
 * addNumber and addText replace what is there. None of the accessors check access rights or ranges
 * or call onWrite; only read() runs onRead.
 */
#include "sim/objects/od.h"

#include <QString>

#include "sim/node/builderror.h"

namespace sim {

uint32_t OdEntry::u32() const
{
    uint32_t v = 0;
    // Missing bytes count as 0 and those past the fourth are ignored. Without the inner cast a
    // negative char would sign-extend and set the higher bits.
    for (int i = 0; i < bytes.size() && i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return v;
}

int32_t OdEntry::i32() const
{
    const uint32_t v = u32();
    if (size == 1) return static_cast<int8_t>(v);
    if (size == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
}

void OdEntry::setU32(uint32_t v)
{
    // Bits beyond size are dropped: 1234h in a one-byte object becomes 34h.
    bytes.resize(size);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool OdEntry::inRange(uint32_t raw) const
{
    if (min == kNoMin && max == kNoMax) return true;
    int64_t v = raw;
    // With min -10 a one-byte FBh is checked as -5 and passes; with min 0 it is checked as 251.
    // kNoMin is negative too, so a range with only a maximum also compares signed values.
    if (min < 0) {
        if (size == 1) v = static_cast<int8_t>(raw);
        else if (size == 2) v = static_cast<int16_t>(raw);
        else v = static_cast<int32_t>(raw);
    }
    return v >= min && v <= max;
}

bool ObjectDictionary::isFree(uint32_t index, int sub) const
{
    if (entries_.find(key(index, sub)) == entries_.end()) return true;
    const QString idx = QString::number(index & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    ReportBuildError(QStringLiteral("object %1h.%2 is defined twice").arg(idx).arg(sub).toStdString());
    return false;
}

OdEntry* ObjectDictionary::define(const ObjectRow& row)
{
    if (!isFree(row.index, row.sub)) return nullptr;
    OdEntry& e = addNumber(row.index, row.sub, row.size, row.value, row.access);
    e.min = row.min;
    e.max = row.max;
    return &e;
}

OdEntry* ObjectDictionary::define(const TextRow& row)
{
    if (!isFree(row.index, row.sub)) return nullptr;
    return &addText(row.index, row.sub, QByteArray(row.text), row.access);
}

OdEntry& ObjectDictionary::addNumber(uint32_t index, int sub, int size, uint32_t value, Access access)
{
    OdEntry& e = entries_[key(index, sub)];
    // Starting from a fresh entry drops the handlers and range of an object being replaced.
    e = OdEntry();
    e.access = access;
    e.size = size;
    e.setU32(value);
    return e;
}

OdEntry& ObjectDictionary::addText(uint32_t index, int sub, const QByteArray& text, Access access)
{
    OdEntry& e = entries_[key(index, sub)];
    e = OdEntry();
    e.access = access;
    e.isText = true;
    e.size = 0;
    e.bytes = text;
    return e;
}

bool ObjectDictionary::hasIndex(uint32_t index) const
{
    // Sub-index 0 need not exist: with only 6099h sub 1 and 2 defined, the search for 609900h
    // lands on 609901h, and the shift recovers the index.
    auto it = entries_.lower_bound(key(index, 0));
    return it != entries_.end() && (it->first >> 8) == (index & 0xFFFF);
}

OdEntry* ObjectDictionary::find(uint32_t index, int sub)
{
    auto it = entries_.find(key(index, sub));
    return it == entries_.end() ? nullptr : &it->second;
}

void ObjectDictionary::remove(uint32_t index, int sub) { entries_.erase(key(index, sub)); }

void ObjectDictionary::removeIndex(uint32_t index)
{
    auto it = entries_.lower_bound(key(index, 0));
    while (it != entries_.end() && (it->first >> 8) == (index & 0xFFFF)) it = entries_.erase(it);
}

uint32_t ObjectDictionary::get(uint32_t index, int sub) const
{
    auto it = entries_.find(key(index, sub));
    return it == entries_.end() ? 0 : it->second.u32();
}

void ObjectDictionary::set(uint32_t index, int sub, uint32_t value)
{
    auto it = entries_.find(key(index, sub));
    // A missing object is created as a four-byte read-write number; an existing one keeps its
    // size, so the value may be cut.
    if (it == entries_.end()) addNumber(index, sub, 4, value);
    else it->second.setU32(value);
}

uint32_t ObjectDictionary::read(uint32_t index, int sub)
{
    OdEntry* e = find(index, sub);
    if (!e) return 0;
    if (e->onRead) e->onRead(*e);
    return e->u32();
}

QByteArray ObjectDictionary::text(uint32_t index, int sub) const
{
    auto it = entries_.find(key(index, sub));
    return it == entries_.end() ? QByteArray() : it->second.bytes;
}

void ObjectDictionary::setText(uint32_t index, int sub, const QByteArray& text)
{
    auto it = entries_.find(key(index, sub));
    if (it == entries_.end()) addText(index, sub, text);
    else it->second.bytes = text;
}

} // namespace sim
