#pragma once
// The drive's boot loader: a line-oriented text protocol, one character per frame in, one reply
// character per frame out. Locked until it receives its unlock line; then it echoes every frame of
// a line but the line's first one and the CR, runs "::" commands, and takes Intel HEX records and
// S-records into its image, answering each with ACK or NAK.
#include <cstdint>
#include <map>
#include <vector>
#include <QByteArray>

#include "link/canmsg.h"
#include "sim/node/behaviour.h"

namespace sim {

class BootLoader : public Behaviour {
public:
    // Classic: 7F8h in, 7F9h out. Specific: 600h + node in, 580h + node out.
    enum class Variant { Classic, Specific };

    ModeSet modes() const override { return NodeMode::BootLoader; }
    // Hooks the application's command object 5300h and defines the version object 5018h.0.
    void attach(SimDrive& drive) override;
    bool receive(const CanMsg& m, double nowMs) override;

    // --- test hooks ---
    Variant variant = Variant::Classic;
    int versionMajor = 4;        // "::c" reply, four hexadecimal digits each
    int versionMinor = 0x16;
    char configChar = '1';       // "::o": bit 0 set for a Torvex unit
    QByteArray memoryId = "0122BA";
    int nakLines = 0;            // the next n records are answered NAK (and not taken)
    int badEchoFrames = 0;       // the next n echo frames carry one wrong character
    int silentLines = 0;         // the next n complete lines get no answer at all

    // The loader's version number, as the application reports it in 5018h.0. Classic loaders
    // carry 18, 19 or a number below 10; loaders that take their lines on the node's own SDO
    // identifiers carry 10..17 or 20 and up.
    int versionNumber = 18;
    // How a read of 5018h.0 is answered: with the number, with an abort (firmware without the
    // object), or not at all.
    enum class Answer { Value, Abort, Silence };
    // ... by the application (Silence: the node's SDO server leaves such a read unanswered).
    Answer versionObject = Answer::Value;
    // ... by the running loader: a classic loader does not hear the node's SDO identifier at all;
    // a specific loader answers an SDO upload request of 5018h.0 this way and aborts any other.
    Answer versionInLoader = Answer::Silence;
    // Makes the loader one of the two kinds with its version number: a specific loader also
    // answers its version by SDO while it runs.
    void useVariant(Variant v, int number);

    // --- state, for tests ---
    bool active() const;         // the drive runs its boot loader
    bool unlocked() const { return unlocked_; }
    bool atLineStart() const { return lineStart_; }
    // The image as loaded: byte address -> value.
    const std::map<uint32_t, uint8_t>& image() const { return image_; }
    // "::W" writes: address -> value.
    const std::map<uint32_t, uint8_t>& patches() const { return patches_; }
    std::vector<QByteArray> lines;  // every complete line received (without CR)
    int recordsAccepted = 0;
    int recordsRefused = 0;
    int nvmErased = 0;              // bit 0: "::S1" done, bit 1: "::S2" done

    // The application drops into the loader (as after 5300h = 6102 and then 6103).
    void enter();
    // The loader starts the application (as "::r" does with a valid image).
    void runApplication();
    uint32_t rxId() const;
    uint32_t txId() const;
    // "::k": 0 after a complete, error-free S-record image.
    uint32_t checksum() const;
    // A value written to the application's command object 5300h.
    void applicationCommand(uint32_t value);

private:
    void onLine(const QByteArray& line);
    bool serveSdo(const CanMsg& m);  // a specific loader's SDO upload requests
    void takeVersionFromImage();
    void command(const QByteArray& cmd);
    bool takeHex(const QByteArray& line);
    bool takeSRecord(const QByteArray& line);
    void sendBytes(const QByteArray& bytes);  // one frame per byte
    void sendEcho(const uint8_t* data, int n);
    void succeed(const QByteArray& body = QByteArray());
    void fail();

    bool unlocked_ = false;
    bool corruptRequested_ = false;
    QByteArray line_;
    bool lineStart_ = true;
    std::map<uint32_t, uint8_t> image_;
    std::map<uint32_t, uint8_t> patches_;
    uint32_t hexBase_ = 0;
    bool imageEnded_ = false;   // an end record closed the image since the last erase
    bool srecEnded_ = false;
    int imageErrors_ = 0;
    bool freshImage_ = false;   // an image was loaded since the application last started
};

// Adds the boot loader to a drive (and the 5300h commands that reach it).
BootLoader& InstallBootLoader(SimDrive& drive);
// The drive's boot loader, or nullptr when it has none.
BootLoader* FindBootLoader(SimDrive& drive);

} // namespace sim
