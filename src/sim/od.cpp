/*
 * Keeps a drive's objects as byte strings in one ordered map, keyed by index and sub-index, and
 * converts them to and from little-endian numbers. Reading an absent entry gives zero or an empty
 * text, while setting one creates it. The map's order puts an index's sub-indices side by side,
 * which the index-wide search and removal rely on. The setters here do not run an entry's write
 * hook.
 */
#include "sim/od.h"

namespace sim {

uint32_t OdEntry::u32() const
{
    uint32_t v = 0;
    // The step through uint8_t keeps a negative char from sign-extending over the higher bytes; 34
    // 12 reads as 0x1234.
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
    bytes.resize(size);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

OdEntry& ObjectDictionary::addNumber(uint32_t index, int sub, int size, uint32_t value, Access access)
{
    OdEntry& e = entries_[key(index, sub)];
    // Starting from a default entry drops what an earlier row at this key held, hooks included.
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
    // An existing entry keeps its width: 0x12345 set on a two-byte one stores 45 23.
    if (it == entries_.end()) addNumber(index, sub, 4, value);
    else it->second.setU32(value);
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
