#pragma once
// The one path to the drive's memories and chip registers: the register-window objects (an
// address written to sub 1, the cell read or written through a data sub-index) and the access-
// code bracket that every data write through them needs. Windows compose their steps from these
// primitives; none talks to the objects directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/indexgrid.h"
#include "link/clock.h"
#include "link/link.h"

class Vantor;

namespace regwin {
constexpr uint32_t kFlashWindow = 0x5301;      // 16-bit word address, 16-bit word
constexpr uint32_t kDataSpaceWindow = 0x5302;  // 16-bit address, byte
constexpr uint32_t kMemoryWindow = 0x5303;     // 32-bit address; sub 2 byte, 3 word, 4 long, 5 record state
constexpr uint32_t kAccessCodeObject = 0x5007; // sub 0, 16 bits
constexpr int64_t kFactoryAccessCode = 41730;
constexpr int kByteSub = 2, kWordSub = 3, kLongSub = 4, kRecordStateSub = 5;
// The FPGA's register r is at 01000000h + (r And FFh) of the memory space.
constexpr uint32_t kLatticeRegisterBase = 0x01000000;
} // namespace regwin

// The access-code bracket: saves 5007h.0, writes the factory access code, runs `body`, then writes
// the saved value back. When the saved value cannot be read (an abort, or no reply) the bracket
// does nothing at all - no code, no body, no "restore" of a value that was never there - and
// returns false. The whole bracket holds user input (UserInputHold): no click starts other bus
// work between its transfers. The code and the restore are written whatever became of the
// writes before them; `results` (when given) tells how each ended.
bool WithAccessCode(Link& link, const std::function<void()>& body);
// How a bracket's own transfers go: its writes traced (the code, the restore and whatever the
// body writes with `trace`), the saved code read as a signed number; and a step run after the
// code is saved and before the factory code is written (a window that selects its address
// there).
struct AccessCodeStyle {
    bool trace = false;
    bool signedRead = false;
};
struct AccessCodeResults {
    Link::WriteEnd code{};    // the factory code's write
    Link::WriteEnd restore{}; // the saved value's write back
};
bool WithAccessCode(Link& link, const std::function<void()>& body, const AccessCodeStyle& style,
                    const std::function<void()>& afterSave = {}, AccessCodeResults* results = nullptr);

// One register-window object of the current node. Transfers are untraced unless asked. A selection
// and the data access that follows it belong together: readAt/readValueAt/writeByte/setBits make
// them under one UserInputHold; a window that composes its own steps from select/read/write holds
// them itself (hold()).
class RegisterWindow {
public:
    RegisterWindow(Vantor& app, uint32_t object);
    uint32_t object() const { return object_; }
    int addressSize() const { return object_ == regwin::kMemoryWindow ? 4 : 2; }
    Link& link() const;
    // Whether the firmware has the object (asked for its data sub-index).
    bool supported() const;
    // Selects the cell: the address to sub 1.
    void select(uint32_t address, bool trace = false) const;
    // Unsigned read of a data sub-index of the selected cell; nothing after an abort or no reply.
    std::optional<uint32_t> read(int sub = regwin::kByteSub) const;
    // The value as the link reads it, whatever came back (123456 after an abort), for windows
    // that show every read as it is.
    double readValue(int sub, bool isSigned) const;
    // Selects `address` and reads the data sub-index, both under one hold.
    std::optional<uint32_t> readAt(uint32_t address, int sub = regwin::kByteSub) const;
    double readValueAt(uint32_t address, int sub, bool isSigned) const;
    // Plain write of a data sub-index (the drive refuses it outside the access-code bracket):
    // 0 when the drive took it, else the link's result code.
    int write(int sub, uint32_t value, int size, bool trace = false) const;
    // Holds user input for a group of this window's transfers.
    UserInputHold hold() const;
    // Selects `address` and writes one byte inside its own bracket (a byte-wise register write).
    // Returns false when the bracket did not run.
    bool writeByte(uint32_t address, uint8_t value, bool traceSelect = false) const;
    // Read-modify-write strobe inside one bracket: select, read, write back the value Or `bits`.
    // A read that fails writes nothing back. Returns whether the byte was written.
    bool setBits(uint32_t address, uint32_t bits) const;

private:
    Vantor& app_;
    uint32_t object_;
};

// --- register rows of the index grid ------------------------------------------------------------

// How a window's register number becomes the address sent to sub 1.
enum class RegisterMap {
    Plain,                  // the register address as it is
    LatticeBase,            // 01000000h + (r And FFh)
    LatticeBaseUpToFFFF,    // as LatticeBase for r up to FFFFh, larger addresses unchanged
};
// A register whose data is written at another address than the one it is read from.
struct RegisterWriteAt {
    uint32_t reg;
    uint32_t writeAt;
};
struct RegisterRowOptions {
    uint32_t object = regwin::kDataSpaceWindow;
    RegisterMap map = RegisterMap::Plain;
    std::span<const RegisterWriteAt> writeAt{};
    // Read a row with one transfer of sub 2, 3 or 4 by its size instead of byte by byte (sizes
    // other than 1, 2 and 4 show "na"), without asking whether the firmware has the object.
    bool wholeTransfer = false;
    bool traceSelections = false; // the address selections of the write step go to the trace
    AccessCodeStyle bracket{};    // the write step's brackets (trace: their writes and the data byte)
};
uint32_t MapRegister(RegisterMap map, uint32_t reg);

// The grid's row accessor for register rows: a row of n bytes is n consecutive cells, least
// significant first; writes go byte by byte, each in its own access-code bracket. A row shows "na"
// when its bytes do not form a number (the object missing, a byte read aborted or unanswered).
// A row is read and written byte by byte, each byte's step (its selection and its read, or its
// selection and its bracket) under a hold of its own, so the user's input waits for one byte's
// step only (a row's node, and a write's bytes and addresses, are taken before its first byte).
// A write stops at the first byte that cannot be written (its bracket could not run, or one of
// the bracket's writes failed: no reply in time, an abort, another reply): the bytes after it are
// not touched, and the main window's message list names the register, the byte, the write that
// failed and how; the read-back that follows shows what the drive holds.
std::unique_ptr<GridRowAccess> MakeRegisterRowAccess(Vantor& app, const RegisterRowOptions& options);
