#pragma once
// Object dictionary of the simulated drive. A drive's objects are defined from tables of rows
// (`ObjectRow`, `TextRow`); each object is defined once, and a second definition of the same
// index and sub-index is refused and reported as a build error of the drive.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <QByteArray>

namespace sim {

enum class Access { RO, WO, RW, CONST };

namespace Abort {
constexpr uint32_t ToggleBit = 0x05030000;
constexpr uint32_t UnknownCommand = 0x05040001;
constexpr uint32_t WriteOnly = 0x06010001;  // attempt to read a write-only object
constexpr uint32_t ReadOnly = 0x06010002;   // attempt to write a read-only object
constexpr uint32_t NoObject = 0x06020000;
constexpr uint32_t LengthMismatch = 0x06070010;
constexpr uint32_t NoSubIndex = 0x06090011;
constexpr uint32_t ValueRange = 0x06090030;
constexpr uint32_t General = 0x08000000;
constexpr uint32_t DeviceState = 0x08000022;
} // namespace Abort

constexpr int64_t kNoMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kNoMax = std::numeric_limits<int64_t>::max();

// One number object of a drive's table. A range (min, max) makes SDO writes outside it fail with
// an abort; when min is negative the value is taken as signed of its size.
struct ObjectRow {
    uint16_t index;
    uint8_t sub;
    uint8_t size;     // bytes: 1, 2 or 4
    uint32_t value;   // the value after power-up
    Access access = Access::RW;
    int64_t min = kNoMin;
    int64_t max = kNoMax;
};

// One text object (visible string) of a drive's table.
struct TextRow {
    uint16_t index;
    uint8_t sub;
    const char* text;
    Access access = Access::RO;
};

struct OdEntry {
    Access access = Access::RW;
    bool isText = false;  // visible string / domain: the bytes are the value
    int size = 4;         // bytes of a number (1, 2 or 4)
    QByteArray bytes;     // the value, little-endian for numbers
    int64_t min = kNoMin; // range of a number written by SDO
    int64_t max = kNoMax;
    // Called after a successful SDO write with the new value; may return an abort code (0 = fine),
    // in which case the old value is put back.
    std::function<uint32_t(OdEntry&)> onWrite;
    // Called before the value is read (a live value such as a statusword).
    std::function<void(OdEntry&)> onRead;
    // Asked before an SDO upload of the object: 0 lets it be read, an abort code aborts it, and
    // kNoAnswer leaves the request unanswered.
    std::function<uint32_t()> readGate;
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

    uint32_t u32() const;
    int32_t i32() const;
    void setU32(uint32_t v);
    // Whether a raw value of this number's size lies in its range.
    bool inRange(uint32_t raw) const;
};

class ObjectDictionary {
public:
    static uint32_t key(uint32_t index, int sub) { return ((index & 0xFFFF) << 8) | (sub & 0xFF); }

    // Defines an object from a table row. An object that is already defined is kept as it is:
    // the row is refused and reported as a build error; the result is then nullptr.
    OdEntry* define(const ObjectRow& row);
    OdEntry* define(const TextRow& row);

    // Tests and fault injection: put an object in place of whatever the address holds.
    OdEntry& addNumber(uint32_t index, int sub, int size, uint32_t value, Access access = Access::RW);
    OdEntry& addText(uint32_t index, int sub, const QByteArray& text, Access access = Access::RO);
    bool hasIndex(uint32_t index) const;
    OdEntry* find(uint32_t index, int sub);
    void remove(uint32_t index, int sub);
    void removeIndex(uint32_t index);

    // Direct access for the drive's own logic and for tests (no SDO, no access checks).
    uint32_t get(uint32_t index, int sub) const;
    void set(uint32_t index, int sub, uint32_t value);
    QByteArray text(uint32_t index, int sub) const;
    void setText(uint32_t index, int sub, const QByteArray& text);
    // The value as an SDO upload would give it: live values are refreshed first.
    uint32_t read(uint32_t index, int sub);

private:
    bool isFree(uint32_t index, int sub) const;
    std::map<uint32_t, OdEntry> entries_;
};

} // namespace sim
